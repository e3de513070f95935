// Keyboard focus and activation.
//
// Each thread has a focus window, which receives the keyboard messages, and an active top-level
// window, the one the focus lies in. SetFocus sends WM_KILLFOCUS to the window that loses the
// focus and WM_SETFOCUS to the one that gets it, activating its top-level window first
// (WM_NCACTIVATE and WM_ACTIVATE to the windows that lose and gain activation; the default
// handling of WM_ACTIVATE puts the focus on the activated window, or back on the child that had
// it). A top-level window is activated when it is shown, clicked or given the focus, unless it
// has WS_EX_NOACTIVATE.
//
// Tab order: GetNextDlgTabItem walks a dialog's controls (descendants with WS_TABSTOP, visible
// and enabled) in z-order, top first, wrapping around; IsDialogMessage moves the focus with Tab
// and Shift+Tab that way.
#pragma once

#include "platform/base/WinTypes.h"
#include "platform/win/Messages.h"

// WM_ACTIVATE wParam (low word)
constexpr WPARAM WA_INACTIVE = 0;
constexpr WPARAM WA_ACTIVE = 1;
constexpr WPARAM WA_CLICKACTIVE = 2;

// Returns the window that had the focus. Null takes the focus away from every window. Windows
// of the calling thread only; a disabled window is refused.
HWND SetFocus(HWND hwnd);
HWND GetFocus();
HWND SetActiveWindow(HWND hwnd);
HWND GetActiveWindow();
BOOL SetForegroundWindow(HWND hwnd);
HWND GetForegroundWindow();

HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous);
// Handles Tab and Shift+Tab key presses for windows inside `dialog`; TRUE when it took the
// message.
BOOL IsDialogMessageW(HWND dialog, MSG* msg);
inline BOOL IsDialogMessageA(HWND dialog, MSG* msg) { return IsDialogMessageW(dialog, msg); }
inline BOOL IsDialogMessage(HWND dialog, MSG* msg) { return IsDialogMessageW(dialog, msg); }
