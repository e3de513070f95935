// Draws the device control's image bank: 9 device pictures (48 x 48), 20 item icons (16 x 16)
// and the hand pointer (32 x 32), written as icon files (one 32-bit PNG entry each) into the
// folder given, by default resources/dravik/. The build carries those files in the library;
// run this program again after changing a drawing:
//
//     build/bin/dravik_artwork resources/dravik [contact-sheet.png]
//
// One style throughout: flat shapes with a dark slate outline, one accent colour per kind of
// item, grey variants made from the coloured ones (luma, lifted towards white).
#include <cairo.h>

#include "tools/artwork/ArtworkFiles.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

using artwork::mix;
using artwork::Rgb;
using artwork::roundedRect;
using artwork::set;

// Components run from 0 to 1, as cairo takes them, and are written as a byte over 255: 0x33 is 51,
// and 51 / 255 = 0.2.
constexpr Rgb kOutline{0x33 / 255.0, 0x3B / 255.0, 0x47 / 255.0};
constexpr Rgb kWhite{1, 1, 1};
constexpr Rgb kTemp{0xE0 / 255.0, 0x48 / 255.0, 0x3E / 255.0};
constexpr Rgb kHum{0x2F / 255.0, 0x8F / 255.0, 0xE0 / 255.0};
constexpr Rgb kAnalog{0xF0 / 255.0, 0xA0 / 255.0, 0x20 / 255.0};
constexpr Rgb kPressure{0x1E / 255.0, 0xA3 / 255.0, 0x9A / 255.0};
constexpr Rgb kDew{0x4F / 255.0, 0xC3 / 255.0, 0xE6 / 255.0};
constexpr Rgb kNoUnit{0x8A / 255.0, 0x7F / 255.0, 0xB5 / 255.0};
constexpr Rgb kGreen{0x3C / 255.0, 0xB4 / 255.0, 0x4B / 255.0};
constexpr Rgb kRed{0xE0 / 255.0, 0x3A / 255.0, 0x32 / 255.0};
constexpr Rgb kGreyLed{0xB4 / 255.0, 0xB8 / 255.0, 0xBC / 255.0};
constexpr Rgb kBody{0xDD / 255.0, 0xE4 / 255.0, 0xEC / 255.0};
constexpr Rgb kBodyDark{0xB7 / 255.0, 0xC3 / 255.0, 0xD0 / 255.0};
constexpr Rgb kScreen{0x25 / 255.0, 0x5F / 255.0, 0x6E / 255.0};
constexpr Rgb kScreenText{0x9C / 255.0, 0xF0 / 255.0, 0xE0 / 255.0};

// Fills and outlines the current path, in the slate outline unless told otherwise.
void fillOutlined(cairo_t* cr, Rgb fill, double width = 1, Rgb line = kOutline) {
    // Callers begin their next shape straight after this call, so it must leave no path behind;
    // otherwise the next arc would be joined to the old outline.
    artwork::fillStroke(cr, fill, width, line);
}

// A water drop standing on a circle of radius r centred at (cx, cy).
void dropPath(cairo_t* cr, double cx, double cy, double r, double top) {
    // Discards any path still open, so the drop does not get connected to an earlier shape.
    cairo_new_path(cr);
    cairo_move_to(cr, cx, top);
    // The second control point lies straight above the end point (cx + r, cy), so the side arrives
    // vertically and runs into the arc without a kink. For the humidity drop (8, 10, 4.8, 1) the
    // control points are (9.68, 5.05) and (12.8, 7.36).
    cairo_curve_to(cr, cx + r * 0.35, top + (cy - top) * 0.45, cx + r, cy - r * 0.55, cx + r, cy);
    // With y growing downwards, the angles 0 to pi pass through the bottom, from the right side to
    // the left.
    cairo_arc(cr, cx, cy, r, 0, M_PI);
    // The first curve mirrored about cx, back up to the tip.
    cairo_curve_to(cr, cx - r, cy - r * 0.55, cx - r * 0.35, top + (cy - top) * 0.45, cx, top);
    cairo_close_path(cr);
}

// ---- Item icons (16 x 16) ----

void drawThermometer(cairo_t* cr) {
    roundedRect(cr, 6.5, 1.5, 4, 10, 2);
    // Without a new sub-path cairo would draw a line from the stem to the start of the bulb's
    // circle. Stem and bulb are filled and outlined together as one path.
    cairo_new_sub_path(cr);
    cairo_arc(cr, 8.5, 11.5, 3.5, 0, 2 * M_PI);
    fillOutlined(cr, kWhite);
    cairo_arc(cr, 8.5, 11.5, 2.5, 0, 2 * M_PI);
    set(cr, kTemp);
    cairo_fill(cr);
    // The column reaches down to y = 11, past the top of the red bulb at 11.5 - 2.5 = 9, so no gap
    // shows between them.
    cairo_rectangle(cr, 7.5, 5, 2, 6);
    cairo_fill(cr);
    set(cr, kOutline);
    // Subtracting 0.5 puts the marks on the whole pixel rows 3, 5 and 7.
    for (double y : {3.5, 5.5, 7.5}) {
        cairo_rectangle(cr, 11, y - 0.5, 2, 1);
        cairo_fill(cr);
    }
}

void drawHumidity(cairo_t* cr) {
    // The drop spans from its tip at y = 1 to 10 + 4.8 = 14.8, nearly the full height of the icon.
    dropPath(cr, 8, 10, 4.8, 1);
    fillOutlined(cr, kHum);
    // A highlight along the left side: the angles run from 99 to 225 degrees, clockwise on screen
    // from just left of the bottom to the upper left.
    cairo_arc(cr, 6.3, 10.3, 1.6, M_PI * 0.55, M_PI * 1.25);
    set(cr, kWhite, 0.9);
    cairo_set_line_width(cr, 1.2);
    cairo_stroke(cr);
}

void drawAnalog(cairo_t* cr) {
    roundedRect(cr, 1.5, 2.5, 13, 11, 2);
    fillOutlined(cr, kAnalog);
    cairo_move_to(cr, 3.2, 8);
    // One full sine period over the 9.6 units from 3.2 to 12.8, around y = 8. The sine is
    // subtracted because y grows downwards, so the wave rises first: at x = 5.6 the sine is 1 and
    // y is 5.4.
    for (double x = 3.2; x <= 12.8; x += 0.2) cairo_line_to(cr, x, 8 - 2.6 * std::sin((x - 3.2) / 9.6 * 2 * M_PI));
    set(cr, kWhite);
    cairo_set_line_width(cr, 1.4);
    cairo_stroke(cr);
}

void drawPressure(cairo_t* cr) {
    cairo_arc(cr, 8, 8.5, 6.5, 0, 2 * M_PI);
    fillOutlined(cr, kPressure);
    // The white face leaves a coloured ring between radius 4.8 and the outline at 6.5.
    cairo_arc(cr, 8, 8.5, 4.8, 0, 2 * M_PI);
    set(cr, kWhite);
    cairo_fill(cr);
    set(cr, kOutline);
    cairo_set_line_width(cr, 1);
    for (int i = 0; i <= 4; ++i) {
        // The five marks go from 135 degrees (lower left) over 270 (top, i = 2) to 405 (lower
        // right) in steps of 67.5, which leaves the gauge open at the bottom.
        const double a = M_PI * (0.75 + 0.375 * i);
        cairo_move_to(cr, 8 + 3.4 * std::cos(a), 8.5 + 3.4 * std::sin(a));
        cairo_line_to(cr, 8 + 4.6 * std::cos(a), 8.5 + 4.6 * std::sin(a));
    }
    // Each move_to began a sub-path of its own, so a single stroke paints the five separate marks.
    cairo_stroke(cr);
    set(cr, kTemp);
    cairo_set_line_width(cr, 1.4);
    cairo_move_to(cr, 8, 8.5);
    cairo_line_to(cr, 11, 6);
    cairo_stroke(cr);
    set(cr, kOutline);
    // The hub is painted after the needle and covers the end where it starts.
    cairo_arc(cr, 8, 8.5, 1.1, 0, 2 * M_PI);
    cairo_fill(cr);
}

void drawDewPoint(cairo_t* cr) {
    // Smaller than the humidity drop and moved left, which frees the right side for the beads.
    dropPath(cr, 6.5, 9.5, 4.2, 1.5);
    fillOutlined(cr, kDew);
    // Condensation beads beside the drop.
    for (auto [x, y, r] : {std::array<double, 3>{12.5, 5.5, 1.6}, {12.8, 10.5, 1.3}, {9.8, 14, 1.1}}) {
        cairo_arc(cr, x, y, r, 0, 2 * M_PI);
        // The thinner outline leaves some fill visible in the smallest bead, whose radius is 1.1.
        fillOutlined(cr, kDew, 0.8);
    }
    cairo_arc(cr, 5.2, 10, 1.3, M_PI * 0.55, M_PI * 1.25);
    set(cr, kWhite, 0.9);
    cairo_set_line_width(cr, 1.1);
    cairo_stroke(cr);
}

void drawNoUnit(cairo_t* cr) {
    cairo_arc(cr, 8, 8, 6.5, 0, 2 * M_PI);
    fillOutlined(cr, kNoUnit);
    // Stroked 1.3 wide, the ring covers radius 2.95 to 4.25; the dot below ends at 1.4, so a band
    // of the fill colour remains between them.
    cairo_arc(cr, 8, 8, 3.6, 0, 2 * M_PI);
    set(cr, kWhite);
    cairo_set_line_width(cr, 1.3);
    cairo_stroke(cr);
    cairo_arc(cr, 8, 8, 1.4, 0, 2 * M_PI);
    cairo_fill(cr);
}

// A round lamp: the input's state.
void drawInput(cairo_t* cr, Rgb lamp) {
    cairo_arc(cr, 8, 8, 6.5, 0, 2 * M_PI);
    fillOutlined(cr, mix(lamp, kOutline, 0.25));
    // The inner circle sits up and to the left of the outer one, so the bright spot is off centre
    // and the lamp looks lit from the upper left.
    cairo_pattern_t* glow = cairo_pattern_create_radial(6.5, 6.2, 0.5, 8, 8, 5.2);
    cairo_pattern_add_color_stop_rgb(glow, 0, mix(lamp, kWhite, 0.75).r, mix(lamp, kWhite, 0.75).g, mix(lamp, kWhite, 0.75).b);
    cairo_pattern_add_color_stop_rgb(glow, 1, lamp.r, lamp.g, lamp.b);
    // Radius 5 stays within the gradient's outer circle of 5.2 and inside the rim drawn at 6.5.
    cairo_arc(cr, 8, 8, 5, 0, 2 * M_PI);
    cairo_set_source(cr, glow);
    cairo_fill(cr);
    // The context holds its own reference to the pattern while it is the source, so this gives up
    // just the one from the creation.
    cairo_pattern_destroy(glow);
}

// A square switch with the power sign: the output's state.
void drawOutput(cairo_t* cr, Rgb body) {
    roundedRect(cr, 1.5, 1.5, 13, 13, 3);
    fillOutlined(cr, body);
    set(cr, kWhite);
    cairo_set_line_width(cr, 1.6);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    // The ring runs from -54 to 234 degrees and leaves a gap of 72 degrees centred on the top,
    // where the bar of the power sign goes through.
    cairo_arc(cr, 8, 8.6, 3.6, -M_PI * 0.3, M_PI * 1.3);
    cairo_stroke(cr);
    cairo_move_to(cr, 8, 3.8);
    cairo_line_to(cr, 8, 8);
    cairo_stroke(cr);
    // Back to cairo's default caps, since the padlock may be drawn next on the same context.
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
}

// A small padlock in the lower right corner over an output.
void drawPadlock(cairo_t* cr) {
    // The upper half circle, ending at y = 9.8. The body starts at 9.5 and is painted afterwards,
    // so it hides both ends of the shackle.
    cairo_arc(cr, 12, 9.8, 2, M_PI, 2 * M_PI);
    set(cr, kOutline);
    cairo_set_line_width(cr, 1.4);
    cairo_stroke(cr);
    roundedRect(cr, 8.5, 9.5, 7, 6, 1);
    fillOutlined(cr, {0xF5 / 255.0, 0xC8 / 255.0, 0x42 / 255.0}, 1);
    set(cr, kOutline);
    // The keyhole, centred on the body: 8.5 + 7 / 2 = 12.
    cairo_rectangle(cr, 11.5, 11.5, 1, 2);
    cairo_fill(cr);
}

// ---- Device pictures (48 x 48) ----

void warningBadge(cairo_t* cr) {
    // A triangle in the upper right corner of the 48 x 48 picture. The device drawings call this
    // last so that it lies over the housing, and so that the line join it sets affects nothing
    // after it.
    cairo_move_to(cr, 38, 1.5);
    cairo_line_to(cr, 46.5, 16.5);
    cairo_line_to(cr, 29.5, 16.5);
    cairo_close_path(cr);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    fillOutlined(cr, kRed, 1.2);
    set(cr, kWhite);
    // The exclamation mark is centred on the tip at x = 38: a bar down to y = 12, a gap, then a
    // dot from 13.2 to 14.8.
    cairo_rectangle(cr, 37.2, 6.5, 1.6, 5.5);
    cairo_fill(cr);
    cairo_rectangle(cr, 37.2, 13.2, 1.6, 1.6);
    cairo_fill(cr);
}

// Halcyr: a wall box with a display, status lamps and two sensor sockets on top.
void drawHalcyr(cairo_t* cr, bool alarm) {
    // The sockets reach down to y = 9.5 and the box starts at 8.5, so the box must be painted
    // after them to cover their lower ends.
    for (double x : {14.5, 29.5}) {
        roundedRect(cr, x, 3.5, 5, 6, 1);
        fillOutlined(cr, kBodyDark);
    }
    roundedRect(cr, 5.5, 8.5, 37, 36, 4);
    fillOutlined(cr, alarm ? mix(kBody, kRed, 0.25) : kBody, 1.4);
    roundedRect(cr, 10.5, 13.5, 27, 14, 2);
    fillOutlined(cr, kScreen);
    set(cr, kScreenText);
    for (int i = 0; i < 3; ++i) {
        // Three blocks at x = 14, 21 and 28; the last ends at 33, inside the display's right edge
        // at 37.5.
        roundedRect(cr, 14 + i * 7, 17, 5, 7, 1);
        cairo_fill(cr);
    }
    // The first lamp alone follows the alarm; the other two look the same in both states.
    const Rgb lamps[] = {alarm ? kRed : kGreen, kAnalog, kGreyLed};
    for (int i = 0; i < 3; ++i) {
        cairo_arc(cr, 14 + i * 6, 35, 2.2, 0, 2 * M_PI);
        fillOutlined(cr, lamps[i], 0.8);
    }
    set(cr, kOutline, 0.6);
    cairo_set_line_width(cr, 1);
    // The lines begin at x = 30, clear of the last lamp, which ends at 26 + 2.2 = 28.2 before its
    // outline.
    for (double y : {33.5, 36.5}) {
        cairo_move_to(cr, 30, y);
        cairo_line_to(cr, 37, y);
    }
    cairo_stroke(cr);
    if (alarm) warningBadge(cr);
}

// Tarvos: a rail module with terminal rows above and below and a lamp column.
void drawTarvos(cairo_t* cr, bool alarm) {
    roundedRect(cr, 9.5, 3.5, 29, 41, 3);
    fillOutlined(cr, alarm ? mix(kBody, kRed, 0.25) : kBody, 1.4);
    for (double y : {6.5, 37.5}) {
        roundedRect(cr, 12.5, y, 23, 5, 1);
        fillOutlined(cr, kBodyDark, 0.8);
        set(cr, kOutline);
        for (int i = 0; i < 5; ++i) {
            // The terminals lie at x = 15, 19.5, 24, 28.5 and 33, symmetrical about the strip's
            // centre at 24; y + 2.5 is the middle of the strip, which is 5 high.
            cairo_arc(cr, 15 + i * 4.5, y + 2.5, 1, 0, 2 * M_PI);
            cairo_fill(cr);
        }
    }
    roundedRect(cr, 13.5, 15.5, 14, 9, 1.5);
    fillOutlined(cr, kScreen);
    set(cr, kScreenText);
    cairo_rectangle(cr, 16, 18.5, 9, 3);
    cairo_fill(cr);
    const Rgb lamps[] = {alarm ? kRed : kGreen, kAnalog, kGreyLed, kGreyLed};
    for (int i = 0; i < 4; ++i) {
        // The column runs down from y = 17 to 30.5 beside the display, whose right edge is at
        // 27.5.
        cairo_arc(cr, 33, 17 + i * 4.5, 1.8, 0, 2 * M_PI);
        fillOutlined(cr, lamps[i], 0.8);
    }
    set(cr, kOutline, 0.6);
    cairo_set_line_width(cr, 1);
    cairo_move_to(cr, 14, 29.5);
    cairo_line_to(cr, 28, 29.5);
    cairo_move_to(cr, 14, 32.5);
    cairo_line_to(cr, 24, 32.5);
    cairo_stroke(cr);
    if (alarm) warningBadge(cr);
}

// Vessik: a round sensor hub with vent slots and an antenna.
void drawVessik(cairo_t* cr, bool alarm) {
    set(cr, kOutline);
    cairo_set_line_width(cr, 2);
    // The rod starts inside the housing, about 17.7 from its centre against a radius of 18.5, so
    // the housing painted later hides its foot.
    cairo_move_to(cr, 35, 13);
    cairo_line_to(cr, 40, 4);
    cairo_stroke(cr);
    cairo_arc(cr, 40, 4, 2, 0, 2 * M_PI);
    fillOutlined(cr, kBodyDark, 1);
    cairo_arc(cr, 23, 26, 18.5, 0, 2 * M_PI);
    fillOutlined(cr, alarm ? mix(kBody, kRed, 0.25) : kBody, 1.4);
    cairo_arc(cr, 23, 26, 12, 0, 2 * M_PI);
    fillOutlined(cr, kBodyDark, 1);
    set(cr, kOutline, 0.7);
    cairo_set_line_width(cr, 1.4);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    for (int i = -2; i <= 2; ++i) {
        // Half the chord of a circle of radius 9 at this height, which makes the slots follow a
        // round outline: 9 in the middle, about 8.4 and 6.3 further out. The offset must stay
        // below 9: i = 3 would give 81 - 92.16 and no real root.
        const double half = std::sqrt(81.0 - (i * 3.2) * (i * 3.2));
        // Each end is pulled in by 1.5, so the middle slot runs from x = 15.5 to 30.5.
        cairo_move_to(cr, 23 - half + 1.5, 26 + i * 3.2);
        cairo_line_to(cr, 23 + half - 1.5, 26 + i * 3.2);
    }
    cairo_stroke(cr);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    // The lamp sits on the rim, between the inner disc ending at y = 38 and the housing's edge at
    // 44.5.
    cairo_arc(cr, 23, 41, 1.8, 0, 2 * M_PI);
    fillOutlined(cr, alarm ? kRed : kGreen, 0.8);
    if (alarm) warningBadge(cr);
}

// ---- Hand pointer (32 x 32), index finger up; its hot spot is the fingertip (10, 1) ----

void drawHand(cairo_t* cr) {
    // The outline is one closed path, clockwise from the left side of the index finger; the order
    // of the segments matters, as each starts where the last one ended.
    cairo_new_path(cr);
    cairo_move_to(cr, 8.5, 16);
    cairo_line_to(cr, 8.5, 3.5);
    // cairo raises an end angle below the start by full turns, so pi to 0 becomes pi to 2 pi, over
    // the top. The fingertip's path peaks at y = 1.5, and its outline reaches 0.9.
    cairo_arc(cr, 10.5, 3.5, 2, M_PI, 0);
    cairo_line_to(cr, 12.5, 12);
    // The folded fingers are half circles of radius 2, their centres 4 apart at x = 14.5, 18.5 and
    // 22.5.
    cairo_arc(cr, 14.5, 12.5, 2, M_PI, 0);
    cairo_line_to(cr, 16.5, 13.5);
    cairo_arc(cr, 18.5, 13.5, 2, M_PI, 0);
    cairo_line_to(cr, 20.5, 14.5);
    cairo_arc(cr, 22.5, 15, 2, M_PI, 0);
    cairo_line_to(cr, 24.5, 23);
    cairo_curve_to(cr, 24.5, 27, 22, 29.5, 18, 29.5);
    cairo_line_to(cr, 13.5, 29.5);
    cairo_curve_to(cr, 11, 29.5, 9.5, 28, 8, 26);
    cairo_line_to(cr, 3.5, 19.5);
    // The thumb's rounded end, which then returns to the index finger at (8.5, 19); closing the
    // path draws the last piece up to (8.5, 16).
    cairo_curve_to(cr, 2.5, 18, 3.5, 16.3, 5, 16.5);
    cairo_curve_to(cr, 6.5, 16.7, 7.5, 17.5, 8.5, 19);
    cairo_close_path(cr);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    fillOutlined(cr, kWhite, 1.2, {0, 0, 0});
    set(cr, {0, 0, 0});
    cairo_set_line_width(cr, 1);
    for (double x : {12.5, 16.5, 20.5}) {
        // The first line starts at y = 12, where the side of the index finger ends; the others
        // start lower. The comparison with 12.5 is exact, as that value has an exact binary form.
        cairo_move_to(cr, x, x == 12.5 ? 12 : 14);
        cairo_line_to(cr, x, 19.5);
    }
    cairo_stroke(cr);
}

// ---- Files ----

struct Picture {
    // Also the name of the icon file, without its extension.
    std::string name;
    // Width and height in pixels. The drawings use pixel coordinates and are not scaled, so the
    // size has to match the grid a drawing was made for.
    int size;
    std::function<void(cairo_t*)> draw;
    bool grey = false;  // a grey variant: lifted luma of the drawing
    bool faded = false;  // disabled: grey and half transparent
};

// The caller owns the returned surface and must destroy it.
cairo_surface_t* render(const Picture& p) {
    // A new ARGB32 surface is fully transparent, so whatever the drawing leaves unpainted stays
    // see-through.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, p.size, p.size);
    cairo_t* cr = cairo_create(surface);
    p.draw(cr);
    // The context is finished before the tone is applied, because retone works on the surface
    // after drawing.
    cairo_destroy(cr);
    // Faded is tested first and wins over grey; a picture with neither flag is passed on as
    // Colour.
    artwork::retone(surface, p.faded ? artwork::Tone::Faded : p.grey ? artwork::Tone::Grey : artwork::Tone::Colour);
    return surface;
}

std::vector<Picture> bank() {
    using namespace std::placeholders;
    std::vector<Picture> pictures;
    // Adds a family's three pictures. The normal name is passed in full because it follows no
    // common pattern: two families end in NoAlarm, while the third is plain imgVessik.
    auto device = [&](const std::string& family, const std::string& normalName, void (*draw)(cairo_t*, bool)) {
        // The function pointer is captured by value: the stored function is called long after this
        // lambda's parameters are gone.
        pictures.push_back({normalName, 48, [draw](cairo_t* cr) { draw(cr, false); }});
        pictures.push_back({"img" + family + "Alarm", 48, [draw](cairo_t* cr) { draw(cr, true); }});
        // The last two values are grey = false and faded = true, so the disabled picture is the
        // normal drawing in the faded tone.
        pictures.push_back({"img" + family + "Disabled", 48, [draw](cairo_t* cr) { draw(cr, false); }, false, true});
    };
    device("Halcyr", "imgHalcyrNoAlarm", drawHalcyr);
    device("Tarvos", "imgTarvosNoAlarm", drawTarvos);
    device("Vessik", "imgVessik", drawVessik);
    // Adds a sensor icon in colour and its grey twin from the same drawing, so the two cannot
    // drift apart in shape.
    auto sensor = [&](const std::string& name, void (*draw)(cairo_t*)) {
        pictures.push_back({name, 16, draw});
        pictures.push_back({name + "Grey", 16, draw, true});
    };
    sensor("imgTemp", drawThermometer);
    sensor("imgHum", drawHumidity);
    sensor("imgAnalogico", drawAnalog);
    sensor("imgPressao", drawPressure);
    sensor("imgDewPoint", drawDewPoint);
    sensor("imgNoUnit", drawNoUnit);
    pictures.push_back({"imgInputGreen", 16, [](cairo_t* cr) { drawInput(cr, kGreen); }});
    pictures.push_back({"imgInputRed", 16, [](cairo_t* cr) { drawInput(cr, kRed); }});
    // The lamp is grey already; the grey flag also takes the colour out of the rim and outline.
    pictures.push_back({"imgInputGrey", 16, [](cairo_t* cr) { drawInput(cr, kGreyLed); }, true});
    pictures.push_back({"imgOutputGreen", 16, [](cairo_t* cr) { drawOutput(cr, kGreen); }});
    pictures.push_back({"imgOutputRed", 16, [](cairo_t* cr) { drawOutput(cr, kRed); }});
    pictures.push_back({"imgOutputGrey", 16, [](cairo_t* cr) { drawOutput(cr, kGreyLed); }, true});
    // The padlock has to come second, as it is painted over the corner of the switch.
    pictures.push_back({"imgOutputGreenLock", 16, [](cairo_t* cr) { drawOutput(cr, kGreen); drawPadlock(cr); }});
    pictures.push_back({"imgOutputRedLock", 16, [](cairo_t* cr) { drawOutput(cr, kRed); drawPadlock(cr); }});
    pictures.push_back({"imgHand", 32, drawHand});
    return pictures;
}

// Every picture at four times its size on a light background, for looking at them.
void writeContactSheet(const std::vector<Picture>& pictures, const std::string& path) {
    // 208 pixels: the largest picture at four times its size (192), plus a margin of 8 on either
    // side.
    constexpr int cell = 4 * 48 + 16;
    constexpr int columns = 6;
    // Rounds up, so a last row that is only partly filled still gets its space: 30 pictures give
    // (30 + 5) / 6 = 5 rows.
    const int rows = (static_cast<int>(pictures.size()) + columns - 1) / columns;
    cairo_surface_t* sheet = cairo_image_surface_create(CAIRO_FORMAT_RGB24, columns * cell, rows * cell);
    cairo_t* cr = cairo_create(sheet);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        cairo_surface_t* picture = render(pictures[i]);
        // Translation and scaling accumulate on the context, so each picture starts from the saved
        // state.
        cairo_save(cr);
        // Picture 7 lands in column 1 of row 1, at 208 + 8 = 216 in both directions.
        cairo_translate(cr, static_cast<double>(i % columns) * cell + 8, static_cast<double>(i / columns) * cell + 8);
        cairo_scale(cr, 4, 4);
        // The source is placed by the transformation in force now, so it has to be set after the
        // translate and scale.
        cairo_set_source_surface(cr, picture, 0, 0);
        // Each pixel becomes a plain 4 x 4 block instead of being smoothed. The filter belongs to
        // the source pattern, so it is set after the source.
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
        cairo_paint(cr);
        cairo_restore(cr);
        cairo_surface_destroy(picture);
    }
    cairo_destroy(cr);
    cairo_surface_write_to_png(sheet, path.c_str());
    cairo_surface_destroy(sheet);
}

}  // namespace

int main(int argc, char** argv) {
    const std::string folder = argc > 1 ? argv[1] : "resources/dravik";
    const std::vector<Picture> pictures = bank();
    // The first picture that cannot be written ends the run with exit code 1; icons written before
    // it stay in the folder, and no contact sheet is made.
    for (const Picture& p : pictures) {
        cairo_surface_t* surface = render(p);
        const bool ok = artwork::writeIcon(surface, folder + "/" + p.name + ".ico");
        // Released before the result is looked at, so the failing path frees it too.
        cairo_surface_destroy(surface);
        if (!ok) {
            std::fprintf(stderr, "cannot write %s/%s.ico\n", folder.c_str(), p.name.c_str());
            return 1;
        }
    }
    // The sheet is drawn afresh from the same list; as the second argument, its path can be given
    // only along with a folder.
    if (argc > 2) writeContactSheet(pictures, argv[2]);
    std::printf("%zu pictures written to %s\n", pictures.size(), folder.c_str());
    return 0;
}
