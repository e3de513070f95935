// What the main window shows: the headless render of a freshly started window compared with a
// screenshot of the real window (build/bin/Lantrix with an empty program folder holding
// Resources.dll) under Xvfb on a 1280 x 800 screen (tests/data/frmMain-xvfb.png, taken with
// ImageMagick's `import -window root`): the toolbar with the configuration button and " Status",
// the canvas, the graph panel and the status bar with "Exit" and the clock.
//
// Outside the one drawn caption (the "Status" button) the pixels must match; LANTRIX_UPDATE_GOLDEN=1
// rewrites the stored picture from the headless render after an intended change.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "mainwindow/tests/MainWindowTestSupport.h"
#include "platform/display/TestDriver.h"
#include "platform/gdi/tests/GdiTestSupport.h"

namespace lantrix {
namespace {

namespace driver = platform::display;
using testing::MainWindowTest;

TEST_F(MainWindowTest, RendersAsTheRealWindowShowsUnderXvfb) {
    start();
    const driver::WindowPicture actual = driver::renderWindow(form.hWnd());
    const std::string screenshot = std::string(LANTRIX_TEST_DATA) + "/frmMain-xvfb.png";
    if (std::getenv("LANTRIX_UPDATE_GOLDEN")) {
        ASSERT_TRUE(driver::writePng(actual, screenshot));
        GTEST_SKIP() << "rewrote " << screenshot;
    }
    const driver::WindowPicture expected = driver::readPng(screenshot);
    ASSERT_EQ(actual.width, expected.width);
    ASSERT_EQ(actual.height, expected.height);

    const RECT caption = form.cmdDropDown.pixelRect();
    int differing = 0;
    for (int y = 0; y < actual.height; ++y)
        for (int x = 0; x < actual.width; ++x) {
            const bool inCaption = x >= caption.left && x < caption.right && y >= caption.top && y < caption.bottom;
            if (!inCaption && gditest::channelDistance(actual.at(x, y), expected.at(x, y)) > 8) ++differing;
        }
    EXPECT_EQ(differing, 0);

    // The areas the layout gives: toolbar, form, canvas, splitter, graph panel, status bar.
    const int s = form.gintPosicaoSeparador / 15;
    const int bottom = actual.height - 1;
    EXPECT_EQ(actual.at(500, 28), RGB(0xA0, 0xA0, 0xA0)) << "the toolbar's lower edge";
    EXPECT_EQ(actual.at(500, 30), RGB(0xC0, 0xC0, 0xC0)) << "the form's back colour between toolbar and canvas";
    EXPECT_EQ(actual.at(500, bottom - 22), RGB(0xA0, 0xA0, 0xA0)) << "the status bar's upper edge";
    EXPECT_EQ(actual.at(s / 2, 100), RGB(255, 255, 255)) << "the canvas";
    EXPECT_EQ(actual.at(s, 100), RGB(0xCE, 0xCE, 0xCE)) << "the splitter";
    EXPECT_EQ(actual.at(s + 100, 100), RGB(0xFF, 0xFF, 0xD7)) << "the graph panel";
}

}  // namespace
}  // namespace lantrix
