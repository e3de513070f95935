// Window properties: named values kept with a window (SetProp, GetProp, RemoveProp). Names are
// compared without regard to letter case; the values are the caller's, never freed by the
// window. Properties go with the window when it is destroyed.
#pragma once

#include "platform/base/WinTypes.h"

BOOL SetPropA(HWND hwnd, const char* name, HANDLE value);
BOOL SetPropW(HWND hwnd, const WCHAR* name, HANDLE value);
HANDLE GetPropA(HWND hwnd, const char* name);
HANDLE GetPropW(HWND hwnd, const WCHAR* name);
HANDLE RemovePropA(HWND hwnd, const char* name);
HANDLE RemovePropW(HWND hwnd, const WCHAR* name);
