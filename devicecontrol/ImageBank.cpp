// Loading the image bank's pictures (see ImageBank.h).
#include "devicecontrol/ImageBank.h"

#include "devicecontrol/ArmLayout.h"
#include "platform/gdi/Gdi.h"
#include "platform/win/IconFile.h"

namespace dravik {
namespace {

// A top-down 32-bit DIB section holding the picture's pixels premultiplied by their alpha, as
// AlphaBlend with per-pixel alpha expects.
HBITMAP premultipliedBitmap(const platform::IconImage& image) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = image.width;
    // The negative height stores the top row first, so `out[i]` and `image.pixels[i]` are the same
    // pixel and one index serves both.
    info.bmiHeader.biHeight = -image.height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bitmap == nullptr) return nullptr;
    auto* out = static_cast<std::uint32_t*>(bits);
    for (std::size_t i = 0; i < image.pixels.size(); ++i) {
        const std::uint32_t px = image.pixels[i];
        const std::uint32_t a = px >> 24;
        // Adding 127 rounds to nearest: a channel of 200 at alpha 128 gives (25600 + 127) / 255 =
        // 100. Alpha 255 leaves a channel unchanged and alpha 0 clears it.
        auto channel = [&](int shift) { return (((px >> shift) & 0xFF) * a + 127) / 255; };
        out[i] = (a << 24) | (channel(16) << 16) | (channel(8) << 8) | channel(0);
    }
    return bitmap;
}

// Where the hand picture's finger points (artwork/DrawArtwork.cpp draws it there).
constexpr DWORD kHandHotspotX = 10;
constexpr DWORD kHandHotspotY = 1;

HCURSOR pointerOf(const platform::IconImage& image) {
    HICON icon = platform::makeIcon(image);
    if (icon == nullptr) return nullptr;
    ICONINFO info{};
    HCURSOR cursor = nullptr;
    if (GetIconInfo(icon, &info)) {
        // The hot spot fields count only for a cursor; with `fIcon` TRUE they would be ignored.
        info.fIcon = FALSE;
        info.xHotspot = kHandHotspotX;
        info.yHotspot = kHandHotspotY;
        cursor = reinterpret_cast<HCURSOR>(CreateIconIndirect(&info));
        // GetIconInfo hands out its own copies of both bitmaps, which the caller must delete.
        // CreateIconIndirect copies them again, so the cursor survives this and the DestroyIcon
        // below.
        if (info.hbmColor) DeleteObject(info.hbmColor);
        if (info.hbmMask) DeleteObject(info.hbmMask);
    }
    DestroyIcon(icon);
    return cursor;
}

}  // namespace

const ImageBank& ImageBank::shared() {
    static const ImageBank bank;
    return bank;
}

ImageBank::ImageBank() {
    // Slot 0 is skipped and stays null; the array has one extra element for it.
    for (std::size_t i = 1; i < bitmaps_.size(); ++i) {
        const auto picture = static_cast<BankPicture>(i);
        // The size requested from the icon file is also the one `pictureArea` uses for the painted
        // area, so both must keep coming from `pixelSize`.
        const int size = pixelSize(picture);
        for (const ArtworkFile& file : artworkFiles()) {
            if (file.name != bankPictureName(picture)) continue;
            const auto image = platform::readIconImage(file.bytes, size, size);
            // An unreadable picture leaves its slot null, and `pictureArea` then returns an empty
            // rectangle.
            if (!image) continue;
            bitmaps_[i] = premultipliedBitmap(*image);
            if (picture == BankPicture::imgHand) handCursor_ = pointerOf(*image);
        }
    }
}

int ImageBank::pixelSize(BankPicture picture) const {
    return toPixels(bankPictureSizeTwips(picture));
}

}  // namespace dravik
