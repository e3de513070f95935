// Where windows are and whether they show: rectangles, coordinates, moving, sizing, z-order,
// showing, enabling, window texts, icons and shapes.
//
// A child window's position is in its parent's client coordinates, a top-level window's on the
// screen. The client area lies inside the frame that the window system draws (WS_BORDER: 1 pixel,
// WS_EX_CLIENTEDGE: 2, a dialog or sizing frame of a child or popup: 3); a top-level window with
// a caption gets its caption and frame from the desktop's window manager, outside its window
// rectangle. Changes are announced as on the desktop platform: WM_WINDOWPOSCHANGING and
// WM_WINDOWPOSCHANGED (whose default handling sends WM_MOVE and WM_SIZE), WM_SHOWWINDOW before
// ShowWindow shows or hides, WM_ENABLE after EnableWindow. What a change uncovers is invalidated
// (Painting.h). Owner thread only for changes; the queries work from any thread.
#pragma once

#include "platform/base/WinTypes.h"
#include "platform/win/Messages.h"

// ShowWindow commands
constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_NORMAL = 1;
constexpr int SW_SHOWMINIMIZED = 2;
constexpr int SW_SHOWMAXIMIZED = 3;
constexpr int SW_MAXIMIZE = 3;
constexpr int SW_SHOWNOACTIVATE = 4;
constexpr int SW_SHOW = 5;
constexpr int SW_MINIMIZE = 6;
constexpr int SW_SHOWMINNOACTIVE = 7;
constexpr int SW_SHOWNA = 8;
constexpr int SW_RESTORE = 9;
constexpr int SW_SHOWDEFAULT = 10;

// SetWindowPos flags
constexpr UINT SWP_NOSIZE = 0x0001;
constexpr UINT SWP_NOMOVE = 0x0002;
constexpr UINT SWP_NOZORDER = 0x0004;
constexpr UINT SWP_NOREDRAW = 0x0008;
constexpr UINT SWP_NOACTIVATE = 0x0010;
constexpr UINT SWP_FRAMECHANGED = 0x0020;
constexpr UINT SWP_SHOWWINDOW = 0x0040;
constexpr UINT SWP_HIDEWINDOW = 0x0080;
constexpr UINT SWP_NOCOPYBITS = 0x0100;
constexpr UINT SWP_NOOWNERZORDER = 0x0200;
constexpr UINT SWP_NOSENDCHANGING = 0x0400;

inline const HWND HWND_TOP = nullptr;
inline const HWND HWND_BOTTOM = reinterpret_cast<HWND>(static_cast<std::intptr_t>(1));
inline const HWND HWND_TOPMOST = reinterpret_cast<HWND>(static_cast<std::intptr_t>(-1));
inline const HWND HWND_NOTOPMOST = reinterpret_cast<HWND>(static_cast<std::intptr_t>(-2));

// WM_SIZE wParam
constexpr WPARAM SIZE_RESTORED = 0;
constexpr WPARAM SIZE_MINIMIZED = 1;
constexpr WPARAM SIZE_MAXIMIZED = 2;

// GetAncestor
constexpr UINT GA_PARENT = 1;
constexpr UINT GA_ROOT = 2;
constexpr UINT GA_ROOTOWNER = 3;

// The window rectangle on the screen, frame included.
BOOL GetWindowRect(HWND hwnd, RECT* rect);
// The client area: (0, 0, width, height).
BOOL GetClientRect(HWND hwnd, RECT* rect);
BOOL ClientToScreen(HWND hwnd, POINT* point);
BOOL ScreenToClient(HWND hwnd, POINT* point);
// Converts points from one window's client coordinates to another's (null: the screen).
int MapWindowPoints(HWND from, HWND to, POINT* points, UINT count);

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint);
// insertAfter: a sibling (the window goes just below it), HWND_TOP, HWND_BOTTOM, HWND_TOPMOST
// or HWND_NOTOPMOST (top-level windows).
BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int width, int height, UINT flags);
BOOL BringWindowToTop(HWND hwnd);
// Returns whether the window was visible before.
BOOL ShowWindow(HWND hwnd, int command);
// WS_VISIBLE on the window and all its ancestors.
BOOL IsWindowVisible(HWND hwnd);
BOOL IsIconic(HWND hwnd);
BOOL IsZoomed(HWND hwnd);

// Returns whether the window was disabled before. A disabled window gets no mouse or keyboard
// input and loses the focus and the capture.
BOOL EnableWindow(HWND hwnd, BOOL enable);
BOOL IsWindowEnabled(HWND hwnd);

HWND GetAncestor(HWND hwnd, UINT flags);
// Gives a child window another parent (same thread); returns the previous parent.
HWND SetParent(HWND hwnd, HWND parent);

// The deepest visible, enabled window at a screen point whose WM_NCHITTEST does not answer
// HTTRANSPARENT; null when no window of the calling thread lies there.
HWND WindowFromPoint(POINT point);
// The visible child of `parent` at a point of its client area (the parent when none), or null
// when the point lies outside the parent.
HWND ChildWindowFromPoint(HWND parent, POINT point);

// The window text (title): WM_SETTEXT and WM_GETTEXT, which DefWindowProc answers.
BOOL SetWindowTextA(HWND hwnd, const char* text);
BOOL SetWindowTextW(HWND hwnd, const WCHAR* text);
int GetWindowTextA(HWND hwnd, char* buffer, int size);
int GetWindowTextW(HWND hwnd, WCHAR* buffer, int size);
int GetWindowTextLengthA(HWND hwnd);
int GetWindowTextLengthW(HWND hwnd);
inline BOOL SetWindowText(HWND hwnd, const WCHAR* text) { return SetWindowTextW(hwnd, text); }

// The window's shape: only the region's pixels (window coordinates) belong to the window, for
// drawing, hit testing and on the screen. The window owns the region from now on; null removes
// the shape. GetWindowRgn copies the shape into `region`.
int SetWindowRgn(HWND hwnd, HRGN region, BOOL redraw);
int GetWindowRgn(HWND hwnd, HRGN region);
