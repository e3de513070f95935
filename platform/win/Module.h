// Loading and freeing libraries: LoadLibraryExA, LoadLibraryA and FreeLibrary over dlopen.
//
// Who calls it: the main program's library loader (cLibrary), which loads the icon library
// "Resources.dll" from beside the program (platform::App::LibraryPath()), and the icon loader
// (Resources.h), which reads the resources of a loaded library or of the program itself.
//
// Where a library may come from: a bare name ("libz.so.1", "Resources.dll") is found by the
// system loader's own search (the library path, the run paths, the system folders), never in
// the working directory; a path must be absolute and lie inside one of the program's folders
// (App::LibraryPath(), where its libraries ship, or App::Path(), where its settings live). A
// relative path with a folder in it is refused as not found, and an
// absolute path elsewhere as access denied, so no library is ever taken from the working
// directory or a folder someone else chose.
//
// The platform's contract, as callers rely on it:
// - A module handle stays valid until as many FreeLibrary calls as loads have been made; loading
//   a library that is already loaded gives the same handle and counts once more.
// - A failing call returns NULL or FALSE and leaves the reason for GetLastError():
//   ERROR_MOD_NOT_FOUND (126) for a library that is missing or whose own dependencies are,
//   ERROR_PROC_NOT_FOUND (127) for a symbol it needs that nothing provides, ERROR_BAD_EXE_FORMAT
//   (193) for a file that is no loadable shared object, ERROR_ACCESS_DENIED (5) for a path
//   outside the program's folder, ERROR_INVALID_PARAMETER (87) for an empty name or flags this
//   layer does not offer, ERROR_INVALID_HANDLE (6) for a handle that is not a loaded module.
#pragma once

#include "platform/base/WinTypes.h"

constexpr DWORD ERROR_MOD_NOT_FOUND = 126;
constexpr DWORD ERROR_PROC_NOT_FOUND = 127;
constexpr DWORD ERROR_BAD_EXE_FORMAT = 193;

// `file` must be NULL and `flags` 0 (a plain load with the library's code run).
HMODULE LoadLibraryExA(const char* fileName, HANDLE file, DWORD flags);
HMODULE LoadLibraryA(const char* fileName);
BOOL FreeLibrary(HMODULE module);

// NULL: the running program's own module (its resources, Resources.h). A name is not offered
// (NULL with ERROR_MOD_NOT_FOUND). The handle is never freed.
HMODULE GetModuleHandleA(const char* moduleName);

namespace platform {
// The loader's own handle behind a module handle from LoadLibraryExA or GetModuleHandleA(NULL);
// null for any other value, so a stale or made-up handle never reaches the loader.
void* loaderHandleOf(HMODULE module);
}  // namespace platform
