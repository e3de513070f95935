// What the search dialog's tests on a real X server share: running the loop against real time
// (the tests' clock is virtual), clicks of the real pointer through xdotool, and the main window
// on its own Xvfb server with the dialog opened from its toolbar.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "platform/display/Display.h"
#include "platform/display/X11Backend.h"
#include "platform/display/tests/XvfbServer.h"
#include "platform/win/DisplayBackend.h"
#include "platform/win/MessageLoop.h"
#include "platform/win/WindowPosition.h"
#include "search/tests/SearchDialogSupport.h"

namespace lantrix::testing {

// Runs what is pending until `done`, for at most `limit` of real time.
inline bool pumpUntil(const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::seconds(30)) {
    const auto giveUp = std::chrono::steady_clock::now() + limit;
    while (!done() && std::chrono::steady_clock::now() < giveUp) {
        if (platform::MessageLoop::doEvents() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return done();
}

inline POINT middleOf(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

// A click of the real pointer at `point` of `window`'s client area on the X server `display`.
inline bool clickAt(const std::string& display, HWND window, POINT point) {
    ClientToScreen(window, &point);
    return xtest::run({"xdotool", "mousemove", "--sync", std::to_string(point.x), std::to_string(point.y), "click", "1"},
                      display) == 0;
}

// The main window on an Xvfb server of its own, where the operator's clicks reach it; skipped
// where Xvfb or xdotool is missing. The windows go in TearDown, before the server does.
class MainWindowOnX11 : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        if (auto reason = xtest::missingPrograms({"Xvfb", "xdotool"})) GTEST_SKIP() << *reason;
        server.emplace("1280x800x24");
        ASSERT_FALSE(server->display().empty()) << "Xvfb did not start";
        ASSERT_TRUE(platform::display::useDisplay(server->display()));
        registerSearchDialog();
    }
    void TearDown() override {
        MainWindowTest::TearDown();
        stopLanEngine();
    }

    // Starts the main window and waits until the server shows it.
    void startShown() {
        start();
        x11 = dynamic_cast<platform::display::X11Backend*>(&platform::displayBackend());
        ASSERT_NE(x11, nullptr);
        ASSERT_TRUE(pumpUntil([&] { return x11->isMapped(form.hWnd()); }));
    }

    // Opens the search dialog as the operator does, with the toolbar's configuration button.
    void clickConfigurationButton() {
        for (const platform::CommandBar::Slot& slot : form.cmdBar(0).layout()) {
            if (slot.button->Key() == "TOOLBAR:Conf") {
                ASSERT_TRUE(click(form.cmdBar(0).hWnd(), middleOf(slot.rect)));
            }
        }
        frmPesquisaDispositivos& dialog = formularioPesquisa();
        ASSERT_TRUE(pumpUntil([&] { return dialog.isLoaded() && x11->isMapped(dialog.hWnd()); }));
    }

    bool click(HWND window, POINT point) { return clickAt(server->display(), window, point); }

    std::optional<xtest::Xvfb> server;
    platform::display::X11Backend* x11 = nullptr;
};

}  // namespace lantrix::testing
