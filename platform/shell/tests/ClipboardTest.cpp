// The clipboard: texts, pictures and file lists in and out in the formats that stand in for each
// other, the opening rules, what the desktop's clipboard is handed and serves (a recording fake
// here; under X11 the real CLIPBOARD selection, platform/display/tests), and packed DIBs that do
// not read.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/com/Stream.h"
#include "platform/gdi/Gdi.h"
#include "platform/shell/Clipboard.h"
#include "platform/shell/DropFiles.h"

namespace {

using platform::IconImage;

// Two distinct handle values with no windows behind them; the opening rules only need to tell one
// from the other.
const HWND kWindow = reinterpret_cast<HWND>(0x101);
const HWND kOther = reinterpret_cast<HWND>(0x102);

// Puts bytes into a global block, the form SetClipboardData takes. Once the clipboard has accepted
// the handle it owns the memory, so the tests do not free it.
HGLOBAL block(const std::vector<std::uint8_t>& bytes) {
    HGLOBAL memory = GlobalAlloc(GHND, bytes.size());
    std::memcpy(GlobalLock(memory), bytes.data(), bytes.size());
    GlobalUnlock(memory);
    return memory;
}

// Copies the whole block, closing zeros included, so the result stays usable after the clipboard
// closes. The exact comparisons below rely on GlobalSize giving the size that was asked for.
std::vector<std::uint8_t> bytesOf(HANDLE handle) {
    auto memory = static_cast<HGLOBAL>(handle);
    const auto* p = static_cast<const std::uint8_t*>(GlobalLock(memory));
    std::vector<std::uint8_t> bytes(p, p + GlobalSize(memory));
    GlobalUnlock(memory);
    return bytes;
}

// The bytes of a CF_UNICODETEXT block: each unit low byte first, then a two-byte zero. The single
// unit 0x00E9 gives E9 00 00 00.
std::vector<std::uint8_t> unicode(std::u16string_view text) {
    std::vector<std::uint8_t> bytes;
    for (char16_t unit : text) bytes.insert(bytes.end(), {static_cast<std::uint8_t>(unit), static_cast<std::uint8_t>(unit >> 8)});
    bytes.insert(bytes.end(), {0, 0});
    return bytes;
}

// Width and height differ and the six pixels are all different, so swapped sides, rows or colour
// channels would show. The alphas run from 0 to 0xFF to show that transparency survives the
// conversions.
IconImage picture() {
    IconImage image;
    image.width = 3;
    image.height = 2;
    image.pixels = {0xFFFF0000, 0x8000FF00, 0x00000000, 0xFF0000FF, 0xFF123456, 0x40102030};
    return image;
}

class ClipboardTest : public ::testing::Test {
protected:
    // Closes first, as a failed assertion may have left the clipboard open. The desktop is
    // detached before the emptying, because a fake declared inside a test is already gone when
    // this runs and must not be handed the change.
    ~ClipboardTest() override {
        CloseClipboard();
        platform::setDesktopClipboard(nullptr);
        OpenClipboard(kWindow);
        EmptyClipboard();
        CloseClipboard();
    }
    // Replaces the whole content with one format and passes ownership of `data` to the clipboard.
    // A failed ASSERT here leaves only this helper; the calling test goes on.
    void put(UINT format, HANDLE data) {
        ASSERT_TRUE(OpenClipboard(kWindow));
        ASSERT_TRUE(EmptyClipboard());
        ASSERT_EQ(SetClipboardData(format, data), data);
        ASSERT_TRUE(CloseClipboard());
    }
};

TEST_F(ClipboardTest, TextsStandInForEachOther) {
    put(CF_UNICODETEXT, block(unicode(u"Caf\u00e9 \u2603")));
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_UNICODETEXT));
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_DIB));
    ASSERT_TRUE(OpenClipboard(kWindow));
    EXPECT_EQ(bytesOf(GetClipboardData(CF_UNICODETEXT)), unicode(u"Caf\u00e9 \u2603"));
    const std::vector<std::uint8_t> ansi = bytesOf(GetClipboardData(CF_TEXT));
    // Windows-1252 has the accented e as byte E9 but no snowman, which becomes "?". Building the
    // string from a pointer stops at the block's closing zero.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(ansi.data())), "Caf\xE9 ?");
    // No file list is made out of text.
    EXPECT_EQ(GetClipboardData(CF_HDROP), nullptr);
    // The same handle each time, until the content changes.
    EXPECT_EQ(GetClipboardData(CF_TEXT), GetClipboardData(CF_TEXT));
    CloseClipboard();
}

TEST_F(ClipboardTest, ABitmapAndADibStandInForEachOther) {
    const std::vector<std::uint8_t> dib = platform::packedDibOf(picture());
    put(CF_DIB, block(dib));
    ASSERT_TRUE(OpenClipboard(kWindow));
    HBITMAP bitmap = static_cast<HBITMAP>(GetClipboardData(CF_BITMAP));
    ASSERT_NE(bitmap, nullptr);
    // Turning the bitmap back into a DIB and then an image lets the pixels be compared by value,
    // alpha included. The fully clear pixel stays clear because others in the picture have alpha;
    // a picture with none at all would read as opaque.
    const std::optional<IconImage> back = platform::imageOfPackedDib(platform::packedDibOfBitmap(bitmap));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->pixels, picture().pixels);
    CloseClipboard();

    // A bitmap set by the caller is offered as a DIB too, and owned by the clipboard.
    put(CF_BITMAP, platform::bitmapOfPackedDib(dib));
    ASSERT_TRUE(OpenClipboard(kWindow));
    const std::optional<IconImage> fromDib = platform::imageOfPackedDib(bytesOf(GetClipboardData(CF_DIB)));
    ASSERT_TRUE(fromDib);
    EXPECT_EQ(fromDib->pixels, picture().pixels);
    CloseClipboard();
}

TEST_F(ClipboardTest, FileListsAndTheOpeningRules) {
    put(CF_HDROP, platform::makeDropFiles({"/tmp/a.png", "/tmp/b.ico"}));
    ASSERT_TRUE(OpenClipboard(kWindow));
    EXPECT_FALSE(OpenClipboard(kOther)) << "open by another window";
    EXPECT_TRUE(OpenClipboard(kWindow)) << "the same window may open it again";
    HDROP drop = GetClipboardData(CF_HDROP);
    EXPECT_EQ(DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0), 2u);
    EXPECT_EQ(SetClipboardData(CF_METAFILEPICT, block({1, 2})), nullptr) << "a format the clipboard does not keep";
    // A null handle is not taken as content.
    EXPECT_EQ(SetClipboardData(CF_TEXT, nullptr), nullptr);
    // One close ends both openings by kWindow: they are not counted, so the calls after it find
    // the clipboard closed.
    CloseClipboard();
    EXPECT_EQ(GetClipboardData(CF_HDROP), nullptr) << "closed";
    EXPECT_FALSE(EmptyClipboard());
    EXPECT_FALSE(CloseClipboard());
}

// A desktop clipboard that records what it is handed and serves a fixed content.
class FakeDesktop : public platform::DesktopClipboard {
public:
    // Handing content over makes this program the holder again, so the fake stops claiming that
    // another one has it.
    void publish(const platform::ClipboardFormats& content) override {
        published.push_back(content);
        elsewhere = false;
    }
    bool heldElsewhere() override { return elsewhere; }
    // Names only what is really served; working out the formats that can stand in is left to the
    // clipboard under test.
    std::vector<UINT> offered() override {
        std::vector<UINT> formats;
        for (const auto& entry : served) formats.push_back(entry.first);
        return formats;
    }
    // An empty result says that the format is not there, as a desktop would answer for one it
    // never offered.
    std::optional<std::vector<std::uint8_t>> fetch(UINT format) override {
        ++fetches;
        const auto it = served.find(format);
        return it == served.end() ? std::nullopt : std::optional(it->second);
    }
    std::vector<platform::ClipboardFormats> published;
    platform::ClipboardFormats served;
    bool elsewhere = false;
    int fetches = 0;
};

TEST_F(ClipboardTest, TheDesktopGetsTheProgramsContentAndServesAnotherPrograms) {
    FakeDesktop desktop;
    platform::setDesktopClipboard(&desktop);
    put(CF_UNICODETEXT, block(unicode(u"ours")));
    // put empties the clipboard and sets a format, yet one publication arrives: the content goes
    // out once for the whole opening, not for each change.
    ASSERT_EQ(desktop.published.size(), 1u);
    EXPECT_EQ(desktop.published[0].at(CF_UNICODETEXT), unicode(u"ours"));

    // Opening and closing without a change hands nothing over.
    OpenClipboard(kWindow);
    CloseClipboard();
    EXPECT_EQ(desktop.published.size(), 1u);

    // Another program takes the clipboard: reads come from it.
    desktop.elsewhere = true;
    // Only wide text and a DIB are served, so the CF_TEXT and CF_BITMAP read below must be
    // converted from what was fetched.
    desktop.served = {{CF_UNICODETEXT, unicode(u"theirs")}, {CF_DIB, platform::packedDibOf(picture())}};
    // Reports the change of holder, once the fake is ready to answer for the other program.
    platform::detail::desktopClipboardTaken();
    // Asked while the clipboard is closed: looking for a format needs no opening.
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_BITMAP));
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_HDROP));
    ASSERT_TRUE(OpenClipboard(kWindow));
    EXPECT_EQ(bytesOf(GetClipboardData(CF_UNICODETEXT)), unicode(u"theirs"));
    const std::vector<std::uint8_t> ansi = bytesOf(GetClipboardData(CF_TEXT));
    EXPECT_STREQ(reinterpret_cast<const char*>(ansi.data()), "theirs");
    EXPECT_NE(GetClipboardData(CF_BITMAP), nullptr);
    EXPECT_EQ(GetClipboardData(CF_HDROP), nullptr);
    CloseClipboard();
}

TEST(PackedDib, MalformedAndOversizedOnesDoNotRead) {
    const std::vector<std::uint8_t> good = platform::packedDibOf(picture());
    // Returns a copy of the good DIB with one four-byte header field replaced, so each case is
    // wrong in a single place. The header has its size at 0, width at 4, height at 8, planes and
    // bit count together at 12, and compression at 16.
    auto with = [&](std::size_t at, std::uint32_t value) {
        std::vector<std::uint8_t> dib = good;
        std::memcpy(dib.data() + at, &value, 4);
        return dib;
    };
    struct Case {
        const char* name;
        std::vector<std::uint8_t> dib;
    };
    // The first case keeps 30 bytes of a 40-byte header, and the second lacks just the last pixel
    // byte. In "8 bits" the low half of the field stays 1 plane and the high half becomes 8. The
    // large sizes must be refused before memory is taken for them or pixels are read beyond the
    // data.
    const std::vector<Case> cases = {
        {"shorter than a header", std::vector<std::uint8_t>(good.begin(), good.begin() + 30)},
        {"pixels cut", std::vector<std::uint8_t>(good.begin(), good.end() - 1)},
        {"header larger than the data", with(0, 4096)},
        {"no width", with(4, 0)},
        {"huge", with(4, 100000)},
        {"more pixels than the limit", with(8, 0x7FFFFFFF)},
        {"8 bits", with(12, 1 | (8u << 16))},
        {"compressed", with(16, 1)},
    };
    // Both readers have to refuse every case; the trace names the one that failed.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(platform::imageOfPackedDib(c.dib));
        EXPECT_EQ(platform::bitmapOfPackedDib(c.dib), nullptr);
    }
    // A 32-bit DIB whose alpha is all zero is opaque.
    IconImage clear = picture();
    // Clears the alpha of each pixel, as in DIBs whose fourth byte is simply unused. The first
    // pixel goes in as 0x00FF0000 and must come back as 0xFFFF0000, or such pictures would be
    // invisible.
    for (auto& pixel : clear.pixels) pixel &= 0x00FFFFFF;
    const std::optional<IconImage> opaque = platform::imageOfPackedDib(platform::packedDibOf(clear));
    ASSERT_TRUE(opaque);
    EXPECT_EQ(opaque->pixels[0], 0xFFFF0000u);
}

}  // namespace
