// Drawing helpers and picture files of the artwork programs (see ArtworkFiles.h).
#include "tools/artwork/ArtworkFiles.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

namespace artwork {

// Cairo drawing helpers, and the way from a finished surface to a file. The helpers work on the
// context they are given and leave its source colour and line width changed for the caller. retone
// runs once drawing is done, as it rewrites the surface's pixels directly. writePng and writeIcon
// both encode in memory through pngBytes and pass the result to writeFile; an empty vector stands
// for failure along that path, so a failed encoding leaves a file already at the path untouched.
void set(cairo_t* cr, Rgb c, double alpha) { cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha); }

Rgb mix(Rgb a, Rgb b, double t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }

// Only builds the path. Cairo joins each arc to the end of the one before with a straight line,
// which makes the sides; r must not exceed half the shorter side or the corners overlap.
void roundedRect(cairo_t* cr, double x, double y, double w, double h, double r) {
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
    cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

void fillStroke(cairo_t* cr, Rgb fill, double width, Rgb line) {
    set(cr, fill);
    // Keeps the path for the outline; the stroke below then clears it. The line is centred on the
    // path, so half its width covers the fill.
    cairo_fill_preserve(cr);
    set(cr, line);
    cairo_set_line_width(cr, width);
    cairo_stroke(cr);
}

void retone(cairo_surface_t* surface, Tone tone) {
    if (tone == Tone::Colour) return;
    // Pending drawing must reach the pixel memory before it is read here, and the mark_dirty at
    // the end tells cairo that the memory changed behind its back.
    cairo_surface_flush(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const int width = cairo_image_surface_get_width(surface);
    const int height = cairo_image_surface_get_height(surface);
    const bool faded = tone == Tone::Faded;
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(data + y * stride);
        for (int x = 0; x < width; ++x) {
            const std::uint32_t px = row[x];
            const double a = (px >> 24) / 255.0;
            // Avoids dividing by zero below; a fully transparent pixel stays as it is.
            if (a == 0) continue;
            // Un-premultiply, take luma, lift towards white, premultiply again.
            const double r = ((px >> 16) & 0xFF) / 255.0 / a, g = ((px >> 8) & 0xFF) / 255.0 / a,
                         b = (px & 0xFF) / 255.0 / a;
            const double luma = 0.299 * r + 0.587 * g + 0.114 * b;
            // White stays white and black rises to 0.45, or 0.35 when faded. Opaque black turned
            // Faded gets v = 0.35 and na = 0.6, so alpha 153 and each channel 54.
            const double v = luma + (1 - luma) * (faded ? 0.35 : 0.45);
            const double na = faded ? a * 0.6 : a;
            const auto c = static_cast<std::uint32_t>(std::lround(v * na * 255));
            row[x] = (static_cast<std::uint32_t>(std::lround(na * 255)) << 24) | (c << 16) | (c << 8) | c;
        }
    }
    cairo_surface_mark_dirty(surface);
}

namespace {

cairo_status_t appendBytes(void* closure, const unsigned char* data, unsigned int length) {
    auto* out = static_cast<std::vector<unsigned char>*>(closure);
    out->insert(out->end(), data, data + length);
    return CAIRO_STATUS_SUCCESS;
}

void putLe(std::vector<unsigned char>& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

}  // namespace

std::vector<unsigned char> pngBytes(cairo_surface_t* surface) {
    std::vector<unsigned char> png;
    if (cairo_surface_write_to_png_stream(surface, appendBytes, &png) != CAIRO_STATUS_SUCCESS) png.clear();
    return png;
}

bool writeFile(const std::string& path, const std::vector<unsigned char>& bytes) {
    if (bytes.empty()) return false;
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // fclose comes first so that the file is closed even after a short write, and an error while
    // flushing the last bytes counts as failure.
    return std::fclose(file) == 0 && ok;
}

bool writePng(cairo_surface_t* surface, const std::string& path) { return writeFile(path, pngBytes(surface)); }

bool writeIcon(cairo_surface_t* surface, const std::string& path) {
    const int width = cairo_image_surface_get_width(surface);
    const int height = cairo_image_surface_get_height(surface);
    // The directory entry has one byte for each side, which limits the size to 256.
    if (width < 1 || height < 1 || width > 256 || height > 256) return false;
    const std::vector<unsigned char> png = pngBytes(surface);
    if (png.empty()) return false;
    std::vector<unsigned char> ico;
    putLe(ico, 0, 2);  // reserved
    putLe(ico, 1, 2);  // an icon
    putLe(ico, 1, 2);  // one entry
    ico.push_back(static_cast<unsigned char>(width & 0xFF));  // 256 is written as 0
    ico.push_back(static_cast<unsigned char>(height & 0xFF));
    ico.push_back(0);   // no palette
    ico.push_back(0);   // reserved
    putLe(ico, 1, 2);   // planes
    putLe(ico, 32, 2);  // bits per pixel
    putLe(ico, static_cast<std::uint32_t>(png.size()), 4);
    // 22 is the 6-byte header plus the 16-byte entry.
    putLe(ico, 22, 4);  // the image follows the one directory entry
    ico.insert(ico.end(), png.begin(), png.end());
    return writeFile(path, ico);
}

}  // namespace artwork
