// The clipboard and file drops against real peers on a test X server: xclip puts pictures, file
// lists and texts on the CLIPBOARD selection and reads back what the program put there, and a
// small GTK program (python3 with GObject introspection), driven by xdotool, drags files onto a
// window of ours. Skipped when Xvfb, xclip, xdotool or the GTK bindings are missing.
#include "X11ExchangeFixture.h"
#include "platform/com/PictureFile.h"
#include "platform/controls/EditControl.h"

namespace {

using namespace exchangetest;
using platform::IconImage;

// xclip serves image/png alone, yet both bitmap formats must be on offer. xclipPuts returns once
// CF_DIB is seen, so the checks that follow need no wait of their own.
TEST_F(X11DataExchange, APngThatXclipPutsReadsAsABitmap) {
    const std::vector<std::uint8_t> png = platform::picturefile::encodePng(picture());
    xclipPuts("image/png", std::string(png.begin(), png.end()), CF_DIB);
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_BITMAP));
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_DIB));
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_HDROP));
    ASSERT_TRUE(OpenClipboard(window));
    HBITMAP bitmap = static_cast<HBITMAP>(GetClipboardData(CF_BITMAP));
    ASSERT_NE(bitmap, nullptr);
    // The comparison covers alpha as well as colour: a pixel such as 0x80FF8000 has to come back
    // unchanged, where premultiplying it would give 0x80804000.
    const std::optional<IconImage> back = platform::imageOfPackedDib(platform::packedDibOfBitmap(bitmap));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->pixels, picture().pixels);
    CloseClipboard();
}

TEST_F(X11DataExchange, ACorruptPngReadsAsNoPicture) {
    std::vector<std::uint8_t> png = platform::picturefile::encodePng(picture());
    png.resize(png.size() / 2);
    // Offset 40 is past the 8-byte signature and the 25-byte IHDR chunk, so the file still begins
    // like a PNG. The halved data must stay longer than 40 bytes for this index to be valid.
    png[40] ^= 0xFF;
    // The format is still offered, because xclipPuts waits for CF_DIB here too; the damage shows
    // only when the data is asked for, as a null handle.
    xclipPuts("image/png", std::string(png.begin(), png.end()), CF_DIB);
    ASSERT_TRUE(OpenClipboard(window));
    EXPECT_EQ(GetClipboardData(CF_BITMAP), nullptr);
    EXPECT_EQ(GetClipboardData(CF_DIB), nullptr);
    CloseClipboard();
}

TEST_F(X11DataExchange, AFileListThatXclipPutsReadsAsDroppedFiles) {
    // Entries end in CRLF and are percent-encoded UTF-8: %C3%AD becomes U+00ED, and %0A becomes a
    // newline, so two of the three names remain.
    xclipPuts("text/uri-list", "file:///tmp/a%20picture.png\r\nfile:///home/ana/%C3%ADcone.ico\r\nfile:///tmp/bad%0Aname\r\n", CF_HDROP);
    ASSERT_TRUE(IsClipboardFormatAvailable(CF_HDROP));
    ASSERT_TRUE(OpenClipboard(window));
    HDROP drop = GetClipboardData(CF_HDROP);
    // Index 0xFFFFFFFF asks for the number of files; real indexes start at 0, so index 1 below is
    // the second name.
    ASSERT_EQ(DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0), 2u) << "the name with a newline is refused";
    WCHAR name[260];
    DragQueryFileW(drop, 1, name, 260);
    EXPECT_EQ(std::u16string(name), u"/home/ana/\u00edcone.ico");
    CloseClipboard();
}

TEST_F(X11DataExchange, WhatTheProgramCopiesIsReadByXclip) {
    const std::u16string text = u"Ol\u00e1 \u2603 clipboard";
    // The extra unit holds the terminator: 15 UTF-16 units need 32 bytes.
    HGLOBAL block = GlobalAlloc(GHND, (text.size() + 1) * 2);
    std::memcpy(GlobalLock(block), text.c_str(), (text.size() + 1) * 2);
    GlobalUnlock(block);
    ASSERT_TRUE(OpenClipboard(window));
    // Emptying makes this window the owner, and must come before the data is set. The clipboard
    // then owns each block passed to it, so neither is freed here.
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

    // xclip gets its data from this process, the selection's owner, which therefore has to keep
    // handling events while it waits for xclip to finish.
    const xtest::Run read = xtest::runPumping({"xclip", "-selection", "clipboard", "-o"}, display);
    EXPECT_EQ(read.status, 0);
    EXPECT_EQ(read.output, "Ol\u00e1 \u2603 clipboard");
    const xtest::Run targets = xtest::runPumping({"xclip", "-selection", "clipboard", "-o", "-t", "TARGETS"}, display);
    EXPECT_NE(targets.output.find("UTF8_STRING"), std::string::npos);
    // Only a DIB was set, so image/png is a conversion the program offers by itself.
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
    // With the program's own text gone, CF_UNICODETEXT can only become available through xclip;
    // otherwise the wait in xclipPuts could succeed on the old content.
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
    // Pasting replaces the selection, so selecting everything leaves just the pasted text in the
    // control.
    SendMessageW(edit, EM_SETSEL, 0, -1);
    driver::pressKey('V', driver::Control);
    WCHAR text[64] = {};
    GetWindowTextW(edit, text, 64);
    EXPECT_EQ(std::u16string(text), u"from xclip");
    DestroyWindow(edit);
}

// ---- Drops from another program -------------------------------------------------------------------

TEST_F(X11FileDrop, AFileDraggedFromGtkArrivesWithItsFullName) {
    // The space and the accented letter force the name through URI escaping and back.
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
    // Left out are a name with a newline, bytes that are not valid UTF-8 and a URI that is not a
    // file. The last entry shows that a refused name doesn't spoil the rest of the drop.
    dragFromGtk({"file:///tmp/line%0Abreak.png", "file:///tmp/%FF%FE.png", "http://example.com/x.png",
                 "file:///tmp/fine.png"});
    ASSERT_EQ(target.drops.size(), 1u);
    EXPECT_EQ(target.drops[0], (std::vector<std::string>{"/tmp/fine.png"}));
}

}  // namespace
