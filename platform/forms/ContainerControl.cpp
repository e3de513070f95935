// Controls that are containers (ContainerControl.h).
#include "platform/forms/ContainerControl.h"

#include "platform/win/Window.h"
#include "platform/win/WindowPosition.h"

namespace platform::forms {

ContainerControl::ContainerControl(ControlContainer& container, std::string name, std::string typeName)
    : Control(container, std::move(name), std::move(typeName)) {}

ContainerControl::~ContainerControl() {
    containerUnloading();
    dropAdopted();
    // What is left inside belongs to the form (its members, elements of its control arrays that
    // the design put in here): it goes back out, so it never names a container that is gone.
    const std::vector<Control*> left = controls();
    for (Control* control : left) control->setContainer(Container());
}

void ContainerControl::containerLoaded() {
    if (hasWindow() || !Container().isLoaded()) return;
    DWORD style = WS_CHILD | WS_CLIPCHILDREN | WS_CLIPSIBLINGS | borderStyleBits();
    if (Visible()) style |= WS_VISIBLE;
    if (!Enabled()) style |= WS_DISABLED;
    createHostWindow(borderExStyleBits(), style, pixelRect(), Container().hwnd(), Name());
    loadChildren();
}

void ContainerControl::containerUnloading() {
    if (!hasWindow()) return;
    unloadChildren();
    dropAdopted();
    releaseSurfaceWindow();
    destroyHostWindow();
}

void ContainerControl::borderChanged() {
    if (!hasWindow()) return;
    const LONG_PTR style = GetWindowLongPtrW(hwnd(), GWL_STYLE) & ~static_cast<LONG_PTR>(WS_BORDER);
    const LONG_PTR exStyle = GetWindowLongPtrW(hwnd(), GWL_EXSTYLE) & ~static_cast<LONG_PTR>(WS_EX_CLIENTEDGE);
    SetWindowLongPtrW(hwnd(), GWL_STYLE, style | static_cast<LONG_PTR>(borderStyleBits()));
    SetWindowLongPtrW(hwnd(), GWL_EXSTYLE, exStyle | static_cast<LONG_PTR>(borderExStyleBits()));
    SetWindowPos(hwnd(), nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
}

}  // namespace platform::forms
