// Hinted glyph advances read with FreeType from the font files pango chose (GlyphAdvances.h).
#include "platform/gdi/GlyphAdvances.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_FONT_FORMATS_H
#include FT_OUTLINE_H
#include FT_SIZES_H
#include <pango/pangofc-font.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

namespace platform::gdi {
namespace {

// Pixel sizes of fonts, each with a table of up to a few thousand advances: more are made anew.
constexpr std::size_t kMaxTables = 64;
// The largest size whose advances are read hinted (the largest a font's table of device widths
// can hold).
constexpr long kMaxHintedPixels = 255;
constexpr std::int16_t kNotLoaded = INT16_MIN;
constexpr std::int16_t kUnreadable = -1;
// How far a letter's ink may pass its hinted advance before the face's hinted advances are left
// for its outlines' (three quarters of a pixel, in 1/64 pixel: beyond it, two such letters side by
// side visibly run into each other).
constexpr FT_Pos kOutgrown = 48;
// The letters that fill words, looked at to judge a face's hinted advances at a size.
constexpr char kSampleLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

// a / b rounded to the nearest whole number, for b > 0.
std::int64_t roundedQuotient(std::int64_t a, std::int64_t b) {
    return a >= 0 ? (a + b / 2) / b : -((-a + b / 2) / b);
}

}  // namespace

struct GlyphAdvances::Library {
    FT_Library freetype = nullptr;
    // Open faces by file and face index; null for a file that could not be opened.
    std::map<std::pair<std::string, int>, FT_Face> faces;

    Library() {
        if (FT_Init_FreeType(&freetype) != 0) freetype = nullptr;
    }
    ~Library() {
        for (auto& [key, face] : faces)
            if (face) FT_Done_Face(face);
        if (freetype) FT_Done_FreeType(freetype);
    }

    FT_Face face(const std::string& file, int index) {
        const auto key = std::make_pair(file, index);
        if (const auto found = faces.find(key); found != faces.end()) return found->second;
        FT_Face face = nullptr;
        if (!freetype || FT_New_Face(freetype, file.c_str(), index, &face) != 0) face = nullptr;
        // Only TrueType outlines carry the instructions the desktop system's widths come from;
        // the advances of a variable font depend on an instance this does not know.
        if (face && (std::strcmp(FT_Get_Font_Format(face), "TrueType") != 0 || FT_HAS_MULTIPLE_MASTERS(face))) {
            FT_Done_Face(face);
            face = nullptr;
        }
        faces.emplace(key, face);
        return face;
    }
};

struct GlyphAdvances::Table {
    // A glyph's advance as the instructions make it, in whole pixels, and its outline's own
    // advance, in pango units.
    struct Step {
        std::int16_t advance = kNotLoaded;
        std::int32_t linear = 0;
    };

    FT_Face face = nullptr;
    FT_Size size = nullptr;
    std::vector<Step> steps;  // by glyph index
    // Whether the instructions at this size squeeze letters into advances their outlines do not
    // fit (see outlinesOutgrowAdvances): the face then steps by its outlines' own advances.
    bool outlineAdvances = false;

    Table(FT_Face f, int pixels) : face(f), steps(static_cast<std::size_t>(f->num_glyphs)) {
        if (FT_New_Size(face, &size) != 0) {
            size = nullptr;
            return;
        }
        FT_Activate_Size(size);
        if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixels)) != 0) {
            FT_Done_Size(size);
            size = nullptr;
            return;
        }
        outlineAdvances = outlinesOutgrowAdvances();
    }
    ~Table() {
        if (size) FT_Done_Size(size);
    }
    Table(const Table&) = delete;
    Table& operator=(const Table&) = delete;

    // The glyph's step; its advance is kUnreadable when the font does not give it.
    Step step(PangoGlyph glyph) {
        if (!size || glyph >= steps.size()) return Step{kUnreadable, 0};
        Step& known = steps[glyph];
        if (known.advance == kNotLoaded) {
            FT_Activate_Size(size);
            // The monochrome target runs the font's instructions in full, horizontally too, as
            // bi-level rendering does; the autohinter never stands in for missing instructions.
            if (FT_Load_Glyph(face, glyph, FT_LOAD_TARGET_MONO | FT_LOAD_NO_AUTOHINT) == 0) {
                const FT_Pos hinted = std::min<FT_Pos>((face->glyph->advance.x + 32) >> 6, INT16_MAX);
                // 16.16 pixels to pango units (1/1024 of a pixel).
                const FT_Pos linear = std::min<FT_Pos>((face->glyph->linearHoriAdvance + 32) >> 6, INT32_MAX);
                known = Step{static_cast<std::int16_t>(hinted), static_cast<std::int32_t>(linear)};
            } else {
                known = Step{kUnreadable, 0};
            }
        }
        return known;
    }

    // The instructions of some faces narrow a letter's advance at a size and squeeze its outline to
    // match, as bi-level rendering draws it: DejaVu Sans gives "W" 7 pixels at 9 for an outline
    // 8.3 wide. Drawn unhinted in such a cell the outline reaches into its neighbour's ("WW"
    // overlap by 2 pixels); Liberation Sans at the designs' sizes keeps every letter's outline
    // within a fraction of a pixel of its hinted advance. So when any letter or digit at this
    // size is wider in ink than its hinted advance by more than kOutgrown, the face's hinted
    // advances are not ones its outlines can be drawn at.
    bool outlinesOutgrowAdvances() {
        for (const char* c = kSampleLetters; *c != '\0'; ++c) {
            const FT_UInt glyph = FT_Get_Char_Index(face, static_cast<FT_ULong>(static_cast<unsigned char>(*c)));
            if (glyph == 0) continue;
            const Step hinted = step(glyph);
            if (hinted.advance < 0) continue;
            FT_Activate_Size(size);
            if (FT_Load_Glyph(face, glyph, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0 ||
                face->glyph->format != FT_GLYPH_FORMAT_OUTLINE) {
                continue;
            }
            FT_BBox ink;
            FT_Outline_Get_CBox(&face->glyph->outline, &ink);
            if (ink.xMax - ink.xMin - FT_Pos{hinted.advance} * 64 > kOutgrown) return true;
        }
        return false;
    }
};

GlyphAdvances::GlyphAdvances() : library_(std::make_unique<Library>()) {}

GlyphAdvances::~GlyphAdvances() {
    tables_.clear();  // before the faces they size
}

GlyphAdvances::Table* GlyphAdvances::tableFor(PangoFont* font) {
    if (!font || !PANGO_IS_FC_FONT(font)) return nullptr;
    FcPattern* pattern = pango_fc_font_get_pattern(PANGO_FC_FONT(font));
    FcChar8* file = nullptr;
    int index = 0;
    double pixels = 0;
    FcBool embolden = FcFalse;
    if (!pattern || FcPatternGetString(pattern, FC_FILE, 0, &file) != FcResultMatch ||
        FcPatternGetDouble(pattern, FC_PIXEL_SIZE, 0, &pixels) != FcResultMatch) {
        return nullptr;
    }
    FcPatternGetInteger(pattern, FC_INDEX, 0, &index);
    FcPatternGetBool(pattern, FC_EMBOLDEN, 0, &embolden);
    // A bold made from the regular face is wider than the instructions say; a fractional size
    // has no whole-pixel grid to hint to; above kMaxHintedPixels the instructions move an advance
    // no further than rounding does.
    const long whole = std::lround(pixels);
    if (embolden || whole <= 0 || whole > kMaxHintedPixels || std::fabs(pixels - static_cast<double>(whole)) > 1e-6) {
        return nullptr;
    }
    auto key = std::make_tuple(std::string(reinterpret_cast<const char*>(file)), index, static_cast<int>(whole));
    if (const auto found = tables_.find(key); found != tables_.end()) return found->second.get();
    FT_Face face = library_->face(std::get<0>(key), index);
    if (!face) return nullptr;
    if (tables_.size() >= kMaxTables) tables_.clear();
    auto table = std::make_unique<Table>(face, static_cast<int>(whole));
    return tables_.emplace(std::move(key), std::move(table)).first->second.get();
}

void GlyphAdvances::apply(PangoLayout* layout) {
    // The lines of pango_layout_get_lines may have their glyph widths changed; the layout
    // measures them again afterwards.
    for (GSList* l = pango_layout_get_lines(layout); l; l = l->next) spread(static_cast<PangoLayoutLine*>(l->data));
}

// A line is as wide as its glyphs' hinted advances, and its outlines stand where their own
// advances put them, with what the instructions add to the line's width (or take from it) shared
// out evenly between its glyphs, so that every gap between two letters changes alike and the
// letters stand as evenly as the font's designer set them. Stepping each outline by its own
// hinted advance would leave it off-centre in its cell: Liberation's instructions widen "f" and
// "w" by a pixel or two, which showed as "Def rost" and "Dow n". The whole line is spread at once,
// so that a run cut off by an underline stands where it stands in the plain line. Each glyph
// keeps its exact place, to 1/1024 of a pixel, as the painter draws glyphs between pixels
// (LinePainter.h): starting each glyph on a whole pixel put a pixel more or less between some
// letters than between their neighbours ("Sire n", "param eters").
void GlyphAdvances::spread(PangoLayoutLine* line) {
    // What each glyph counts for, in pango units: its cell in the line's width (its hinted advance,
    // or its outline's advance in a face whose outlines outgrow the hinted ones) and its outline's
    // advance. Glyphs without a width of their own (marks, empty glyphs), in fonts not to hint or
    // that the font does not give keep what shaping gave them, in both.
    struct Count {
        PangoGlyphInfo* info;
        std::int64_t cell;
        std::int64_t linear;
    };
    std::vector<Count> counts;
    std::int64_t cellTotal = 0;
    std::int64_t linearTotal = 0;
    std::int64_t narrowest = INT64_MAX;
    bool hinting = false;
    for (GSList* r = line->runs; r; r = r->next) {
        const auto* run = static_cast<PangoGlyphItem*>(r->data);
        Table* table = tableFor(run->item->analysis.font);
        PangoGlyphString* glyphs = run->glyphs;
        for (int i = 0; i < glyphs->num_glyphs; ++i) {
            PangoGlyphInfo& info = glyphs->glyphs[i];
            if (info.geometry.width <= 0) continue;
            Count count{&info, info.geometry.width, info.geometry.width};
            if (table && !(info.glyph & PANGO_GLYPH_UNKNOWN_FLAG)) {
                if (const Table::Step step = table->step(info.glyph); step.advance >= 0) {
                    count.cell = table->outlineAdvances ? std::int64_t{step.linear} : std::int64_t{step.advance} * PANGO_SCALE;
                    count.linear = step.linear;
                    hinting = true;
                }
            }
            counts.push_back(count);
            cellTotal += count.cell;
            linearTotal += count.linear;
            narrowest = std::min(narrowest, count.linear);
        }
    }
    if (!hinting || linearTotal <= 0) return;
    // The line measures whole pixels, as the text calls give widths in pixels.
    const std::int64_t width = (cellTotal + PANGO_SCALE / 2) / PANGO_SCALE * PANGO_SCALE;
    const std::int64_t glyphs = static_cast<std::int64_t>(counts.size());
    // A share that would leave the narrowest glyph (a thin space) no room of its own gives way to
    // scaling every advance alike.
    const bool shared = narrowest * glyphs + (width - linearTotal) > 0;
    // Each glyph ends where its outline and those before it end, with their shares; placing the
    // running total rather than adding up rounded widths keeps the line's width exact.
    std::int64_t linearBefore = 0;
    std::int64_t start = 0;
    std::int64_t placed = 0;
    for (const Count& count : counts) {
        linearBefore += count.linear;
        ++placed;
        const std::int64_t end = shared ? linearBefore + roundedQuotient((width - linearTotal) * placed, glyphs)
                                        : roundedQuotient(width * linearBefore, linearTotal);
        count.info->geometry.width = static_cast<int>(end - start);
        start = end;
    }
}

}  // namespace platform::gdi
