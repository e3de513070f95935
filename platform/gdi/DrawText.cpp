// DrawTextW, DrawTextA and ExtTextOutW: the platform's text-drawing rules over pango.
//
// DrawText rules:
// - Prefix: unless DT_NOPREFIX, "&&" shows one "&" and "&x" shows x underlined (the last such
//   character when there are several); a lone "&" at the end is dropped.
// - Lines: CR, LF and CR LF end a line, except with DT_SINGLELINE, where they are dropped.
//   DT_WORDBREAK breaks lines between words (at spaces) where the next word would pass the
//   rectangle's right edge; the spaces at a break are not drawn, and a word wider than the
//   rectangle stands alone on its line, unbroken.
// - Every line is as high as the font's cell (TEXTMETRIC tmHeight). DT_LEFT, DT_CENTER and
//   DT_RIGHT place each line; DT_VCENTER and DT_BOTTOM place a single line vertically.
// - The text is clipped to the rectangle unless DT_NOCLIP is given. DT_END_ELLIPSIS shortens a
//   line that does not fit and ends it with "...".
// - DT_CALCRECT draws nothing: the rectangle's right edge becomes left + the widest line and its
//   bottom top + the lines' height (an empty text gives an empty rectangle).
// - The background behind each line is filled with the background colour in OPAQUE mode only.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/gdi/Gdi.h"
#include "platform/gdi/Raster.h"
#include "platform/gdi/TextEngine.h"
#include "platform/text/CodePage.h"

using namespace platform::gdi;

namespace {

constexpr char kEllipsis[] = "...";

// Length in bytes of the UTF-8 character that starts with `lead`.
int utf8Length(unsigned char lead) {
    if (lead < 0xC0) return 1;
    if (lead < 0xE0) return 2;
    if (lead < 0xF0) return 3;
    return 4;
}

int characterEnd(const std::string& text, int at) {
    return std::min(static_cast<int>(text.size()), at + utf8Length(static_cast<unsigned char>(text[at])));
}

struct PreparedText {
    std::string text;
    int underline = -1;  // byte offset of the underlined character, or -1
};

PreparedText prepare(std::string_view input, UINT format) {
    const bool prefixes = !(format & DT_NOPREFIX);
    const bool singleLine = format & DT_SINGLELINE;
    PreparedText out;
    out.text.reserve(input.size());
    for (std::size_t i = 0; i < input.size(); ++i) {
        const char c = input[i];
        if (singleLine && (c == '\r' || c == '\n')) continue;
        if (prefixes && c == '&') {
            if (i + 1 < input.size() && input[i + 1] == '&') {
                out.text += '&';
                ++i;
            } else if (i + 1 < input.size()) {
                out.underline = static_cast<int>(out.text.size());
            }
            continue;
        }
        out.text += c;
    }
    if (out.underline >= static_cast<int>(out.text.size())) out.underline = -1;
    return out;
}

struct Line {
    int start;  // byte range in the prepared text
    int end;
    int width = 0;
    std::string shown{};  // the text drawn (shortened with DT_END_ELLIPSIS)
    int underlineStart = -1;
    int underlineEnd = -1;
};

bool isSpace(char c) {
    return c == ' ' || c == '\t';
}

// Greedy word wrapping of one paragraph [start, end) of `text`.
void wrapParagraph(const Font& font, const std::string& text, int start, int end, int maxWidth,
                   std::vector<Line>& lines) {
    struct Word {
        int start, end;
    };
    std::vector<Word> words;
    for (int i = start; i < end;) {
        while (i < end && isSpace(text[i])) ++i;
        if (i >= end) break;
        const int wordStart = i;
        while (i < end && !isSpace(text[i])) ++i;
        words.push_back({wordStart, i});
    }
    if (words.empty()) {
        lines.push_back(Line{start, end});
        return;
    }
    std::vector<int> offsets;
    offsets.push_back(0);
    for (const Word& w : words) {
        offsets.push_back(w.start - start);
        offsets.push_back(w.end - start);
    }
    std::sort(offsets.begin(), offsets.end());
    offsets.erase(std::unique(offsets.begin(), offsets.end()), offsets.end());
    const std::string_view paragraph(text.data() + start, static_cast<std::size_t>(end - start));
    const std::vector<int> xs = TextEngine::shared().positions(font, paragraph, offsets);
    auto x = [&](int at) {
        const auto it = std::lower_bound(offsets.begin(), offsets.end(), at - start);
        return xs[static_cast<std::size_t>(it - offsets.begin())];
    };

    int lineStart = start;
    int lineEnd = -1;
    for (const Word& w : words) {
        if (lineEnd < 0 || x(w.end) - x(lineStart) <= maxWidth) {
            lineEnd = w.end;
            continue;
        }
        lines.push_back(Line{lineStart, lineEnd});
        lineStart = w.start;
        lineEnd = w.end;
    }
    lines.push_back(Line{lineStart, end});  // the paragraph's last line keeps its trailing spaces
}

std::vector<Line> breakLines(const Font& font, const PreparedText& prepared, UINT format, int maxWidth) {
    std::vector<Line> lines;
    const std::string& text = prepared.text;
    const int size = static_cast<int>(text.size());
    if (format & DT_SINGLELINE) {
        lines.push_back(Line{0, size});
        return lines;
    }
    int start = 0;
    while (true) {
        int end = start;
        while (end < size && text[end] != '\r' && text[end] != '\n') ++end;
        if (format & DT_WORDBREAK) {
            wrapParagraph(font, text, start, end, maxWidth, lines);
        } else {
            lines.push_back(Line{start, end});
        }
        if (end >= size) break;
        start = end + (text[end] == '\r' && end + 1 < size && text[end + 1] == '\n' ? 2 : 1);
        if (start >= size) break;  // a final line break starts no empty line
    }
    return lines;
}

// Shortens a line that is wider than `maxWidth` to the most whole characters that fit in front
// of an ellipsis.
void addEllipsis(const Font& font, int maxWidth, Line& line) {
    TextEngine& engine = TextEngine::shared();
    // bounds[n] ends the first n characters; xs[n] is where that lies in the whole line.
    const int length = static_cast<int>(line.shown.size());
    std::vector<int> bounds;
    for (int i = 0; i < length; i = characterEnd(line.shown, i)) bounds.push_back(i);
    bounds.push_back(length);
    const std::vector<int> xs = engine.positions(font, line.shown, bounds);
    const int room = maxWidth - engine.width(font, kEllipsis);
    auto shortened = [&](std::size_t n) {
        return line.shown.substr(0, static_cast<std::size_t>(bounds[n])) + kEllipsis;
    };
    std::size_t n = 0;
    while (n + 1 < bounds.size() && xs[n + 1] <= room) ++n;
    // Kerning makes the shortened line a little wider or narrower than the estimate.
    while (n + 2 < bounds.size() && engine.width(font, shortened(n + 1)) <= maxWidth) ++n;
    while (n > 0 && engine.width(font, shortened(n)) > maxWidth) --n;
    if (line.underlineStart >= bounds[n]) line.underlineStart = line.underlineEnd = -1;
    line.shown = shortened(n);
}

// Fills in what a line shows and its width.
void shapeLine(const Font& font, const PreparedText& prepared, UINT format, int maxWidth, Line& line) {
    line.shown.assign(prepared.text, static_cast<std::size_t>(line.start),
                      static_cast<std::size_t>(line.end - line.start));
    if (prepared.underline >= line.start && prepared.underline < line.end) {
        line.underlineStart = prepared.underline - line.start;
        line.underlineEnd = characterEnd(prepared.text, prepared.underline) - line.start;
    }
    TextEngine& engine = TextEngine::shared();
    line.width = engine.width(font, TextLine{line.shown, line.underlineStart, line.underlineEnd});
    if (!(format & DT_END_ELLIPSIS) || (format & DT_CALCRECT) || line.width <= maxWidth) return;
    addEllipsis(font, maxWidth, line);
    // Measured as it is drawn, so that drawing reuses the layout.
    line.width = engine.width(font, TextLine{line.shown, line.underlineStart, line.underlineEnd});
}

// Glyphs may reach past their line's box (overhangs, accents): the area their ink can touch.
RECT inkArea(const RECT& box, int lineHeight) {
    return RECT{box.left - lineHeight, box.top - lineHeight, box.right + lineHeight, box.bottom + lineHeight};
}

int drawText(HDC hdc, const std::string& utf8, RECT* rect, UINT format) {
    std::shared_ptr<DeviceContext> dc = findDC(hdc);
    if (!dc || !rect) return 0;
    const Font& font = dc->font();
    const FontMetrics& metrics = font.metrics();
    const PreparedText prepared = prepare(utf8, format);
    if (prepared.text.empty()) {
        if (format & DT_CALCRECT) {
            rect->right = rect->left;
            rect->bottom = rect->top;
        }
        return 0;
    }
    const int maxWidth = rect->right - rect->left;
    std::vector<Line> lines = breakLines(font, prepared, format, maxWidth);
    const int lineHeight = metrics.height;
    const int total = lineHeight * static_cast<int>(lines.size());

    if (format & DT_CALCRECT) {
        int widest = 0;
        for (Line& line : lines) {
            shapeLine(font, prepared, format, maxWidth, line);
            widest = std::max(widest, line.width);
        }
        rect->right = rect->left + widest;
        rect->bottom = rect->top + total;
        return total;
    }

    int top = rect->top;
    if (format & DT_SINGLELINE) {
        if (format & DT_VCENTER) {
            top = rect->top + (rect->bottom - rect->top - lineHeight) / 2;
        } else if (format & DT_BOTTOM) {
            top = rect->bottom - lineHeight;
        }
    }

    Raster raster(*dc);
    if (raster.drawable()) {
        const RECT area = format & DT_NOCLIP ? raster.clipBounds() : raster.toDevice(*rect);
        const std::vector<RECT> clip = raster.clippedRects(area);
        const bool opaque = dc->bkMode == OPAQUE;
        TextEngine& engine = TextEngine::shared();
        for (std::size_t i = 0; i < lines.size(); ++i) {
            Line& line = lines[i];
            shapeLine(font, prepared, format, maxWidth, line);
            const int y = top + static_cast<int>(i) * lineHeight;
            int x = rect->left;
            if (format & DT_CENTER) {
                x = rect->left + (maxWidth - line.width) / 2;
            } else if (format & DT_RIGHT) {
                x = rect->right - line.width;
            }
            const RECT box = raster.toDevice(RECT{x, y, x + line.width, y + lineHeight});
            if (opaque) {
                for (const RECT& r : clip) raster.fillRect(intersection(box, r), raster.pixelOf(dc->bkColor));
            }
            engine.drawLine(raster.bitmap().surface(), clip, font,
                            TextLine{line.shown, line.underlineStart, line.underlineEnd}, raster.toDeviceX(x),
                            raster.toDeviceY(y + metrics.ascent), dc->textColor);
            raster.snapToMonochrome(inkArea(box, lineHeight));
        }
    }
    return (top - rect->top) + total;
}

}  // namespace

int DrawTextW(HDC hdc, const WCHAR* text, int count, RECT* rect, UINT format) {
    if (!text) return 0;
    const std::u16string_view view =
        count < 0 ? std::u16string_view(text) : std::u16string_view(text, static_cast<std::size_t>(count));
    return drawText(hdc, platform::utf16ToUtf8(view), rect, format);
}

int DrawTextA(HDC hdc, const char* text, int count, RECT* rect, UINT format) {
    if (!text) return 0;
    const std::string_view view =
        count < 0 ? std::string_view(text) : std::string_view(text, static_cast<std::size_t>(count));
    return drawText(hdc, platform::ansiToUtf8(view), rect, format);
}

BOOL ExtTextOutW(HDC hdc, int x, int y, UINT options, const RECT* rect, const WCHAR* text, UINT count,
                 const int*) {
    std::shared_ptr<DeviceContext> dc = findDC(hdc);
    if (!dc || (count > 0 && !text)) return FALSE;
    const Font& font = dc->font();
    const FontMetrics& metrics = font.metrics();
    const std::string utf8 = platform::utf16ToUtf8(std::u16string_view(text ? text : u"", count));
    TextEngine& engine = TextEngine::shared();
    const int width = engine.width(font, utf8);

    if (dc->textAlign & TA_UPDATECP) {
        x = dc->currentPosition.x;
        y = dc->currentPosition.y;
    }
    const UINT horizontal = dc->textAlign & TA_CENTER;
    const UINT vertical = dc->textAlign & TA_BASELINE;
    const int left = horizontal == TA_CENTER ? x - width / 2 : horizontal == TA_RIGHT ? x - width : x;
    const int top = vertical == TA_BASELINE ? y - metrics.ascent
                    : vertical == TA_BOTTOM ? y - metrics.height
                                            : y;
    if (dc->textAlign & TA_UPDATECP) {
        dc->currentPosition.x = horizontal == TA_RIGHT ? x - width : horizontal == TA_CENTER ? x : x + width;
    }

    Raster raster(*dc);
    if (!raster.drawable()) return TRUE;
    const std::uint32_t background = raster.pixelOf(dc->bkColor);
    if ((options & ETO_OPAQUE) && rect) raster.fillRect(raster.toDevice(*rect), background);
    const RECT area = (options & ETO_CLIPPED) && rect ? raster.toDevice(*rect) : raster.clipBounds();
    const std::vector<RECT> clip = raster.clippedRects(area);
    const RECT box = raster.toDevice(RECT{left, top, left + width, top + metrics.height});
    if (dc->bkMode == OPAQUE && !(options & ETO_OPAQUE)) {
        for (const RECT& r : clip) raster.fillRect(intersection(box, r), background);
    }
    engine.drawLine(raster.bitmap().surface(), clip, font, TextLine{utf8}, raster.toDeviceX(left),
                    raster.toDeviceY(top + metrics.ascent), dc->textColor);
    raster.snapToMonochrome(inkArea(box, metrics.height));
    return TRUE;
}
