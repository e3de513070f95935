// Image lists: strips cut into images, masks by colour and by bitmap, icons in and out, drawing
// styles, moving images about, and calls on lists or indexes that are not there; DrawState's
// disabled icons.
#include <gtest/gtest.h>

#include "platform/gdi/DrawState.h"
#include "platform/gdi/ImageList.h"
#include "platform/gdi/tests/GdiTestSupport.h"

using namespace gditest;

namespace {

// Checks image lists by drawing them onto small canvases and reading single pixels back. strip and
// leftHalfRed build inputs with a coloured left half and a right half meant to be transparent, so
// one pixel on either side tells whether both colour and mask arrived. The fixture gives each of
// its tests a fresh masked 4 x 4 list, and tests that need another size or no mask create and
// destroy their own. Several tests delete the source bitmap or icon before drawing, so the list
// has to hold pixels of its own. The last test draws an icon through DrawStateA and uses no list.
constexpr COLORREF kMagenta = RGB(255, 0, 255);

void fill(HDC dc, RECT r, COLORREF color) {
    // The brush lives for one call only. The far edges are exclusive, so {0, 0, 2, 4} paints
    // columns 0 and 1 of rows 0 to 3.
    HBRUSH brush = CreateSolidBrush(color);
    FillRect(dc, &r, brush);
    DeleteObject(brush);
}

// A strip of 4 x 4 cells in the given colours, each with a magenta right half.
HBITMAP strip(std::initializer_list<COLORREF> colors) {
    const int count = static_cast<int>(colors.size());
    // Three colours give a 12 x 4 bitmap. The caller owns it and must delete it.
    HBITMAP bitmap = CreateCompatibleBitmap(nullptr, 4 * count, 4);
    paintBitmap(bitmap, [&](HDC dc) {
        int i = 0;
        for (COLORREF c : colors) {
            // For i = 1 the colour goes to columns 4 and 5 and magenta to columns 6 and 7.
            fill(dc, {4 * i, 0, 4 * i + 2, 4}, c);
            fill(dc, {4 * i + 2, 0, 4 * i + 4, 4}, kMagenta);
            ++i;
        }
    });
    return bitmap;
}

// The list is created with the fixture, before the test body, and TearDown destroys it even when
// an ASSERT leaves the body early. A test must therefore not destroy it itself.
class ImageListTest : public ::testing::Test {
protected:
    void TearDown() override { ImageList_Destroy(list); }
    HIMAGELIST list = ImageList_Create(4, 4, ILC_COLOR24 | ILC_MASK, 4, 4);
};

TEST_F(ImageListTest, AStripBecomesOneImagePerCell) {
    HBITMAP bitmap = strip({kRed, kGreen, kBlue});
    // The return value is the index of the first image added. The strip is 12 wide and a cell 4,
    // so a call adds three images: the second starts at 3 and takes the list past its initial size
    // of 4.
    EXPECT_EQ(ImageList_AddMasked(list, bitmap, kMagenta), 0);
    EXPECT_EQ(ImageList_AddMasked(list, bitmap, kMagenta), 3);
    DeleteObject(bitmap);
    EXPECT_EQ(ImageList_GetImageCount(list), 6);

    // One cell wider than the three images, so that column 12 can show whether anything was drawn
    // too far.
    Canvas canvas(16, 4, kWhite);
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(ImageList_Draw(list, i, canvas.dc(), 4 * i, 0, ILD_TRANSPARENT));
    EXPECT_EQ(canvas.at(0, 0), kRed);
    EXPECT_EQ(canvas.at(5, 3), kGreen);
    EXPECT_EQ(canvas.at(9, 1), kBlue);
    EXPECT_EQ(canvas.at(3, 0), kWhite) << "the mask colour is transparent";
    EXPECT_EQ(canvas.at(12, 0), kWhite) << "nothing drawn past the images";
}

TEST_F(ImageListTest, MaskedPixelsTakeTheBackgroundOnlyWhenAskedTo) {
    HBITMAP bitmap = strip({kRed});
    ImageList_AddMasked(list, bitmap, kMagenta);
    DeleteObject(bitmap);
    Canvas canvas(4, 4, kWhite);
    ImageList_Draw(list, 0, canvas.dc(), 0, 0, ILD_NORMAL);
    EXPECT_EQ(canvas.at(3, 0), kWhite) << "no background colour set";
    ImageList_DrawEx(list, 0, canvas.dc(), 0, 0, 0, 0, kBlue, CLR_DEFAULT, ILD_NORMAL);
    EXPECT_EQ(canvas.at(3, 0), kBlue);
    // The blue from the draw before would still be at (3, 0) and look like a filled background.
    canvas.clear(kWhite);
    ImageList_DrawEx(list, 0, canvas.dc(), 0, 0, 0, 0, kBlue, CLR_DEFAULT, ILD_TRANSPARENT);
    EXPECT_EQ(canvas.at(3, 0), kWhite);
    canvas.clear(kWhite);
    // A size of 1 x 1 limits the draw to the top-left pixel. The calls above pass 0 x 0, which
    // stands for the whole image.
    ImageList_DrawEx(list, 0, canvas.dc(), 0, 0, 1, 1, CLR_NONE, CLR_NONE, ILD_TRANSPARENT);
    EXPECT_EQ(canvas.at(0, 0), kRed);
    EXPECT_EQ(canvas.at(1, 0), kWhite) << "only the part asked for";
}

TEST_F(ImageListTest, AMaskBitmapMarksTheTransparentPixels) {
    HBITMAP colors = CreateCompatibleBitmap(nullptr, 4, 4);
    paintBitmap(colors, [](HDC dc) { fill(dc, {0, 0, 4, 4}, kGreen); });
    HBITMAP mask = CreateBitmap(4, 4, 1, 1, nullptr);
    // White mask pixels are the transparent ones, here rows 2 and 3. Rows 0 and 1 stay as
    // CreateBitmap made them and are expected to be opaque.
    paintBitmap(mask, [](HDC dc) { fill(dc, {0, 2, 4, 4}, kWhite); });
    EXPECT_EQ(ImageList_Add(list, colors, mask), 0);

    HIMAGELIST opaque = ImageList_Create(4, 4, ILC_COLOR24, 1, 1);  // without ILC_MASK masks do nothing
    EXPECT_EQ(ImageList_Add(opaque, colors, mask), 0);
    DeleteObject(colors);
    DeleteObject(mask);

    Canvas canvas(8, 4, kWhite);
    ImageList_Draw(list, 0, canvas.dc(), 0, 0, ILD_TRANSPARENT);
    ImageList_Draw(opaque, 0, canvas.dc(), 4, 0, ILD_TRANSPARENT);
    EXPECT_EQ(canvas.at(0, 1), kGreen);
    EXPECT_EQ(canvas.at(0, 3), kWhite);
    // This is pixel (0, 3) of the second list's image. The mask marks it, yet it is painted,
    // because that list has no mask.
    EXPECT_EQ(canvas.at(4, 3), kGreen);
    ImageList_Destroy(opaque);
}

TEST_F(ImageListTest, BlendingMixesWithTheColourGiven) {
    HBITMAP bitmap = strip({kRed});
    ImageList_AddMasked(list, bitmap, kMagenta);
    DeleteObject(bitmap);
    Canvas canvas(4, 4, kWhite);
    ImageList_DrawEx(list, 0, canvas.dc(), 0, 0, 0, 0, CLR_NONE, kBlue, ILD_TRANSPARENT | ILD_BLEND50);
    // Half of red and half of blue give about 127 in each of the two channels; the tolerance of 2
    // leaves room for rounding.
    EXPECT_LE(channelDistance(canvas.at(0, 0), RGB(127, 0, 128)), 2);
    canvas.clear(kWhite);
    // With CLR_NONE as the blend colour the image mixes with what is on the canvas, which is why
    // it has to be white again first: red over white gives (255, 127, 127).
    ImageList_DrawEx(list, 0, canvas.dc(), 0, 0, 0, 0, CLR_NONE, CLR_NONE, ILD_TRANSPARENT | ILD_BLEND50);
    EXPECT_LE(channelDistance(canvas.at(0, 0), RGB(255, 127, 127)), 2) << "half of it over the target";
}

// A 4 x 4 icon: red on the left half; the mask makes the right half transparent.
HICON leftHalfRed() { return maskedIcon(kRed, 4, {0, 0, 2, 4}); }

TEST_F(ImageListTest, IconsGoInScaledAndComeOutAsTheyDraw) {
    // Twice the icon's size, so the border between red and transparent moves from column 2 to
    // column 4.
    HIMAGELIST large = ImageList_Create(8, 8, ILC_COLOR32 | ILC_MASK, 1, 1);
    HICON icon = leftHalfRed();
    EXPECT_EQ(ImageList_AddIcon(large, icon), 0);
    DestroyIcon(icon);

    Canvas canvas(8, 8, kBlue);
    ImageList_Draw(large, 0, canvas.dc(), 0, 0, ILD_TRANSPARENT);
    EXPECT_EQ(canvas.at(3, 7), kRed);
    EXPECT_EQ(canvas.at(4, 0), kBlue);

    HICON copy = ImageList_GetIcon(large, 0, ILD_TRANSPARENT);
    ASSERT_NE(copy, nullptr);
    // Another background than the first canvas: blue at (4, 0) would mean that the icon had taken
    // in the earlier target.
    Canvas again(8, 8, kGreen);
    DrawIconEx(again.dc(), 0, 0, copy, 0, 0, 0, nullptr, DI_NORMAL);
    EXPECT_EQ(again.at(3, 7), kRed);
    EXPECT_EQ(again.at(4, 0), kGreen);
    DestroyIcon(copy);
    ImageList_Destroy(large);
}

TEST_F(ImageListTest, ImagesAreReplacedRemovedCopiedAndSwapped) {
    HBITMAP bitmap = strip({kRed, kGreen, kBlue});
    ImageList_AddMasked(list, bitmap, kMagenta);
    DeleteObject(bitmap);
    // Draws image i on a fresh white canvas and reads a pixel of its coloured half. White would
    // mean that nothing was drawn.
    const auto colorOf = [&](int i) {
        Canvas canvas(4, 4, kWhite);
        ImageList_Draw(list, i, canvas.dc(), 0, 0, ILD_TRANSPARENT);
        return canvas.at(0, 0);
    };
    // The destination index comes before the source index. Red, green, blue becomes blue, green,
    // red.
    ASSERT_TRUE(ImageList_Copy(list, 0, list, 2, ILCF_SWAP));
    EXPECT_EQ(colorOf(0), kBlue);
    EXPECT_EQ(colorOf(2), kRed);
    // Image 0 goes over image 1, giving blue, blue, red; the count stays at three until the Remove
    // below, which leaves blue, red.
    ASSERT_TRUE(ImageList_Copy(list, 1, list, 0, ILCF_MOVE));
    EXPECT_EQ(colorOf(1), kBlue);
    ASSERT_TRUE(ImageList_Remove(list, 0));
    EXPECT_EQ(ImageList_GetImageCount(list), 2);
    EXPECT_EQ(colorOf(1), kRed);

    HICON icon = leftHalfRed();
    EXPECT_EQ(ImageList_ReplaceIcon(list, 0, icon), 0);
    EXPECT_EQ(colorOf(0), kRed);
    DestroyIcon(icon);
    // An index of -1 removes all the images but keeps the list.
    ASSERT_TRUE(ImageList_Remove(list, -1));
    EXPECT_EQ(ImageList_GetImageCount(list), 0);
}

TEST_F(ImageListTest, ListsAndIndexesThatAreNotThereFail) {
    Canvas canvas(4, 4);
    HICON icon = leftHalfRed();
    EXPECT_EQ(ImageList_Create(0, 16, ILC_MASK, 1, 1), nullptr);
    EXPECT_FALSE(ImageList_Draw(list, 0, canvas.dc(), 0, 0, ILD_NORMAL)) << "an empty list";
    EXPECT_EQ(ImageList_GetIcon(list, 0, 0), nullptr);
    // Calls that return an index report failure as -1, because 0 is a valid index; the others
    // return FALSE or null.
    EXPECT_EQ(ImageList_ReplaceIcon(list, 3, icon), -1);
    EXPECT_FALSE(ImageList_Remove(list, 0));
    EXPECT_EQ(ImageList_Add(list, nullptr, nullptr), -1);

    // Both lists get an image, so index 0 exists in each and the copy can fail only because the
    // lists differ.
    HIMAGELIST other = ImageList_Create(4, 4, ILC_MASK, 1, 1);
    ImageList_AddIcon(other, icon);
    ImageList_AddIcon(list, icon);
    EXPECT_FALSE(ImageList_Copy(list, 0, other, 0, ILCF_MOVE)) << "only within one list";
    ImageList_Destroy(other);
    EXPECT_FALSE(ImageList_Destroy(other)) << "a list is destroyed once";
    // The handle is stale from here on, and the calls must answer with a count of 0 or a failure
    // value.
    EXPECT_EQ(ImageList_GetImageCount(other), 0);
    EXPECT_EQ(ImageList_AddIcon(other, icon), -1);
    DestroyIcon(icon);
}

// A command bar takes the list's handle as a 32-bit number; the number must name the list.
TEST_F(ImageListTest, AHandlePassedOnAsA32BitNumberStillNamesTheList) {
    HICON icon = leftHalfRed();
    ImageList_AddIcon(list, icon);
    DestroyIcon(icon);
    HIMAGELIST again = platform::imageListFromNumber(platform::imageListNumber(list));
    // Both handles name one list, so only the fixture destroys it.
    ASSERT_EQ(again, list);
    EXPECT_EQ(ImageList_GetImageCount(again), 1);
    Canvas canvas(4, 4, kWhite);
    EXPECT_TRUE(ImageList_Draw(again, 0, canvas.dc(), 0, 0, ILD_TRANSPARENT));
    EXPECT_EQ(canvas.at(0, 0), kRed);
}

TEST(DrawStateTest, ADisabledIconIsEmbossedInTheThreeDColours) {
    HICON icon = leftHalfRed();
    Canvas canvas(8, 8, kWhite);
    // Drawn at (1, 1), the ink covers columns 1 and 2 from row 1. The highlight lies one pixel
    // further right and down, so at (3, 2) it shows without the shadow over it, and (4, 1) is
    // reached by neither.
    ASSERT_TRUE(DrawStateA(canvas.dc(), nullptr, nullptr, reinterpret_cast<LPARAM>(icon), 0, 1, 1, 0, 0,
                           DST_ICON | DSS_DISABLED));
    EXPECT_EQ(canvas.at(1, 1), GetSysColor(COLOR_3DSHADOW)) << "the icon's ink";
    EXPECT_EQ(canvas.at(3, 2), GetSysColor(COLOR_3DHILIGHT)) << "one pixel down and right of the ink";
    EXPECT_EQ(canvas.at(4, 1), kWhite) << "the transparent half";
    canvas.clear(kWhite);
    DrawStateA(canvas.dc(), nullptr, nullptr, reinterpret_cast<LPARAM>(icon), 0, 0, 0, 0, 0, DST_ICON | DSS_NORMAL);
    EXPECT_EQ(canvas.at(0, 0), kRed);
    DestroyIcon(icon);
}

}  // namespace
