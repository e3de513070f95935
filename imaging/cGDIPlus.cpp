// The GDI+ binding (see cGDIPlus.h).
#include "imaging/cGDIPlus.h"

#include "imaging/modAlphaImages.h"

namespace lantrix {

using namespace gdiplus;

bool cGDIPlus::StartupShutdown(Token& token, bool stop) {
    Provider& gdip = CurrentGdiplus();
    if (stop) {
        if (token != 0) gdip.GdiplusShutdown(token);
        return false;
    }
    const GdiplusStartupInput input;  // version 1, no debug callback, nothing suppressed
    if (gdip.GdiplusStartup(&token, &input, nullptr) == Ok) return true;
    token = 0;
    return false;
}

bool cGDIPlus::isGDIplusOk(Token& gdiToken, bool KeepToken) {
    if (!CurrentGdiplus().HasGdiplusStartup()) return false;
    const bool started = StartupShutdown(gdiToken, false);
    if (started && !KeepToken) StartupShutdown(gdiToken, true);
    return started;
}

}  // namespace lantrix
