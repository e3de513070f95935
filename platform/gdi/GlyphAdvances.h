// Whole-pixel glyph advances as the desktop system's text calls step by them.
//
// Its text calls advance each glyph by the width the font's own instructions give it at the pixel
// size (bi-level hinting), not by the outline's advance rounded, and the form designs were laid
// out with those widths. The two differ at small sizes: Liberation Sans at 11 pixels (8.25
// points) has "E" 6 pixels wide and "m" 8 where their outlines advance 7.34 and 9.16, so a
// caption sized to its text on the desktop system came out wider than its label and wrapped. The outlines are still drawn unhinted, each in the middle of its hinted cell; only
// the steps between them follow the instructions. Used under textLibraryLock().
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

    // Sets the width of every glyph of the layout's runs to its hinted advance (kerning goes with
    // it, as the desktop system's text calls do not kern). Glyphs without a width of their own
    // (marks, empty glyphs) and fonts that cannot be read keep what shaping gave them.
    void apply(PangoLayout* layout);

private:
    struct Table;
    // The advances of one font file at one pixel size; null when the font is not one to hint.
    Table* tableFor(PangoFont* font);

    struct Library;
    std::unique_ptr<Library> library_;
    // By font file, face index and pixel size.
    std::map<std::tuple<std::string, int, int>, std::unique_ptr<Table>> tables_;
};

}  // namespace platform::gdi
