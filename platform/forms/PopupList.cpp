// Popup menus and lists (PopupList.h, and shownPopup of Menu.h).
#include "platform/forms/PopupList.h"

#include <algorithm>
#include <cctype>

#include "platform/forms/Drawing.h"
#include "platform/forms/Label.h"
#include "platform/forms/Menu.h"
#include "platform/gdi/Gdi.h"
#include "platform/win/Input.h"
#include "platform/win/MessageLoop.h"
#include "platform/win/Painting.h"
#include "platform/win/PreTranslate.h"
#include "platform/win/SystemMetrics.h"
#include "platform/win/Window.h"
#include "platform/win/WindowPosition.h"

namespace platform::forms {

namespace {

// Runs a popup as a nested, blocking loop: runPopup builds a PopupWindow whose constructor lays
// out the rows, and run shows it, captures the mouse and pumps messages until done_ is set or the
// window is gone. Mouse messages come through handleMessage and keys through a pre-translate hook;
// both either move hot_ or end in close, which records the answer run returns. Separators count in
// the numbering, so rows, rectangles and the returned index all match the caller's vector.
constexpr int kRowHeight = 20;
constexpr int kSeparatorHeight = 9;
constexpr int kFrame = 2;
constexpr int kCheckColumn = 20;
constexpr int kRightPadding = 18;

class PopupWindow;

// One slot per thread for the innermost popup. run puts the previous pointer back when it ends, so
// nested popups unwind in order.
PopupWindow*& currentPopup() {
    thread_local PopupWindow* popup = nullptr;
    return popup;
}

class PopupWindow final : public WindowHost {
public:
    // options.selected has to be -1 or a valid row index, because Enter uses hot_ as an index
    // without an upper check.
    PopupWindow(const std::vector<PopupRow>& rows, const PopupOptions& options)
        : rows_(rows), options_(options), hot_(options.selected) {
        layout();
    }
    ~PopupWindow() override { destroyHostWindow(); }

    const std::vector<RECT>& rowRects() const { return rects_; }

    int run() {
        RECT rect = placement();
        createHostWindow(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, WS_POPUP, rect, nullptr, "");
        if (!hasWindow()) return -1;
        ShowWindow(hwnd(), SW_SHOWNA);
        // With the capture, presses outside the popup arrive here too; that is how a click
        // elsewhere closes it.
        SetCapture(hwnd());
        PopupWindow* outer = std::exchange(currentPopup(), this);
        {
            // Keys go to the focused form: the popup takes them while it is open.
            PreTranslateHook keys([this](MSG& msg) { return keyMessage(msg); });
            // The hook lives only as long as this block, so the popup stops taking keys before the
            // outer popup becomes current again.
            MessageLoop::pumpUntil([this] { return done_ || !hasWindow(); });
        }
        currentPopup() = outer;
        if (GetCapture() == hwnd()) ReleaseCapture();
        destroyHostWindow();
        return chosen_;
    }

protected:
    LRESULT handleMessage(UINT message, WPARAM wParam, LPARAM lParam) override {
        switch (message) {
            // paint fills the whole client area, so erasing first would only add flicker.
            case WM_ERASEBKGND: return 1;
            case WM_PAINT: paint(); return 0;
            case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
            case WM_MOUSEMOVE: setHot(rowAt(pointOf(lParam))); return 0;
            case WM_LBUTTONDOWN:
            case WM_RBUTTONDOWN:
            case WM_MBUTTONDOWN:
                // A press inside does nothing yet: the row under the pointer at release is the one
                // chosen, so the user can press, drag and let go on another row.
                if (!inside(pointOf(lParam))) close(-1);
                return 0;
            case WM_LBUTTONUP:
            case WM_RBUTTONUP: {
                if (message == WM_RBUTTONUP && !options_.rightButton) return 0;
                const int row = rowAt(pointOf(lParam));
                // Releasing over a separator, the frame or a disabled row leaves the popup open.
                if (row >= 0 && rows_[static_cast<std::size_t>(row)].enabled) close(row);
                return 0;
            }
            case WM_CAPTURECHANGED:
                // lParam is the window that gains the capture. Once another one has it, outside
                // clicks no longer reach the popup, so it closes without a choice.
                if (reinterpret_cast<HWND>(lParam) != hwnd()) close(-1);
                return 0;
            default: break;
        }
        return WindowHost::handleMessage(message, wParam, lParam);
    }

private:
    // The coordinates are signed: under capture, a point left of or above the popup is negative.
    static POINT pointOf(LPARAM lParam) { return POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}; }

    // Stacks the rows from the top and sets their right edges last, when the widest text is known.
    // Item, separator, item gives 2..22, 22..31 and 31..51, and a height of 53; a text 50 pixels
    // wide asks for 4 + 20 + 50 + 18 = 92.
    void layout() {
        int width = options_.minWidth;
        int y = kFrame;
        for (const PopupRow& row : rows_) {
            const int height = row.separator ? kSeparatorHeight : kRowHeight;
            rects_.push_back(RECT{kFrame, y, 0, y + height});
            y += height;
            if (!row.separator) {
                const SIZE text = drawing::measureText(row.text, drawing::systemFont(), textFormat(), 32767);
                width = std::max<int>(width, kFrame * 2 + kCheckColumn + text.cx + kRightPadding);
            }
        }
        size_ = SIZE{std::max(width, 40), y + kFrame};
        for (RECT& r : rects_) r.right = size_.cx - kFrame;
    }

    UINT textFormat() const { return DT_SINGLELINE | DT_VCENTER | (options_.accessKeys ? 0 : DT_NOPREFIX); }

    // Keeps the popup on the screen: x is clamped, while a popup too low is flipped so that its
    // bottom edge sits at the anchor. With a screen 768 high, y 700 and height 100, it opens at
    // 600.
    RECT placement() const {
        int x = options_.at.x, y = options_.at.y;
        if (options_.align == 4) x -= size_.cx / 2;
        if (options_.align == 8) x -= size_.cx;
        const int screenWidth = GetSystemMetrics(SM_CXSCREEN), screenHeight = GetSystemMetrics(SM_CYSCREEN);
        if (screenWidth > 0) x = std::clamp(x, 0, std::max(0, static_cast<int>(screenWidth - size_.cx)));
        if (screenHeight > 0 && y + size_.cy > screenHeight) y = std::max(0, static_cast<int>(y - size_.cy));
        return RECT{x, y, x + size_.cx, y + size_.cy};
    }

    bool inside(POINT p) const { return p.x >= 0 && p.y >= 0 && p.x < size_.cx && p.y < size_.cy; }

    // Disabled rows are returned as well, so they can be highlighted; callers check enabled before
    // choosing.
    int rowAt(POINT p) const {
        for (std::size_t i = 0; i < rects_.size(); ++i) {
            const RECT& r = rects_[i];
            if (!rows_[i].separator && p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom)
                return static_cast<int>(i);
        }
        return -1;
    }

    // Skips the repaint while the pointer stays on one row. Row -1 clears the highlight.
    void setHot(int row) {
        if (row == hot_) return;
        hot_ = row;
        InvalidateRect(hwnd(), nullptr, FALSE);
    }

    // The first answer stands: a loss of the capture after a choice changes nothing.
    void close(int chosen) {
        if (done_) return;
        chosen_ = chosen;
        done_ = true;
    }

    // Wraps at both ends and passes over separators. Adding count keeps the remainder from going
    // negative: from row 0 of 3, up gives (0 - 1 + 3) % 3 = 2. The loop is bounded, so a list of
    // separators alone ends with no change.
    void step(int direction) {
        const int count = static_cast<int>(rows_.size());
        int row = hot_;
        for (int n = 0; n < count; ++n) {
            row = row < 0 ? (direction > 0 ? 0 : count - 1) : (row + direction + count) % count;
            if (!rows_[static_cast<std::size_t>(row)].separator) {
                setHot(row);
                return;
            }
        }
    }

    bool keyMessage(MSG& msg) {
        if (msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN) {
            switch (msg.wParam) {
                case VK_ESCAPE: close(-1); break;
                case VK_UP: step(-1); break;
                case VK_DOWN: step(1); break;
                case VK_RETURN:
                    if (hot_ >= 0 && rows_[static_cast<std::size_t>(hot_)].enabled) close(hot_);
                    break;
                default: {
                    // Letter key codes equal the capital letters, so the F key, 0x46, becomes "f".
                    // The first enabled match wins.
                    if (!options_.accessKeys) break;
                    // A letter chooses the item whose "&" names it.
                    const char typed = static_cast<char>(std::tolower(static_cast<int>(msg.wParam & 0xFF)));
                    for (std::size_t i = 0; i < rows_.size(); ++i)
                        if (rows_[i].enabled && !rows_[i].separator && accessKeyOf(rows_[i].text) == std::string(1, typed)) {
                            close(static_cast<int>(i));
                            break;
                        }
                    break;
                }
            }
            return true;
        }
        // Key releases and characters are claimed as well, so the focused control doesn't receive
        // the rest of a keystroke.
        return msg.message >= WM_KEYFIRST && msg.message <= WM_KEYLAST;
    }

    void paint() {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd(), &ps);
        const RECT all{0, 0, size_.cx, size_.cy};
        drawing::fillRect(dc, all, GetSysColor(COLOR_MENU));
        RECT edge = all;
        DrawEdge(dc, &edge, EDGE_RAISED, BF_RECT);
        for (std::size_t i = 0; i < rows_.size(); ++i) {
            const PopupRow& row = rows_[i];
            const RECT& r = rects_[i];
            if (row.separator) {
                // Centres a two-pixel line in the row: a separator at 22..31 gets it at 25..27.
                RECT line{r.left + 2, r.top + kSeparatorHeight / 2 - 1, r.right - 2, r.top + kSeparatorHeight / 2 + 1};
                DrawEdge(dc, &line, EDGE_ETCHED, BF_TOP);
                continue;
            }
            const bool hot = static_cast<int>(i) == hot_;
            if (hot) drawing::fillRect(dc, r, GetSysColor(COLOR_HIGHLIGHT));
            const COLORREF color = !row.enabled ? GetSysColor(COLOR_GRAYTEXT)
                                   : hot        ? GetSysColor(COLOR_HIGHLIGHTTEXT)
                                                : GetSysColor(COLOR_MENUTEXT);
            if (row.checked) {
                // A check mark in the first column.
                HPEN pen = CreatePen(PS_SOLID, 2, color);
                HPEN old = SelectObject(dc, pen);
                const int cx = r.left + 6, cy = (r.top + r.bottom) / 2;
                MoveToEx(dc, cx, cy, nullptr);
                LineTo(dc, cx + 3, cy + 3);
                LineTo(dc, cx + 9, cy - 4);
                // The pen must leave the device context before it can be deleted.
                SelectObject(dc, old);
                DeleteObject(pen);
            }
            const RECT text{r.left + kCheckColumn, r.top, r.right - kRightPadding / 2, r.bottom};
            drawing::drawText(dc, row.text, text, textFormat(), drawing::systemFont(), color);
        }
        EndPaint(hwnd(), &ps);
    }

    std::vector<PopupRow> rows_;
    PopupOptions options_;
    // Parallel to rows_: same length, same indexes, in client coordinates.
    std::vector<RECT> rects_;
    SIZE size_{};
    int hot_ = -1;
    int chosen_ = -1;
    bool done_ = false;
};

}  // namespace

int runPopup(const std::vector<PopupRow>& rows, const PopupOptions& options) {
    if (rows.empty()) return -1;
    PopupWindow popup(rows, options);
    return popup.run();
}

// Returns a value only while a popup on this thread is inside run and has its window.
std::optional<PopupView> shownPopup() {
    PopupWindow* popup = currentPopup();
    if (popup == nullptr || !popup->hasWindow()) return std::nullopt;
    return PopupView{popup->hwnd(), popup->rowRects()};
}

}  // namespace platform::forms
