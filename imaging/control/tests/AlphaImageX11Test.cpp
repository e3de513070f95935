// Mouse enter and exit of the alpha image control on a real X server: xdotool moves the real
// pointer across two controls, and at no time do two controls hold the mouse. A binary of its
// own, since the display is chosen before the first window; skipped when Xvfb or xdotool is
// missing.
#include <gtest/gtest.h>

#include "AlphaImageFixture.h"
#include "platform/display/Display.h"
#include "platform/display/X11Backend.h"
#include "platform/display/tests/XvfbServer.h"
#include "platform/win/DisplayBackend.h"
#include "platform/win/WindowPosition.h"

namespace lantrix::testing {
namespace {

TEST(AlphaImageOnX11, XdotoolAcrossTwoControlsGivesEnterExitPairs) {
    if (auto reason = xtest::missingPrograms({"Xvfb", "xdotool"})) GTEST_SKIP() << *reason;
    xtest::Xvfb server;
    ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
    ASSERT_TRUE(platform::display::useDisplay(server.display()));
    registerAlphaImageControl();
    platform::forms::registerDesign("frmAlphaImage", formDesign({10, 10, 32, 32, std::nullopt}, {42, 10, 32, 32, std::nullopt}));

    AlphaImageForm form;
    std::vector<std::string> crossings;
    int heldTwice = 0;
    auto watch = [&](HostedControl& host, const char* name) {
        for (DISPID id : {alphaimage::MouseEnter, alphaimage::MouseExit})
            host.on(id, [&, id, name](std::span<Variant>) {
                crossings.push_back(std::string(name) + (id == alphaimage::MouseEnter ? ":enter" : ":exit"));
                auto& a = static_cast<P_BVAlphaImage&>(form.imgA.control());
                auto& b = static_cast<P_BVAlphaImage&>(form.imgB.control());
                if (a.isMouseOver() && b.isMouseOver()) ++heldTwice;
            });
    };
    watch(form.imgA, "imgA");
    watch(form.imgB, "imgB");
    form.Load();
    form.Show();
    auto* x11 = dynamic_cast<platform::display::X11Backend*>(&platform::displayBackend());
    ASSERT_NE(x11, nullptr);
    ASSERT_TRUE(xtest::waitFor([&] { return x11->isMapped(form.hWnd()); }));
    platform::pumpUntilIdle();

    auto moveTo = [&](int x, int y, std::size_t expected) {
        POINT p{x, y};
        ClientToScreen(form.hWnd(), &p);
        EXPECT_EQ(xtest::run({"xdotool", "mousemove", "--sync", std::to_string(p.x), std::to_string(p.y)}, server.display()), 0);
        return xtest::waitFor([&] { return crossings.size() >= expected; });
    };
    ASSERT_TRUE(moveTo(20, 20, 1));      // onto A
    ASSERT_TRUE(moveTo(55, 20, 3));      // straight onto B
    ASSERT_TRUE(moveTo(25, 30, 5));      // back onto A
    EXPECT_EQ(crossings, (std::vector<std::string>{"imgA:enter", "imgA:exit", "imgB:enter", "imgB:exit", "imgA:enter"}));
    EXPECT_EQ(heldTwice, 0);
    form.Unload();
    platform::forms::unregisterDesign("frmAlphaImage");
}

}  // namespace
}  // namespace lantrix::testing
