// The standard scroll bars: values kept within their range and page, a window without the bar
// refused, the client area giving room to the bars, and a click on an arrow or the track sending
// the scroll request the window answers.
#include <gtest/gtest.h>

#include <mutex>
#include <vector>

#include "platform/base/Clock.h"
#include "platform/display/TestDriver.h"
#include "platform/thread/LastError.h"
#include "platform/win/MessageLoop.h"
#include "platform/win/ScrollBar.h"
#include "platform/win/SystemMetrics.h"
#include "platform/win/Window.h"
#include "platform/win/WindowClass.h"
#include "platform/win/WindowPosition.h"

namespace {

namespace driver = platform::display;

std::vector<WORD>* requests = nullptr;

LRESULT procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_VSCROLL && requests) requests->push_back(LOWORD(static_cast<DWORD>(wParam)));
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

class ScrollBarTest : public ::testing::Test {
protected:
    ScrollBarTest() {
        static std::once_flag once;
        std::call_once(once, [] {
            WNDCLASSW wc;
            wc.lpfnWndProc = &procedure;
            wc.lpszClassName = u"ScrollBarTest";
            RegisterClassW(&wc);
        });
        requests = &seen;
        hwnd = CreateWindowExW(0, u"ScrollBarTest", u"", WS_POPUP | WS_VISIBLE | WS_VSCROLL, 0, 0, 120, 100, nullptr,
                               nullptr, nullptr, nullptr);
    }
    ~ScrollBarTest() override {
        DestroyWindow(hwnd);
        requests = nullptr;
    }

    platform::VirtualClock clock;
    std::vector<WORD> seen;
    HWND hwnd = nullptr;
};

TEST_F(ScrollBarTest, PositionsStayInsideTheRangeLessThePage) {
    SCROLLINFO info;
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    info.nMin = 0;
    info.nMax = 99;
    info.nPage = 10;
    info.nPos = 500;
    EXPECT_EQ(SetScrollInfo(hwnd, SB_VERT, &info, TRUE), 90);
    EXPECT_EQ(GetScrollPos(hwnd, SB_VERT), 90);
    EXPECT_EQ(SetScrollPos(hwnd, SB_VERT, -5, TRUE), 90) << "answers the previous position";
    EXPECT_EQ(GetScrollPos(hwnd, SB_VERT), 0);
    int low = -1, high = -1;
    ASSERT_TRUE(GetScrollRange(hwnd, SB_VERT, &low, &high));
    EXPECT_EQ(high, 99);

    EXPECT_EQ(GetScrollPos(hwnd, SB_HORZ), 0);
    EXPECT_EQ(GetLastError(), ERROR_NO_SCROLLBARS) << "the window has no horizontal bar";
}

TEST_F(ScrollBarTest, TheClientAreaGivesRoomToTheBar) {
    RECT client{};
    GetClientRect(hwnd, &client);
    EXPECT_EQ(client.right, 120 - GetSystemMetrics(SM_CXVSCROLL));
    EXPECT_EQ(client.bottom, 100);
}

TEST_F(ScrollBarTest, ClicksOnTheBarSendScrollRequests) {
    SCROLLINFO info;
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    info.nMax = 99;
    info.nPage = 10;
    info.nPos = 40;
    SetScrollInfo(hwnd, SB_VERT, &info, TRUE);
    const int x = 120 - GetSystemMetrics(SM_CXVSCROLL) / 2;
    // Screen and window coordinates are the same for this window at (0, 0); the bar lies outside
    // the client area, so points are given on the screen.
    driver::moveMouse(POINT{x, 95});
    driver::pressButton();
    driver::releaseButton();
    driver::moveMouse(POINT{x, 3});
    driver::pressButton();
    driver::releaseButton();
    EXPECT_EQ(seen, (std::vector<WORD>{SB_LINEDOWN, SB_ENDSCROLL, SB_LINEUP, SB_ENDSCROLL}));
}

}  // namespace
