// Keys on forms: KeyPreview before the control with the focus, Tab order, access keys of labels
// and frames; and mouse pointers.
#include "FormsTestSupport.h"
#include "platform/forms/Form.h"
#include "platform/forms/Frame.h"
#include "platform/forms/Label.h"
#include "platform/forms/PictureBox.h"
#include "platform/forms/Screen.h"
#include "platform/forms/ToolTip.h"
#include "platform/win/Cursor.h"
#include "platform/win/Focus.h"
#include "platform/win/Input.h"
#include "platform/win/SystemMetrics.h"
#include "platform/win/WindowPosition.h"

using namespace platform::forms;
using formstest::FormsTest;
namespace driver = platform::display;

namespace {

// Form and boxes write to one log, so the order in which a key passes from one to the other can be
// read from it.
class KeyForm : public Form {
public:
    KeyForm() : Form("frmKeys") {
        for (PictureBox* box : {&picFirst, &picSecond, &picThird}) {
            // The box pointer is captured by value, because the loop variable is gone when the
            // handler runs.
            box->onKeyDown = [this, box](std::int16_t& KeyCode, std::int16_t) {
                log.push_back(box->Name() + ":KeyDown " + std::to_string(KeyCode));
            };
            box->onKeyPress = [this, box](std::int16_t& KeyAscii) {
                log.push_back(box->Name() + ":KeyPress " + std::string(1, static_cast<char>(KeyAscii)));
            };
            box->onGotFocus = [this, box] { log.push_back(box->Name() + ":GotFocus"); };
        }
    }
    Label lblName{*this, "lblName"};
    PictureBox picFirst{*this, "picFirst"};
    PictureBox picSecond{*this, "picSecond"};
    Frame fraGroup{*this, "fraGroup"};
    // Members are built in the order of declaration, so the frame has to stand above the box that
    // takes it as its container.
    PictureBox picThird{fraGroup, "picThird"};
    std::vector<std::string> log;

protected:
    void Form_KeyDown(std::int16_t& KeyCode, std::int16_t Shift) override {
        log.push_back("Form:KeyDown " + std::to_string(KeyCode) + " " + std::to_string(Shift));
        // A zeroed KeyCode ends the key here: the box gets no KeyDown, and no KeyPress follows for
        // either of them.
        if (KeyCode == 'B') KeyCode = 0;  // swallowed
    }
    void Form_KeyPress(std::int16_t& KeyAscii) override {
        log.push_back("Form:KeyPress " + std::string(1, static_cast<char>(KeyAscii)));
        if (KeyAscii == 'a') KeyAscii = 'A';  // changed for the control
    }
};

// The tab indexes differ from the order of creation, and picThird has 0 though it lies in a frame
// with 4, so a test can tell which order is followed. At 15 twips to a pixel the label covers 10
// to 70 across and 10 to 30 down, which the mouse tests rely on.
constexpr const char* kKeyDesign = R"({
  "Properties": {"BorderStyle": 0, "KeyPreview": true, "ClientWidth": 4500, "ClientHeight": 3000},
  "Controls": [
    {"Name": "lblName", "Type": "Label", "Properties": {"Caption": "&Name", "TabIndex": 1, "Left": 150, "Top": 150, "Width": 900, "Height": 300}},
    {"Name": "picFirst", "Type": "PictureBox", "Properties": {"TabIndex": 3, "Left": 150, "Top": 600, "Width": 600, "Height": 600}},
    {"Name": "picSecond", "Type": "PictureBox", "Properties": {"TabIndex": 2, "Left": 900, "Top": 600, "Width": 600, "Height": 600}},
    {"Name": "fraGroup", "Type": "Frame", "Properties": {"Caption": "&Group", "TabIndex": 4, "Left": 1800, "Top": 600, "Width": 1500, "Height": 1500},
     "Controls": [{"Name": "picThird", "Type": "PictureBox", "Properties": {"TabIndex": 0, "Left": 150, "Top": 300, "Width": 600, "Height": 600}}]}
  ]})";

TEST_F(FormsTest, KeyPreviewShowsTheFormEveryKeyFirst) {
    design("frmKeys", kKeyDesign);
    KeyForm form;
    form.Show();
    form.picFirst.SetFocus();
    // SetFocus has just logged a GotFocus, which would otherwise head the list compared below.
    form.log.clear();
    driver::pressKey('A');
    driver::pressKey('B');
    // The 'A' key passes form and box as 65; its character comes as 'a', and the box receives the
    // form's 'A'. The 'B' key stops at the form's KeyDown, so 66 appears once.
    EXPECT_EQ(form.log, (std::vector<std::string>{"Form:KeyDown 65 0", "picFirst:KeyDown 65", "Form:KeyPress a",
                                                   "picFirst:KeyPress A", "Form:KeyDown 66 0"}));
    form.log.clear();
    driver::pressKey('C', driver::Shift);
    EXPECT_EQ(form.log.front(), "Form:KeyDown 16 1");  // the Shift key itself
    form.setKeyPreview(false);
    form.log.clear();
    // Without KeyPreview the form sees nothing, so the key it swallowed before now reaches the
    // box, with its character unchanged.
    driver::pressKey('B');
    EXPECT_EQ(form.log, (std::vector<std::string>{"picFirst:KeyDown 66", "picFirst:KeyPress b"}));
    form.Unload();
}

TEST_F(FormsTest, TabFollowsTheTabIndexAcrossContainers) {
    design("frmKeys", kKeyDesign);
    KeyForm form;
    form.Show();
    form.picThird.SetFocus();
    EXPECT_EQ(form.ActiveControl(), &form.picThird);
    // From picThird with 0, Tab goes to 2, then 3, then round to 0 and on to 2 again. The label's
    // 1 and the frame's 4 are passed over.
    const std::vector<PictureBox*> order = {&form.picSecond, &form.picFirst, &form.picThird, &form.picSecond};
    for (PictureBox* next : order) {
        driver::pressKey(VK_TAB);
        EXPECT_EQ(GetFocus(), next->hwnd()) << next->Name();
    }
    // Backwards from 2 the label's 1 is skipped as well, which leads to 0.
    driver::pressKey(VK_TAB, driver::Shift);
    EXPECT_EQ(GetFocus(), form.picThird.hwnd());
    // Controls that cannot take the focus are passed over.
    form.picFirst.setEnabled(false);
    form.picSecond.setVisible(false);
    // The box inside the frame is the last one able to take the focus, so Tab comes round to it
    // again.
    driver::pressKey(VK_TAB);
    EXPECT_EQ(GetFocus(), form.picThird.hwnd());
    form.Unload();
}

TEST_F(FormsTest, AccessKeysOfLabelsAndFramesGiveTheFocusToTheNextControl) {
    design("frmKeys", kKeyDesign);
    KeyForm form;
    form.Show();
    form.picThird.SetFocus();
    driver::pressKey('N', driver::Alt);
    EXPECT_EQ(GetFocus(), form.picSecond.hwnd());  // TabIndex 2 follows the label's 1
    driver::pressKey('G', driver::Alt);
    EXPECT_EQ(GetFocus(), form.picSecond.hwnd());  // nothing follows the frame's 4 ...
    form.picThird.setTabIndex(5);
    driver::pressKey('G', driver::Alt);
    EXPECT_EQ(GetFocus(), form.picThird.hwnd());  // ... until the box inside comes after it
    // The focus is on picThird, so an access key that still worked would show by moving it to
    // picSecond.
    form.lblName.setUseMnemonic(false);
    driver::pressKey('N', driver::Alt);
    EXPECT_EQ(GetFocus(), form.picThird.hwnd());
    // A doubled ampersand stands for the character itself and marks no key; the key found is
    // returned in lower case.
    EXPECT_EQ(accessKeyOf("Save && E&xit"), "x");
    EXPECT_EQ(accessKeyOf("Go&"), "");
    // The first two ampersands make a literal one, and the third marks the G.
    EXPECT_EQ(accessKeyOf("&&&Go"), "g");
    form.Unload();
}

// Alt with a character that has no key of its own on the US layout.
void pressWithAlt(const char* character) {
    driver::keyDown(VK_MENU);
    driver::typeText(character);
    // Alt must be released, or it would still be held for the keys of the next case.
    driver::keyUp(VK_MENU);
}

TEST_F(FormsTest, AccessKeysBeyondAsciiAreComparedAsCharactersInEitherCase) {
    design("frmKeys", kKeyDesign);
    KeyForm form;
    form.Show();
    const struct Case {
        const char* caption;
        const char* typed;
        bool focuses;
    } cases[] = {
        {"&\u00C4pfel", "\u00E4", true},   {"&\u00C4pfel", "\u00C4", true},  {"&\u00E7a", "\u00C7", true},
        {"&\u00E7a", "\u00E7", true},      {"&\u0416uk", "\u0436", true},    {"&\u0416uk", "\u0416", true},
        {"&\u00C4pfel", "a", false},        {"&\u0416uk", "\u0438", false},
    };
    // The cases that must fail pair a letter with its unaccented form or with a different Cyrillic
    // letter, so case is ignored but accents are not.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.caption) + " / " + c.typed);
        form.lblName.setCaption(c.caption);
        // Each round starts from picThird, so a key that matches nothing leaves the focus there
        // and one that matches moves it to picSecond, next after the label.
        form.picThird.SetFocus();
        platform::pumpUntilIdle();
        pressWithAlt(c.typed);
        EXPECT_EQ(GetFocus(), c.focuses ? form.picSecond.hwnd() : form.picThird.hwnd());
    }
    EXPECT_EQ(accessKeyOf("Gr\u00FC&\u00DFe"), "\u00DF");  // the whole character, not its first byte
    EXPECT_EQ(accessKeyOf("&\u0416uk"), "\u0436");
    form.Unload();
}

TEST_F(FormsTest, MousePointersFollowTheControlTheFormAndTheScreen) {
    design("frmKeys", kKeyDesign);
    KeyForm form;
    form.Show();
    auto pointerOver = [&](HWND window, POINT client) {
        driver::moveMouse(window, client);
        return platform::standardCursorIdOf(GetCursor());
    };
    form.setMousePointer(vbHourglass);
    form.lblName.setMousePointer(vbSizeWE);
    form.picFirst.setMousePointer(vbIbeam);
    // The point 200, 150 is free ground: the frame ends at 140 down, since (600 + 1500) / 15 =
    // 140.
    EXPECT_EQ(pointerOver(form.hWnd(), POINT{200, 150}), 32514u);   // the form's hourglass
    EXPECT_EQ(pointerOver(form.hWnd(), POINT{20, 15}), 32644u);     // the label's west-east arrows
    EXPECT_EQ(pointerOver(form.picFirst.hwnd(), POINT{5, 5}), 32513u);
    Screen::setMousePointer(vbCrosshair);
    EXPECT_EQ(platform::standardCursorIdOf(GetCursor()), 32515u);  // at once
    // The screen's pointer goes before the label's own, which showed at this same point earlier.
    EXPECT_EQ(pointerOver(form.hWnd(), POINT{20, 15}), 32515u);
    Screen::setMousePointer(vbDefault);
    EXPECT_EQ(platform::standardCursorIdOf(GetCursor()), 32644u);  // back to what lies under it
    // A value outside the known pointers is refused with an error.
    EXPECT_THROW(form.lblName.setMousePointer(42), platform::VbError);
    EXPECT_FLOAT_EQ(Screen::Width(), GetSystemMetrics(SM_CXSCREEN) * 15.0f);
    EXPECT_EQ(Screen::ActiveForm(), &form);
    form.Unload();
}

}  // namespace

namespace {

TEST_F(FormsTest, TooltipsShowAfterThePointerRestsOnAControl) {
    design("frmKeys", kKeyDesign);
    KeyForm form;
    form.Show();
    form.lblName.setToolTipText("Your name");
    form.picFirst.setToolTipText("First box");
    driver::moveMouse(form.hWnd(), POINT{20, 15});  // over the label
    // The two steps bracket the delay: nothing after 400 milliseconds, the tip after 600 in all.
    platform::advanceAndPump(std::chrono::milliseconds(400));
    EXPECT_FALSE(shownToolTip());
    platform::advanceAndPump(std::chrono::milliseconds(200));
    EXPECT_EQ(shownToolTip(), "Your name");
    driver::moveMouse(form.hWnd(), POINT{22, 16});  // still on the label: it stays
    EXPECT_EQ(shownToolTip(), "Your name");
    driver::moveMouse(form.picFirst.hwnd(), POINT{5, 5});
    EXPECT_FALSE(shownToolTip());
    // The wait starts afresh on the new control; the time spent over the label does not count
    // towards it.
    platform::advanceAndPump(std::chrono::milliseconds(600));
    EXPECT_EQ(shownToolTip(), "First box");
    // A press hides the tip at once, and resting on the box afterwards does not bring it back.
    driver::pressButton();
    EXPECT_FALSE(shownToolTip());
    driver::releaseButton();
    platform::advanceAndPump(std::chrono::milliseconds(1000));
    EXPECT_FALSE(shownToolTip());  // not again on the same control
    // At 180 down the pointer is below the frame and still inside the form's 200 pixels, so it
    // rests on the form itself.
    driver::moveMouse(form.hWnd(), POINT{200, 180});  // the form has none
    platform::advanceAndPump(std::chrono::milliseconds(1000));
    EXPECT_FALSE(shownToolTip());
    form.Unload();
}

}  // namespace
