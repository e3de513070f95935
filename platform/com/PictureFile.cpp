// Picture files: format signatures, gdk-pixbuf decoding, PNG and ICO encoding (PictureFile.h).
#include "platform/com/PictureFile.h"

#include <cairo.h>
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <atomic>
#include <cstring>

#include "platform/base/ByteOrder.h"

namespace platform::picturefile {

namespace {

bool startsWith(std::span<const std::uint8_t> data, std::initializer_list<std::uint8_t> signature) {
    if (data.size() < signature.size()) return false;
    return std::equal(signature.begin(), signature.end(), data.begin());
}

const char* loaderType(Format format) {
    switch (format) {
        case Format::Bmp: return "bmp";
        case Format::Gif: return "gif";
        case Format::Jpeg: return "jpeg";
        case Format::Png: return "png";
        default: return nullptr;
    }
}

std::atomic<std::uint64_t> budgetPixels{kMaxPicturePixels};

bool withinBudget(std::uint64_t width, std::uint64_t height) {
    return width <= static_cast<std::uint64_t>(kMaxPictureSide) && height <= static_cast<std::uint64_t>(kMaxPictureSide) &&
           width * height <= budgetPixels.load(std::memory_order_relaxed);
}

// What the loader's size-prepared signal found.
struct Prepared {
    bool tooLarge = false;
};

void onSizePrepared(GdkPixbufLoader* loader, gint width, gint height, gpointer data) {
    auto* prepared = static_cast<Prepared*>(data);
    if (width <= 0 || height <= 0 || !withinBudget(static_cast<std::uint64_t>(width), static_cast<std::uint64_t>(height))) {
        prepared->tooLarge = true;
        // Decode into a single pixel instead; the result is refused below.
        gdk_pixbuf_loader_set_size(loader, 1, 1);
    }
}

std::uint32_t premultiplied(std::uint32_t argb) {
    const std::uint32_t a = argb >> 24;
    if (a == 255) return argb;
    auto scale = [a](std::uint32_t c) { return (c * a + 127) / 255; };
    return (a << 24) | (scale((argb >> 16) & 0xFF) << 16) | (scale((argb >> 8) & 0xFF) << 8) | scale(argb & 0xFF);
}

cairo_status_t appendBytes(void* closure, const unsigned char* data, unsigned int length) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(closure);
    out->insert(out->end(), data, data + length);
    return CAIRO_STATUS_SUCCESS;
}

// Every decoder allocates what a header claims before it reports the size (gdk-pixbuf's BMP and
// PNG readers make the whole picture even when asked for a smaller one), so the sizes the headers
// give are checked here first, for each header a format has. What the walks cannot read is left
// to the decoder to refuse: it allocates nothing without a header.

// BMP: a 14-byte file header ("BM", file size, reserved, offset of the pixels), then the
// information header (readBitmapInfoSizes): 12 bytes for the old core header, 40 to 124 for the
// later ones, which go on with compression, image size, resolution and the number of palette
// colours (at byte 46 of the file).
bool bmpWithinBudget(std::span<const std::uint8_t> data) {
    if (data.size() < 14 + 12) return false;
    const std::uint32_t pixels = readLe32(data, 10), header = readLe32(data, 14);
    const bool knownHeader = header == 12 || header == 40 || header == 52 || header == 56 || header == 64 ||
                             header == 108 || header == 124;
    if (!knownHeader || 14 + header > data.size() || pixels > data.size()) return false;
    const std::optional<BitmapInfoSizes> info = readBitmapInfoSizes(data.subspan(14));
    if (!info || info->width <= 0 || info->height == 0 || info->planes != 1) return false;
    const std::uint32_t depth = info->depth;
    if (info->core()) {
        // A palette of 2, 16 or 256 three-byte colours, or 24-bit pixels.
        if (depth != 1 && depth != 4 && depth != 8 && depth != 24) return false;
    } else {
        // A depth the format has; no more palette colours than the depth can index.
        if (depth != 1 && depth != 4 && depth != 8 && depth != 16 && depth != 24 && depth != 32) return false;
        const std::uint32_t colours = readLe32(data, 46);
        if (colours > 256 || (depth <= 8 && colours > (1u << depth))) return false;
    }
    return withinBudget(static_cast<std::uint64_t>(info->width), static_cast<std::uint64_t>(info->rows()));
}

// GIF: "GIF87a" or "GIF89a", a 16-bit little-endian logical screen width and height, then
// blocks after the 13-byte header and its global colour table (flags at offset 10: bit 7 says
// there is one, of 3 * 2^(n + 1) bytes with n the low three bits): 0x21 extensions (a label,
// then sub-blocks, each led by its length, ended by a 0), 0x2C frames (left, top, width and
// height, 16-bit little-endian, and flags with a local colour table like the global one, then
// the LZW code size and sub-blocks) and the 0x3B trailer. gdk-pixbuf makes every frame as large
// as its own header says, beyond the logical screen (a 200-byte file asked for 250 million
// pixels), so each frame's extent is held to the budget too. A screen or frame without pixels
// (a side of 0) gdk-pixbuf refuses only after complaining of it: it is refused here.
bool gifFramesWithinBudget(std::span<const std::uint8_t> data) {
    const auto colourTable = [](std::uint8_t flags) -> std::size_t { return (flags & 0x80) ? 3u << ((flags & 7) + 1) : 0; };
    std::size_t at = 13 + colourTable(data[10]);
    const auto skipSubBlocks = [&] {
        while (at < data.size()) {
            const std::size_t length = data[at++];
            if (length == 0) return true;
            at += length;
        }
        return false;
    };
    while (at < data.size()) {
        const std::uint8_t kind = data[at++];
        if (kind == 0x21) {
            ++at;  // the label
            if (!skipSubBlocks()) return true;
        } else if (kind == 0x2C) {
            if (data.size() - at < 9) return true;
            const auto field = [&](std::size_t offset) { return std::uint64_t{readLe16(data, at + offset)}; };
            if (field(4) == 0 || field(6) == 0 || !withinBudget(field(0) + field(4), field(2) + field(6))) return false;
            at += 9 + colourTable(data[at + 8]) + 1;  // the descriptor, its colour table, the code size
            if (!skipSubBlocks()) return true;
        } else if (kind == 0x3B) {
            return true;
        }
        // Any other byte is skipped, as gdk-pixbuf skips it looking for the next block.
    }
    return true;
}

bool gifWithinBudget(std::span<const std::uint8_t> data) {
    if (data.size() < 10) return false;
    const std::uint32_t width = readLe16(data, 6), height = readLe16(data, 8);
    if (width == 0 || height == 0 || !withinBudget(width, height)) return false;
    return data.size() < 13 || gifFramesWithinBudget(data);
}

// JPEG: a chain of markers (0xFF and a code) from the start-of-image marker FF D8 on. Every
// marker but the standalone ones (FF 01, the restarts FF D0 to FF D7) is followed by a 16-bit
// big-endian length that counts itself and the segment. The frame header (FF C0 to FF CF but
// FF C4 Huffman tables, FF C8 reserved and FF CC arithmetic conditioning) holds the sample
// precision, then the height and width, 16-bit big-endian. libjpeg takes the first frame header
// before the first scan (FF DA) and refuses a second one and a height of 0; it sizes its buffers
// by it (a progressive or multi-scan picture keeps the coefficients of the whole picture) and
// gdk-pixbuf its picture. Between segments libjpeg skips bytes other than 0xFF, takes runs of
// 0xFF as fill and FF 00 as no marker; so does this walk, so that it finds the header libjpeg
// finds.
bool jpegWithinBudget(std::span<const std::uint8_t> data) {
    std::size_t at = 2;  // after FF D8
    for (;;) {
        std::uint8_t code = 0;
        while (code == 0) {
            while (at < data.size() && data[at] != 0xFF) ++at;
            while (at < data.size() && data[at] == 0xFF) ++at;
            if (at >= data.size()) return true;
            code = data[at++];
        }
        if (code == 0x01 || (code >= 0xD0 && code <= 0xD7)) continue;
        // A second start of image, the end of the image or a scan before any frame header: the
        // decoder refuses the data.
        if (code == 0xD8 || code == 0xD9 || code == 0xDA) return true;
        const bool frame = code >= 0xC0 && code <= 0xCF && code != 0xC4 && code != 0xC8 && code != 0xCC;
        if (frame) {
            if (data.size() - at < 7) return true;
            const std::uint32_t height = readBe16(data, at + 3), width = readBe16(data, at + 5);
            return height > 0 && width > 0 && withinBudget(width, height);
        }
        if (data.size() - at < 2) return true;
        // A length below 2 skips only itself, as libjpeg reads it.
        at += std::max<std::uint32_t>(readBe16(data, at), 2);
    }
}

// PNG: the 8-byte signature, then chunks (a 32-bit big-endian length, a 4-byte type, the data and
// a CRC). IHDR must come first, 13 bytes starting with the 32-bit big-endian width and height;
// libpng refuses a second one, and this libpng reads no animation frames.
bool pngWithinBudget(std::span<const std::uint8_t> data) {
    if (data.size() < 24 || readBe32(data, 8) != 13 || std::memcmp(data.data() + 12, "IHDR", 4) != 0) return false;
    return withinBudget(readBe32(data, 16), readBe32(data, 20));
}

bool plausibleHeader(std::span<const std::uint8_t> data, Format format) {
    switch (format) {
        case Format::Bmp: return bmpWithinBudget(data);
        case Format::Gif: return gifWithinBudget(data);
        case Format::Jpeg: return jpegWithinBudget(data);
        case Format::Png: return pngWithinBudget(data);
        default: return false;
    }
}

}  // namespace

std::uint64_t pixelBudget() { return budgetPixels.load(std::memory_order_relaxed); }

void setPixelBudget(std::uint64_t pixels) { budgetPixels.store(pixels, std::memory_order_relaxed); }

Format detect(std::span<const std::uint8_t> data) {
    if (startsWith(data, {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'})) return Format::Png;
    if (startsWith(data, {'G', 'I', 'F', '8'})) return Format::Gif;
    if (startsWith(data, {0xFF, 0xD8, 0xFF})) return Format::Jpeg;
    if (startsWith(data, {'B', 'M'})) return Format::Bmp;
    if (startsWith(data, {0, 0, 1, 0})) return Format::Ico;
    return Format::Unknown;
}

std::optional<BitmapInfoSizes> readBitmapInfoSizes(std::span<const std::uint8_t> info) {
    if (info.size() < 4) return std::nullopt;
    BitmapInfoSizes sizes;
    sizes.headerSize = readLe32(info, 0);
    if (sizes.core()) {
        if (info.size() < 12) return std::nullopt;
        sizes.width = readLe16(info, 4);
        sizes.height = readLe16(info, 6);
        sizes.planes = readLe16(info, 8);
        sizes.depth = readLe16(info, 10);
    } else {
        if (info.size() < 16) return std::nullopt;
        sizes.width = static_cast<std::int32_t>(readLe32(info, 4));
        sizes.height = static_cast<std::int32_t>(readLe32(info, 8));
        sizes.planes = readLe16(info, 12);
        sizes.depth = readLe16(info, 14);
    }
    return sizes;
}

std::optional<IconImage> decodeRaster(std::span<const std::uint8_t> data, Format format, std::string* error) {
    auto fail = [error](std::string reason) -> std::optional<IconImage> {
        if (error) *error = std::move(reason);
        return std::nullopt;
    };
    const char* type = loaderType(format);
    if (type == nullptr) return fail("not a raster format");
    if (!plausibleHeader(data, format)) return fail("a header that does not fit the data or the pixel budget");

    GError* gerror = nullptr;
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type(type, &gerror);
    if (loader == nullptr) {
        std::string reason = gerror ? gerror->message : "no loader";
        g_clear_error(&gerror);
        return fail(reason);
    }
    Prepared prepared;
    g_signal_connect(loader, "size-prepared", G_CALLBACK(onSizePrepared), &prepared);
    const bool written = gdk_pixbuf_loader_write(loader, data.data(), data.size(), &gerror) != FALSE;
    const bool closed = gdk_pixbuf_loader_close(loader, written ? &gerror : nullptr) != FALSE;
    std::optional<IconImage> result;
    std::string reason;
    GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader);
    if (!written || !closed) {
        reason = gerror ? gerror->message : "the data cannot be decoded";
    } else if (prepared.tooLarge) {
        reason = "the picture is larger than the pixel budget";
    } else if (pixbuf == nullptr || gdk_pixbuf_get_colorspace(pixbuf) != GDK_COLORSPACE_RGB ||
               gdk_pixbuf_get_bits_per_sample(pixbuf) != 8) {
        reason = "the data holds no picture";
    } else {
        IconImage image;
        image.width = gdk_pixbuf_get_width(pixbuf);
        image.height = gdk_pixbuf_get_height(pixbuf);
        const int channels = gdk_pixbuf_get_n_channels(pixbuf);
        const bool alpha = gdk_pixbuf_get_has_alpha(pixbuf) != FALSE;
        const int stride = gdk_pixbuf_get_rowstride(pixbuf);
        const guchar* pixels = gdk_pixbuf_read_pixels(pixbuf);
        image.pixels.resize(static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height));
        for (int y = 0; y < image.height; ++y) {
            const guchar* p = pixels + static_cast<std::ptrdiff_t>(y) * stride;
            for (int x = 0; x < image.width; ++x, p += channels) {
                const std::uint32_t a = alpha ? p[3] : 0xFF;
                image.pixels[static_cast<std::size_t>(y) * image.width + x] =
                    (a << 24) | (static_cast<std::uint32_t>(p[0]) << 16) | (static_cast<std::uint32_t>(p[1]) << 8) | p[2];
            }
        }
        result = std::move(image);
    }
    g_clear_error(&gerror);
    g_object_unref(loader);
    if (!result) return fail(reason);
    return result;
}

bool hasTransparency(const IconImage& image) {
    for (const std::uint32_t p : image.pixels)
        if ((p >> 24) != 0xFF) return true;
    return false;
}

std::vector<std::uint8_t> encodePng(const IconImage& image) {
    std::vector<std::uint32_t> store(image.pixels.size());
    for (std::size_t i = 0; i < store.size(); ++i) store[i] = premultiplied(image.pixels[i]);
    cairo_surface_t* surface = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(store.data()), CAIRO_FORMAT_ARGB32, image.width, image.height,
        image.width * 4);
    std::vector<std::uint8_t> out;
    if (cairo_surface_write_to_png_stream(surface, &appendBytes, &out) != CAIRO_STATUS_SUCCESS) out.clear();
    cairo_surface_destroy(surface);
    return out;
}

std::vector<std::uint8_t> encodeIco(const IconImage& image) {
    // Format notes: a 6-byte header, one 16-byte directory entry, then the image: a 40-byte
    // bitmap information header whose height counts the colour and mask rows, the colour rows
    // bottom-up as 32-bit BGRA with straight alpha, then the 1-bit AND mask rows (1 means
    // transparent), each padded to 32 bits.
    const std::uint32_t width = static_cast<std::uint32_t>(image.width);
    const std::uint32_t height = static_cast<std::uint32_t>(image.height);
    const std::uint32_t maskStride = ((width + 31) / 32) * 4;
    const std::uint32_t imageSize = 40 + width * height * 4 + maskStride * height;

    std::vector<std::uint8_t> out;
    out.reserve(6 + 16 + imageSize);
    putLe16(out, 0);
    putLe16(out, 1);
    putLe16(out, 1);
    out.push_back(static_cast<std::uint8_t>(width >= 256 ? 0 : width));
    out.push_back(static_cast<std::uint8_t>(height >= 256 ? 0 : height));
    out.push_back(0);  // colour count
    out.push_back(0);  // reserved
    putLe16(out, 1);     // planes
    putLe16(out, 32);    // bits per pixel
    putLe32(out, imageSize);
    putLe32(out, 6 + 16);

    putLe32(out, 40);
    putLe32(out, width);
    putLe32(out, height * 2);
    putLe16(out, 1);
    putLe16(out, 32);
    for (int i = 0; i < 6; ++i) putLe32(out, 0);  // compression, image size, resolution, colours

    for (std::uint32_t row = height; row-- > 0;)
        for (std::uint32_t x = 0; x < width; ++x) putLe32(out, image.pixels[row * width + x]);
    for (std::uint32_t row = height; row-- > 0;) {
        std::vector<std::uint8_t> mask(maskStride, 0);
        for (std::uint32_t x = 0; x < width; ++x)
            if ((image.pixels[row * width + x] >> 24) == 0) mask[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
        out.insert(out.end(), mask.begin(), mask.end());
    }
    return out;
}

}  // namespace platform::picturefile
