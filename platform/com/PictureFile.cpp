// Picture files: format signatures, gdk-pixbuf decoding, PNG and ICO encoding (PictureFile.h).
#include "platform/com/PictureFile.h"

#include <cairo.h>
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <atomic>
#include <cstring>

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

void put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

std::uint32_t little32(std::span<const std::uint8_t> data, std::size_t at) {
    return static_cast<std::uint32_t>(data[at]) | (static_cast<std::uint32_t>(data[at + 1]) << 8) |
           (static_cast<std::uint32_t>(data[at + 2]) << 16) | (static_cast<std::uint32_t>(data[at + 3]) << 24);
}

// Some decoders allocate what a header claims before they report the size, so the sizes the
// headers give are checked here first.
//
// Format notes: BMP has a 14-byte file header ("BM", file size, reserved, offset of the pixels)
// and an information header whose first 4 bytes give its own size (12 for the core header with
// 16-bit width and height, else 40 to 124 with 32-bit ones, the height negative for top-down
// rows, then planes, bits per pixel, compression, image size, resolution and the number of
// palette colours at offset 46). GIF has "GIF87a" or "GIF89a" and a 16-bit little-endian
// logical screen width and height. PNG has its 8-byte signature and the IHDR chunk first, with
// 32-bit big-endian width and height.
//
// GIF blocks follow the 13-byte header and its global colour table (flags at offset 10: bit 7
// says there is one, of 3 * 2^(n + 1) bytes with n the low three bits): 0x21 extensions (a label,
// then sub-blocks, each led by its length, ended by a 0), 0x2C frames (left, top, width and
// height, 16-bit little-endian, and flags with a local colour table like the global one, then
// the LZW code size and sub-blocks) and the 0x3B trailer. gdk-pixbuf makes every frame as large
// as its own header says, beyond the logical screen (a 200-byte file asked for 250 million
// pixels), so each frame's extent is held to the budget too. What the walk cannot read is left
// to the decoder to refuse.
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
            const auto field = [&](std::size_t offset) { return std::uint64_t{data[at + offset]} | std::uint64_t{data[at + offset + 1]} << 8; };
            if (!withinBudget(field(0) + field(4), field(2) + field(6))) return false;
            at += 9 + colourTable(data[at + 8]) + 1;  // the descriptor, its colour table, the code size
            if (!skipSubBlocks()) return true;
        } else if (kind == 0x3B) {
            return true;
        }
        // Any other byte is skipped, as gdk-pixbuf skips it looking for the next block.
    }
    return true;
}

bool plausibleHeader(std::span<const std::uint8_t> data, Format format) {
    if (format == Format::Bmp) {
        if (data.size() < 14 + 12) return false;
        const std::uint32_t pixels = little32(data, 10), header = little32(data, 14);
        const bool knownHeader = header == 12 || header == 40 || header == 52 || header == 56 || header == 64 ||
                                 header == 108 || header == 124;
        if (!knownHeader || 14 + header > data.size() || pixels > data.size()) return false;
        if (header == 12) return true;  // 16-bit sides are always small enough
        const std::int32_t width = static_cast<std::int32_t>(little32(data, 18));
        const std::int32_t height = static_cast<std::int32_t>(little32(data, 22));
        if (width <= 0 || height == 0 || height == INT32_MIN) return false;
        // One plane; a depth the format has; no more palette colours than the depth can index.
        const std::uint32_t planes = data[26] | (data[27] << 8), depth = data[28] | (data[29] << 8);
        const std::uint32_t colours = little32(data, 46);
        if (planes != 1 || (depth != 1 && depth != 4 && depth != 8 && depth != 16 && depth != 24 && depth != 32))
            return false;
        if (colours > 256 || (depth <= 8 && colours > (1u << depth))) return false;
        return withinBudget(static_cast<std::uint64_t>(width), static_cast<std::uint64_t>(height < 0 ? -height : height));
    }
    if (format == Format::Gif) {
        if (data.size() < 10 || !withinBudget(data[6] | (data[7] << 8), data[8] | (data[9] << 8))) return false;
        return data.size() < 13 || gifFramesWithinBudget(data);
    }
    if (format == Format::Png) {
        if (data.size() < 24) return false;
        auto big32 = [&](std::size_t at) {
            return (static_cast<std::uint32_t>(data[at]) << 24) | (static_cast<std::uint32_t>(data[at + 1]) << 16) |
                   (static_cast<std::uint32_t>(data[at + 2]) << 8) | data[at + 3];
        };
        return withinBudget(big32(16), big32(20));
    }
    return true;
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
    put16(out, 0);
    put16(out, 1);
    put16(out, 1);
    out.push_back(static_cast<std::uint8_t>(width >= 256 ? 0 : width));
    out.push_back(static_cast<std::uint8_t>(height >= 256 ? 0 : height));
    out.push_back(0);  // colour count
    out.push_back(0);  // reserved
    put16(out, 1);     // planes
    put16(out, 32);    // bits per pixel
    put32(out, imageSize);
    put32(out, 6 + 16);

    put32(out, 40);
    put32(out, width);
    put32(out, height * 2);
    put16(out, 1);
    put16(out, 32);
    for (int i = 0; i < 6; ++i) put32(out, 0);  // compression, image size, resolution, colours

    for (std::uint32_t row = height; row-- > 0;)
        for (std::uint32_t x = 0; x < width; ++x) put32(out, image.pixels[row * width + x]);
    for (std::uint32_t row = height; row-- > 0;) {
        std::vector<std::uint8_t> mask(maskStride, 0);
        for (std::uint32_t x = 0; x < width; ++x)
            if ((image.pixels[row * width + x] >> 24) == 0) mask[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
        out.insert(out.end(), mask.begin(), mask.end());
    }
    return out;
}

}  // namespace platform::picturefile
