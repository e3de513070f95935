// Keys on a form before they reach the control with the focus: KeyPreview, Tab and Shift+Tab in
// tab order, Enter and Esc for the default and cancel buttons, and access keys (Form.h).
#include <algorithm>
#include <memory>

#include "platform/forms/Form.h"
#include "platform/forms/Forms.h"
#include "platform/forms/HostedControl.h"
#include "platform/forms/UserControl.h"
#include "platform/text/CaseMapping.h"
#include "platform/text/CodePage.h"
#include "platform/win/Focus.h"
#include "platform/win/Input.h"
#include "platform/win/MessageLoop.h"
#include "platform/win/PreTranslate.h"
#include "platform/win/Window.h"
#include "platform/win/WindowPosition.h"

namespace platform::forms {

namespace {

// The controls of the form that Tab visits, in tab order (TabIndex, then their order on the form).
std::vector<Control*> tabOrder(Form& form, bool tabStopsOnly) {
    std::vector<Control*> order;
    for (Control* control : form.allControls())
        if (control->canTakeFocus() && (!tabStopsOnly || control->TabStop())) order.push_back(control);
    std::stable_sort(order.begin(), order.end(),
                     [](const Control* a, const Control* b) { return a->TabIndex() < b->TabIndex(); });
    return order;
}

// The control whose window holds `focus` (the control itself or one of its own windows).
Control* controlHolding(Form& form, HWND focus) {
    if (focus == nullptr) return nullptr;
    Control* found = nullptr;
    for (Control* control : form.allControls()) {
        HWND window = control->hWnd();
        if (window && (window == focus || IsChild(window, focus))) {
            // The innermost one wins (a picture box inside a frame).
            if (!found || IsChild(found->hWnd(), window)) found = control;
        }
    }
    return found;
}

void moveFocus(Form& form, HWND focus, bool backward) {
    const std::vector<Control*> order = tabOrder(form, true);
    if (order.empty()) return;
    Control* current = controlHolding(form, focus);
    auto it = std::find(order.begin(), order.end(), current);
    std::size_t next = 0;
    if (it == order.end()) {
        next = backward ? order.size() - 1 : 0;
    } else {
        const std::size_t at = static_cast<std::size_t>(it - order.begin());
        next = backward ? (at + order.size() - 1) % order.size() : (at + 1) % order.size();
    }
    SetFocus(order[next]->hWnd());
}

// The control whose access key is the character typed with Alt, compared as characters in lower
// case ("&Ä" answers Alt+ä and Alt+Ä alike).
bool activateAccessKey(Form& form, char16_t typed) {
    const std::string key = lowerCaseText(utf16ToUtf8(std::u16string(1, typed)));
    for (Control* control : form.allControls()) {
        if (!control->isShown() || !control->isEnabledChain()) continue;
        const std::string keys = control->accessKeys();
        if (keys.empty() || keys.find(key) == std::string::npos) continue;
        control->accessKeyPressed(static_cast<std::int16_t>(typed));
        return true;
    }
    return false;
}

// The button that Enter presses: the focused control when it takes the default role itself,
// else the form's default button.
HostedControl* enterButton(Form& form, HWND focus) {
    if (auto* hosted = dynamic_cast<HostedControl*>(controlHolding(form, focus));
        hosted && hosted->isCreated() && hosted->control().DefaultCancel())
        return hosted;
    return form.defaultButton();
}

}  // namespace

void installFormsKeyboard() {
    thread_local std::unique_ptr<PreTranslateHook> hook;
    if (hook) return;
    hook = std::make_unique<PreTranslateHook>([](MSG& msg) {
        if (msg.message < WM_KEYFIRST || msg.message > WM_KEYLAST || msg.hwnd == nullptr) return false;
        const HWND root = GetAncestor(msg.hwnd, GA_ROOT);
        for (Form* form : Forms::loaded())
            if (form->hWnd() == root) return form->preTranslateKey(msg);
        return false;
    });
}

bool Form::preTranslateKey(MSG& msg) {
    const bool own = msg.hwnd == hwnd();
    const bool preview = props_.keyPreview || own;
    switch (msg.message) {
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN: {
            std::int16_t keyCode = static_cast<std::int16_t>(msg.wParam);
            if (preview) {
                Form_KeyDown(keyCode, shiftState());
                if (keyCode == 0 || !hasWindow()) return true;
                msg.wParam = static_cast<WPARAM>(static_cast<std::uint16_t>(keyCode));
            }
            if (msg.message == WM_SYSKEYDOWN) return false;
            const LRESULT wanted = own ? 0 : SendMessageW(msg.hwnd, WM_GETDLGCODE, msg.wParam, reinterpret_cast<LPARAM>(&msg));
            if (wanted & DLGC_WANTALLKEYS) return false;
            const bool control = GetKeyState(VK_CONTROL) < 0;
            if (msg.wParam == VK_TAB && !control && !(wanted & DLGC_WANTTAB)) {
                moveFocus(*this, GetFocus(), GetKeyState(VK_SHIFT) < 0);
                return true;
            }
            if (msg.wParam == VK_RETURN && !control) {
                if (HostedControl* button = enterButton(*this, GetFocus())) {
                    button->roleKeyPressed(13);
                    return true;
                }
            }
            if (msg.wParam == VK_ESCAPE && !control) {
                if (HostedControl* button = cancelButton(); button && button->isShown() && button->isEnabledChain()) {
                    button->roleKeyPressed(27);
                    return true;
                }
            }
            return false;
        }
        case WM_SYSCHAR:
            // Alt with a letter: the control that has it as its access key.
            return activateAccessKey(*this, static_cast<char16_t>(msg.wParam));
        case WM_CHAR: {
            if (!preview) return false;
            std::int16_t keyAscii = static_cast<std::int16_t>(msg.wParam);
            Form_KeyPress(keyAscii);
            if (keyAscii == 0 || !hasWindow()) return true;
            msg.wParam = static_cast<WPARAM>(static_cast<std::uint16_t>(keyAscii));
            return false;
        }
        case WM_KEYUP:
        case WM_SYSKEYUP: {
            if (!preview) return false;
            std::int16_t keyCode = static_cast<std::int16_t>(msg.wParam);
            Form_KeyUp(keyCode, shiftState());
            if (keyCode == 0 || !hasWindow()) return true;
            msg.wParam = static_cast<WPARAM>(static_cast<std::uint16_t>(keyCode));
            return false;
        }
        default: return false;
    }
}

void focusNextControlAfter(Control& control) {
    auto* form = dynamic_cast<Form*>(&control.Parent());
    if (form == nullptr) return;
    for (Control* candidate : tabOrder(*form, false))
        if (candidate->TabIndex() > control.TabIndex()) {
            SetFocus(candidate->hWnd());
            return;
        }
}

}  // namespace platform::forms
