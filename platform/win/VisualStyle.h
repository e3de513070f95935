// The visual style in use: GetCurrentThemeName of the visual-style library, and the platform
// setting behind it.
//
// No visual style is active on this platform unless one is set (setVisualStyle): by default
// GetCurrentThemeName fails as it does under the classic look, and programs fall back to their
// own defaults. A set style answers its theme file name, colour-scheme name and size name.
// Tests set one for their own length with ScopedVisualStyle. Any thread.
#pragma once

#include <optional>
#include <string>

#include "platform/base/WinTypes.h"

// S_OK and the three names (each cut to fit its buffer of `max...` characters and terminated),
// or E_FAIL while no visual style is active.
HRESULT GetCurrentThemeName(WCHAR* themeFileName, int maxFileNameChars, WCHAR* colorName, int maxColorChars,
                            WCHAR* sizeName, int maxSizeChars);

namespace platform {

struct VisualStyle {
    std::string themeFileName;  // such as "C:\\WINDOWS\\resources\\Themes\\Luna\\luna.msstyles"
    std::string colorName;      // such as "NormalColor", "HomeStead", "Metallic"
    std::string sizeName;       // such as "NormalSize"
};

// The visual style GetCurrentThemeName reports; none (the default) makes it fail.
void setVisualStyle(std::optional<VisualStyle> style);
std::optional<VisualStyle> visualStyle();

// Sets a visual style while it lives and puts the previous one back.
class ScopedVisualStyle {
public:
    explicit ScopedVisualStyle(std::optional<VisualStyle> style) : previous_(visualStyle()) {
        setVisualStyle(std::move(style));
    }
    ~ScopedVisualStyle() { setVisualStyle(previous_); }
    ScopedVisualStyle(const ScopedVisualStyle&) = delete;
    ScopedVisualStyle& operator=(const ScopedVisualStyle&) = delete;

private:
    std::optional<VisualStyle> previous_;
};

}  // namespace platform
