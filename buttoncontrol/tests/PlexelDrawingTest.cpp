// The button's drawing: pixels the looks pin (frames, bands, shades, corners), the drop-down
// arrow and focus indicator, small buttons that draw without a message box, the caption's
// place, and a reviewed sheet of every look in its states.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "ButtonFixture.h"
#include "PaintSupport.h"
#include "buttoncontrol/ColorArithmetic.h"
#include "platform/display/TestDriver.h"
#include "platform/gdi/PngDump.h"
#include "platform/runtime/tests/TempFolder.h"

namespace plexor {
namespace {

using platform::Variant;
using testing::Painted;
using testing::paint;

// Drops the top byte, so that a signed colour from the model can be compared with what GetPixel
// returns.
constexpr COLORREF ref(std::int32_t colour) { return static_cast<COLORREF>(colour) & 0xFFFFFFu; }
constexpr std::int32_t rgb(int r, int g, int b) { return r + g * 256 + b * 65536; }

// The tests take a model from a really hosted button, alter a copy of it and paint that copy off
// screen. The hosted button itself therefore keeps its state when a test sets a pressed or focused
// flag.
class ButtonDrawing : public testing::ButtonTest {
protected:
    // The hosted button's model after `lets` (name, value), without a caption, at width x height.
    ButtonModel lookModel(std::int32_t appearance, std::initializer_list<std::pair<const char*, Variant>> lets = {},
                          int width = 80, int height = 24) {
        // The form is loaded once per test, so properties set by one call stay set for the next. A
        // test that calls this in a loop must pass every property that differs between its rounds.
        // The empty caption keeps text out of the compared pixels.
        if (!form.isLoaded()) load(R"("Caption": "", "AppearanceThemes": 1)");
        form.cmdOk.let("Appearance", Variant(appearance));
        for (const auto& [name, value] : lets) form.cmdOk.let(name, value);
        // This is a copy. The size set below applies to the off-screen painting, while the hosted
        // window stays as it was loaded.
        ButtonModel model = button().model();
        model.state.m_Width = width;
        model.state.m_Height = height;
        return model;
    }
    static ButtonModel pressed(ButtonModel model) {
        model.state.m_MouseDown = true;
        return model;
    }
    // Computes the expected entries under the model's own theme, pressed state and gradient type,
    // so the model must be in its final state before this is called. An unknown kind gives an
    // empty list.
    static std::vector<std::int32_t> matrix(std::int32_t colour, std::int32_t kind, const ButtonModel& m) {
        ColorMatrix entries;
        fillColorMatrix(entries, colour, kind, {m.m_ThemeIndex, m.state.m_MouseDown, m.props.m_GradientType});
        return entries;
    }
};

// At 80 x 24 pixels the last column is 79 and the last row is 23. The samples sit on both sides of
// the line ends: (1, 23) still shows the transparent colour while (2, 23) already has the shadow,
// so a line one pixel longer or shorter fails.
TEST_F(ButtonDrawing, Classic3dPutsItsShadesWhereTheLineRulesSay) {
    const ButtonModel m = lookModel(0);
    const ColorCache& c = m.m_Colors;
    const Painted p = paint(m);
    EXPECT_EQ(p.at(0, 0), ref(c.BorderColor));
    EXPECT_EQ(p.at(79, 0), ref(c.BorderColor));
    EXPECT_EQ(p.at(0, 23), ref(c.BorderColor));
    EXPECT_EQ(p.at(1, 1), ref(c.BorderLight));
    EXPECT_EQ(p.at(1, 22), ref(c.BorderLight));
    EXPECT_EQ(p.at(79, 1), ref(c.BorderShadow));
    EXPECT_EQ(p.at(79, 22), ref(c.BorderShadow));
    EXPECT_EQ(p.at(2, 23), ref(c.BorderShadow));
    EXPECT_EQ(p.at(78, 5), ref(c.TransparentColor));  // the dark shadow lies outside the control
    EXPECT_EQ(p.at(1, 23), ref(c.TransparentColor));
    EXPECT_EQ(p.at(40, 12), ref(c.BackColor));
    EXPECT_TRUE(p.reports.empty());
}

TEST_F(ButtonDrawing, WindowsXpBandTakesTheEntriesOfItsStep) {
    const ButtonModel m = lookModel(3);
    const Painted p = paint(m);
    const auto M = matrix(m.m_Colors.BackColor, 0, m);
    // Nineteen rows share the sixteen entries 1 to 16, so three entries cover two rows each: entry
    // 3 on rows 3 and 4, entry 8 on rows 9 and 10, entry 13 on rows 15 and 16. The three rows
    // below take 17, 18 and 19, one each.
    const int entries[] = {1, 2, 3, 3, 4, 5, 6, 7, 8, 8, 9, 10, 11, 12, 13, 13, 14, 15, 16};
    for (int y = 1; y <= 19; ++y) EXPECT_EQ(p.at(40, y), ref(M[static_cast<std::size_t>(entries[y - 1])])) << "row " << y;
    EXPECT_EQ(p.at(40, 20), ref(M[17]));
    EXPECT_EQ(p.at(40, 21), ref(M[18]));
    EXPECT_EQ(p.at(40, 22), ref(M[19]));
    EXPECT_EQ(p.at(78, 10), ref(M[16]));
    EXPECT_EQ(p.at(77, 10), ref(M[15]));
    EXPECT_EQ(p.at(1, 10), ref(m.m_Colors.BackColor));
    // The rounded shape: the outermost corner pixels stay transparent, and the pixels diagonally
    // inside them carry the border colour.
    for (POINT corner : {POINT{0, 0}, POINT{0, 23}, POINT{79, 0}, POINT{79, 23}})
        EXPECT_EQ(p.at(corner.x, corner.y), ref(m.m_Colors.TransparentColor));
    for (POINT inner : {POINT{1, 1}, POINT{1, 22}, POINT{78, 1}, POINT{78, 22}})
        EXPECT_EQ(p.at(inner.x, inner.y), ref(m.m_Colors.BorderColor));
}

TEST_F(ButtonDrawing, ExplorerXpPressedDarkensTheStateColour) {
    ButtonModel m = pressed(lookModel(4));
    // A round grey makes the offsets readable in the results: the body is 200 - 26 = 174, and the
    // top and left shade is 200 less 41, 47 and 58. The value is set on the copy, after the model
    // was taken.
    m.m_Colors.BackColorDown = rgb(200, 200, 200);
    const Painted p = paint(m);
    EXPECT_EQ(p.at(40, 12), ref(rgb(174, 174, 174)));
    EXPECT_EQ(p.at(40, 1), ref(rgb(159, 153, 142)));
    EXPECT_EQ(p.at(1, 10), ref(rgb(159, 153, 142)));
    EXPECT_EQ(p.at(40, 21), ref(rgb(185, 185, 179)));
    EXPECT_EQ(p.at(40, 22), ref(rgb(188, 188, 183)));
}

TEST_F(ButtonDrawing, GradientRunsFromTheStateColourAndBackWhenPressed) {
    // Type 0 runs towards dark, so the first inner row has the unchanged colour. Pressed, the ramp
    // is reversed and that row shows its far end, 200 - 127 = 73.
    ButtonModel m = lookModel(9, {{"BackColor", Variant(rgb(200, 200, 200))}, {"GradientType", Variant(std::int32_t{0})}});
    EXPECT_EQ(paint(m).at(40, 1), ref(rgb(200, 200, 200)));
    m = pressed(m);
    m.m_Colors.BackColorDown = rgb(200, 200, 200);
    EXPECT_EQ(paint(m).at(40, 1), ref(rgb(73, 73, 73)));
}

// The arrow points down and is centred on column 91: seven pixels on row 10 (88 to 94), five on
// row 11, and a single one on row 13. The neighbours at 87, 95 and 90 are checked as well, so a
// wider triangle fails too.
TEST_F(ButtonDrawing, TheDropDownArrowIsABlackTriangleOnTheZone) {
    const Painted p = paint(lookModel(0, {{"AppearanceMode", Variant(std::int32_t{2})}}, 100, 24));
    const COLORREF black = RGB(0, 0, 0);
    for (int x = 88; x <= 94; ++x) EXPECT_EQ(p.at(x, 10), black) << x;
    EXPECT_NE(p.at(87, 10), black);
    EXPECT_NE(p.at(95, 10), black);
    for (int x = 89; x <= 93; ++x) EXPECT_EQ(p.at(x, 11), black);
    EXPECT_EQ(p.at(91, 13), black);
    EXPECT_NE(p.at(90, 13), black);
}

TEST_F(ButtonDrawing, TheFocusIndicatorFollowsTheLook) {
    ButtonModel m = lookModel(0, {{"ShowFocus", Variant(true)}});
    const Painted plain = paint(m);
    m.state.m_HasFocus = true;
    // The focused background is made equal to the normal one. Otherwise the fill could differ
    // between the two paintings, and the comparisons at (2, 2) and (40, 12) would not isolate the
    // dotted rectangle.
    m.m_Colors.BackColorFocus = m.m_Colors.BackColor;
    const Painted focused = paint(m);
    EXPECT_NE(focused.at(3, 3), plain.at(3, 3));  // the dotted rectangle on (3, 3, 77, 21)
    EXPECT_EQ(focused.at(2, 2), plain.at(2, 2));
    EXPECT_EQ(focused.at(40, 12), plain.at(40, 12));

    ButtonModel xp = lookModel(3, {{"ShowFocus", Variant(true)}});
    xp.state.m_MouseOver = true;
    EXPECT_EQ(paint(xp).at(3, 2), RGB(253, 216, 137));  // the hover set
    // The pointer is still over the button here, so this checks that the pressed state takes
    // precedence over the hover colours.
    xp.state.m_MouseDown = true;
    EXPECT_NE(paint(xp).at(3, 2), RGB(253, 216, 137));
}

// Without the border, the two outer columns on either side and the two top rows keep the
// transparent colour. The band starts at column 2 and reaches column 77 on the last row.
TEST_F(ButtonDrawing, SunriseWithoutBorderDrawsOnlyItsBand) {
    const ButtonModel m = lookModel(7, {{"BorderDrawEvent", Variant(std::int32_t{1})}});
    const Painted p = paint(m);
    const COLORREF clear = ref(m.m_Colors.TransparentColor);
    for (POINT at : {POINT{40, 0}, POINT{40, 1}, POINT{0, 10}, POINT{1, 10}, POINT{78, 10}, POINT{79, 10}})
        EXPECT_EQ(p.at(at.x, at.y), clear) << at.x << "," << at.y;
    EXPECT_NE(p.at(2, 10), clear);
    EXPECT_NE(p.at(77, 23), clear);
}

TEST_F(ButtonDrawing, Office2007PressedBottomLineReachesOneColumnFurther) {
    const ButtonModel m = pressed(lookModel(6));
    const Painted p = paint(m);
    // The frame is derived from the pressed colour, not from BorderColor. On the bottom row it
    // still covers column 78, whereas on the top row column 77 has it and column 78 already shows
    // the border colour.
    const COLORREF frame = ref(mColor_Offset(m.m_Colors.BackColorDown, -80, -30, -10));
    EXPECT_EQ(p.at(78, 23), frame);
    EXPECT_EQ(p.at(77, 0), frame);
    EXPECT_EQ(p.at(78, 0), ref(m.m_Colors.BorderColor));
}

// Small buttons: every look, released and pressed (in the drop-down zone too), at heights where
// the bands would divide by zero or run past their tables, draws without a failure report.
TEST_F(ButtonDrawing, SmallButtonsDrawWithoutAFailureReport) {
    // Look 10 is one past the ten looks that the sheet below draws, so a number outside the known
    // range is tried too.
    for (std::int32_t look = 0; look <= 10; ++look) {
        const ButtonModel base = lookModel(look, {{"AppearanceMode", Variant(std::int32_t{2})}}, 40, 24);
        for (int height = 0; height <= 12; ++height)
            for (int state = 0; state < 4; ++state) {
                // Each painting starts from a fresh copy of the look's model, so no flag or matrix
                // carries over from the previous one. The states are 0 released, 1 hovered, 2
                // pressed on the body and 3 pressed in the drop-down zone.
                ButtonModel m = base;
                m.state.m_Height = height;
                m.state.m_MouseOver = state == 1;
                m.state.m_MouseDown = state >= 2;
                m.state.m_DropDownHit = state == 3;
                m.m_ColorMatrix.clear();  // a pressed XP body must not read an empty matrix
                // A painting without rows has no pixels to read back, so the heights drawn are 1
                // to 12.
                if (height == 0) continue;
                const Painted p = paint(m);
                EXPECT_TRUE(p.reports.empty()) << "look " << look << " height " << height << " state " << state << ": "
                                               << (p.reports.empty() ? "" : p.reports.front());
            }
    }
}

// Saved values no designer would choose (loading applies no ranges) still draw, quickly.
TEST_F(ButtonDrawing, ExtremeSavedValuesDrawEveryLook) {
    for (std::int32_t look = 0; look <= 9; ++look) {
        ButtonModel m = lookModel(look, {{"AppearanceMode", Variant(std::int32_t{2})}});
        // These are the two ends of a 16-bit integer, where adding to or negating a value in 16
        // bits would overflow. They are written straight into the copied properties, so no
        // property setter sees them.
        for (const std::int16_t extreme : {std::int16_t{32767}, std::int16_t{-32768}}) {
            m.props.m_BorderWidth = extreme;
            m.props.m_Depth = extreme;
            m.props.m_DropDownWidth = extreme;
            m.props.m_CaptionOffsetX = extreme;
            m.props.m_PictureOffsetY = extreme;
            // The published alignments run from 0 to 8 and the gradient types from 0 to 3, so both
            // values match no listed choice.
            m.props.m_CaptionAlignment = 99;
            m.props.m_GradientType = -5;
            for (int state = 0; state < 3; ++state) {
                m.state.m_MouseOver = state == 1;
                m.state.m_MouseDown = m.state.m_DropDownHit = state == 2;
                EXPECT_TRUE(paint(m).reports.empty()) << "look " << look;
            }
        }
    }
}

TEST_F(ButtonDrawing, AHostedButtonEightPixelsHighShowsNoMessageBox) {
    // Unlike the tests above, this one goes through the real window: load, an explicit Refresh and
    // a click in the middle of 80 x 8 pixels. The fixture's hook would record any message box
    // raised on the way.
    load(R"("Caption": "Ok", "Appearance": 3)", 80, 8);
    form.cmdOk.call("Refresh");
    platform::display::click(window(), {40, 4});
    EXPECT_TRUE(messageBoxes.calls().empty());
    EXPECT_EQ(platform::display::renderWindow(window()).width, 80);
}

TEST_F(ButtonDrawing, TheCaptionInkLiesCentredInTheButton) {
    load(R"("Caption": "Continuar", "Appearance": 0, "ForeColor": 0)");
    const auto picture = platform::display::renderWindow(window());
    // The bounds start inside out, so the first ink pixel sets all four. If no ink is found, right
    // stays at -1 and left at 80, and the assertion below stops the test before a centre is
    // computed.
    int left = 80, right = -1, top = 24, bottom = -1;
    for (int y = 3; y < 21; ++y)  // inside the border lines
        for (int x = 3; x < 76; ++x)
            if (const COLORREF c = picture.at(x, y); GetRValue(c) + GetGValue(c) + GetBValue(c) < 384) {  // ink on white
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
    ASSERT_GE(right, left) << "no caption ink";
    // Three pixels of tolerance leave room for side bearings and for letters without descenders,
    // which shift the ink away from the exact middle.
    EXPECT_NEAR((left + right) / 2.0, 40, 3);
    EXPECT_NEAR((top + bottom) / 2.0, 12, 3);
}

// Where the wide-character text call is missing the caption goes through the single-byte call in
// the ANSI code page: the same pixels for what the code page holds, a "?" for each character it
// lacks.
TEST_F(ButtonDrawing, TheSingleBytePathDrawsWhatTheCodePageHolds) {
    load(R"("Appearance": 0, "ForeColor": 0)");
    // Sets the caption on the hosted button and then chooses the text path on the copied model, so
    // both paths draw with the same font, colours and size.
    auto captionPixels = [&](const char* caption, bool wide) {
        form.cmdOk.let("Caption", Variant(caption));
        ButtonModel model = button().model();
        model.state.m_UnicodeText = wide;
        const Painted p = paint(model);
        EXPECT_TRUE(p.reports.empty()) << caption;
        return p.pixels;
    };
    // In the second case the Cyrillic letter is one UTF-16 unit and gives one question mark, while
    // the emoji is a surrogate pair and gives two. The backslash in the expected text keeps two
    // question marks and an exclamation mark from being read as a trigraph.
    const struct Case {
        const char* caption;
        const char* asDrawn;  // by the wide call
    } cases[] = {
        {"Gr\u00F6\u00DFe \u20AC5", "Gr\u00F6\u00DFe \u20AC5"},  // all in the code page
        {"\u0416uk \U0001F600!", "?uk ?\?!"},                     // one "?" per UTF-16 unit it lacks
        {"&Save && Exit", "&Save && Exit"},                          // the prefix rule on both paths
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        const auto singleByte = captionPixels(c.caption, false);
        EXPECT_EQ(singleByte, captionPixels(c.asDrawn, true));
        // Two blank buttons would also be equal, so the result is compared with an empty caption
        // too.
        EXPECT_NE(singleByte, captionPixels("", true)) << "the caption was drawn";
    }
}

// The reviewed sheet: every look (rows) released, hovered, focused, pressed, pressed in the
// drop-down zone (DropDown Mode) and disabled (columns), without captions so that the pixels
// are all the button's own drawing. LANTRIX_UPDATE_GOLDEN=1 rewrites it.
TEST_F(ButtonDrawing, EveryLookInEveryStateMatchesTheReviewedSheet) {
    // A cell holds an 80 x 24 button with a margin of 2 pixels on each side, which makes the sheet
    // 504 x 280.
    constexpr int kCell = 84, kRow = 28, kColumns = 6, kLooks = 10;
    testing::MemorySurface sheet(kCell * kColumns, kRow * kLooks);
    HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
    const RECT all{0, 0, kCell * kColumns, kRow * kLooks};
    // A new bitmap has undefined contents, so the margins must be filled first. White is also the
    // transparent colour set below, so the cut corners blend into the sheet.
    FillRect(sheet.dc(), &all, white);
    DeleteObject(white);
    for (std::int32_t look = 0; look < kLooks; ++look) {
        for (int column = 0; column < kColumns; ++column) {
            // The mode is passed for every column because it would otherwise persist: the 2 set
            // for column 4 would still apply in column 5 and in the next look.
            ButtonModel m = lookModel(look, {{"AppearanceMode", Variant(std::int32_t{column == 4 ? 2 : 0})},
                                             {"ShowFocus", Variant(true)},
                                             {"TransparentColor", Variant(rgb(255, 255, 255))}});
            m.state.m_MouseOver = column == 1 || column == 4;
            m.state.m_HasFocus = column == 2;
            m.state.m_MouseDown = column == 3 || column == 4;
            m.state.m_DropDownHit = column == 4;
            m.enabled = column != 5;
            const Painted p = paint(m, sheet.dc(), column * kCell + 2, look * kRow + 2);
            EXPECT_TRUE(p.reports.empty());
        }
    }
    const std::string golden = std::string(LANTRIX_TEST_DATA) + "/looks.png";
    const platform::testing::TempFolder folder("plexor-looks");
    const std::string actualPath = folder.file("looks.png");
    ASSERT_TRUE(platform::gdi::writePng(sheet.dc(), actualPath));
    // Any value of the variable counts, even 0, as the test is just whether it is set. The skip
    // ends the test here, so a run that rewrites the sheet is not reported as a passed comparison.
    if (std::getenv("LANTRIX_UPDATE_GOLDEN")) {
        std::filesystem::copy_file(actualPath, golden, std::filesystem::copy_options::overwrite_existing);
        GTEST_SKIP() << "rewrote " << golden;
    }
    const auto actual = platform::display::readPng(actualPath);
    const auto stored = platform::display::readPng(golden);
    // Equal sizes are required before the loop, which indexes both pixel lists by the same
    // position.
    ASSERT_EQ(stored.width, actual.width);
    ASSERT_EQ(stored.height, actual.height);
    int differing = 0;
    for (std::size_t i = 0; i < actual.pixels.size(); ++i) {
        const std::uint32_t a = actual.pixels[i], b = stored.pixels[i];
        for (int shift : {0, 8, 16})
            if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > 2) {
                ++differing;
                break;
            }
    }
    EXPECT_EQ(differing, 0);
}

}  // namespace
}  // namespace plexor
