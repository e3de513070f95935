// Command buttons (CommandButton.h).
#include "platform/forms/CommandButton.h"

#include "platform/forms/ControlContainer.h"
#include "platform/forms/DialogButton.h"
#include "platform/forms/Drawing.h"
#include "platform/forms/PictureBox.h"
#include "platform/gdi/Gdi.h"
#include "platform/win/Focus.h"
#include "platform/win/Input.h"
#include "platform/win/Painting.h"
#include "platform/win/Window.h"
#include "platform/win/WindowPosition.h"

namespace platform::forms {

// Draws a push button and runs onClick when the mouse, the keyboard or code clicks it. Mouse
// messages go to pushButtonMouse along with down_, the pressed state that paintButton draws, while
// Space and Enter call Click directly. The constructor resets the properties, so the caption
// starts as the control's name until saved values or code replace it.
CommandButton::CommandButton(ControlContainer& container, std::string name)
    : WindowedControl(container, std::move(name), "CommandButton", 0) {
    resetProperties();
}

CommandButton::~CommandButton() { destroyHostWindow(); }

void CommandButton::setCaption(std::string caption) {
    caption_ = std::move(caption);
    // Before the window exists, storing the text is enough, since painting reads caption_ afresh.
    if (hasWindow()) InvalidateRect(hwnd(), nullptr, FALSE);
}

void CommandButton::Click() {
    if (onClick) onClick();
}

void CommandButton::paintButton() {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd(), &ps);
    RECT client{};
    GetClientRect(hwnd(), &client);
    paintPushButton(dc, client, caption_, false, down_, GetFocus() == hwnd(), isEnabledChain(), drawing::systemFont());
    EndPaint(hwnd(), &ps);
}

LRESULT CommandButton::handleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        // paintButton draws in answer to WM_PAINT, so the separate erase step is skipped to avoid
        // flicker.
        case WM_ERASEBKGND: return 1;
        case WM_PAINT: paintButton(); return 0;
        case WM_GETDLGCODE: return 0;
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
            // paintButton draws the focused state, so a focus change needs a repaint.
            InvalidateRect(hwnd(), nullptr, FALSE);
            raiseKeyEvents(*this, message, wParam);
            return 0;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONUP: pushButtonMouse(hwnd(), message, lParam, down_, [this] { Click(); }); return 0;
        case WM_KEYDOWN: {
            std::int16_t key = static_cast<std::int16_t>(wParam);
            // The key handler runs before the click, so onKeyDown comes ahead of onClick for Space
            // and Enter.
            if (onKeyDown) onKeyDown(key, shiftState());
            if (key == static_cast<std::int16_t>(VK_SPACE) || key == static_cast<std::int16_t>(VK_RETURN)) Click();
            return 0;
        }
        case WM_KEYUP:
        case WM_CHAR: raiseKeyEvents(*this, message, wParam); return 0;
        default: break;
    }
    return WindowHost::handleMessage(message, wParam, lParam);
}

void CommandButton::resetProperties() {
    Control::resetProperties();
    // Needs the name already set, which holds in the constructor because the base class is built
    // first.
    caption_ = Name();
}

void CommandButton::readProperties(const PropertyBag& properties) {
    Control::readProperties(properties);
    readDesignValue(properties, "Caption", caption_);
}

void CommandButton::copyPropertiesFrom(const Control& other) {
    Control::copyPropertiesFrom(other);
    // The cast is unchecked: other must be a CommandButton. The pressed state and onClick are not
    // copied.
    caption_ = static_cast<const CommandButton&>(other).caption_;
}

}  // namespace platform::forms
