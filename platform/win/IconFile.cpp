// Icon file reading (see IconFile.h).
#include "platform/win/IconFile.h"

#include <cairo.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>

#include "platform/base/ByteOrder.h"
#include "platform/gdi/Gdi.h"

namespace platform {
namespace {

// Turns the bytes of an icon file into straight-alpha pixels, and such pixels into an icon handle.
// readIconImage checks the directory, lets chooseEntry pick one entry and hands its bytes to
// readPng or readDib, depending on whether they begin with the PNG signature. Both give an
// IconImage or nothing, and scaled resizes the result through cairo when it differs from the
// wanted size. makeIcon is a separate step on finished pixels. No state is kept between calls, and
// sizes are held to kMaxIconSide before pixel memory is allocated.
constexpr std::size_t kHeaderSize = 6;
constexpr std::size_t kEntrySize = 16;
constexpr std::size_t kDibHeaderSize = 40;
constexpr int kMaxIconSide = 256;
constexpr unsigned char kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};


// One directory entry, with a stored side of 0 already turned into 256. Its size and bit depth
// only serve the choice; the decoders take the real ones from the image itself.
struct Entry {
    int width = 0;
    int height = 0;
    int bitCount = 0;
    std::uint32_t size = 0;
    std::uint32_t offset = 0;
};

// The entry for the wanted size: exact first, then the nearest (larger before smaller), then
// the most bits per pixel. A wanted size of 0 takes the largest entry.
const Entry& chooseEntry(const std::vector<Entry>& entries, int width, int height) {
    // Lower ranks win, compared from left to right. For a wanted 32 x 32, entries of 16 x 16 and
    // 48 x 48 are both 32 away, and the second value, 1 against 0, decides for 48 x 48. The bit
    // count is negated so that more bits rank lower.
    auto rank = [&](const Entry& e) {
        if (width == 0 || height == 0) return std::tuple(0, -(e.width * e.height), -e.bitCount);
        const int distance = std::abs(e.width - width) + std::abs(e.height - height);
        const int smaller = e.width < width || e.height < height ? 1 : 0;
        return std::tuple(distance, smaller, -e.bitCount);
    };
    // The list must not be empty, since the result is dereferenced; readIconImage refuses a count
    // of 0 first. Among equal ranks the earliest entry wins.
    return *std::min_element(entries.begin(), entries.end(),
                             [&](const Entry& a, const Entry& b) { return rank(a) < rank(b); });
}

// Row sizes in bytes, padded to 32 bits.
std::size_t stride(int width, int bitCount) {
    // A 1-bit row of 33 pixels gives (33 + 31) / 32 = 2 words, so 8 bytes; a 24-bit row of 10
    // pixels gives 271 / 32 = 8 words, so 32 bytes.
    return ((static_cast<std::size_t>(width) * static_cast<std::size_t>(bitCount) + 31) / 32) * 4;
}

// Works out where palette, colour rows and mask rows start, checks these positions against the
// data once, then converts the colours and finally applies the mask if the alpha bytes do not
// settle the transparency.
std::optional<IconImage> readDib(std::span<const unsigned char> image) {
    if (image.size() < kDibHeaderSize) return std::nullopt;
    const std::uint32_t headerSize = readLe32(image, 0);
    const auto width = static_cast<std::int32_t>(readLe32(image, 4));
    const auto doubleHeight = static_cast<std::int32_t>(readLe32(image, 8));
    const std::uint16_t planes = readLe16(image, 12);
    const std::uint16_t bitCount = readLe16(image, 14);
    const std::uint32_t compression = readLe32(image, 16);
    const std::uint32_t colorsUsed = readLe32(image, 32);
    if (headerSize < kDibHeaderSize || headerSize > image.size() || planes != 1 || compression != 0) return std::nullopt;
    // The signed reading makes negative sizes fail here. The upper limits also keep the products
    // below small, so the offsets cannot overflow.
    if (width < 1 || width > kMaxIconSide || doubleHeight < 2 || doubleHeight > 2 * kMaxIconSide) return std::nullopt;
    if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 24 && bitCount != 32) return std::nullopt;
    const int height = doubleHeight / 2;

    // A colour count of 0 stands for the full palette, 16 colours at 4 bits. Above 8 bits the
    // count is ignored and the colour rows are taken to follow the header directly.
    const std::size_t paletteCount = bitCount <= 8 ? (colorsUsed != 0 ? colorsUsed : (1u << bitCount)) : 0;
    if (paletteCount > 256) return std::nullopt;
    const std::size_t paletteAt = headerSize;
    const std::size_t colorsAt = paletteAt + 4 * paletteCount;
    const std::size_t colorStride = stride(width, bitCount);
    const std::size_t maskAt = colorsAt + colorStride * static_cast<std::size_t>(height);
    const std::size_t maskStride = stride(width, 1);
    // For a 32 x 32 image at 4 bits with a 40-byte header and 16 colours, the colours start at 40
    // + 64 = 104, the mask at 104 + 16 * 32 = 616, and the mask ends at 616 + 4 * 32 = 744.
    const bool hasMask = maskAt + maskStride * static_cast<std::size_t>(height) <= image.size();
    // A 32-bit image may do without its mask; the others need it for their transparency.
    if (maskAt > image.size() || (!hasMask && bitCount != 32)) return std::nullopt;

    IconImage out{width, height, std::vector<std::uint32_t>(static_cast<std::size_t>(width) * height)};
    bool anyAlpha = false;
    // Palette and colour rows are known to end at or before maskAt, which lies inside the data, so
    // the reads in this loop need no checks of their own.
    for (int y = 0; y < height; ++y) {
        // The rows are stored bottom-up: output row 0 of a 32-row image comes from stored row 31.
        const std::size_t row = colorsAt + colorStride * static_cast<std::size_t>(height - 1 - y);
        for (int x = 0; x < width; ++x) {
            std::uint32_t pixel = 0;
            if (bitCount == 32) {
                pixel = readLe32(image, row + 4 * static_cast<std::size_t>(x));
                anyAlpha = anyAlpha || (pixel >> 24) != 0;
            } else if (bitCount == 24) {
                const std::size_t at = row + 3 * static_cast<std::size_t>(x);
                pixel = 0xFF000000u | image[at] | (image[at + 1] << 8) | (image[at + 2] << 16);
            } else {
                // The leftmost pixel sits in the highest bits of a byte. At 4 bits, pixel 5 starts
                // at bit 20: byte 2, shift 8 - 4 - 4 = 0, so the low half of that byte.
                const std::size_t bit = static_cast<std::size_t>(x) * bitCount;
                const unsigned shift = 8 - bitCount - static_cast<unsigned>(bit % 8);
                const unsigned index = (image[row + bit / 8] >> shift) & ((1u << bitCount) - 1);
                // A palette may hold fewer colours than the bits can name; an index past its end
                // would read colour rows as palette, so the whole image is refused.
                if (index >= paletteCount) return std::nullopt;
                const std::size_t at = paletteAt + 4 * index;
                pixel = 0xFF000000u | image[at] | (image[at + 1] << 8) | (image[at + 2] << 16);
            }
            out.pixels[static_cast<std::size_t>(y) * width + x] = pixel;
        }
    }
    // One alpha byte other than 0 is enough for the alpha channel to count, and the mask is then
    // ignored.
    if (bitCount == 32 && anyAlpha) return out;
    // Only a 32-bit image with all alpha bytes 0 gets here without a mask. Left as it is, it would
    // be invisible, so it becomes opaque.
    if (!hasMask) {
        for (auto& p : out.pixels) p |= 0xFF000000u;
        return out;
    }
    for (int y = 0; y < height; ++y) {
        const std::size_t row = maskAt + maskStride * static_cast<std::size_t>(height - 1 - y);
        for (int x = 0; x < width; ++x) {
            // Mask bits run from the highest down: pixel 10 is bit 5 of byte 1. A set bit clears
            // the whole pixel, colour included.
            const bool transparent = (image[row + x / 8] >> (7 - x % 8)) & 1;
            std::uint32_t& p = out.pixels[static_cast<std::size_t>(y) * width + x];
            p = transparent ? 0 : (p | 0xFF000000u);
        }
    }
    return out;
}

// The read position that cairo's callback carries from one call to the next. It borrows the bytes,
// which must outlive the decoding.
struct PngStream {
    std::span<const unsigned char> data;
    std::size_t at = 0;
};

// Delivers exactly the requested length or fails without moving on. The position never passes the
// end, so the subtraction cannot wrap.
cairo_status_t readPngChunk(void* closure, unsigned char* buffer, unsigned int length) {
    auto* stream = static_cast<PngStream*>(closure);
    if (stream->data.size() - stream->at < length) return CAIRO_STATUS_READ_ERROR;
    std::memcpy(buffer, stream->data.data() + stream->at, length);
    stream->at += length;
    return CAIRO_STATUS_SUCCESS;
}

using Surface = std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)>;

// cairo keeps premultiplied pixels; icons carry straight alpha.
std::uint32_t unpremultiplied(std::uint32_t p) {
    // A clear pixel has no colour to recover, and returning early avoids dividing by 0. Otherwise
    // the division rounds to nearest: alpha 128 with a stored 64 gives (16320 + 64) / 128 = 128.
    // The limit of 255 keeps a channel larger than its alpha from spilling into its neighbour.
    const std::uint32_t a = p >> 24;
    if (a == 0) return 0;
    auto channel = [a](std::uint32_t c) { return std::min<std::uint32_t>(255, (c * 255 + a / 2) / a); };
    return (a << 24) | (channel((p >> 16) & 0xFF) << 16) | (channel((p >> 8) & 0xFF) << 8) | channel(p & 0xFF);
}
std::uint32_t premultiplied(std::uint32_t p) {
    // The reverse step: alpha 128 with channel 128 gives (16384 + 127) / 255 = 64.
    const std::uint32_t a = p >> 24;
    auto channel = [a](std::uint32_t c) { return (c * a + 127) / 255; };
    return (a << 24) | (channel((p >> 16) & 0xFF) << 16) | (channel((p >> 8) & 0xFF) << 8) | channel(p & 0xFF);
}

// Copies the pixels into an image of its own, so the caller may destroy the surface afterwards.
// The flush makes pending drawing reach the memory, and rows are addressed by cairo's stride,
// which may exceed the width.
IconImage fromSurface(cairo_surface_t* surface) {
    cairo_surface_flush(surface);
    const int width = cairo_image_surface_get_width(surface);
    const int height = cairo_image_surface_get_height(surface);
    const int surfaceStride = cairo_image_surface_get_stride(surface);
    const unsigned char* bytes = cairo_image_surface_get_data(surface);
    IconImage out{width, height, std::vector<std::uint32_t>(static_cast<std::size_t>(width) * height)};
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(bytes + static_cast<std::ptrdiff_t>(y) * surfaceStride);
        for (int x = 0; x < width; ++x) out.pixels[static_cast<std::size_t>(y) * width + x] = unpremultiplied(row[x]);
    }
    return out;
}

// Whether every chunk (a 32-bit big-endian length, a type, the data and a CRC) lies inside the
// stream, up to the IEND chunk. libpng allocates a chunk's data as its length says before it
// reads it (a 366-byte icon asked for 335 MB), so no length may claim more than the stream
// holds; a stream that ends without IEND is cut, which the decoder refuses too.
bool chunksInsideStream(std::span<const unsigned char> png) {
    // The caller guarantees at least the signature's bytes. Each step stays within the checked
    // length, so the position never passes the end and the subtractions cannot wrap.
    std::size_t at = sizeof kPngSignature;
    while (png.size() - at >= 12) {
        const std::uint32_t length = readBe32(png, at);
        // Comparing with what remains, instead of adding the length to the position, rules out
        // overflow.
        if (length > png.size() - at - 12) return false;
        if (std::memcmp(png.data() + at + 4, "IEND", 4) == 0) return true;
        at += 12 + static_cast<std::size_t>(length);
    }
    return false;
}

std::optional<IconImage> readPng(std::span<const unsigned char> image) {
    // The header chunk comes first: its size is checked before anything is decoded.
    if (image.size() < 24 || std::memcmp(image.data() + 12, "IHDR", 4) != 0) return std::nullopt;
    // The sizes follow the 8-byte signature, the chunk's 4-byte length and its 4-byte type, hence
    // offset 16.
    const std::uint32_t width = readBe32(image, 16);
    const std::uint32_t height = readBe32(image, 20);
    if (width < 1 || width > kMaxIconSide || height < 1 || height > kMaxIconSide) return std::nullopt;
    if (!chunksInsideStream(image)) return std::nullopt;
    PngStream stream{image};
    Surface surface(cairo_image_surface_create_from_png_stream(&readPngChunk, &stream), &cairo_surface_destroy);
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return std::nullopt;
    return fromSurface(surface.get());
}

// Filtering is done on premultiplied pixels, so the colour of clear pixels does not bleed into the
// edges; fromSurface turns the result back into straight alpha.
IconImage scaled(const IconImage& image, int width, int height) {
    Surface source(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, image.width, image.height), &cairo_surface_destroy);
    unsigned char* bytes = cairo_image_surface_get_data(source.get());
    const int sourceStride = cairo_image_surface_get_stride(source.get());
    for (int y = 0; y < image.height; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(bytes + static_cast<std::ptrdiff_t>(y) * sourceStride);
        for (int x = 0; x < image.width; ++x)
            row[x] = premultiplied(image.pixels[static_cast<std::size_t>(y) * image.width + x]);
    }
    // The pixels were written behind cairo's back; it must be told before it uses the surface as a
    // source.
    cairo_surface_mark_dirty(source.get());
    Surface target(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height), &cairo_surface_destroy);
    cairo_t* cr = cairo_create(target.get());
    cairo_scale(cr, static_cast<double>(width) / image.width, static_cast<double>(height) / image.height);
    cairo_set_source_surface(cr, source.get(), 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    return fromSurface(target.get());
}

std::optional<IconImage> fail(IconFileError* error, IconFileError reason) {
    if (error != nullptr) *error = reason;
    return std::nullopt;
}

}  // namespace

std::optional<IconImage> readIconImage(std::span<const unsigned char> data, int width, int height,
                                       IconFileError* error) {
    if (error != nullptr) *error = IconFileError::None;
    if (width < 0 || height < 0 || width > kMaxIconSide || height > kMaxIconSide)
        return fail(error, IconFileError::BadImage);
    if (data.size() < kHeaderSize || readLe16(data, 0) != 0 || readLe16(data, 2) != 1)
        return fail(error, IconFileError::NotAnIconFile);
    const std::size_t count = readLe16(data, 4);
    if (count == 0 || kHeaderSize + count * kEntrySize > data.size()) return fail(error, IconFileError::NoEntries);

    std::vector<Entry> entries;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t at = kHeaderSize + i * kEntrySize;
        entries.push_back({data[at] == 0 ? 256 : data[at], data[at + 1] == 0 ? 256 : data[at + 1], readLe16(data, at + 6),
                           readLe32(data, at + 8), readLe32(data, at + 12)});
    }
    const Entry& entry = chooseEntry(entries, width, height);
    // The offset is tested first, so the subtraction cannot wrap, and an offset and size whose sum
    // would overflow are still refused.
    if (entry.offset > data.size() || entry.size > data.size() - entry.offset)
        return fail(error, IconFileError::EntryOutsideData);

    const std::span<const unsigned char> image = data.subspan(entry.offset, entry.size);
    const bool png = image.size() >= sizeof kPngSignature && std::memcmp(image.data(), kPngSignature, sizeof kPngSignature) == 0;
    std::optional<IconImage> decoded = png ? readPng(image) : readDib(image);
    if (!decoded) return fail(error, IconFileError::BadImage);
    // The decoded size counts here, not the directory's, so an entry that states a wrong size is
    // still delivered at the wanted one.
    if (width == 0 || height == 0 || (decoded->width == width && decoded->height == height)) return decoded;
    return scaled(*decoded, width, height);
}

HICON makeIcon(const IconImage& image) {
    // These mask rows are padded to 16 bits, unlike the file's 32: a width of 17 gives 2 * 2 = 4
    // bytes, a width of 16 gives 2.
    const std::size_t maskStride = ((static_cast<std::size_t>(image.width) + 15) / 16) * 2;
    std::vector<unsigned char> mask(maskStride * static_cast<std::size_t>(image.height), 0);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            if ((image.pixels[static_cast<std::size_t>(y) * image.width + x] >> 24) == 0)
                mask[static_cast<std::size_t>(y) * maskStride + x / 8] |= static_cast<unsigned char>(0x80 >> (x % 8));
    ICONINFO info;
    info.fIcon = TRUE;
    info.hbmColor = CreateBitmap(image.width, image.height, 1, 32, image.pixels.data());
    info.hbmMask = CreateBitmap(image.width, image.height, 1, 1, mask.data());
    HICON icon = info.hbmColor && info.hbmMask ? CreateIconIndirect(&info) : nullptr;
    // Both bitmaps are deleted whether or not the icon was made, so the caller has only the icon
    // to destroy.
    if (info.hbmColor) DeleteObject(info.hbmColor);
    if (info.hbmMask) DeleteObject(info.hbmMask);
    return icon;
}

}  // namespace platform
