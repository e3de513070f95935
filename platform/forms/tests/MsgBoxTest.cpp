// Message boxes: the hook that answers them in tests, and the real dialog driven as an operator
// would.
#include "platform/forms/MsgBox.h"

#include "FormsTestSupport.h"
#include "platform/forms/Form.h"
#include "platform/runtime/App.h"
#include "platform/win/Focus.h"
#include "platform/win/Input.h"
#include "platform/win/Window.h"
#include "platform/win/WindowPosition.h"
#include "platform/win/WindowSystem.h"

using namespace platform::forms;
using formstest::FormsTest;
namespace driver = platform::display;

namespace {

TEST(MsgBoxStyles, ButtonsAndTheirDefaults) {
    struct Case {
        std::int32_t style;
        std::vector<std::int16_t> answers;
        std::int16_t defaultAnswer;
    };
    const std::vector<Case> cases = {
        {vbOKOnly, {vbOK}, vbOK},
        {vbOKCancel | vbDefaultButton2, {vbOK, vbCancel}, vbCancel},
        {vbAbortRetryIgnore | vbDefaultButton3, {vbAbort, vbRetry, vbIgnore}, vbIgnore},
        {vbYesNoCancel | vbQuestion, {vbYes, vbNo, vbCancel}, vbYes},
        {vbYesNo | vbDefaultButton3, {vbYes, vbNo}, vbNo},  // past the last button: the last
        {vbRetryCancel | vbCritical, {vbRetry, vbCancel}, vbRetry},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(msgBoxAnswers(c.style), c.answers) << c.style;
        EXPECT_EQ(msgBoxDefaultAnswer(c.style), c.defaultAnswer) << c.style;
    }
}

TEST_F(FormsTest, TheHookAnswersAndTheCodeAfterItRuns) {
    MsgBoxHook hook({vbRetry});
    std::vector<std::string> steps;
    steps.push_back("before");
    const std::int16_t first = MsgBox("Try again?", vbRetryCancel | vbExclamation);
    steps.push_back("after " + std::to_string(first));
    const std::int16_t second = MsgBox("Out of answers", vbYesNo | vbDefaultButton2, "Title");
    steps.push_back("after " + std::to_string(second));
    EXPECT_EQ(steps, (std::vector<std::string>{"before", "after 4", "after 7"}));
    ASSERT_EQ(hook.calls().size(), 2u);
    EXPECT_EQ(hook.calls()[0].title, platform::App::Title());  // the program's title by default
    EXPECT_EQ(hook.calls()[1].title, "Title");
    {
        MsgBoxHook inner({vbOK});
        EXPECT_EQ(MsgBox("Inner"), vbOK);
        EXPECT_EQ(inner.calls().size(), 1u);
    }
    EXPECT_EQ(MsgBox("Outer again", vbOKCancel), vbOK);
    EXPECT_EQ(hook.calls().size(), 3u);
}

TEST_F(FormsTest, TheDialogIsAnsweredByItsButtons) {
    class Owner : public Form {
    public:
        Owner() : Form("frmOwner") {}
    } owner;
    owner.Show();
    bool ownerHeld = false;
    later([&] {
        const std::optional<MessageBoxView> box = shownMessageBox();
        ASSERT_TRUE(box);
        EXPECT_EQ(box->prompt, "Save the changes?");
        ASSERT_EQ(box->buttons.size(), 3u);
        EXPECT_EQ(GetWindow(box->window, GW_OWNER), owner.hWnd());
        ownerHeld = !IsWindowEnabled(owner.hWnd());
        driver::click(box->buttons[1].second, POINT{10, 10});  // No
    });
    EXPECT_EQ(MsgBox("Save the changes?", vbYesNoCancel | vbQuestion, "Lantrix"), vbNo);
    EXPECT_TRUE(ownerHeld);
    EXPECT_TRUE(IsWindowEnabled(owner.hWnd()));
    EXPECT_FALSE(shownMessageBox());
    owner.Unload();
}

TEST_F(FormsTest, TheDialogTakesItsKeys) {
    struct Case {
        const char* name;
        std::int32_t style;
        std::vector<UINT> keys;
        std::int16_t answer;
    };
    const std::vector<Case> cases = {
        {"Enter takes the default button", vbYesNo | vbDefaultButton2, {VK_RETURN}, vbNo},
        {"Esc cancels", vbYesNoCancel, {VK_ESCAPE}, vbCancel},
        {"Esc on OK alone", vbOKOnly, {VK_ESCAPE}, vbOK},
        {"a letter names its button", vbAbortRetryIgnore, {'I'}, vbIgnore},
        {"Tab moves on, Space presses", vbOKCancel, {VK_TAB, VK_SPACE}, vbCancel},
        {"Esc without Cancel does nothing", vbYesNo, {VK_ESCAPE, VK_RIGHT, VK_RETURN}, vbNo},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        later([&] {
            for (UINT key : c.keys) driver::pressKey(key);
        });
        EXPECT_EQ(MsgBox("Question", c.style), c.answer);
    }
}

// A message box or a modal form raised while no window of the program is active (another
// program took the focus from it, as the desktop reports) still belongs to a form of the
// program: the form active last while it shows, else the main window (the form loaded first).
// The desktop then keeps it above that form and shows it again when it is minimised alone.
TEST_F(FormsTest, AWaitedWindowRaisedWhileAnotherProgramHasTheFocusHasAnOwner) {
    class Plain : public Form {
    public:
        explicit Plain(std::string name) : Form(std::move(name)) {}
    };
    enum class Waited { MessageBox, ModalForm };
    enum class LastActive { Shown, Hidden, Gone };  // the form active last, as the box comes
    struct Case {
        const char* name;
        Waited waited;
        LastActive last;
    };
    for (const Case& c : {Case{"a message box, the form active last shown", Waited::MessageBox, LastActive::Shown},
                          Case{"a message box, the form active last hidden", Waited::MessageBox, LastActive::Hidden},
                          Case{"a message box, the form active last gone", Waited::MessageBox, LastActive::Gone},
                          Case{"a modal form, the form active last shown", Waited::ModalForm, LastActive::Shown},
                          Case{"a modal form, the form active last gone", Waited::ModalForm, LastActive::Gone}}) {
        SCOPED_TRACE(c.name);
        Plain main("frmMainWindow"), other("frmOther"), dialog("frmDialog");
        main.Show();
        other.Show();
        ASSERT_EQ(GetActiveWindow(), other.hWnd());
        platform::detail::desktopActivated(other.hWnd(), false);  // another program has the focus
        ASSERT_EQ(GetActiveWindow(), nullptr);
        if (c.last == LastActive::Hidden) other.Hide();
        if (c.last == LastActive::Gone) other.Unload();
        const HWND expected = c.last == LastActive::Shown ? other.hWnd() : main.hWnd();

        HWND owner = nullptr;
        later([&] {
            if (c.waited == Waited::MessageBox) {
                const auto box = shownMessageBox();
                ASSERT_TRUE(box);
                owner = GetWindow(box->window, GW_OWNER);
                PostMessageW(box->window, WM_CLOSE, 0, 0);
            } else {
                owner = GetWindow(dialog.hWnd(), GW_OWNER);
                dialog.Hide();
            }
        });
        if (c.waited == Waited::MessageBox)
            MsgBox("Exit?", vbOKCancel);
        else
            dialog.Show(vbModal);
        EXPECT_EQ(owner, expected);
        dialog.Unload();
        other.Unload();
        main.Unload();
    }
}

// The desktop's close of a form held still while the program waits on a message box over it (a
// task bar's close, or the window manager's close button) brings the box before the operator
// instead: the form is asked nothing (no second question over the first), and the box, still
// the one shown, becomes the active window, also when another program had the focus and when
// the box waits over a modal dialog of the form. The box's own close answers it as Esc does
// (nothing without a Cancel button), and a form held still with no box over it, or free again
// after the answer, is asked whether to close.
TEST_F(FormsTest, TheDesktopsCloseOfAFormHeldStillByAMessageBoxBringsTheBoxForward) {
    class Asking : public Form {
    public:
        explicit Asking(std::string name) : Form(std::move(name)) {}
        int asked = 0;  // Form_QueryUnload, which keeps the form while `keeps`
        bool keeps = true;
        void Form_QueryUnload(std::int16_t& Cancel, std::int16_t) override {
            ++asked;
            Cancel = keeps ? 1 : 0;
        }
    };
    Asking owner("frmOwner"), dialog("frmDialog");
    owner.Show();
    struct Case {
        const char* name;
        bool overADialog;  // the box waits over a modal dialog of the owner
        bool closeTheBox;  // else the owner
        std::int32_t style;
        std::int16_t answer;
    };
    for (const Case& c : {Case{"the owner closed", false, false, vbYesNo, vbNo},
                          Case{"the owner closed, the box over its modal dialog", true, false, vbYesNo, vbNo},
                          Case{"the box closed", false, true, vbYesNoCancel, vbCancel},
                          Case{"the box closed, without a Cancel button", false, true, vbYesNo, vbNo}}) {
        SCOPED_TRACE(c.name);
        owner.asked = dialog.asked = 0;
        HWND box = nullptr, shownAfter = nullptr, activeAfter = nullptr;
        const auto ask = [&] {
            later([&] {
                box = shownMessageBox()->window;
                platform::detail::desktopActivated(box, false);  // another program has the focus
                platform::detail::desktopCloseRequested(c.closeTheBox ? box : owner.hWnd());
                platform::pumpUntilIdle();
                const auto shown = shownMessageBox();
                shownAfter = shown ? shown->window : nullptr;
                activeAfter = GetActiveWindow();
                if (c.answer == vbCancel) {
                    // The close answers; where it did not, the driver's Yes ends the box.
                    later([first = box] {
                        if (const auto still = shownMessageBox(); still && still->window == first)
                            driver::click(still->buttons.front().second, POINT{10, 10});
                    });
                } else if (shown) {
                    driver::click(shown->buttons.back().second, POINT{10, 10});  // No
                }
            });
            return MsgBox("Exit?", c.style);
        };
        std::int16_t answer = 0;
        if (c.overADialog) {
            later([&] {
                answer = ask();
                dialog.Hide();
            });
            dialog.Show(vbModal);
        } else {
            answer = ask();
        }
        EXPECT_EQ(answer, c.answer);
        EXPECT_EQ(owner.asked + dialog.asked, 0) << "a form held still was asked whether to close";
        if (c.closeTheBox) {
            EXPECT_EQ(shownAfter, box) << "the box went, or another shows";
        } else {
            EXPECT_EQ(shownAfter, box) << "another box shows, or none";
            EXPECT_EQ(activeAfter, box) << "the box is not the active window";
        }
    }
    dialog.keeps = false;
    dialog.Unload();
    owner.asked = 0;
    EnableWindow(owner.hWnd(), FALSE);
    platform::detail::desktopCloseRequested(owner.hWnd());
    platform::pumpUntilIdle();
    EXPECT_EQ(owner.asked, 1) << "the form held still with no box over it is not asked";
    EnableWindow(owner.hWnd(), TRUE);
    platform::detail::desktopCloseRequested(owner.hWnd());
    platform::pumpUntilIdle();
    EXPECT_EQ(owner.asked, 2) << "the form free again is not asked";
    owner.keeps = false;
    owner.Unload();
}

TEST_F(FormsTest, TheCloseBoxCancelsWhereThereIsACancelButton) {
    later([] { PostMessageW(shownMessageBox()->window, WM_CLOSE, 0, 0); });
    EXPECT_EQ(MsgBox("Close me", vbRetryCancel), vbCancel);
}

}  // namespace
