// Window icons through WM_SETICON (see modAlphaIcon.h).
#include "core/modAlphaIcon.h"

#include "platform/win/MessageLoop.h"
#include "platform/win/Module.h"
#include "platform/win/Resources.h"
#include "platform/win/SystemMetrics.h"
#include "platform/win/Window.h"

namespace lantrix {
namespace {

HWND topLevelOwner(HWND hwnd) {
    HWND top = hwnd;
    for (HWND owner = GetWindow(top, GW_OWNER); owner != nullptr; owner = GetWindow(top, GW_OWNER)) top = owner;
    return top;
}

// Sends the program's icon `name` in one size to the owner (when there is one) and the window.
void setIcon(HWND hwnd, HWND owner, const std::string& name, WPARAM kind, int width, int height) {
    const auto icon = reinterpret_cast<LPARAM>(
        LoadImageA(GetModuleHandleA(nullptr), name.c_str(), IMAGE_ICON, width, height, LR_SHARED));
    if (owner != nullptr) SendMessage(owner, WM_SETICON, kind, icon);
    SendMessage(hwnd, WM_SETICON, kind, icon);
}

}  // namespace

void DefinirIconesDaJanela(HWND hwnd, const std::string& iconResourceName, bool alsoOwner) {
    const HWND owner = alsoOwner ? topLevelOwner(hwnd) : nullptr;
    setIcon(hwnd, owner, iconResourceName, ICON_BIG, GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON));
    setIcon(hwnd, owner, iconResourceName, ICON_SMALL, GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON));
}

}  // namespace lantrix
