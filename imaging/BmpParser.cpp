// cBMPparser: the direct 32-bit path, the platform's picture loader for the rest, and picture
// objects drawn into an image (see BmpParser.h).
#include "imaging/BmpParser.h"

#include <cmath>
#include <cstring>
#include <optional>

#include "imaging/ByteReading.h"
#include "imaging/PixelBudget.h"
#include "imaging/cAlphaDIB.h"
#include "imaging/modAlphaImages.h"
#include "platform/com/PictureFile.h"

namespace lantrix {

namespace {

// The file header before the information header.
constexpr std::size_t kFileHeaderSize = 14;
// The smallest "BM" data that holds the compression field (it ends at byte 34).
constexpr std::size_t kFieldsEnd = 34;
// Twips per pixel of the screen, both ways (96 pixels per inch).
constexpr double kTwipsPerPixel = 15.0;

}  // namespace

bool BmpParser::LoadStream(std::span<const std::uint8_t> inStream, cAlphaDIB& cHost, std::int64_t streamOffset,
                           std::int64_t streamLength) {
    const auto window = ByteWindow(inStream, streamOffset, streamLength);
    if (!window) return false;
    const std::span<const std::uint8_t> data = *window;
    streamLength = static_cast<std::int64_t>(data.size());
    error_ = PictureError::None;

    // The header's sizes, as the platform loader reads them too: 16-bit fields in the old 12-byte
    // core header, 32-bit ones in every later one. A picture over the budget is refused before
    // anything is decoded or handed on, even when the data ends after the sizes.
    std::int32_t bitsPerPixel = 0;
    const bool bm = data.size() >= 2 && data[0] == 'B' && data[1] == 'M';
    const std::optional<platform::picturefile::BitmapInfoSizes> info =
        bm && data.size() > kFileHeaderSize ? platform::picturefile::readBitmapInfoSizes(data.subspan(kFileHeaderSize))
                                            : std::nullopt;
    if (info) {
        if (info->width < 1 || info->height == 0) {
            error_ = PictureError::BadHeader;
            return false;
        }
        if (!WithinPixelBudget(info->width, info->rows())) {
            error_ = PictureError::OverPixelBudget;
            return false;
        }
        bitsPerPixel = static_cast<std::int32_t>(info->depth);
        // The core header has no 32-bit depth; only the later ones are decoded here.
        if (!info->core() && bitsPerPixel == 32 && data.size() >= kFieldsEnd && ReadLe32(data.data() + 30) == 0 &&
            DecodeDirect(data, static_cast<std::int32_t>(info->width), static_cast<std::int32_t>(info->height), cHost))
            return true;
    }
    // Everything else is the platform picture loader's to read.
    const platform::Ref<platform::IPictureDisp> picture = modAlphaImages::PictureFromBytes(inStream, streamOffset, streamLength);
    if (!picture) {
        if (error_ == PictureError::None) error_ = PictureError::BadData;
        return false;
    }
    return ConvertstdPicTo32bpp(picture.get(), cHost, bitsPerPixel);
}

bool BmpParser::DecodeDirect(std::span<const std::uint8_t> data, std::int32_t width, std::int32_t height,
                             cAlphaDIB& host) {
    const std::int64_t pixelOffset = ReadLe32(data.data() + 10);
    const std::int64_t rows = height < 0 ? -static_cast<std::int64_t>(height) : height;
    const std::int64_t rowBytes = static_cast<std::int64_t>(width) * 4;  // a 32-bit row needs no padding
    if (pixelOffset + rowBytes * rows > static_cast<std::int64_t>(data.size())) {
        error_ = PictureError::Truncated;
        return false;
    }
    if (!host.InitializeDIB(width, static_cast<std::int32_t>(rows))) {
        error_ = PictureError::NoMemory;
        return false;
    }
    const PixelView pixels = host.Pixels();
    const std::uint8_t* source = data.data() + pixelOffset;
    if (height < 0) {
        // Top-down: the file's first row is the top of the picture, the host's last memory row.
        for (std::int32_t r = 0; r < pixels.rows(); ++r)
            std::memcpy(pixels.row(r), source + (rows - 1 - r) * rowBytes, static_cast<std::size_t>(rowBytes));
    } else {
        std::memcpy(pixels.data(), source, pixels.sizeBytes());
    }
    bool hasAlpha = false;
    std::int32_t alphaType = 0;
    modAlphaImages::ClassifyAlpha(pixels, true, hasAlpha, alphaType);
    host.Alpha(hasAlpha);
    host.ImageType(alphaType);
    return true;
}

bool BmpParser::ConvertstdPicTo32bpp(platform::IPictureDisp* stdPic, cAlphaDIB& cHost, std::int32_t bitCount) {
    (void)bitCount;  // the drawing does not depend on the source's depth
    if (stdPic == nullptr || stdPic->Type() == PICTYPE_NONE) return false;
    const std::int32_t width = HimetricToPixels(stdPic->Width(), true);
    const std::int32_t height = HimetricToPixels(stdPic->Height(), false);
    if (!cHost.InitializeDIB(width, height)) {
        error_ = WithinPixelBudget(width, height) ? PictureError::NoMemory : PictureError::OverPixelBudget;
        return false;
    }
    const PixelView pixels = cHost.Pixels();
    const bool metafile = stdPic->Type() == PICTYPE_METAFILE || stdPic->Type() == PICTYPE_ENHMETAFILE;
    // A metafile's untouched pixels keep alpha 255, which tells them from the painted ones.
    if (metafile) std::memset(pixels.data(), 255, pixels.sizeBytes());

    const bool wasSelected = cHost.isSelectedInOwnDC();
    HDC dc = cHost.LoadDIBinDC(true);
    stdPic->Render(dc, 0, 0, width, height, 0, stdPic->Height(), stdPic->Width(), -stdPic->Height(), nullptr);
    if (!wasSelected) cHost.LoadDIBinDC(false);

    if (metafile) {
        bool transparent = false;
        for (std::int32_t r = 0; r < pixels.rows(); ++r) {
            for (std::int32_t x = 0; x < pixels.width(); ++x) {
                std::uint8_t* p = pixels.pixel(x, r);
                if (p[kAlpha] == 255) {
                    StorePixel(p, 0);
                    transparent = true;
                } else {
                    p[kAlpha] = 255;
                }
            }
        }
        cHost.Alpha(transparent);
    } else {
        bool hasAlpha = false;
        std::int32_t alphaType = modAlphaImages::kForceOpaque;
        modAlphaImages::ClassifyAlpha(pixels, true, hasAlpha, alphaType);
        cHost.Alpha(false);
    }
    cHost.ImageType(stdPic->Type());
    return true;
}

std::int32_t BmpParser::HimetricToPixels(std::int32_t length, bool horizontal) {
    (void)horizontal;  // the screen has as many pixels per inch both ways
    // HIMETRIC -> twips (1440 per inch, 2540 HIMETRIC per inch) -> pixels, in floating point so
    // that long sides do not overflow; nearbyint rounds halves to even.
    return static_cast<std::int32_t>(std::nearbyint(static_cast<double>(length) * 1440.0 / 2540.0 / kTwipsPerPixel));
}

}  // namespace lantrix
