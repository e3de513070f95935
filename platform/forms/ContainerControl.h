// A control that is a container as well (picture boxes and frames): a child window of its own
// container, with controls inside it. Internal base of PictureBox and Frame.
#pragma once

#include "platform/forms/Control.h"
#include "platform/forms/ControlContainer.h"

namespace platform::forms {

class ContainerControl : public Control, public ControlContainer {
public:
    const std::string& containerName() const override { return Name(); }
    ControlContainer& rootContainer() override { return Container().rootContainer(); }
    Control* asControl() override { return this; }
    ControlContainer* asContainer() override { return this; }
    bool isWindowed() const override { return true; }
    HWND hWnd() const override { return hwnd(); }
    void containerLoaded() override;
    void containerUnloading() override;

protected:
    ContainerControl(ControlContainer& container, std::string name, std::string typeName);
    ~ContainerControl() override;

    // The window's frame: WS_BORDER, WS_EX_CLIENTEDGE or none.
    virtual DWORD borderStyleBits() const { return 0; }
    virtual DWORD borderExStyleBits() const { return 0; }
    // Applies a changed border to the window.
    void borderChanged();
    std::int16_t ownMousePointer() const override { return MousePointer(); }
    Ref<IPictureDisp> ownMouseIcon() const override { return MouseIcon(); }
    std::string ownToolTipText() const override { return ToolTipText(); }
};

}  // namespace platform::forms
