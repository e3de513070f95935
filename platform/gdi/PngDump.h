// PNG files of what a bitmap or a device context holds, for tests and for rendering windows to
// files. Written with cairo's PNG writer.
#pragma once

#include <string>

#include "platform/gdi/GdiTypes.h"

namespace platform::gdi {

// Device bitmaps, monochrome bitmaps and 24-bit DIB sections are written opaque (their alpha
// byte is not part of the picture); a 32-bit DIB section keeps its (premultiplied) alpha.
bool writePng(HBITMAP bitmap, const std::string& path);
// The area a context draws on: the whole bitmap of a memory context, the window's part of the
// back buffer for a surface context. Written opaque.
bool writePng(HDC hdc, const std::string& path);

}  // namespace platform::gdi
