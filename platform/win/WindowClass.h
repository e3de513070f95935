// Window classes: RegisterClass, UnregisterClass, GetClassInfo.
//
// A class names a window procedure and a few defaults; CreateWindowEx makes windows of it. A
// class is found by its name (ASCII letters in any case) together with the instance that
// registered it, or by its atom (MAKEINTATOM). Classes registered through the W functions make
// Unicode windows (IsWindowUnicode).
#pragma once

#include "platform/base/WinTypes.h"
#include "platform/win/Messages.h"

constexpr UINT CS_VREDRAW = 0x0001;
constexpr UINT CS_HREDRAW = 0x0002;
constexpr UINT CS_DBLCLKS = 0x0008;
constexpr UINT CS_OWNDC = 0x0020;
constexpr UINT CS_NOCLOSE = 0x0200;
constexpr UINT CS_GLOBALCLASS = 0x4000;  // found whatever instance CreateWindowEx names

struct WNDCLASSA {
    UINT style = 0;
    WNDPROC lpfnWndProc = nullptr;
    int cbClsExtra = 0;
    int cbWndExtra = 0;
    HINSTANCE hInstance = nullptr;
    HICON hIcon = nullptr;
    HCURSOR hCursor = nullptr;
    HBRUSH hbrBackground = nullptr;
    const char* lpszMenuName = nullptr;
    const char* lpszClassName = nullptr;
};
struct WNDCLASSW {
    UINT style = 0;
    WNDPROC lpfnWndProc = nullptr;
    int cbClsExtra = 0;
    int cbWndExtra = 0;
    HINSTANCE hInstance = nullptr;
    HICON hIcon = nullptr;
    HCURSOR hCursor = nullptr;
    HBRUSH hbrBackground = nullptr;
    const WCHAR* lpszMenuName = nullptr;
    const WCHAR* lpszClassName = nullptr;
};
struct WNDCLASSEXA {
    UINT cbSize = sizeof(WNDCLASSEXA);
    UINT style = 0;
    WNDPROC lpfnWndProc = nullptr;
    int cbClsExtra = 0;
    int cbWndExtra = 0;
    HINSTANCE hInstance = nullptr;
    HICON hIcon = nullptr;
    HCURSOR hCursor = nullptr;
    HBRUSH hbrBackground = nullptr;
    const char* lpszMenuName = nullptr;
    const char* lpszClassName = nullptr;
    HICON hIconSm = nullptr;
};
struct WNDCLASSEXW {
    UINT cbSize = sizeof(WNDCLASSEXW);
    UINT style = 0;
    WNDPROC lpfnWndProc = nullptr;
    int cbClsExtra = 0;
    int cbWndExtra = 0;
    HINSTANCE hInstance = nullptr;
    HICON hIcon = nullptr;
    HCURSOR hCursor = nullptr;
    HBRUSH hbrBackground = nullptr;
    const WCHAR* lpszMenuName = nullptr;
    const WCHAR* lpszClassName = nullptr;
    HICON hIconSm = nullptr;
};

// A class atom in place of a class name.
inline const char* MAKEINTATOM(ATOM atom) { return reinterpret_cast<const char*>(static_cast<std::uintptr_t>(atom)); }
inline const WCHAR* MAKEINTATOMW(ATOM atom) {
    return reinterpret_cast<const WCHAR*>(static_cast<std::uintptr_t>(atom));
}

// The class's atom; 0 on failure (GetLastError: ERROR_CLASS_ALREADY_EXISTS when this instance
// already has a class of that name, ERROR_INVALID_PARAMETER without a name or procedure).
ATOM RegisterClassA(const WNDCLASSA* wc);
ATOM RegisterClassW(const WNDCLASSW* wc);
ATOM RegisterClassExA(const WNDCLASSEXA* wc);
ATOM RegisterClassExW(const WNDCLASSEXW* wc);

// FALSE while windows of the class exist (ERROR_CLASS_HAS_WINDOWS) or when there is no such
// class (ERROR_CLASS_DOES_NOT_EXIST).
BOOL UnregisterClassA(const char* className, HINSTANCE instance);
BOOL UnregisterClassW(const WCHAR* className, HINSTANCE instance);

// Fills `wc` with the class's values (the name pointer is the caller's); FALSE when unknown.
BOOL GetClassInfoA(HINSTANCE instance, const char* className, WNDCLASSA* wc);
BOOL GetClassInfoW(HINSTANCE instance, const WCHAR* className, WNDCLASSW* wc);
