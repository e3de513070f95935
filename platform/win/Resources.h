// Resources that the program and its libraries carry: the table each module exports, the raw
// data of a resource by type and name (FindResourceA, LoadResource, LockResource,
// SizeofResource), and the icon loader LoadImageA.
//
// Who calls it: the main window's icons (the program's icon "MICO") and the image list that takes
// the toolbar icon from the icon library "Resources.dll".
//
// A module (the program or a shared library) carries its resources as data in a table under the
// C symbol `lantrix_resources`, written by the build (lantrix_add_resources in
// cmake/LantrixTargets.cmake) from files in the source tree. A resource has a type and a name,
// either a text ("MICO", compared without regard to letter case) or a number (MAKEINTRESOURCEA
// (1001), or the text "#1001"). Types are the platform's numbers (RT_GROUP_ICON, RT_BITMAP ...)
// or a text for custom data ("PNG"). An icon resource is a whole .ico file, a cursor resource a
// .cur file, a bitmap resource a .bmp file, a custom resource any file's bytes; LoadImageA
// takes the entry of the size asked for (IconFile.h) and makes an icon of it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/base/WinTypes.h"
#include "platform/com/Stream.h"

namespace platform {

// The resource types the build writes (the platform's RT_GROUP_ICON, RT_GROUP_CURSOR and
// RT_BITMAP).
constexpr WORD kIconResourceType = 14;
constexpr WORD kCursorResourceType = 12;
constexpr WORD kBitmapResourceType = 2;

struct ResourceEntry {
    WORD type = 0;                        // a numeric type, or 0 for a text type
    WORD id = 0;                          // the numeric name, or 0 for a text name
    const char* name = nullptr;           // the text name, or null for a numeric one
    const unsigned char* data = nullptr;  // the file's bytes
    std::size_t size = 0;
    const char* typeName = nullptr;       // the text type, or null for a numeric one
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

LANTRIX_DECLARE_HANDLE(HRSRC);

inline const char* const RT_CURSOR = MAKEINTRESOURCEA(1);
inline const char* const RT_BITMAP = MAKEINTRESOURCEA(2);
inline const char* const RT_ICON = MAKEINTRESOURCEA(3);
inline const char* const RT_RCDATA = MAKEINTRESOURCEA(10);
inline const char* const RT_GROUP_CURSOR = MAKEINTRESOURCEA(12);
inline const char* const RT_GROUP_ICON = MAKEINTRESOURCEA(14);

// The resource `name` of type `type` in `module` (GetModuleHandleA, LoadLibraryExA); names and
// types as above, text types compared without regard to letter case. NULL when it is not there:
// ERROR_INVALID_HANDLE (not a module), ERROR_RESOURCE_TYPE_NOT_FOUND,
// ERROR_RESOURCE_NAME_NOT_FOUND.
HRSRC FindResourceA(HMODULE module, const char* name, const char* type);
// The resource's data, valid while the module stays loaded (never freed); NULL for a resource
// that is not one of `module`'s. The memory-block calls (GlobalLock ...) refuse it as they refuse
// any handle they did not give: read it through LockResource.
HGLOBAL LoadResource(HMODULE module, HRSRC resource);
// The first byte of the data; NULL for a handle LoadResource did not give.
const void* LockResource(HGLOBAL data);
// The data's size in bytes; 0 for a resource that is not one of `module`'s.
DWORD SizeofResource(HMODULE module, HRSRC resource);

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
