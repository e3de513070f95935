// The push button of the runtime's own dialogs (the message box, the open-file dialog, the
// property page frame): a child window with a caption that runs `pressed` when it is clicked
// (pressed and released inside it) or, for the dialog's keys, through press(). A disabled
// button draws its caption grey and takes no clicks.
#pragma once

#include <functional>
#include <string>

#include "platform/forms/WindowHost.h"

namespace platform::forms {

class DialogButton final : public WindowHost {
public:
    DialogButton(std::string caption, std::function<void()> pressed)
        : caption_(std::move(caption)), pressed_(std::move(pressed)) {}
    ~DialogButton() override { destroyHostWindow(); }

    void create(HWND parent, const RECT& rect);
    // The dialog's default button has a black frame.
    void setDefault(bool isDefault);
    void setEnabled(bool enabled);
    bool enabled() const;
    const std::string& caption() const { return caption_; }
    // What a click does (nothing while disabled).
    void press();

protected:
    LRESULT handleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void paint();

    std::string caption_;
    std::function<void()> pressed_;
    bool isDefault_ = false;
    bool down_ = false;
};

// A push button's mouse: the press takes the focus and the capture, the release over the
// button runs `pressed`; `down` is the pressed look.
void pushButtonMouse(HWND button, UINT message, LPARAM lParam, bool& down, const std::function<void()>& pressed);

// Draws a push button's face in `r`: the button face, a black frame for the default button, a
// raised or (pressed) sunken edge, the caption (grey when disabled) and the focus rectangle.
void paintPushButton(HDC dc, RECT r, const std::string& caption, bool isDefault, bool down, bool focused, bool enabled,
                     HFONT font);

}  // namespace platform::forms
