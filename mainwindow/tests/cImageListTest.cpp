// The keyed image list: the main window's set-up, positions and keys (numbers, digit texts,
// clashes), inserting and removing with the keys following their images, drawing and picture
// conversions, and the file form written, read back, read without header and refused when cut.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/tests/CoreTestSupport.h"
#include "mainwindow/cImageList.h"
#include "platform/gdi/tests/GdiTestSupport.h"
#include "platform/runtime/tests/ReadOnlyFile.h"
#include "platform/runtime/tests/RunProgram.h"
#include "platform/runtime/tests/TempFolder.h"
#include "platform/win/Module.h"
#include "platform/win/Resources.h"

namespace lantrix {
namespace {

using gditest::Canvas;
using platform::Variant;
using testing::ProgramFolderTest;

// A COLORREF keeps red in its low byte, while 24-bit bitmap data stores blue first; that is why
// red reads 00 00 FF in the hand-made file further down.
constexpr COLORREF kRed = RGB(255, 0, 0), kGreen = RGB(0, 255, 0), kBlue = RGB(0, 0, 255),
                   kWhite = RGB(255, 255, 255), kYellow = RGB(255, 255, 0);

// A 4 x 4 icon of one colour whose right column is transparent.
HICON solidIcon(COLORREF colour) { return gditest::maskedIcon(colour, 4, {0, 0, 3, 4}); }

// Runs the call and gives the number of the VbError it throws, or 0 when it throws none. The
// call's own result is dropped, so a plain false also counts as 0. Exceptions of other types are
// not caught here and fail the test.
std::int32_t errorOf(auto&& call) {
    try {
        call();
    } catch (const platform::VbError& error) {
        EXPECT_EQ(error.source(), "Lantrix.cImageList");
        return error.number();
    }
    return 0;
}

// Each test gets a fresh, empty list of 4 x 4 images, so positions start again at 1 and small
// canvases are enough to check pixels.
class ImageListTest : public ProgramFolderTest {
protected:
    void SetUp() override {
        ProgramFolderTest::SetUp();
        // The size is set before Create because a Win32 image list has one fixed cell size for its
        // images. If Create fails, the fatal assertion in SetUp keeps the test body from running.
        list.setIconSizeX(4);
        list.setIconSizeY(4);
        ASSERT_TRUE(list.Create());
    }

    // Appends a one-colour icon, or inserts it behind the image named by `after`, which may be a
    // position or a key. The icon is destroyed at once, so later drawing relies on the list
    // holding its own copy. A failed assertion leaves this helper only; the calling test runs on.
    void add(COLORREF colour, const Variant& key = {}, const Variant& after = {}) {
        HICON icon = solidIcon(colour);
        ASSERT_TRUE(list.AddFromHandle(icon, cImageList::kIcon, key, cImageList::kNoColour, after));
        DestroyIcon(icon);
    }
    // Draws the image at a 1-based position on a white canvas and reads its top-left pixel. White
    // therefore means either a white image or a transparent pixel there.
    COLORREF colourAt(std::int32_t position) {
        Canvas canvas(4, 4, kWhite);
        list.DrawImage(Variant(position), canvas.dc(), 0, 0);
        return canvas.at(0, 0);
    }

    cImageList list;
};

TEST_F(ImageListTest, TheMainWindowsSetUpFindsItsIconByKey) {
    cImageList icons;
    icons.setColourDepth(icons.SystemColourDepth());
    EXPECT_EQ(icons.ColourDepth(), 32);
    icons.setIconSizeX(24);
    icons.setIconSizeY(24);
    ASSERT_TRUE(icons.Create());
    ASSERT_TRUE(icons.AddFromResourceID(1001, GetModuleHandleA(nullptr), cImageList::kIcon, Variant("CONFIG")));
    EXPECT_NE(icons.hIml(), nullptr);
    EXPECT_EQ(icons.ItemIndex(Variant("CONFIG")), 1);
    int cx = 0, cy = 0;
    ImageList_GetIconSize(icons.hIml(), &cx, &cy);
    EXPECT_EQ(cx, 24);
    // A resource that is not found gives false, not an error, and the count below shows that no
    // image or key was left behind.
    EXPECT_FALSE(icons.AddFromResourceID(4242, GetModuleHandleA(nullptr), cImageList::kIcon, Variant("NONE")));
    EXPECT_EQ(icons.ImageCount(), 1);
}

TEST_F(ImageListTest, PositionsAndKeys) {
    add(kRed, Variant("CONFIG"));
    // A key made of digits can be stored and read back with ItemKey, although ItemIndex takes a
    // text of digits as a position.
    add(kGreen, Variant("2"));
    add(kBlue);
    EXPECT_EQ(list.ItemIndex(Variant(std::int32_t{3})), 3);
    EXPECT_EQ(list.ItemIndex(Variant("CONFIG")), 1);
    EXPECT_EQ(list.ItemIndex(Variant("1")), 1) << "a text of digits is a position, even when a key says 2";
    EXPECT_EQ(list.ItemKey(2), "2");
    EXPECT_EQ(list.ItemKey(3), "");
    EXPECT_TRUE(list.KeyExists("CONFIG"));
    EXPECT_FALSE(list.KeyExists("config")) << "keys compare exactly";

    // With three images the valid positions are 1 to 3. An unknown key, one past the end and zero
    // all raise 9, Visual Basic's "Subscript out of range".
    EXPECT_EQ(errorOf([&] { list.ItemIndex(Variant("config")); }), 9);
    EXPECT_EQ(errorOf([&] { list.ItemIndex(Variant(std::int32_t{4})); }), 9);
    EXPECT_EQ(errorOf([&] { list.ItemIndex(Variant(std::int32_t{0})); }), 9);
    EXPECT_EQ(errorOf([&] { list.ItemKey(4); }), 9);

    HICON icon = solidIcon(kYellow);
    // 457 is Visual Basic's error for a key that is already in a collection; a clash is raised,
    // not reported as false.
    EXPECT_EQ(errorOf([&] { list.AddFromHandle(icon, cImageList::kIcon, Variant("CONFIG")); }), 457);
    EXPECT_TRUE(list.AddFromHandle(icon, cImageList::kIcon)) << "images without keys never clash";
    EXPECT_TRUE(list.AddFromHandle(icon, cImageList::kIcon));
    DestroyIcon(icon);
    // Only the stored side loses its blanks: "CONFIG" at position 1 differs from " CONFIG " as
    // given, so position 3 may take it. The bare "CONFIG" for position 4 equals a stored key and
    // is refused.
    EXPECT_EQ(errorOf([&] { list.setItemKey(3, " CONFIG "); }), 0) << "the stored key is compared trimmed";
    EXPECT_EQ(errorOf([&] { list.setItemKey(4, "CONFIG"); }), 457);
}

TEST_F(ImageListTest, InsertingAndRemovingMoveTheKeysWithTheirImages) {
    add(kRed, Variant("a"));
    add(kGreen, Variant("b"));
    add(kBlue, Variant("c"));
    // Inserting behind position 1 turns a, b, c into a, new, b, c. Keys and colours are both
    // checked, since a key list that did not shift along would name the wrong pictures.
    add(kYellow, Variant("new"), Variant(std::int32_t{1}));
    EXPECT_EQ(list.ItemIndex(Variant("new")), 2);
    EXPECT_EQ(colourAt(2), kYellow);
    EXPECT_EQ(list.ItemIndex(Variant("b")), 3);
    EXPECT_EQ(colourAt(3), kGreen);
    EXPECT_EQ(list.ItemIndex(Variant("c")), 4);
    EXPECT_EQ(colourAt(4), kBlue);

    add(kWhite, Variant("end"), Variant("c"));  // after the last: simply appended
    EXPECT_EQ(list.ItemIndex(Variant("end")), 5);

    // The images behind the removed one move up, leaving a, b, c, end.
    list.RemoveImage(Variant("new"));
    EXPECT_EQ(list.ItemKey(2), "b");
    EXPECT_EQ(colourAt(2), kGreen);
    EXPECT_EQ(list.ImageCount(), 4);

    // A swap exchanges keys as well as pictures: b (green) is now first and a (red) second.
    list.SwapOrCopyImage(Variant(std::int32_t{1}), Variant(std::int32_t{2}), ILCF_SWAP);
    EXPECT_EQ(list.ItemKey(1), "b");
    EXPECT_EQ(colourAt(1), kGreen);
    EXPECT_EQ(colourAt(2), kRed);
    // The unknown `after` key raises its error inside AddFromHandle, and it passes through add to
    // errorOf.
    EXPECT_EQ(errorOf([&] { add(kRed, Variant("x"), Variant("missing")); }), 9);
}

TEST_F(ImageListTest, DrawingPicturesAndIcons) {
    add(kRed);
    add(kGreen);
    Canvas canvas(8, 4, kWhite);
    list.DrawImage(Variant(std::int32_t{2}), canvas.dc(), 0, 0);
    EXPECT_EQ(canvas.at(0, 0), kGreen);
    EXPECT_EQ(canvas.at(3, 0), kWhite) << "the transparent column";
    // Drawn at x = 4, in the right half of the canvas, so the green image on the left stays clear
    // of it.
    list.DrawImage(Variant(std::int32_t{1}), canvas.dc(), 4, 0, false, false, true);
    EXPECT_EQ(canvas.at(4, 0), GetSysColor(COLOR_3DSHADOW)) << "disabled: embossed";
    list.DrawImage(Variant(std::int32_t{1}), canvas.dc(), 0, 0, false, true, false, kBlue);
    // Half red (255, 0, 0) and half blue (0, 0, 255) give about (127, 0, 128); the tolerance of 2
    // allows for rounding in the blend.
    EXPECT_LE(gditest::channelDistance(canvas.at(0, 0), RGB(127, 0, 128)), 2) << "cut: blended with its colour";

    // The caller owns the returned icon and must destroy it.
    HICON copy = list.ItemCopyOfIcon(Variant(std::int32_t{2}));
    Canvas drawn(4, 4, kWhite);
    // Zero width and height without DI_DEFAULTSIZE draw the icon at its own size, here 4 x 4, not
    // at the system icon size.
    DrawIconEx(drawn.dc(), 0, 0, copy, 0, 0, 0, nullptr, DI_NORMAL);
    EXPECT_EQ(drawn.at(0, 0), kGreen);
    DestroyIcon(copy);
    const auto picture = list.ItemPicture(Variant(std::int32_t{1}));
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->Type(), PICTYPE_ICON);

    // Empty first and last positions take the whole list: two images of 4 pixels make a strip 8
    // wide. A bitmap strip has no mask, so transparent pixels need the background colour given
    // here.
    const auto strip = list.ImagePictureStrip({}, {}, kBlue);
    ASSERT_TRUE(strip);
    EXPECT_EQ(strip->pixelSize().cx, 8);
    Canvas shown(8, 4, kWhite);
    HDC source = CreateCompatibleDC(nullptr);
    HBITMAP previous = SelectObject(source, static_cast<HBITMAP>(strip->Handle()));
    BitBlt(shown.dc(), 0, 0, 8, 4, source, 0, 0, SRCCOPY);
    // The earlier bitmap goes back before the DC is deleted, so the strip's bitmap, which still
    // belongs to the picture, is no longer selected anywhere.
    SelectObject(source, previous);
    DeleteDC(source);
    EXPECT_EQ(shown.at(0, 0), kRed);
    EXPECT_EQ(shown.at(3, 0), kBlue) << "the background under the transparent column";
    EXPECT_EQ(shown.at(4, 0), kGreen);
    EXPECT_FALSE(list.ImagePictureStrip(Variant(std::int32_t{2}), Variant(std::int32_t{2}), kBlue))
        << "first and last the same image";
}

TEST_F(ImageListTest, BitmapsTakeTheirTopLeftColourAsMask) {
    HBITMAP bitmap = CreateCompatibleBitmap(nullptr, 8, 4);
    gditest::paintBitmap(bitmap, [](HDC dc) {
        HBRUSH yellow = CreateSolidBrush(kYellow), red = CreateSolidBrush(kRed);
        // FillRect leaves out the right and bottom edges, so red covers pixels 1 and 2 both ways,
        // inside the first 4 x 4 cell. The second cell is yellow throughout.
        const RECT all{0, 0, 8, 4}, inner{1, 1, 3, 3};
        FillRect(dc, &all, yellow);
        FillRect(dc, &inner, red);
        DeleteObject(yellow);
        DeleteObject(red);
    });
    ASSERT_TRUE(list.AddFromHandle(bitmap, cImageList::kBitmap, Variant("strip")));
    DeleteObject(bitmap);
    EXPECT_EQ(list.ImageCount(), 2) << "one image per 4 pixels of width";
    Canvas canvas(4, 4, kWhite);
    // The key belongs to the first image cut from the strip: the red pixel is found under it,
    // while the second cell would draw nothing.
    list.DrawImage(Variant("strip"), canvas.dc(), 0, 0);
    EXPECT_EQ(canvas.at(0, 0), kWhite);
    EXPECT_EQ(canvas.at(1, 1), kRed);
}

TEST_F(ImageListTest, TheFileFormKeepsImagesAndKeys) {
    add(kRed, Variant("A"));
    add(kGreen, Variant("Ligação"));
    add(kBlue);
    const std::string file = folder.file("icons.bin");
    writeSettingsFile("");
    platform::testing::writeFile(file, std::string(100000, 'x'));  // an older, longer file
    ASSERT_TRUE(list.SaveToFile(file));
    const std::string bytes = platform::testing::readFile(file);
    ASSERT_GE(bytes.size(), 12u);
    // The length is passed explicitly here and below because a plain literal would end at its
    // first zero byte, as the version's bytes show.
    EXPECT_EQ(bytes.substr(0, 4), std::string("\x56\xE4\x45\x57", 4));
    EXPECT_EQ(bytes.substr(4, 4), std::string("\x00\x00\x01\x00", 4)) << "version 1.0";
    // The 60 bytes are a flag and two hotspot values (12) and two 24-byte BITMAP headers. Then
    // come 4 x 4 pixels of 4 bytes and 4 mask rows of 4 bytes: 60 + 64 + 16 = 140.
    const std::size_t record = 60 + 4 * 4 * 4 + 4 * 4;
    // The key text holds each key followed by FF, the empty third one too, and one more FF at the
    // end. Accented letters take one byte each, so it is 12 bytes long and the file 12 + 420 + 4 +
    // 12 = 448.
    EXPECT_EQ(bytes.size(), 12 + 3 * record + 4 + std::string("A\xFFLiga\xE7\xE3o\xFF\xFF\xFF").size())
        << "nothing of the older file is left";

    cImageList loaded;
    loaded.setIconSizeX(4);
    loaded.setIconSizeY(4);
    loaded.Create();
    ASSERT_TRUE(loaded.LoadFromFile(file));
    ASSERT_EQ(loaded.ImageCount(), 3);
    EXPECT_EQ(loaded.ItemIndex(Variant("A")), 1);
    EXPECT_EQ(loaded.ItemIndex(Variant("Ligação")), 2);
    EXPECT_EQ(loaded.ItemKey(3), "");
    Canvas canvas(4, 4, kWhite);
    loaded.DrawImage(Variant(std::int32_t{2}), canvas.dc(), 0, 0);
    EXPECT_EQ(canvas.at(0, 0), kGreen);
    EXPECT_EQ(canvas.at(3, 0), kWhite) << "the mask came back";
}

// A file marked read-only is left as it is, for root too: the save fails as a file that cannot
// be opened for writing does.
TEST_F(ImageListTest, TheFileFormLeavesAReadOnlyFileAlone) {
    add(kRed, Variant("A"));
    const platform::testing::ReadOnlyFile locked(folder.file("icons.bin"), "an older list", 0444);
    // 75 is Visual Basic's "Path/File access error". The save raises it instead of returning
    // false, and the old content must survive the attempt.
    EXPECT_EQ(errorOf([&] { list.SaveToFile(locked.path()); }), 75);
    EXPECT_TRUE(locked.unchanged());
}

// Icons of the usual sizes: each record holds the mask rows at (nearest((w + 7) / 8) + 3) \ 4 x 4
// bytes, and what is written is read back, mask included.
TEST_F(ImageListTest, TheFileFormSizesMaskRowsOfUsualIcons) {
    struct Case {
        int size;
        std::size_t maskRowBytes;
    };
    for (const Case c : {Case{16, 4}, Case{24, 4}, Case{32, 8}}) {
        SCOPED_TRACE(c.size);
        cImageList sized;
        sized.setIconSizeX(c.size);
        sized.setIconSizeY(c.size);
        ASSERT_TRUE(sized.Create());
        HICON icon = gditest::maskedIcon(kBlue, c.size, {0, 0, c.size - 1, c.size});
        ASSERT_TRUE(sized.AddFromHandle(icon, cImageList::kIcon, Variant("k")));
        DestroyIcon(icon);
        const std::string file = folder.file("icons" + std::to_string(c.size) + ".bin");
        ASSERT_TRUE(sized.SaveToFile(file));
        const std::string bytes = platform::testing::readFile(file);
        const auto size = static_cast<std::size_t>(c.size);
        const std::size_t record = 60 + size * size * 4 + size * c.maskRowBytes;
        // The last 3 bytes are "k", its FF and the closing FF. For size 16 this makes 12 + (60 +
        // 1024 + 64) + 4 + 3 = 1167.
        EXPECT_EQ(bytes.size(), 12 + record + 4 + 3);

        cImageList loaded;
        loaded.setIconSizeX(c.size);
        loaded.setIconSizeY(c.size);
        ASSERT_TRUE(loaded.Create());
        ASSERT_TRUE(loaded.LoadFromFile(file));
        ASSERT_EQ(loaded.ImageCount(), 1);
        EXPECT_EQ(loaded.ItemKey(1), "k");
        Canvas canvas(c.size, c.size, kWhite);
        loaded.DrawImage(Variant(std::int32_t{1}), canvas.dc(), 0, 0);
        // The bottom-left and top-right corners are read because a wrong row length would shift
        // rows further with each line, and a mask read wrongly would show at the right edge.
        EXPECT_EQ(canvas.at(0, c.size - 1), kBlue);
        EXPECT_EQ(canvas.at(c.size - 1, 0), kWhite) << "the transparent column came back";
    }
}

TEST_F(ImageListTest, AFileWithoutHeaderIsReadAsTwentyFourBitColours) {
    // One 2 x 2 record: flag, hotspot, colour BITMAP, room for 2 rows of 3 x 2 + 3 bytes (the
    // 4-byte-aligned rows of 8 bytes from its start), mask BITMAP, 2 rows of 4 bytes; one key.
    std::string record;
    // Appends a 32-bit value low byte first, as the file stores its numbers.
    auto put = [&](std::int32_t v) {
        for (int s = 0; s < 32; s += 8) record += static_cast<char>((v >> s) & 0xFF);
    };
    put(1), put(0), put(0);
    // The BITMAP fields in order: type, width 2, height 2, 8 bytes per row, then planes (1, low
    // half) and bits per pixel (0x18 = 24, high half) in one number, and an empty bits pointer.
    put(0), put(2), put(2), put(8), put(0x00180001), put(0);
    const std::string row("\x00\x00\xFF\x00\x00\xFF\x00\x00", 8);  // two red pixels, padded
    // The room is 2 x (3 x 2 + 3) = 18 bytes but the two aligned rows fill only 16, so 2 zero
    // bytes follow. Without them the mask header would be read from the wrong place.
    record += row + row + std::string(2, '\0');
    put(0), put(2), put(2), put(2), put(0x00010001), put(0);
    record += std::string(8, '\0');  // nothing transparent
    std::string file;
    const auto putFile = [&](std::int32_t v) {
        for (int s = 0; s < 32; s += 8) file += static_cast<char>((v >> s) & 0xFF);
    };
    // The file opens directly with the record length, 60 + 18 + 8 = 86, where a file with a header
    // has its four tag bytes.
    putFile(static_cast<std::int32_t>(record.size()));
    file += record;
    // Length of the key text that follows: "k", its FF and the closing FF.
    putFile(3);
    file += "k\xFF\xFF";
    const std::string path = folder.file("old.bin");
    platform::testing::writeFile(path, file);

    ASSERT_TRUE(list.LoadFromFile(path));
    ASSERT_EQ(list.ImageCount(), 1);
    EXPECT_EQ(list.ItemIndex(Variant("k")), 1);
    EXPECT_EQ(colourAt(1), kRed);

    // 40 bytes leave the length and only 36 of the 86 record bytes. 321 is Visual Basic's "Invalid
    // file format"; the one image counted afterwards is from the first, complete load.
    platform::testing::writeFile(path, file.substr(0, 40));  // cut inside the record
    EXPECT_EQ(errorOf([&] { list.LoadFromFile(path); }), 321);
    EXPECT_EQ(list.ImageCount(), 1) << "nothing added from a refused file";
    EXPECT_EQ(errorOf([&] { list.LoadFromFile(folder.file("missing.bin")); }), 53);
}

TEST_F(ImageListTest, FilesOfEachTypeAreLoaded) {
    const std::string bitmap = folder.file("cell.bmp");
    // ImageMagick's convert must be installed for this test. It paints the same picture as the
    // mask test: yellow, 8 x 4, with red at pixels 1 to 2, which again becomes two images.
    const auto made = platform::testing::runProgram({"convert", "-size", "8x4", "xc:yellow", "-fill", "red", "-draw",
                                                     "rectangle 1,1 2,2", "BMP3:" + bitmap});
    ASSERT_EQ(made.status, 0) << made.output;
    ASSERT_TRUE(list.AddFromFile(bitmap, cImageList::kBitmap, Variant("bmp")));
    EXPECT_EQ(list.ImageCount(), 2);
    EXPECT_EQ(colourAt(1), kWhite) << "the top-left colour is the mask";

    const std::string icon = std::string(LANTRIX_SOURCE_DIR) + "/platform/win/tests/data/sizes.ico";
    ASSERT_TRUE(list.AddFromFile(icon, cImageList::kIcon, Variant("ico")));
    std::string cursorBytes = platform::testing::readFile(icon);
    // Byte 2 of an icon file's header is the low byte of its type: 1 for icons, 2 for cursors.
    cursorBytes[2] = 2;  // the same pictures as a cursor file
    const std::string cursor = folder.file("pointer.cur");
    platform::testing::writeFile(cursor, cursorBytes);
    ASSERT_TRUE(list.AddFromFile(cursor, cImageList::kCursor, Variant("cur")));
    // The bitmap took positions 1 and 2 and the icon 3, so the cursor is fourth; the icon and
    // cursor files add one image each.
    EXPECT_EQ(list.ItemIndex(Variant("cur")), 4);

    // AddFromFile answers false for a missing or unsuitable file, unlike LoadFromFile, which
    // raises 53 for a missing one. The count of 4 shows that failed calls add nothing.
    EXPECT_FALSE(list.AddFromFile(folder.file("missing.ico"), cImageList::kIcon));
    EXPECT_FALSE(list.AddFromFile(bitmap, cImageList::kIcon)) << "a bitmap is no icon file";
    EXPECT_FALSE(list.AddFromFile(icon + ".none", cImageList::kBitmap));
    EXPECT_EQ(list.ImageCount(), 4);
}

TEST_F(ImageListTest, WithoutAListNothingIsAddedOrSaved) {
    // Create is never called on this list, so there is no image list behind it. The calls must
    // answer with false, zero or an empty picture instead of raising an error, and SaveToFile must
    // not even create the file.
    cImageList none;
    HICON icon = solidIcon(kRed);
    EXPECT_FALSE(none.AddFromHandle(icon, cImageList::kIcon));
    DestroyIcon(icon);
    EXPECT_EQ(none.ImageCount(), 0);
    EXPECT_FALSE(none.KeyExists(""));
    EXPECT_FALSE(none.SaveToFile(folder.file("none.bin")));
    EXPECT_FALSE(std::filesystem::exists(folder.file("none.bin")));
    EXPECT_FALSE(none.ImagePictureStrip());
}

}  // namespace
}  // namespace lantrix
