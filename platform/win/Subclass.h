// Subclassing a window with a chain of procedures: SetWindowSubclass and its closure form.
//
// Each subclass sees the window's messages before the procedures it was put in front of and
// passes them on with DefSubclassProc; the newest subclass is called first and the window's own
// procedure last. A subclass is named by its procedure and id, or, for the closure form, by the
// id addSubclass returns. It may be removed at any time, also from inside its own call or while
// an outer call of the chain is still running: it is not called again, the running calls finish
// normally, and the chain lets go of it when the outermost call has returned. At WM_NCDESTROY
// every subclass is removed after it has seen the message.
//
// The chain stands in front of the window's procedure through GWLP_WNDPROC and hands on with
// CallWindowProc, so it works together with classic subclassing by SetWindowLongPtr. It uses
// typed function pointers and closures only; no code is generated. Owner thread only.
#pragma once

#include "platform/base/WinTypes.h"
#include "platform/win/Messages.h"

#include <functional>

using SUBCLASSPROC = LRESULT (*)(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR idSubclass,
                                 DWORD_PTR refData);

// Adds the subclass (proc, id) in front of the chain, or gives an existing one new refData.
// FALSE for a stale handle or a window of another thread.
BOOL SetWindowSubclass(HWND hwnd, SUBCLASSPROC proc, UINT_PTR idSubclass, DWORD_PTR refData);
BOOL GetWindowSubclass(HWND hwnd, SUBCLASSPROC proc, UINT_PTR idSubclass, DWORD_PTR* refData);
BOOL RemoveWindowSubclass(HWND hwnd, SUBCLASSPROC proc, UINT_PTR idSubclass);

// Inside a subclass: passes the message to the next subclass of the chain, or to the window's
// procedure after the last one, and returns its result.
LRESULT DefSubclassProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

namespace platform {

// A subclass as a closure; it passes messages on with DefSubclassProc.
using SubclassFunction = std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)>;

// Adds `subclass` in front of the window's chain. Returns its id for removeSubclass, 0 for a
// stale handle or a window of another thread.
UINT_PTR addSubclass(HWND hwnd, SubclassFunction subclass);
bool removeSubclass(HWND hwnd, UINT_PTR id);

// Passes a message to what stands behind the closure subclass `id` in the window's chain (the
// next subclass, or the window's procedure), from inside a call of the chain or outside one. A
// subclass that is no longer in the chain passes it to the window's current procedure.
LRESULT callBehindSubclass(HWND hwnd, UINT_PTR id, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace platform
