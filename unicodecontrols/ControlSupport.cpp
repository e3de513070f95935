/*
 * Small translations from host and system values to plain numbers and flags, none of which calls
 * another. Between calls they keep nothing but two constant lookup tables, each built on first
 * use.
 */
#include "unicodecontrols/ControlSupport.h"

#include <dlfcn.h>

#include <cmath>
#include <map>
#include <set>

#include "platform/forms/HostedControl.h"
#include "platform/forms/UserControl.h"
#include "platform/gdi/Gdi.h"
#include "platform/win/Module.h"

namespace tessary {

COLORREF resolveOleColor(OLE_COLOR color) {
    if (color & 0x80000000u) return GetSysColor(static_cast<int>(color & 0xFF));
    return static_cast<COLORREF>(color);
}

std::int32_t scaleModeFromUnits(platform::forms::UserControl& control) {
    static const std::map<std::string, std::int32_t> modes = {
        {"Twip", 1}, {"Point", 2}, {"Pixel", 3}, {"Character", 4}, {"Inch", 5}, {"Millimeter", 6}, {"Centimeter", 7},
    };
    const std::string units = control.Ambient().ScaleUnits();
    if (units == "User") {
        // The container is reached through a hosted control only; an unhosted one still answers 1,
        // with nothing switched.
        if (control.isHosted()) control.Extender().Container().setScaleMode(platform::forms::vbTwips);
        return 1;
    }
    const auto found = modes.find(units);
    return found == modes.end() ? 0 : found->second;
}

bool IsFunctionExported(const std::string& function, const std::string& module) {
    static const std::map<std::string, std::set<std::string>> platformExports = {
        {"user32.dll", {"DrawTextW", "TrackMouseEvent"}},
        {"comctl32.dll", {"_TrackMouseEvent"}},
    };
    // A listed module is answered from the table without loading it. The lookup is case-sensitive,
    // so "User32.dll" goes on to LoadLibraryA.
    if (const auto found = platformExports.find(module); found != platformExports.end())
        return found->second.count(function) != 0;
    const HMODULE loaded = LoadLibraryA(module.c_str());
    if (!loaded) return false;
    void* handle = platform::loaderHandleOf(loaded);
    const bool found = handle && dlsym(handle, function.c_str()) != nullptr;
    FreeLibrary(loaded);
    return found;
}

// Under the default rounding mode 2.5 gives 2 and 3.5 gives 4. The value must fit 32 bits, as the
// cast does not check it.
std::int32_t roundPixels(double value) { return static_cast<std::int32_t>(std::nearbyint(value)); }

}  // namespace tessary
