// The button's pictures and tooltip: the effect passes, the state picture's place with the
// caption rectangles around it, the generated disabled picture, and the own tooltip window
// with the text taken over from the host.
#include <gtest/gtest.h>

#include "ButtonFixture.h"
#include "buttoncontrol/PictureDrawing.h"
#include "platform/display/TestDriver.h"
#include "platform/win/AdvanceAndPump.h"
#include "platform/win/ToolTipWindow.h"

namespace plexor {
namespace {

namespace driver = platform::display;
using namespace std::chrono_literals;
using platform::Variant;

// A bitmap picture of size x size pixels in one colour.
Variant solidPicture(int size, COLORREF colour) {
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(nullptr, size, size);
    HBITMAP previous = SelectObject(dc, bitmap);
    HBRUSH brush = CreateSolidBrush(colour);
    const RECT all{0, 0, size, size};
    FillRect(dc, &all, brush);
    DeleteObject(brush);
    // The bitmap must be out of the device context before it is handed on. It is not deleted here
    // as the brush is, because the picture takes it over.
    SelectObject(dc, previous);
    DeleteDC(dc);
    return Variant(platform::Ref<platform::IDispatch>(platform::pictureOwningBitmap(bitmap)));
}

TEST(PictureEffects, GreyLighterAndDarkerLeaveTheMaskColourAlone) {
    const auto lighter = brightnessTable(20), darker = brightnessTable(-15);
    // Each entry is the value scaled by the percentage, rounded and capped at 255: 212 * 1.2 =
    // 254.4 gives 254, and 213 * 1.2 = 255.6 is capped. In the darker table halves round up: 10 *
    // 0.85 = 8.5 gives 9.
    const std::pair<int, int> lighterValues[] = {{3, 4}, {10, 12}, {212, 254}, {213, 255}, {255, 255}};
    for (const auto& [from, to] : lighterValues) EXPECT_EQ(lighter[static_cast<std::size_t>(from)], to) << from;
    const std::pair<int, int> darkerValues[] = {{5, 4}, {10, 9}, {30, 26}, {50, 43}, {255, 217}};
    for (const auto& [from, to] : darkerValues) EXPECT_EQ(darker[static_cast<std::size_t>(from)], to) << from;

    // Pixels as blue, green, red, reserved: red, a mask pixel, (1, 1, 0).
    std::vector<std::uint8_t> pixels = {0, 0, 255, 7, 255, 0, 255, 9, 0, 1, 1, 0};
    // Grey is the sum of the three channels divided by 3 without the remainder: 255 / 3 = 85, and
    // 2 / 3 = 0. The pixel in the mask colour stays as it is, and the fourth byte is kept
    // throughout.
    applyEffectToPixels(pixels, kGrayPicture, 0xFF00FF);
    EXPECT_EQ(pixels, (std::vector<std::uint8_t>{85, 85, 85, 7, 255, 0, 255, 9, 0, 0, 0, 0}));
}

class ButtonPictures : public testing::ButtonTest {};

TEST_F(ButtonPictures, ThePictureSitsByItsAlignmentAndTheCaptionRectanglesAroundIt) {
    load(R"("Caption": "", "AppearanceMode": 2, "PictureAlignment": 4, "DepthEvent": 1)", 100, 24);
    form.cmdOk.set("Picture", solidPicture(16, RGB(0, 128, 0)));
    const CaptionRects& r = model().rects;
    // The drop-down zone takes 16 of the 100 pixels, which leaves 84. The picture is centred in
    // those: (84 - 16) / 2 = 34, so it covers 34 to 49. The right caption rectangle starts at 50
    // and stops 3 pixels short of 84; the left one ends at 34.
    EXPECT_EQ(r.m_CaptionRightRect.left, 50);
    EXPECT_EQ(r.m_CaptionRightRect.right, 81);
    EXPECT_EQ(r.m_CaptionLeftRect.right, 34);
    const auto picture = driver::renderWindow(window());
    // Two opposite corners of the picture, with (24 - 16) / 2 = 4 as its top row, and then the
    // columns just outside it.
    EXPECT_EQ(picture.at(34, 4), RGB(0, 128, 0));
    EXPECT_EQ(picture.at(49, 19), RGB(0, 128, 0));
    EXPECT_NE(picture.at(33, 12), RGB(0, 128, 0));
    EXPECT_NE(picture.at(50, 12), RGB(0, 128, 0));
}

TEST_F(ButtonPictures, ADisabledButtonShowsTheGreyPictureMadeFromPicture) {
    load(R"("Caption": "", "PictureAlignment": 0, "DepthEvent": 1)");
    form.cmdOk.set("Picture", solidPicture(8, RGB(255, 0, 0)));
    // The disabled picture is made as soon as Picture is set, while the button is still enabled.
    ASSERT_TRUE(form.cmdOk.get("PictureDisabled").toUnknown());
    form.cmdOk.let("Enabled", Variant(false));
    // Pure red turns into 255 / 3 = 85 in each channel, the same grey as in the effect test above.
    EXPECT_EQ(driver::renderWindow(window()).at(5, 5), RGB(85, 85, 85));
    // Emptying Picture keeps the generated picture.
    form.cmdOk.set("Picture", Variant(platform::Ref<platform::IDispatch>()));
    EXPECT_TRUE(form.cmdOk.get("PictureDisabled").toUnknown());
}

class ButtonToolTip : public testing::ButtonTest {
protected:
    // ToolTipText stands among the host's Properties and not in the Bag, so it belongs to the host
    // until the button takes it over.
    void loadWithHostText(const std::string& bag) {
        design("frmButton", R"({"Properties": {"BorderStyle": 0, "ClientWidth": 3000, "ClientHeight": 1500},
            "Controls": [{"Name": "cmdOk", "Type": "Plexor.Plexel", "Properties": {"Left": 150, "Top": 150,
            "Width": 1200, "Height": 360, "ToolTipText": "Help & more"}, "Bag": {)" + bag + "}}]}");
        form.Load();
        form.Show();
        platform::pumpUntilIdle();
    }
};

TEST_F(ButtonToolTip, TheOwnTipIsMadeOnTheFirstMoveAndGoesWhenTheCursorLeaves) {
    loadWithHostText(R"("ToolTipStyle": 1, "ToolTipTitle": "Note", "ToolTipIcon": 2, "ToolTipBackColor": 65535)");
    EXPECT_EQ(button().toolTipWindow(), nullptr);
    driver::moveMouse(window(), {40, 12});
    const HWND tip = button().toolTipWindow();
    ASSERT_NE(tip, nullptr);
    // A further move must reuse the window that the first one made.
    driver::moveMouse(window(), {41, 12});
    EXPECT_EQ(button().toolTipWindow(), tip);  // no second window
    const auto state = platform::toolTipWindowState(tip);
    ASSERT_TRUE(state);
    EXPECT_EQ(state->style, 0x80000043u);
    ASSERT_EQ(state->tools.size(), 1u);
    EXPECT_EQ(state->tools[0].text, "Help & more");
    EXPECT_EQ(state->tools[0].window, window());
    EXPECT_EQ(state->title, "Note");
    EXPECT_EQ(state->titleIcon, 2u);
    // 65535 is 255 + 255 * 256, full red and green without blue. The text colour is not in the bag
    // and so stays unset in the window.
    EXPECT_EQ(state->backColor, std::optional<COLORREF>(RGB(255, 255, 0)));
    EXPECT_FALSE(state->textColor);
    // The host's copy is emptied when the button takes the text, so that the host has nothing left
    // to show beside the button's own tip.
    EXPECT_EQ(form.cmdOk.ToolTipText(), "");

    platform::advanceAndPump(600ms);
    EXPECT_EQ(platform::toolTipWindowState(tip)->shownText, "Help & more");

    driver::moveMouse(window(), {-5, -5});
    // One tick of the hover poll notices that the cursor has left and destroys the window.
    platform::advanceAndPump(10ms);
    EXPECT_EQ(button().toolTipWindow(), nullptr);
}

TEST_F(ButtonToolTip, TheClassicStyleLeavesTheTipToTheHost) {
    loadWithHostText(R"("ToolTipStyle": 0)");
    driver::moveMouse(window(), {40, 12});
    EXPECT_EQ(button().toolTipWindow(), nullptr);
    EXPECT_EQ(form.cmdOk.ToolTipText(), "Help & more");
}

TEST_F(ButtonToolTip, TheRectangularStyleHasNoBalloon) {
    loadWithHostText(R"("ToolTipStyle": 2)");
    driver::moveMouse(window(), {40, 12});
    ASSERT_NE(button().toolTipWindow(), nullptr);
    // The style differs from the 0x80000043 of the balloon test in the bit 0x40 alone, which is
    // the balloon.
    EXPECT_EQ(platform::toolTipWindowState(button().toolTipWindow())->style, 0x80000003u);
    EXPECT_EQ(platform::toolTipWindowState(button().toolTipWindow())->title, "");
}

}  // namespace
}  // namespace plexor
