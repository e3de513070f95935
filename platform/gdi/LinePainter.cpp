// The text painter (LinePainter.h): a pango renderer whose glyphs are composited from masks at
// quarter-pixel offsets straight into the bitmap's pixels.
#include "platform/gdi/LinePainter.h"

#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-font.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace platform::gdi {
namespace {

// a / b rounded down, for b > 0 (glyphs may stand left of or above the bitmap).
std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
    // Plain division rounds towards zero, which would pull negative positions one step right or
    // down: -5 / 4 gives -1, while this gives -((5 + 3) / 4) = -2. Exact quotients such as -8 / 4
    // stay -2.
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

// Colour glyphs cannot be drawn as a mask filled with one ink, so glyphs() sends these fonts to
// pango. A font without a fontconfig pattern or the colour property counts as plain.
bool isColourFont(PangoFont* font) {
    if (!PANGO_IS_FC_FONT(font)) return false;
    FcPattern* pattern = pango_fc_font_get_pattern(PANGO_FC_FONT(font));
    FcBool colour = FcFalse;
    return pattern && FcPatternGetBool(pattern, FC_COLOR, 0, &colour) == FcResultMatch && colour;
}

// One paint's target: the surface through cairo (lines, boxes, colour glyphs) and its pixels
// through pixman (glyph masks), both clipped alike.
struct Painting {
    // Both references are borrowed and must outlive the painting.
    GlyphMasks& masks;
    const LinePainter::Target& target;
    cairo_t* cr = nullptr;
    pixman_image_t* pixels = nullptr;  // null where the surface's pixels cannot be reached
    // The text colour as a solid source; it stays null as long as pixels does.
    pixman_image_t* ink = nullptr;
    RECT bounds{0, 0, 0, 0};  // of the clip: glyphs wholly outside it are passed over

    Painting(GlyphMasks& m, const LinePainter::Target& t) : masks(m), target(t) {
        // Drawing that cairo still holds back has to reach the memory before pixman writes there
        // directly.
        cairo_surface_flush(target.surface);
        cr = cairo_create(target.surface);
        // The rectangles join into one path. With none the path is empty, and clipping to it shuts
        // out all drawing.
        for (const RECT& r : target.clip) cairo_rectangle(cr, r.left, r.top, r.right - r.left, r.bottom - r.top);
        cairo_clip(cr);
        cairo_set_source_rgb(cr, GetRValue(target.color) / 255.0, GetGValue(target.color) / 255.0,
                             GetBValue(target.color) / 255.0);
        openPixels();
    }
    ~Painting() {
        if (ink) pixman_image_unref(ink);
        if (pixels) pixman_image_unref(pixels);
        cairo_destroy(cr);
        // Cairo is told that the pixels changed behind its back, so it does not go on using stale
        // contents.
        cairo_surface_mark_dirty(target.surface);
    }
    Painting(const Painting&) = delete;
    Painting& operator=(const Painting&) = delete;

    void openPixels() {
        cairo_surface_t* surface = target.surface;
        // An empty clip leaves pixels null, and front() below needs at least one rectangle.
        if (target.clip.empty() || cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE) return;
        const cairo_format_t format = cairo_image_surface_get_format(surface);
        // These two formats have 32-bit pixels that pixman can address in the same layout; others
        // go through pango.
        if (format != CAIRO_FORMAT_ARGB32 && format != CAIRO_FORMAT_RGB24) return;
        // The image wraps the surface's own memory rather than a copy, so what is composited here
        // appears on the surface.
        pixels = pixman_image_create_bits(format == CAIRO_FORMAT_ARGB32 ? PIXMAN_a8r8g8b8 : PIXMAN_x8r8g8b8,
                                          cairo_image_surface_get_width(surface),
                                          cairo_image_surface_get_height(surface),
                                          reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(surface)),
                                          cairo_image_surface_get_stride(surface));
        if (!pixels) return;
        std::vector<pixman_box32_t> boxes;
        boxes.reserve(target.clip.size());
        // Starts from the first rectangle and grows to enclose the others.
        bounds = target.clip.front();
        for (const RECT& r : target.clip) {
            boxes.push_back(pixman_box32_t{r.left, r.top, r.right, r.bottom});
            bounds = RECT{std::min(bounds.left, r.left), std::min(bounds.top, r.top), std::max(bounds.right, r.right),
                          std::max(bounds.bottom, r.bottom)};
        }
        pixman_region32_t region;
        pixman_region32_init_rects(&region, boxes.data(), static_cast<int>(boxes.size()));
        pixman_image_set_clip_region32(pixels, &region);
        // The image has taken its own copy of the region, so this one can be released.
        pixman_region32_fini(&region);
        // Multiplying by 257 spreads 8 bits over 16 exactly: 255 becomes 65535 and 0x80 becomes
        // 0x8080.
        auto channel = [](BYTE value) { return static_cast<std::uint16_t>(value * 257); };
        const pixman_color_t colour{channel(GetRValue(target.color)), channel(GetGValue(target.color)),
                                    channel(GetBValue(target.color)), 0xFFFF};
        ink = pixman_image_create_solid_fill(&colour);
    }

    // The ink range is half open: the byte at inkEnd is not drawn.
    bool inks(int byte) const { return byte >= target.inkStart && byte < target.inkEnd; }
    bool wholeText() const { return target.inkStart <= 0 && target.inkEnd == INT_MAX; }

    // Draws the glyphs of one run with the origin of the first at (x, y), in pango units of
    // device space; `firstByte` is where the run's text starts, or -1 when it is not known.
    void glyphs(PangoFont* font, const PangoGlyphString* run, int firstByte, int x, int y) {
        // A null result here sends the whole run through pango; masks need reachable pixels, a
        // cairo font and plain glyphs.
        cairo_scaled_font_t* scaled = pixels && PANGO_IS_CAIRO_FONT(font) && !isColourFont(font)
                                          ? pango_cairo_font_get_scaled_font(PANGO_CAIRO_FONT(font))
                                          : nullptr;
        if (scaled && cairo_scaled_font_status(scaled) != CAIRO_STATUS_SUCCESS) scaled = nullptr;
        // The pen position is kept in 64 bits, so adding up widths in a long run does not
        // overflow.
        std::int64_t at = x;
        for (int i = 0; i < run->num_glyphs; ++i) {
            const PangoGlyphInfo& info = run->glyphs[i];
            const std::int64_t gx = at + info.geometry.x_offset;
            const std::int64_t gy = std::int64_t{y} + info.geometry.y_offset;
            // The pen moves on before the skip test, so glyphs that are not drawn still take up
            // their width and the rest keep their places.
            at += info.geometry.width;
            // log_clusters counts bytes from the start of the run, so firstByte turns it into a
            // position in the whole text.
            if (info.glyph == PANGO_GLYPH_EMPTY || (firstByte >= 0 && !inks(firstByte + run->log_clusters[i])))
                continue;
            // Characters the font lacks carry this flag instead of a real glyph index, so there is
            // no mask to look up for them.
            if (scaled && !(info.glyph & PANGO_GLYPH_UNKNOWN_FLAG)) {
                composite(scaled, info.glyph, gx, gy);
            } else {
                drawByPango(font, info, gx, gy);
            }
        }
    }

    void composite(cairo_scaled_font_t* font, PangoGlyph glyph, std::int64_t x, std::int64_t y) {
        // The nearest quarter pixel, then the pixel it lies in and the quarter within it.
        const std::int64_t quarters = floorDiv(x * GlyphMasks::kPhases + PANGO_SCALE / 2, PANGO_SCALE);
        const std::int64_t pixel = floorDiv(quarters, GlyphMasks::kPhases);
        const int phase = static_cast<int>(quarters - pixel * GlyphMasks::kPhases);
        // Vertically the glyph snaps to the nearest whole pixel; there is no phase for rows.
        const std::int64_t row = floorDiv(y + PANGO_SCALE / 2, PANGO_SCALE);
        const GlyphMasks::Mask& mask = masks.find(font, glyph, phase);
        if (!mask.image) return;
        // The mask's own offsets place its corner relative to the pixel of the glyph's origin.
        const std::int64_t left = pixel + mask.left;
        const std::int64_t top = row + mask.top;
        // The edges are half open, so a mask that merely touches the bounds is skipped. Inside
        // them the exact clip is left to the region set on the pixels.
        if (left >= bounds.right || left + mask.width <= bounds.left || top >= bounds.bottom ||
            top + mask.height <= bounds.top) {
            return;
        }
        // The ink is the source and the glyph's mask its coverage, so partly covered edge pixels
        // mix the text colour with what is already there.
        pixman_image_composite32(PIXMAN_OP_OVER, ink, mask.image, pixels, 0, 0, 0, 0, static_cast<int>(left),
                                 static_cast<int>(top), mask.width, mask.height);
    }

    // A box for a character the font lacks, or a colour glyph: as pango draws it, on a whole pixel.
    void drawByPango(PangoFont* font, const PangoGlyphInfo& info, std::int64_t x, std::int64_t y) {
        drawGlyphAsPango(cr, font, info, static_cast<double>(x) / PANGO_SCALE, static_cast<double>(y) / PANGO_SCALE);
    }
};

// The pango renderer that hands its glyphs to the painting it is drawing.
struct MaskRenderer {
    // Must stay the first member: GObject treats a pointer to this struct as a pointer to its
    // parent.
    PangoRenderer parent;
    // Borrowed, and set just for the length of one draw by Attached.
    Painting* painting;
};

struct MaskRendererClass {
    PangoRendererClass parent;
};

// Defines mask_renderer_get_type and registers the init and class_init functions below under these
// exact names.
G_DEFINE_TYPE(MaskRenderer, mask_renderer, PANGO_TYPE_RENDERER)

Painting& paintingOf(PangoRenderer* renderer) {
    return *reinterpret_cast<MaskRenderer*>(renderer)->painting;
}

void drawGlyphs(PangoRenderer* renderer, PangoFont* font, PangoGlyphString* glyphs, int x, int y) {
    // Without the item there is no text position, so -1 is passed and the ink range is not
    // applied.
    paintingOf(renderer).glyphs(font, glyphs, -1, x, y);
}

void drawGlyphItem(PangoRenderer* renderer, const char*, PangoGlyphItem* item, int x, int y) {
    // The item's offset is the byte where its text starts, which lets glyphs() compare each
    // cluster with the ink range.
    paintingOf(renderer).glyphs(item->item->analysis.font, item->glyphs, item->item->offset, x, y);
}

// Underlines and strike-outs, their ends on whole pixels as the text's cell is.
void drawRectangle(PangoRenderer* renderer, PangoRenderPart, int x, int y, int width, int height) {
    Painting& painting = paintingOf(renderer);
    // A line cannot be matched to bytes of the text, so it is left out when just a part is being
    // inked.
    if (!painting.wholeText()) return;
    const double left = std::round(static_cast<double>(x) / PANGO_SCALE);
    // Each end is rounded by itself, not the width, so neighbouring pieces meet without a gap: x =
    // 1500 and width = 3200 run from pixel 1 to pixel 5.
    const double right = std::round(static_cast<double>(x + width) / PANGO_SCALE);
    cairo_rectangle(painting.cr, left, static_cast<double>(y) / PANGO_SCALE, right - left,
                    static_cast<double>(height) / PANGO_SCALE);
    cairo_fill(painting.cr);
}

void drawTrapezoid(PangoRenderer* renderer, PangoRenderPart, double y1, double x11, double x21, double y2, double x12,
                   double x22) {
    Painting& painting = paintingOf(renderer);
    if (!painting.wholeText()) return;
    // Pango passes trapezoids in device units already, so nothing is divided by PANGO_SCALE. The
    // corners are visited around the outline; swapping the last two would cross the sides.
    cairo_move_to(painting.cr, x11, y1);
    cairo_line_to(painting.cr, x21, y1);
    cairo_line_to(painting.cr, x22, y2);
    cairo_line_to(painting.cr, x12, y2);
    cairo_close_path(painting.cr);
    cairo_fill(painting.cr);
}

void mask_renderer_init(MaskRenderer* self) {
    self->painting = nullptr;
}

void mask_renderer_class_init(MaskRendererClass* type) {
    PangoRendererClass* renderer = PANGO_RENDERER_CLASS(type);
    // Parts of the renderer that are not replaced here keep the behaviour inherited from
    // PangoRenderer.
    renderer->draw_glyphs = drawGlyphs;
    renderer->draw_glyph_item = drawGlyphItem;
    renderer->draw_rectangle = drawRectangle;
    renderer->draw_trapezoid = drawTrapezoid;
}

// Attaches a painting to the renderer for the length of one draw.
class Attached {
public:
    // The painting must outlive this object. In the paint methods it is declared first, so the
    // pointer is cleared before the painting is torn down.
    Attached(PangoRenderer* renderer, Painting& painting) : renderer_(reinterpret_cast<MaskRenderer*>(renderer)) {
        renderer_->painting = &painting;
    }
    ~Attached() { renderer_->painting = nullptr; }
    Attached(const Attached&) = delete;
    Attached& operator=(const Attached&) = delete;

private:
    MaskRenderer* renderer_;
};

}  // namespace

void drawGlyphAsPango(cairo_t* cr, PangoFont* font, const PangoGlyphInfo& glyph, double x, double y) {
    PangoGlyphString* single = pango_glyph_string_new();
    pango_glyph_string_set_size(single, 1);
    single->glyphs[0] = glyph;
    // The offsets are cleared because x and y already include them; glyphs() adds them before it
    // calls drawByPango.
    single->glyphs[0].geometry.x_offset = 0;
    single->glyphs[0].geometry.y_offset = 0;
    single->log_clusters[0] = 0;
    cairo_move_to(cr, x, y);
    pango_cairo_show_glyph_string(cr, font, single);
    pango_glyph_string_free(single);
}

// The renderer is made once and reused by each paint; this object holds the reference that the
// destructor gives back.
LinePainter::LinePainter() : renderer_(PANGO_RENDERER(g_object_new(mask_renderer_get_type(), nullptr))) {}

LinePainter::~LinePainter() {
    g_object_unref(renderer_);
}

void LinePainter::paintLine(const Target& target, PangoLayoutLine* line, int x, int baseline) {
    Painting painting(masks_, target);
    Attached attached(renderer_, painting);
    // Pango takes units of 1 / PANGO_SCALE pixel, and for a single line the y it wants is the
    // baseline.
    pango_renderer_draw_layout_line(renderer_, line, x * PANGO_SCALE, baseline * PANGO_SCALE);
}

void LinePainter::paintLayout(const Target& target, PangoLayout* layout, int x, int top) {
    Painting painting(masks_, target);
    Attached attached(renderer_, painting);
    // Here y is the top of the layout, and pango works out the baseline of each line from it.
    pango_renderer_draw_layout(renderer_, layout, x * PANGO_SCALE, top * PANGO_SCALE);
}

}  // namespace platform::gdi
