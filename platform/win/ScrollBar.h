// The standard scroll bars of a window: WS_HSCROLL and WS_VSCROLL give a window a horizontal bar
// along its bottom and a vertical one along its right side, inside its border and client edge,
// outside its client area (SM_CYHSCROLL and SM_CXVSCROLL pixels; a square fills the corner where
// both meet). A bar shows for as long as its style bit is set; it looks disabled while its range
// holds no more than one page.
//
// Each bar keeps a range (nMin..nMax), a page size and a position, which the window's own code
// sets (SetScrollInfo, SetScrollPos) to match what it shows: the position stays within nMin and
// nMax - max(nPage - 1, 0). The bar does not scroll anything itself. A click on an arrow sends
// the window WM_HSCROLL or WM_VSCROLL with SB_LINEUP or SB_LINEDOWN, a click on the track beside
// the thumb SB_PAGEUP or SB_PAGEDOWN, each followed by SB_ENDSCROLL; the window answers by
// scrolling and setting the new position. The thumb is not dragged. Owner thread for changes.
#pragma once

#include "platform/base/WinTypes.h"

// Bars
constexpr int SB_HORZ = 0;
constexpr int SB_VERT = 1;
constexpr int SB_CTL = 2;
constexpr int SB_BOTH = 3;

// WM_HSCROLL and WM_VSCROLL requests (the low word of wParam; SB_THUMBPOSITION and
// SB_THUMBTRACK carry the position in the high word)
constexpr WORD SB_LINEUP = 0;
constexpr WORD SB_LINELEFT = 0;
constexpr WORD SB_LINEDOWN = 1;
constexpr WORD SB_LINERIGHT = 1;
constexpr WORD SB_PAGEUP = 2;
constexpr WORD SB_PAGELEFT = 2;
constexpr WORD SB_PAGEDOWN = 3;
constexpr WORD SB_PAGERIGHT = 3;
constexpr WORD SB_THUMBPOSITION = 4;
constexpr WORD SB_THUMBTRACK = 5;
constexpr WORD SB_TOP = 6;
constexpr WORD SB_LEFT = 6;
constexpr WORD SB_BOTTOM = 7;
constexpr WORD SB_RIGHT = 7;
constexpr WORD SB_ENDSCROLL = 8;

// WM_NCHITTEST answers over the bars
constexpr LRESULT HTHSCROLL = 6;
constexpr LRESULT HTVSCROLL = 7;

constexpr UINT SIF_RANGE = 0x0001;
constexpr UINT SIF_PAGE = 0x0002;
constexpr UINT SIF_POS = 0x0004;
constexpr UINT SIF_DISABLENOSCROLL = 0x0008;
constexpr UINT SIF_TRACKPOS = 0x0010;
constexpr UINT SIF_ALL = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS;

constexpr DWORD ERROR_NO_SCROLLBARS = 1447;

struct SCROLLINFO {
    UINT cbSize = sizeof(SCROLLINFO);
    UINT fMask = 0;
    int nMin = 0;
    int nMax = 0;
    UINT nPage = 0;
    int nPos = 0;
    int nTrackPos = 0;
};

// SB_HORZ and SB_VERT only, on a window with that bar's style bit; otherwise 0 or FALSE with
// ERROR_NO_SCROLLBARS (ERROR_INVALID_WINDOW_HANDLE for a stale handle).
// SetScrollInfo returns the new position; SetScrollPos the previous one.
int SetScrollInfo(HWND hwnd, int bar, const SCROLLINFO* info, BOOL redraw);
BOOL GetScrollInfo(HWND hwnd, int bar, SCROLLINFO* info);
int SetScrollPos(HWND hwnd, int bar, int pos, BOOL redraw);
int GetScrollPos(HWND hwnd, int bar);
BOOL SetScrollRange(HWND hwnd, int bar, int min, int max, BOOL redraw);
BOOL GetScrollRange(HWND hwnd, int bar, int* min, int* max);

namespace platform::detail {

// For the window system's default procedure: the bar under a screen point (HTHSCROLL,
// HTVSCROLL, or HTNOWHERE), drawing the bars into the window's frame, and a press on a bar.
LRESULT scrollBarHitTest(HWND hwnd, POINT screen);
void paintScrollBars(HWND hwnd, HDC windowDc);
void scrollBarPressed(HWND hwnd, LRESULT hit, POINT screen);

}  // namespace platform::detail
