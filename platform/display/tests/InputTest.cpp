// Mouse routing, capture, leave tracking, keyboard, focus and Tab order under the headless
// display, driven through the test driver.
#include "DisplayTestSupport.h"

#include "platform/win/Cursor.h"
#include "platform/win/PreTranslate.h"

using namespace displaytest;
namespace driver = platform::display;

namespace {

// A window at (100, 100) on the screen with two overlapping children; `front` was made last and
// lies on top.
struct Scene {
    HWND top, back, front;
    explicit Scene(Panels& panels) {
        top = panels.create(RGB(255, 0, 0), RECT{100, 100, 300, 250}, nullptr, WS_POPUP | WS_VISIBLE);
        back = panels.create(RGB(0, 255, 0), RECT{10, 10, 110, 110}, top);
        front = panels.create(RGB(0, 0, 255), RECT{60, 60, 160, 130}, top);
    }
};

}  // namespace

TEST_F(DisplayTest, ClickReachesTheChildUnderItInClientCoordinates) {
    Scene scene(panels);
    struct Case {
        const char* name;
        POINT inTop;  // client point of the top-level window
        HWND Scene::*expected;
        POINT client;
    } cases[] = {
        {"back child alone", {20, 30}, &Scene::back, {10, 20}},
        {"overlap goes to the child on top", {70, 70}, &Scene::front, {10, 10}},
        {"front child alone", {150, 120}, &Scene::front, {90, 60}},
        {"parent where no child lies", {5, 140}, &Scene::top, {5, 140}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        panels.log.clear();
        driver::click(scene.top, c.inTop);
        const auto downs = panels.of(WM_LBUTTONDOWN);
        const auto ups = panels.of(WM_LBUTTONUP);
        ASSERT_EQ(downs.size(), 1u);
        ASSERT_EQ(ups.size(), 1u);
        EXPECT_EQ(downs[0].hwnd, scene.*c.expected);
        EXPECT_EQ(clientPointOf(downs[0].lParam), c.client);
        EXPECT_EQ(downs[0].wParam & MK_LBUTTON, MK_LBUTTON);
        EXPECT_EQ(ups[0].hwnd, scene.*c.expected);
        EXPECT_EQ(ups[0].wParam & MK_LBUTTON, 0u);
        clock.advance(std::chrono::seconds(1));  // no double click with the next case
    }
    POINT cursor;
    GetCursorPos(&cursor);
    EXPECT_EQ(cursor, (POINT{105, 240}));
    EXPECT_EQ(WindowFromPoint(POINT{170, 170}), scene.front);
}

TEST_F(DisplayTest, HiddenDisabledAndTransparentChildrenLetTheClickThrough) {
    Scene scene(panels);
    panels.react = [&](HWND hwnd, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (hwnd == scene.front && message == WM_NCHITTEST) return HTTRANSPARENT;
        return std::nullopt;
    };
    driver::click(scene.top, POINT{70, 70});  // front answers HTTRANSPARENT: back gets it
    ASSERT_EQ(panels.of(WM_LBUTTONDOWN).size(), 1u);
    EXPECT_EQ(panels.of(WM_LBUTTONDOWN)[0].hwnd, scene.back);

    clock.advance(std::chrono::seconds(1));
    panels.log.clear();
    EnableWindow(scene.back, FALSE);
    driver::click(scene.top, POINT{20, 20});
    ASSERT_EQ(panels.of(WM_LBUTTONDOWN).size(), 1u);
    EXPECT_EQ(panels.of(WM_LBUTTONDOWN)[0].hwnd, scene.top);

    clock.advance(std::chrono::seconds(1));
    panels.log.clear();
    EnableWindow(scene.back, TRUE);
    ShowWindow(scene.back, SW_HIDE);
    driver::click(scene.top, POINT{20, 20});
    EXPECT_EQ(panels.of(WM_LBUTTONDOWN)[0].hwnd, scene.top);

    // A window of the program that is disabled as a whole gets no input at all.
    clock.advance(std::chrono::seconds(1));
    panels.log.clear();
    EnableWindow(scene.top, FALSE);
    driver::click(scene.top, POINT{150, 120});
    EXPECT_TRUE(panels.of(WM_LBUTTONDOWN).empty());
}

TEST_F(DisplayTest, CaptureKeepsADragInsideItsWindow) {
    Scene scene(panels);
    panels.react = [&](HWND hwnd, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (hwnd == scene.back && message == WM_LBUTTONDOWN) SetCapture(hwnd);
        if (hwnd == scene.back && message == WM_LBUTTONUP) ReleaseCapture();
        return std::nullopt;
    };
    // From inside `back` across `front` to outside the top-level window.
    driver::drag(scene.top, POINT{20, 20}, POINT{260, 20}, driver::MouseButton::Left, 4);
    const auto moves = panels.of(WM_MOUSEMOVE);
    ASSERT_GE(moves.size(), 5u);
    for (const auto& move : moves) EXPECT_EQ(move.hwnd, scene.back);
    EXPECT_EQ(clientPointOf(moves.back().lParam), (POINT{250, 10}));  // beyond its right edge
    ASSERT_EQ(panels.of(WM_LBUTTONUP).size(), 1u);
    EXPECT_EQ(panels.of(WM_LBUTTONUP)[0].hwnd, scene.back);
    EXPECT_EQ(panels.of(WM_CAPTURECHANGED).size(), 1u);
    EXPECT_EQ(GetCapture(), nullptr);

    // Without the capture the same moves reach whatever lies under the pointer.
    panels.react = nullptr;
    panels.log.clear();
    driver::moveMouse(scene.top, POINT{70, 70});
    EXPECT_EQ(panels.of(WM_MOUSEMOVE).back().hwnd, scene.front);
}

TEST_F(DisplayTest, LeaveTrackingFiresOnceWhenThePointerLeaves) {
    Scene scene(panels);
    panels.react = [&](HWND hwnd, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (hwnd == scene.back && message == WM_MOUSEMOVE) {
            TRACKMOUSEEVENT track;
            track.dwFlags = TME_LEAVE;
            track.hwndTrack = hwnd;
            EXPECT_TRUE(TrackMouseEvent(&track));
        }
        return std::nullopt;
    };
    driver::moveMouse(scene.top, POINT{20, 20});
    driver::moveMouse(scene.top, POINT{30, 30});  // still inside: no leave
    EXPECT_TRUE(panels.of(WM_MOUSELEAVE).empty());
    TRACKMOUSEEVENT query;
    query.dwFlags = TME_QUERY;
    ASSERT_TRUE(TrackMouseEvent(&query));
    EXPECT_EQ(query.hwndTrack, scene.back);

    driver::moveMouse(scene.top, POINT{150, 120});  // onto `front`
    driver::moveMouse(scene.top, POINT{5, 140});    // onto the parent
    ASSERT_EQ(panels.of(WM_MOUSELEAVE).size(), 1u);
    EXPECT_EQ(panels.of(WM_MOUSELEAVE)[0].hwnd, scene.back);

    // Back in and out of the program's windows altogether.
    panels.log.clear();
    driver::moveMouse(scene.top, POINT{20, 20});
    driver::moveMouseAway();
    EXPECT_EQ(panels.of(WM_MOUSELEAVE).size(), 1u);
}

TEST_F(DisplayTest, DoubleClicksNeedTheSameButtonPlaceAndTime) {
    Scene scene(panels);
    driver::doubleClick(scene.back, POINT{5, 5});
    EXPECT_EQ(panels.of(WM_LBUTTONDOWN).size(), 1u);
    EXPECT_EQ(panels.of(WM_LBUTTONDBLCLK).size(), 1u);

    panels.log.clear();
    clock.advance(std::chrono::seconds(1));
    driver::click(scene.back, POINT{5, 5});
    clock.advance(std::chrono::milliseconds(GetDoubleClickTime() + 1));
    driver::click(scene.back, POINT{5, 5});
    EXPECT_EQ(panels.of(WM_LBUTTONDOWN).size(), 2u);
    EXPECT_TRUE(panels.of(WM_LBUTTONDBLCLK).empty());
}

TEST_F(DisplayTest, WheelGoesToTheFocusAndCursorFollowsTheClass) {
    Scene scene(panels);
    SetFocus(scene.front);
    driver::moveMouse(scene.back, POINT{5, 5});
    driver::turnWheel(WHEEL_DELTA);
    const auto wheels = panels.of(WM_MOUSEWHEEL);
    ASSERT_EQ(wheels.size(), 2u);  // the default handling hands it on to the parent
    EXPECT_EQ(wheels[0].hwnd, scene.front);
    EXPECT_EQ(wheels[1].hwnd, scene.top);
    EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(wheels[0].wParam), WHEEL_DELTA);

    // WM_SETCURSOR before every move; a window that answers it chooses the pointer.
    HCURSOR sizing = LoadCursorW(nullptr, IDC_SIZEWE);
    panels.react = [&](HWND hwnd, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (hwnd == scene.front && message == WM_SETCURSOR) {
            SetCursor(sizing);
            return TRUE;
        }
        return std::nullopt;
    };
    driver::moveMouse(scene.front, POINT{50, 50});
    EXPECT_EQ(GetCursor(), sizing);
    EXPECT_EQ(platform::standardCursorIdOf(GetCursor()), 32644u);
}

TEST_F(DisplayTest, ClipCursorConfinesThePointer) {
    Scene scene(panels);
    RECT canvas;
    GetWindowRect(scene.back, &canvas);
    ClipCursor(&canvas);
    driver::moveMouse(POINT{1000, 5});
    POINT at;
    GetCursorPos(&at);
    EXPECT_EQ(at, (POINT{canvas.right - 1, canvas.top}));
    EXPECT_EQ(panels.of(WM_MOUSEMOVE).back().hwnd, scene.back);
    ClipCursor(nullptr);
    driver::moveMouse(POINT{1000, 5});
    GetCursorPos(&at);
    EXPECT_EQ(at, (POINT{1000, 5}));
}

TEST_F(DisplayTest, KeysGoToTheFocusWithKeyStatesAndCharacters) {
    Scene scene(panels);
    SetFocus(scene.back);
    std::vector<SHORT> shiftWhenB;
    panels.react = [&](HWND, UINT message, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
        if (message == WM_KEYDOWN && wParam == 'B') shiftWhenB.push_back(GetKeyState(VK_SHIFT));
        return std::nullopt;
    };
    driver::typeText("aB1!\xC3\xA9\xF0\x9F\x98\x80");  // a B 1 ! é and an emoji (two UTF-16 units)
    std::u16string typed;
    for (const auto& c : panels.of(WM_CHAR)) {
        EXPECT_EQ(c.hwnd, scene.back);
        typed += static_cast<char16_t>(c.wParam);
    }
    EXPECT_EQ(typed, u"aB1!\u00E9\U0001F600");
    ASSERT_EQ(shiftWhenB.size(), 1u);
    EXPECT_TRUE(shiftWhenB[0] & 0x8000);
    EXPECT_FALSE(GetKeyState(VK_SHIFT) & 0x8000);

    std::vector<WPARAM> downs;
    for (const auto& k : panels.of(WM_KEYDOWN)) downs.push_back(k.wParam);
    EXPECT_EQ(downs, (std::vector<WPARAM>{'A', VK_SHIFT, 'B', '1', VK_SHIFT, '1', VK_PACKET, VK_PACKET, VK_PACKET}));

    // Ctrl+C types the control character 3; Alt+F makes system keys.
    panels.log.clear();
    driver::pressKey('C', driver::Control);
    ASSERT_EQ(panels.of(WM_CHAR).size(), 1u);
    EXPECT_EQ(panels.of(WM_CHAR)[0].wParam, 3u);
    driver::pressKey('F', driver::Alt);
    EXPECT_EQ(panels.of(WM_SYSKEYDOWN).size(), 2u);  // Alt itself and F

    // Caps Lock toggles at each press.
    driver::pressKey(VK_CAPITAL);
    EXPECT_EQ(GetKeyState(VK_CAPITAL) & 1, 1);
    driver::pressKey(VK_CAPITAL);
    EXPECT_EQ(GetKeyState(VK_CAPITAL) & 1, 0);
}

TEST_F(DisplayTest, FocusMessagesAndActivation) {
    HWND first = panels.create(RGB(1, 1, 1), RECT{0, 0, 100, 100});
    HWND edit = panels.create(RGB(2, 2, 2), RECT{0, 0, 50, 20}, first);
    HWND second = panels.create(RGB(3, 3, 3), RECT{200, 0, 300, 100});
    SetFocus(edit);
    EXPECT_EQ(GetFocus(), edit);
    EXPECT_EQ(GetActiveWindow(), first);
    panels.log.clear();

    // Clicking the other window activates it; its default handling focuses it.
    driver::click(second, POINT{10, 10});
    EXPECT_EQ(GetActiveWindow(), second);
    EXPECT_EQ(GetFocus(), second);
    std::vector<std::pair<HWND, UINT>> order;
    for (const auto& r : panels.log)
        if (r.message == WM_KILLFOCUS || r.message == WM_SETFOCUS || r.message == WM_ACTIVATE ||
            r.message == WM_MOUSEACTIVATE)
            order.emplace_back(r.hwnd, r.message);
    const std::vector<std::pair<HWND, UINT>> expected = {{second, WM_MOUSEACTIVATE},
                                                         {edit, WM_KILLFOCUS},
                                                         {first, WM_ACTIVATE},
                                                         {second, WM_ACTIVATE},
                                                         {second, WM_SETFOCUS}};
    EXPECT_EQ(order, expected);

    // Back on the first window the focus returns to the child that had it.
    SetActiveWindow(first);
    EXPECT_EQ(GetFocus(), edit);

    // A disabled window cannot take the focus.
    EnableWindow(edit, FALSE);
    EXPECT_EQ(GetFocus(), nullptr);
    EXPECT_EQ(SetFocus(edit), nullptr);
    EXPECT_NE(GetFocus(), edit);
}

TEST_F(DisplayTest, TabMovesTheFocusInOrder) {
    HWND dialog = panels.create(RGB(9, 9, 9), RECT{0, 0, 300, 200});
    // Made in reverse so that the z-order from the top is a, b, c, d, e.
    HWND e = panels.create(RGB(5, 5, 5), RECT{10, 170, 100, 190}, dialog, WS_VISIBLE | WS_TABSTOP);
    HWND d = panels.create(RGB(4, 4, 4), RECT{10, 130, 100, 150}, dialog, WS_VISIBLE);  // no tab stop
    HWND c = panels.create(RGB(3, 3, 3), RECT{10, 90, 100, 110}, dialog, WS_VISIBLE | WS_TABSTOP | WS_DISABLED);
    HWND b = panels.create(RGB(2, 2, 2), RECT{10, 50, 100, 70}, dialog, WS_VISIBLE | WS_TABSTOP);
    HWND a = panels.create(RGB(1, 1, 1), RECT{10, 10, 100, 30}, dialog, WS_VISIBLE | WS_TABSTOP);
    (void)d;
    (void)c;
    // The form's loop sees Tab before the focused control does.
    platform::PreTranslateHook dialogKeys([&](MSG& msg) { return IsDialogMessageW(dialog, &msg) != FALSE; });
    SetFocus(a);
    std::vector<HWND> visited;
    for (int i = 0; i < 3; ++i) {
        driver::pressKey(VK_TAB);
        visited.push_back(GetFocus());
    }
    EXPECT_EQ(visited, (std::vector<HWND>{b, e, a}));
    driver::pressKey(VK_TAB, driver::Shift);
    EXPECT_EQ(GetFocus(), e);
    EXPECT_TRUE(panels.of(WM_CHAR).empty());  // the Tab was the dialog's, never a character
    const auto sets = panels.of(WM_SETFOCUS);
    ASSERT_FALSE(sets.empty());
    EXPECT_EQ(sets.back().hwnd, e);
    EXPECT_EQ(reinterpret_cast<HWND>(sets.back().wParam), a);
}

TEST_F(DisplayTest, WindowPropertiesIgnoreLetterCase) {
    HWND hwnd = panels.create(RGB(0, 0, 0), RECT{0, 0, 10, 10}, nullptr, 0);
    int value = 0;
    EXPECT_TRUE(SetPropA(hwnd, "AIC1.0:Capture", &value));
    EXPECT_EQ(GetPropA(hwnd, "aic1.0:capture"), &value);
    EXPECT_EQ(RemovePropA(hwnd, "AIC1.0:CAPTURE"), &value);
    EXPECT_EQ(GetPropA(hwnd, "AIC1.0:Capture"), nullptr);
    EXPECT_FALSE(SetPropA(reinterpret_cast<HWND>(0x12345), "x", &value));
}

TEST_F(DisplayTest, PopupMenuKindLeavesItsOwnerActiveAndSeesOutsideClicksThroughTheCapture) {
    HWND owner = panels.create(RGB(200, 200, 200), RECT{0, 0, 300, 200});
    ASSERT_EQ(GetActiveWindow(), owner);
    HWND menu = CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, u"Panel", u"", WS_POPUP | WS_BORDER,
                                50, 50, 100, 80, owner, nullptr, nullptr, nullptr);
    SetWindowLongPtrW(menu, GWLP_USERDATA, static_cast<LONG_PTR>(RGB(255, 255, 255)));
    ShowWindow(menu, SW_SHOWNA);
    EXPECT_EQ(GetActiveWindow(), owner);
    EXPECT_EQ(GetWindow(owner, GW_HWNDFIRST), menu);  // topmost, above its owner

    // Drawn by its own procedure, with the frame of WS_BORDER.
    const auto picture = driver::renderWindow(menu);
    EXPECT_EQ(picture.at(0, 0), RGB(0, 0, 0));
    EXPECT_EQ(picture.at(5, 5), RGB(255, 255, 255));

    SetCapture(menu);
    driver::click(menu, POINT{10, 10});
    EXPECT_EQ(GetActiveWindow(), owner);  // a click on it never activates it
    driver::click(owner, POINT{250, 150});  // outside the menu: it closes itself on such a click
    const auto downs = panels.of(WM_LBUTTONDOWN);
    ASSERT_EQ(downs.size(), 2u);
    EXPECT_EQ(downs[1].hwnd, menu);
    EXPECT_EQ(clientPointOf(downs[1].lParam), (POINT{199, 99}));  // outside its 98 x 78 client area
    ReleaseCapture();
    DestroyWindow(menu);
}
