// Draws laid-out text onto the bitmaps of the drawing calls, each glyph where its line puts it.
//
// A line's glyphs stand at fractions of a pixel (GlyphAdvances.h); cairo would round each to a
// whole pixel and so set some letters a pixel closer than their neighbours. The painter is a pango
// renderer: pango walks the line as for any drawing (runs, underlines, strike-outs), and each
// glyph is composited from its mask at the nearest quarter pixel (GlyphMasks.h). Glyphs the font
// cannot give (drawn as boxes) and colour glyphs are left to pango's own drawing. Used under
// textLibraryLock().
#pragma once

#include <cairo.h>
#include <pango/pango.h>

#include <climits>
#include <vector>

#include "platform/base/WinTypes.h"
#include "platform/gdi/GlyphMasks.h"

namespace platform::gdi {

// Draws one glyph of `font` as pango draws it, with its origin at (x, y) in `cr`'s space (cairo
// puts it on a whole pixel); the glyph's own offsets are left out.
void drawGlyphAsPango(cairo_t* cr, PangoFont* font, const PangoGlyphInfo& glyph, double x, double y);

class LinePainter {
public:
    LinePainter();
    ~LinePainter();
    LinePainter(const LinePainter&) = delete;
    LinePainter& operator=(const LinePainter&) = delete;

    // Where and how a paint draws: an image surface, the device rectangles it may touch, the
    // colour, and the byte range of the text whose glyphs are drawn (lines under or through the
    // text are drawn only with the whole text).
    struct Target {
        cairo_surface_t* surface;
        const std::vector<RECT>& clip;
        COLORREF color;
        int inkStart = 0;
        int inkEnd = INT_MAX;
    };

    // Draws `line` with its left edge at `x` and its baseline at `baseline` (device pixels).
    void paintLine(const Target& target, PangoLayoutLine* line, int x, int baseline);
    // Draws every line of `layout` with its top-left corner at (x, top).
    void paintLayout(const Target& target, PangoLayout* layout, int x, int top);

private:
    PangoRenderer* renderer_;
    GlyphMasks masks_;
};

}  // namespace platform::gdi
