// Whole-pixel text widths as the desktop system's text calls measure them.
//
// Its text calls advance each glyph by the width the font's own instructions give it at the pixel
// size (bi-level hinting), not by the outline's advance rounded, and the form designs were laid
// out with those widths. The two differ at small sizes: Liberation Sans at 11 pixels (8.25
// points) has "E" 6 pixels wide and "m" 8 where their outlines advance 7.34 and 9.16, so a
// caption sized to its text on the desktop system came out wider than its label and wrapped.
// A line of text therefore takes the sum of its glyphs' hinted advances as its width, and its
// unhinted outlines are spaced evenly over it: each stands where its own advance puts it, with an
// even share of what the instructions add to the line or take from it, at a fraction of a pixel.
// A face whose instructions at a size squeeze letters into advances narrower than their outlines
// (DejaVu Sans, the face for other names and scripts, at some sizes) steps by its outlines' own
// advances instead, so that its letters do not run into each other. Used under
// textLibraryLock().
#pragma once

#include <pango/pango.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <tuple>

namespace platform::gdi {

class GlyphAdvances {
public:
    GlyphAdvances();
    ~GlyphAdvances();
    GlyphAdvances(const GlyphAdvances&) = delete;
    GlyphAdvances& operator=(const GlyphAdvances&) = delete;

    // Makes each line of the layout as wide as its glyphs' hinted advances, in whole pixels, with
    // its glyphs spaced by their outlines' advances (kerning goes, as the desktop system's text
    // calls do not kern).
    // Glyphs without a width of their own (marks, empty glyphs) and fonts that cannot be read
    // keep what shaping gave them.
    void apply(PangoLayout* layout);

private:
    struct Table;
    void spread(PangoLayoutLine* line);
    // The advances of one font file at one pixel size; null when the font is not one to hint.
    Table* tableFor(PangoFont* font);

    struct Library;
    std::unique_ptr<Library> library_;
    // By font file, face index and pixel size.
    std::map<std::tuple<std::string, int, int>, std::unique_ptr<Table>> tables_;
};

}  // namespace platform::gdi
