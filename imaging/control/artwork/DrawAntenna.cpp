// Draws the four frames of the search dialog's busy animation: a radio mast that sends, with no,
// one, two and three waves on each side. Each frame is written as an icon file with one 32 x 32
// entry of 32 bits (a 40-byte bitmap header, 4096 bytes of straight-alpha pixels bottom-up and a
// 128-byte AND mask: 4286 bytes), which is what the dialog's saved antenna images hold:
//
//     build/bin/antenna_artwork resources/antenna [contact-sheet.png]
//
// writes resources/antenna/antenna1.ico .. antenna4.ico. With --bags instead of a sheet it also
// prints the saved properties of the dialog's five antenna images (P_BVAntena(0) empty,
// P_BVAntena(1) to (4) one frame each), ready to go under "Bag" in the dialog's form design.
//
// The style follows the device control's artwork: flat shapes with a dark slate outline.
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kSize = 32;
constexpr int kFrames = 4;

struct Rgb {
    double r, g, b;
};

constexpr Rgb kOutline{0x33 / 255.0, 0x3B / 255.0, 0x47 / 255.0};
constexpr Rgb kMast{0x8A / 255.0, 0x96 / 255.0, 0xA3 / 255.0};
constexpr Rgb kTip{0xE0 / 255.0, 0x3A / 255.0, 0x32 / 255.0};
constexpr Rgb kWave{0x2F / 255.0, 0x8F / 255.0, 0xE0 / 255.0};

void set(cairo_t* cr, Rgb c, double alpha = 1) { cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha); }

// The mast: a lattice tower on a foot, a red beacon at the top where the waves start.
void drawMast(cairo_t* cr) {
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    // Foot.
    cairo_rectangle(cr, 9.5, 28.5, 13, 2);
    set(cr, kMast);
    cairo_fill_preserve(cr);
    set(cr, kOutline);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    // Legs and lattice.
    set(cr, kOutline);
    cairo_set_line_width(cr, 1.5);
    cairo_move_to(cr, 11.5, 28.5);
    cairo_line_to(cr, 16, 11);
    cairo_line_to(cr, 20.5, 28.5);
    cairo_stroke(cr);
    cairo_set_line_width(cr, 1);
    cairo_move_to(cr, 12.8, 23.5);
    cairo_line_to(cr, 19.2, 23.5);
    cairo_move_to(cr, 14.1, 18.5);
    cairo_line_to(cr, 17.9, 18.5);
    cairo_move_to(cr, 12.8, 23.5);
    cairo_line_to(cr, 17.9, 18.5);
    cairo_move_to(cr, 19.2, 23.5);
    cairo_line_to(cr, 14.1, 18.5);
    cairo_stroke(cr);
    // Beacon.
    cairo_arc(cr, 16, 9.5, 2.6, 0, 2 * M_PI);
    set(cr, kTip);
    cairo_fill_preserve(cr);
    set(cr, kOutline);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
}

// `count` waves on each side of the beacon, the outer ones fainter.
void drawWaves(cairo_t* cr, int count) {
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_width(cr, 1.8);
    for (int k = 1; k <= count; ++k) {
        const double radius = 2.6 + 3.6 * k;
        const double alpha = 1.0 - 0.2 * (k - 1);
        set(cr, kWave, alpha);
        cairo_new_path(cr);
        cairo_arc(cr, 16, 9.5, radius, -M_PI / 4, M_PI / 4);
        cairo_stroke(cr);
        cairo_new_path(cr);
        cairo_arc(cr, 16, 9.5, radius, 3 * M_PI / 4, 5 * M_PI / 4);
        cairo_stroke(cr);
    }
}

cairo_surface_t* renderFrame(int frame) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kSize, kSize);
    cairo_t* cr = cairo_create(surface);
    drawWaves(cr, frame);
    drawMast(cr);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    return surface;
}

void putLe(std::vector<unsigned char>& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

// The icon file of one frame: one 32-bit bitmap entry with straight alpha and its AND mask.
std::vector<unsigned char> iconFile(cairo_surface_t* surface) {
    std::vector<unsigned char> ico;
    // Directory: reserved, type 1 (icon), one entry.
    putLe(ico, 0, 2);
    putLe(ico, 1, 2);
    putLe(ico, 1, 2);
    const std::uint32_t pixelBytes = kSize * kSize * 4, maskBytes = kSize * (kSize / 8);
    ico.push_back(kSize);
    ico.push_back(kSize);
    ico.push_back(0);  // colours: true colour
    ico.push_back(0);
    putLe(ico, 1, 2);   // planes
    putLe(ico, 32, 2);  // bits
    putLe(ico, 40 + pixelBytes + maskBytes, 4);
    putLe(ico, 22, 4);
    // Bitmap header: the height counts the colour rows and the mask rows.
    putLe(ico, 40, 4);
    putLe(ico, kSize, 4);
    putLe(ico, 2 * kSize, 4);
    putLe(ico, 1, 2);
    putLe(ico, 32, 2);
    putLe(ico, 0, 4);  // no compression
    putLe(ico, pixelBytes + maskBytes, 4);
    putLe(ico, 0, 4);
    putLe(ico, 0, 4);
    putLe(ico, 0, 4);
    putLe(ico, 0, 4);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    // Cairo holds premultiplied pixels top row first; the icon straight ones bottom row first.
    for (int y = kSize - 1; y >= 0; --y)
        for (int x = 0; x < kSize; ++x) {
            std::uint32_t p;
            std::memcpy(&p, data + y * stride + x * 4, 4);
            const unsigned a = p >> 24;
            auto straight = [a](unsigned c) { return a == 0 ? 0u : std::min(255u, (c * 255 + a / 2) / a); };
            ico.push_back(static_cast<unsigned char>(straight(p & 0xFF)));
            ico.push_back(static_cast<unsigned char>(straight((p >> 8) & 0xFF)));
            ico.push_back(static_cast<unsigned char>(straight((p >> 16) & 0xFF)));
            ico.push_back(static_cast<unsigned char>(a));
        }
    // AND mask: a set bit where the pixel is fully transparent.
    for (int y = kSize - 1; y >= 0; --y)
        for (int byte = 0; byte < kSize / 8; ++byte) {
            unsigned char bits = 0;
            for (int bit = 0; bit < 8; ++bit) {
                const int x = byte * 8 + bit;
                if (data[y * stride + x * 4 + 3] == 0) bits = static_cast<unsigned char>(bits | (0x80 >> bit));
            }
            ico.push_back(bits);
        }
    return ico;
}

bool writeFile(const std::string& path, const std::vector<unsigned char>& bytes) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && ok;
}

std::string base64(const std::vector<unsigned char>& bytes) {
    static const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::uint32_t n = (std::uint32_t{bytes[i]} << 16) | (i + 1 < bytes.size() ? bytes[i + 1] << 8 : 0) |
                                (i + 2 < bytes.size() ? bytes[i + 2] : 0);
        out += digits[(n >> 18) & 63];
        out += digits[(n >> 12) & 63];
        out += i + 1 < bytes.size() ? digits[(n >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? digits[n & 63] : '=';
    }
    return out;
}

// The frames side by side at four times their size, for looking at them.
void writeContactSheet(const std::vector<cairo_surface_t*>& frames, const std::string& path) {
    constexpr int cell = 4 * kSize + 16;
    cairo_surface_t* sheet = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kFrames * cell, cell);
    cairo_t* cr = cairo_create(sheet);
    cairo_set_source_rgb(cr, 0.94, 0.94, 0.94);
    cairo_paint(cr);
    for (std::size_t i = 0; i < frames.size(); ++i) {
        cairo_save(cr);
        cairo_translate(cr, static_cast<double>(i) * cell + 8, 8);
        cairo_scale(cr, 4, 4);
        cairo_set_source_surface(cr, frames[i], 0, 0);
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
        cairo_paint(cr);
        cairo_restore(cr);
    }
    cairo_destroy(cr);
    cairo_surface_write_to_png(sheet, path.c_str());
    cairo_surface_destroy(sheet);
}

}  // namespace

int main(int argc, char** argv) {
    const std::string folder = argc > 1 ? argv[1] : "resources/antenna";
    const std::string extra = argc > 2 ? argv[2] : "";
    std::vector<cairo_surface_t*> frames;
    std::vector<std::vector<unsigned char>> files;
    for (int frame = 0; frame < kFrames; ++frame) {
        frames.push_back(renderFrame(frame));
        files.push_back(iconFile(frames.back()));
        const std::string path = folder + "/antenna" + std::to_string(frame + 1) + ".ico";
        if (!writeFile(path, files.back())) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
    }
    if (extra == "--bags") {
        // 480 twips are 847 HIMETRIC; instance 0 starts without a picture.
        std::printf("P_BVAntena(0): {\"_extentx\": 847, \"_extenty\": 847, \"image\": {\"$bytes\": \"\"}}\n");
        for (int frame = 0; frame < kFrames; ++frame)
            std::printf("P_BVAntena(%d): {\"_extentx\": 847, \"_extenty\": 847, \"image\": {\"$bytes\": \"%s\"}}\n",
                        frame + 1, base64(files[static_cast<std::size_t>(frame)]).c_str());
    } else if (!extra.empty()) {
        writeContactSheet(frames, extra);
    }
    for (cairo_surface_t* surface : frames) cairo_surface_destroy(surface);
    std::fprintf(stderr, "%d frames written to %s\n", kFrames, folder.c_str());
    return 0;
}
