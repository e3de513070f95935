// MsgBox: the runtime's message box, a modal dialog with a text, an icon and a set of buttons.
//
//     if (MsgBox("Do you want to exit?", vbYesNo | vbQuestion, App::EXEName()) == vbNo) Cancel = 1;
//
// The dialog belongs to the active window (else the form active last, else the main window:
// ownerOfWaitedWindow in Forms.h), lies centred over it (or the screen) and holds the
// program's other forms still until it is answered: a button (its letter, Enter for the default
// button, Tab and the arrows move between them) or, where there is a Cancel button (or only OK),
// Esc and the close box. The title defaults to the program's title (App.Title).
//
// Tests answer message boxes without a dialog: while a MsgBoxHook lives, MsgBox records each call
// (text, buttons, title) and returns the hook's next answer, or the default button's when it has
// none left:
//
//     platform::forms::MsgBoxHook hook({vbNo});
//     form.Unload();                           // its QueryUnload asks and gets vbNo
//     EXPECT_EQ(hook.calls()[0].prompt, "Do you want to exit Borvane SNMP?");
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/WinTypes.h"

namespace platform::forms {

// Buttons, icons and the default button.
enum VbMsgBoxStyle : std::int32_t {
    vbOKOnly = 0,
    vbOKCancel = 1,
    vbAbortRetryIgnore = 2,
    vbYesNoCancel = 3,
    vbYesNo = 4,
    vbRetryCancel = 5,
    vbCritical = 16,
    vbQuestion = 32,
    vbExclamation = 48,
    vbInformation = 64,
    vbDefaultButton1 = 0,
    vbDefaultButton2 = 256,
    vbDefaultButton3 = 512,
    vbApplicationModal = 0,
    vbSystemModal = 4096,
};

// Answers.
enum VbMsgBoxResult : std::int16_t { vbOK = 1, vbCancel = 2, vbAbort = 3, vbRetry = 4, vbIgnore = 5, vbYes = 6, vbNo = 7 };

std::int16_t MsgBox(const std::string& prompt, std::int32_t buttons = vbOKOnly,
                    const std::optional<std::string>& title = std::nullopt);

// The answers of the buttons of a style, in the order they are shown, and the default one.
std::vector<std::int16_t> msgBoxAnswers(std::int32_t buttons);
std::int16_t msgBoxDefaultAnswer(std::int32_t buttons);

struct MsgBoxCall {
    std::string prompt;
    std::int32_t buttons = 0;
    std::string title;
};

// Answers every MsgBox of this thread while it lives (hooks nest: the newest answers).
class MsgBoxHook {
public:
    explicit MsgBoxHook(std::vector<std::int16_t> answers = {});
    ~MsgBoxHook();
    MsgBoxHook(const MsgBoxHook&) = delete;
    MsgBoxHook& operator=(const MsgBoxHook&) = delete;

    // Queues the answer for a later call.
    void answer(std::int16_t result) { answers_.push_back(result); }
    const std::vector<MsgBoxCall>& calls() const { return calls_; }

    std::int16_t take(const MsgBoxCall& call);

private:
    std::deque<std::int16_t> answers_;
    std::vector<MsgBoxCall> calls_;
    MsgBoxHook* outer_ = nullptr;
};

// What a test sees of the message box that is open (the real dialog): its window, its text and
// its buttons' windows with their answers.
struct MessageBoxView {
    HWND window = nullptr;
    std::string prompt;
    std::vector<std::pair<std::int16_t, HWND>> buttons;
};
std::optional<MessageBoxView> shownMessageBox();

}  // namespace platform::forms
