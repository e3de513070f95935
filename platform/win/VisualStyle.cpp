// The visual style setting and GetCurrentThemeName (see VisualStyle.h).
#include "platform/win/VisualStyle.h"

#include <algorithm>
#include <mutex>

#include "platform/text/CodePage.h"

namespace platform {
namespace {

// Built on first use, so a style can be set while other static objects are still being
// initialised.
std::mutex& styleLock() {
    static std::mutex lock;
    return lock;
}

std::optional<VisualStyle>& currentStyle() {
    static std::optional<VisualStyle> style;
    return style;
}

// Copies the name into a buffer of `max` characters, cut to fit and terminated.
void copyName(const std::string& name, WCHAR* buffer, int max) {
    // A null buffer or a size of zero skips this name alone; the other names are still copied and
    // the call still succeeds.
    if (buffer == nullptr || max <= 0) return;
    const std::u16string wide = utf8ToUtf16(name);
    // One place is kept for the terminator: a buffer of 4 takes "Lun" of "Luna" and the zero.
    const std::size_t length = std::min<std::size_t>(wide.size(), static_cast<std::size_t>(max - 1));
    std::copy_n(wide.begin(), length, buffer);
    buffer[length] = u'\0';
}

}  // namespace

void setVisualStyle(std::optional<VisualStyle> style) {
    std::lock_guard<std::mutex> guard(styleLock());
    currentStyle() = std::move(style);
}

std::optional<VisualStyle> visualStyle() {
    std::lock_guard<std::mutex> guard(styleLock());
    // The copy is made under the lock, so the caller reads its names without it.
    return currentStyle();
}

}  // namespace platform

HRESULT GetCurrentThemeName(WCHAR* themeFileName, int maxFileNameChars, WCHAR* colorName, int maxColorChars,
                            WCHAR* sizeName, int maxSizeChars) {
    // One snapshot serves all three names, so a style set meanwhile cannot mix with this one.
    const std::optional<platform::VisualStyle> style = platform::visualStyle();
    if (!style) return E_FAIL;
    platform::copyName(style->themeFileName, themeFileName, maxFileNameChars);
    platform::copyName(style->colorName, colorName, maxColorChars);
    platform::copyName(style->sizeName, sizeName, maxSizeChars);
    return S_OK;
}
