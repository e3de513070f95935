// cGDIPlus: the image library's only user of GDI+.
//
// It finds GDI+ and starts and stops its sessions (isGDIplusOk, StartupShutdown), draws an image
// with rotation, interpolation quality and a colour matrix (opacity, gray scale), saves an image
// as PNG or JPEG to a file or a byte array, decodes any picture GDI+ can read into an image, and
// grays an image in place. Every call goes through the GDI+ provider in force (GdiplusFlat.h);
// GDI+ is absent on this platform, so every operation that needs it answers False and each
// caller takes the library's own path. The object holds no state: callers make one per use.
//
// Tokens: an operation given a non-zero token works under that session; given 0 it starts GDI+
// itself and shuts it down again before it returns.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "imaging/GdiplusFlat.h"

namespace lantrix {

class cAlphaDIB;

class cGDIPlus {
public:
    using Token = gdiplus::GdiplusToken;

    // True when GDI+ can be started. With KeepToken the session stays open and its token is
    // left in `gdiToken`; without, it is shut down again at once.
    bool isGDIplusOk(Token& gdiToken, bool KeepToken = false);
    // stop False: starts GDI+ and stores the token (0 on failure); True on success.
    // stop True: shuts down the session of a non-zero token; the result is False and the token
    // is left as it was.
    bool StartupShutdown(Token& token, bool stop);
};

}  // namespace lantrix
