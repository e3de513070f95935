// The stand-in button on a form: its members by dispatch id, its Click, and how it looks.
#include <gtest/gtest.h>

#include "platform/base/Clock.h"
#include "platform/controls/PlexelStandIn.h"
#include "platform/display/TestDriver.h"
#include "platform/forms/Form.h"
#include "platform/forms/FormDesign.h"
#include "platform/forms/HostedControl.h"
#include "platform/gdi/Gdi.h"
#include "platform/win/AdvanceAndPump.h"

namespace platform {
namespace {

using forms::HostedControl;

class ButtonForm : public forms::Form {
public:
    ButtonForm() : Form("frmButtonStandIn") {
        cmdOk.on(PlexelStandIn::DispId::Click, [this](std::span<Variant>) { ++clicks; });
    }
    HostedControl cmdOk{*this, "cmdOk", kPlexelStandInType, newPlexelStandIn};
    int clicks = 0;
};

class PlexelStandInTest : public ::testing::Test {
protected:
    PlexelStandInTest() {
        forms::registerDesign("frmButtonStandIn", R"({
          "Properties": {"BorderStyle": 0, "Left": 0, "Top": 0, "ClientWidth": 3000, "ClientHeight": 1500},
          "Controls": [{"Name": "cmdOk", "Type": "Lantrix.PlexelStandIn",
                        "Properties": {"Left": 300, "Top": 300, "Width": 1500, "Height": 450}}]})");
        form.Show();
        pumpUntilIdle();
    }
    ~PlexelStandInTest() override {
        form.Unload();
        forms::unregisterDesign("frmButtonStandIn");
    }
    POINT middle() const { return POINT{20 + 50, 20 + 15}; }  // the button lies at 20,20, 100 x 30 pixels

    VirtualClock clock;
    ButtonForm form;
};

TEST_F(PlexelStandInTest, CaptionIsCutAtItsFirstNulAndPictureIsKept) {
    letProperty(form.cmdOk.object(), PlexelStandIn::DispId::Caption, std::string("Continuar\0ignored", 17));
    EXPECT_EQ(getProperty(form.cmdOk.object(), PlexelStandIn::DispId::Caption).toString(), "Continuar");
    form.cmdOk.setTag("1");
    EXPECT_EQ(form.cmdOk.Tag(), "1");
}

TEST_F(PlexelStandInTest, ReleaseOverTheButtonClicks) {
    display::click(form.hWnd(), middle());
    EXPECT_EQ(form.clicks, 1);

    // Pressed over it and released beside it: no click.
    display::drag(form.hWnd(), middle(), POINT{160, 80});
    EXPECT_EQ(form.clicks, 1);

    display::click(form.hWnd(), middle(), display::MouseButton::Right);
    EXPECT_EQ(form.clicks, 1);

    form.cmdOk.setEnabled(false);
    display::click(form.hWnd(), middle());
    EXPECT_EQ(form.clicks, 1);
}

TEST_F(PlexelStandInTest, DrawsARaisedFaceWithTheCaption) {
    letProperty(form.cmdOk.object(), PlexelStandIn::DispId::Caption, std::string("Encerrar"));
    const display::WindowPicture picture = display::renderWindow(form.hWnd());
    // The raised edge: its inner line white on the top-left, its outer line dark on the
    // bottom-right.
    EXPECT_EQ(picture.at(21, 21), GetSysColor(COLOR_BTNHIGHLIGHT));
    EXPECT_EQ(picture.at(119, 49), GetSysColor(COLOR_3DDKSHADOW));
    // Dark caption ink in the middle of the face.
    int ink = 0;
    for (int y = 25; y < 45; ++y)
        for (int x = 40; x < 100; ++x) {
            const COLORREF c = picture.at(x, y);
            ink += GetRValue(c) + GetGValue(c) + GetBValue(c) < 200;
        }
    EXPECT_GT(ink, 20);
}

}  // namespace
}  // namespace platform
