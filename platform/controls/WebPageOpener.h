// Opening a web page in the desktop's own browser, as the web browser stand-in
// (WebBrowser.h) does when it is made visible.
//
// Only plain "http://" addresses are opened, and the address never passes through a shell: the
// desktop's opener ("xdg-open") is started with posix_spawnp and an argument vector whose last
// argument is the address, in a session of its own and without the program's open files. The
// opener is reaped by a small thread, so the caller never waits for the browser.
//
// While tests run (LANTRIX_TESTING) or the program shows no real windows (the headless
// display), pages are only recorded: recordedWebPages() lists them. A test that wants to see
// what is started names its own opener command with setWebPageOpener; pages are then started
// with it wherever the program runs.
//
// Callable from any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// True for an address the opener takes: "http://" (as written) followed by at least one
// character, with no blank or control character anywhere.
bool isOpenableWebPage(std::string_view url);

// Opens `url` (or records it, see above). False when the address is refused or the opener
// could not be started.
bool openWebPage(std::string_view url);

// Every page accepted so far in this process, opened or recorded, in order.
std::vector<std::string> recordedWebPages();
void clearRecordedWebPages();

// The command that opens a page from now on, the address appended as its last argument; its
// first element is the program, looked up in PATH. std::nullopt returns to the desktop's opener.
void setWebPageOpener(std::optional<std::vector<std::string>> command);

}  // namespace platform
