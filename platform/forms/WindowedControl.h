// A control of a form with a window of its own (the command button, the combo box): its window
// is made when the form's window is, taken down when the form unloads, and takes the focus as
// the runtime's windowed controls do.
#pragma once

#include <string>

#include "platform/forms/Control.h"
#include "platform/forms/WindowHost.h"

namespace platform::forms {

class WindowedControl : public Control, public WindowHost, public KeyEvents {
public:
    // Error 5 when the control cannot take the focus (hidden, disabled or not yet made).
    void SetFocus();

    bool isWindowed() const override { return true; }
    HWND hWnd() const override { return hwnd(); }
    bool canTakeFocus() const override { return hasWindow() && isShown() && isEnabledChain(); }
    void containerLoaded() override;
    void containerUnloading() override;

protected:
    // `exStyle`: the extended style of the control's window (its border).
    WindowedControl(ControlContainer& container, std::string name, std::string typeName, DWORD exStyle);

private:
    DWORD exStyle_;
};

}  // namespace platform::forms
