// The edit window: the window class "Edit" that the platform offers every program, made with
// CreateWindowExW(exStyle, L"Edit", text, style, ...) as a child of a window, single-line or
// multi-line (ES_MULTILINE), and driven by the edit messages below. Its text is UTF-16: typed
// characters arrive as WM_CHAR, one UTF-16 unit each (a surrogate pair is inserted when its second
// unit comes).
//
// What it does, as callers of the platform rely on:
// - Editing: a caret and a selection (mouse press, drag, double click for a word, Shift with the
//   arrows, Home, End, Page Up, Page Down, Ctrl for words and the text's ends), typing, Backspace,
//   Delete, Enter and Tab in multi-line windows; ES_READONLY refuses changes by the operator,
//   EM_LIMITTEXT caps the length of what the operator and EM_REPLACESEL add (WM_SETTEXT is not
//   capped), ES_PASSWORD shows the password character (EM_SETPASSWORDCHAR) and refuses copying.
// - Undo: one step, as the platform's edit window has: the last change (a run of typing or of
//   deleting counts as one) is undone by WM_UNDO, Ctrl+Z or the menu, and undoing again redoes it;
//   WM_SETTEXT and EM_EMPTYUNDOBUFFER empty it, EM_REPLACESEL with wParam FALSE too.
// - Clipboard: Ctrl+X, Ctrl+C, Ctrl+V (and Shift+Delete, Ctrl+Insert, Shift+Insert), WM_CUT,
//   WM_COPY, WM_PASTE and WM_CLEAR, through the clipboard (platform/shell/Clipboard.h), so other
//   programs on the desktop read what is copied and paste into it.
// - Its own context menu (Undo, Cut, Copy, Paste, Delete, Select All) on WM_CONTEXTMENU.
// - Lines: CR LF (or a lone LF or CR) breaks a line; a multi-line window without ES_AUTOHSCROLL
//   wraps its lines at its width. ES_CENTER and ES_RIGHT align each line.
// - Scrolling: it keeps the caret in view; WM_VSCROLL scrolls by lines (positions are line
//   numbers), WM_HSCROLL by pixels; its standard scroll bars (WS_HSCROLL, WS_VSCROLL) follow.
//   The mouse wheel scrolls a multi-line window three lines a notch.
// - Colours: before painting it asks its parent with WM_CTLCOLOREDIT (WM_CTLCOLORSTATIC while it
//   is read-only or disabled), wParam its device context, lParam its window; the parent sets the
//   text and background colours on the context and answers the brush to fill with (0: the
//   system's window colours). A disabled window draws its text grey. Font: WM_SETFONT.
// - Notifications to the parent (WM_COMMAND, high word of wParam): EN_SETFOCUS, EN_KILLFOCUS,
//   EN_UPDATE before a change shows and EN_CHANGE after it (not for WM_SETTEXT in a multi-line
//   window), EN_MAXTEXT when the limit cut an insertion, EN_HSCROLL and EN_VSCROLL.
// - WM_GETDLGCODE: characters, arrows and EM_SETSEL; Enter too in a multi-line window with
//   ES_WANTRETURN.
// The caret does not blink. Right-to-left layout (WS_EX_LAYOUTRTL) is not mirrored.
#pragma once

#include <string>

#include "platform/base/WinTypes.h"
#include "platform/com/Stream.h"

// Edit styles
constexpr DWORD ES_LEFT = 0x0000;
constexpr DWORD ES_CENTER = 0x0001;
constexpr DWORD ES_RIGHT = 0x0002;
constexpr DWORD ES_MULTILINE = 0x0004;
constexpr DWORD ES_PASSWORD = 0x0020;
constexpr DWORD ES_AUTOVSCROLL = 0x0040;
constexpr DWORD ES_AUTOHSCROLL = 0x0080;
constexpr DWORD ES_NOHIDESEL = 0x0100;
constexpr DWORD ES_READONLY = 0x0800;
constexpr DWORD ES_WANTRETURN = 0x1000;

// Notifications (WM_COMMAND, high word of wParam)
constexpr WORD EN_SETFOCUS = 0x0100;
constexpr WORD EN_KILLFOCUS = 0x0200;
constexpr WORD EN_CHANGE = 0x0300;
constexpr WORD EN_UPDATE = 0x0400;
constexpr WORD EN_MAXTEXT = 0x0501;
constexpr WORD EN_HSCROLL = 0x0601;
constexpr WORD EN_VSCROLL = 0x0602;

// Messages
constexpr UINT EM_GETSEL = 0x00B0;  // wParam, lParam: DWORD* start, end (may be null)
constexpr UINT EM_SETSEL = 0x00B1;
constexpr UINT EM_GETRECT = 0x00B2;  // lParam: RECT* formatting rectangle
constexpr UINT EM_SCROLLCARET = 0x00B7;
constexpr UINT EM_GETMODIFY = 0x00B8;
constexpr UINT EM_SETMODIFY = 0x00B9;
constexpr UINT EM_GETLINECOUNT = 0x00BA;
constexpr UINT EM_LINEINDEX = 0x00BB;
constexpr UINT EM_GETHANDLE = 0x00BD;  // the text as a memory block (LocalLock)
constexpr UINT EM_LINELENGTH = 0x00C1;
constexpr UINT EM_REPLACESEL = 0x00C2;  // wParam: undoable; lParam: const WCHAR*
constexpr UINT EM_GETLINE = 0x00C4;     // lParam: WCHAR buffer whose first unit holds its size
constexpr UINT EM_LIMITTEXT = 0x00C5;
constexpr UINT EM_SETLIMITTEXT = EM_LIMITTEXT;
constexpr UINT EM_CANUNDO = 0x00C6;
constexpr UINT EM_UNDO = 0x00C7;
constexpr UINT EM_LINEFROMCHAR = 0x00C9;
constexpr UINT EM_SETPASSWORDCHAR = 0x00CC;
constexpr UINT EM_EMPTYUNDOBUFFER = 0x00CD;
constexpr UINT EM_GETFIRSTVISIBLELINE = 0x00CE;
constexpr UINT EM_SETREADONLY = 0x00CF;
constexpr UINT EM_GETPASSWORDCHAR = 0x00D2;
constexpr UINT EM_GETLIMITTEXT = 0x00D5;
constexpr UINT EM_POSFROMCHAR = 0x00D6;
constexpr UINT EM_CHARFROMPOS = 0x00D7;  // lParam: x, y; answers the index (low word) and line (high word)

constexpr UINT WM_CUT = 0x0300;
constexpr UINT WM_COPY = 0x0301;
constexpr UINT WM_PASTE = 0x0302;
constexpr UINT WM_CLEAR = 0x0303;

// The memory calls of EM_GETHANDLE's block: local memory is global memory here (Stream.h).
using HLOCAL = HGLOBAL;
inline void* LocalLock(HLOCAL block) { return GlobalLock(block); }
inline BOOL LocalUnlock(HLOCAL block) { return GlobalUnlock(block); }

namespace platform {

// The class name, and its registration: done when the platform library loads; the call makes
// sure of it (for a class someone unregistered).
inline constexpr const WCHAR* kEditClassName = u"Edit";
void registerEditClass();

// The clipboard's text that edit windows cut, copy and paste (tests read and set it).
std::u16string editClipboardText();
void setEditClipboardText(std::u16string text);

}  // namespace platform
