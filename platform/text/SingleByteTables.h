// Single-byte code pages that the platform carries itself because iconv has no converter for
// them (OEM Arabic 720, Mac Arabic 10004, Mac Greek 10006, Mac Turkish 10081), for
// MultiByteToWideChar and WideCharToMultiByte.
#pragma once

#include <array>

#include "platform/base/WinTypes.h"

namespace platform {

// The characters of the bytes 0x80 to 0xFF of a carried code page (the bytes below are ASCII);
// null for any other code page.
const std::array<char16_t, 128>* singleByteTable(UINT codePage);

}  // namespace platform
