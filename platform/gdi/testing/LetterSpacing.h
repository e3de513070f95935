// How evenly the letters of a line are set, as the text calls draw it and as pango sets the same
// line on its own, for tests that hold the first to the second.
//
// Each letter's ink is told apart from its neighbours' by drawing it alone where the line puts it
// (the rest of the line laid out but not inked), so letters that reach into each other still
// measure apart. Between each two letters that stand side by side (no space or other character
// without ink between them) the spacing gives the gap between their ink, from the right edge of
// the first to the left edge of the second, to a fraction of a pixel (an edge column's coverage
// places the edge within it; negative where the two reach over each other), and the ink they
// share, pixel by pixel. Pango's setting is its own layout of the line in the same font with the
// text engine's font options, each glyph drawn where pango puts it.
//
// A line is set as evenly as pango sets it when the gaps vary by at most half a pixel more than
// pango's do (pango itself, placing each glyph on a whole pixel, lets them vary by about a pixel;
// starting each letter on a whole pixel over a line spread to the instructions' width made ours
// vary by up to a pixel more: "Sire n", "param eters"), and no two neighbours share more than
// half a pixel of ink where pango's do not (they run together).
#pragma once

#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gdi/Font.h"
#include "platform/gdi/LinePainter.h"
#include "platform/gdi/TextEngine.h"

namespace platform::gdi::testing {

struct LetterSpacing {
    std::vector<double> gaps;    // pixels between neighbours' ink
    std::vector<double> shared;  // ink neighbours have in common, in pixels of full coverage
    std::vector<std::string> pairs;

    double spread() const {
        if (gaps.empty()) return 0;
        const auto [narrowest, widest] = std::minmax_element(gaps.begin(), gaps.end());
        return *widest - *narrowest;
    }
};

namespace detail {

// The coverage (0 to 1) of one letter drawn alone, by pixel.
struct Ink {
    int width = 0;
    int height = 0;
    std::vector<double> coverage;

    explicit Ink(cairo_surface_t* surface) {
        cairo_surface_flush(surface);
        width = cairo_image_surface_get_width(surface);
        height = cairo_image_surface_get_height(surface);
        const int stride = cairo_image_surface_get_stride(surface);
        const unsigned char* data = cairo_image_surface_get_data(surface);
        coverage.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
        for (int y = 0; y < height; ++y) {
            const auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
            for (int x = 0; x < width; ++x) coverage[index(x, y)] = (row[x] >> 24) / 255.0;
        }
    }
    std::size_t index(int x, int y) const {
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x);
    }
    double column(int x) const {
        double most = 0;
        for (int y = 0; y < height; ++y) most = std::max(most, coverage[index(x, y)]);
        return most;
    }
    bool empty() const {
        return std::none_of(coverage.begin(), coverage.end(), [](double c) { return c > 0; });
    }
    // The ink's left and right edges: a partly covered edge column holds the edge inside it.
    double left() const {
        for (int x = 0; x < width; ++x)
            if (const double c = column(x); c > 0) return x + 1 - c;
        return width;
    }
    double right() const {
        for (int x = width - 1; x >= 0; --x)
            if (const double c = column(x); c > 0) return x + c;
        return 0;
    }
    double sharedWith(const Ink& other) const {
        double sum = 0;
        for (std::size_t i = 0; i < coverage.size(); ++i) sum += std::min(coverage[i], other.coverage[i]);
        return sum;
    }
};

// Byte ranges of the characters of `utf8`.
inline std::vector<std::pair<int, int>> characters(std::string_view utf8) {
    std::vector<std::pair<int, int>> result;
    for (int i = 0; i < static_cast<int>(utf8.size());) {
        int end = i + 1;
        while (end < static_cast<int>(utf8.size()) && (static_cast<unsigned char>(utf8[end]) & 0xC0) == 0x80) ++end;
        result.emplace_back(i, end);
        i = end;
    }
    return result;
}

// The spacing of the letters, each drawn alone by `drawLetter(surface, start, end)`.
template <typename DrawLetter>
LetterSpacing measure(std::string_view utf8, int width, int height, DrawLetter drawLetter) {
    LetterSpacing spacing;
    std::optional<Ink> previous;  // the character before, when it has ink
    std::string previousName;
    for (const auto& [start, end] : characters(utf8)) {
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
        drawLetter(surface, start, end);
        Ink ink(surface);
        cairo_surface_destroy(surface);
        if (ink.empty()) {
            previous.reset();
            continue;
        }
        const std::string name(utf8.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start)));
        if (previous) {
            spacing.gaps.push_back(ink.left() - previous->right());
            spacing.shared.push_back(previous->sharedWith(ink));
            spacing.pairs.push_back(previousName + name);
        }
        previous = std::move(ink);
        previousName = name;
    }
    return spacing;
}

// Room around the line for ink that passes its cell.
inline int margin(const Font& font) {
    return font.metrics().height;
}

}  // namespace detail

// The letters of `utf8` as the text engine sets and draws them.
inline LetterSpacing ourSpacing(const Font& font, std::string_view utf8) {
    TextEngine& engine = TextEngine::shared();
    const int margin = detail::margin(font);
    const int width = engine.width(font, utf8) + 2 * margin;
    const int height = font.metrics().height + 2 * margin;
    const std::vector<RECT> clip{RECT{0, 0, width, height}};
    return detail::measure(utf8, width, height, [&](cairo_surface_t* surface, int start, int end) {
        engine.drawLine(surface, clip, font, TextLine{utf8, -1, -1, start, end}, margin, margin + font.metrics().ascent,
                        0);
    });
}

// The letters of `utf8` as pango sets them by itself, with the engine's font options.
inline LetterSpacing pangoSpacing(const Font& font, std::string_view utf8) {
    std::lock_guard lock(textLibraryLock());
    TextEngine& engine = TextEngine::shared();
    PangoContext* context = pango_font_map_create_context(engine.fontMap());
    pango_cairo_context_set_font_options(context, pango_cairo_context_get_font_options(engine.context()));
    PangoLayout* layout = pango_layout_new(context);
    pango_layout_set_font_description(layout, font.description());
    pango_layout_set_text(layout, utf8.data(), static_cast<int>(utf8.size()));
    PangoRectangle logical;
    pango_layout_get_pixel_extents(layout, nullptr, &logical);
    const int margin = detail::margin(font);
    const int width = logical.width + 2 * margin;
    const int height = font.metrics().height + 2 * margin;
    PangoLayoutLine* line = pango_layout_get_line_readonly(layout, 0);
    LetterSpacing spacing = detail::measure(utf8, width, height, [&](cairo_surface_t* surface, int start, int end) {
        cairo_t* cr = cairo_create(surface);
        cairo_set_source_rgb(cr, 0, 0, 0);
        int x = 0;
        for (GSList* r = line->runs; r; r = r->next) {
            const auto* run = static_cast<PangoGlyphItem*>(r->data);
            for (int i = 0; i < run->glyphs->num_glyphs; ++i) {
                const PangoGlyphInfo& info = run->glyphs->glyphs[i];
                const int byte = run->item->offset + run->glyphs->log_clusters[i];
                if (byte >= start && byte < end) {
                    drawGlyphAsPango(cr, run->item->analysis.font, info,
                                     margin + static_cast<double>(x + info.geometry.x_offset) / PANGO_SCALE,
                                     margin + font.metrics().ascent +
                                         static_cast<double>(info.geometry.y_offset) / PANGO_SCALE);
                }
                x += info.geometry.width;
            }
        }
        cairo_destroy(cr);
    });
    g_object_unref(layout);
    g_object_unref(context);
    return spacing;
}

// What keeps `utf8` in `font` from being set as evenly as pango sets it: one line per fault.
inline std::vector<std::string> lessEvenThanPango(const Font& font, std::string_view utf8) {
    constexpr double kMoreUneven = 0.5;
    constexpr double kTouching = 0.5;
    const LetterSpacing ours = ourSpacing(font, utf8);
    const LetterSpacing pango = pangoSpacing(font, utf8);
    const auto describe = [](const LetterSpacing& spacing) {
        std::string text;
        for (std::size_t i = 0; i < spacing.gaps.size(); ++i) {
            char pair[96];
            std::snprintf(pair, sizeof pair, " %s %.2f/%.2f", spacing.pairs[i].c_str(), spacing.gaps[i],
                          spacing.shared[i]);
            text += pair;
        }
        return text;
    };
    const std::string both = "\n  ours (gap/shared ink): " + describe(ours) + "\n  pango's:" + describe(pango);
    std::vector<std::string> faults;
    if (ours.pairs != pango.pairs) return {"the letters with ink differ from pango's" + both};
    if (ours.spread() > pango.spread() + kMoreUneven) {
        faults.push_back("gaps vary by " + std::to_string(ours.spread()) + " pixels, pango's by " +
                         std::to_string(pango.spread()) + both);
    }
    for (std::size_t i = 0; i < ours.shared.size(); ++i) {
        if (pango.shared[i] <= kTouching && ours.shared[i] > kTouching)
            faults.push_back("\"" + ours.pairs[i] + "\" run together" + both);
    }
    return faults;
}

}  // namespace platform::gdi::testing
