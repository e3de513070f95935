// The image library's shared helpers (see modAlphaImages.h).
#include "imaging/modAlphaImages.h"

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "imaging/cAlphaDIB.h"
#include "platform/gdi/Gdi.h"
#include "platform/runtime/AtomicFile.h"
#include "platform/runtime/VbError.h"
#include "platform/win/Module.h"

namespace lantrix::modAlphaImages {

// ---- Alpha classification -------------------------------------------------------------------

namespace {

// The scan's verdict: 0 nothing proves straight alpha yet, 1 a transparent pixel with a visible
// colour was seen, 2 straight alpha proven (the scan stops).
enum class Evidence { None, TransparentColour, Straight };

// Stepping a whole pixel from the first alpha byte changes alpha alone and keeps the colours.
// Pixels that are all alpha 0 would otherwise stay invisible.
void MakeOpaque(const PixelView& pixels) {
    for (std::int32_t r = 0; r < pixels.rows(); ++r) {
        std::uint8_t* row = pixels.row(r);
        for (std::int32_t b = kAlpha; b < pixels.rowBytes(); b += kBytesPerPixel) row[b] = 255;
    }
}

// Scales each colour by alpha / 255 in place, rounding down: 200 at alpha 128 becomes 25600 / 255
// = 100. It may run only once on straight pixels, as a second pass would turn that 100 into 50.
void Premultiply(const PixelView& pixels) {
    for (std::int32_t r = 0; r < pixels.rows(); ++r) {
        std::uint8_t* row = pixels.row(r);
        for (std::int32_t b = 0; b + kBytesPerPixel <= pixels.rowBytes(); b += kBytesPerPixel) {
            std::uint8_t* p = row + b;
            const unsigned a = p[kAlpha];
            if (a == 255) continue;
            // In premultiplied form no colour byte may exceed its alpha, so colour left under
            // alpha 0 is cleared.
            if (a == 0) {
                StorePixel(p, 0);
                continue;
            }
            p[kBlue] = static_cast<std::uint8_t>(p[kBlue] * a / 255);
            p[kGreen] = static_cast<std::uint8_t>(p[kGreen] * a / 255);
            p[kRed] = static_cast<std::uint8_t>(p[kRed] * a / 255);
        }
    }
}

}  // namespace

// A colour byte above its alpha cannot occur in premultiplied pixels, so one pixel with alpha 100
// and red 180 settles the question. Without such proof, mixed alpha counts as premultiplied. The
// scan itself only reads; pixels change after it, and only with `premultiply`.
void ClassifyAlpha(const PixelView& pixels, bool premultiply, bool& hasAlpha, std::int32_t& alphaType) {
    std::int32_t outcome = kNoAlpha;
    if (alphaType != kForceOpaque) {
        Evidence evidence = Evidence::None;
        std::uint64_t zeros = 0;
        std::uint64_t opaque = 0;
        for (std::int32_t r = 0; r < pixels.rows() && evidence != Evidence::Straight; ++r) {
            const std::uint8_t* row = pixels.row(r);
            for (std::int32_t b = 0; b + kBytesPerPixel <= pixels.rowBytes(); b += kBytesPerPixel) {
                const std::uint8_t* p = row + b;
                const std::uint8_t a = p[kAlpha];
                if (a == 0) {
                    // Colour under alpha 0 is just a hint, because pixels whose alpha byte is
                    // unused look the same. It takes a nonzero alpha elsewhere to turn it into
                    // proof.
                    if (evidence == Evidence::None && (p[kBlue] | p[kGreen] | p[kRed]) != 0)
                        evidence = Evidence::TransparentColour;
                    ++zeros;
                } else if (a == 255) {
                    // An opaque pixel after the hint shows that alpha is in use. Leaving without
                    // counting this pixel keeps both counters below the total, so the test after
                    // the loop still passes.
                    if (evidence == Evidence::TransparentColour) {
                        evidence = Evidence::Straight;
                        break;
                    }
                    ++opaque;
                } else if (evidence == Evidence::TransparentColour || p[kBlue] > a || p[kGreen] > a ||
                           p[kRed] > a) {
                    evidence = Evidence::Straight;
                    break;
                }
            }
        }
        // All 0 or all 255 means no usable alpha, whatever the evidence, and an empty grid ends
        // there too because 0 equals 0. Four opaque pixels followed by a coloured transparent one
        // leave zeros 1 and opaque 4 of 5 with the hint set, hence straight, so pixel order does
        // not change the verdict.
        const std::uint64_t total =
            static_cast<std::uint64_t>(pixels.width()) * static_cast<std::uint64_t>(pixels.rows());
        if (zeros != total && opaque != total)
            outcome = evidence == Evidence::None ? kPremultipliedAlpha : kStraightAlpha;
    }

    alphaType = outcome;
    hasAlpha = outcome != kNoAlpha;
    if (!premultiply) return;
    // A forced opaque call arrives here as kNoAlpha as well. Premultiplied pixels match neither
    // test and stay untouched.
    if (outcome == kNoAlpha) MakeOpaque(pixels);
    if (outcome == kStraightAlpha) Premultiply(pixels);
}

// ---- Gray scale -----------------------------------------------------------------------------

GrayWeights GrayScaleWeights(std::int32_t formula) {
    // The lists are in red, green, blue order, the reverse of the pixel bytes. Formula 0 has no
    // case of its own and takes the default.
    switch (formula) {
    case -1: return {1.0f, 1.0f, 1.0f};
    case 1: return {0.213f, 0.715f, 0.072f};
    case 2: return {0.333f, 0.334f, 0.333f};
    case 3: return {0.8f, 0.1f, 0.1f};
    case 4: return {0.1f, 0.8f, 0.1f};
    case 5: return {0.1f, 0.1f, 0.8f};
    case 6: return {0.45f, 0.45f, 0.1f};
    case 7: return {0.1f, 0.45f, 0.45f};
    default: return {0.299f, 0.587f, 0.114f};
    }
}

std::uint8_t GrayValue(const std::uint8_t* bgr, const GrayWeights& weights) {
    const double sum = static_cast<double>(static_cast<float>(bgr[kBlue]) * weights.blue) +
                       static_cast<double>(static_cast<float>(bgr[kGreen]) * weights.green) +
                       static_cast<double>(static_cast<float>(bgr[kRed]) * weights.red);
    // 65025 is 255 x 255, which divides back to 255. The clamp matters for weights 1, 1, 1: white
    // sums to 765, which would wrap to 253 in the byte cast. Pure red under formula 0 gives
    // 76.245, scaled to 19442, and so 76.
    const double scaled = std::clamp(std::nearbyint(sum * 255.0), 0.0, 65025.0);
    return static_cast<std::uint8_t>(static_cast<std::uint32_t>(scaled) / 255u);
}

// ---- Regions --------------------------------------------------------------------------------

namespace {

// Rectangles per slice step when the system refuses one large region.
constexpr std::int32_t kSliceStep = 2000;

// Appends a rectangle, growing the list by 3 x width elements when it is full.
void Append(RectList& list, std::int32_t& count, std::int32_t width, const RECT& rect) {
    // The index rises by one per call, so one growth step makes enough room. That relies on
    // `width` being at least 1, which RegionFromMask checks before its first call.
    const std::size_t index = static_cast<std::size_t>(count) + 2;
    if (index >= list.size()) list.resize(list.size() + 3 * static_cast<std::size_t>(width));
    list[index] = rect;
    ++count;
}

}  // namespace

HRGN RegionFromMask(const cAlphaDIB& image, std::int32_t style) {
    const std::int32_t width = image.Width();
    const std::int32_t height = image.Height();
    // This precedes the size and style checks, so an image without alpha gets its rectangle for
    // every style number.
    if (!image.Alpha()) return CreateRectRgn(0, 0, width, height);
    if (width < 1 || height < 1) return nullptr;
    if (style < kRegionBoundingBox || style > kRegionExact) return nullptr;

    const PixelView pixels = image.Pixels();
    RectList list(static_cast<std::size_t>(3) * static_cast<std::size_t>(width) + 1);
    std::int32_t count = 0;
    std::int32_t boxLeft = width, boxRight = -1, boxTop = -1, boxBottom = -1;

    auto visible = [](const std::uint8_t* row, std::int32_t x) { return row[x * kBytesPerPixel + kAlpha] != 0; };
    // Pixel memory is bottom-up, so counting r down walks the picture from its top: with height 3,
    // r = 2 gives y = 0. The list thus comes out ordered by top edge, which RegionFromRects needs
    // for its bounds.
    for (std::int32_t r = height - 1; r >= 0; --r) {
        const std::uint8_t* row = pixels.row(r);
        const std::int32_t y = height - 1 - r;
        if (style == kRegionExact) {
            // For alphas 0, 9, 9, 0, 5 the run starting at 1 closes at x = 3 as 1..3, with the
            // right edge exclusive, and another run opens at 4.
            std::int32_t runStart = -1;
            for (std::int32_t x = 0; x < width; ++x) {
                if (visible(row, x)) {
                    if (runStart < 0) runStart = x;
                } else if (runStart >= 0) {
                    Append(list, count, width, RECT{runStart, y, x, y + 1});
                    runStart = -1;
                }
            }
            // A run touching the right edge meets no transparent pixel that would close it, so it
            // ends here at `width`.
            if (runStart >= 0) Append(list, count, width, RECT{runStart, y, width, y + 1});
            continue;
        }
        std::int32_t first = 0;
        while (first < width && !visible(row, first)) ++first;
        if (first == width) continue;
        // Pixel `first` is known to be visible, so this search stops there at the latest and the
        // span is at least one pixel wide.
        std::int32_t last = width - 1;
        while (last > first && !visible(row, last)) --last;
        if (style == kRegionRowSpans) {
            Append(list, count, width, RECT{first, y, last + 1, y + 1});
        } else {
            boxLeft = std::min(boxLeft, first);
            boxRight = std::max(boxRight, last);
            // Rows arrive from the top, so the first visible one fixes the top edge and each later
            // one moves the bottom edge down.
            if (boxTop < 0) boxTop = y;
            boxBottom = y;
        }
    }

    // boxRight still at -1 means that no row had a visible pixel. Adding 1 turns the inclusive
    // pixel positions into exclusive edges.
    if (style == kRegionBoundingBox)
        return boxRight < 0 ? nullptr : CreateRectRgn(boxLeft, boxTop, boxRight + 1, boxBottom + 1);
    if (count == 0) return nullptr;
    HRGN region = RegionFromRects(list, 2, count + 1, 0, width);
    // Slicing helps only above one step; a shorter list would go out again as the same single
    // slice.
    if (!region && count > kSliceStep) region = RegionFromRectSlices(list, count + 1, 0, width);
    return region;
}

// The rectangles must be ordered top to bottom, because the bounds take their top from the first
// and their bottom from the last. The index check keeps the copy below inside the list.
HRGN RegionFromRects(RectList& list, std::int32_t first, std::int32_t last, std::int32_t left, std::int32_t width) {
    if (first < 2 || last < first || static_cast<std::size_t>(last) >= list.size()) return nullptr;
    const std::int32_t count = last - first + 1;
    RGNDATAHEADER header;
    header.dwSize = sizeof(RGNDATAHEADER);
    header.iType = RDH_RECTANGLES;
    header.nCount = static_cast<DWORD>(count);
    header.nRgnSize = static_cast<DWORD>(count) * sizeof(RECT);
    header.rcBound = RECT{left, list[first].top, left + width, list[last].bottom};
    // The region data is handed over as one block: the header, then the rectangles.
    std::vector<DWORD> data((sizeof(RGNDATAHEADER) + header.nRgnSize) / sizeof(DWORD));
    // A buffer of DWORDs keeps the header aligned. With a 32-byte header and 16-byte rectangles,
    // three rectangles need 80 bytes, or 20 elements.
    std::memcpy(data.data(), &header, sizeof header);
    std::memcpy(reinterpret_cast<std::uint8_t*>(data.data()) + sizeof header, &list[static_cast<std::size_t>(first)],
                header.nRgnSize);
    return ExtCreateRegion(nullptr, static_cast<DWORD>(data.size() * sizeof(DWORD)),
                           reinterpret_cast<const RGNDATA*>(data.data()));
}

// With `last` = 5000 the slices are 2..2002, 2002..4002 and 4002..5000. The shared rectangles do
// no harm, since a union ignores overlap.
HRGN RegionFromRectSlices(RectList& list, std::int32_t last, std::int32_t left, std::int32_t width) {
    HRGN result = nullptr;
    for (std::int32_t start = 2; start <= last; start += kSliceStep) {
        const std::int32_t end = std::min(start + kSliceStep, last);
        HRGN slice = RegionFromRects(list, start, end, left, width);
        if (!slice) {
            // The union built so far is deleted before giving up, so the caller gets the whole
            // region or nothing.
            if (result) DeleteObject(result);
            return nullptr;
        }
        if (!result) {
            // The first slice becomes the result itself; later ones are merged into it and deleted
            // at once.
            result = slice;
        } else {
            CombineRgn(result, result, slice, RGN_OR);
            DeleteObject(slice);
        }
    }
    return result;
}

// ---- Arithmetic -----------------------------------------------------------------------------

std::int32_t ByteAlignOnDword(std::uint8_t bitDepth, std::int32_t width) {
    // Ten pixels of 24 bits are 240 bits, padded to 256, so 32 bytes. Working in 64 bits lets the
    // check see the true product and keeps the rounding from overflowing.
    const std::int64_t bits = static_cast<std::int64_t>(bitDepth) * width;
    if (bits > INT32_MAX || bits < INT32_MIN) platform::raiseError(platform::vberr::Overflow);
    const std::int64_t padded = (bits + 31) & ~static_cast<std::int64_t>(31);
    return static_cast<std::int32_t>(padded / 8);
}

// 0x12345678 becomes 0x78563412.
std::uint32_t SwapLong(std::uint32_t value) {
    return (value >> 24) | ((value >> 8) & 0xFF00u) | ((value << 8) & 0xFF0000u) | (value << 24);
}

std::uint32_t PointerAdd(std::uint32_t address, std::int32_t offset) {
    if (offset == 0) return address;
    // The 64-bit sum exposes a wrap: 0xFFFFFFF0 + 0x20 would become 0x10 in 32 bits, but yields 0
    // here.
    const std::int64_t sum = static_cast<std::int64_t>(address) + offset;
    if (sum <= 0 || sum > 0xFFFFFFFFll) return 0;
    return static_cast<std::uint32_t>(sum);
}

// ---- Libraries and pictures -----------------------------------------------------------------

bool DllHasFunction(const std::string& library, const std::string& function) {
    HMODULE module = LoadLibraryA(library.c_str());
    if (!module) return false;
    void* handle = platform::loaderHandleOf(module);
    // Only the yes or no is kept, as the function's address may be invalid once the library is
    // freed.
    const bool found = handle && dlsym(handle, function.c_str()) != nullptr;
    FreeLibrary(module);
    return found;
}

bool IsReadOnlyFile(const std::string& path) { return platform::isReadOnlyFile(path); }

platform::Ref<platform::IPictureDisp> PictureFromBytes(std::span<const std::uint8_t> bytes, std::int64_t first,
                                                       std::int64_t count) {
    // Subtracting `first` from the size avoids an overflow that `first` + `count` could cause. Of
    // 10 bytes with `first` 8, at most 2 can be asked for.
    if (first < 0 || count <= 0 || first > static_cast<std::int64_t>(bytes.size()) ||
        count > static_cast<std::int64_t>(bytes.size()) - first)
        return {};
    // A stream over global memory needs a movable block, hence the lock around the copy.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, static_cast<SIZE_T>(count));
    if (!block) return {};
    void* memory = GlobalLock(block);
    if (!memory) {
        GlobalFree(block);
        return {};
    }
    std::memcpy(memory, bytes.data() + first, static_cast<std::size_t>(count));
    GlobalUnlock(block);
    platform::IStream* raw = nullptr;
    // TRUE makes the stream free the block on its last release. After success nothing here may
    // call GlobalFree; only the failure path still does.
    if (CreateStreamOnHGlobal(block, TRUE, &raw) != S_OK || !raw) {
        GlobalFree(block);
        return {};
    }
    platform::Ref<platform::IStream> stream = platform::Ref<platform::IStream>::adopt(raw);
    void* picture = nullptr;
    if (OleLoadPicture(stream.get(), 0, FALSE, platform::IPictureDisp::iid, &picture) != S_OK || !picture) return {};
    return platform::Ref<platform::IPictureDisp>::adopt(static_cast<platform::IPictureDisp*>(picture));
}

platform::Ref<platform::IPictureDisp> PictureFromHandle(HANDLE handle, std::int32_t kind) {
    PICTDESC description;
    description.picType = static_cast<UINT>(kind);
    if (kind == PICTYPE_BITMAP) description.bmp.hbitmap = static_cast<HBITMAP>(handle);
    else if (kind == PICTYPE_ICON) description.icon.hicon = static_cast<HICON>(handle);
    else return {};
    void* picture = nullptr;
    // TRUE hands the handle to the picture, so the caller must not delete it after success. An
    // unsupported kind has returned before this point, leaving the handle with the caller.
    if (OleCreatePictureIndirect(&description, platform::IPictureDisp::iid, TRUE, &picture) != S_OK || !picture)
        return {};
    return platform::Ref<platform::IPictureDisp>::adopt(static_cast<platform::IPictureDisp*>(picture));
}

}  // namespace lantrix::modAlphaImages
