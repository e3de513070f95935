// Coverage masks of glyphs at quarter-pixel horizontal offsets, for drawing text between pixels.
//
// Letters are placed to a fraction of a pixel (GlyphAdvances.h), but cairo draws a glyph only on
// whole pixels. Each glyph is therefore covered from its outline once for each quarter of a pixel
// it can start at, as cairo covers it at a whole pixel, and the mask kept, so that drawing text
// stays one composite per glyph. The masks kept are bounded by the heap they hold (pixels, images
// and the map's entries); when they pass the bound all are made anew as needed.
// Used under textLibraryLock().
#pragma once

#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <pixman.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <unordered_map>

namespace platform::gdi {

class GlyphMasks {
public:
    // Horizontal positions a glyph is drawn at within a pixel.
    static constexpr int kPhases = 4;
    // The kept masks hold at most this many bytes of the heap.
    static constexpr std::size_t kMaxBytes = 2u << 20;

    GlyphMasks() = default;
    ~GlyphMasks();
    GlyphMasks(const GlyphMasks&) = delete;
    GlyphMasks& operator=(const GlyphMasks&) = delete;

    // A glyph's coverage: `image` (a8) is laid with its top-left corner at (left, top) from the
    // pixel the glyph's origin falls in; null for a glyph without ink.
    struct Mask {
        pixman_image_t* image = nullptr;
        int left = 0;
        int top = 0;
        int width = 0;
        int height = 0;
    };

    // The mask of `glyph` of `font` with its origin `phase` quarters of a pixel right of a pixel's
    // left edge. Valid until the next call.
    const Mask& find(cairo_scaled_font_t* font, unsigned long glyph, int phase);

private:
    static Mask draw(cairo_scaled_font_t* font, unsigned long glyph, int phase);
    static std::optional<Mask> rasterise(cairo_scaled_font_t* font, unsigned long glyph, int phase);
    static std::optional<Mask> coverage(FT_GlyphSlot slot, int phase);
    static Mask fill(cairo_scaled_font_t* font, unsigned long glyph, int phase);
    void clear();

    // Each font is referenced while masks of it are kept, so that its address names it.
    struct FontMasks {
        cairo_scaled_font_t* font = nullptr;
        std::unordered_map<std::uint64_t, Mask> masks;  // by glyph and phase
    };
    std::unordered_map<cairo_scaled_font_t*, FontMasks> fonts_;
    std::size_t bytes_ = 0;
};

}  // namespace platform::gdi
