// The main window's command bars on a real X server: xdotool clicks the configuration button,
// which shows the device search dialog owned by the window, a separator, which does nothing,
// and "Exit", which asks the closing question. A binary of its own, since the display is chosen
// before the first window; skipped when Xvfb or xdotool is missing.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "mainwindow/tests/MainWindowTestSupport.h"
#include "platform/display/Display.h"
#include "platform/display/X11Backend.h"
#include "platform/display/tests/XvfbServer.h"
#include "platform/forms/MsgBox.h"
#include "platform/win/DisplayBackend.h"
#include "platform/win/MessageLoop.h"
#include "platform/win/Window.h"
#include "platform/win/WindowPosition.h"

namespace lantrix {
namespace {

// The device search dialog as a plain form of that name.
class SearchDialogStandIn : public platform::forms::Form {
public:
    SearchDialogStandIn() : Form("frmPesquisaDispositivos") {}
};

class MainWindowOnX11 : public testing::MainWindowTest {};

// Runs what is pending until `done`, for at most 10 s of real time: the test's clock is virtual,
// and only the X server's answers are awaited here.
bool pumpUntil(const std::function<bool()>& done) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done() && std::chrono::steady_clock::now() < giveUp) {
        if (platform::MessageLoop::doEvents() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return done();
}

TEST_F(MainWindowOnX11, XdotoolClicksTheToolbarAndTheStatusBar) {
    if (auto reason = xtest::missingPrograms({"Xvfb", "xdotool"})) GTEST_SKIP() << *reason;
    xtest::Xvfb server("1280x800x24");
    ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
    ASSERT_TRUE(platform::display::useDisplay(server.display()));

    start();
    auto* x11 = dynamic_cast<platform::display::X11Backend*>(&platform::displayBackend());
    ASSERT_NE(x11, nullptr);
    ASSERT_TRUE(pumpUntil([&] { return x11->isMapped(form.hWnd()); }));
    platform::pumpUntilIdle();

    const auto clickOn = [&](platform::CommandBar& bar, const std::string& key) {
        for (const platform::CommandBar::Slot& slot : bar.layout()) {
            if (slot.button->Key() != key) continue;
            POINT p{(slot.rect.left + slot.rect.right) / 2, (slot.rect.top + slot.rect.bottom) / 2};
            ClientToScreen(bar.hWnd(), &p);
            return xtest::run({"xdotool", "mousemove", "--sync", std::to_string(p.x), std::to_string(p.y), "click", "1"},
                              server.display()) == 0;
        }
        return false;
    };

    SearchDialogStandIn dialog;
    dialog.Load();
    {
        // A separator, then "Exit": when the question comes, the separator's click has been
        // handled, and it showed nothing.
        platform::forms::MsgBoxHook no({platform::forms::vbNo});
        ASSERT_TRUE(clickOn(form.cmdBar(0), "TOOLBAR:SEP1"));
        ASSERT_TRUE(clickOn(form.cmdBar(1), "STATUS:Sair"));
        ASSERT_TRUE(pumpUntil([&] { return !no.calls().empty(); }));
        EXPECT_EQ(no.calls()[0].prompt, "Do you want to exit Borvane SNMP?");
        EXPECT_FALSE(IsWindowVisible(dialog.hWnd())) << "a separator does nothing";
        EXPECT_TRUE(form.isLoaded()) << "No keeps the window";
    }
    ASSERT_TRUE(clickOn(form.cmdBar(0), "TOOLBAR:Conf"));
    EXPECT_TRUE(pumpUntil([&] { return IsWindowVisible(dialog.hWnd()) != FALSE; }));
    EXPECT_EQ(reinterpret_cast<HWND>(GetWindowLongPtrW(dialog.hWnd(), GWLP_HWNDPARENT)), form.hWnd());
    dialog.Unload();
    // The windows go before the X server does.
    closeWith(platform::forms::vbYes);
}

}  // namespace
}  // namespace lantrix
