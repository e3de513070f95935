// Tooltips (ToolTip.h).
#include "platform/forms/ToolTip.h"

#include <algorithm>
#include <memory>

#include "platform/forms/Drawing.h"
#include "platform/forms/WindowHost.h"
#include "platform/gdi/Gdi.h"
#include "platform/win/Input.h"
#include "platform/win/Painting.h"
#include "platform/win/SystemMetrics.h"
#include "platform/win/Timers.h"
#include "platform/win/TopLevelWatch.h"
#include "platform/win/Window.h"
#include "platform/win/WindowPosition.h"

namespace platform::forms {

namespace {

constexpr std::chrono::milliseconds kShowDelay{500};
constexpr std::chrono::milliseconds kShowTime{5000};
constexpr int kPadding = 3;

class TipWindow final : public WindowHost {
public:
    explicit TipWindow(std::string text) : text_(std::move(text)) {}
    ~TipWindow() override { destroyHostWindow(); }

    const std::string& text() const { return text_; }

    void show() {
        const SIZE size = drawing::measureText(text_, drawing::systemFont(), DT_NOPREFIX | DT_WORDBREAK, 320);
        POINT at{};
        GetCursorPos(&at);
        const int width = size.cx + 2 * kPadding + 2, height = size.cy + 2 * kPadding;
        int x = at.x, y = at.y + 20;
        const int screenWidth = GetSystemMetrics(SM_CXSCREEN), screenHeight = GetSystemMetrics(SM_CYSCREEN);
        if (screenWidth > 0 && x + width > screenWidth) x = std::max(0, screenWidth - width);
        if (screenHeight > 0 && y + height > screenHeight) y = std::max(0, at.y - height - 2);
        createHostWindow(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE | WS_EX_TRANSPARENT, WS_POPUP,
                         RECT{x, y, x + width, y + height}, nullptr, "");
        if (hasWindow()) ShowWindow(hwnd(), SW_SHOWNA);
    }

protected:
    LRESULT handleMessage(UINT message, WPARAM wParam, LPARAM lParam) override {
        switch (message) {
            case WM_ERASEBKGND: return 1;
            case WM_NCHITTEST: return HTTRANSPARENT;
            case WM_PAINT: {
                PAINTSTRUCT ps;
                HDC dc = BeginPaint(hwnd(), &ps);
                RECT client{};
                GetClientRect(hwnd(), &client);
                drawing::fillRect(dc, client, GetSysColor(COLOR_INFOBK));
                drawing::frameRect(dc, client, RGB(0, 0, 0));
                const RECT text{kPadding + 1, kPadding, client.right - kPadding, client.bottom - kPadding};
                drawing::drawText(dc, text_, text, DT_NOPREFIX | DT_WORDBREAK, drawing::systemFont(),
                                  GetSysColor(COLOR_INFOTEXT));
                EndPaint(hwnd(), &ps);
                return 0;
            }
            default: break;
        }
        return WindowHost::handleMessage(message, wParam, lParam);
    }

private:
    std::string text_;
};

struct TipState {
    HWND over = nullptr;       // the window the pointer is over
    std::string text;          // the tooltip wanted there
    std::unique_ptr<TipWindow> shown;
    // While a tip shows: the window it belongs to, whose moves and changes of state end it.
    std::unique_ptr<TopLevelWatch> window;
    CallbackTimer timer;
};

TipState& state() {
    thread_local TipState tips;
    return tips;
}

// The tooltip goes, but not the control it belongs to: it comes back only after the pointer has
// been on another control.
void dismiss() {
    TipState& tips = state();
    tips.timer.stop();
    tips.window.reset();
    tips.shown.reset();
}

void trackLeave(HWND window) {
    TRACKMOUSEEVENT track;
    track.dwFlags = TME_LEAVE;
    track.hwndTrack = window;
    TrackMouseEvent(&track);
}

}  // namespace

void pointerOverToolTip(HWND window, const std::string& text) {
    TipState& tips = state();
    if (window == tips.over && text == tips.text) return;  // still resting on the same control
    hideToolTip();
    tips.over = window;
    tips.text = text;
    if (text.empty()) return;
    trackLeave(window);
    tips.timer.start(kShowDelay, [] {
        TipState& now = state();
        now.timer.stop();
        now.shown = std::make_unique<TipWindow>(now.text);
        now.shown->show();
        // Shown below the pointer on the control: a tip left there while the window moves away
        // or is minimised would point at nothing. The pointer's next move brings it again.
        now.window = std::make_unique<TopLevelWatch>(now.over, [] { hideToolTip(); });
        now.timer.start(kShowTime, [] { dismiss(); });
    });
}

void hideToolTip() {
    dismiss();
    state().over = nullptr;
    state().text.clear();
}

void dismissToolTip() { dismiss(); }

void pointerLeftToolTip(HWND window) {
    if (state().over == window) hideToolTip();
}

std::optional<std::string> shownToolTip() {
    const TipState& tips = state();
    if (!tips.shown || !tips.shown->hasWindow()) return std::nullopt;
    return tips.shown->text();
}

}  // namespace platform::forms
