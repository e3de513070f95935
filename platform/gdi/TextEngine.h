// Text layout and drawing on pango, for the font and text calls.
//
// One pango font map and context serve the process, with the layouts of the lines drawn last:
// the same captions are drawn again in every frame, and shaping them is most of a text call's
// cost. The layouts kept are bounded by the memory they hold, not by their number, since a line
// of 100,000 characters holds about 4 MB laid out; a line too large to keep lives until another
// line is laid out. pango objects are not made
// for use by several threads at once, and fontconfig under them keeps state that all threads
// share, so every call into either holds one process-wide lock (text is drawn by the user
// interface thread; the lock only matters when another thread measures or draws). Text is always
// set as plain text, never as markup. Settings that keep results alike from machine to machine: no
// hinting of outlines, lines as wide as the font's instructions make them, with the glyphs spaced
// evenly over that width to fractions of a pixel (GlyphAdvances.h) and drawn there
// (LinePainter.h), grey antialiasing.
#pragma once

#include <cairo.h>
#include <pango/pangocairo.h>

#include <climits>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <string_view>
#include <vector>

#include "platform/gdi/Font.h"
#include "platform/gdi/GlyphAdvances.h"
#include "platform/gdi/LinePainter.h"

namespace platform::gdi {

// Held around every call into pango and fontconfig.
std::recursive_mutex& textLibraryLock();

// A single line of text with an optional underlined byte range (the "&" prefix character).
struct TextLine {
    std::string_view utf8;
    int underlineStart = -1;  // byte offsets into utf8; -1 when nothing is underlined
    int underlineEnd = -1;
    // Drawing shows only the glyphs of the characters starting in this byte range, each where
    // the whole line puts it (lines under or through the text only with the whole line).
    int inkStart = 0;
    int inkEnd = INT_MAX;
};

class TextEngine {
public:
    // Lives as long as the process.
    static TextEngine& shared();

    // For loading fonts; used under textLibraryLock().
    PangoFontMap* fontMap() const { return fontMap_; }
    PangoContext* context() const { return context_; }

    // The advance width of a line in pixels.
    int width(const Font& font, const TextLine& line);
    int width(const Font& font, std::string_view utf8) { return width(font, TextLine{utf8}); }
    int width(const PangoFontDescription* description, std::string_view utf8);
    // The x position (pixels) at which each byte offset of `utf8` starts, for the offsets in
    // `offsets` (ascending); the end of the text is its width.
    std::vector<int> positions(const Font& font, std::string_view utf8, const std::vector<int>& offsets);

    // Draws the line with its baseline at `baseline` and its left edge at `x` (device pixels)
    // onto `surface`, clipped to `clip` (device rectangles).
    void drawLine(cairo_surface_t* surface, const std::vector<RECT>& clip, const Font& font,
                  const TextLine& line, int x, int baseline, COLORREF color);

    // What the layout cache holds, for tests and diagnostics.
    struct CacheUse {
        std::size_t layouts = 0;
        std::size_t bytes = 0;     // estimated heap bytes of the kept layouts
        std::uint64_t shaped = 0;  // lines laid out since the process started
    };
    CacheUse cacheUse();
    // At most this many bytes of layouts are kept; a layout of more than kMaxKeptLayoutBytes is
    // not kept at all (it would push out every caption for one line that is rarely drawn again).
    static constexpr std::size_t kCachedLayoutBytes = 4u << 20;
    static constexpr std::size_t kMaxKeptLayoutBytes = 1u << 20;

private:
    TextEngine();
    // Lays one line out with the font (its underline and strike-out included). The layout stays
    // valid until the next call that lays a line out; the caller holds the lock while using it.
    PangoLayout* layoutLine(const Font& font, const TextLine& line);

    // What a layout holds. The realisation is held, so that its address names it while cached.
    struct Content {
        std::shared_ptr<const RealisedFont> font;
        bool underline = false;
        bool strikeOut = false;
        std::string text;
        int underlineStart = -1;
        int underlineEnd = -1;
        bool operator==(const Content&) const = default;
    };
    struct ContentHash {
        std::size_t operator()(const Content& c) const;
    };
    struct CachedLayout {
        Content content;
        PangoLayout* layout;
        std::size_t bytes;
    };
    PangoLayout* newLayout(const Content& content);
    // The heap bytes a laid-out line holds with its cache entry.
    static std::size_t layoutBytes(PangoLayout* layout, const Content& content);
    void dropOldestLayout();

    PangoFontMap* fontMap_;
    PangoContext* context_;
    PangoLayout* scratch_;  // for measuring with a bare description
    GlyphAdvances advances_;
    LinePainter painter_;
    // Most recently used first; the index points into the list.
    std::list<CachedLayout> layouts_;
    std::unordered_map<Content, std::list<CachedLayout>::iterator, ContentHash> index_;
    std::size_t cachedBytes_ = 0;
    std::uint64_t shaped_ = 0;
    std::optional<CachedLayout> uncached_;  // the last line laid out, when too large to keep
};

}  // namespace platform::gdi
