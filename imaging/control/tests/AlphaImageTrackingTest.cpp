// Mouse enter and exit among the alpha image controls of a window, and the timed fade: the
// pointer driven across two controls gives enter and exit pairs with never two controls holding
// the mouse, the 100 ms poll ends a hold when the pointer left, the registry on the root window
// follows the controls that track, and a fade on the virtual clock reaches its target in the
// stated steps and raises FadeTerminated once.
#include <gtest/gtest.h>

#include "AlphaImageFixture.h"
#include "platform/display/TestDriver.h"
#include "platform/runtime/App.h"
#include "platform/win/WindowPosition.h"
#include "platform/win/WindowProps.h"

namespace lantrix::testing {
namespace {

namespace driver = platform::display;
using std::chrono::milliseconds;

class AlphaImageTracking : public AlphaImageTest {
protected:
    // Checks after every event that at most one control holds the mouse.
    void watchHolders() {
        onEvent = [this](const RecordedEvent&) {
            const int holders = (controlA().isMouseOver() ? 1 : 0) + (controlB().isMouseOver() ? 1 : 0);
            EXPECT_LE(holders, 1);
        };
    }
    void moveTo(int x, int y) { driver::moveMouse(form.hWnd(), POINT{x, y}); }
};

TEST_F(AlphaImageTracking, ThePointerAcrossTwoControlsGivesEnterExitPairs) {
    // Two 32 x 32 controls side by side: A at (10, 10), B right next to it at (42, 10).
    load({10, 10, 32, 32, std::nullopt}, {42, 10, 32, 32, std::nullopt});
    watchHolders();
    moveTo(5, 20);
    moveTo(20, 20);
    EXPECT_TRUE(controlA().isMouseOver());
    moveTo(30, 20);
    moveTo(50, 20);  // straight from A onto B
    EXPECT_FALSE(controlA().isMouseOver());
    EXPECT_TRUE(controlB().isMouseOver());
    moveTo(60, 25);
    moveTo(150, 100);  // onto the empty form: B's poll notices within 100 ms
    EXPECT_TRUE(controlB().isMouseOver());
    platform::advanceAndPump(milliseconds(100));
    EXPECT_FALSE(controlB().isMouseOver());
    EXPECT_EQ(crossings(), (std::vector<std::string>{"imgA:enter", "imgA:exit", "imgB:enter", "imgB:exit"}));
}

TEST_F(AlphaImageTracking, TheHitAreaDecidesWhereTheMouseIsHeld) {
    // A disc with HitTest 3: its transparent corners are no part of it.
    load({10, 10, 32, 32, bytesMember("Image", pngOf(disc(32, 32))) + R"(, "HitTest": 3)"});
    moveTo(11, 11);  // a transparent corner
    EXPECT_TRUE(crossings().empty());
    moveTo(26, 26);  // the middle
    moveTo(12, 12);  // back onto the corner: the hit test says outside
    EXPECT_EQ(crossings(), (std::vector<std::string>{"imgA:enter", "imgA:exit"}));
}

TEST_F(AlphaImageTracking, ThePollKeepsTheHoldWhileThePointerStays) {
    load();
    moveTo(20, 20);
    platform::advanceAndPump(milliseconds(1000));
    EXPECT_TRUE(controlA().isMouseOver());
    EXPECT_EQ(crossings(), (std::vector<std::string>{"imgA:enter"}));
    // Off the form, to a part of the screen no window of the program covers.
    driver::moveMouse(POINT{600, 500});
    platform::advanceAndPump(milliseconds(100));
    EXPECT_EQ(crossings(), (std::vector<std::string>{"imgA:enter", "imgA:exit"}));
}

TEST_F(AlphaImageTracking, ADisabledControlIsNeverOverEvenHoldingTheCapture) {
    load();
    moveTo(20, 20);
    ASSERT_TRUE(controlA().isMouseOver());
    // Disabled straight through the user control, so tracking is not stopped.
    controlA().UserControl::setEnabled(false);
    EXPECT_FALSE(controlA().isMouseOver());
}

TEST_F(AlphaImageTracking, TheRegistryOnTheRootWindowFollowsTheTrackingControls) {
    load();
    const std::string prefix = controlA().propPrefix();
    EXPECT_EQ(prefix, "AIC" + std::to_string(platform::App::Major()) + "." + std::to_string(platform::App::Minor()) + ":");
    HWND root = form.hWnd();
    auto number = [&](const std::string& name) {
        return static_cast<std::int32_t>(reinterpret_cast<std::intptr_t>(GetPropA(root, (prefix + name).c_str())));
    };
    const std::string ref = "Ref" + std::to_string(static_cast<std::int32_t>(reinterpret_cast<std::intptr_t>(root)));
    EXPECT_EQ(GetPropA(root, (prefix + "Client0").c_str()), static_cast<HANDLE>(root));
    EXPECT_EQ(GetPropA(root, (prefix + "Client1").c_str()), nullptr);
    EXPECT_EQ(GetPropA(root, (prefix + "Parent").c_str()), static_cast<HANDLE>(root));
    EXPECT_EQ(number(ref), 2);
    form.imgB.setVisible(false);
    EXPECT_EQ(number(ref), 1);
    form.imgA.setVisible(false);
    EXPECT_EQ(GetPropA(root, (prefix + "Client0").c_str()), nullptr);
    EXPECT_EQ(GetPropA(root, (prefix + "Parent").c_str()), nullptr);
    form.imgA.setVisible(true);
    EXPECT_EQ(number(ref), 1);
    controlA().setEnabled(false);
    EXPECT_EQ(GetPropA(root, (prefix + "Client0").c_str()), nullptr);
}

TEST_F(AlphaImageTracking, AnOwnedDialogSharesTheCaptureOfItsOwner) {
    load();
    AlphaImageForm dialog;
    for (DISPID id : {alphaimage::MouseEnter, alphaimage::MouseExit})
        dialog.imgA.on(id, [this, id](std::span<Variant> args) {
            events.push_back({id, "dialog", std::vector<Variant>(args.begin(), args.end())});
        });
    dialog.Load();
    dialog.Move(3000, 3000);
    dialog.Show(platform::forms::vbModeless, &form);
    platform::pumpUntilIdle();
    moveTo(20, 20);
    POINT inDialog{20, 20};
    ClientToScreen(dialog.hWnd(), &inDialog);
    driver::moveMouse(inDialog);
    EXPECT_EQ(crossings(), (std::vector<std::string>{"imgA:enter", "imgA:exit", "dialog:enter"}));
    dialog.Unload();
}

// ---- Fading -----------------------------------------------------------------------------------------

class AlphaImageFade : public AlphaImageTest {
protected:
    std::vector<std::int32_t> opacities;
    std::vector<std::int32_t> terminations;

    void record() {
        form.imgA.onPropertyChanged = [this](const std::string& name) {
            if (name == "Opacity") opacities.push_back(controlA().Opacity());
        };
        form.imgA.on(alphaimage::FadeTerminated, [this](std::span<Variant> args) {
            terminations.push_back(args[0].toLong());
        });
    }
};

TEST_F(AlphaImageFade, FromFullToNothingInTenSteps) {
    load();
    record();
    controlA().FadeInOut(0);
    EXPECT_EQ(opacities, (std::vector<std::int32_t>{90}));
    platform::advanceAndPump(milliseconds(29));
    EXPECT_EQ(opacities.size(), 1u);
    platform::advanceAndPump(milliseconds(1));
    EXPECT_EQ(opacities, (std::vector<std::int32_t>{90, 80}));
    platform::advanceAndPump(milliseconds(1000));
    EXPECT_EQ(opacities, (std::vector<std::int32_t>{90, 80, 70, 60, 50, 40, 30, 20, 10, 0}));
    EXPECT_EQ(terminations, (std::vector<std::int32_t>{0}));
}

TEST_F(AlphaImageFade, StepsTargetsAndDelaysAsGiven) {
    struct Case {
        const char* name;
        std::int32_t start, target, step, delay;
        std::vector<std::int32_t> writes;
        std::vector<std::int32_t> terminations;
    };
    const std::vector<Case> cases = {
        {"finishes inside the call", 95, 100, 10, 30, {100}, {100}},
        {"a negative target fades to 0", 30, -20, 10, 30, {20, 10, 0}, {0}},
        {"a negative step steps by its size", 100, 40, -15, 30, {85, 70, 55, 40}, {40}},
        {"a target above 100 fades to 100", 70, 250, 20, 30, {90, 100}, {100}},
        {"a delay below 10 is 10", 100, 70, 10, 5, {90, 80, 70}, {70}},
        {"no step: nothing", 100, 50, 0, 30, {}, {}},
        {"the current opacity: nothing", 60, 60, 10, 30, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        load();
        controlA().setOpacity(c.start);
        opacities.clear();
        terminations.clear();
        record();
        controlA().FadeInOut(c.target, c.step, c.delay);
        // The delay below 10 shows in the time the steps take: 10 ms each.
        platform::advanceAndPump(milliseconds(c.delay < 10 ? 20 : 1000));
        EXPECT_EQ(opacities, c.writes);
        EXPECT_EQ(terminations, c.terminations);
        form.Unload();
    }
}

TEST_F(AlphaImageFade, ANewFadeRestartsWithoutEndingTheFirst) {
    load();
    record();
    controlA().FadeInOut(0);
    platform::advanceAndPump(milliseconds(60));
    EXPECT_EQ(opacities, (std::vector<std::int32_t>{90, 80, 70}));
    controlA().FadeInOut(100, 15);
    platform::advanceAndPump(milliseconds(1000));
    EXPECT_EQ(opacities, (std::vector<std::int32_t>{90, 80, 70, 85, 100}));
    EXPECT_EQ(terminations, (std::vector<std::int32_t>{100}));
}

TEST_F(AlphaImageFade, HidingTheControlStopsTheFadeWithoutItsEvent) {
    load();
    record();
    controlA().FadeInOut(0);
    platform::advanceAndPump(milliseconds(30));
    form.imgA.setVisible(false);
    platform::advanceAndPump(milliseconds(1000));
    EXPECT_EQ(opacities, (std::vector<std::int32_t>{90, 80}));
    EXPECT_TRUE(terminations.empty());
}

TEST_F(AlphaImageFade, AControlThatEndsDuringAFadeIsNotReachedByItsTimer) {
    load();
    record();
    controlA().FadeInOut(0);
    form.Unload();
    platform::advanceAndPump(milliseconds(1000));
    EXPECT_EQ(opacities, (std::vector<std::int32_t>{90}));
}

}  // namespace
}  // namespace lantrix::testing
