// Windows as message targets: creation and destruction, window procedures and their
// replacement (subclassing through GWL_WNDPROC with CallWindowProc chaining), per-window data
// (GWL_USERDATA, extra bytes), parent and owner relations, and DefWindowProc.
//
// A window belongs to the thread that creates it; its procedure always runs on that thread.
// Handles are opaque and never reused, so every call detects a stale one (FALSE or 0 with
// ERROR_INVALID_WINDOW_HANDLE). Parents and owners must belong to the same thread. Message-only
// windows (parent HWND_MESSAGE) are what hidden notification windows use. Drawing, position
// changes and visibility come with the display part; the window record already keeps the
// position, size, style and relations they act on.
//
// The A and W forms differ only in how texts are passed (the ANSI code page or UTF-16) and in
// which procedures count as Unicode (IsWindowUnicode). Text messages are not translated between
// the two forms yet. The unsuffixed names are the W forms.
#pragma once

#include "platform/base/WinTypes.h"
#include "platform/win/Messages.h"

// Window styles
constexpr DWORD WS_OVERLAPPED = 0x00000000;
constexpr DWORD WS_POPUP = 0x80000000;
constexpr DWORD WS_CHILD = 0x40000000;
constexpr DWORD WS_MINIMIZE = 0x20000000;
constexpr DWORD WS_VISIBLE = 0x10000000;
constexpr DWORD WS_DISABLED = 0x08000000;
constexpr DWORD WS_CLIPSIBLINGS = 0x04000000;
constexpr DWORD WS_CLIPCHILDREN = 0x02000000;
constexpr DWORD WS_MAXIMIZE = 0x01000000;
constexpr DWORD WS_CAPTION = 0x00C00000;
constexpr DWORD WS_BORDER = 0x00800000;
constexpr DWORD WS_DLGFRAME = 0x00400000;
constexpr DWORD WS_VSCROLL = 0x00200000;
constexpr DWORD WS_HSCROLL = 0x00100000;
constexpr DWORD WS_SYSMENU = 0x00080000;
constexpr DWORD WS_THICKFRAME = 0x00040000;
constexpr DWORD WS_GROUP = 0x00020000;
constexpr DWORD WS_TABSTOP = 0x00010000;
constexpr DWORD WS_MINIMIZEBOX = 0x00020000;
constexpr DWORD WS_MAXIMIZEBOX = 0x00010000;
constexpr DWORD WS_OVERLAPPEDWINDOW =
    WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;

// Extended window styles
constexpr DWORD WS_EX_TOPMOST = 0x00000008;
constexpr DWORD WS_EX_TRANSPARENT = 0x00000020;
constexpr DWORD WS_EX_TOOLWINDOW = 0x00000080;
constexpr DWORD WS_EX_CLIENTEDGE = 0x00000200;
constexpr DWORD WS_EX_APPWINDOW = 0x00040000;
constexpr DWORD WS_EX_LAYOUTRTL = 0x00400000;
constexpr DWORD WS_EX_NOACTIVATE = 0x08000000;

constexpr int CW_USEDEFAULT = static_cast<int>(0x80000000);

// The parent of message-only windows.
inline const HWND HWND_MESSAGE = reinterpret_cast<HWND>(static_cast<std::intptr_t>(-3));

// Indexes of GetWindowLongPtr / SetWindowLongPtr (0 and above: the class's extra bytes).
constexpr int GWLP_WNDPROC = -4;
constexpr int GWLP_HINSTANCE = -6;
constexpr int GWLP_HWNDPARENT = -8;
constexpr int GWLP_ID = -12;
constexpr int GWL_STYLE = -16;
constexpr int GWL_EXSTYLE = -20;
constexpr int GWLP_USERDATA = -21;
constexpr int GWL_WNDPROC = GWLP_WNDPROC;
constexpr int GWL_HINSTANCE = GWLP_HINSTANCE;
constexpr int GWL_HWNDPARENT = GWLP_HWNDPARENT;
constexpr int GWL_ID = GWLP_ID;
constexpr int GWL_USERDATA = GWLP_USERDATA;

// GetWindow relations
constexpr UINT GW_HWNDFIRST = 0;
constexpr UINT GW_HWNDLAST = 1;
constexpr UINT GW_HWNDNEXT = 2;
constexpr UINT GW_HWNDPREV = 3;
constexpr UINT GW_OWNER = 4;
constexpr UINT GW_CHILD = 5;

// Creates a window of a registered class on the calling thread: WM_NCCREATE, then WM_CREATE go
// to its procedure (lParam: the CREATESTRUCT). NULL when the class is unknown
// (ERROR_CANNOT_FIND_WND_CLASS), the parent is not a window of this thread, WM_NCCREATE answers
// FALSE or WM_CREATE answers -1.
HWND CreateWindowExA(DWORD exStyle, const char* className, const char* windowName, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menu, HINSTANCE instance, void* param);
HWND CreateWindowExW(DWORD exStyle, const WCHAR* className, const WCHAR* windowName, DWORD style, int x,
                     int y, int width, int height, HWND parent, HMENU menu, HINSTANCE instance, void* param);

// Destroys the window, the windows it owns and its children: WM_DESTROY goes to the window and
// then down through its children, WM_NCDESTROY to the children and last to the window. Its
// timers end; messages posted to it are dropped; senders still waiting on it get 0 at once.
// Only the owner thread may destroy a window (else ERROR_ACCESS_DENIED).
BOOL DestroyWindow(HWND hwnd);

BOOL IsWindow(HWND hwnd);
BOOL IsWindowUnicode(HWND hwnd);
BOOL IsChild(HWND parent, HWND hwnd);
HWND GetParent(HWND hwnd);  // the parent of a child window, the owner of a top-level one
HWND GetWindow(HWND hwnd, UINT relation);

// The owner thread's id (0 for a stale handle); *processId gets this process's id.
DWORD GetWindowThreadProcessId(HWND hwnd, DWORD* processId);

// GWLP_WNDPROC: the current procedure. Setting it returns the previous one, which the new
// procedure hands unprocessed messages to with CallWindowProc. Setting returns 0 on failure
// (stale handle, unknown index, null procedure); call SetLastError(0) first to tell a previous
// value of 0 apart. GWLP_HWNDPARENT answers the parent of a child window and the owner of a
// top-level one; setting it gives a top-level window a new owner (the top-level window of the
// one given, of the same thread; null: none) and returns the previous owner. Safe from any thread.
LONG_PTR GetWindowLongPtrA(HWND hwnd, int index);
LONG_PTR GetWindowLongPtrW(HWND hwnd, int index);
LONG_PTR SetWindowLongPtrA(HWND hwnd, int index, LONG_PTR value);
LONG_PTR SetWindowLongPtrW(HWND hwnd, int index, LONG_PTR value);

// Calls `proc` with the message (the previous procedure of a subclassing procedure).
LRESULT CallWindowProcA(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CallWindowProcW(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// The default handling: WM_NCCREATE TRUE, WM_CLOSE destroys the window, everything else 0.
LRESULT DefWindowProcA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT DefWindowProcW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

inline LONG_PTR GetWindowLongPtr(HWND hwnd, int index) { return GetWindowLongPtrW(hwnd, index); }
inline LONG_PTR SetWindowLongPtr(HWND hwnd, int index, LONG_PTR value) {
    return SetWindowLongPtrW(hwnd, index, value);
}
inline LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return CallWindowProcW(proc, hwnd, message, wParam, lParam);
}
inline LRESULT DefWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcW(hwnd, message, wParam, lParam);
}
