/*
 * Checks picture objects along the whole way from bytes, files, streams or GDI handles to drawn
 * pixels and back to file bytes. Most expectations are read from a canvas after rendering, so
 * decoding, transparency and orientation are tested together. Refused input is checked by its
 * error number or HRESULT. Ownership runs through the handle and stream tests: a flag given at
 * creation decides whether the picture or stream frees what it wraps. The pixel budget is shared
 * state, which the test that lowers it has to put back.
 */
#include "platform/com/StdPicture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ComTestSupport.h"
#include "platform/com/PictureFile.h"
#include "platform/com/Stream.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/tests/GdiTestSupport.h"
#include "platform/win/IconFile.h"

namespace platform {
namespace {

using gditest::Canvas;

using comtest::errorNumberOf;
using comtest::readData;

// The picture drawn upright at its own size on a white canvas.
void renderUpright(IPictureDisp& picture, Canvas& canvas) {
    // The source rectangle is in HIMETRIC with its y axis pointing up, while the target is in
    // pixels with y pointing down. Starting at the full height and running by minus the height
    // reads from the top edge downwards, which leaves the picture upright.
    const SIZE px = picture.pixelSize();
    ASSERT_EQ(picture.Render(canvas.dc(), 0, 0, px.cx, px.cy, 0, picture.Height(), picture.Width(), -picture.Height(),
                             nullptr),
              S_OK);
}

// The tolerance applies to each colour channel by itself and includes its limit. At 0 this is an
// exact match; only the JPEG case allows a difference, because its compression loses detail.
bool near(COLORREF a, COLORREF b, int tolerance) {
    return std::abs(GetRValue(a) - GetRValue(b)) <= tolerance && std::abs(GetGValue(a) - GetGValue(b)) <= tolerance &&
           std::abs(GetBValue(a) - GetBValue(b)) <= tolerance;
}

struct Probe {
    int x, y;
    COLORREF color;
};

TEST(StdPicture, PictureFilesOfEveryKindAreReadAndDrawn) {
    struct Case {
        const char* file;
        SHORT type;
        SIZE pixels;
        // HIMETRIC is 2540 units to the inch, taken at 96 pixels per inch and rounded: 4 pixels
        // give 4 * 2540 / 96 = 105.8, so 106, and 3 pixels give 79.4, so 79.
        LONG himetricWidth;
        // Stands for the PICTURE_TRANSPARENT attribute, not for what drawing shows. The icon case
        // expects it unset although its corner lets the white canvas through.
        bool transparent;
        int tolerance;
        std::vector<Probe> probes;  // on a white canvas
    };
    const std::vector<Case> cases = {
        {"transparent-corner.png", PICTYPE_BITMAP, {4, 2}, 106, true, 0,
         {{0, 0, RGB(255, 0, 0)}, {1, 0, RGB(0, 0, 255)}, {3, 0, RGB(255, 255, 255)}, {2, 1, RGB(0, 255, 0)}}},
        {"transparent.gif", PICTYPE_BITMAP, {4, 2}, 106, true, 0,
         {{0, 0, RGB(255, 255, 255)}, {1, 0, RGB(255, 0, 0)}, {3, 1, RGB(0, 255, 0)}}},
        {"opaque.bmp", PICTYPE_BITMAP, {3, 2}, 79, false, 0,
         {{0, 0, RGB(0x10, 0x20, 0x30)}, {2, 1, RGB(0xC0, 0x80, 0x40)}}},
        {"solid.jpg", PICTYPE_BITMAP, {8, 8}, 212, false, 6, {{0, 0, RGB(0x33, 0x66, 0xCC)}, {7, 7, RGB(0x33, 0x66, 0xCC)}}},
        {"icon32.ico", PICTYPE_ICON, {32, 32}, 847, false, 0,
         {{0, 0, RGB(255, 255, 255)}, {5, 5, RGB(0, 0xAA, 0)}, {31, 31, RGB(255, 0, 0)}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::vector<std::uint8_t> bytes = readData(c.file);
        const Ref<IPictureDisp> picture = pictureFromBytes(bytes);
        EXPECT_EQ(picture->Type(), c.type);
        EXPECT_EQ(picture->pixelSize(), c.pixels);
        EXPECT_EQ(picture->Width(), c.himetricWidth);
        EXPECT_EQ((picture->Attributes() & PICTURE_TRANSPARENT) != 0, c.transparent);
        EXPECT_NE(picture->Handle(), nullptr);
        // A picture read from bytes hands back the very same bytes, not a new encoding of its
        // pixels.
        EXPECT_EQ(picture->fileBytes(), bytes);
        Canvas canvas(40, 40);
        renderUpright(*picture, canvas);
        for (const Probe& p : c.probes)
            EXPECT_TRUE(near(canvas.at(p.x, p.y), p.color, c.tolerance)) << p.x << "," << p.y;
    }
}

TEST(StdPicture, RenderScalesAndFollowsTheUpwardSourceAxis) {
    const Ref<IPictureDisp> picture = pictureFromBytes(readData("opaque.bmp"));
    const LONG w = picture->Width(), h = picture->Height();
    Canvas canvas(12, 8);
    // Twice the size.
    ASSERT_EQ(picture->Render(canvas.dc(), 0, 0, 6, 4, 0, h, w, -h, nullptr), S_OK);
    // At twice the size each source pixel covers a 2 x 2 block: source (2, 1) fills x 4 to 5 and y
    // 2 to 3, and source (1, 0) fills x 2 to 3 and y 0 to 1.
    EXPECT_EQ(canvas.at(5, 3), RGB(0xC0, 0x80, 0x40));
    EXPECT_EQ(canvas.at(3, 1), RGB(0x10, 0x20, 0x30));
    // A positive source height runs up from the bottom edge: the picture upside down.
    ASSERT_EQ(picture->Render(canvas.dc(), 6, 0, 3, 2, 0, 0, w, h, nullptr), S_OK);
    // The target starts at x = 6, so column 8 is source column 2. Its lower pixel now comes out on
    // top.
    EXPECT_EQ(canvas.at(8, 0), RGB(0xC0, 0x80, 0x40));
    EXPECT_EQ(canvas.at(8, 1), RGB(0x10, 0x20, 0x30));

    const Ref<IPictureDisp> transparent = pictureFromBytes(readData("transparent-corner.png"));
    Canvas flipped(4, 2);
    ASSERT_EQ(transparent->Render(flipped.dc(), 0, 0, 4, 2, 0, 0, transparent->Width(), transparent->Height(), nullptr),
              S_OK);
    // Transparency has to turn over with the colours: the green pixel moves from (2, 1) to (2, 0),
    // and the clear one from (3, 0) to (3, 1), where the canvas stays white.
    EXPECT_EQ(flipped.at(2, 0), RGB(0, 255, 0));
    EXPECT_EQ(flipped.at(3, 1), RGB(255, 255, 255));
}

TEST(StdPicture, DataThatIsNoPictureIsRefused) {
    // A PNG header claiming 20000 x 20000 pixels: refused before its pixels are made.
    std::vector<std::uint8_t> huge = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R',
                                      0, 0, 0x4E, 0x20, 0, 0, 0x4E, 0x20, 8, 6, 0, 0, 0};
    // A PNG chunk ends in a CRC-32 of its type and data, high byte first. The sum starts at index
    // 12, behind the 8 signature bytes and the 4 length bytes, and covers "IHDR" and its 13 data
    // bytes. With a wrong sum a decoder could refuse the file for that reason, and the claimed
    // size of 20000 (0x4E20) would go untested.
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 12; i < huge.size(); ++i) {
        crc ^= huge[i];
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    crc ^= 0xFFFFFFFFu;
    for (int shift = 24; shift >= 0; shift -= 8) huge.push_back(static_cast<std::uint8_t>(crc >> shift));

    // A BMP header of 3 x 40000 pixels: few pixels, but a side longer than a bitmap may be.
    std::vector<std::uint8_t> tall = {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 3, 0, 0, 0,
                                      0x40, 0x9C, 0, 0, 1, 0, 24, 0};
    tall.resize(54 + 12 * 40000, 0x7F);

    // A GIF of a 16 x 16 screen whose one frame claims 20480 x 20480 pixels.
    const std::vector<std::uint8_t> hugeFrame = {'G', 'I', 'F', '8', '9', 'a', 16, 0, 16, 0, 0, 0, 0,
                                                 0x2C, 0, 0, 0, 0, 0, 0x50, 0, 0x50, 0, 2, 2, 0x4C, 0x01, 0, 0x3B};
    // The same behind stray bytes between the blocks, which decoders skip.
    std::vector<std::uint8_t> strayBytes = hugeFrame;
    // Offset 13 is the first block: 6 bytes of signature and 7 of screen description, with no
    // global colour table in between. A size check that expects the frame right there would miss
    // it.
    strayBytes.insert(strayBytes.begin() + 13, {0, 2, 0x0B, 4});
    // The same frame behind an extension and a global colour table, placed at 30000, 30000.
    const std::vector<std::uint8_t> farFrame = {'G', 'I', 'F', '8', '9', 'a', 16, 0, 16, 0, 0x80, 0, 0,
                                                0, 0, 0, 255, 255, 255,
                                                0x21, 0xF9, 4, 0, 0, 0, 0, 0,
                                                0x2C, 0x30, 0x75, 0x30, 0x75, 16, 0, 16, 0, 0, 2, 2, 0x4C, 0x01, 0, 0x3B};

    std::vector<std::uint8_t> cutPng = readData("transparent-corner.png");
    // The signature and the header chunk take 33 bytes, so 40 keep the picture's size readable but
    // cut off its pixel data.
    cutPng.resize(40);
    std::vector<std::uint8_t> cutIco = readData("icon32.ico");
    cutIco.resize(100);
    const std::vector<std::pair<const char*, std::vector<std::uint8_t>>> cases = {
        {"nothing", {}},
        {"text", {'h', 'e', 'l', 'l', 'o'}},
        {"a cut PNG", cutPng},
        {"a cut icon file", cutIco},
        {"a PNG too large", huge},
        {"a BMP too tall", tall},
        {"a GIF frame larger than the budget", hugeFrame},
        {"a GIF frame beyond the longest side", farFrame},
        {"a GIF frame larger than the budget after stray bytes", strayBytes},
        {"SVG is not a picture format here", {'<', 's', 'v', 'g', ' ', '/', '>'}},
    };
    for (const auto& [name, bytes] : cases)
        EXPECT_EQ(errorNumberOf([&bytes = bytes] { pictureFromBytes(bytes); }), kInvalidPictureError) << name;
}

TEST(StdPicture, ThePixelBudgetCanBeLowered) {
    for (const char* file : {"transparent-corner.png", "transparent.gif", "opaque.bmp"}) {
        const std::vector<std::uint8_t> bytes = readData(file);
        // Measured while the full budget still applies. The limit is inclusive: a 4 x 2 picture is
        // refused at 7 pixels and read at 8.
        const SIZE px = pictureFromBytes(bytes)->pixelSize();
        const std::uint64_t pixels = static_cast<std::uint64_t>(px.cx) * static_cast<std::uint64_t>(px.cy);
        picturefile::setPixelBudget(pixels - 1);
        EXPECT_EQ(errorNumberOf([&bytes] { pictureFromBytes(bytes); }), kInvalidPictureError) << file;
        picturefile::setPixelBudget(pixels);
        EXPECT_EQ(pictureFromBytes(bytes)->pixelSize().cx, px.cx) << file;
        // The budget outlives this test, so a lowered one left behind would make later tests in
        // the same process refuse their pictures.
        picturefile::setPixelBudget(picturefile::kMaxPicturePixels);
    }
}

TEST(StdPicture, LoadPictureReadsFilesAndGivesEmptyPicturesForNoName) {
    EXPECT_EQ(LoadPicture()->Type(), PICTYPE_NONE);
    EXPECT_EQ(LoadPicture()->Handle(), nullptr);
    EXPECT_EQ(LoadPicture(std::string(LANTRIX_TEST_DATA) + "/icon32.ico")->Type(), PICTYPE_ICON);
    // A missing file has its own error, apart from the one for data that is no picture.
    EXPECT_EQ(errorNumberOf([] { LoadPicture("/nonexistent/picture.png"); }), vberr::FileNotFound);
}

TEST(StdPicture, OleLoadPictureReadsAStreamOnGlobalMemory) {
    const std::vector<std::uint8_t> bytes = readData("transparent.gif");
    // A movable block is reached through GlobalLock, as its handle is not the address of the data.
    // The stream is created with TRUE and frees the block itself, so the test must not.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
    GlobalUnlock(block);
    IStream* raw = nullptr;
    ASSERT_EQ(CreateStreamOnHGlobal(block, TRUE, &raw), S_OK);
    const Ref<IStream> stream = Ref<IStream>::adopt(raw);

    void* object = nullptr;
    // A size of 0 sets no limit on the bytes read. Reading moves the stream's position, which is
    // why the second attempt has to seek back first.
    ASSERT_EQ(OleLoadPicture(stream.get(), 0, FALSE, IPictureDisp::iid, &object), S_OK);
    const Ref<IPictureDisp> picture = Ref<IPictureDisp>::adopt(static_cast<IPictureDisp*>(object));
    EXPECT_EQ(picture->Type(), PICTYPE_BITMAP);
    EXPECT_EQ(picture->pixelSize(), (SIZE{4, 2}));

    // Read again from the start, but only the first 20 bytes: no picture.
    ASSERT_EQ(stream->Seek(0, STREAM_SEEK_SET, nullptr), S_OK);
    EXPECT_EQ(OleLoadPicture(stream.get(), 20, FALSE, IPictureDisp::iid, &object), CTL_E_INVALIDPICTURE);
    // Before the failing call this still held the first picture's address, so null shows that the
    // call cleared it. The picture itself lives on in its own reference.
    EXPECT_EQ(object, nullptr);
    // Dispatch callers see the same members.
    EXPECT_EQ(getProperty(*picture, 3).toInteger(), PICTYPE_BITMAP);
    EXPECT_EQ(getProperty(*picture, 4).toLong(), 106);
}

TEST(StdPicture, PicturesAroundHandlesOwnThemOnlyWhenAsked) {
    for (const BOOL own : {TRUE, FALSE}) {
        HBITMAP bitmap = CreateBitmap(5, 3, 1, 32, nullptr);
        PICTDESC description;
        description.cbSizeofstruct = 16;
        description.picType = PICTYPE_BITMAP;
        description.bmp.hbitmap = bitmap;
        void* object = nullptr;
        ASSERT_EQ(OleCreatePictureIndirect(&description, IPictureDisp::iid, own, &object), S_OK);
        {
            const Ref<IPictureDisp> picture = Ref<IPictureDisp>::adopt(static_cast<IPictureDisp*>(object));
            EXPECT_EQ(picture->Handle(), reinterpret_cast<HANDLE>(bitmap));
            EXPECT_EQ(picture->Width(), himetricFromPixels(5));
        }
        // GetObjectType gives 0 for a handle that no longer exists. The inner scope has released
        // the picture by now, so an owned bitmap is gone, while one that is not owned is still
        // alive and is deleted here.
        EXPECT_EQ(GetObjectType(reinterpret_cast<HGDIOBJ>(bitmap)) != 0, own == FALSE);
        if (!own) DeleteObject(bitmap);
    }
    PICTDESC wrongKind;
    wrongKind.picType = PICTYPE_ICON;
    wrongKind.icon.hicon = reinterpret_cast<HICON>(CreateBitmap(2, 2, 1, 32, nullptr));
    void* object = nullptr;
    // The handle is a bitmap passed off as an icon. A refused call takes no ownership even when
    // asked to, so the test deletes the bitmap itself.
    EXPECT_EQ(OleCreatePictureIndirect(&wrongKind, IPictureDisp::iid, TRUE, &object), E_INVALIDARG);
    DeleteObject(reinterpret_cast<HBITMAP>(wrongKind.icon.hicon));
    // No description at all is not an error: it gives an empty picture.
    ASSERT_EQ(OleCreatePictureIndirect(nullptr, IPictureDisp::iid, TRUE, &object), S_OK);
    EXPECT_EQ(Ref<IPictureDisp>::adopt(static_cast<IPictureDisp*>(object))->Type(), PICTYPE_NONE);
}

TEST(StdPicture, PicturesMadeFromHandlesAreSavedAsPngOrIco) {
    // A bitmap: saved as PNG with its pixels.
    Canvas source(3, 2, RGB(10, 20, 30));
    SetPixelV(source.dc(), 2, 1, RGB(200, 100, 50));
    // The picture will own its bitmap, so it gets a separate copy and the canvas keeps its own.
    HBITMAP copy = CreateCompatibleBitmap(nullptr, 3, 2);
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP previous = SelectObject(dc, copy);
    BitBlt(dc, 0, 0, 3, 2, source.dc(), 0, 0, SRCCOPY);
    // The copy has to leave the device context before the context is deleted and the bitmap is
    // handed over.
    SelectObject(dc, previous);
    DeleteDC(dc);
    PICTDESC description;
    description.picType = PICTYPE_BITMAP;
    description.bmp.hbitmap = copy;
    void* object = nullptr;
    ASSERT_EQ(OleCreatePictureIndirect(&description, IPictureDisp::iid, TRUE, &object), S_OK);
    const Ref<IPictureDisp> bitmapPicture = Ref<IPictureDisp>::adopt(static_cast<IPictureDisp*>(object));
    const std::vector<std::uint8_t> png = bitmapPicture->fileBytes();
    ASSERT_GT(png.size(), 8u);
    EXPECT_EQ(png[1], 'P');
    // Reading the saved bytes back proves the pixels, where the checks above see only the length
    // and one signature byte.
    const Ref<IPictureDisp> reread = pictureFromBytes(png);
    Canvas canvas(3, 2);
    renderUpright(*reread, canvas);
    EXPECT_EQ(canvas.at(0, 0), RGB(10, 20, 30));
    EXPECT_EQ(canvas.at(2, 1), RGB(200, 100, 50));

    // An icon: saved as an icon file with its transparency.
    IconImage image;
    image.width = image.height = 16;
    // 256 is 16 x 16 pixels, with the alpha in the top byte: all are opaque except the first,
    // which is fully clear. Index 17, checked at the end, is column 1 of row 1.
    image.pixels.assign(256, 0xFF0000FFu);
    image.pixels[0] = 0;
    description.picType = PICTYPE_ICON;
    description.icon.hicon = makeIcon(image);
    ASSERT_EQ(OleCreatePictureIndirect(&description, IPictureDisp::iid, TRUE, &object), S_OK);
    const Ref<IPictureDisp> iconPicture = Ref<IPictureDisp>::adopt(static_cast<IPictureDisp*>(object));
    EXPECT_EQ(iconPicture->pixelSize(), (SIZE{16, 16}));
    const std::vector<std::uint8_t> ico = iconPicture->fileBytes();
    const std::optional<IconImage> decoded = readIconImage(ico, 16, 16);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->pixels[0] >> 24, 0u);
    EXPECT_EQ(decoded->pixels[17], 0xFF0000FFu);
}

TEST(Stream, GlobalBlocksAndStreams) {
    HGLOBAL block = GlobalAlloc(GHND, 4);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(GlobalSize(block), 4u);
    // GHND asks for a movable block filled with zeros, so even its last byte reads 0.
    EXPECT_EQ(static_cast<std::uint8_t*>(GlobalLock(block))[3], 0);
    GlobalUnlock(block);

    IStream* raw = nullptr;
    ASSERT_EQ(CreateStreamOnHGlobal(block, FALSE, &raw), S_OK);
    Ref<IStream> stream = Ref<IStream>::adopt(raw);
    const char text[] = "abcdefgh";
    ULONG written = 0;
    ASSERT_EQ(stream->Write(text, 8, &written), S_OK);
    EXPECT_EQ(written, 8u);
    EXPECT_EQ(GlobalSize(block), 8u);  // the block grew
    std::uint64_t position = 0;
    ASSERT_EQ(stream->Seek(-3, STREAM_SEEK_END, &position), S_OK);
    EXPECT_EQ(position, 5u);
    char buffer[8] = {};
    ULONG read = 0;
    // Asking for more than is left still succeeds: from position 5 of 8 only three bytes come, and
    // the count tells the caller so.
    ASSERT_EQ(stream->Read(buffer, 8, &read), S_OK);
    EXPECT_EQ(read, 3u);
    EXPECT_EQ(std::string(buffer, read), "fgh");
    EXPECT_EQ(stream->Seek(-1, STREAM_SEEK_SET, nullptr), STG_E_INVALIDFUNCTION);
    HGLOBAL under = nullptr;
    ASSERT_EQ(GetHGlobalFromStream(stream.get(), &under), S_OK);
    // Growing the block from 4 to 8 bytes kept its handle, so a caller's copy stays valid.
    EXPECT_EQ(under, block);

    stream.reset();
    EXPECT_EQ(GlobalSize(block), 8u);  // not deleted with the stream
    // GlobalFree returns null when it worked and the handle itself when it did not.
    EXPECT_EQ(GlobalFree(block), nullptr);
    EXPECT_EQ(GlobalSize(block), 0u);
    EXPECT_EQ(GlobalLock(block), nullptr);
    EXPECT_EQ(GlobalFree(block), block);  // a stale handle

    // Without a block the stream allocates one. Its handle must be fetched while the stream lives;
    // that freeing it afterwards fails shows the stream already did.
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &raw), S_OK);
    stream = Ref<IStream>::adopt(raw);
    ASSERT_EQ(GetHGlobalFromStream(stream.get(), &under), S_OK);
    stream.reset();
    EXPECT_EQ(GlobalFree(under), under);  // freed with the stream
}

}  // namespace
}  // namespace platform
