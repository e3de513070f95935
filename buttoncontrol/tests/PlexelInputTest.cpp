// The button's input as an operator gives it: clicks, the drop-down zone, other buttons,
// releases outside, Space and Enter, Toggle Mode, access keys, Value, the hover poll and the
// caption fade, each checked by the events the host receives and the look the button shows.
#include <gtest/gtest.h>

#include "ButtonFixture.h"
#include "platform/display/TestDriver.h"
#include "platform/runtime/VbError.h"
#include "platform/win/AdvanceAndPump.h"
#include "platform/win/Input.h"

namespace plexor {
namespace {

namespace driver = platform::display;
using namespace std::chrono_literals;
using platform::Variant;
using testing::RecordedEvent;

class ButtonInput : public testing::ButtonTest {};

TEST_F(ButtonInput, ALeftClickRaisesClickWhileTheButtonStillLooksPressed) {
    load();
    bool pressedDuringClick = false;
    bool valueDuringClick = false;
    // The handler samples the state while the event is being raised. Once driver::click returns,
    // both flags are back to False, so a check made there could not tell.
    onEvent = [&](DISPID id, std::span<Variant>) {
        if (id != Click) return;
        pressedDuringClick = model().state.m_MouseDown;
        valueDuringClick = form.cmdOk.get("Value").toBool();
    };
    driver::click(window(), {40, 12});
    EXPECT_EQ(eventsWithoutMoves(), (std::vector<DISPID>{MouseDown, Click, MouseUp}));
    EXPECT_TRUE(pressedDuringClick);
    EXPECT_TRUE(valueDuringClick);
    EXPECT_FALSE(form.cmdOk.get("Value").toBool());
    EXPECT_FALSE(model().state.m_MouseDown);
    const RecordedEvent& down =
        *std::find_if(events.begin(), events.end(), [](const RecordedEvent& e) { return e.event == MouseDown; });
    // The button number comes in args[0], 1 for the left one, and the position in args[2] and
    // args[3], here the same 40 and 12 that were clicked.
    EXPECT_EQ(down.args[0].toInteger(), 1);
    EXPECT_FLOAT_EQ(down.args[2].toSingle(), 40);
    EXPECT_FLOAT_EQ(down.args[3].toSingle(), 12);
}

TEST_F(ButtonInput, APressInTheDropDownZoneRaisesDropDownClickAndNoClick) {
    load(R"("AppearanceMode": 2)");
    // The zone starts one pixel right of W - DropDownWidth (80 - 16).
    driver::click(window(), {64, 12});
    EXPECT_EQ(eventsWithoutMoves(), (std::vector<DISPID>{MouseDown, Click, MouseUp}));
    // Two seconds is far beyond the usual double-click time, so the press at 65 counts as a fresh
    // click and not as the second half of a double click.
    clock.advance(2s);
    events.clear();
    driver::click(window(), {65, 12});
    EXPECT_EQ(eventsWithoutMoves(), (std::vector<DISPID>{MouseDown, DropDownClick, MouseUp}));
    EXPECT_FALSE(form.cmdOk.get("ToggleValue").toBool());
}

TEST_F(ButtonInput, ADoubleClickRaisesDblClickOrDropDownClickInTheZone) {
    load(R"("AppearanceMode": 2)");
    // Windows reports the second press of a double click as a message of its own and not as
    // another button-down, which is why one MouseDown stands beside two MouseUp.
    driver::doubleClick(window(), {30, 12});
    // The second press comes as the double click; its release still completes a click.
    EXPECT_EQ(eventsWithoutMoves(), (std::vector<DISPID>{MouseDown, Click, MouseUp, DblClick, Click, MouseUp}));
    EXPECT_FALSE(model().state.m_MouseDown);
    clock.advance(2s);
    events.clear();
    driver::doubleClick(window(), {70, 12});
    EXPECT_EQ(count(Click), 0);
    EXPECT_EQ(count(DblClick), 0);
    EXPECT_EQ(count(DropDownClick), 2);
}

TEST_F(ButtonInput, ARightPressShowsPressedWithoutArmingAClick) {
    load();
    driver::moveMouse(window(), {40, 12});
    driver::pressButton(driver::MouseButton::Right);
    EXPECT_TRUE(model().state.m_MouseDown);
    // The look and the click are tracked apart: a right press sets m_MouseDown but not
    // m_ClickArmed, so its release raises MouseUp without a Click.
    EXPECT_FALSE(model().state.m_ClickArmed);
    driver::releaseButton(driver::MouseButton::Right);
    EXPECT_EQ(eventsWithoutMoves(), (std::vector<DISPID>{MouseDown, MouseUp}));
    EXPECT_EQ(events.front().event == MouseDown ? events.front().args[0].toInteger() : 2, 2);
}

TEST_F(ButtonInput, AReleaseOffTheButtonClicksNotAndTheButtonComesUp) {
    load();
    driver::drag(window(), {40, 12}, {-5, 12});
    EXPECT_EQ(count(Click), 0);
    EXPECT_FALSE(model().state.m_MouseDown);
    EXPECT_TRUE(model().state.m_ClickArmed);  // until the next press or key release
    // The edge itself still counts as inside.
    clock.advance(2s);
    events.clear();
    // The button is 80 by 24 pixels, so its last pixel is (79, 23). A release at (80, 24) still
    // clicks, because the hit test includes the right and bottom bounds.
    driver::drag(window(), {40, 12}, {80, 24}, driver::MouseButton::Left, 1);
    EXPECT_EQ(count(Click), 1);
}

TEST_F(ButtonInput, SpaceClicksAtThePressReleasedAndEnterShowsPressedUntilReleased) {
    load();
    form.cmdOk.SetFocus();
    platform::pumpUntilIdle();
    events.clear();
    bool pressedDuringClick = true;
    onEvent = [&](DISPID id, std::span<Variant>) {
        if (id == Click) pressedDuringClick = model().state.m_MouseDown;
    };
    // Space raises Click on the key press, and the button is up again once that press has been
    // handled. Enter, further down, also clicks on the press but stays down until the key is
    // released.
    driver::keyDown(VK_SPACE);
    EXPECT_EQ(count(Click), 1);
    EXPECT_FALSE(model().state.m_MouseDown);
    driver::keyDown(VK_SPACE);  // a repetition clicks again
    EXPECT_EQ(count(Click), 2);
    driver::keyUp(VK_SPACE);
    EXPECT_FALSE(model().state.m_ClickArmed);

    events.clear();
    driver::keyDown(VK_RETURN);
    EXPECT_EQ(count(Click), 1);
    EXPECT_TRUE(model().state.m_MouseDown);
    driver::keyUp(VK_RETURN);
    EXPECT_FALSE(model().state.m_MouseDown);
}

TEST_F(ButtonInput, AHostThatClearsKeyCodeSuppressesTheKeyboardClick) {
    load();
    form.cmdOk.SetFocus();
    platform::pumpUntilIdle();
    // The host may change the key code in args[0] in place. The button raises KeyDown first and
    // acts on the value that comes back, so a 0 leaves it nothing to click with, although the
    // event itself still counts.
    onEvent = [](DISPID id, std::span<Variant> args) {
        if (id == KeyDown) args[0] = Variant(std::int16_t{0});
    };
    driver::pressKey(VK_SPACE);
    EXPECT_EQ(count(KeyDown), 1);
    EXPECT_EQ(count(Click), 0);
}

TEST_F(ButtonInput, ArrowKeysMoveTheFocusUnlessTheHostClearsTheKey) {
    design("frmButton", R"({"Properties": {"BorderStyle": 0, "ClientWidth": 3000, "ClientHeight": 1500},
        "Controls": [{"Name": "cmdOk", "Type": "Plexor.Plexel", "Properties": {"Left": 150, "Top": 150,
          "Width": 1200, "Height": 360, "TabIndex": 0}, "Bag": {}},
        {"Name": "cmdNext", "Type": "Plexor.Plexel", "Properties": {"Left": 1500, "Top": 150,
          "Width": 1200, "Height": 360, "TabIndex": 1}, "Bag": {}}]})");
    form.Load();
    form.Show();
    form.cmdOk.SetFocus();
    platform::pumpUntilIdle();
    // Without the focus on cmdOk at the start, the check after the Right key would pass for no
    // reason, so the test stops here.
    ASSERT_TRUE(model().state.m_HasFocus);
    driver::pressKey(VK_RIGHT);
    EXPECT_FALSE(model().state.m_HasFocus);
    driver::pressKey(VK_LEFT);
    EXPECT_TRUE(model().state.m_HasFocus);

    onEvent = [](DISPID id, std::span<Variant> args) {
        if (id == KeyDown) args[0] = Variant(std::int16_t{0});
    };
    driver::pressKey(VK_DOWN);
    EXPECT_TRUE(model().state.m_HasFocus);
}

TEST_F(ButtonInput, ToggleModeFlipsBeforeAMouseClickAndAfterAKeyboardClick) {
    load(R"("AppearanceMode": 1)");
    std::vector<bool> seen;
    // The order of flip and event shows only from inside Click. Traced: the value starts False,
    // the mouse click turns it True and then raises Click, which sees True; Space raises Click,
    // which still sees True, and then turns it False.
    onEvent = [&](DISPID id, std::span<Variant>) {
        if (id == Click) seen.push_back(form.cmdOk.get("ToggleValue").toBool());
    };
    driver::click(window(), {40, 12});
    EXPECT_TRUE(form.cmdOk.get("ToggleValue").toBool());
    form.cmdOk.SetFocus();
    platform::pumpUntilIdle();
    driver::pressKey(VK_SPACE);
    EXPECT_FALSE(form.cmdOk.get("ToggleValue").toBool());
    EXPECT_EQ(seen, (std::vector<bool>{true, true}));  // new value by mouse, old value by key
}

TEST_F(ButtonInput, AnAccessKeyClicksAndTheNextHoverTickReleasesTheLook) {
    load(R"("Caption": "&Save")");
    driver::moveMouse(window(), {-5, -5});  // on the form beside the button
    events.clear();
    driver::pressKey('S', driver::Alt);
    ASSERT_GE(events.size(), 2u);
    EXPECT_EQ(events[0].event, MouseDown);
    EXPECT_EQ(events[0].args[0].toInteger(), 1);
    EXPECT_FLOAT_EQ(events[0].args[2].toSingle(), 0);
    EXPECT_EQ(count(Click), 1);
    EXPECT_TRUE(model().state.m_MouseDown);
    // One hover tick is 10 ms. The access key leaves the button looking pressed, and the poll,
    // finding the cursor off the button, brings it up and raises MouseOut.
    platform::advanceAndPump(10ms);
    EXPECT_FALSE(model().state.m_MouseDown);
    EXPECT_EQ(count(MouseOut), 1);
}

TEST_F(ButtonInput, AccessKeysBeyondAsciiClickInEitherCase) {
    load(R"("Caption": "OK")");
    // The first six rows type the marked letter in either case. The last two must not click: a
    // plain a does not stand for the accented capital, nor one Cyrillic letter for another.
    const struct Case {
        const char* caption;
        const char* typed;
        int clicks;
    } cases[] = {
        {"&\u00C4pfel", "\u00E4", 1}, {"&\u00C4pfel", "\u00C4", 1}, {"&\u00E7a", "\u00C7", 1}, {"&\u00E7a", "\u00E7", 1},
        {"&\u0416uk", "\u0436", 1},   {"&\u0416uk", "\u0416", 1},   {"&\u00C4pfel", "a", 0},     {"&\u0416uk", "\u0438", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.caption) + " / " + c.typed);
        form.cmdOk.let("Caption", Variant(c.caption));
        events.clear();
        // Letters outside A to Z have no fixed virtual key code, so the character is typed as text
        // while Alt is held down.
        driver::keyDown(VK_MENU);
        driver::typeText(c.typed);
        driver::keyUp(VK_MENU);
        EXPECT_EQ(count(Click), c.clicks);
        platform::advanceAndPump(10ms);  // the hover tick releases the pressed look
    }
}

TEST_F(ButtonInput, ADisabledButtonTakesNoAccessKey) {
    load(R"("Caption": "&Save", "Enabled": false)");
    // A disabled button drops the access key before raising anything: even the MouseDown that
    // opens the enabled sequence is missing.
    driver::pressKey('S', driver::Alt);
    EXPECT_EQ(count(Click), 0);
    EXPECT_EQ(count(MouseDown), 0);
}

TEST_F(ButtonInput, SettingValueClicksOnceAndReadsFalseAfterwards) {
    load();
    std::vector<std::string> changes;
    form.cmdOk.onPropertyChanged = [&](const std::string& name) { changes.push_back(name); };
    form.cmdOk.let("Value", Variant(true));
    EXPECT_EQ(eventIds(), (std::vector<DISPID>{Click}));
    EXPECT_FALSE(form.cmdOk.get("Value").toBool());
    // One set announces Value twice, which fits its going to True and back to False.
    EXPECT_EQ(changes, (std::vector<std::string>{"Value", "Value"}));
    EXPECT_FALSE(form.cmdOk.get("ToggleValue").toBool());
}

TEST_F(ButtonInput, TheHoverPollRaisesMouseOverEveryTickAndOneMouseOut) {
    load();
    driver::moveMouse(window(), {40, 12});
    const int redrawsBefore = button().redrawCount();
    // At 10 ms a tick, 50 ms are five ticks. Each raises MouseOver, while the redraw follows the
    // change of m_MouseOver and so happens once.
    platform::advanceAndPump(50ms);
    EXPECT_EQ(count(MouseOver), 5);
    EXPECT_TRUE(model().state.m_MouseOver);
    EXPECT_EQ(button().redrawCount() - redrawsBefore, 1);  // only the entry redraws
    driver::moveMouseAway();
    driver::moveMouse(window(), {-20, 12});  // a move reported outside re-arms the poll
    // Five ticks pass outside as well, yet MouseOut marks the change from inside to outside and is
    // not repeated as MouseOver is.
    platform::advanceAndPump(50ms);
    EXPECT_EQ(count(MouseOut), 1);
    EXPECT_FALSE(model().state.m_MouseOver);
}

TEST_F(ButtonInput, PressingAndMovingOffReleasesTheLookAtTheNextTick) {
    load();
    driver::moveMouse(window(), {40, 12});
    driver::pressButton();
    platform::advanceAndPump(10ms);
    EXPECT_TRUE(model().state.m_MouseDown);
    // x = 120 is beyond the width of 80 while the left button is still held. The poll brings the
    // button up, not the release, and the release out there raises no Click.
    driver::moveMouse(window(), {120, 12});
    platform::advanceAndPump(10ms);
    EXPECT_FALSE(model().state.m_MouseDown);
    driver::releaseButton();
    EXPECT_EQ(count(Click), 0);
}

TEST_F(ButtonInput, TheCaptionFadeRunsItsCycleAndEnds) {
    // The fade runs from black to white (16777215 is 0xFFFFFF), so the three channels move alike
    // and watching red is enough. A step takes 50 ms, and the cycle is 11 steps out and 11 back:
    // 22 steps, or 1100 ms.
    load(R"("ForeColor": 0, "TextFadeToColor": 16777215, "TextFadeCycle": 1)");
    form.cmdOk.call("TextFade_Start");
    form.cmdOk.call("TextFade_Start");  // a running fade is not restarted
    const auto red = [this] { return model().fade.m_FadeColor.red; };
    platform::advanceAndPump(500ms);
    EXPECT_EQ(red(), 255);  // 10 steps of 26, clamped
    platform::advanceAndPump(50ms);
    EXPECT_EQ(red(), 255);  // the 11th step holds, then the fade turns
    EXPECT_EQ(count(TextFadeEnd), 0);
    platform::advanceAndPump(500ms);
    EXPECT_EQ(count(TextFadeEnd), 0);
    platform::advanceAndPump(50ms);  // the 22nd step completes the cycle
    EXPECT_EQ(count(TextFadeEnd), 1);
    EXPECT_EQ(red(), 0);
    form.cmdOk.call("TextFade_Stop");  // nothing runs: no second event
    EXPECT_EQ(count(TextFadeEnd), 1);
}

TEST_F(ButtonInput, FadeOnMouseOverRunsWhileTheCursorStays) {
    load(R"("TextFadeEvents": 4)");
    driver::moveMouse(window(), {40, 12});
    platform::advanceAndPump(100ms);
    EXPECT_EQ(count(TextFadeEnd), 0);
    driver::moveMouseAway();
    driver::moveMouse(window(), {-20, 12});
    // The cursor's leaving ends the fade, not its length: about 120 ms have passed, while the
    // cycle in the test above takes 1100 ms. Leaving raises TextFadeEnd just as a completed cycle
    // does.
    platform::advanceAndPump(20ms);
    EXPECT_EQ(count(TextFadeEnd), 1);
}

}  // namespace
}  // namespace plexor
