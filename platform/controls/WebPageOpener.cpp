// Opening web pages with the desktop's opener (see WebPageOpener.h).
#include "platform/controls/WebPageOpener.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/display/Display.h"

extern char** environ;

namespace platform {
namespace {

constexpr std::string_view kHttpPrefix = "http://";
const std::vector<std::string> kDesktopOpener{"xdg-open"};

struct OpenerState {
    std::mutex mutex;
    std::optional<std::vector<std::string>> command;  // a test's own opener
    std::vector<std::string> pages;
};

OpenerState& state() {
    static OpenerState s;
    return s;
}

bool testing() {
    const char* value = std::getenv("LANTRIX_TESTING");
    return value != nullptr && *value != '\0' && std::strcmp(value, "0") != 0;
}

// Starts `arguments` without a shell and lets a thread reap it; false when it cannot start.
bool launch(const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The browser gets none of the program's sockets and files.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // Its own session: it outlives the program and takes none of its terminal's signals.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);

    pid_t pid = 0;
    const int failed = posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) return false;
    std::thread([pid] { ::waitpid(pid, nullptr, 0); }).detach();
    return true;
}

}  // namespace

bool isOpenableWebPage(std::string_view url) {
    if (!url.starts_with(kHttpPrefix) || url.size() == kHttpPrefix.size()) return false;
    for (const char c : url) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte == 0x7F) return false;
    }
    return true;
}

bool openWebPage(std::string_view url) {
    if (!isOpenableWebPage(url)) return false;
    std::optional<std::vector<std::string>> command;
    {
        std::lock_guard lock(state().mutex);
        state().pages.emplace_back(url);
        command = state().command;
    }
    if (!command) {
        if (testing() || display::backendName() == "headless") return true;
        command = kDesktopOpener;
    }
    command->emplace_back(url);
    return launch(*command);
}

std::vector<std::string> recordedWebPages() {
    std::lock_guard lock(state().mutex);
    return state().pages;
}

void clearRecordedWebPages() {
    std::lock_guard lock(state().mutex);
    state().pages.clear();
}

void setWebPageOpener(std::optional<std::vector<std::string>> command) {
    if (command && command->empty()) command.reset();
    std::lock_guard lock(state().mutex);
    state().command = std::move(command);
}

}  // namespace platform
