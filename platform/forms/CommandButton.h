// The command button: a windowed control with a caption that runs onClick when it is clicked
// (pressed and released over it), when it has the focus and Space or Enter is pressed, or when
// code calls Click (the runtime's Value = True). A disabled button takes no clicks.
#pragma once

#include <functional>
#include <string>

#include "platform/forms/WindowedControl.h"

namespace platform::forms {

class CommandButton : public WindowedControl {
public:
    CommandButton(ControlContainer& container, std::string name);
    ~CommandButton() override;

    const std::string& Caption() const { return caption_; }
    void setCaption(std::string caption);
    // A click by code.
    void Click();

    std::function<void()> onClick;

    void resetProperties() override;
    void readProperties(const PropertyBag& properties) override;
    void copyPropertiesFrom(const Control& other) override;

protected:
    LRESULT handleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void paintButton();

    std::string caption_;
    bool down_ = false;
};

}  // namespace platform::forms
