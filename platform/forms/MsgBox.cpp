// Message boxes: the dialog and the test hook (MsgBox.h).
#include "platform/forms/MsgBox.h"

#include <algorithm>
#include <functional>
#include <memory>

#include "platform/forms/DialogButton.h"
#include "platform/forms/Drawing.h"
#include "platform/forms/Form.h"
#include "platform/forms/Forms.h"
#include "platform/forms/Label.h"
#include "platform/forms/WindowHost.h"
#include "platform/gdi/Gdi.h"
#include "platform/runtime/App.h"
#include "platform/text/CaseMapping.h"
#include "platform/text/CodePage.h"
#include "platform/win/Focus.h"
#include "platform/win/Input.h"
#include "platform/win/MessageLoop.h"
#include "platform/win/Painting.h"
#include "platform/win/PreTranslate.h"
#include "platform/win/SystemMetrics.h"
#include "platform/win/Window.h"
#include "platform/win/WindowPosition.h"

namespace platform::forms {

namespace {

// Shows message boxes in a window of its own and returns the chosen answer, or lets a hook answer
// without a window. MsgBox asks the innermost hook of the thread first and otherwise runs a
// dialog. The dialog lays itself out, disables the program's enabled forms and pumps messages
// until a button, a key or the close box stores an answer. Then it enables those forms again and
// closes. The hook and the open dialog are per-thread pointers, and nested ones put the outer one
// back when they end.
MsgBoxHook*& currentHook() {
    thread_local MsgBoxHook* hook = nullptr;
    return hook;
}

// The "&" letters double as the keys that keyMessage compares with accessKeyOf. OK and Cancel have
// none and are reached by the focus, a click or Esc.
std::string captionOf(std::int16_t answer) {
    switch (answer) {
        case vbOK: return "OK";
        case vbCancel: return "Cancel";
        case vbAbort: return "&Abort";
        case vbRetry: return "&Retry";
        case vbIgnore: return "&Ignore";
        case vbYes: return "&Yes";
        default: return "&No";
    }
}

// The answer of Esc and the close box: Cancel where there is one, OK when it is alone.
std::optional<std::int16_t> escapeAnswer(const std::vector<std::int16_t>& answers) {
    // Yes/No and Abort/Retry/Ignore get no answer here, so Esc and the close box leave those boxes
    // open.
    if (std::find(answers.begin(), answers.end(), vbCancel) != answers.end()) return vbCancel;
    if (answers.size() == 1) return answers.front();
    return std::nullopt;
}

constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 23;
constexpr int kButtonGap = 6;
constexpr int kMargin = 12;
constexpr int kIconSize = 32;
constexpr int kMaxTextWidth = 420;
// What a desktop's title bar holds beside the title: the window's icon and up to three buttons
// (openbox keeps minimising on a dialog whatever the window asks), each about a caption high.
constexpr int kTitleBarButtons = 4;

class MessageBoxDialog;
// The innermost open dialog of this thread, which shownMessageBox reports; run sets it and
// restores the outer one.
MessageBoxDialog*& currentDialog() {
    thread_local MessageBoxDialog* dialog = nullptr;
    return dialog;
}

class MessageBoxDialog final : public WindowHost {
public:
    MessageBoxDialog(std::string prompt, std::int32_t style, std::string title)
        : prompt_(std::move(prompt)), style_(style), title_(std::move(title)), answers_(msgBoxAnswers(style)) {}
    ~MessageBoxDialog() override {
        buttons_.clear();
        destroyHostWindow();
    }

    std::int16_t run() {
        // Owned also while another program has the focus: the desktop keeps it above the window
        // it holds still and shows it again when it is minimised alone.
        const HWND owner = ownerOfWaitedWindow(nullptr);
        layoutAndCreate(owner);
        // Without a window nobody could answer, so the default is returned before any form has
        // been disabled.
        if (!hasWindow()) return msgBoxDefaultAnswer(style_);

        // The program's other forms wait for the answer.
        std::vector<HWND> disabled;
        // Notes just the forms that are enabled now. When a second box opens over a first, the
        // forms the first one disabled are not in the second's list, so closing the second doesn't
        // wake them too early.
        for (Form* form : Forms::loaded())
            if (form->hasWindow() && IsWindowEnabled(form->hWnd())) {
                EnableWindow(form->hWnd(), FALSE);
                disabled.push_back(form->hWnd());
            }
        MessageBoxDialog* outer = std::exchange(currentDialog(), this);
        ShowWindow(hwnd(), SW_SHOW);
        // Gives the focus to the default button, so that Enter or Space right away chooses it.
        SetFocus(buttons_[defaultIndex()]->hwnd());
        {
            // The key hook lives in this block, so it is gone before the clean-up below. The loop
            // also ends when the window disappears without an answer.
            PreTranslateHook keys([this](MSG& msg) { return keyMessage(msg); });
            MessageLoop::pumpUntil([this] { return answer_.has_value() || !hasWindow(); });
        }
        currentDialog() = outer;
        // Forms are enabled before the box is destroyed: if its owner were still disabled, Windows
        // would activate some other window, perhaps another program's. A form may have been
        // destroyed while the loop ran, hence IsWindow.
        for (HWND window : disabled)
            if (IsWindow(window)) EnableWindow(window, TRUE);
        destroyHostWindow();
        if (owner && IsWindow(owner)) SetActiveWindow(owner);
        // If the window went away unanswered, the Esc answer counts, and where there is none, the
        // default one: a plain Yes/No box gives vbYes.
        return answer_.value_or(escapeAnswer(answers_).value_or(msgBoxDefaultAnswer(style_)));
    }

    MessageBoxView view() const {
        MessageBoxView v{hwnd(), prompt_, {}};
        for (std::size_t i = 0; i < buttons_.size(); ++i) v.buttons.emplace_back(answers_[i], buttons_[i]->hwnd());
        return v;
    }

protected:
    LRESULT handleMessage(UINT message, WPARAM wParam, LPARAM lParam) override {
        switch (message) {
            // paint fills the whole client area itself, so erasing first would just flicker.
            case WM_ERASEBKGND: return 1;
            case WM_PAINT: paint(); return 0;
            case WM_CLOSE:
                // The message stops here and the window stays open; run destroys it once the loop
                // sees the answer. Passing WM_CLOSE on would by default destroy it at once.
                if (const auto escape = escapeAnswer(answers_)) answer_ = *escape;
                return 0;
            default: break;
        }
        return WindowHost::handleMessage(message, wParam, lParam);
    }

private:
    std::size_t defaultIndex() const {
        const std::size_t wanted = (style_ & vbDefaultButton3) ? 2 : (style_ & vbDefaultButton2) ? 1 : 0;
        // Limits the wish to the buttons there are: vbDefaultButton3 on a Yes/No box gives min(2,
        // 1) = 1, the No button. msgBoxAnswers returns at least one answer, so size() - 1 can't
        // wrap. msgBoxDefaultAnswer makes the same choice and must stay in step.
        return std::min(wanted, answers_.size() - 1);
    }

    // The icon is a number in these bits, not a set of flags: vbExclamation (48) holds the bits of
    // vbCritical (16) and vbQuestion (32), so compare the whole value.
    int iconKind() const { return style_ & 0x70; }

    // Measures prompt, title and buttons, derives the window size from them, and creates the
    // window before the buttons, which need it as their parent.
    void layoutAndCreate(HWND owner) {
        const SIZE text = drawing::measureText(prompt_, drawing::systemFont(), DT_WORDBREAK | DT_NOPREFIX, kMaxTextWidth);
        const int iconSpace = iconKind() ? kIconSize + kMargin : 0;
        const int textHeight = std::max<int>(text.cy, iconKind() ? kIconSize : 0);
        // The last button has no gap after it: three buttons take 3 * 81 - 6 = 237 pixels.
        const int buttonsWidth = static_cast<int>(answers_.size()) * (kButtonWidth + kButtonGap) - kButtonGap;
        // Wide enough for the title too (up to the prompt's widest), so the title bar shows it
        // whole over a short prompt.
        const int titleText = drawing::measureText(title_, drawing::captionFont(), DT_SINGLELINE | DT_NOPREFIX, 0).cx;
        const int titleWidth = std::min(titleText, kMaxTextWidth) + kTitleBarButtons * GetSystemMetrics(SM_CYCAPTION);
        const int width = std::max({kMargin * 2 + iconSpace + text.cx, kMargin * 2 + buttonsWidth, kMargin * 2 + titleWidth});
        const int height = kMargin + textHeight + kMargin + kButtonHeight + kMargin;
        // Text and icon are each centred in the height of the taller one. Beside an icon, text 16
        // pixels high starts at 12 + (32 - 16) / 2 = 20.
        textRect_ = RECT{kMargin + iconSpace, kMargin + (textHeight - text.cy) / 2, kMargin + iconSpace + text.cx,
                         kMargin + (textHeight - text.cy) / 2 + text.cy};
        iconRect_ = RECT{kMargin, kMargin + (textHeight - kIconSize) / 2, kMargin + kIconSize,
                         kMargin + (textHeight - kIconSize) / 2 + kIconSize};

        RECT area{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
        // Centres over the owner, or on the screen without one: an owner from 100 to 900 and a
        // width of 300 give x = 100 + (800 - 300) / 2 = 350.
        if (owner) GetWindowRect(owner, &area);
        const int x = area.left + (area.right - area.left - width) / 2;
        const int y = area.top + (area.bottom - area.top - height) / 2;
        createHostWindow(WS_EX_TOPMOST, WS_POPUP | WS_CAPTION | WS_SYSMENU, RECT{x, y, x + width, y + height}, owner,
                         title_);
        if (!hasWindow()) return;
        int left = (width - buttonsWidth) / 2;
        for (std::size_t i = 0; i < answers_.size(); ++i) {
            const std::int16_t answer = answers_[i];
            // The answer is captured by value, since the loop variable is gone by the time of the
            // click. Storing it in answer_ is what ends the loop in run.
            auto button = std::make_unique<DialogButton>(captionOf(answer), [this, answer] { answer_ = answer; });
            button->create(hwnd(), RECT{left, height - kMargin - kButtonHeight, left + kButtonWidth, height - kMargin});
            button->setDefault(i == defaultIndex());
            buttons_.push_back(std::move(button));
            left += kButtonWidth + kButtonGap;
        }
    }

    std::size_t focusedButton() const {
        for (std::size_t i = 0; i < buttons_.size(); ++i)
            if (buttons_[i]->hwnd() == GetFocus()) return i;
        // With the focus on none of the buttons, Enter and Tab work from the default one.
        return defaultIndex();
    }

    // Sees key messages before they are dispatched; true means the message is used up. Messages
    // for windows outside the box pass through, and so do those other than key presses and
    // WM_CHAR. WM_SYSKEYDOWN is included so that a letter works with Alt as well as alone.
    bool keyMessage(MSG& msg) {
        if (msg.hwnd != hwnd() && !IsChild(hwnd(), msg.hwnd)) return false;
        if (msg.message != WM_KEYDOWN && msg.message != WM_SYSKEYDOWN) return msg.message == WM_CHAR;
        const std::size_t count = buttons_.size();
        switch (msg.wParam) {
            case VK_RETURN:
            case VK_SPACE: answer_ = answers_[focusedButton()]; return true;
            case VK_ESCAPE:
                if (const auto escape = escapeAnswer(answers_)) answer_ = *escape;
                return true;
            case VK_TAB:
            case VK_RIGHT:
            case VK_LEFT: {
                const bool back = msg.wParam == VK_LEFT || (msg.wParam == VK_TAB && GetKeyState(VK_SHIFT) < 0);
                // Steps round the row in both directions. Adding count - 1 goes back by one
                // without an unsigned value dropping below zero: from button 0 of 3, (0 + 2) % 3 =
                // 2.
                const std::size_t next = (focusedButton() + (back ? count - 1 : 1)) % count;
                SetFocus(buttons_[next]->hwnd());
                return true;
            }
            default: {
                // A letter's virtual-key code is its capital in ASCII, while accessKeyOf returns
                // lower case: the Y key becomes "y" and matches "&Yes".
                const std::string typed =
                    lowerCaseText(utf16ToUtf8(std::u16string(1, static_cast<char16_t>(msg.wParam))));
                for (std::size_t i = 0; i < count; ++i)
                    if (accessKeyOf(buttons_[i]->caption()) == typed) answer_ = answers_[i];
                return true;
            }
        }
    }

    void paintIcon(HDC dc) {
        const int kind = iconKind();
        if (!kind) return;
        const RECT& r = iconRect_;
        // Blue with "i" is the starting point; vbQuestion changes just the letter, vbCritical the
        // colour too.
        COLORREF body = RGB(0, 90, 200);
        std::string glyph = "i";
        if (kind == vbCritical) body = RGB(210, 30, 30), glyph = "X";
        if (kind == vbQuestion) glyph = "?";
        if (kind == vbExclamation) {
            // A yellow triangle.
            TRIVERTEX v[3];
            v[0].x = (r.left + r.right) / 2, v[0].y = r.top + 1;
            v[1].x = r.left, v[1].y = r.bottom - 1;
            v[2].x = r.right, v[2].y = r.bottom - 1;
            // Equal colours at the three corners make the gradient a flat fill. Channels are 16
            // bits wide with the intensity in the high byte, so 0xF800 is 248 of 255.
            for (TRIVERTEX& vertex : v) vertex.Red = 0xF800, vertex.Green = 0xD000, vertex.Blue = 0x1000, vertex.Alpha = 0xFF00;
            GRADIENT_TRIANGLE triangle{0, 1, 2};
            GradientFill(dc, v, 3, &triangle, 1, GRADIENT_FILL_TRIANGLE);
        } else {
            HBRUSH brush = CreateSolidBrush(body);
            HPEN pen = CreatePen(PS_NULL, 0, 0);
            HBRUSH oldBrush = SelectObject(dc, brush);
            HPEN oldPen = SelectObject(dc, pen);
            Ellipse(dc, r.left, r.top, r.right, r.bottom);
            // The old objects go back in first, because GDI does not delete a brush or pen that is
            // still selected.
            SelectObject(dc, oldBrush);
            SelectObject(dc, oldPen);
            DeleteObject(brush);
            DeleteObject(pen);
        }
        LOGFONTW description;
        description.lfHeight = -20;
        description.lfWeight = 700;
        const std::u16string face = u"Arial";
        face.copy(description.lfFaceName, face.size());
        HFONT font = CreateFontIndirectW(&description);
        RECT textRect = r;
        // The triangle is widest at its base, so the mark sits lower: moving the top by 6 shifts
        // the centre down by 3 pixels.
        if (kind == vbExclamation) textRect.top += 6;
        drawing::drawText(dc, kind == vbExclamation ? "!" : glyph, textRect, DT_CENTER | DT_VCENTER | DT_SINGLELINE, font,
                          kind == vbExclamation ? RGB(0, 0, 0) : RGB(255, 255, 255));
        DeleteObject(font);
    }

    void paint() {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd(), &ps);
        RECT client{};
        GetClientRect(hwnd(), &client);
        drawing::fillRect(dc, client, GetSysColor(COLOR_BTNFACE));
        paintIcon(dc);
        // Uses the font and wrapping flags of the measurement in layoutAndCreate, so the lines
        // break where the rectangle expects them.
        drawing::drawText(dc, prompt_, textRect_, DT_WORDBREAK | DT_NOPREFIX, drawing::systemFont(),
                          GetSysColor(COLOR_WINDOWTEXT));
        EndPaint(hwnd(), &ps);
    }

    std::string prompt_;
    std::int32_t style_;
    std::string title_;
    std::vector<std::int16_t> answers_;
    // Button i belongs to answers_[i]; view and keyMessage rely on the two having the same order.
    std::vector<std::unique_ptr<DialogButton>> buttons_;
    RECT textRect_{};
    RECT iconRect_{};
    // Empty until the operator chooses; a value here ends the loop in run.
    std::optional<std::int16_t> answer_;
};

}  // namespace

// The low three bits choose the set, whatever icon and default flags are added: vbYesNo +
// vbQuestion is 36, and 36 & 7 = 4 gives Yes and No. Unlisted values give OK alone, so the result
// is not empty.
std::vector<std::int16_t> msgBoxAnswers(std::int32_t buttons) {
    switch (buttons & 0x7) {
        case vbOKCancel: return {vbOK, vbCancel};
        case vbAbortRetryIgnore: return {vbAbort, vbRetry, vbIgnore};
        case vbYesNoCancel: return {vbYes, vbNo, vbCancel};
        case vbYesNo: return {vbYes, vbNo};
        case vbRetryCancel: return {vbRetry, vbCancel};
        default: return {vbOK};
    }
}

std::int16_t msgBoxDefaultAnswer(std::int32_t buttons) {
    const std::vector<std::int16_t> answers = msgBoxAnswers(buttons);
    const std::size_t wanted = (buttons & vbDefaultButton3) ? 2 : (buttons & vbDefaultButton2) ? 1 : 0;
    return answers[std::min(wanted, answers.size() - 1)];
}

// Hooks nest like a stack: the new one answers until it is destroyed, then the outer one again.
// Destroy them in reverse order of creation.
MsgBoxHook::MsgBoxHook(std::vector<std::int16_t> answers)
    : answers_(answers.begin(), answers.end()), outer_(currentHook()) {
    currentHook() = this;
}

MsgBoxHook::~MsgBoxHook() { currentHook() = outer_; }

// Records the call, then hands out the prepared answers in order, and the box's default once they
// run out. An answer is not checked against the buttons of the call.
std::int16_t MsgBoxHook::take(const MsgBoxCall& call) {
    calls_.push_back(call);
    if (answers_.empty()) return msgBoxDefaultAnswer(call.buttons);
    const std::int16_t answer = answers_.front();
    answers_.pop_front();
    return answer;
}

std::int16_t MsgBox(const std::string& prompt, std::int32_t buttons, const std::optional<std::string>& title) {
    // A missing title becomes the application's; one given as empty text stays empty.
    const MsgBoxCall call{prompt, buttons, title.value_or(App::Title())};
    if (MsgBoxHook* hook = currentHook()) return hook->take(call);
    MessageBoxDialog dialog(call.prompt, call.buttons, call.title);
    return dialog.run();
}

std::optional<MessageBoxView> shownMessageBox() {
    MessageBoxDialog* dialog = currentDialog();
    // run registers the dialog until its loop ends, but the window can vanish sooner, so both are
    // checked.
    if (dialog == nullptr || !dialog->hasWindow()) return std::nullopt;
    return dialog->view();
}

}  // namespace platform::forms
