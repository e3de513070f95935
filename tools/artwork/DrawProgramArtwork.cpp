// Draws the main program's own pictures into the folder given, by default resources/pictures/:
//
//   Configuration.ico      24 x 24  the toolbar's configuration button (icon 1001 of "Resources.dll")
//   imgRelogio.png         16 x 16  the clock beside the countdown on the status bar
//   cmdClose.png           12 x 12  the search dialog's close button (on white, its mask colour)
//   imgBorvaneColor.png    60 x 25  the maker's logo, and its grey form for when the pointer is away
//   imgBorvaneGrey.png
//   FrameDetails.png      502 x 150 the background of the search dialog's logo frame
//   ilsUncheck.png         16 x 16  the device grid's selection icons: not selected, selected and
//   ilsCheck.png                    selected but not found by the last search (24-bit, no alpha)
//   ilsInactive.png
//
// The designs in resources/forms/ and the icon library carry these files; run this program again
// after changing a drawing, then tools/artwork/embed_pictures.py to put the pictures into the
// designs:
//
//     build/bin/lantrix_artwork resources/pictures [contact-sheet.png]
//     python3 tools/artwork/embed_pictures.py
//
// One style with the device control's pictures: flat shapes, a dark slate outline, blue accents.
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "tools/artwork/ArtworkFiles.h"

namespace {

using artwork::fillStroke;
using artwork::rgb;
using artwork::Rgb;
using artwork::roundedRect;
using artwork::set;

constexpr Rgb kOutline = rgb(0x333B47);
constexpr Rgb kWhite = rgb(0xFFFFFF);
constexpr Rgb kSteel = rgb(0x5B7A99);
constexpr Rgb kSteelLight = rgb(0xA9BFD4);
constexpr Rgb kAccent = rgb(0xF0A020);
constexpr Rgb kBlue = rgb(0x1F5685);  // the dialog's status blue (RGB 31, 86, 133)
constexpr Rgb kSky = rgb(0x4A90D9);
constexpr Rgb kGreen = rgb(0x3CB44B);
constexpr Rgb kRed = rgb(0xE03A32);
constexpr Rgb kFrameLine = rgb(0xB7CFE8);  // the dialog's frame colour &HE8CFB7

enum class Kind { Icon, Png, OpaquePng };

struct Picture {
    std::string file;
    int width;
    int height;
    Kind kind;
    std::function<void(cairo_t*)> draw;
    artwork::Tone tone = artwork::Tone::Colour;
};

// A toothed wheel around (cx, cy): `teeth` teeth reaching `outer`, the rim at `inner`, a hole.
void cog(cairo_t* cr, double cx, double cy, double outer, double inner, double hole, int teeth, Rgb fill) {
    cairo_new_path(cr);
    const double step = 2 * M_PI / teeth;
    for (int i = 0; i < teeth; ++i) {
        const double a = i * step;
        const double half = step * 0.22;
        cairo_line_to(cr, cx + inner * std::cos(a - step / 2 + half), cy + inner * std::sin(a - step / 2 + half));
        cairo_line_to(cr, cx + outer * std::cos(a - half), cy + outer * std::sin(a - half));
        cairo_line_to(cr, cx + outer * std::cos(a + half), cy + outer * std::sin(a + half));
        cairo_line_to(cr, cx + inner * std::cos(a + step / 2 - half), cy + inner * std::sin(a + step / 2 - half));
    }
    cairo_close_path(cr);
    cairo_new_sub_path(cr);
    cairo_arc_negative(cr, cx, cy, hole, 2 * M_PI, 0);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    fillStroke(cr, fill, 1, kOutline);
}

// The configuration button: a large steel cog with a small amber one in front of it.
void drawConfiguration(cairo_t* cr) {
    cog(cr, 10, 10, 9, 6.6, 2.6, 8, kSteel);
    cairo_arc(cr, 10, 10, 4.6, 0, 2 * M_PI);
    set(cr, kSteelLight, 0.55);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    cog(cr, 17.5, 17.5, 6, 4.3, 1.7, 6, kAccent);
}

// The clock beside the countdown: a round face with two hands at ten past two.
void drawClock(cairo_t* cr) {
    cairo_arc(cr, 8, 8, 6.5, 0, 2 * M_PI);
    fillStroke(cr, kWhite, 1.2, kOutline);
    set(cr, kOutline);
    for (int i = 0; i < 12; i += 3) {
        const double a = i * M_PI / 6;
        cairo_arc(cr, 8 + 5 * std::cos(a), 8 + 5 * std::sin(a), 0.6, 0, 2 * M_PI);
        cairo_fill(cr);
    }
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_width(cr, 1.4);
    cairo_move_to(cr, 8, 8);
    cairo_line_to(cr, 8, 4);
    cairo_stroke(cr);
    set(cr, kSky);
    cairo_move_to(cr, 8, 8);
    cairo_line_to(cr, 11, 9.5);
    cairo_stroke(cr);
}

// The close button: a slanted cross.
void drawClose(cairo_t* cr) {
    set(cr, rgb(0x505050));
    cairo_set_line_width(cr, 1.8);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_move_to(cr, 2.5, 2.5);
    cairo_line_to(cr, 9.5, 9.5);
    cairo_move_to(cr, 9.5, 2.5);
    cairo_line_to(cr, 2.5, 9.5);
    cairo_stroke(cr);
}

// The maker's logo: a signal mark (a dot with two arcs) and the name in bold.
void drawLogo(cairo_t* cr) {
    set(cr, kSky);
    cairo_arc(cr, 6, 17, 2, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_set_line_width(cr, 1.6);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    for (double r : {5.0, 8.5}) {
        cairo_arc(cr, 6, 17, r, -M_PI / 2, 0);
        cairo_stroke(cr);
    }
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(cr, 9);
    cairo_text_extents_t extents;
    cairo_text_extents(cr, "Borvane", &extents);
    set(cr, kBlue);
    cairo_move_to(cr, 15, 17.5);
    cairo_show_text(cr, "Borvane");
    set(cr, kAccent);
    cairo_rectangle(cr, 15.5, 20, std::min(extents.x_advance, 44.0), 1.5);
    cairo_fill(cr);
}

// The logo frame's background: white fading to a pale blue at the bottom, with two faint waves.
void drawFrameBackground(cairo_t* cr) {
    cairo_pattern_t* fade = cairo_pattern_create_linear(0, 0, 0, 150);
    cairo_pattern_add_color_stop_rgb(fade, 0, 1, 1, 1);
    cairo_pattern_add_color_stop_rgb(fade, 1, 0xEC / 255.0, 0xF3 / 255.0, 0xFA / 255.0);
    cairo_set_source(cr, fade);
    cairo_paint(cr);
    cairo_pattern_destroy(fade);
    cairo_set_line_width(cr, 1.2);
    for (int wave = 0; wave < 2; ++wave) {
        set(cr, kFrameLine, wave == 0 ? 0.55 : 0.35);
        const double base = 96 + wave * 18;
        cairo_move_to(cr, 0, base);
        for (double x = 0; x <= 502; x += 2) cairo_line_to(cr, x, base + 9 * std::sin(x / 502 * 2.4 * M_PI + wave * 1.3));
        cairo_stroke(cr);
    }
}

// The grid's selection icons on the grid's white background.
void checkBox(cairo_t* cr, Rgb frame) {
    set(cr, kWhite);
    cairo_paint(cr);
    roundedRect(cr, 2.5, 2.5, 11, 11, 2);
    fillStroke(cr, kWhite, 1, frame);
}

void drawUncheck(cairo_t* cr) { checkBox(cr, rgb(0x707070)); }

void drawCheck(cairo_t* cr) {
    checkBox(cr, rgb(0x707070));
    set(cr, kGreen);
    cairo_set_line_width(cr, 2);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_move_to(cr, 4.8, 8.2);
    cairo_line_to(cr, 7, 10.5);
    cairo_line_to(cr, 11.3, 5.2);
    cairo_stroke(cr);
}

// Selected but not found: the tick box with a red bar instead of the tick.
void drawInactive(cairo_t* cr) {
    checkBox(cr, rgb(0x707070));
    set(cr, kRed);
    cairo_rectangle(cr, 4.5, 7, 7, 2);
    cairo_fill(cr);
}

std::vector<Picture> pictures() {
    return {
        {"Configuration.ico", 24, 24, Kind::Icon, drawConfiguration},
        {"imgRelogio.png", 16, 16, Kind::Png, drawClock},
        {"cmdClose.png", 12, 12, Kind::OpaquePng, drawClose},
        {"imgBorvaneColor.png", 60, 25, Kind::Png, drawLogo},
        {"imgBorvaneGrey.png", 60, 25, Kind::Png, drawLogo, artwork::Tone::Grey},
        {"FrameDetails.png", 502, 150, Kind::OpaquePng, drawFrameBackground},
        {"ilsUncheck.png", 16, 16, Kind::OpaquePng, drawUncheck},
        {"ilsCheck.png", 16, 16, Kind::OpaquePng, drawCheck},
        {"ilsInactive.png", 16, 16, Kind::OpaquePng, drawInactive},
    };
}

cairo_surface_t* render(const Picture& p) {
    const cairo_format_t format = p.kind == Kind::OpaquePng ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32;
    cairo_surface_t* surface = cairo_image_surface_create(format, p.width, p.height);
    cairo_t* cr = cairo_create(surface);
    if (p.kind == Kind::OpaquePng) {
        set(cr, kWhite);
        cairo_paint(cr);
    }
    p.draw(cr);
    cairo_destroy(cr);
    artwork::retone(surface, p.tone);
    return surface;
}

// Every picture at four times its size (the wide ones at their own size), for looking at them.
void writeContactSheet(const std::vector<Picture>& all, const std::string& path) {
    constexpr int width = 520;
    int height = 8;
    for (const Picture& p : all) height += (p.width > 100 ? p.height : 4 * p.height) + 8;
    cairo_surface_t* sheet = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    cairo_t* cr = cairo_create(sheet);
    cairo_set_source_rgb(cr, 0.93, 0.93, 0.93);
    cairo_paint(cr);
    int y = 8;
    for (const Picture& p : all) {
        const double scale = p.width > 100 ? 1 : 4;
        cairo_surface_t* picture = render(p);
        cairo_save(cr);
        cairo_translate(cr, 8, y);
        cairo_scale(cr, scale, scale);
        cairo_set_source_surface(cr, picture, 0, 0);
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
        cairo_paint(cr);
        cairo_restore(cr);
        cairo_surface_destroy(picture);
        y += static_cast<int>(p.height * scale) + 8;
    }
    cairo_destroy(cr);
    cairo_surface_write_to_png(sheet, path.c_str());
    cairo_surface_destroy(sheet);
}

}  // namespace

int main(int argc, char** argv) {
    const std::string folder = argc > 1 ? argv[1] : "resources/pictures";
    const std::vector<Picture> all = pictures();
    for (const Picture& p : all) {
        cairo_surface_t* surface = render(p);
        const std::string path = folder + "/" + p.file;
        const bool ok = p.kind == Kind::Icon ? artwork::writeIcon(surface, path) : artwork::writePng(surface, path);
        cairo_surface_destroy(surface);
        if (!ok) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
    }
    if (argc > 2) writeContactSheet(all, argv[2]);
    std::printf("%zu pictures written to %s\n", all.size(), folder.c_str());
    return 0;
}
