// Pointer shapes: the standard cursors, cursors made from pictures, and the current cursor.
//
// A cursor is an icon object (platform/gdi CreateIconIndirect with fIcon FALSE and a hot spot)
// or one of the standard cursors that LoadCursor hands out; DestroyCursor leaves the standard
// ones alone. SetCursor changes the pointer at once; the default handling of WM_SETCURSOR sets
// the class cursor of the window under the pointer (the arrow when it has none).
#pragma once

#include "platform/base/WinTypes.h"

#include <cstdint>

// Standard cursor ids (MAKEINTRESOURCE values of LoadCursor)
inline const WCHAR* standardCursorId(std::uintptr_t id) { return reinterpret_cast<const WCHAR*>(id); }
inline const WCHAR* const IDC_ARROW = standardCursorId(32512);
inline const WCHAR* const IDC_IBEAM = standardCursorId(32513);
inline const WCHAR* const IDC_WAIT = standardCursorId(32514);
inline const WCHAR* const IDC_CROSS = standardCursorId(32515);
inline const WCHAR* const IDC_UPARROW = standardCursorId(32516);
inline const WCHAR* const IDC_SIZENWSE = standardCursorId(32642);
inline const WCHAR* const IDC_SIZENESW = standardCursorId(32643);
inline const WCHAR* const IDC_SIZEWE = standardCursorId(32644);
inline const WCHAR* const IDC_SIZENS = standardCursorId(32645);
inline const WCHAR* const IDC_SIZEALL = standardCursorId(32646);
inline const WCHAR* const IDC_NO = standardCursorId(32648);
inline const WCHAR* const IDC_HAND = standardCursorId(32649);
inline const WCHAR* const IDC_APPSTARTING = standardCursorId(32650);
inline const WCHAR* const IDC_HELP = standardCursorId(32651);

// With a null instance: the standard cursor of that id (null for an unknown id). Cursors of
// modules are not offered (null).
HCURSOR LoadCursorW(HINSTANCE instance, const WCHAR* name);
HCURSOR LoadCursorA(HINSTANCE instance, const char* name);
inline HCURSOR LoadCursor(HINSTANCE instance, const WCHAR* name) { return LoadCursorW(instance, name); }
// Returns the previous cursor.
HCURSOR SetCursor(HCURSOR cursor);
HCURSOR GetCursor();
BOOL DestroyCursor(HCURSOR cursor);

namespace platform {

// The standard cursor id of a cursor (32512 for IDC_ARROW...), 0 for a cursor made from a
// picture. Display backends map ids to the desktop's own pointer shapes.
std::uintptr_t standardCursorIdOf(HCURSOR cursor);

}  // namespace platform
