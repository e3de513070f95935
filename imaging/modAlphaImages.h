// modAlphaImages: the helpers that several classes of the image library share.
//
// - ClassifyAlpha looks at freshly loaded 32-bit pixels and tells no alpha, straight alpha and
//   premultiplied alpha apart, premultiplying on request (SetDIBbits, the BMP and GIF readers).
// - GrayScaleWeights is the weight table of every gray-scale path (effects, own blender, GDI+).
// - RegionFromMask builds a window region from an image's alpha (CreateRegion, the control),
//   through RegionFromRects and, when the system refuses one large region, RegionFromRectSlices.
// - ByteAlignOnDword, SwapLong and PointerAdd are the row-width, byte-order and checked address
//   arithmetic of the readers and writers; PictureFromBytes and PictureFromHandle make picture
//   objects; DllHasFunction is the export probe of the GDI+ binding; IsReadOnlyFile
//   guards the saving methods.
// The zlib probe of the same module lives in ZlibBinding.h.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "imaging/PixelView.h"
#include "platform/com/StdPicture.h"
#include "platform/gdi/GdiTypes.h"

namespace lantrix {

class cAlphaDIB;

namespace modAlphaImages {

// Alpha type codes of the classification (they are image type codes).
constexpr std::int32_t kNoAlpha = 1;
constexpr std::int32_t kStraightAlpha = 6;
constexpr std::int32_t kPremultipliedAlpha = 7;
// Passed in `alphaType` to skip the scan and ask for an opaque result.
constexpr std::int32_t kForceOpaque = -1;

// Classifies the alpha of `pixels` (an image's pixel memory, or any grid of 32-bit pixels) and,
// with `premultiply`, brings them to the library's form: no usable alpha becomes opaque, straight
// alpha is premultiplied, premultiplied pixels stay. `alphaType` -1 on entry skips the scan (the
// result is opaque); any other value is overwritten with 1, 6 or 7. `hasAlpha` is False for 1.
void ClassifyAlpha(const PixelView& pixels, bool premultiply, bool& hasAlpha, std::int32_t& alphaType);

// The red, green and blue weights of gray-scale formula `formula` (-1: 1, 1, 1; 0..7 the table;
// every other number the weights of 0).
struct GrayWeights {
    float red;
    float green;
    float blue;
};
GrayWeights GrayScaleWeights(std::int32_t formula);
// The gray byte of the pixel at `bgr` (blue, green, red): the weighted sum of the bytes, scaled
// by 255 and rounded (halves to even), then divided by 255 dropping the remainder, so white
// stays 255 although the weights add up to a little less than 1.
std::uint8_t GrayValue(const std::uint8_t* bgr, const GrayWeights& weights);

// Region styles of RegionFromMask.
constexpr std::int32_t kRegionBoundingBox = 0;
constexpr std::int32_t kRegionRowSpans = 1;
constexpr std::int32_t kRegionExact = 2;

// The region of `image`'s visible pixels (alpha not 0): the full rectangle when the image has no
// transparency; otherwise the bounding box (0), one rectangle per row (1) or one per horizontal
// run (2). nullptr when no pixel is visible, for another style, or when the system refuses.
// The caller owns the region.
HRGN RegionFromMask(const cAlphaDIB& image, std::int32_t style);

// The rectangle list: the rectangles start at element 2 (elements 0 and 1 are where the region
// data's header and bounding rectangle belong; they are built beside the list).
using RectList = std::vector<RECT>;
// The region of rectangles first..last of `list` (first >= 2), bounded by left..left + width and
// the first rectangle's top to the last one's bottom. nullptr when the system refuses it.
HRGN RegionFromRects(RectList& list, std::int32_t first, std::int32_t last, std::int32_t left, std::int32_t width);
// The same region built in slices of 2001 rectangles (sharing their boundary rectangle) joined by
// union; nullptr when any slice fails.
HRGN RegionFromRectSlices(RectList& list, std::int32_t last, std::int32_t left, std::int32_t width);

// Bytes per row of a DIB of `bitDepth` bits per pixel and `width` pixels (rows padded to 32
// bits). A product beyond 32 bits raises the runtime's Overflow error (6).
std::int32_t ByteAlignOnDword(std::uint8_t bitDepth, std::int32_t width);

// The four bytes of `value` reversed (big-endian file fields).
std::uint32_t SwapLong(std::uint32_t value);

// `address` + `offset` as unsigned 32-bit numbers; 0 when the sum would pass 0xFFFFFFFF or fall
// to 0 or below. Offset 0 returns the address.
std::uint32_t PointerAdd(std::uint32_t address, std::int32_t offset);

// True when the library `library` loads (by name, through the system loader) and exports
// `function`; the library is freed again.
bool DllHasFunction(const std::string& library, const std::string& function);

// True when `path` names a file that exists but is read-only (no write permission bit set, or
// not writable by this process): saving refuses such a file instead of making it writable.
bool IsReadOnlyFile(const std::string& path);

// A picture object decoded by the system picture loader from `count` bytes of `bytes` starting
// at `first`; null on any failure (bad window, data that is no picture).
platform::Ref<platform::IPictureDisp> PictureFromBytes(std::span<const std::uint8_t> bytes, std::int64_t first,
                                                       std::int64_t count);
// A picture object that owns `handle` (kind 1 bitmap, 3 icon); null when it cannot be made.
platform::Ref<platform::IPictureDisp> PictureFromHandle(HANDLE handle, std::int32_t kind);

}  // namespace modAlphaImages
}  // namespace lantrix
