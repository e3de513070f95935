// Dropped and copied file lists: the shell's file-drop block (what CF_HDROP holds and a drop's
// data object hands out), the calls that read it (DragQueryFileW, DragQueryFileA, DragFinish),
// and the text/uri-list form other programs on the desktop exchange file lists in.
//
// A file-drop block is a 20-byte header (offset of the name list, the drop point, a non-client
// flag, a wide-character flag) followed by zero-terminated names and a closing zero, in UTF-16
// when the wide flag is set and in the "ANSI" code page (Windows-1252) otherwise. Names are
// UTF-8 everywhere else in the program. Reading checks every offset against the block: a cut or
// malformed block gives the names that lie wholly inside it.
//
// Names from outside (a drop, the clipboard) are taken only when they are absolute paths of
// valid UTF-8 without control characters (a newline in a name could change what a line-based
// consumer reads); acceptableFileName says which.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/WinTypes.h"

using HDROP = HANDLE;  // a global memory block (platform/com/Stream.h) holding a file-drop block

namespace platform {

constexpr std::size_t kDropFilesHeaderSize = 20;

// The block of `names` (UTF-8), wide unless `wide` is false, with the drop point `at`.
std::vector<std::uint8_t> dropFilesBlock(const std::vector<std::string>& names, bool wide = true, POINT at = {});
// The names a block holds (UTF-8), in order.
std::vector<std::string> dropFilesNames(std::span<const std::uint8_t> block);
// Whether the block says its names are wide.
bool dropFilesWide(std::span<const std::uint8_t> block);

// A new global memory block holding the block of `names`; the caller frees it (GlobalFree or
// DragFinish).
HDROP makeDropFiles(const std::vector<std::string>& names, bool wide = true, POINT at = {});

// Whether a name from outside may be taken: an absolute path, valid UTF-8, no control character.
bool acceptableFileName(std::string_view name);

// The local file names of a text/uri-list (lines of file:// URIs, CR LF or LF, "#" comments),
// percent-decoded; entries that are not local files or not acceptable are left out.
std::vector<std::string> fileNamesFromUriList(std::string_view uriList);
// The text/uri-list of `names`: one file:// URI per line, CR LF ended, bytes outside the
// unreserved set and "/" percent-encoded.
std::string uriListFromFileNames(const std::vector<std::string>& names);

}  // namespace platform

// With index 0xFFFFFFFF: the number of names. Otherwise copies name `index` (with its zero) into
// `buffer` when it has `size` units, or cuts it to size - 1; returns the name's length without
// the zero (what fits: the copied length). 0 for a bad handle or index.
UINT DragQueryFileW(HDROP drop, UINT index, WCHAR* buffer, UINT size);
// The same in the "ANSI" code page; characters it cannot hold become "?".
UINT DragQueryFileA(HDROP drop, UINT index, char* buffer, UINT size);
// Frees the block.
void DragFinish(HDROP drop);
