// The clipboard and file drops against real peers on a test X server: xclip puts pictures, file
// lists and texts on the CLIPBOARD selection and reads back what the program put there, and a
// small GTK program (python3 with GObject introspection), driven by xdotool, drags files onto a
// window of ours. Skipped when Xvfb, xclip, xdotool or the GTK bindings are missing.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "DisplayTestSupport.h"
#include "XvfbServer.h"
#include "platform/com/PictureFile.h"
#include "platform/controls/EditControl.h"
#include "platform/com/Stream.h"
#include "platform/shell/Clipboard.h"
#include "platform/shell/DragDrop.h"
#include "platform/shell/DropFiles.h"
#include "platform/text/CodePage.h"

namespace {

using namespace displaytest;
namespace driver = platform::display;
using platform::IconImage;

std::string tempPath(const std::string& name) {
    return (std::filesystem::temp_directory_path() / ("lantrix-x11-" + std::to_string(::getpid()) + "-" + name)).string();
}

void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

IconImage picture() {
    IconImage image;
    image.width = 4;
    image.height = 3;
    image.pixels = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF, 0x80FF8000, 0x00000000,
                    0xFF102030, 0xC0406080, 0xFF000000, 0xFF808080, 0x40FFFFFF, 0xFFABCDEF};
    return image;
}

std::string textOf(HANDLE handle) {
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

TEST_F(X11DataExchange, APngThatXclipPutsReadsAsABitmap) {
    const std::vector<std::uint8_t> png = platform::picturefile::encodePng(picture());
    xclipPuts("image/png", std::string(png.begin(), png.end()), CF_DIB);
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_BITMAP));
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_DIB));
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_HDROP));
    ASSERT_TRUE(OpenClipboard(window));
    HBITMAP bitmap = static_cast<HBITMAP>(GetClipboardData(CF_BITMAP));
    ASSERT_NE(bitmap, nullptr);
    const std::optional<IconImage> back = platform::imageOfPackedDib(platform::packedDibOfBitmap(bitmap));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->pixels, picture().pixels);
    CloseClipboard();
}

TEST_F(X11DataExchange, ACorruptPngReadsAsNoPicture) {
    std::vector<std::uint8_t> png = platform::picturefile::encodePng(picture());
    png.resize(png.size() / 2);
    png[40] ^= 0xFF;
    xclipPuts("image/png", std::string(png.begin(), png.end()), CF_DIB);
    ASSERT_TRUE(OpenClipboard(window));
    EXPECT_EQ(GetClipboardData(CF_BITMAP), nullptr);
    EXPECT_EQ(GetClipboardData(CF_DIB), nullptr);
    CloseClipboard();
}

TEST_F(X11DataExchange, AFileListThatXclipPutsReadsAsDroppedFiles) {
    xclipPuts("text/uri-list", "file:///tmp/a%20picture.png\r\nfile:///home/ana/%C3%ADcone.ico\r\nfile:///tmp/bad%0Aname\r\n", CF_HDROP);
    ASSERT_TRUE(IsClipboardFormatAvailable(CF_HDROP));
    ASSERT_TRUE(OpenClipboard(window));
    HDROP drop = GetClipboardData(CF_HDROP);
    ASSERT_EQ(DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0), 2u) << "the name with a newline is refused";
    WCHAR name[260];
    DragQueryFileW(drop, 1, name, 260);
    EXPECT_EQ(std::u16string(name), u"/home/ana/\u00edcone.ico");
    CloseClipboard();
}

TEST_F(X11DataExchange, WhatTheProgramCopiesIsReadByXclip) {
    const std::u16string text = u"Ol\u00e1 \u2603 clipboard";
    HGLOBAL block = GlobalAlloc(GHND, (text.size() + 1) * 2);
    std::memcpy(GlobalLock(block), text.c_str(), (text.size() + 1) * 2);
    GlobalUnlock(block);
    ASSERT_TRUE(OpenClipboard(window));
    EmptyClipboard();
    SetClipboardData(CF_UNICODETEXT, block);
    SetClipboardData(CF_DIB, [] {
        const std::vector<std::uint8_t> dib = platform::packedDibOf(picture());
        HGLOBAL b = GlobalAlloc(GHND, dib.size());
        std::memcpy(GlobalLock(b), dib.data(), dib.size());
        GlobalUnlock(b);
        return b;
    }());
    CloseClipboard();

    const xtest::Run read = xtest::runPumping({"xclip", "-selection", "clipboard", "-o"}, display);
    EXPECT_EQ(read.status, 0);
    EXPECT_EQ(read.output, "Ol\u00e1 \u2603 clipboard");
    const xtest::Run targets = xtest::runPumping({"xclip", "-selection", "clipboard", "-o", "-t", "TARGETS"}, display);
    EXPECT_NE(targets.output.find("UTF8_STRING"), std::string::npos);
    EXPECT_NE(targets.output.find("image/png"), std::string::npos);
    const xtest::Run png = xtest::runPumping({"xclip", "-selection", "clipboard", "-o", "-t", "image/png"}, display);
    const std::vector<std::uint8_t> bytes(png.output.begin(), png.output.end());
    std::string error;
    const std::optional<IconImage> decoded =
        platform::picturefile::decodeRaster(bytes, platform::picturefile::Format::Png, &error);
    ASSERT_TRUE(decoded) << error;
    EXPECT_EQ(decoded->pixels, picture().pixels);

    // Another program takes the clipboard: reads come from it now.
    OpenClipboard(window);
    EmptyClipboard();
    CloseClipboard();
    xclipPuts("UTF8_STRING", "theirs", CF_UNICODETEXT);
    ASSERT_TRUE(OpenClipboard(window));
    EXPECT_EQ(textOf(GetClipboardData(CF_UNICODETEXT)), "theirs");
    CloseClipboard();
}

TEST_F(X11DataExchange, TextCopiedFromAnEditWindowIsReadByXclipAndPastedBack) {
    HWND edit = CreateWindowExW(0, platform::kEditClassName, u"copy \u00e9 me", WS_CHILD | WS_VISIBLE, 10, 10, 150, 24, window,
                                nullptr, nullptr, nullptr);
    ASSERT_NE(edit, nullptr);
    SetFocus(edit);
    SendMessageW(edit, EM_SETSEL, 0, -1);
    driver::pressKey('C', driver::Control);
    const xtest::Run read = xtest::runPumping({"xclip", "-selection", "clipboard", "-o"}, display);
    EXPECT_EQ(read.output, "copy \u00e9 me");

    OpenClipboard(window);
    EmptyClipboard();
    CloseClipboard();
    xclipPuts("UTF8_STRING", "from xclip", CF_UNICODETEXT);
    SendMessageW(edit, EM_SETSEL, 0, -1);
    driver::pressKey('V', driver::Control);
    WCHAR text[64] = {};
    GetWindowTextW(edit, text, 64);
    EXPECT_EQ(std::u16string(text), u"from xclip");
    DestroyWindow(edit);
}

// ---- Drops from another program -------------------------------------------------------------------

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

TEST_F(X11FileDrop, AFileDraggedFromGtkArrivesWithItsFullName) {
    const std::string file = tempPath("dropped picture \u00e9.png");
    files.push_back(file);
    writeFile(file, "x");
    std::string uri = platform::uriListFromFileNames({file});
    uri.resize(uri.size() - 2);  // without the line's end
    dragFromGtk({uri});
    ASSERT_EQ(target.drops.size(), 1u);
    EXPECT_EQ(target.drops[0], (std::vector<std::string>{file}));
    ASSERT_FALSE(target.states.empty());
    EXPECT_EQ(target.states.front(), "enter");
}

TEST_F(X11FileDrop, NamesThatAreNoPlainLocalPathsAreLeftOut) {
    dragFromGtk({"file:///tmp/line%0Abreak.png", "file:///tmp/%FF%FE.png", "http://example.com/x.png",
                 "file:///tmp/fine.png"});
    ASSERT_EQ(target.drops.size(), 1u);
    EXPECT_EQ(target.drops[0], (std::vector<std::string>{"/tmp/fine.png"}));
}

}  // namespace
