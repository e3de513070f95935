// The tooltip window as a tool's pointer brings it up: the rectangular tip and the balloon with
// its stem towards the cursor, the title with its information, warning or error icon, and the
// colours, compared with reviewed pictures (LANTRIX_UPDATE_GOLDEN=1 rewrites them), the
// balloon's shape, which leaves the desktop visible around it, and the tip going as the tool's
// window moves or changes state.
#include "platform/win/ToolTipWindow.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>

#include "WindowTestSupport.h"
#include "platform/base/Clock.h"
#include "platform/display/TestDriver.h"
#include "platform/gdi/Gdi.h"
#include "platform/win/AdvanceAndPump.h"
#include "platform/win/Input.h"
#include "platform/win/SystemMetrics.h"
#include "platform/win/WindowPosition.h"
#include "platform/win/WindowSystem.h"

namespace platform {
namespace {

using namespace std::chrono_literals;
namespace driver = platform::display;

constexpr DWORD kRectangular = WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX;
constexpr DWORD kBalloon = kRectangular | TTS_BALLOON;

class ToolTipWindow : public ::testing::Test {
protected:
    ToolTipWindow() {
        INITCOMMONCONTROLSEX init;
        init.dwICC = ICC_WIN95_CLASSES;
        InitCommonControlsEx(&init);
    }
    ~ToolTipWindow() override {
        if (tip_) DestroyWindow(tip_);
        if (tool_) DestroyWindow(tool_);
    }

    // A tool window at (x, y) on the screen with one tool whose tip says `text`.
    HWND showTip(DWORD style, const char* text, const char* title = "", WPARAM icon = TTI_NONE,
                 std::optional<COLORREF> back = std::nullopt, POINT at = {200, 200}) {
        tool_ = recorder_.create("tool", nullptr, WS_POPUP | WS_VISIBLE);
        SetWindowPos(tool_, nullptr, at.x, at.y, 120, 30, SWP_NOZORDER);
        tip_ = CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr, style, CW_USEDEFAULT, CW_USEDEFAULT,
                               CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, nullptr, nullptr);
        std::string copy = text;
        TOOLINFOA info;
        info.uFlags = TTF_SUBCLASS | TTF_TRANSPARENT;
        info.hwnd = tool_;
        GetClientRect(tool_, &info.rect);
        info.lpszText = copy.data();
        SendMessageA(tip_, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&info));
        if (*title) SendMessageA(tip_, TTM_SETTITLEA, icon, reinterpret_cast<LPARAM>(title));
        if (back) SendMessageA(tip_, TTM_SETTIPBKCOLOR, *back, 0);
        SendMessageA(tip_, TTM_SETTIPTEXTCOLOR, RGB(0, 0, 0), 0);
        driver::moveMouse(tool_, {20, 10});
        advanceAndPump(600ms);
        return tip_;
    }

    VirtualClock clock_;
    testsupport::Recorder recorder_;
    HWND tool_ = nullptr;
    HWND tip_ = nullptr;
};

bool belongs(HWND tip, int x, int y);

// The tip on screen against its reviewed picture: the same size, and no pixel off by more than
// a little in any channel. What lies outside the window's shape is the desktop's (grey here).
void expectReviewed(HWND tip, const std::string& name) {
    driver::WindowPicture actual = driver::renderWindow(tip);
    ASSERT_GT(actual.width, 0);
    for (int y = 0; y < actual.height; ++y)
        for (int x = 0; x < actual.width; ++x)
            if (!belongs(tip, x, y)) actual.pixels[static_cast<std::size_t>(y * actual.width + x)] = 0x808080;
    const std::string golden = std::string(LANTRIX_TEST_DATA) + "/" + name + ".png";
    if (std::getenv("LANTRIX_UPDATE_GOLDEN")) {
        ASSERT_TRUE(driver::writePng(actual, golden));
        return;
    }
    const driver::WindowPicture stored = driver::readPng(golden);
    ASSERT_EQ(stored.width, actual.width) << name;
    ASSERT_EQ(stored.height, actual.height) << name;
    int differing = 0;
    for (std::size_t i = 0; i < actual.pixels.size(); ++i)
        for (int shift : {0, 8, 16})
            if (std::abs(static_cast<int>((actual.pixels[i] >> shift) & 0xFF) -
                         static_cast<int>((stored.pixels[i] >> shift) & 0xFF)) > 2) {
                ++differing;
                break;
            }
    if (differing > 0) {
        const std::string path =
            (std::filesystem::temp_directory_path() / (name + "-" + std::to_string(::getpid()) + ".png")).string();
        driver::writePng(actual, path);
        ADD_FAILURE() << name << ": " << differing << " pixels differ; the tip as drawn is " << path;
    }
}

TEST_F(ToolTipWindow, EachStyleAndTitleIconMatchesItsReviewedPicture) {
    const struct Case {
        const char* name;
        DWORD style;
        const char* title;
        WPARAM icon;
        std::optional<COLORREF> back;
    } cases[] = {
        {"tooltip-rectangular", kRectangular, "", TTI_NONE, std::nullopt},
        {"tooltip-rectangular-warning", kRectangular, "Careful", TTI_WARNING, RGB(255, 255, 0)},
        {"tooltip-balloon", kBalloon, "", TTI_NONE, std::nullopt},
        {"tooltip-balloon-info", kBalloon, "Note", TTI_INFO, std::nullopt},
        {"tooltip-balloon-warning", kBalloon, "Careful", TTI_WARNING, RGB(255, 255, 225)},
        {"tooltip-balloon-error", kBalloon, "Failed", TTI_ERROR, RGB(230, 240, 255)},
        {"tooltip-balloon-title-only", kBalloon, "Plain title", TTI_NONE, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const HWND tip = showTip(c.style, "Saves the device list & quits", c.title, c.icon, c.back);
        ASSERT_TRUE(toolTipWindowState(tip)->shown);
        expectReviewed(tip, c.name);
        DestroyWindow(tip_), tip_ = nullptr;
        DestroyWindow(tool_), tool_ = nullptr;
    }
}

// The window's shape: what belongs to the tip, in window coordinates.
bool belongs(HWND tip, int x, int y) {
    HRGN shape = CreateRectRgn(0, 0, 0, 0);
    const bool shaped = GetWindowRgn(tip, shape) != ERROR;
    const bool inside = !shaped || PtInRegion(shape, x, y);
    DeleteObject(shape);
    return inside;
}

TEST_F(ToolTipWindow, TheBalloonIsShapedWithItsStemPointingAtTheCursor) {
    const HWND tip = showTip(kBalloon, "A balloon");
    RECT box{};
    GetWindowRect(tip, &box);
    const int width = box.right - box.left, height = box.bottom - box.top;
    // Below the cursor the stem points up: the top row is only the stem's point, near the cursor.
    EXPECT_FALSE(belongs(tip, 0, 0));
    EXPECT_FALSE(belongs(tip, width - 1, 15));           // a rounded corner of the body
    EXPECT_TRUE(belongs(tip, width / 2, height / 2));
    int point = -1;
    for (int x = 0; x < width; ++x)
        if (belongs(tip, x, 0)) point = point < 0 ? x : point;
    ASSERT_GE(point, 0);
    POINT cursor{};
    GetCursorPos(&cursor);
    EXPECT_NEAR(box.left + point, cursor.x, 10);
    EXPECT_GT(box.top, cursor.y);

    // The rectangular tip has no shape.
    DestroyWindow(tip_), tip_ = nullptr;
    DestroyWindow(tool_), tool_ = nullptr;
    const HWND plain = showTip(kRectangular, "A rectangle");
    HRGN shape = CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(GetWindowRgn(plain, shape), ERROR);
    DeleteObject(shape);
}

TEST_F(ToolTipWindow, NearTheBottomOfTheScreenTheBalloonGoesAboveWithItsStemDown) {
    const int screenHeight = GetSystemMetrics(SM_CYSCREEN);
    const HWND tip = showTip(kBalloon, "Down below", "Note", TTI_INFO, std::nullopt, {300, screenHeight - 40});
    RECT box{};
    GetWindowRect(tip, &box);
    POINT cursor{};
    GetCursorPos(&cursor);
    EXPECT_LT(box.bottom, cursor.y + 1);
    const int height = box.bottom - box.top;
    EXPECT_FALSE(belongs(tip, 0, height - 1));
    bool pointAtTheBottom = false;
    for (int x = 0; x < box.right - box.left; ++x) pointAtTheBottom = pointAtTheBottom || belongs(tip, x, height - 1);
    EXPECT_TRUE(pointAtTheBottom);
    expectReviewed(tip, "tooltip-balloon-above");
}

// A tip shown for a tool inside a window (a button on a form) goes when that window moves or
// changes size, is minimised, or the desktop moves it or changes its state (the window manager
// minimised it): it would stay behind at the old place, pointing at nothing.
TEST_F(ToolTipWindow, TheTipGoesWhenTheToolsWindowMovesOrChangesState) {
    const struct Case {
        const char* name;
        std::function<void(HWND)> change;
    } cases[] = {
        {"moved", [](HWND top) { SetWindowPos(top, nullptr, 260, 230, 0, 0, SWP_NOSIZE | SWP_NOZORDER); }},
        {"moved by the desktop", [](HWND top) { detail::desktopMovedWindow(top, RECT{260, 230, 460, 330}); }},
        {"sized by the desktop", [](HWND top) { detail::desktopMovedWindow(top, RECT{200, 200, 500, 400}); }},
        {"minimised", [](HWND top) { ShowWindow(top, SW_MINIMIZE); }},
        {"minimised by the desktop", [](HWND top) { detail::desktopChangedState(top); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const HWND frame = recorder_.create("frame", nullptr, WS_POPUP | WS_VISIBLE);
        SetWindowPos(frame, nullptr, 200, 200, 200, 100, SWP_NOZORDER);
        tool_ = recorder_.create("tool", frame, WS_CHILD | WS_VISIBLE);
        SetWindowPos(tool_, nullptr, 20, 20, 120, 30, SWP_NOZORDER);
        tip_ = CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr, kRectangular, CW_USEDEFAULT,
                               CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, nullptr, nullptr);
        std::string text = "Saves the device list";
        TOOLINFOA info;
        info.uFlags = TTF_SUBCLASS | TTF_TRANSPARENT;
        info.hwnd = tool_;
        GetClientRect(tool_, &info.rect);
        info.lpszText = text.data();
        SendMessageA(tip_, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&info));
        driver::moveMouse(tool_, {20, 10});
        advanceAndPump(600ms);
        ASSERT_TRUE(toolTipWindowState(tip_)->shown);
        ASSERT_TRUE(IsWindowVisible(tip_));

        c.change(frame);
        pumpUntilIdle();
        EXPECT_FALSE(toolTipWindowState(tip_)->shown);
        EXPECT_FALSE(IsWindowVisible(tip_));
        DestroyWindow(tip_), tip_ = nullptr;
        DestroyWindow(frame), tool_ = nullptr;
    }
}

}  // namespace
}  // namespace platform
