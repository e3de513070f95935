// Hinted glyph advances read with FreeType from the font files pango chose (GlyphAdvances.h).
#include "platform/gdi/GlyphAdvances.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_FONT_FORMATS_H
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
    // Where a glyph steps to, in whole pixels: the hinted advance, and how far the unhinted
    // outline moves right to stand in the middle of a cell that hinting widened (left when it
    // narrowed), as hinted outlines fill their cells.
    struct Step {
        std::int16_t advance = kNotLoaded;
        std::int16_t shift = 0;
    };

    FT_Face face = nullptr;
    FT_Size size = nullptr;
    std::vector<Step> steps;  // by glyph index

    Table(FT_Face f, int pixels) : face(f), steps(static_cast<std::size_t>(f->num_glyphs)) {
        if (FT_New_Size(face, &size) != 0) {
            size = nullptr;
            return;
        }
        FT_Activate_Size(size);
        if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixels)) != 0) {
            FT_Done_Size(size);
            size = nullptr;
        }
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
                const FT_Pos unhinted = std::min<FT_Pos>((face->glyph->linearHoriAdvance + 0x8000) >> 16, INT16_MAX);
                known = Step{static_cast<std::int16_t>(hinted), static_cast<std::int16_t>((hinted - unhinted) / 2)};
            } else {
                known = Step{kUnreadable, 0};
            }
        }
        return known;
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
    for (GSList* l = pango_layout_get_lines(layout); l; l = l->next) {
        const auto* line = static_cast<PangoLayoutLine*>(l->data);
        for (GSList* r = line->runs; r; r = r->next) {
            const auto* run = static_cast<PangoGlyphItem*>(r->data);
            Table* table = tableFor(run->item->analysis.font);
            if (!table) continue;
            PangoGlyphString* glyphs = run->glyphs;
            for (int i = 0; i < glyphs->num_glyphs; ++i) {
                PangoGlyphInfo& info = glyphs->glyphs[i];
                if (info.geometry.width <= 0 || (info.glyph & PANGO_GLYPH_UNKNOWN_FLAG)) continue;
                const Table::Step step = table->step(info.glyph);
                if (step.advance < 0) continue;
                info.geometry.width = step.advance * PANGO_SCALE;
                info.geometry.x_offset += step.shift * PANGO_SCALE;
            }
        }
    }
}

}  // namespace platform::gdi
