// The process's pango objects, its cache of laid-out lines, and the measuring and drawing of
// single text lines.
#include "platform/gdi/TextEngine.h"

#include <algorithm>
#include <cstdint>
#include <functional>

namespace platform::gdi {
namespace {

// The caller owns the result and must destroy it. Without outline hinting the glyphs keep their
// shape, while hinted metrics round the font's advances to whole pixels.
cairo_font_options_t* renderingOptions() {
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
    return options;
}

}  // namespace

// Recursive because width, positions and drawLine hold it while calling layoutLine, which takes it
// again; a plain mutex would deadlock there.
std::recursive_mutex& textLibraryLock() {
    static std::recursive_mutex lock;
    return lock;
}

TextEngine& TextEngine::shared() {
    static TextEngine* engine = new TextEngine;  // never destroyed: fonts may be used until exit
    return *engine;
}

TextEngine::TextEngine() {
    std::lock_guard lock(textLibraryLock());
    fontMap_ = pango_cairo_font_map_new();
    context_ = pango_font_map_create_context(fontMap_);
    cairo_font_options_t* options = renderingOptions();
    // Set before any layout is made from the context, so that scratch_ and the cached layouts
    // share these options. The context keeps its own copy, so ours can be destroyed right after.
    pango_cairo_context_set_font_options(context_, options);
    cairo_font_options_destroy(options);
    scratch_ = pango_layout_new(context_);
}

std::size_t TextEngine::ContentHash::operator()(const Content& c) const {
    std::size_t h = std::hash<std::string>{}(c.text);
    auto mix = [&h](std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
    mix(std::hash<const void*>{}(c.font.get()));
    mix(static_cast<std::size_t>(c.underline) | static_cast<std::size_t>(c.strikeOut) << 1);
    mix(static_cast<std::size_t>(c.underlineStart + 1) << 32 | static_cast<std::uint32_t>(c.underlineEnd + 1));
    return h;
}

// Shapes a new layout whose reference passes to the caller; layoutLine stores it either in the
// cache or in uncached_. Each call adds to shaped_, which therefore counts the lines found in
// neither place.
PangoLayout* TextEngine::newLayout(const Content& content) {
    PangoLayout* layout = pango_layout_new(context_);
    pango_layout_set_font_description(layout, content.font->description);
    pango_layout_set_text(layout, content.text.data(), static_cast<int>(content.text.size()));
    PangoAttrList* attributes = nullptr;
    // pango's attribute indices are byte offsets into the UTF-8 text, with the end exclusive. The
    // list takes ownership of each inserted attribute.
    auto add = [&](PangoAttribute* attribute, int start, int end) {
        if (!attributes) attributes = pango_attr_list_new();
        attribute->start_index = static_cast<guint>(start);
        attribute->end_index = static_cast<guint>(end);
        pango_attr_list_insert(attributes, attribute);
    };
    const int length = static_cast<int>(content.text.size());
    // An underlined font covers the whole line, so the separate range counts only otherwise. A
    // negative start or an empty range underlines nothing.
    if (content.underline) {
        add(pango_attr_underline_new(PANGO_UNDERLINE_SINGLE), 0, length);
    } else if (content.underlineStart >= 0 && content.underlineEnd > content.underlineStart) {
        add(pango_attr_underline_new(PANGO_UNDERLINE_SINGLE), content.underlineStart, content.underlineEnd);
    }
    if (content.strikeOut) add(pango_attr_strikethrough_new(TRUE), 0, length);
    pango_layout_set_attributes(layout, attributes);
    if (attributes) pango_attr_list_unref(attributes);
    // Must come after the setters above: changing text, font or attributes makes pango discard its
    // shaped lines, and the adjusted widths with them.
    advances_.apply(layout);
    ++shaped_;
    return layout;
}

std::size_t TextEngine::layoutBytes(PangoLayout* layout, const Content& content) {
    // The layout object with its line, attributes and hash entry; then what grows with the text:
    // the two copies of the key (list and index) and pango's copy, an attribute per character, and
    // each run's glyph string as allocated (glyph, geometry and cluster of each place).
    constexpr std::size_t kEntry = 768;
    constexpr std::size_t kRun = 128;
    std::size_t bytes = kEntry + 3 * content.text.size() +
                        (static_cast<std::size_t>(pango_layout_get_character_count(layout)) + 1) * sizeof(PangoLogAttr);
    for (GSList* l = pango_layout_get_lines_readonly(layout); l; l = l->next) {
        for (GSList* r = static_cast<PangoLayoutLine*>(l->data)->runs; r; r = r->next) {
            const PangoGlyphString* glyphs = static_cast<PangoGlyphItem*>(r->data)->glyphs;
            bytes += kRun + static_cast<std::size_t>(glyphs->space) * (sizeof(PangoGlyphInfo) + sizeof(gint));
        }
    }
    return bytes;
}

// Needs a non-empty cache. The reference points into the list node, whose content is also the key
// for erasing the index entry, so pop_back has to come last.
void TextEngine::dropOldestLayout() {
    CachedLayout& oldest = layouts_.back();
    index_.erase(oldest.content);
    g_object_unref(oldest.layout);
    cachedBytes_ -= oldest.bytes;
    layouts_.pop_back();
}

TextEngine::CacheUse TextEngine::cacheUse() {
    std::lock_guard lock(textLibraryLock());
    return CacheUse{layouts_.size(), cachedBytes_, shaped_};
}

// Returns a borrowed layout for the line, shaping it only if neither the cache nor uncached_ has
// it. Callers must not unref it and must hold the lock while using it, since a later call may drop
// it.
PangoLayout* TextEngine::layoutLine(const Font& font, const TextLine& line) {
    std::lock_guard lock(textLibraryLock());
    Content wanted{font.realised(),        font.underline(),    font.strikeOut(),
                   std::string(line.utf8), line.underlineStart, line.underlineEnd};
    if (const auto found = index_.find(wanted); found != index_.end()) {
        // Moves the entry to the front, so that the back stays the least recently used one. splice
        // keeps list iterators valid, so the index needs no update.
        layouts_.splice(layouts_.begin(), layouts_, found->second);
        return found->second->layout;
    }
    // A line too large to keep is measured and then drawn: the second call finds it here.
    if (uncached_) {
        if (uncached_->content == wanted) return uncached_->layout;
        g_object_unref(uncached_->layout);
        uncached_.reset();
    }
    PangoLayout* layout = newLayout(wanted);
    const std::size_t bytes = layoutBytes(layout, wanted);
    if (bytes > kMaxKeptLayoutBytes) {
        uncached_ = CachedLayout{std::move(wanted), layout, bytes};
        return layout;
    }
    while (!layouts_.empty() && cachedBytes_ + bytes > kCachedLayoutBytes) dropOldestLayout();
    layouts_.push_front(CachedLayout{wanted, layout, bytes});
    cachedBytes_ += bytes;
    index_.emplace(std::move(wanted), layouts_.begin());
    return layout;
}

int TextEngine::width(const Font& font, const TextLine& line) {
    std::lock_guard lock(textLibraryLock());
    PangoRectangle logical;
    pango_layout_get_pixel_extents(layoutLine(font, line), nullptr, &logical);
    return logical.width;
}

// Measures with the one scratch layout, bypassing the cache. The lock must be held until the
// extents are read, because another call overwrites the text.
int TextEngine::width(const PangoFontDescription* description, std::string_view utf8) {
    std::lock_guard lock(textLibraryLock());
    pango_layout_set_font_description(scratch_, description);
    pango_layout_set_text(scratch_, utf8.data(), static_cast<int>(utf8.size()));
    advances_.apply(scratch_);
    PangoRectangle logical;
    pango_layout_get_pixel_extents(scratch_, nullptr, &logical);
    return logical.width;
}

std::vector<int> TextEngine::positions(const Font& font, std::string_view utf8,
                                       const std::vector<int>& offsets) {
    std::lock_guard lock(textLibraryLock());
    PangoLayout* layout = layoutLine(font, TextLine{utf8});
    std::vector<int> result;
    result.reserve(offsets.size());
    // Cluster starts in text order with their x positions; an offset inside a cluster takes the
    // cluster's start. Read from the glyph strings, since the layout's iterator would measure the
    // line's extents again on every call (the glyph widths were set after shaping, so pango keeps
    // no extents of the line).
    std::vector<std::pair<int, int>> clusters;
    for (GSList* l = pango_layout_get_lines_readonly(layout); l; l = l->next) {
        int x = 0;
        for (GSList* r = static_cast<PangoLayoutLine*>(l->data)->runs; r; r = r->next) {
            const auto* run = static_cast<PangoGlyphItem*>(r->data);
            const PangoGlyphString* glyphs = run->glyphs;
            x += run->start_x_offset;
            for (int i = 0; i < glyphs->num_glyphs; ++i) {
                // Several glyphs can belong to one cluster; only the first of them records a
                // start. log_clusters is relative to the run's item, so the item's offset is
                // added. x is summed in pango units and rounded only when stored, so rounding
                // errors do not add up.
                if (i == 0 || glyphs->log_clusters[i] != glyphs->log_clusters[i - 1])
                    clusters.emplace_back(run->item->offset + glyphs->log_clusters[i], PANGO_PIXELS(x));
                x += glyphs->glyphs[i].geometry.width;
            }
            x += run->end_x_offset;
        }
    }
    // Runs and glyphs come in visual order, so right-to-left text yields falling byte offsets; the
    // search below needs them rising.
    std::sort(clusters.begin(), clusters.end());
    PangoRectangle extents;
    pango_layout_get_pixel_extents(layout, nullptr, &extents);
    for (int offset : offsets) {
        if (offset >= static_cast<int>(utf8.size())) {
            result.push_back(extents.width);
            continue;
        }
        // INT32_MAX makes the search pass a cluster that starts exactly at offset. With clusters
        // (0, 0), (1, 7) and (3, 15), offset 2 stops at (3, 15) and the one before it gives 7.
        auto next = std::upper_bound(clusters.begin(), clusters.end(), std::make_pair(offset, INT32_MAX));
        result.push_back(next == clusters.begin() ? 0 : std::prev(next)->second);
    }
    return result;
}

void TextEngine::drawLine(cairo_surface_t* surface, const std::vector<RECT>& clip, const Font& font,
                          const TextLine& line, int x, int baseline, COLORREF color) {
    if (clip.empty() || line.utf8.empty()) return;
    std::lock_guard lock(textLibraryLock());
    PangoLayout* layout = layoutLine(font, line);
    // Colour, clip and ink range are not part of the cache key, so one layout serves drawings that
    // differ only in these.
    const LinePainter::Target target{surface, clip, color, line.inkStart, line.inkEnd};
    if (pango_layout_get_line_count(layout) == 1) {
        // Drawn at its baseline without the layout's iterator, which would measure the line again.
        painter_.paintLine(target, pango_layout_get_line_readonly(layout, 0), x, baseline);
    } else {
        // Here the layout is placed by its top. With baseline 20 and the layout's first baseline
        // 12 pixels down, the top is at 8.
        painter_.paintLayout(target, layout, x, baseline - PANGO_PIXELS(pango_layout_get_baseline(layout)));
    }
}

}  // namespace platform::gdi
