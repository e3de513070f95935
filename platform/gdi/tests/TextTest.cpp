// Fonts and text: face mapping, metrics, DrawText layout rules, prefixes, ExtTextOut clipping.
//
// Glyph shapes differ between font versions, so these tests check measured properties (extents,
// line counts, where ink lands, equality of two drawings) rather than exact pixels.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <cairo-ft.h>
#include <malloc.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <numeric>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "platform/gdi/Font.h"
#include "platform/gdi/GlyphMasks.h"
#include "platform/gdi/TextEngine.h"
#include "platform/gdi/testing/LetterSpacing.h"
#include "platform/gdi/tests/GdiTestSupport.h"
#include "platform/text/CodePage.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define LANTRIX_SANITIZER_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define LANTRIX_SANITIZER_HEAP 1
#endif
#endif
#if defined(__SANITIZE_THREAD__)
#define LANTRIX_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define LANTRIX_THREAD_SANITIZER 1
#endif
#endif
#ifdef LANTRIX_SANITIZER_HEAP
// The sanitizers' allocators count the heap themselves (mallinfo2 does not see them); g++ ships
// no header that declares the count, so it is declared here as both runtimes export it.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

using namespace gditest;

namespace {

LOGFONTW describeFont(const char16_t* face, LONG height, LONG weight = FW_NORMAL, BYTE italic = 0) {
    LOGFONTW lf{};
    lf.lfHeight = height;
    lf.lfWeight = weight;
    lf.lfItalic = italic;
    std::u16string name(face);
    std::copy(name.begin(), name.end(), lf.lfFaceName);
    return lf;
}

HFONT makeFont(const char16_t* face, LONG height, LONG weight = FW_NORMAL) {
    const LOGFONTW lf = describeFont(face, height, weight);
    return CreateFontIndirectW(&lf);
}

// A canvas with a font selected.
class TextCanvas : public Canvas {
public:
    TextCanvas(int width, int height, const char16_t* face = u"Arial", LONG fontHeight = -13)
        : Canvas(width, height), font_(makeFont(face, fontHeight)) {
        previous_ = SelectObject(dc(), font_);
    }
    ~TextCanvas() {
        SelectObject(dc(), previous_);
        DeleteObject(font_);
    }
    int extent(const std::u16string& text) const {
        SIZE size{};
        GetTextExtentPoint32W(dc(), text.c_str(), static_cast<int>(text.size()), &size);
        return size.cx;
    }
    TEXTMETRICW metrics() const {
        TEXTMETRICW tm;
        GetTextMetricsW(dc(), &tm);
        return tm;
    }
    RECT measure(const std::u16string& text, RECT r, UINT format) const {
        DrawTextW(dc(), text.c_str(), static_cast<int>(text.size()), &r, format | DT_CALCRECT);
        return r;
    }
    int draw(const std::u16string& text, RECT r, UINT format) const {
        return DrawTextW(dc(), text.c_str(), -1, &r, format);
    }

private:
    HFONT font_;
    HFONT previous_;
};

// The bytes the allocator has handed out and not had back (the sanitizers keep their own heap).
long long heapInUse() {
#ifdef LANTRIX_SANITIZER_HEAP
    return static_cast<long long>(__sanitizer_get_current_allocated_bytes());
#else
    const struct mallinfo2 info = mallinfo2();
    return static_cast<long long>(info.uordblks + info.hblkhd);
#endif
}

std::string familyOf(const char16_t* face) {
    HFONT font = makeFont(face, -12);
    const std::string family = platform::gdi::findFont(font)->loadedFamily();
    DeleteObject(font);
    return family;
}

}  // namespace

TEST(Fonts, FacesMapToMetricCompatibleOrFallbackFamilies) {
    struct Case {
        const char16_t* face;
        const char* family;
    };
    const Case cases[] = {
        {u"Arial", "Liberation Sans"},
        {u"arial", "Liberation Sans"},
        {u"Tahoma", "Liberation Sans"},
        {u"MS Sans Serif", "Liberation Sans"},
        {u"ms sans serif", "Liberation Sans"},
        {u"Courier New", "DejaVu Sans"},
        {u"", "DejaVu Sans"},
        {u"DejaVu Sans Mono", "DejaVu Sans Mono"},
        {u"Liberation Serif", "Liberation Serif"},
    };
    for (const Case& c : cases) EXPECT_EQ(familyOf(c.face), c.family);
}

TEST(Fonts, ArialAdvanceWidthsAreArials) {
    // At an em of 2048 pixels one font unit is one pixel: these are Arial's own advances.
    TextCanvas canvas(8, 8, u"Arial", -2048);
    EXPECT_EQ(canvas.extent(u" "), 569);
    EXPECT_EQ(canvas.extent(u"a"), 1139);
    EXPECT_EQ(canvas.extent(u"i"), 455);
    EXPECT_EQ(canvas.extent(u"m"), 1706);
    EXPECT_EQ(canvas.extent(u"W"), 1933);
    EXPECT_EQ(canvas.extent(u"0"), 1139);
}

TEST(Fonts, HeightsFollowThePlatformsRules) {
    TextCanvas em(8, 8, u"Arial", -11);  // 8 points at 96 pixels per inch
    const TEXTMETRICW tm = em.metrics();
    EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
    EXPECT_GE(tm.tmHeight, 12);
    EXPECT_LE(tm.tmHeight, 14);
    EXPECT_EQ(tm.tmInternalLeading, tm.tmHeight - 11);
    TextCanvas cell(8, 8, u"Arial", 20);  // a positive height is the cell height
    EXPECT_NEAR(cell.metrics().tmHeight, 20, 1);
    EXPECT_EQ(MulDiv(8, 96, 72), 11);
    EXPECT_EQ(MulDiv(-5, 3, 2), -8);
    EXPECT_EQ(MulDiv(1, 1, 0), -1);
    EXPECT_EQ(MulDiv(0x7FFFFFFF, 4, 2), -1);
}

TEST(Fonts, FaceNamesAreCutTo31BytesAndTerminated) {
    LOGFONTA lf;
    lf.lfHeight = -12;
    std::memset(lf.lfFaceName, 'x', sizeof lf.lfFaceName);  // no terminator in the field
    HFONT font = CreateFontIndirectA(&lf);
    ASSERT_NE(font, nullptr);
    LOGFONTA back;
    ASSERT_EQ(GetObjectA(font, sizeof back, &back), static_cast<int>(sizeof back));
    EXPECT_EQ(std::string(back.lfFaceName), std::string(31, 'x'));
    LOGFONTW wide;
    ASSERT_EQ(GetObjectW(font, sizeof wide, &wide), static_cast<int>(sizeof wide));
    EXPECT_EQ(wide.lfFaceName[31], u'\0');
    EXPECT_EQ(wide.lfHeight, -12);
    DeleteObject(font);
}

TEST(DrawText, CalcRectCountsWrappedLines) {
    TextCanvas canvas(200, 100);
    const std::u16string text = u"alpha beta gamma";
    const int lineHeight = canvas.metrics().tmHeight;
    const int oneLine = canvas.extent(text);
    const int twoWords = canvas.extent(u"alpha beta");
    const int widestWord =
        std::max({canvas.extent(u"alpha"), canvas.extent(u"beta"), canvas.extent(u"gamma")});
    ASSERT_LT(widestWord + 1, twoWords);
    struct Case {
        const char* name;
        int width;
        int lines;
        int right;
    };
    const Case cases[] = {
        {"one line", oneLine + 5, 1, oneLine},
        {"two lines", twoWords + 1, 2, twoWords},
        {"three lines", widestWord + 1, 3, widestWord},
    };
    for (const Case& c : cases) {
        const RECT r = canvas.measure(text, RECT{10, 20, 10 + c.width, 20}, DT_WORDBREAK);
        EXPECT_EQ(r.bottom - r.top, c.lines * lineHeight) << c.name;
        EXPECT_EQ(r.top, 20) << c.name;
        EXPECT_EQ(r.left, 10) << c.name;
        EXPECT_EQ(r.right - r.left, c.right) << c.name;
        RECT draw{10, 20, 10 + c.width, 100};
        EXPECT_EQ(DrawTextW(canvas.dc(), text.c_str(), -1, &draw, DT_WORDBREAK), c.lines * lineHeight)
            << c.name;
    }
}

TEST(DrawText, LineRules) {
    TextCanvas canvas(200, 100);
    const int h = canvas.metrics().tmHeight;
    struct Case {
        const char* name;
        std::u16string text;
        int width;
        UINT format;
        int lines;
    };
    const int narrow = canvas.extent(u"w");
    const Case cases[] = {
        {"CR LF, CR and LF end lines", u"a\r\nb\nc\rd", 100, DT_LEFT, 4},
        {"an empty line counts", u"a\n\nb", 100, DT_LEFT, 3},
        {"single line ignores breaks", u"a\r\nb\nc", 100, DT_SINGLELINE, 1},
        {"single line ignores word breaks", u"alpha beta", narrow, DT_SINGLELINE | DT_WORDBREAK, 1},
        {"a long word is not broken", u"extraordinarily", narrow, DT_WORDBREAK, 1},
        {"without DT_WORDBREAK no wrapping", u"alpha beta gamma", narrow, DT_LEFT, 1},
    };
    for (const Case& c : cases) {
        const RECT r = canvas.measure(c.text, RECT{0, 0, c.width, 0}, c.format);
        EXPECT_EQ(r.bottom, c.lines * h) << c.name;
    }
    // A word wider than the rectangle widens the measured rectangle.
    EXPECT_EQ(canvas.measure(u"extraordinarily", RECT{0, 0, narrow, 0}, DT_WORDBREAK).right,
              canvas.extent(u"extraordinarily"));
    // An empty text measures as an empty rectangle and draws nothing.
    const RECT empty = canvas.measure(u"", RECT{5, 5, 50, 50}, DT_WORDBREAK);
    EXPECT_EQ(empty, (RECT{5, 5, 5, 5}));
    EXPECT_EQ(canvas.draw(u"", RECT{0, 0, 100, 100}, DT_LEFT), 0);
    EXPECT_TRUE(canvas.painted().empty());
}

TEST(DrawText, PrefixUnderlinesTheNextCharacterAndDoubledShowsOne) {
    TextCanvas plain(120, 40);
    TextCanvas prefixed(120, 40);
    EXPECT_EQ(prefixed.measure(u"&Save", RECT{0, 0, 100, 0}, DT_SINGLELINE).right, plain.extent(u"Save"));
    plain.draw(u"Save", RECT{0, 0, 100, 40}, DT_SINGLELINE | DT_NOPREFIX);
    prefixed.draw(u"&Save", RECT{0, 0, 100, 40}, DT_SINGLELINE);
    // The two drawings differ only by the underline below "S", and where the edges of "S" and
    // "a" share a pixel: drawn apart, their coverage adds up less than drawn together.
    const int sWidth = plain.extent(u"S");
    const int ascent = plain.metrics().tmAscent;
    int differences = 0;
    int sharedEdges = 0;
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 120; ++x) {
            if (plain.at(x, y) == prefixed.at(x, y)) continue;
            if (GetGValue(prefixed.at(x, y)) > GetGValue(plain.at(x, y))) {
                ++sharedEdges;
                EXPECT_NEAR(x, sWidth, 2) << "a lighter pixel away from the edge of the S at " << x << "," << y;
                continue;
            }
            ++differences;
            EXPECT_LE(x, sWidth) << "underline past the S at " << x << "," << y;
            EXPECT_GE(y, ascent) << "underline above the baseline at " << x << "," << y;
        }
    }
    EXPECT_GE(differences, sWidth - 2);
    EXPECT_LE(sharedEdges, 3);

    TextCanvas doubled(120, 40);
    TextCanvas shown(120, 40);
    doubled.draw(u"A&&B", RECT{0, 0, 100, 40}, DT_SINGLELINE);
    shown.draw(u"A&B", RECT{0, 0, 100, 40}, DT_SINGLELINE | DT_NOPREFIX);
    EXPECT_TRUE(doubled.samePixels(shown));
    EXPECT_EQ(doubled.measure(u"A&&B", RECT{0, 0, 100, 0}, DT_SINGLELINE).right, doubled.extent(u"A&B"));
    EXPECT_EQ(doubled.measure(u"&Save", RECT{0, 0, 100, 0}, DT_SINGLELINE | DT_NOPREFIX).right,
              doubled.extent(u"&Save"));
}

TEST(DrawText, AlignmentPlacesTheInk) {
    const RECT r{10, 5, 190, 45};
    TextCanvas left(200, 50);
    TextCanvas centre(200, 50);
    TextCanvas right(200, 50);
    left.draw(u"Hello", r, DT_LEFT | DT_SINGLELINE);
    centre.draw(u"Hello", r, DT_CENTER | DT_SINGLELINE);
    const int vcentred = right.draw(u"Hello", r, DT_RIGHT | DT_SINGLELINE | DT_VCENTER);
    const int width = left.extent(u"Hello");
    const int h = left.metrics().tmHeight;
    EXPECT_LE(std::abs(left.paintedBox().left - 10), 2);
    EXPECT_LE(std::abs(right.paintedBox().right - 190), 2);
    const RECT c = centre.paintedBox();
    EXPECT_LE(std::abs((c.left - 10) - (190 - c.right)), 3);
    EXPECT_EQ(centre.paintedBox().top, left.paintedBox().top);
    EXPECT_EQ(right.paintedBox().top - left.paintedBox().top, (40 - h) / 2);
    EXPECT_EQ(vcentred, (40 - h) / 2 + h);
    EXPECT_GT(width, 0);
}

TEST(DrawText, ClipsToTheRectangleUnlessNoClip) {
    TextCanvas clipped(100, 40);
    TextCanvas unclipped(100, 40);
    const RECT r{10, 10, 30, 30};
    clipped.draw(u"Wide text here", r, DT_SINGLELINE);
    unclipped.draw(u"Wide text here", r, DT_SINGLELINE | DT_NOCLIP);
    const RECT inside = clipped.paintedBox();
    EXPECT_GE(inside.left, 10);
    EXPECT_LE(inside.right, 30);
    EXPECT_GT(unclipped.paintedBox().right, 40);
}

TEST(DrawText, EndEllipsisShortensToWhatFits) {
    TextCanvas canvas(200, 30);
    const std::u16string text = u"Hello wonderful world";
    const int width = canvas.extent(u"Hello wo...") + 2;
    canvas.draw(text, RECT{0, 0, width, 30}, DT_SINGLELINE | DT_END_ELLIPSIS);
    // The longest start of the text that fits with "..." behind it.
    std::u16string expected;
    for (std::size_t n = text.size(); n > 0; --n) {
        expected = text.substr(0, n) + u"...";
        if (canvas.extent(expected) <= width) break;
    }
    TextCanvas reference(200, 30);
    reference.draw(expected, RECT{0, 0, 200, 30}, DT_SINGLELINE | DT_NOPREFIX);
    EXPECT_TRUE(canvas.samePixels(reference)) << "expected the line to read like the reference";
    EXPECT_LE(canvas.paintedBox().right, width);
}

TEST(DrawText, BackgroundOnlyInOpaqueMode) {
    TextCanvas opaque(100, 30);
    SetBkColor(opaque.dc(), kBlue);
    opaque.draw(u"ab", RECT{0, 0, 100, 30}, DT_SINGLELINE);
    const int width = opaque.extent(u"ab");
    const int h = opaque.metrics().tmHeight;
    EXPECT_EQ(opaque.at(0, 0), kBlue);
    EXPECT_EQ(opaque.at(width - 1, h - 1), kBlue);
    EXPECT_EQ(opaque.at(width, 0), kWhite);
    EXPECT_EQ(opaque.at(0, h), kWhite);

    TextCanvas transparent(100, 30);
    SetBkColor(transparent.dc(), kBlue);
    SetBkMode(transparent.dc(), 3);  // every mode but OPAQUE is transparent
    SetTextColor(transparent.dc(), kRed);
    transparent.draw(u"ab", RECT{0, 0, 100, 30}, DT_SINGLELINE);
    bool sawText = false;
    for (const auto& [x, y] : transparent.painted()) {
        EXPECT_NE(transparent.at(x, y), kBlue);
        sawText = sawText || transparent.at(x, y) == kRed;
    }
    EXPECT_TRUE(sawText);
}

TEST(DrawText, AnsiTextIsWindows1252) {
    TextCanvas wide(100, 30);
    TextCanvas ansi(100, 30);
    wide.draw(u"Caf\u00E9 \u20AC", RECT{0, 0, 100, 30}, DT_SINGLELINE);
    RECT r{0, 0, 100, 30};
    DrawTextA(ansi.dc(), "Caf\xE9 \x80", -1, &r, DT_SINGLELINE);
    EXPECT_TRUE(wide.samePixels(ansi));
    EXPECT_FALSE(wide.painted().empty());
}

TEST(ExtTextOut, ClipsOpaquesAndAligns) {
    TextCanvas canvas(100, 40);
    const RECT r{20, 10, 40, 30};
    SetBkColor(canvas.dc(), kGreen);
    const std::u16string text = u"&Wide text";
    ExtTextOutW(canvas.dc(), 20, 10, ETO_CLIPPED | ETO_OPAQUE, &r, text.c_str(),
                static_cast<UINT>(text.size()), nullptr);
    EXPECT_EQ(canvas.paintedBox(), r);
    EXPECT_EQ(canvas.at(20, 29), kGreen);

    TextCanvas top(100, 40);
    TextCanvas baseline(100, 40);
    SetBkMode(top.dc(), TRANSPARENT);
    SetBkMode(baseline.dc(), TRANSPARENT);
    const int ascent = top.metrics().tmAscent;
    ExtTextOutW(top.dc(), 5, 5, 0, nullptr, u"Ag", 2, nullptr);
    SetTextAlign(baseline.dc(), TA_BASELINE);
    ExtTextOutW(baseline.dc(), 5, 5 + ascent, 0, nullptr, u"Ag", 2, nullptr);
    EXPECT_TRUE(top.samePixels(baseline));
    EXPECT_EQ(GetTextAlign(baseline.dc()), TA_BASELINE);
}

TEST(Text, MonochromeTargetsStayBlackAndWhite) {
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP mono = CreateBitmap(60, 20, 1, 1, nullptr);
    HBITMAP old = SelectObject(dc, mono);
    RECT r{0, 0, 60, 20};
    FillRect(dc, &r, reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    SetBkMode(dc, TRANSPARENT);
    DrawTextW(dc, u"Mask", -1, &r, DT_SINGLELINE);
    int black = 0;
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 60; ++x) {
            const COLORREF c = GetPixel(dc, x, y);
            EXPECT_TRUE(c == kBlack || c == kWhite);
            black += c == kBlack;
        }
    }
    EXPECT_GT(black, 10);
    SelectObject(dc, old);
    DeleteObject(mono);
    DeleteDC(dc);
}

TEST(Text, ThreadsShareFontsAndDrawAtOnce) {
    // One font used first by several threads at once, each drawing into its own context.
    HFONT font = makeFont(u"Arial", -15);
    std::vector<std::size_t> inked(4);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < inked.size(); ++t) {
        threads.emplace_back([&, t] {
            Canvas canvas(80, 20);
            HFONT old = SelectObject(canvas.dc(), font);
            for (int i = 0; i < 20; ++i) {
                canvas.clear(kWhite);
                RECT r{0, 0, 80, 20};
                DrawTextW(canvas.dc(), u"&Threads", -1, &r, DT_SINGLELINE);
            }
            inked[t] = canvas.painted().size();
            SelectObject(canvas.dc(), old);
        });
    }
    for (std::thread& thread : threads) thread.join();
    DeleteObject(font);
    EXPECT_GT(inked[0], 20u);
    for (std::size_t n : inked) EXPECT_EQ(n, inked[0]);
}

TEST(Fonts, FontsThatDrawAlikeShareOneRealisationAndOthersDoNot) {
    HFONT first = makeFont(u"Arial", -13);
    const auto realised = platform::gdi::findFont(first)->realised();
    DeleteObject(first);
    // Made again after the first is gone, as a control does around every paint.
    HFONT again = makeFont(u"Arial", -13);
    HFONT underlined = makeFont(u"Arial", -13);
    {
        LOGFONTW lf{};
        GetObjectW(underlined, sizeof lf, &lf);
        DeleteObject(underlined);
        lf.lfUnderline = 1;
        underlined = CreateFontIndirectW(&lf);
    }
    EXPECT_EQ(platform::gdi::findFont(again)->realised(), realised);
    EXPECT_EQ(platform::gdi::findFont(underlined)->realised(), realised);  // underline is drawn, not realised

    struct Other {
        const char* name;
        const char16_t* face;
        LONG height;
        LONG weight;
    };
    for (const Other& o : {Other{"taller", u"Arial", -14, FW_NORMAL}, Other{"bold", u"Arial", -13, FW_BOLD},
                           Other{"cell height", u"Arial", 13, FW_NORMAL}, Other{"face", u"DejaVu Serif", -13, FW_NORMAL}}) {
        HFONT font = makeFont(o.face, o.height, o.weight);
        EXPECT_NE(platform::gdi::findFont(font)->realised(), realised) << o.name;
        DeleteObject(font);
    }
    DeleteObject(again);
    DeleteObject(underlined);
}

TEST(DrawText, ATextDrawnAgainLooksTheSameWhateverWasDrawnBetween) {
    // Each drawing of "Caption" must match one made in a fresh canvas, however many other lines,
    // fonts and underlines were laid out in between (more than are kept laid out at once).
    const auto drawCaption = [](Canvas& canvas, LONG height, bool underline) {
        LOGFONTW lf{};
        lf.lfHeight = height;
        lf.lfUnderline = underline;
        std::u16string face(u"Arial");
        std::copy(face.begin(), face.end(), lf.lfFaceName);
        HFONT font = CreateFontIndirectW(&lf);
        HFONT old = SelectObject(canvas.dc(), font);
        canvas.clear(kWhite);
        RECT r{0, 0, canvas.width(), canvas.height()};
        DrawTextW(canvas.dc(), u"Caption &x", -1, &r, DT_SINGLELINE);
        SelectObject(canvas.dc(), old);
        DeleteObject(font);
    };
    Canvas small(120, 30), large(120, 30), underlined(120, 30);
    drawCaption(small, -11, false);
    drawCaption(large, -16, false);
    drawCaption(underlined, -11, true);
    EXPECT_FALSE(small.samePixels(large));
    EXPECT_FALSE(small.samePixels(underlined));

    TextCanvas other(120, 30);
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 400; ++i) other.draw(u"line " + std::u16string(1, static_cast<char16_t>(u'a' + i % 26)) +
                                                     std::u16string(static_cast<std::size_t>(i / 26), u'x'),
                                                 RECT{0, 0, 120, 30}, DT_SINGLELINE);
        Canvas check(120, 30);
        for (const auto& [canvas, height, underline] :
             {std::tuple<Canvas*, LONG, bool>{&small, -11, false}, {&large, -16, false}, {&underlined, -11, true}}) {
            drawCaption(check, height, underline);
            EXPECT_TRUE(check.samePixels(*canvas)) << "round " << round << " height " << height << " underline " << underline;
        }
    }
}

TEST(Fonts, TextIsAsWideAsTheWholePixelsTheFontsInstructionsGive) {
    // At 11 pixels (8.25 points) the outlines of "E" and "m" advance 7.34 and 9.16 pixels; the
    // face's instructions make them 6 and 8, the steps the desktop system's text calls take, and
    // the error dialog's heading then measures the 161 pixels its label was laid out with (164
    // with the outlines' advances rounded).
    TextCanvas canvas(200, 40, u"Arial", -11);
    struct Case {
        const char16_t* text;
        int width;
    };
    for (const Case& c : {Case{u"m", 8}, Case{u"s", 6}, Case{u"E", 6}, Case{u"e", 6}, Case{u" ", 3},
                          Case{u"Este programa executou um erro:", 161}})
        EXPECT_EQ(canvas.extent(c.text), c.width) << std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text));
    EXPECT_EQ(canvas.measure(u"Este programa executou um erro:", RECT{0, 0, 161, 0}, DT_WORDBREAK).bottom,
              canvas.metrics().tmHeight);
    // Whole pixels per glyph and no kerning: a text is as wide as its characters one by one.
    for (const std::u16string text : {u"AVATAR To", u"Wave, yes."}) {
        int sum = 0;
        for (char16_t c : text) sum += canvas.extent(std::u16string(1, c));
        EXPECT_EQ(canvas.extent(text), sum) << std::string(text.begin(), text.end());
    }
}

TEST(Fonts, LettersStandWhereTheirOutlinesPutThemWithAnEvenShareOfTheLinesWidth) {
    // The instructions widen "f" and "w" by a pixel or two and narrow others: the line takes the
    // sum of those widths, and each letter's cell is its outline's own advance with an even share
    // of what that sum adds to the outlines' or takes from them (cells of the hinted widths showed
    // "Def rost" and "fif ty"). Each letter starts there to the pixel its start is rounded to. In
    // the line of wide letters before narrow ones the instructions add 13 pixels, and advances
    // scaled to the line's width would put the first "i" more than 3 pixels further right.
    const platform::gdi::Font font(describeFont(u"Arial", -11));
    const TextCanvas small(1, 1, u"Arial", -11);
    const TextCanvas outlines(1, 1, u"Arial", -1100);  // above any size the instructions apply to
    constexpr double kRounding = 0.55;  // a start rounded to the pixel, outlines measured to 1/100
    struct Case {
        const char16_t* text;
        double parting;  // at least how far the even share and the scaled advances part somewhere
    };
    for (const Case& c : {Case{u"Defrost", 0.0}, Case{u"fifty wavy", 0.0}, Case{u"Supply vol.", 0.0},
                          Case{u"wwwwwwwwiiiiiiii", 3.0}}) {
        const std::u16string text = c.text;
        const std::string name(text.begin(), text.end());
        std::vector<int> offsets(text.size() + 1);  // ASCII: a character a byte
        std::iota(offsets.begin(), offsets.end(), 0);
        const std::vector<int> starts =
            platform::gdi::TextEngine::shared().positions(font, platform::utf16ToUtf8(text), offsets);
        // Letter by letter, as the line is not kerned.
        std::vector<double> advances;
        for (char16_t c : text) advances.push_back(outlines.extent(std::u16string(1, c)) / 100.0);
        const double outlinesWidth = std::accumulate(advances.begin(), advances.end(), 0.0);
        const double lineWidth = small.extent(text);
        const double share = (lineWidth - outlinesWidth) / static_cast<double>(text.size());
        double before = 0.0;  // the outlines' advances before letter i
        double apart = 0.0;   // how far the even share and the scaled advances part
        for (std::size_t i = 0; i <= text.size(); ++i) {
            const double evenShare = before + share * static_cast<double>(i);
            EXPECT_NEAR(starts[i], evenShare, kRounding) << name << ", letter " << i;
            apart = std::max(apart, std::abs(evenShare - before * lineWidth / outlinesWidth));
            if (i < text.size()) before += advances[i];
        }
        EXPECT_GE(apart, c.parting) << name << " no longer tells the two apart";
    }
}

TEST(Text, ALetterOnAWholePixelIsDrawnAsCairoDrawsIt) {
    // The painter covers glyphs itself so that they can stand between pixels; on a whole pixel the
    // cover is cairo's own, pixel for pixel.
    struct Case {
        const char16_t* face;
        LONG pixels;
        LONG weight;
        BYTE italic;
        const char* letter;
    };
    const Case cases[] = {
        {u"Arial", 11, FW_NORMAL, 0, "g"},   {u"Arial", 11, FW_BOLD, 0, "W"},       {u"Arial", 13, FW_NORMAL, 1, "f"},
        {u"DejaVu Sans", 9, FW_NORMAL, 0, "W"}, {u"DejaVu Serif", 20, FW_BOLD, 1, "Q"},
    };
    using platform::gdi::TextEngine;
    for (const Case& c : cases) {
        const platform::gdi::Font font(describeFont(c.face, -c.pixels, c.weight, c.italic));
        const std::u16string face(c.face);
        constexpr int kSide = 40;
        const int baseline = 5 + font.metrics().ascent;
        cairo_surface_t* ours = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kSide, kSide);
        TextEngine::shared().drawLine(ours, {RECT{0, 0, kSide, kSide}}, font, platform::gdi::TextLine{c.letter}, 5,
                                      baseline, RGB(0, 0, 0));
        cairo_surface_t* cairos = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kSide, kSide);
        {
            std::lock_guard lock(platform::gdi::textLibraryLock());
            PangoLayout* layout = pango_layout_new(TextEngine::shared().context());
            pango_layout_set_font_description(layout, font.description());
            pango_layout_set_text(layout, c.letter, -1);
            cairo_t* cr = cairo_create(cairos);
            cairo_move_to(cr, 5, baseline);
            pango_cairo_show_layout_line(cr, pango_layout_get_line_readonly(layout, 0));
            cairo_destroy(cr);
            g_object_unref(layout);
        }
        cairo_surface_flush(ours);
        cairo_surface_flush(cairos);
        const int stride = cairo_image_surface_get_stride(ours);
        const std::string name = std::string(face.begin(), face.end()) + " " + c.letter;
        EXPECT_EQ(std::memcmp(cairo_image_surface_get_data(ours), cairo_image_surface_get_data(cairos),
                              static_cast<std::size_t>(stride) * kSide),
                  0)
            << name;
        int inked = 0;
        for (int i = 0; i < stride * kSide; ++i) inked += cairo_image_surface_get_data(ours)[i] != 0;
        EXPECT_GT(inked, 20) << name;
        cairo_surface_destroy(ours);
        cairo_surface_destroy(cairos);
    }
}

TEST(Fonts, LettersAreSetAsEvenlyAsPangoSetsThem) {
    // Captions of the designs' faces and sizes (the device items' 9 pixels, the dialogs' 11, their
    // bold titles), whose whole-pixel starts read "Sire n" and "param eters", and "WWWW" in DejaVu
    // Sans, whose instructions narrow "W" below its outline at these sizes, so that the letters
    // ran together.
    struct Case {
        const char16_t* face;
        LONG pixels;
        LONG weight;
        const char* text;
    };
    const Case cases[] = {
        {u"Arial", 9, FW_NORMAL, "Siren - OFF"},
        {u"Arial", 11, FW_NORMAL, "Siren - OFF"},
        {u"Arial", 11, FW_NORMAL, "Defrost fifty wavy"},
        {u"Arial", 11, FW_NORMAL, "Este programa executou um erro:"},
        {u"Arial", 11, FW_BOLD, "Set parameters:"},
        {u"Arial", 11, FW_BOLD, "Search devices on local network:"},
        {u"Arial", 11, FW_BOLD, "parameters"},
        {u"Arial", 11, FW_BOLD, "devices"},
        {u"DejaVu Sans", 9, FW_NORMAL, "WWWW"},
        {u"DejaVu Sans", 10, FW_NORMAL, "WWWW"},
        {u"DejaVu Sans", 11, FW_NORMAL, "WWWW"},
        {u"DejaVu Sans", 12, FW_NORMAL, "WWWW"},
        {u"DejaVu Sans", 13, FW_NORMAL, "WWWW"},
    };
    for (const Case& c : cases) {
        const platform::gdi::Font font(describeFont(c.face, -c.pixels, c.weight));
        const std::u16string face(c.face);
        EXPECT_THAT(platform::gdi::testing::lessEvenThanPango(font, c.text), ::testing::IsEmpty())
            << std::string(face.begin(), face.end()) << " " << c.pixels << " px \"" << c.text << "\"";
    }
}

namespace {

// A line of `length` letters in words of eight, told apart from other lines by `seed`.
std::u16string longLine(std::size_t length, int seed) {
    std::u16string line = u"#" + platform::utf8ToUtf16(std::to_string(seed)) + u" ";
    for (std::size_t i = 0; line.size() < length; ++i)
        line += i % 9 == 8 ? u' ' : static_cast<char16_t>(u'a' + (i * 7 + static_cast<std::size_t>(seed)) % 26);
    return line;
}

}  // namespace

TEST(TextCache, LinesOfManyCharactersKeepTheCacheWithinItsBytes) {
    using platform::gdi::TextEngine;
    TextEngine& engine = TextEngine::shared();
    TextCanvas canvas(300, 20);
    struct Case {
        const char* name;
        std::size_t length;
        int lines;
        bool kept;
    };
    const Case cases[] = {
        {"lines of 20,000 characters are kept while they fit", 20000, 300, true},
        {"lines of 100,000 characters are not kept", 100000, 30, false},
    };
    for (const Case& c : cases) {
        // After one line, so that what pango keeps for shaping a line this long is counted before.
        canvas.draw(longLine(c.length, -1), RECT{0, 0, 300, 20}, DT_SINGLELINE);
        const long long before = heapInUse();
        for (int i = 0; i < c.lines; ++i) {
            const std::size_t layouts = engine.cacheUse().layouts;
            canvas.draw(longLine(c.length, i), RECT{0, 0, 300, 20}, DT_SINGLELINE);
            const TextEngine::CacheUse use = engine.cacheUse();
            ASSERT_LE(use.bytes, TextEngine::kCachedLayoutBytes) << c.name << ", line " << i;
            if (!c.kept) {
                ASSERT_EQ(use.layouts, layouts) << c.name << ", line " << i;
            }
        }
        // What the cache may hold, with a megabyte for what its estimate leaves out.
        EXPECT_LE(heapInUse() - before, 5ll << 20) << c.name;
    }
}

TEST(TextCache, CaptionsDrawnEachFrameStayLaidOutWhileLongLinesPass) {
    using platform::gdi::TextEngine;
    TextEngine& engine = TextEngine::shared();
    TextCanvas canvas(300, 20);
    std::vector<std::u16string> captions;
    for (int i = 0; i < 40; ++i) captions.push_back(u"Caption " + platform::utf8ToUtf16(std::to_string(i)));
    for (const std::size_t length : {std::size_t{20000}, std::size_t{100000}}) {
        // Each frame draws the captions and one line not drawn before.
        const auto frame = [&](int n) {
            for (const std::u16string& caption : captions) canvas.draw(caption, RECT{0, 0, 300, 20}, DT_SINGLELINE);
            canvas.draw(longLine(length, 1000 + n), RECT{0, 0, 300, 20}, DT_SINGLELINE);
        };
        frame(0);
        const std::uint64_t shaped = engine.cacheUse().shaped;
        for (int n = 1; n <= 12; ++n) frame(n);
        EXPECT_EQ(engine.cacheUse().shaped - shaped, 12u) << length << " characters: only the new lines are laid out";
    }
}

TEST(TextCache, GlyphMasksKeepTheHeapTheyHoldWithinTheirBound) {
#ifdef LANTRIX_THREAD_SANITIZER
    GTEST_SKIP() << "ThreadSanitizer's allocator keeps blocks in size classes of its own; the cache "
                    "counts what glibc's allocator holds";
#endif
    using platform::gdi::GlyphMasks;
    using platform::gdi::TextEngine;
    std::lock_guard lock(platform::gdi::textLibraryLock());
    TextEngine& engine = TextEngine::shared();
    // Small sizes, whose masks are smallest beside what keeping one costs.
    std::vector<PangoFont*> fonts;
    for (const LONG pixels : {8, 11}) {
        const platform::gdi::Font font(describeFont(u"Arial", -pixels));
        fonts.push_back(pango_font_map_load_font(engine.fontMap(), engine.context(), font.description()));
    }
    const auto everyMask = [&](GlyphMasks& masks, const auto& each) {
        for (PangoFont* font : fonts) {
            cairo_scaled_font_t* scaled = pango_cairo_font_get_scaled_font(PANGO_CAIRO_FONT(font));
            FT_Face face = cairo_ft_scaled_font_lock_face(scaled);
            const auto glyphs = static_cast<unsigned long>(face->num_glyphs);
            cairo_ft_scaled_font_unlock_face(scaled);
            for (unsigned long glyph = 0; glyph < glyphs; ++glyph)
                for (int phase = 0; phase < GlyphMasks::kPhases; ++phase) {
                    masks.find(scaled, glyph, phase);
                    each();
                }
        }
    };
    {
        // What the fonts and FreeType make once, before any mask is kept.
        GlyphMasks warmUp;
        everyMask(warmUp, [] {});
    }
    GlyphMasks masks;
    const long long before = heapInUse();
    long long most = 0;
    everyMask(masks, [&] { most = std::max(most, heapInUse() - before); });
    EXPECT_LE(most, static_cast<long long>(GlyphMasks::kMaxBytes));
    // Nor is the count far above what they hold: masks are kept until they near the bound.
    EXPECT_GE(most, static_cast<long long>(GlyphMasks::kMaxBytes) * 3 / 4);
    for (PangoFont* font : fonts) g_object_unref(font);
}
