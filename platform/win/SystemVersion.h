// GetVersionExA: what the platform says of itself when a program asks for the system's version.
//
// This platform answers as the NT family (VER_PLATFORM_WIN32_NT) with version 5.1, the level
// whose wide-character text calls the programs expect. Any thread.
#pragma once

#include "platform/base/WinTypes.h"

constexpr DWORD VER_PLATFORM_WIN32s = 0;
constexpr DWORD VER_PLATFORM_WIN32_WINDOWS = 1;
constexpr DWORD VER_PLATFORM_WIN32_NT = 2;

struct OSVERSIONINFOA {
    DWORD dwOSVersionInfoSize = sizeof(OSVERSIONINFOA);
    DWORD dwMajorVersion = 0;
    DWORD dwMinorVersion = 0;
    DWORD dwBuildNumber = 0;
    DWORD dwPlatformId = 0;
    char szCSDVersion[128] = {};
};

// Fills `info` and answers 1; 0 when `info` is null or its size field is not the structure's.
BOOL GetVersionExA(OSVERSIONINFOA* info);
