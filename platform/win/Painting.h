// Painting windows: invalid regions, WM_PAINT, BeginPaint and EndPaint, and device contexts
// of windows.
//
// Every top-level window has a back buffer, a 32-bit bitmap of its size; its child windows paint
// into it at their places, clipped to what of them is visible (WindowGeometry.h states the rule).
// A window collects the parts that need painting in its update region; while the region is not
// empty and the window and its ancestors are visible, the thread's loop hands out WM_PAINT for
// it when no arrived data, posted or input message waits, parents before their children and
// lower siblings before the ones above. BeginPaint sends WM_NCPAINT when the frame needs drawing
// and WM_ERASEBKGND when the invalidation asked for erasing, and validates the region. What
// EndPaint ends goes to the screen (the display backend puts the changed part of the back buffer
// there) once the loop has painted everything that waited, so a turn shows its painting once;
// UpdateWindow shows at once what it painted. Drawing through GetDC is shown with that painting,
// after the context is released.
#pragma once

#include "platform/base/WinTypes.h"
#include "platform/win/Messages.h"

struct PAINTSTRUCT {
    HDC hdc = nullptr;
    BOOL fErase = FALSE;  // WM_ERASEBKGND was not handled: the background still needs erasing
    RECT rcPaint;         // bounds of the part to paint, client coordinates
    BOOL fRestore = FALSE;
    BOOL fIncUpdate = FALSE;
    BYTE rgbReserved[32] = {};
};

// RedrawWindow flags
constexpr UINT RDW_INVALIDATE = 0x0001;
constexpr UINT RDW_INTERNALPAINT = 0x0002;
constexpr UINT RDW_ERASE = 0x0004;
constexpr UINT RDW_VALIDATE = 0x0008;
constexpr UINT RDW_NOINTERNALPAINT = 0x0010;
constexpr UINT RDW_NOERASE = 0x0020;
constexpr UINT RDW_NOCHILDREN = 0x0040;
constexpr UINT RDW_ALLCHILDREN = 0x0080;
constexpr UINT RDW_UPDATENOW = 0x0100;
constexpr UINT RDW_ERASENOW = 0x0200;
constexpr UINT RDW_FRAME = 0x0400;
constexpr UINT RDW_NOFRAME = 0x0800;

// Adds the rectangle (client coordinates; null: the whole client area) to the update region.
// Safe from any thread.
BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase);
BOOL InvalidateRgn(HWND hwnd, HRGN region, BOOL erase);
BOOL ValidateRect(HWND hwnd, const RECT* rect);
BOOL ValidateRgn(HWND hwnd, HRGN region);
// The bounds of the update region; FALSE (and an empty rectangle) when there is none. With
// `erase`, a pending erase is done now (WM_ERASEBKGND).
BOOL GetUpdateRect(HWND hwnd, RECT* rect, BOOL erase);
int GetUpdateRgn(HWND hwnd, HRGN region, BOOL erase);
// Sends WM_PAINT now when the window has an update region.
BOOL UpdateWindow(HWND hwnd);
BOOL RedrawWindow(HWND hwnd, const RECT* rect, HRGN region, UINT flags);

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* paint);
BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* paint);

// A context for the client area (GetDC) or the whole window (GetWindowDC), clipped to what of
// the window is visible. GetDC(nullptr) gives a context of the screen, for measuring and for
// making compatible bitmaps. Release each with ReleaseDC.
HDC GetDC(HWND hwnd);
HDC GetWindowDC(HWND hwnd);
int ReleaseDC(HWND hwnd, HDC hdc);
