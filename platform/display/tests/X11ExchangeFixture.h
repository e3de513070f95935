// What the tests of the clipboard and drops against real peers share: a test X server shared by
// the binary, a window of ours on it, xclip putting content on the CLIPBOARD selection, and a
// drop target that records what the GTK drag source drops. Skipped when Xvfb, xclip, xdotool or
// the GTK bindings are missing.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "DisplayTestSupport.h"
#include "XvfbServer.h"
#include "platform/com/Stream.h"
#include "platform/runtime/tests/TempFolder.h"
#include "platform/shell/Clipboard.h"
#include "platform/shell/DragDrop.h"
#include "platform/shell/DropFiles.h"
#include "platform/text/CodePage.h"

namespace exchangetest {

using namespace displaytest;
namespace driver = platform::display;

inline std::string tempPath(const std::string& name) { return platform::testing::processTempFile(name); }

inline void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

inline platform::IconImage picture() {
    platform::IconImage image;
    image.width = 4;
    image.height = 3;
    image.pixels = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF, 0x80FF8000, 0x00000000,
                    0xFF102030, 0xC0406080, 0xFF000000, 0xFF808080, 0x40FFFFFF, 0xFFABCDEF};
    return image;
}

inline std::string textOf(HANDLE handle) {
    auto* units = static_cast<const char16_t*>(GlobalLock(static_cast<HGLOBAL>(handle)));
    std::u16string text(units);
    GlobalUnlock(static_cast<HGLOBAL>(handle));
    return platform::utf16ToUtf8(text);
}

class X11DataExchange : public ::testing::Test {
protected:
    void SetUp() override {
        if (auto reason = xtest::missingPrograms({"Xvfb", "xclip"})) GTEST_SKIP() << *reason;
        display = xtest::sharedDisplay();
        ASSERT_FALSE(display.empty()) << "Xvfb did not start";
        // The first window connects the program to the display.
        window = panels.create(RGB(255, 255, 255), RECT{300, 200, 500, 350}, nullptr, WS_POPUP | WS_VISIBLE);
        ASSERT_EQ(driver::backendName(), "x11");
    }
    void TearDown() override {
        // Taking the clipboard back ends an xclip that still serves it.
        if (OpenClipboard(window)) {
            EmptyClipboard();
            CloseClipboard();
        }
        platform::pumpUntilIdle();
        for (const std::string& file : files) std::filesystem::remove(file);
    }
    // xclip putting `bytes` on the clipboard as `type` (it stays in the background to serve), and
    // the clipboard offering `format` once it is there.
    void xclipPuts(const std::string& type, const std::string& bytes, UINT format) {
        files.push_back(tempPath("clip-" + std::to_string(files.size())));
        writeFile(files.back(), bytes);
        ASSERT_EQ(xtest::run({"xclip", "-selection", "clipboard", "-t", type, "-i", files.back()}, display), 0);
        ASSERT_TRUE(xtest::waitFor([format] { return IsClipboardFormatAvailable(format) != FALSE; }));
    }

    Panels panels;
    std::string display;
    HWND window = nullptr;
    std::vector<std::string> files;
};

struct Recorder : platform::DropTarget {
    std::vector<std::string> states;
    std::vector<std::vector<std::string>> drops;
    DWORD dragOver(platform::DragData& data, POINT, DWORD, DWORD, DWORD effect, platform::DragState state) override {
        states.push_back(state == platform::DragState::Enter ? "enter" : state == platform::DragState::Leave ? "leave" : "over");
        return data.hasFormat(CF_HDROP) ? effect : DROPEFFECT_NONE;
    }
    DWORD drop(platform::DragData& data, POINT, DWORD, DWORD, DWORD effect) override {
        drops.push_back(data.files());
        return effect;
    }
};

class X11FileDrop : public X11DataExchange {
protected:
    void SetUp() override {
        X11DataExchange::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        if (auto reason = xtest::missingPrograms({"xdotool"})) GTEST_SKIP() << *reason;
        if (xtest::run({"/usr/bin/python3", "-c", "import gi; gi.require_version('Gtk', '3.0')"}, display) != 0)
            GTEST_SKIP() << "python3 with the GTK bindings is not installed (scripts/setup.sh installs them)";
        ASSERT_EQ(RegisterDragDrop(window, &target), S_OK);
    }
    void TearDown() override {
        RevokeDragDrop(window);
        X11DataExchange::TearDown();
    }
    // The GTK program offers `uris` at (20, 20); xdotool drags them onto our window.
    void dragFromGtk(const std::vector<std::string>& uris) {
        POINT to{100, 75};
        ClientToScreen(window, &to);
        xtest::dragFromGtk(uris, to, display, [&] { return !target.drops.empty(); });
    }
    Recorder target;
};

}  // namespace exchangetest
