// The standard scroll bars (ScrollBar.h): their values in the window record, where they lie in
// the frame, how they look and what a press on them sends.
#include "platform/win/ScrollBar.h"

#include "platform/gdi/Gdi.h"
#include "platform/thread/LastError.h"
#include "platform/win/Input.h"
#include "platform/win/MessageLoop.h"
#include "platform/win/Painting.h"
#include "platform/win/SystemMetrics.h"
#include "platform/win/Window.h"
#include "platform/win/WindowGeometry.h"
#include "platform/win/WindowPosition.h"
#include "platform/win/WindowTable.h"

#include <algorithm>
#include <mutex>
#include <optional>

namespace platform::detail {
namespace {

// Every value other than SB_HORZ maps to WS_VSCROLL, so callers must check the bar number first,
// as barOf does.
DWORD barStyle(int bar) { return bar == SB_HORZ ? WS_HSCROLL : WS_VSCROLL; }

// With the table's mutex held: the bar's record, or null (last error set) when the window has no
// such bar.
ScrollBarState* barOf(WindowTable& table, HWND hwnd, int bar) {
    // The pointer returned here leads into the window's record, so it must not be used after the
    // mutex is released.
    Window* window = table.find(hwnd);
    if (!window) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    // SB_CTL and SB_BOTH are refused before `bar` serves as an index into scrollBars.
    if ((bar != SB_HORZ && bar != SB_VERT) || !(window->style & barStyle(bar))) {
        SetLastError(ERROR_NO_SCROLLBARS);
        return nullptr;
    }
    return &window->scrollBars[bar];
}

// The position at which the last page just reaches the end of the range: with 0..99 and a page of
// 10 it is 99 - 9 = 90, with a page of 0 or 1 it is 99 itself. It never falls below min, which
// clampPosition needs because std::clamp requires ordered bounds.
int highestPosition(const ScrollBarState& s) {
    const int page = s.page > 0 ? static_cast<int>(s.page) - 1 : 0;
    return std::max(s.min, s.max - page);
}

void clampPosition(ScrollBarState& s) { s.pos = std::clamp(s.pos, s.min, highestPosition(s)); }

// True while the range holds more values than one page: 0..9 with a page of 10 gives 10 > 10, so
// the bar looks disabled. The sum is done in long long because a wide int range would overflow.
bool scrollable(const ScrollBarState& s) {
    return s.max > s.min && (s.page == 0 || static_cast<long long>(s.max) - s.min + 1 > s.page);
}

// The setters call this after their lock scope has closed, so the table's mutex is not held by
// them during the redraw.
void redrawFrame(HWND hwnd) { RedrawWindow(hwnd, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE); }

// Where the bars lie, in window coordinates.
struct BarLayout {
    std::optional<RECT> horizontal;
    std::optional<RECT> vertical;
    std::optional<RECT> corner;
    // Copies taken under the lock and indexed by SB_HORZ and SB_VERT, so drawing and presses can
    // use them after the mutex is released.
    ScrollBarState values[2];
};

// Reads rectangles and values under one lock so that they belong to the same moment. Gives nothing
// for an unknown window or one without either style bit.
std::optional<BarLayout> layoutOf(HWND hwnd) {
    auto& table = WindowTable::instance();
    std::lock_guard lock(table.mutex);
    const Window* window = table.find(hwnd);
    if (!window || !(window->style & (WS_HSCROLL | WS_VSCROLL))) return std::nullopt;
    const SIZE size = windowSize(*window);
    const FrameInsets f = frameInsets(*window);
    const RECT client = clientRectInWindow(*window);
    BarLayout layout;
    layout.values[0] = window->scrollBars[0];
    layout.values[1] = window->scrollBars[1];
    // Taking the bar's width back out of the inset leaves only the border outside the bar. For
    // example, a window 300 wide with a right inset of 20 and a bar of 16 gives 300 - (20 - 16) =
    // 296 as the bar's outer edge.
    const LONG right = size.cx - (f.right - (window->style & WS_VSCROLL ? GetSystemMetrics(SM_CXVSCROLL) : 0));
    const LONG bottom = size.cy - (f.bottom - (window->style & WS_HSCROLL ? GetSystemMetrics(SM_CYHSCROLL) : 0));
    if (window->style & WS_VSCROLL) layout.vertical = RECT{client.right, f.top, right, client.bottom};
    if (window->style & WS_HSCROLL) layout.horizontal = RECT{f.left, client.bottom, client.right, bottom};
    // Each bar ends where the client area ends, so with both present neither covers this square.
    if (layout.vertical && layout.horizontal) layout.corner = RECT{client.right, client.bottom, right, bottom};
    return layout;
}

// The parts of one bar: the two arrow buttons, the track between them and the thumb on it.
struct BarParts {
    RECT lessArrow, moreArrow, track;
    std::optional<RECT> thumb;
};

// Drawing and press handling both take their rectangles from here, so what is clicked matches what
// is shown.
BarParts partsOf(const RECT& r, bool vertical, const ScrollBarState& s) {
    BarParts p;
    const LONG length = vertical ? r.bottom - r.top : r.right - r.left;
    // The arrow buttons are as long as the bar is thick, but at most half its length, so they
    // never overlap. A bar 16 thick and 20 long gets two buttons of 10 and an empty track.
    const LONG arrow = std::min<LONG>(vertical ? r.right - r.left : r.bottom - r.top, length / 2);
    if (vertical) {
        p.lessArrow = RECT{r.left, r.top, r.right, r.top + arrow};
        p.moreArrow = RECT{r.left, r.bottom - arrow, r.right, r.bottom};
        p.track = RECT{r.left, r.top + arrow, r.right, r.bottom - arrow};
    } else {
        p.lessArrow = RECT{r.left, r.top, r.left + arrow, r.bottom};
        p.moreArrow = RECT{r.right - arrow, r.top, r.right, r.bottom};
        p.track = RECT{r.left + arrow, r.top, r.right - arrow, r.bottom};
    }
    const LONG trackLength = vertical ? p.track.bottom - p.track.top : p.track.right - p.track.left;
    // Without a thumb the track takes no page clicks. The minimum of 8 also keeps the bounds of
    // the clamp below in order.
    if (!scrollable(s) || trackLength < 8) return p;
    const double span = static_cast<double>(s.max) - s.min + 1;
    // The thumb covers the page's share of the range: a track of 200 with 0..99 and a page of 10
    // gives 200 * 10 / 100 = 20. With no page size it is as long as an arrow button.
    LONG thumb = s.page > 0 ? static_cast<LONG>(trackLength * std::min(1.0, s.page / span)) : arrow;
    thumb = std::clamp<LONG>(thumb, 8, trackLength);
    const int range = highestPosition(s) - s.min;
    // The thumb moves over the track left free by its own length, so the highest position puts it
    // flush with the end. In the example above, position 45 of 90 gives (200 - 20) * 45 / 90 = 90.
    const LONG offset = range > 0 ? static_cast<LONG>((trackLength - thumb) * double(s.pos - s.min) / range) : 0;
    if (vertical) p.thumb = RECT{p.track.left, p.track.top + offset, p.track.right, p.track.top + offset + thumb};
    else p.thumb = RECT{p.track.left + offset, p.track.top, p.track.left + offset + thumb, p.track.bottom};
    return p;
}

// Right and bottom edges are excluded, so a point on the border of two adjoining parts belongs to
// one of them only.
bool contains(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

// A small triangle pointing up, down, left or right in the middle of `r`.
void drawArrow(HDC dc, const RECT& r, int direction, COLORREF color) {
    const int cx = (r.left + r.right) / 2;
    const int cy = (r.top + r.bottom) / 2;
    for (int i = 0; i < 4; ++i) {
        // Row i is 2i + 1 pixels wide, so the four rows are 1, 3, 5 and 7 pixels from the tip to
        // the base.
        for (int j = -i; j <= i; ++j) {
            switch (direction) {
                case 0: SetPixelV(dc, cx + j, cy - 2 + i, color); break;  // up
                case 1: SetPixelV(dc, cx + j, cy + 1 - i, color); break;  // down
                case 2: SetPixelV(dc, cx - 2 + i, cy + j, color); break;  // left
                default: SetPixelV(dc, cx + 1 - i, cy + j, color); break;  // right
            }
        }
    }
}

// Takes the rectangle by value because DrawEdge wants a writable one.
void drawButton(HDC dc, RECT r) {
    FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
    DrawEdge(dc, &r, EDGE_RAISED, BF_RECT);
}

void drawBar(HDC dc, const RECT& r, bool vertical, const ScrollBarState& s) {
    const BarParts p = partsOf(r, vertical, s);
    // If the scroll bar and button colours are equal, the track would not stand out from the
    // thumb, so a fixed grey replaces it.
    HBRUSH track = CreateSolidBrush(GetSysColor(COLOR_SCROLLBAR) == GetSysColor(COLOR_BTNFACE)
                                        ? RGB(234, 232, 227)  // the classic track's checked grey, as one colour
                                        : GetSysColor(COLOR_SCROLLBAR));
    FillRect(dc, &p.track, track);
    // The brush is made anew for each drawing and has to be released here, or every repaint would
    // leak one.
    DeleteObject(track);
    drawButton(dc, p.lessArrow);
    drawButton(dc, p.moreArrow);
    const COLORREF ink = scrollable(s) ? GetSysColor(COLOR_BTNTEXT) : GetSysColor(COLOR_GRAYTEXT);
    drawArrow(dc, p.lessArrow, vertical ? 0 : 2, ink);
    drawArrow(dc, p.moreArrow, vertical ? 1 : 3, ink);
    // Drawn after the track, which would otherwise paint over it.
    if (p.thumb) drawButton(dc, *p.thumb);
}

}  // namespace

// The corner square belongs to neither bar and gives HTNOWHERE, as does a window without bars.
LRESULT scrollBarHitTest(HWND hwnd, POINT screen) {
    const auto layout = layoutOf(hwnd);
    if (!layout) return HTNOWHERE;
    RECT window{};
    GetWindowRect(hwnd, &window);
    // The layout is in window coordinates, so the window's origin is taken off the screen point.
    const POINT p{screen.x - window.left, screen.y - window.top};
    if (layout->vertical && contains(*layout->vertical, p)) return HTVSCROLL;
    if (layout->horizontal && contains(*layout->horizontal, p)) return HTHSCROLL;
    return HTNOWHERE;
}

// The device context must have its origin at the window's top left corner, not the client area's,
// since the rectangles are used unshifted.
void paintScrollBars(HWND hwnd, HDC windowDc) {
    const auto layout = layoutOf(hwnd);
    if (!layout) return;
    if (layout->vertical) drawBar(windowDc, *layout->vertical, true, layout->values[SB_VERT]);
    if (layout->horizontal) drawBar(windowDc, *layout->horizontal, false, layout->values[SB_HORZ]);
    if (layout->corner) FillRect(windowDc, &*layout->corner, GetSysColorBrush(COLOR_BTNFACE));
}

void scrollBarPressed(HWND hwnd, LRESULT hit, POINT screen) {
    const auto layout = layoutOf(hwnd);
    if (!layout || (hit != HTHSCROLL && hit != HTVSCROLL)) return;
    const bool vertical = hit == HTVSCROLL;
    const auto& rect = vertical ? layout->vertical : layout->horizontal;
    // The style may have changed since the hit test, so the bar that was hit can be gone.
    if (!rect) return;
    const ScrollBarState& s = layout->values[vertical ? SB_VERT : SB_HORZ];
    RECT window{};
    GetWindowRect(hwnd, &window);
    const POINT p{screen.x - window.left, screen.y - window.top};
    const BarParts parts = partsOf(*rect, vertical, s);
    std::optional<WORD> request;
    // SB_LINEUP and SB_LINELEFT have the same value, as do the other pairs, so one set of names
    // serves both directions.
    if (contains(parts.lessArrow, p)) request = SB_LINEUP;
    else if (contains(parts.moreArrow, p)) request = SB_LINEDOWN;
    else if (parts.thumb && contains(parts.track, p) && !contains(*parts.thumb, p)) {
        const bool before = vertical ? p.y < parts.thumb->top : p.x < parts.thumb->left;
        request = before ? SB_PAGEUP : SB_PAGEDOWN;
    }
    // A disabled bar sends nothing at all, not even SB_ENDSCROLL.
    if (!request || !scrollable(s)) return;
    const UINT message = vertical ? WM_VSCROLL : WM_HSCROLL;
    // No lock is held here and `s` is a copy, so the window may set a new position from its
    // handler; the copy does not follow that change.
    SendMessageW(hwnd, message, *request, 0);
    SendMessageW(hwnd, message, SB_ENDSCROLL, 0);
}

}  // namespace platform::detail

using namespace platform::detail;

int SetScrollInfo(HWND hwnd, int bar, const SCROLLINFO* info, BOOL redraw) {
    if (!info) return 0;
    int position = 0;
    {
        auto& table = WindowTable::instance();
        std::lock_guard lock(table.mutex);
        ScrollBarState* s = barOf(table, hwnd, bar);
        if (!s) return 0;
        // The order matters: the page is measured against the new range, and the position is
        // clamped last against both. Fields whose mask bit is absent keep their values.
        if (info->fMask & SIF_RANGE) {
            s->min = info->nMin;
            // A maximum below the minimum shrinks the range to the single value nMin.
            s->max = std::max(info->nMin, info->nMax);
        }
        if (info->fMask & SIF_PAGE) {
            const long long span = static_cast<long long>(s->max) - s->min + 1;
            // A page longer than the range is cut to it: 50 on 0..9 becomes 10, which leaves 0 as
            // the only position.
            s->page = static_cast<UINT>(std::min<long long>(info->nPage, span));
        }
        if (info->fMask & SIF_POS) s->pos = info->nPos;
        clampPosition(*s);
        position = s->pos;
    }
    if (redraw) redrawFrame(hwnd);
    return position;
}

BOOL GetScrollInfo(HWND hwnd, int bar, SCROLLINFO* info) {
    if (!info) return FALSE;
    auto& table = WindowTable::instance();
    std::lock_guard lock(table.mutex);
    const ScrollBarState* s = barOf(table, hwnd, bar);
    if (!s) return FALSE;
    // Only the fields asked for are written; the others keep what the caller had in them.
    if (info->fMask & SIF_RANGE) {
        info->nMin = s->min;
        info->nMax = s->max;
    }
    if (info->fMask & SIF_PAGE) info->nPage = s->page;
    if (info->fMask & SIF_POS) info->nPos = s->pos;
    // The thumb is not dragged, so the tracking position is the current one.
    if (info->fMask & SIF_TRACKPOS) info->nTrackPos = s->pos;
    return TRUE;
}

int SetScrollPos(HWND hwnd, int bar, int pos, BOOL redraw) {
    int previous = 0;
    {
        auto& table = WindowTable::instance();
        std::lock_guard lock(table.mutex);
        ScrollBarState* s = barOf(table, hwnd, bar);
        // A return of 0 can also be a real previous position. The last error is set on failure but
        // not cleared on success.
        if (!s) return 0;
        previous = s->pos;
        s->pos = pos;
        clampPosition(*s);
    }
    if (redraw) redrawFrame(hwnd);
    return previous;
}

int GetScrollPos(HWND hwnd, int bar) {
    auto& table = WindowTable::instance();
    std::lock_guard lock(table.mutex);
    const ScrollBarState* s = barOf(table, hwnd, bar);
    return s ? s->pos : 0;
}

BOOL SetScrollRange(HWND hwnd, int bar, int min, int max, BOOL redraw) {
    {
        auto& table = WindowTable::instance();
        std::lock_guard lock(table.mutex);
        ScrollBarState* s = barOf(table, hwnd, bar);
        if (!s) return FALSE;
        // The page size stays as it was, even if it now exceeds the range: with a page of 10 on
        // 0..4, highestPosition takes max(0, 4 - 9) = 0.
        s->min = min;
        s->max = std::max(min, max);
        clampPosition(*s);
    }
    if (redraw) redrawFrame(hwnd);
    return TRUE;
}

BOOL GetScrollRange(HWND hwnd, int bar, int* min, int* max) {
    // Both pointers are required, and neither target is written on failure.
    if (!min || !max) return FALSE;
    auto& table = WindowTable::instance();
    std::lock_guard lock(table.mutex);
    const ScrollBarState* s = barOf(table, hwnd, bar);
    if (!s) return FALSE;
    *min = s->min;
    *max = s->max;
    return TRUE;
}
