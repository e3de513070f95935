// Resources that the program and its libraries carry: the table each module exports, and the
// icon loader LoadImageA.
//
// Who calls it: the main window's icons (the program's icon "MICO") and the image list that takes
// the toolbar icon from the icon library "Resources.dll".
//
// A module (the program or a shared library) carries its resources as data in a table under the
// C symbol `lantrix_resources`, written by the build (lantrix_add_resources in
// cmake/LantrixTargets.cmake) from files in the source tree. A resource has a type and a name,
// either a text ("MICO", compared without regard to letter case) or a number (MAKEINTRESOURCEA
// (1001), or the text "#1001"). An icon resource is a whole .ico file; LoadImageA
// takes the entry of the size asked for (IconFile.h) and makes an icon of it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/base/WinTypes.h"

namespace platform {

// The resource type of icons (the platform's RT_GROUP_ICON).
constexpr WORD kIconResourceType = 14;

struct ResourceEntry {
    WORD type = 0;                        // kIconResourceType
    WORD id = 0;                          // the numeric name, or 0 for a text name
    const char* name = nullptr;           // the text name, or null for a numeric one
    const unsigned char* data = nullptr;  // the file's bytes
    std::size_t size = 0;
};

struct ResourceTable {
    std::size_t count = 0;
    const ResourceEntry* entries = nullptr;
};

// The name of the table's symbol in every module that carries resources.
inline constexpr const char* kResourceTableSymbol = "lantrix_resources";

}  // namespace platform

inline const char* MAKEINTRESOURCEA(WORD id) { return reinterpret_cast<const char*>(static_cast<std::uintptr_t>(id)); }
inline bool IS_INTRESOURCE(const void* name) { return (reinterpret_cast<std::uintptr_t>(name) >> 16) == 0; }

constexpr UINT IMAGE_BITMAP = 0;
constexpr UINT IMAGE_ICON = 1;
constexpr UINT IMAGE_CURSOR = 2;

constexpr UINT LR_DEFAULTCOLOR = 0x0000;
constexpr UINT LR_LOADFROMFILE = 0x0010;
constexpr UINT LR_DEFAULTSIZE = 0x0040;
constexpr UINT LR_LOADMAP3DCOLORS = 0x1000;
constexpr UINT LR_SHARED = 0x8000;

constexpr DWORD ERROR_INVALID_DATA = 13;
constexpr DWORD ERROR_RESOURCE_TYPE_NOT_FOUND = 1813;
constexpr DWORD ERROR_RESOURCE_NAME_NOT_FOUND = 1814;

// Loads the icon resource `name` of `instance` (a module handle from LoadLibraryExA or
// GetModuleHandleA) at `cx` x `cy` pixels. A size of 0 takes the system's icon size with
// LR_DEFAULTSIZE and the largest entry's own size without it. With LR_SHARED the same request
// gives the same icon each time, which stays for the life of the process (never destroy it);
// otherwise the caller destroys the icon with DestroyIcon. Only IMAGE_ICON is offered, and with
// LR_LOADFROMFILE also IMAGE_CURSOR: `name` is then the path of an .ico or .cur file (read as an
// icon; a missing file gives ERROR_FILE_NOT_FOUND). LR_LOADMAP3DCOLORS is accepted and changes
// nothing. NULL on
// failure: ERROR_INVALID_HANDLE (not a module), ERROR_RESOURCE_TYPE_NOT_FOUND (the module has no
// icons), ERROR_RESOURCE_NAME_NOT_FOUND, ERROR_INVALID_DATA (the icon file cannot be read),
// ERROR_INVALID_PARAMETER (another image type, flags or a size out of range).
HANDLE LoadImageA(HINSTANCE instance, const char* name, UINT type, int cx, int cy, UINT flags);
