// Test helpers for the window system: a window class whose windows fill their client area with
// their colour and log what they receive, and a fixture with a virtual clock.
#pragma once

#include "platform/base/Clock.h"
#include "platform/display/TestDriver.h"
#include "platform/gdi/Gdi.h"
#include "platform/win/AdvanceAndPump.h"
#include "platform/win/Focus.h"
#include "platform/win/Input.h"
#include "platform/win/MessageLoop.h"
#include "platform/win/Painting.h"
#include "platform/win/Window.h"
#include "platform/win/WindowClass.h"
#include "platform/win/WindowPosition.h"
#include "platform/win/WindowProps.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace displaytest {

struct Received {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// Windows of class "Panel" paint their client area in the colour kept in GWLP_USERDATA and
// record every message; `react` may answer one instead of DefWindowProc.
class Panels {
public:
    using Reaction = std::function<std::optional<LRESULT>(HWND, UINT, WPARAM, LPARAM)>;

    Panels() {
        static bool registered = false;
        if (!registered) {
            WNDCLASSW wc;
            wc.style = CS_DBLCLKS;
            wc.lpfnWndProc = &Panels::procedure;
            wc.lpszClassName = u"Panel";
            RegisterClassW(&wc);
            registered = true;
        }
        current() = this;
    }
    ~Panels() {
        react = nullptr;  // it may refer to what the test has already let go
        for (auto it = created_.rbegin(); it != created_.rend(); ++it)
            if (IsWindow(*it)) DestroyWindow(*it);
        current() = nullptr;
    }

    HWND create(COLORREF color, RECT rect, HWND parent = nullptr, DWORD style = WS_VISIBLE, DWORD exStyle = 0) {
        if (parent) style |= WS_CHILD;
        HWND hwnd = CreateWindowExW(exStyle, u"Panel", u"", style, rect.left, rect.top, rect.right - rect.left,
                                    rect.bottom - rect.top, parent, nullptr, nullptr, nullptr);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, static_cast<LONG_PTR>(color));
        InvalidateRect(hwnd, nullptr, TRUE);
        created_.push_back(hwnd);
        return hwnd;
    }

    std::vector<Received> log;
    std::map<HWND, std::vector<RECT>> paints;  // rcPaint of each WM_PAINT
    Reaction react;

    std::vector<Received> of(UINT message) const {
        std::vector<Received> out;
        for (const auto& r : log)
            if (r.message == message) out.push_back(r);
        return out;
    }
    std::vector<Received> of(UINT first, UINT last) const {
        std::vector<Received> out;
        for (const auto& r : log)
            if (r.message >= first && r.message <= last) out.push_back(r);
        return out;
    }

private:
    static Panels*& current() {
        static Panels* panels = nullptr;
        return panels;
    }
    static LRESULT procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
        Panels* self = current();
        if (self) {
            self->log.push_back({hwnd, message, wParam, lParam});
            if (self->react)
                if (auto answer = self->react(hwnd, message, wParam, lParam)) return *answer;
        }
        if (message == WM_PAINT) {
            PAINTSTRUCT ps;
            HDC hdc = BeginPaint(hwnd, &ps);
            if (self) self->paints[hwnd].push_back(ps.rcPaint);
            RECT client;
            GetClientRect(hwnd, &client);
            HBRUSH brush = CreateSolidBrush(static_cast<COLORREF>(GetWindowLongPtrW(hwnd, GWLP_USERDATA)));
            FillRect(hdc, &client, brush);  // everything: the update region clips it
            DeleteObject(brush);
            EndPaint(hwnd, &ps);
            return 0;
        }
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }

    std::vector<HWND> created_;
};

class DisplayTest : public ::testing::Test {
protected:
    platform::VirtualClock clock;
    Panels panels;
};

inline POINT clientPointOf(LPARAM lParam) { return POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}; }

}  // namespace displaytest
