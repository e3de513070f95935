// Controls with a window of their own (WindowedControl.h).
#include "platform/forms/WindowedControl.h"

#include "platform/forms/ControlContainer.h"
#include "platform/win/Focus.h"
#include "platform/win/Window.h"

namespace platform::forms {

// Ties a control's window to the loading of its container: containerLoaded makes it from the
// control's current state, containerUnloading destroys it, and focus is refused without it.
WindowedControl::WindowedControl(ControlContainer& container, std::string name, std::string typeName, DWORD exStyle)
    : Control(container, std::move(name), std::move(typeName)), exStyle_(exStyle) {}

void WindowedControl::SetFocus() {
    if (!canTakeFocus()) raiseError(vberr::InvalidProcedureCall);
    ::SetFocus(hwnd());
}

void WindowedControl::containerLoaded() {
    // A window that exists is kept, and the container must be loaded because its window becomes
    // the parent below.
    if (hasWindow() || !Container().isLoaded()) return;
    DWORD style = WS_CHILD | WS_TABSTOP;
    if (Visible()) style |= WS_VISIBLE;
    if (!Enabled()) style |= WS_DISABLED;
    createHostWindow(exStyle_, style, pixelRect(), Container().hwnd(), Name());
}

void WindowedControl::containerUnloading() { destroyHostWindow(); }

}  // namespace platform::forms
