// The main window and its status panel on a real X server with a real window manager: an Xvfb
// managed by openbox (platform/display/tests/OpenboxSession.h), the pointer moved and clicked by
// xdotool. Skipped when Xvfb, openbox or xdotool is missing (scripts/setup.sh installs them).
// The cases of UnderEachWindowManager run under twm as well (platform/display/tests/TwmSession.h),
// which takes openbox's place meanwhile; skipped there when twm is missing. What the operator
// does from beside the program while it waits in a message box (minimising, keys) runs on a
// thread of its own with a connection of its own, as another program would.
//
// The main window opens maximised as the window manager maximises windows: below its title bar,
// within the screen, its status bar in sight. The status panel drops down right under the
// " Status" button as a window the manager keeps above the main window (transient for it),
// without a task-bar entry or decorations; opened and closed ten times it leaves the pointer free
// and the window manager idle: nothing moves any window any more once all is done.
//
// A binary of its own: the real display is chosen once per process, before the first window.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "core/ErrorReport.h"
#include "core/ErrorReporter.h"
#include "core/FormEstaActivo.h"
#include "core/frmErro.h"
#include "mainwindow/frmStatus.h"
#include "mainwindow/tests/MainWindowTestSupport.h"
#include "buttoncontrol/PlexelInterface.h"
#include "platform/display/Display.h"
#include "platform/display/X11Backend.h"
#include "platform/display/TestDriver.h"
#include "platform/display/X11WindowManager.h"
#include "platform/display/tests/MinimalWindowManager.h"
#include "platform/display/tests/OpenboxSession.h"
#include "platform/display/tests/TwmSession.h"
#include "platform/forms/FormDesign.h"
#include "platform/forms/Label.h"
#include "platform/forms/ToolTip.h"
#include "platform/gdi/Bitmap.h"
#include "platform/net/IpHelper.h"
#include "platform/win/AdvanceAndPump.h"
#include "platform/win/DesktopFrame.h"
#include "platform/win/DisplayBackend.h"
#include "platform/win/Focus.h"
#include "platform/win/HiddenWindow.h"
#include "platform/win/Window.h"
#include "platform/win/WindowPosition.h"

namespace lantrix {
namespace {

using xtest::XClient;

constexpr int kScreenWidth = 1024;
constexpr int kScreenHeight = 768;

platform::net::NetworkInterface loopback() {
    platform::net::NetworkInterface item;
    item.index = 1;
    item.name = "lo";
    return item;
}

// One X server and window manager for the whole program.
struct Desktop {
    xtest::Xvfb server{std::to_string(kScreenWidth) + "x" + std::to_string(kScreenHeight) + "x24"};
    std::unique_ptr<xtest::Openbox> wm;
    std::unique_ptr<XClient> look;
    std::string skipped;  // a program is not installed
    std::string failed;   // they did not start
};

// Made on first use and ended (openbox, then Xvfb) when the program ends. A server or window
// manager that does not start is started again on another display, once.
Desktop& desktop() {
    static Desktop made;
    static Desktop* const d = [] {
        if (const auto reason = xtest::missingPrograms({"Xvfb", "openbox", "xdotool"})) {
            made.skipped = *reason;
            return &made;
        }
        for (int start = 0; start < 2; ++start) {
            if (start > 0) {
                made.look.reset();
                made.wm.reset();
                if (!made.server.startAgain()) break;
            }
            if (made.server.display().empty()) continue;
            made.wm = std::make_unique<xtest::Openbox>(made.server.display());
            made.look = std::make_unique<XClient>(made.server.display());
            if (made.wm->running() && made.look->connected()) break;
        }
        if (made.server.display().empty())
            made.failed = "Xvfb did not start";
        else if (!made.wm->running() || !made.look->connected())
            made.failed = "openbox did not start, on two displays";
        else if (!platform::display::useDisplay(made.server.display()))
            made.failed = "the display was chosen before this test";
        return &made;
    }();
    return *d;
}

// A request about `window` to the window manager, as pagers and task bars make them: a client
// message of type `message` with its first item (the rest 0), to the root window.
void askAbout(const XClient& look, Window window, const char* message, long first) {
    XEvent request{};
    request.xclient.type = ClientMessage;
    request.xclient.window = window;
    request.xclient.message_type = look.atom(message);
    request.xclient.format = 32;
    request.xclient.data.l[0] = first;
    XSendEvent(look.display(), look.root(), False, SubstructureRedirectMask | SubstructureNotifyMask,
               &request);
    XFlush(look.display());
}

// The request a pager or the operator's desktop makes to minimise a window, the one xdotool's
// windowminimize sends (ICCCM's WM_CHANGE_STATE to IconicState, to the root window).
void askToMinimise(const XClient& look, Window window) { askAbout(look, window, "WM_CHANGE_STATE", IconicState); }

// A pager's or task bar's request to activate a window (the desktop conventions'
// _NET_ACTIVE_WINDOW, from source 2): restored from minimised if it is.
void askToActivate(const XClient& look, Window window) { askAbout(look, window, "_NET_ACTIVE_WINDOW", 2); }

// A pager's request to add states to a window or to remove them (the desktop conventions'
// _NET_WM_STATE message to the root window, from source 2, a pager): one state or two.
void askForState(const XClient& look, Window window, bool add, const char* state, const char* second = nullptr) {
    XEvent request{};
    request.xclient.type = ClientMessage;
    request.xclient.window = window;
    request.xclient.message_type = look.atom("_NET_WM_STATE");
    request.xclient.format = 32;
    request.xclient.data.l[0] = add ? 1 : 0;  // add or remove
    request.xclient.data.l[1] = static_cast<long>(look.atom(state));
    request.xclient.data.l[2] = second ? static_cast<long>(look.atom(second)) : 0;
    request.xclient.data.l[3] = 2;
    XSendEvent(look.display(), look.root(), False, SubstructureRedirectMask | SubstructureNotifyMask,
               &request);
    XFlush(look.display());
}

// A pager's request to maximise a window, or to restore it.
void askToMaximise(const XClient& look, Window window, bool maximised = true) {
    askForState(look, window, maximised, "_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ");
}

class WindowManagerTest : public testing::MainWindowTest {
protected:
    void SetUp() override {
        if (!desktop().skipped.empty()) GTEST_SKIP() << desktop().skipped;
        if (!desktop().failed.empty()) FAIL() << desktop().failed;
        MainWindowTest::SetUp();
    }

    XClient& look() { return *desktop().look; }
    platform::display::X11Backend& x11() {
        return dynamic_cast<platform::display::X11Backend&>(platform::displayBackend());
    }
    Window xwindowOf(HWND hwnd) { return static_cast<Window>(x11().xWindowOf(hwnd)); }

    // Runs the program's loop until `done` holds, for the X server and the window manager to
    // answer (a limit in real time against a hang; the program's own timers stay on the test's
    // virtual clock).
    bool pumpUntil(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline) {
            platform::pumpUntilIdle();
            if (done()) return true;
            pollfd p{x11().fd(), POLLIN, 0};
            ::poll(&p, 1, 20);
        }
        return false;
    }
    // Until the window manager has handled everything asked of it, and the program everything
    // the window manager did meanwhile.
    void settle() {
        for (int round = 0; round < 2; ++round) {
            x11().hasPendingEvents();  // sends what waits
            ASSERT_TRUE(look().syncWithWindowManager()) << "the window manager does not answer";
            XSync(look().display(), False);
            platform::pumpUntilIdle();
        }
    }

    RECT windowRect(HWND hwnd) {
        RECT r{};
        GetWindowRect(hwnd, &r);
        return r;
    }

    // A click of the real pointer near the middle of a window of the program. Each click lands
    // a few pixels from the last one: xdotool's synchronous move waits for the pointer to move.
    void clickOn(HWND hwnd) {
        const RECT r = windowRect(hwnd);
        nudge_ = nudge_ == 0 ? 3 : 0;
        ASSERT_EQ(xtest::run({"xdotool", "mousemove", "--sync",
                                                   std::to_string((r.left + r.right) / 2 + nudge_),
                                                   std::to_string((r.top + r.bottom) / 2), "click", "1"},
                                                  desktop().server.display()),
                  0);
    }
    int nudge_ = 0;
    // The same on a button of a command bar, by its key.
    void clickOnBarButton(platform::CommandBar& bar, const std::string& key) {
        for (const platform::CommandBar::Slot& slot : bar.layout()) {
            if (slot.button->Key() != key) continue;
            POINT p{(slot.rect.left + slot.rect.right) / 2, (slot.rect.top + slot.rect.bottom) / 2};
            ClientToScreen(bar.hWnd(), &p);
            ASSERT_EQ(xtest::run({"xdotool", "mousemove", "--sync", std::to_string(p.x), std::to_string(p.y), "click",
                                  "1"},
                                 desktop().server.display()),
                      0);
            return;
        }
        FAIL() << "no button " << key;
    }

    void startMaximised() {
        start();
        const Window main = xwindowOf(form.hWnd());
        ASSERT_NE(main, 0u);
        ASSERT_TRUE(pumpUntil([&] { return x11().isMapped(form.hWnd()); }));
        settle();
    }

    // Starts the program without its icon library, which it reports in the error dialog, and
    // waits until the window manager shows the dialog.
    void startWithoutTheIconLibrary() {
        noLibraries_.emplace(folder.path());
        installErrorReporter();
        startMaximised();
        ASSERT_TRUE(FormEstaActivo("frmErro"));
        ASSERT_TRUE(pumpUntil([&] { return x11().isMapped(formularioErro().hWnd()); }));
        settle();
    }
    std::optional<testing::ScopedLibraryPath> noLibraries_;

    std::optional<std::vector<platform::net::NetworkInterface>> rows =
        std::vector<platform::net::NetworkInterface>{loopback()};
    platform::net::ScopedInterfaceSource source{[this] { return rows; }};
};

bool has(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// Whether the inside of `dialog` lies over the middle of the inside of `owner` as the X server
// shows them, to half a pixel across and down (twice the centres compared, so that an odd size's
// half pixel counts).
::testing::AssertionResult centredOver(const XClient& look, Window owner, Window dialog) {
    const auto outer = look.screenRect(owner);
    const auto inner = look.screenRect(dialog);
    if (!outer || !inner) return ::testing::AssertionFailure() << "a window is gone";
    const int across = ((*inner)[0] + (*inner)[2]) - ((*outer)[0] + (*outer)[2]);
    const int down = ((*inner)[1] + (*inner)[3]) - ((*outer)[1] + (*outer)[3]);
    if (std::abs(across) <= 1 && std::abs(down) <= 1) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the dialog's centre is " << across / 2.0 << " px across and " << down / 2.0
                                         << " px down from its owner's";
}

// Waits (at most 20 s) until a window of ours other than `main` is the desktop's active window
// and presses `key` there, as the operator does; true when it became active. Otherwise the key is
// sent to that window all the same, so the program's loop ends, and false.
bool pressWhenActive(const std::string& display, Window main, const std::string& key) {
    XClient look(display);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    Window other = 0;
    while (std::chrono::steady_clock::now() < deadline) {
        const auto active = look.windowProperty(look.root(), "_NET_ACTIVE_WINDOW");
        if (active && *active != main && *active != 0 &&
            look.windowClass(*active) == look.windowClass(main)) {
            return xtest::run({"xdotool", "key", key}, display) == 0;
        }
        for (const long client : look.longs(look.root(), "_NET_CLIENT_LIST", XA_WINDOW))
            if (static_cast<Window>(client) != main) other = static_cast<Window>(client);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (other) xtest::run({"xdotool", "key", "--window", std::to_string(other), key}, display);
    return false;
}

// The processor time this process has used so far (user and system), in clock ticks.
long processorTicks() {
    std::ifstream stat("/proc/self/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    long user = 0, system = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14) user = std::stol(field);
        if (i == 15) system = std::stol(field);
    }
    return user + system;
}

TEST_F(WindowManagerTest, TheMainWindowOpensMaximisedWithItsStatusLineInSight) {
    startMaximised();
    const Window main = xwindowOf(form.hWnd());
    const auto state = look().atomNames(main, "_NET_WM_STATE");
    EXPECT_TRUE(has(state, "_NET_WM_STATE_MAXIMIZED_VERT") && has(state, "_NET_WM_STATE_MAXIMIZED_HORZ"))
        << "the window manager maximised it";
    EXPECT_TRUE(IsZoomed(form.hWnd()));
    const auto [name, className] = platform::display::X11WindowManager::programClass();
    EXPECT_EQ(look().windowClass(main), name + "/" + className);

    // The window takes the place the window manager gives it: under its title bar, inside the
    // screen, and the window system knows it there.
    const auto shown = look().screenRect(main);
    ASSERT_TRUE(shown);
    const RECT rect = windowRect(form.hWnd());
    EXPECT_EQ((std::vector<int>{rect.left, rect.top, rect.right, rect.bottom}), *shown);
    EXPECT_GT(rect.top, 0) << "the title bar is above it";
    EXPECT_LE(rect.bottom, kScreenHeight);
    EXPECT_LE(rect.right, kScreenWidth);
    EXPECT_GT(rect.bottom - rect.top, kScreenHeight / 2);

    // The status bar with the countdown line lies at the bottom of the window, in sight, and
    // the panels are laid out for the height the window has.
    const RECT bar = windowRect(form.cmdBar(1).hWnd());
    EXPECT_GT(bar.bottom - bar.top, 0);
    EXPECT_EQ(bar.bottom, rect.bottom) << "docked at the bottom";
    const double lineTop = bar.top + form.lblNextReading.Top() / 15.0;
    const double lineBottom = lineTop + form.lblNextReading.Height() / 15.0;
    EXPECT_GE(lineTop, bar.top);
    EXPECT_LE(lineBottom, bar.bottom);
    EXPECT_LE(lineBottom, kScreenHeight);
    EXPECT_EQ(form.FramePrincipal.Height(), form.ScaleHeight() - 800);
}

TEST_F(WindowManagerTest, TheStatusPanelDropsDownUnderItsButtonTenTimesAndLeavesEverythingIdle) {
    startMaximised();
    const Window main = xwindowOf(form.hWnd());
    XSelectInput(look().display(), main, StructureNotifyMask);
    frmStatus& panel = formularioEstado();

    for (int round = 1; round <= 10; ++round) {
        SCOPED_TRACE(round);
        clickOn(form.cmdDropDown.hWnd());
        ASSERT_TRUE(pumpUntil([&] { return panel.isLoaded() && x11().isMapped(panel.hWnd()); })) << "the panel opens";
        settle();
        const Window dropDown = xwindowOf(panel.hWnd());
        EXPECT_EQ(look().transientFor(dropDown), main) << "kept above the main window";
        const auto state = look().atomNames(dropDown, "_NET_WM_STATE");
        EXPECT_TRUE(has(state, "_NET_WM_STATE_SKIP_TASKBAR")) << "no task-bar entry";
        EXPECT_EQ(look().longs(dropDown, "_NET_FRAME_EXTENTS", XA_CARDINAL), (std::vector<long>{0, 0, 0, 0}))
            << "no decorations";
        const RECT button = windowRect(form.cmdDropDown.hWnd());
        const auto placed = look().screenRect(dropDown);
        ASSERT_TRUE(placed);
        EXPECT_EQ((*placed)[0], button.left) << "right under the button";
        EXPECT_EQ((*placed)[1], button.bottom);
        EXPECT_EQ(windowRect(panel.hWnd()).top, button.bottom);

        // Closed by the button and by Esc in turn.
        if (round % 2) {
            clickOn(form.cmdDropDown.hWnd());
        } else {
            ASSERT_EQ(xtest::run({"xdotool", "key", "Escape"}, desktop().server.display()), 0);
        }
        ASSERT_TRUE(pumpUntil([&] { return !panel.isLoaded(); })) << "the panel closes";
        EXPECT_EQ(form.cmdDropDown.Tag(), "0");
    }

    settle();
    XEvent event;
    while (XCheckWindowEvent(look().display(), main, StructureNotifyMask, &event)) {
    }
    settle();
    int moves = 0;
    while (XCheckWindowEvent(look().display(), main, StructureNotifyMask, &event)) moves += event.type == ConfigureNotify;
    EXPECT_EQ(moves, 0) << "nothing moves the main window once all is done";
    EXPECT_TRUE(look().pointerFree()) << "nobody holds the pointer";
    const auto state = look().atomNames(main, "_NET_WM_STATE");
    EXPECT_TRUE(has(state, "_NET_WM_STATE_MAXIMIZED_VERT")) << "still maximised";
}

// Started without its icon library, the program reports it in the error dialog while the main
// window opens maximised: the dialog stays above its owner and has the focus (the desktop's and
// the program's), the program does not spin while it waits, Return closes the dialog, and Alt+F4
// then Return (the closing question's default, Yes) end the program.
TEST_F(WindowManagerTest, TheErrorDialogOfAMissingIconLibraryIsOnTopWithTheFocus) {
    ASSERT_NO_FATAL_FAILURE(startWithoutTheIconLibrary());
    frmErro& dialog = formularioErro();
    const Window main = xwindowOf(form.hWnd());
    const Window shown = xwindowOf(dialog.hWnd());
    EXPECT_EQ(look().transientFor(shown), main);

    // Above its owner in the window manager's stacking, and the active window everywhere.
    const auto stacking = look().longs(look().root(), "_NET_CLIENT_LIST_STACKING", XA_WINDOW);
    const auto mainAt = std::find(stacking.begin(), stacking.end(), static_cast<long>(main));
    const auto dialogAt = std::find(stacking.begin(), stacking.end(), static_cast<long>(shown));
    ASSERT_NE(mainAt, stacking.end());
    ASSERT_NE(dialogAt, stacking.end());
    EXPECT_GT(dialogAt, mainAt) << "the dialog is above the main window";
    EXPECT_EQ(look().windowProperty(look().root(), "_NET_ACTIVE_WINDOW"), shown);
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(look().display(), &focus, &revert);
    EXPECT_EQ(focus, shown);
    EXPECT_EQ(GetActiveWindow(), dialog.hWnd());

    // Waiting for the operator costs no processor time (at most a tenth of the second waited).
    const long before = processorTicks();
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    pumpUntil([&] { return std::chrono::steady_clock::now() >= until; });
    EXPECT_LE(processorTicks() - before, sysconf(_SC_CLK_TCK) / 10) << "the program spins while the dialog waits";
    EXPECT_EQ(look().windowProperty(look().root(), "_NET_ACTIVE_WINDOW"), shown) << "nobody took the focus back";

    ASSERT_EQ(xtest::run({"xdotool", "key", "Return"}, desktop().server.display()), 0);
    ASSERT_TRUE(pumpUntil([&] { return !FormEstaActivo("frmErro"); })) << "Return closes the dialog";
    settle();
    // The closing question waits in a loop of its own: the desktop answers it from beside the
    // program, once the question is the active window.
    std::atomic<bool> questionActive{false};
    std::thread operatorAtTheKeyboard([&, display = desktop().server.display(), main] {
        questionActive = pressWhenActive(display, main, "Return");
    });
    ASSERT_EQ(xtest::run({"xdotool", "key", "alt+F4"}, desktop().server.display()), 0);
    const bool ended = pumpUntil([&] { return !form.isLoaded(); });
    operatorAtTheKeyboard.join();
    EXPECT_TRUE(questionActive) << "the closing question had the focus";
    EXPECT_TRUE(ended) << "Yes ends the program";
}

// The error dialog of a missing icon library, reported while the main window opens, shows over
// the middle of the main window as the operator sees it: maximised, below its title bar.
TEST_F(WindowManagerTest, TheErrorDialogOfAMissingIconLibraryIsCentredOverTheMaximisedMainWindow) {
    ASSERT_NO_FATAL_FAILURE(startWithoutTheIconLibrary());
    ASSERT_TRUE(has(look().atomNames(xwindowOf(form.hWnd()), "_NET_WM_STATE"), "_NET_WM_STATE_MAXIMIZED_VERT"));
    const auto dialog = look().screenRect(xwindowOf(formularioErro().hWnd()));
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(centredOver(look(), xwindowOf(form.hWnd()), xwindowOf(formularioErro().hWnd())));
    const RECT known = windowRect(formularioErro().hWnd());
    EXPECT_EQ((std::vector<int>{known.left, known.top, known.right, known.bottom}), *dialog);
}

// The error dialog has a fixed frame without minimise and maximise buttons: the window manager
// offers the operator no way to maximise or resize it, only to move and close it. (openbox keeps
// a minimise button on every window whatever the window asks, by its own rule.)
TEST_F(WindowManagerTest, TheErrorDialogCannotBeMaximisedNorResized) {
    ASSERT_NO_FATAL_FAILURE(startWithoutTheIconLibrary());
    const auto actions = look().atomNames(xwindowOf(formularioErro().hWnd()), "_NET_WM_ALLOWED_ACTIONS");
    const auto offers = [&](const char* action) { return std::find(actions.begin(), actions.end(), action) != actions.end(); };
    for (const char* action : {"_NET_WM_ACTION_MAXIMIZE_HORZ", "_NET_WM_ACTION_MAXIMIZE_VERT", "_NET_WM_ACTION_RESIZE"})
        EXPECT_FALSE(offers(action)) << action;
    for (const char* action : {"_NET_WM_ACTION_MOVE", "_NET_WM_ACTION_CLOSE"}) EXPECT_TRUE(offers(action)) << action;
}

// The error dialog's heights are the whole window's: with the title bar and frame that the
// window manager draws, the dialog is as tall as they say, folded and unfolded by its details
// button. Folded, nothing of the detail box shows: under a frame slimmer than the heights were
// made for (openbox's), the window is that much shorter than its height.
TEST_F(WindowManagerTest, TheErrorDialogIsAsTallAsItsHeightsWithItsFrame) {
    ASSERT_NO_FATAL_FAILURE(startWithoutTheIconLibrary());
    frmErro& dialog = formularioErro();
    const Window shown = xwindowOf(dialog.hWnd());
    const RECT box = dialog.lblDetalhe.pixelRect();
    constexpr int kFolded = 2310 / 15, kUnfolded = 4305 / 15;
    // The inside's height as the X server shows it, and what the frame adds to it.
    const auto heights = [&]() -> std::pair<int, int> {
        const auto extents = look().longs(shown, "_NET_FRAME_EXTENTS", XA_CARDINAL);
        const auto inside = look().screenRect(shown);
        if (extents.size() != 4 || extents[2] <= 0 || !inside) return {-1, -1};
        return {(*inside)[3] - (*inside)[1], static_cast<int>(extents[2] + extents[3])};
    };

    auto [inside, frame] = heights();
    ASSERT_GT(frame, 0);
    EXPECT_EQ(inside, std::min<int>(kFolded - frame, box.top)) << "folded";
    clickOn(dialog.cmdDetalhe.hWnd());
    ASSERT_TRUE(pumpUntil([&] { return dialog.gblnDetalhesVisiveis; }));
    settle();
    std::tie(inside, frame) = heights();
    EXPECT_EQ(inside + frame, kUnfolded) << "unfolded";
    EXPECT_GE(inside, box.bottom) << "the detail box is cut";
    clickOn(dialog.cmdDetalhe.hWnd());
    ASSERT_TRUE(pumpUntil([&] { return !dialog.gblnDetalhesVisiveis; }));
    settle();
    std::tie(inside, frame) = heights();
    EXPECT_EQ(inside, std::min<int>(kFolded - frame, box.top)) << "folded again";
    dialog.Unload();
}

// The pixels of a top-level window of the program that the X server does not show as the
// program drew them (a bounded wait: what the program sent may still be on its way).
int pixelsNotShown(XClient& look, Window xwindow, HWND hwnd) {
    const auto own = platform::display::renderWindow(hwnd);
    int different = own.width * own.height;
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    do {
        XSync(look.display(), False);
        XImage* image = XGetImage(look.display(), xwindow, 0, 0, static_cast<unsigned>(own.width),
                                  static_cast<unsigned>(own.height), AllPlanes, ZPixmap);
        if (image) {
            different = 0;
            for (int y = 0; y < own.height; ++y)
                for (int x = 0; x < own.width; ++x)
                    different += (XGetPixel(image, x, y) & 0xFFFFFF) != own.pixels[static_cast<std::size_t>(y * own.width + x)];
            XDestroyImage(image);
        }
        if (different == 0) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (std::chrono::steady_clock::now() < giveUp);
    return different;
}

// "Exit" with a settings file the program cannot write (its name is taken by a folder): Yes to
// the closing question brings the error dialog, which waits modally inside the closing. Its
// details button, clicked by the operator, names what its next click does, unfolded and folded,
// on the screen too.
TEST_F(WindowManagerTest, TheDetailsButtonOfTheErrorDialogAtClosingNamesWhatItsClickDoes) {
    startMaximised();
    std::filesystem::remove(settingsFile());  // the start has read it
    std::filesystem::create_directory(settingsFile());
    frmErro& dialog = formularioErro();
    bool sawTheModalDialog = false;
    platform::HiddenWindow operatorAtTheScreen([&](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
        if (message != WM_APP) return DefWindowProcW(hwnd, message, wParam, lParam);
        sawTheModalDialog = dialog.isModal() && pumpUntil([&] { return x11().isMapped(dialog.hWnd()); });
        if (sawTheModalDialog) {
            settle();
            const Window shown = xwindowOf(dialog.hWnd());
            for (const bool unfolded : {true, false, true, false}) {
                SCOPED_TRACE(unfolded ? "unfolded" : "folded");
                clickOn(dialog.cmdDetalhe.hWnd());
                EXPECT_TRUE(pumpUntil([&] { return dialog.gblnDetalhesVisiveis == unfolded; }));
                settle();
                platform::pumpUntilPainted();
                x11().hasPendingEvents();  // sends what waits
                EXPECT_EQ(platform::getProperty(dialog.cmdDetalhe.object(), plexor::dispid::Caption).toString(),
                          unfolded ? "<<< Esconder" : "Detalhes >>>");
                EXPECT_EQ(pixelsNotShown(look(), shown, dialog.hWnd()), 0) << "the screen shows what was drawn before";
            }
        }
        if (FormEstaActivo("frmErro")) dialog.Unload();  // Continuar; never hold the test in the modal loop
        return 0;
    });
    const ErrorReporter previous = setErrorReporter([&](const std::string& operation, const std::string& extraText) {
        ReportarErroComLogEDialogo(operation, extraText);
        PostMessageW(operatorAtTheScreen.hwnd(), WM_APP, 0, 0);
    });
    {
        const platform::forms::MsgBoxHook yes({platform::forms::vbYes});
        ASSERT_NO_FATAL_FAILURE(clickOnBarButton(form.cmdBar(1), "STATUS:Sair"));
        pumpUntil([&] { return !form.isLoaded(); });
    }
    setErrorReporter(previous);
    EXPECT_TRUE(sawTheModalDialog) << "no modal error dialog on closing";
    EXPECT_FALSE(form.isLoaded()) << "the closing goes on once the dialog is closed";
}

// openbox held still (SIGSTOP) for as long as the object lives.
class HeldWindowManager {
public:
    HeldWindowManager() { ::kill(desktop().wm->pid(), SIGSTOP); }
    ~HeldWindowManager() { ::kill(desktop().wm->pid(), SIGCONT); }
    HeldWindowManager(const HeldWindowManager&) = delete;
    HeldWindowManager& operator=(const HeldWindowManager&) = delete;
};

// A window manager that answers the question about the dialog's frame only after the program
// stopped waiting for it (openbox held still meanwhile): the dialog, laid out by a guess of the
// frame, takes the height it should have once the answer comes, and stays centred over the main
// window for that height. Only the first question waits: unfolding and folding the dialog
// meanwhile lays it out by the guess at once, each layout asking once (a wait asks again every
// 100 ms until the answer comes, which openbox held still never gives).
TEST_F(WindowManagerTest, TheErrorDialogTakesItsHeightByAFrameReportedLate) {
    startMaximised();
    installErrorReporter();
    xtest::FrameQuestions questions(desktop().server.display());
    std::optional<HeldWindowManager> held(std::in_place);
    ReportarErro("Teste", "a frame reported late");
    ASSERT_TRUE(FormEstaActivo("frmErro"));
    frmErro& dialog = formularioErro();
    const Window shown = xwindowOf(dialog.hWnd());
    ASSERT_GE(questions.about(shown), 1) << "the first layout did not ask";
    dialog.cmdDetalhe_Click();
    const int unfolding = questions.about(shown);
    dialog.cmdDetalhe_Click();
    const int folding = questions.about(shown);
    held.reset();
    EXPECT_LE(unfolding, 1) << "unfolding waited for the answer held back";
    EXPECT_LE(folding, 1) << "folding waited for the answer held back";
    ASSERT_FALSE(dialog.gblnDetalhesVisiveis);
    const RECT guessed = windowRect(dialog.hWnd());
    ASSERT_TRUE(pumpUntil([&] { return x11().isMapped(dialog.hWnd()); }));
    settle();
    settle();
    const auto extents = look().longs(shown, "_NET_FRAME_EXTENTS", XA_CARDINAL);
    const auto inside = look().screenRect(shown);
    ASSERT_EQ(extents.size(), 4u);
    ASSERT_TRUE(inside);
    constexpr int kFolded = 2310 / 15;
    const int expected = std::min<int>(kFolded - static_cast<int>(extents[2] + extents[3]), dialog.lblDetalhe.pixelRect().top);
    ASSERT_NE(guessed.bottom - guessed.top, expected) << "the guess was openbox's frame: nothing was held back";
    EXPECT_EQ((*inside)[3] - (*inside)[1], expected);
    const RECT rect = windowRect(dialog.hWnd());
    EXPECT_EQ(rect.bottom - rect.top, expected);
    EXPECT_EQ((*inside)[0], guessed.left) << "the answer moved it across";
    EXPECT_TRUE(centredOver(look(), xwindowOf(form.hWnd()), shown));
    dialog.Unload();
}

// The frame the window manager draws around a captioned window is known before the window first
// shows (the window manager is asked, and foretells it, which moves nothing), and is the frame
// it then draws: with a sizing frame and without one.
TEST_F(WindowManagerTest, TheFrameOfACaptionedWindowIsForetoldBeforeItShows) {
    startMaximised();
    for (const std::int16_t border : {platform::forms::vbFixedSingle, platform::forms::vbSizable}) {
        platform::forms::Form probe("frmFrameProbe");
        probe.setBorderStyle(border);
        probe.Load();
        const RECT before = windowRect(probe.hWnd());
        const platform::DesktopFrame foretold = platform::desktopFrameOf(probe.hWnd());
        settle();
        EXPECT_EQ(windowRect(probe.hWnd()), before) << "asking moved the window, border style " << border;
        probe.Show(platform::forms::vbModeless, &form);
        ASSERT_TRUE(pumpUntil([&] { return x11().isMapped(probe.hWnd()); }));
        settle();
        const auto drawn = look().longs(xwindowOf(probe.hWnd()), "_NET_FRAME_EXTENTS", XA_CARDINAL);
        EXPECT_EQ((std::vector<long>{foretold.left, foretold.right, foretold.top, foretold.bottom}), drawn)
            << "border style " << border;
        const platform::DesktopFrame shown = platform::desktopFrameOf(probe.hWnd());
        EXPECT_EQ((std::vector<long>{shown.left, shown.right, shown.top, shown.bottom}), drawn);
        probe.Unload();
    }
}

// A form that keeps every place and size the window system gives its window.
class PlaceKeepingForm : public platform::forms::Form {
public:
    PlaceKeepingForm() : Form("frmPlaceProbe") {}
    std::vector<RECT> places;

protected:
    LRESULT handleMessage(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_WINDOWPOSCHANGED) {
            const auto& pos = *reinterpret_cast<const WINDOWPOS*>(lParam);
            places.push_back(RECT{pos.x, pos.y, pos.x + pos.cx, pos.y + pos.cy});
        }
        return Form::handleMessage(message, wParam, lParam);
    }
};

// As it foretells the frame of a captioned window it does not manage yet, openbox also reports
// where it would put the window (at the screen's corner, with the size the window had then); with
// size hints that do not fit the window's size, it even moves and sizes the window there until
// the program's next request reaches it. The program reads those reports only after it showed
// the window, given its height meanwhile (a fixed one: the hints hold it): when the answer came
// before the show (openbox held still from then on) and when it came after (openbox held still
// from the question until after the show). None moves or sizes the window: it shows where and as
// the program put it. A move that openbox makes of the window once it manages it is the window's
// new place.
TEST_F(WindowManagerTest, AReportMadeAsTheFrameIsForetoldNeverMovesTheWindow) {
    startMaximised();
    for (const bool answeredBeforeTheShow : {true, false}) {
        SCOPED_TRACE(answeredBeforeTheShow ? "answered before the show" : "answered after the show");
        PlaceKeepingForm probe;
        probe.Load();  // which applies the (empty) design: the border comes after
        probe.setBorderStyle(platform::forms::vbFixedSingle);
        probe.setMaxButton(false);
        MoveWindow(probe.hWnd(), 200, 150, 300, 200, TRUE);
        ASSERT_TRUE(look().syncWithWindowManager());  // carried out: the report waits unread
        probe.places.clear();
        {
            std::optional<HeldWindowManager> held;
            if (!answeredBeforeTheShow) held.emplace();
            platform::desktopFrameOf(probe.hWnd());
            const bool answered = !look().longs(xwindowOf(probe.hWnd()), "_NET_FRAME_EXTENTS", XA_CARDINAL).empty();
            ASSERT_EQ(answered, answeredBeforeTheShow);
            if (!held) held.emplace();
            // The height a layout by the frame gives it.
            MoveWindow(probe.hWnd(), 200, 150, 300, 240, TRUE);
            probe.Show(platform::forms::vbModeless, &form);
            platform::pumpUntilIdle();
        }
        ASSERT_TRUE(pumpUntil([&] { return x11().isMapped(probe.hWnd()); }));
        settle();
        settle();
        const std::vector<int> placed{200, 150, 500, 390};
        for (const RECT& place : probe.places)
            EXPECT_EQ((std::vector<int>{place.left, place.top, place.right, place.bottom}), placed);
        const Window shown = xwindowOf(probe.hWnd());
        EXPECT_EQ(look().screenRect(shown), placed);

        // openbox moves the window (as a pager asks it), which reports only its new place.
        XEvent request{};
        request.xclient.type = ClientMessage;
        request.xclient.window = shown;
        request.xclient.message_type = look().atom("_NET_MOVERESIZE_WINDOW");
        request.xclient.format = 32;
        request.xclient.data.l[0] = (1 << 8) | (1 << 9) | (2 << 12);  // x and y, from a pager, the window's gravity
        request.xclient.data.l[1] = 260;
        request.xclient.data.l[2] = 210;
        XSendEvent(look().display(), look().root(), False, SubstructureRedirectMask | SubstructureNotifyMask, &request);
        XFlush(look().display());
        settle();
        settle();
        EXPECT_EQ(look().screenRect(shown), (std::vector<int>{260, 210, 560, 450}));
        EXPECT_EQ(windowRect(probe.hWnd()), (RECT{260, 210, 560, 450}));
        probe.Unload();
        settle();
    }
}

// The least and most size WM_NORMAL_HINTS give a window: min width, min height, max width, max
// height; nothing when they give neither.
std::optional<std::vector<int>> sizeLimits(XClient& look, Window window) {
    XSizeHints hints{};
    long supplied = 0;
    if (!XGetWMNormalHints(look.display(), window, &hints, &supplied) || !(hints.flags & (PMinSize | PMaxSize)))
        return std::nullopt;
    return std::vector<int>{hints.min_width, hints.min_height, hints.max_width, hints.max_height};
}

// A window without a sizing border (the search dialog has none; a dialog's fixed single border
// without maximise button) keeps the size the program gives it: the window manager offers neither
// resizing nor maximising, the hints give that size as the least and the most, and the operator's
// resize (openbox's alt and right button dragged) leaves it as it was. The program still resizes
// it, and the hints follow. A window with a sizing border is resized by the same drag.
TEST_F(WindowManagerTest, AWindowWithoutASizingBorderKeepsTheSizeTheProgramGivesIt) {
    startMaximised();
    struct Case {
        const char* name;
        std::int16_t border;
        bool keepsItsSize;
    };
    for (const Case& c : {Case{"no border", platform::forms::vbBSNone, true},
                          Case{"fixed single border", platform::forms::vbFixedSingle, true},
                          Case{"sizing border", platform::forms::vbSizable, false}}) {
        SCOPED_TRACE(c.name);
        platform::forms::Form probe("frmSizeProbe");
        probe.Load();  // which applies the (empty) design: the border comes after
        probe.setBorderStyle(c.border);
        probe.setMaxButton(false);
        MoveWindow(probe.hWnd(), 200, 150, 300, 200, TRUE);
        probe.Show(platform::forms::vbModeless, &form);
        ASSERT_TRUE(pumpUntil([&] { return x11().isMapped(probe.hWnd()); }));
        settle();
        const Window shown = xwindowOf(probe.hWnd());
        const auto sizeShown = [&] {
            const auto r = look().screenRect(shown);
            return r ? std::vector<int>{(*r)[2] - (*r)[0], (*r)[3] - (*r)[1]} : std::vector<int>{};
        };
        ASSERT_EQ(sizeShown(), (std::vector<int>{300, 200}));

        const auto actions = look().atomNames(shown, "_NET_WM_ALLOWED_ACTIONS");
        for (const char* action : {"_NET_WM_ACTION_RESIZE", "_NET_WM_ACTION_MAXIMIZE_HORZ", "_NET_WM_ACTION_MAXIMIZE_VERT"})
            EXPECT_EQ(has(actions, action), !c.keepsItsSize) << action;
        EXPECT_TRUE(has(actions, "_NET_WM_ACTION_MOVE"));
        EXPECT_EQ(sizeLimits(look(), shown),
                  c.keepsItsSize ? std::optional<std::vector<int>>({300, 200, 300, 200}) : std::nullopt);

        // The operator drags the window's lower right part 60 by 50 pixels outward, each step
        // taken in by the window manager before the next (its drag takes the pointer once it
        // has seen the press and a move).
        const RECT r = windowRect(probe.hWnd());
        const int x = r.right - 40, y = r.bottom - 30;
        for (const std::vector<std::string>& step :
             {std::vector<std::string>{"mousemove", "--sync", std::to_string(x), std::to_string(y), "keydown", "alt",
                                       "mousedown", "3"},
              {"mousemove", "--sync", std::to_string(x + 30), std::to_string(y + 25)},
              {"mousemove", "--sync", std::to_string(x + 60), std::to_string(y + 50)}, {"mouseup", "3", "keyup", "alt"}}) {
            std::vector<std::string> command{"xdotool"};
            command.insert(command.end(), step.begin(), step.end());
            ASSERT_EQ(xtest::run(command, desktop().server.display()), 0);
            ASSERT_TRUE(look().syncWithWindowManager());
        }
        settle();
        const RECT dragged = windowRect(probe.hWnd());
        if (c.keepsItsSize) {
            EXPECT_EQ(sizeShown(), (std::vector<int>{300, 200})) << "the window manager resized it";
            EXPECT_EQ(dragged, r);

            // The program makes it larger: the window manager follows, and so do the hints.
            MoveWindow(probe.hWnd(), r.left, r.top, 360, 240, TRUE);
            settle();
            settle();
            EXPECT_EQ(sizeShown(), (std::vector<int>{360, 240}));
            EXPECT_EQ(sizeLimits(look(), shown), (std::vector<int>{360, 240, 360, 240}));
            EXPECT_EQ(windowRect(probe.hWnd()), (RECT{r.left, r.top, r.left + 360, r.top + 240}));

            // The functions the window offers (its Motif hints) say as much by themselves, for a
            // window manager that reads them and not the least and most size: with those taken
            // off the size hints, openbox still offers neither resizing nor maximising, and a
            // pager's request to maximise leaves the window as it is.
            XSizeHints hints{};
            long supplied = 0;
            ASSERT_TRUE(XGetWMNormalHints(look().display(), shown, &hints, &supplied));
            hints.flags &= ~(PMinSize | PMaxSize);
            XSetWMNormalHints(look().display(), shown, &hints);
            XSync(look().display(), False);
            ASSERT_TRUE(look().syncWithWindowManager());
            const auto offered = look().atomNames(shown, "_NET_WM_ALLOWED_ACTIONS");
            for (const char* action : {"_NET_WM_ACTION_RESIZE", "_NET_WM_ACTION_MAXIMIZE_HORZ",
                                       "_NET_WM_ACTION_MAXIMIZE_VERT"})
                EXPECT_FALSE(has(offered, action)) << action << ", by the functions alone";
            askToMaximise(look(), shown);
            settle();
            settle();
            EXPECT_EQ(sizeShown(), (std::vector<int>{360, 240})) << "maximised, by the functions alone";
        } else {
            EXPECT_GT(dragged.right - dragged.left, 300) << "the drag resizes a sizable window";
            EXPECT_GT(dragged.bottom - dragged.top, 200);
        }
        probe.Unload();
        settle();
    }
}

// Restored from maximised, by the program or by the window manager (as a pager asks it), the main
// window goes back to the place it was first given, the screen's top-left corner: its title bar
// lies on the screen, not above it, and the window system knows where the window is.
TEST_F(WindowManagerTest, ARestoredWindowKeepsItsTitleBarOnTheScreen) {
    startMaximised();
    const Window main = xwindowOf(form.hWnd());
    const auto titleBarShows = [&] {
        const auto extents = look().longs(main, "_NET_FRAME_EXTENTS", XA_CARDINAL);
        const auto shown = look().screenRect(main);
        if (extents.size() != 4 || !shown) return false;
        const RECT rect = windowRect(form.hWnd());
        return extents[2] > 0 && (*shown)[1] - extents[2] >= 0 &&
               std::vector<int>{rect.left, rect.top, rect.right, rect.bottom} == *shown;
    };

    ShowWindow(form.hWnd(), SW_RESTORE);
    settle();
    settle();
    EXPECT_FALSE(has(look().atomNames(main, "_NET_WM_STATE"), "_NET_WM_STATE_MAXIMIZED_VERT"));
    EXPECT_TRUE(titleBarShows()) << "restored by the program";

    askToMaximise(look(), main);
    settle();
    ASSERT_TRUE(has(look().atomNames(main, "_NET_WM_STATE"), "_NET_WM_STATE_MAXIMIZED_VERT"));
    askToMaximise(look(), main, false);
    settle();
    settle();
    EXPECT_TRUE(titleBarShows()) << "restored by the window manager";
}

// A message box offers the window manager neither minimising nor maximising, and as a modal
// dialog over the main window it stays above it and takes the focus back when the main window is
// chosen. (openbox draws a minimise and a maximise button on it all the same: what a minimise
// does to the box is AMinimisedMessageBoxShowsAgainAtOnce's.)
TEST_F(WindowManagerTest, AMessageBoxIsAModalDialogWithoutMinimiseOrMaximise) {
    startMaximised();
    const Window main = xwindowOf(form.hWnd());
    std::atomic<bool> answered{false};
    std::thread operatorAtTheKeyboard([&, display = desktop().server.display(), main] {
        XClient other(display);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        Window box = 0;
        while (!box && std::chrono::steady_clock::now() < deadline) {
            for (const long client : other.longs(other.root(), "_NET_CLIENT_LIST", XA_WINDOW))
                if (static_cast<Window>(client) != main) box = static_cast<Window>(client);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (!box) return;
        other.syncWithWindowManager();
        // Its hints: moving and closing, a title and a menu, no buttons to minimise or maximise
        // (openbox keeps minimising among the actions by a rule of its own, and its button).
        EXPECT_EQ(other.longs(box, "_MOTIF_WM_HINTS", AnyPropertyType), (std::vector<long>{3, 4 | 32, 2 | 8 | 16, 0, 0}));
        const auto actions = other.atomNames(box, "_NET_WM_ALLOWED_ACTIONS");
        EXPECT_FALSE(has(actions, "_NET_WM_ACTION_MAXIMIZE_VERT"));
        EXPECT_FALSE(has(actions, "_NET_WM_ACTION_RESIZE"));
        EXPECT_TRUE(has(actions, "_NET_WM_ACTION_CLOSE"));
        EXPECT_TRUE(has(other.atomNames(box, "_NET_WM_STATE"), "_NET_WM_STATE_MODAL"));
        EXPECT_EQ(other.transientFor(box), main);
        // The operator chooses the main window: the box keeps (or takes back) the focus.
        askToActivate(other, main);
        // Twice: the window manager has then also taken in the focus change its answer made. If
        // that gave the main window the focus, the program hands it on to the box: the change of
        // the active window shows when it has.
        other.syncWithWindowManager();
        other.syncWithWindowManager();
        EXPECT_TRUE(other.waitUntil(other.root(), [&] {
            return other.windowProperty(other.root(), "_NET_ACTIVE_WINDOW") == box;
        })) << "the main window kept the focus from its modal box";
        answered = pressWhenActive(display, main, "Return");
    });
    const std::int16_t answer = platform::forms::MsgBox("A question", platform::forms::vbYesNo, "Lantrix");
    operatorAtTheKeyboard.join();
    EXPECT_TRUE(answered);
    EXPECT_EQ(answer, platform::forms::vbYes) << "Return answers with the default button";
}

// The window managers a case runs under: openbox, which follows the desktop conventions
// (_NET_WM_STATE, _NET_ACTIVE_WINDOW ...), and twm, which knows only the older ones (WM_STATE,
// WM_CHANGE_STATE, WM_TRANSIENT_FOR).
enum class Manager { Openbox, Twm };

std::string managerName(const ::testing::TestParamInfo<Manager>& info) {
    return info.param == Manager::Twm ? "twm" : "openbox";
}

// Waits until the window manager has handled every request made so far, from the connection of
// the operator's thread.
bool syncFrom(const XClient& look, Manager manager) {
    return manager == Manager::Twm ? xtest::syncWithTwm(look) : look.syncWithWindowManager();
}

// Once the desktop's window manager has ended, until the server has let go of it (its window
// manager selection has no owner any more): one started before would find the screen still
// taken, and end. The ended one leaves its check window named on the root window: the name goes
// too, as asking the window it names is an X error that ends this process while the program has
// made no window yet (its backend then takes X errors in, for every connection of the process).
void awaitTheScreenLetGo() {
    XClient& look = *desktop().look;
    const Atom selection = look.atom(("WM_S" + std::to_string(DefaultScreen(look.display()))).c_str());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (XGetSelectionOwner(look.display(), selection) != None && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    XDeleteProperty(look.display(), look.root(), look.atom("_NET_SUPPORTING_WM_CHECK"));
    XSync(look.display(), False);
}

// A case under a window manager that the fixture chooses, the operator acting from beside the
// program while it waits in a message box.
class WithTheOperatorBeside : public WindowManagerTest {
protected:
    // Waits until the window manager has handled every request made so far on `look`'s connection.
    virtual bool caughtUpWith(const XClient& look) = 0;

    // As settle(), under the fixture's window manager.
    void settleUnder() {
        for (int round = 0; round < 2; ++round) {
            x11().hasPendingEvents();  // sends what waits
            ASSERT_TRUE(caughtUpWith(look())) << "the window manager does not answer";
            XSync(look().display(), False);
            platform::pumpUntilIdle();
        }
    }
    void startUnder() {
        start();
        ASSERT_TRUE(pumpUntil([&] { return x11().isMapped(form.hWnd()); }));
        settleUnder();
    }

    // Runs `action` inside the modal loop of what the test calls next (MsgBox).
    void later(std::function<void()> action) {
        pending_ = std::move(action);
        PostMessageW(poster_.hwnd(), WM_APP, 0, 0);
    }
    // Asks an OK/Cancel question. Inside its loop, once the window manager shows the box,
    // `operate` does to it what the operator does and says whether it is in sight then: the
    // operator clicks OK; where it is not, the box is cancelled, never to hold the test in its
    // loop. The answer.
    std::int16_t askWhileTheOperatorActs(const std::function<bool(Window shown)>& operate) {
        later([&] {
            const auto box = platform::forms::shownMessageBox();
            bool clicked = false;
            [&] {
                ASSERT_TRUE(box && pumpUntil([&] { return x11().isMapped(box->window); }));
                ASSERT_NO_FATAL_FAILURE(settleUnder());
                if (!operate(xwindowOf(box->window)) || HasFatalFailure()) return;
                ASSERT_NO_FATAL_FAILURE(clickWhenDrawn(box->window, box->buttons.front().second));
                clicked = true;
            }();
            if (box && !clicked) PostMessageW(box->window, WM_CLOSE, 0, 0);
        });
        return platform::forms::MsgBox("A question", platform::forms::vbOKCancel | platform::forms::vbQuestion,
                                       "Lantrix");
    }

    // The driver's click on No (the last button) of each message box still shown, one after the
    // other as each one's loop ends.
    void answerEveryQuestion() {
        later([this] {
            const auto question = platform::forms::shownMessageBox();
            if (!question) return;
            platform::display::click(question->buttons.back().second, POINT{5, 5});
            answerEveryQuestion();
        });
    }

    // Where a window lies on the screen as the X server shows it.
    RECT shownRect(Window window) {
        const auto r = look().screenRect(window);
        return r ? RECT{(*r)[0], (*r)[1], (*r)[2], (*r)[3]} : RECT{};
    }
    // A click of the real pointer near the middle of `child` of the top-level window `top`,
    // placed by where the X server shows `top` (a few pixels from the last click, as clickOn).
    void clickOnShown(HWND top, HWND child) {
        const RECT shown = shownRect(xwindowOf(top)), own = windowRect(top), inner = windowRect(child);
        nudge_ = nudge_ == 0 ? 3 : 0;
        const int x = shown.left + (inner.left + inner.right) / 2 - own.left + nudge_;
        const int y = shown.top + (inner.top + inner.bottom) / 2 - own.top;
        ASSERT_EQ(xtest::run({"xdotool", "mousemove", "--sync", std::to_string(x), std::to_string(y), "click",
                              "1"},
                             desktop().server.display()),
                  0);
    }

    // The operator's click on `button` of the top-level window `top`, once the window shows what
    // the program drew.
    void clickWhenDrawn(HWND top, HWND button) {
        EXPECT_TRUE(pumpUntil([&] { return shownAsDrawn(top); })) << "not drawn";
        ASSERT_NO_FATAL_FAILURE(settleUnder());
        ASSERT_NO_FATAL_FAILURE(clickOnShown(top, button));
    }

    // Whether the X server shows a top-level window of the program as the program drew it, once
    // the program has painted what waited and sent it.
    bool shownAsDrawn(HWND hwnd) {
        platform::pumpUntilPainted();
        x11().hasPendingEvents();  // sends what waits
        XSync(look().display(), False);
        const auto own = platform::display::renderWindow(hwnd);
        XImage* image = XGetImage(look().display(), xwindowOf(hwnd), 0, 0, static_cast<unsigned>(own.width),
                                  static_cast<unsigned>(own.height), AllPlanes, ZPixmap);
        if (!image) return false;
        bool same = true;
        for (int y = 0; y < own.height && same; ++y)
            for (int x = 0; x < own.width && same; ++x)
                same = (XGetPixel(image, x, y) & 0xFFFFFF) ==
                       own.pixels[static_cast<std::size_t>(y * own.width + x)];
        XDestroyImage(image);
        return same;
    }

private:
    std::function<void()> pending_;
    platform::HiddenWindow poster_{[this](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
        if (message != WM_APP) return DefWindowProcW(hwnd, message, wParam, lParam);
        if (auto action = std::exchange(pending_, nullptr)) action();
        return 0;
    }};
};

// WM_STATE's state of a window: NormalState (1), IconicState (3), or WithdrawnState (0) when the
// window manager gave it none.
long wmState(const XClient& look, Window window) {
    const auto state = look.longs(window, "WM_STATE", look.atom("WM_STATE"));
    return state.empty() ? WithdrawnState : state.front();
}

// Whether the operator sees the window: mapped, neither iconic nor hidden by the window manager.
bool inSight(const XClient& look, Window window) {
    return look.viewable(window) && wmState(look, window) == NormalState &&
           !has(look.atomNames(window, "_NET_WM_STATE"), "_NET_WM_STATE_HIDDEN");
}

// Where the window's frame (or the window, when none frames it) lies in the stacking of the
// screen's windows, bottom first; -1 when it is not there.
int stackingPlace(const XClient& look, Window window) {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    for (Window inner = window;; inner = parent) {
        if (!XQueryTree(look.display(), inner, &root, &parent, &children, &count)) return -1;
        if (children) XFree(children);
        if (parent == root) {
            window = inner;
            break;
        }
    }
    if (!XQueryTree(look.display(), root, &root, &parent, &children, &count)) return -1;
    int place = -1;
    for (unsigned i = 0; i < count; ++i)
        if (children[i] == window) place = static_cast<int>(i);
    if (children) XFree(children);
    return place;
}

// The windows of other programs and of ours that the window manager manages (they carry
// WM_STATE), on the root window or inside the frames it put them in, whose WM_CLASS is `program`.
std::vector<Window> managedWindows(const XClient& look, const std::string& program) {
    std::vector<Window> found;
    const std::function<void(Window, int)> walk = [&](Window parent, int depth) {
        Window root = 0, up = 0, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(look.display(), parent, &root, &up, &children, &count)) return;
        for (unsigned i = 0; i < count; ++i) {
            if (wmState(look, children[i]) != WithdrawnState) {
                if (look.windowClass(children[i]) == program) found.push_back(children[i]);
            } else if (depth < 2) {
                walk(children[i], depth + 1);
            }
        }
        if (children) XFree(children);
    };
    walk(look.root(), 0);
    return found;
}

// Waits (at most 20 s) until `holds()`, looking every 20 ms, from beside the program.
bool holdsSoon(const std::function<bool()>& holds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!holds()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// Waits (at most 20 s) until a window of the program other than `main` (its message box) is in
// sight, as the operator sees it from beside the program; 0 when none came.
Window awaitShownBox(const XClient& look, Window main) {
    Window box = 0;
    holdsSoon([&] {
        for (const Window window : managedWindows(look, look.windowClass(main)))
            if (window != main && inSight(look, window)) box = window;
        return box != 0;
    });
    return box;
}

// Waits (at most 20 s) for the window manager to unmap `window` (minimised, as the window
// manager does it: the window's StructureNotify events are selected before the request).
bool awaitUnmap(const XClient& look, Window window) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        XEvent event;
        while (XCheckWindowEvent(look.display(), window, StructureNotifyMask, &event))
            if (event.type == UnmapNotify) return true;
        pollfd p{ConnectionNumber(look.display()), POLLIN, 0};
        ::poll(&p, 1, 20);
        XEventsQueued(look.display(), QueuedAfterReading);
    }
    return false;
}

// The operator brings a minimised window back as the desktop offers it: openbox by a task bar's
// request, twm by the window's icon, which maps the window (the older conventions' request to
// restore a window, that any program may make).
void askToRestore(const XClient& look, Window window, Manager manager) {
    if (manager == Manager::Openbox) {
        askToActivate(look, window);
    } else {
        XMapWindow(look.display(), window);
        XFlush(look.display());
    }
}

// The operator gives another program's window the keyboard and brings it to the front: openbox is
// asked to activate it (which raises it); twm has it under the pointer (it focuses as the pointer
// enters a window), the focus set on it and is asked to raise it.
void giveTheKeyboardTo(const XClient& look, Window window, Manager manager) {
    if (const auto r = look.screenRect(window))
        xtest::run({"xdotool", "mousemove", "--sync", std::to_string(((*r)[0] + (*r)[2]) / 2),
                    std::to_string(((*r)[1] + (*r)[3]) / 2)},
                   DisplayString(look.display()));
    if (manager == Manager::Openbox) {
        askToActivate(look, window);
    } else {
        XSetInputFocus(look.display(), window, RevertToParent, CurrentTime);
        XRaiseWindow(look.display(), window);
        XFlush(look.display());
    }
}

// The window that has the keyboard, as the X server says.
Window focusedWindow(const XClient& look) {
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(look.display(), &focus, &revert);
    return focus;
}

// The operator closes `window` from outside: openbox is asked as a task bar asks it (wmctrl -c),
// and sends the window the window managers' close request (WM_DELETE_WINDOW), which twm, that
// takes no such request, sends from its menu (f.delete): the test sends it there.
void askToClose(const XClient& look, Window window, Manager manager) {
    if (manager == Manager::Openbox) {
        EXPECT_EQ(xtest::run({"wmctrl", "-i", "-c", std::to_string(window)}, DisplayString(look.display())), 0);
        return;
    }
    XEvent request{};
    request.xclient.type = ClientMessage;
    request.xclient.window = window;
    request.xclient.message_type = look.atom("WM_PROTOCOLS");
    request.xclient.format = 32;
    request.xclient.data.l[0] = static_cast<long>(look.atom("WM_DELETE_WINDOW"));
    request.xclient.data.l[1] = CurrentTime;
    XSendEvent(look.display(), window, False, NoEventMask, &request);
    XFlush(look.display());
}

// A case under each window manager: twm takes openbox's place on the screen while its cases run.
class UnderEachWindowManager : public WithTheOperatorBeside, public ::testing::WithParamInterface<Manager> {
protected:
    void SetUp() override {
        WithTheOperatorBeside::SetUp();
        if (IsSkipped() || HasFatalFailure() || GetParam() != Manager::Twm) return;
        if (const auto reason = xtest::missingPrograms({"twm"})) GTEST_SKIP() << *reason;
        desktop().wm.reset();
        twm_.emplace(desktop().server.display());
        ASSERT_TRUE(twm_->running()) << "twm did not start";
    }
    void TearDown() override {
        xtest::stop(std::exchange(otherPid_, 0));
        WithTheOperatorBeside::TearDown();
        if (!twm_) return;
        twm_.reset();
        desktop().wm = std::make_unique<xtest::Openbox>(desktop().server.display());
    }
    bool caughtUpWith(const XClient& look) override { return syncFrom(look, GetParam()); }

    // Starts the program beside another one (its window: otherWindow), skipped where xlogo or
    // wmctrl (the task bar's close) is missing.
    void startBesideAnotherProgram() {
        if (const auto reason = xtest::missingPrograms({"xlogo", "wmctrl"})) GTEST_SKIP() << *reason;
        ASSERT_NO_FATAL_FAILURE(startUnder());
        otherWindow = showAnotherProgram();
        ASSERT_NE(otherWindow, 0u) << "xlogo does not show";
    }
    Window otherWindow = 0;

    std::optional<xtest::Twm> twm_;

private:
    // Another program beside ours, xlogo in the screen's lower right corner, once in sight (0:
    // it did not show); it ends with the case.
    Window showAnotherProgram() {
        otherPid_ = xtest::spawn({"xlogo", "-geometry", "160x160+840+560"}, desktop().server.display());
        Window logo = 0;
        const bool shown = otherPid_ && pumpUntil([&] {
            const auto logos = managedWindows(look(), "xlogo/XLogo");
            logo = logos.empty() ? 0 : logos.front();
            return logo && inSight(look(), logo);
        });
        if (!shown) return 0;
        settleUnder();
        return logo;
    }

    pid_t otherPid_ = 0;
};

INSTANTIATE_TEST_SUITE_P(WindowManagers, UnderEachWindowManager,
                         ::testing::Values(Manager::Openbox, Manager::Twm), managerName);

// A modal message box minimised alone (its minimise button, a pager's request) shows again at
// once, above the main window, which is in sight too where the window manager hid it with the
// box (openbox hides the box's whole family): the program never waits for a box nobody sees. One
// minimised with its owner (the main window's minimise, which openbox and twm carry out on the
// box too) stays minimised with it: the operator minimised the program. Restored, as a task bar
// or the window's icon does it, the main window brings the box back, above it. Either way the
// operator answers the box with its OK button, and the main window stays in sight.
TEST_P(UnderEachWindowManager, AMinimisedMessageBoxShowsAgainAtOnceOrWithItsOwner) {
    ASSERT_NO_FATAL_FAILURE(startUnder());
    const Window main = xwindowOf(form.hWnd());
    struct Case {
        const char* name;
        bool theOwner;  // the main window is minimised, not the box
    };
    for (const Case& c : {Case{"the box minimised", false}, Case{"its owner minimised", true}}) {
        SCOPED_TRACE(c.name);
        bool stayedMinimised = !c.theOwner, back = false;
        const std::int16_t answer = askWhileTheOperatorActs([&](Window shown) {
            XSelectInput(look().display(), shown, StructureNotifyMask);
            askToMinimise(look(), c.theOwner ? main : shown);
            EXPECT_TRUE(awaitUnmap(look(), shown)) << "the window manager did not minimise the box";
            if (c.theOwner) {
                // Twice: what the program asked as it saw the minimise is handled too.
                settleUnder();
                settleUnder();
                stayedMinimised = !inSight(look(), shown) && !inSight(look(), main);
                askToRestore(look(), main, GetParam());
            }
            back = pumpUntil([&] { return inSight(look(), shown) && inSight(look(), main); });
            if (!back) return false;
            settleUnder();
            EXPECT_GT(stackingPlace(look(), shown), stackingPlace(look(), main)) << "the box is below";
            return true;
        });
        EXPECT_TRUE(stayedMinimised) << "the box or the main window came back with the main window minimised";
        EXPECT_TRUE(back) << (c.theOwner ? "the restored main window did not bring the box" : "the box stays minimised");
        EXPECT_EQ(answer, platform::forms::vbOK) << "the operator's click on OK";
        ASSERT_NO_FATAL_FAILURE(settleUnder());
        EXPECT_TRUE(inSight(look(), main)) << "the main window is hidden after the answer";
    }
}

// The operator closes the program from outside (a task bar's close, askToClose) while another
// program has the keyboard: the closing question, asked while no form of the program is active,
// belongs to the main window all the same (transient for it and modal to it), so that, minimised,
// it shows again at once, above the main window, and the operator answers it with a click ("No":
// the program goes on).
TEST_P(UnderEachWindowManager, TheClosingQuestionAskedWhileAnotherProgramHasTheFocusShowsAgainWhenMinimised) {
    ASSERT_NO_FATAL_FAILURE(startBesideAnotherProgram());
    if (IsSkipped()) return;
    const Window main = xwindowOf(form.hWnd()), logo = otherWindow;
    const std::string display = desktop().server.display();
    giveTheKeyboardTo(look(), logo, GetParam());
    ASSERT_TRUE(pumpUntil([&] { return GetActiveWindow() == nullptr; })) << "the program kept the keyboard";

    std::atomic<bool> owned{false}, modal{false}, minimised{false}, shownAgain{false}, above{false}, done{false};
    std::thread operatorBeside([&, manager = GetParam()] {
        XClient beside(display);
        const Window box = awaitShownBox(beside, main);
        if (box) {
            owned = beside.transientFor(box) == main;
            modal = manager == Manager::Twm || has(beside.atomNames(box, "_NET_WM_STATE"), "_NET_WM_STATE_MODAL");
            XSelectInput(beside.display(), box, StructureNotifyMask);
            syncFrom(beside, manager);
            askToMinimise(beside, box);
            minimised = awaitUnmap(beside, box);
            shownAgain = holdsSoon([&] { return inSight(beside, box); });
            syncFrom(beside, manager);
            above = stackingPlace(beside, box) > stackingPlace(beside, main);
        }
        // The operator's click on No, inside the question's loop; the driver's where the box
        // is not in sight, never to hold the test in the modal loop.
        later([&] {
            if (const auto question = platform::forms::shownMessageBox()) {
                const HWND no = question->buttons.back().second;
                if (shownAgain) {
                    clickWhenDrawn(question->window, no);
                } else {
                    platform::display::click(no, POINT{5, 5});
                }
            }
            done = true;
        });
    });
    askToClose(look(), main, GetParam());
    const bool answered = pumpUntil([&] { return done && !platform::forms::shownMessageBox(); });
    operatorBeside.join();
    platform::pumpUntilIdle();  // the click it posted, should the wait above have given up
    EXPECT_TRUE(owned) << "the question is not transient for the main window";
    EXPECT_TRUE(modal) << "the question is not modal";
    EXPECT_TRUE(minimised) << "the window manager did not minimise the question";
    EXPECT_TRUE(shownAgain) << "the question stays minimised";
    EXPECT_TRUE(above) << "the question is below the main window";
    EXPECT_TRUE(answered);
    EXPECT_TRUE(form.isLoaded()) << "No closed the program";
}

// The operator closes the program from outside (askToClose) and closes it again while the closing
// question waits: the main window, held still by the question, takes no close of its own, and the
// request brings the question before the operator instead, as the desktop the program was made
// for does: the one question on the screen, above the other windows (also above another program,
// xlogo, that took the keyboard and came to the front in between, and back in sight with the main
// window where the operator had minimised the main window and so the question with it), with the
// keyboard, where its access key "n" answers it (No: the program goes on, its main window no
// longer held still). A close after the answer asks again.
TEST_P(UnderEachWindowManager, ACloseWhileTheClosingQuestionWaitsBringsTheQuestionBackInsteadOfAskingAgain) {
    ASSERT_NO_FATAL_FAILURE(startBesideAnotherProgram());
    if (IsSkipped()) return;
    const Window main = xwindowOf(form.hWnd()), logo = otherWindow;
    const std::string display = desktop().server.display();
    // What happens between the two closes.
    enum class Between { Nothing, AnotherProgramInFront, MainWindowMinimised };
    struct Case {
        const char* name;
        Between between;
    };
    for (const Case& c : {Case{"closed twice", Between::Nothing},
                          Case{"closed again after another program came to the front", Between::AnotherProgramInFront},
                          Case{"closed again minimised", Between::MainWindowMinimised}}) {
        SCOPED_TRACE(c.name);
        std::atomic<int> questions{0};
        std::atomic<bool> ready{c.between == Between::Nothing}, focused{false}, onTop{false}, mainInSight{false},
            answered{false}, enabled{false}, askedAgain{false}, answeredAgain{false}, done{false};
        std::thread operatorBeside([&, manager = GetParam()] {
            XClient beside(display);
            const std::string program = beside.windowClass(main);
            // Runs `action` on the program's thread and waits (at most 20 s) until it has run.
            const auto onTheProgramsThread = [&](std::function<void()> action) {
                const auto ran = std::make_shared<std::atomic<bool>>(false);
                later([ran, action = std::move(action)] {
                    action();
                    *ran = true;
                });
                return holdsSoon([&] { return ran->load(); });
            };
            const Window box = awaitShownBox(beside, main);
            if (box) {
                syncFrom(beside, manager);
                if (c.between == Between::AnotherProgramInFront) {
                    // Above the question too under twm; openbox keeps the question, which stays on
                    // top (WS_EX_TOPMOST), in the layer above.
                    giveTheKeyboardTo(beside, logo, manager);
                    ready = holdsSoon([&] { return focusedWindow(beside) == logo; }) && syncFrom(beside, manager) &&
                            (manager == Manager::Openbox || stackingPlace(beside, logo) > stackingPlace(beside, box));
                } else if (c.between == Between::MainWindowMinimised) {
                    XSelectInput(beside.display(), box, StructureNotifyMask);
                    askToMinimise(beside, main);
                    ready = awaitUnmap(beside, box) && syncFrom(beside, manager) && !inSight(beside, main);
                }
                askToClose(beside, main, manager);
                // The window manager has passed the close on, and the program has read it and
                // done what it does (a second question would wait there), and the window manager
                // has done what the program asked.
                syncFrom(beside, manager);
                onTheProgramsThread([] { platform::pumpUntilIdle(); });
                syncFrom(beside, manager);
                int shown = 0;
                for (const Window window : managedWindows(beside, program))
                    shown += window != main && inSight(beside, window);
                questions = shown;
                focused = holdsSoon([&] { return focusedWindow(beside) == box; });
                onTop = stackingPlace(beside, box) > std::max(stackingPlace(beside, main), stackingPlace(beside, logo));
                mainInSight = inSight(beside, main);
                xtest::run({"xdotool", "key", "n"}, display);
                answered = holdsSoon([&] { return !beside.viewable(box); });
                onTheProgramsThread(
                    [&] { enabled = IsWindowEnabled(form.hWnd()) && !platform::forms::shownMessageBox(); });
                askToClose(beside, main, manager);
                const Window again = awaitShownBox(beside, main);
                askedAgain = again != 0;
                if (again && holdsSoon([&] { return focusedWindow(beside) == again; })) {
                    xtest::run({"xdotool", "key", "n"}, display);
                    answeredAgain = holdsSoon([&] { return !beside.viewable(again); });
                }
            }
            // The driver answers No to what is still asked, never to hold the test in a box's loop.
            answerEveryQuestion();
            done = true;
        });
        askToClose(look(), main, GetParam());
        for (int wait = 0; wait < 10 && !(done && !platform::forms::shownMessageBox()); ++wait)
            pumpUntil([&] { return done && !platform::forms::shownMessageBox(); });
        operatorBeside.join();
        platform::pumpUntilIdle();  // what the operator's thread posted last
        EXPECT_TRUE(ready) << (c.between == Between::MainWindowMinimised
                                   ? "the main window and the question were not minimised"
                                   : "xlogo did not come to the front with the keyboard");
        EXPECT_EQ(questions, 1) << "questions in sight after the second close";
        EXPECT_TRUE(focused) << "the question does not have the keyboard";
        EXPECT_TRUE(onTop) << "the question is not above the other windows";
        EXPECT_TRUE(mainInSight) << "the main window is not in sight";
        EXPECT_TRUE(answered) << "the key n did not answer the question";
        EXPECT_TRUE(enabled) << "the main window is held still after the answer";
        EXPECT_TRUE(askedAgain) << "a close after the answer did not ask";
        EXPECT_TRUE(answeredAgain) << "the key n did not answer the question asked again";
        ASSERT_TRUE(form.isLoaded()) << "No closed the program";
        EXPECT_TRUE(IsWindowEnabled(form.hWnd()));
    }
}

// The message box the program waits for has the keyboard under either window manager (twm gives
// it only to a window that asks for it, and none to one that shows again after a minimise): its
// access key, Return and Esc answer it, fresh and back from a minimise, with the pointer resting
// on the box or on the main window, as the operator left it. The operator's keys come from
// beside the program, on the real keyboard (xdotool), once the box is in sight.
TEST_P(UnderEachWindowManager, AMessageBoxTakesItsKeysFreshAndBackFromAMinimise) {
    ASSERT_NO_FATAL_FAILURE(startUnder());
    const Window main = xwindowOf(form.hWnd());
    const std::string display = desktop().server.display();
    using namespace platform::forms;
    struct Case {
        const char* name;
        bool minimised;     // minimised and back before the key
        bool pointerOnBox;  // else on the main window
        const char* key;
        std::int32_t style;
        std::int16_t answer;
    };
    int round = 0;
    for (const Case& c : {Case{"n, fresh, the pointer on the box", false, true, "n", vbYesNo, vbNo},
                          Case{"n, back from a minimise, the pointer on the box", true, true, "n", vbYesNo, vbNo},
                          Case{"n, back from a minimise, the pointer on the main window", true, false, "n", vbYesNo,
                               vbNo},
                          Case{"Return, fresh, the pointer on the main window", false, false, "Return",
                               vbYesNo | vbDefaultButton2, vbNo},
                          Case{"Escape, back from a minimise, the pointer on the box", true, true, "Escape",
                               vbYesNoCancel, vbCancel}}) {
        SCOPED_TRACE(c.name);
        ++round;
        std::atomic<bool> shownAgain{!c.minimised}, keyAnswered{false};
        std::thread operatorAtTheKeyboard([&, manager = GetParam()] {
            XClient beside(display);
            const Window box = awaitShownBox(beside, main);
            if (box) {
                syncFrom(beside, manager);
                // The pointer comes from the main window (where the operator asked what the box
                // asks) and rests on the box or stays there; a few pixels from the last case's
                // places, as xdotool's synchronous move waits for the pointer to move.
                const auto moveOnto = [&](Window window, bool middle) {
                    const auto r = beside.screenRect(window);
                    if (!r) return;
                    const int x = (middle ? ((*r)[0] + (*r)[2]) / 2 : (*r)[0] + 40) + 3 * (round % 2);
                    const int y = ((*r)[1] + (*r)[3]) / 2;
                    xtest::run({"xdotool", "mousemove", "--sync", std::to_string(x), std::to_string(y)}, display);
                    syncFrom(beside, manager);
                };
                moveOnto(main, false);
                if (c.pointerOnBox) moveOnto(box, true);
                if (c.minimised) {
                    XSelectInput(beside.display(), box, StructureNotifyMask);
                    askToMinimise(beside, box);
                    shownAgain = awaitUnmap(beside, box) && holdsSoon([&] { return inSight(beside, box); });
                    syncFrom(beside, manager);
                }
                // The key goes to a box in sight: one left minimised is out of sight already.
                if (shownAgain) {
                    xtest::run({"xdotool", "key", c.key}, display);
                    keyAnswered = holdsSoon([&] { return !beside.viewable(box); });
                }
            }
            // Where the key did not answer, the box goes, never to hold the test in its loop: the
            // driver's click lands where the box shows, which a box left minimised does not.
            if (!keyAnswered) later([] {
                if (const auto question = shownMessageBox()) DestroyWindow(question->window);
            });
        });
        const std::int16_t answer = MsgBox("A question", c.style, "Lantrix");
        operatorAtTheKeyboard.join();
        EXPECT_TRUE(shownAgain) << "the box stays minimised";
        EXPECT_TRUE(keyAnswered) << "the key did not reach the box";
        EXPECT_EQ(answer, c.answer);
    }
}

// A case under a window manager of the test's own that keeps the windows' states as ICCCM and the
// desktop conventions have them (MinimalWindowManager.h, .keepsStates), in openbox's place
// meanwhile: it names the hidden and the shaded state, has two desktops, and shows an iconic
// window that asks to be mapped here and now, in its normal state (a map of an iconic window is
// the request for the normal state).
class UnderAWindowManagerOfTheTest : public WithTheOperatorBeside {
protected:
    void SetUp() override {
        WithTheOperatorBeside::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        desktop().wm.reset();
        awaitTheScreenLetGo();
        wm_.emplace(desktop().server.display(),
                    xtest::MinimalWindowManager::Conduct{.readsState = true, .announces = true, .keepsStates = true});
        ASSERT_TRUE(wm_->running()) << "the test's window manager did not take the screen";
    }
    void TearDown() override {
        WithTheOperatorBeside::TearDown();
        if (!wm_) return;
        wm_.reset();
        awaitTheScreenLetGo();
        desktop().wm = std::make_unique<xtest::Openbox>(desktop().server.display());
    }
    bool caughtUpWith(const XClient& look) override { return wm_->sync(look.display()); }

    std::optional<xtest::MinimalWindowManager> wm_;
};

// A message box the program waits on that the operator rolls up into its title bar (shades) or
// sends to the other desktop stays where the operator put it: the window manager marks it iconic
// (WM_STATE) as it does a minimised window, but names it neither hidden nor minimised, and the
// program asks nothing of it (a map would be the request to show it here and now, which the
// window manager carries out). One that the window manager minimises (hidden, then iconic) shows
// again at once, by the program's request. Either way the operator has the box back in sight
// (unshaded, fetched to this desktop) and answers it with its OK button.
TEST_F(UnderAWindowManagerOfTheTest, AMessageBoxShadedOrOnAnotherDesktopStaysThereAndAMinimisedOneShowsAgain) {
    ASSERT_NO_FATAL_FAILURE(startUnder());
    const Window main = xwindowOf(form.hWnd());
    struct Case {
        const char* name;
        std::function<void(const XClient&, Window)> putAway;
        // How the window manager marks the box put away, and how the operator fetches it back;
        // none for a minimised box, which the program shows again.
        std::function<bool(const XClient&, Window)> marked;
        std::function<void(const XClient&, Window)> fetchBack;
    };
    const auto desktopOf = [](const XClient& look, Window window) {
        const auto desktop = look.longs(window, "_NET_WM_DESKTOP", XA_CARDINAL);
        return desktop.empty() ? -1L : desktop.front();
    };
    const std::vector<Case> cases = {
        {"shaded", [](const XClient& look, Window box) { askForState(look, box, true, "_NET_WM_STATE_SHADED"); },
         [](const XClient& look, Window box) {
             return has(look.atomNames(box, "_NET_WM_STATE"), "_NET_WM_STATE_SHADED");
         },
         [](const XClient& look, Window box) { askForState(look, box, false, "_NET_WM_STATE_SHADED"); }},
        {"on the other desktop", [](const XClient& look, Window box) { askAbout(look, box, "_NET_WM_DESKTOP", 1); },
         [&](const XClient& look, Window box) { return desktopOf(look, box) == 1; },
         [](const XClient& look, Window box) { askAbout(look, box, "_NET_WM_DESKTOP", 0); }},
        {"minimised", [](const XClient& look, Window box) { askToMinimise(look, box); }, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool putAway = false, back = false;
        const std::int16_t answer = askWhileTheOperatorActs([&](Window shown) {
            const int maps = wm_->mapRequests(shown);
            XSelectInput(look().display(), shown, StructureNotifyMask);
            c.putAway(look(), shown);
            putAway = awaitUnmap(look(), shown);
            if (c.fetchBack) {
                // Twice: what the program asked as it saw the change has reached the window
                // manager too.
                settleUnder();
                settleUnder();
                EXPECT_EQ(wm_->mapRequests(shown), maps) << "the program asked to map the box";
                EXPECT_FALSE(look().viewable(shown)) << "the box is in sight";
                EXPECT_EQ(wmState(look(), shown), IconicState);
                EXPECT_TRUE(c.marked(look(), shown)) << "the box is not where the operator put it";
                c.fetchBack(look(), shown);
            }
            back = pumpUntil([&] { return inSight(look(), shown); });
            if (back && !c.fetchBack) {
                EXPECT_GT(wm_->mapRequests(shown), maps) << "the window manager showed it itself";
            }
            return back;
        });
        EXPECT_TRUE(putAway) << "the window manager did not put the box away";
        EXPECT_TRUE(back) << (c.fetchBack ? "the box fetched back is not in sight" : "the box stays minimised");
        EXPECT_EQ(answer, platform::forms::vbOK) << "the operator's click on OK";
        ASSERT_NO_FATAL_FAILURE(settleUnder());
        EXPECT_TRUE(inSight(look(), main)) << "the main window is hidden after the answer";
    }
}

// A form with a tooltip on its label, as the search dialog has one on its logo.
constexpr const char* kTipProbeDesign = R"({
  "Properties": {"Caption": "Tip probe", "BorderStyle": 2, "ClientWidth": 4500, "ClientHeight": 3000},
  "Controls": [
    {"Name": "lblLogo", "Type": "Label", "Properties": {"Caption": "Logo", "ToolTipText": "The maker's site",
     "Left": 600, "Top": 600, "Width": 1500, "Height": 600}}
  ]})";

class TipProbe : public platform::forms::Form {
public:
    TipProbe() : Form("frmTipProbe") { platform::forms::registerDesign("frmTipProbe", kTipProbeDesign); }
    ~TipProbe() override { platform::forms::unregisterDesign("frmTipProbe"); }
    platform::forms::Label lblLogo{*this, "lblLogo"};
};

// Whether a popup of ours (override-redirect: a tooltip, a menu) shows on the screen.
bool popupOnScreen(const XClient& look, Window ours) {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(look.display(), look.root(), &root, &parent, &children, &count)) return false;
    bool shown = false;
    for (unsigned i = 0; i < count; ++i)
        shown |= look.overrideRedirect(children[i]) && look.viewable(children[i]) &&
                 look.windowClass(children[i]) == look.windowClass(ours);
    if (children) XFree(children);
    return shown;
}

// A tooltip shown over a form goes when the form moves (the operator drags it with alt and the
// left button, which the window manager takes: the pointer never leaves the label), when it is
// minimised (a pager's request) and when a pager maximises it (openbox): it would stay behind at
// the old place over whatever lies there. A form that waits for nobody stays minimised.
TEST_P(UnderEachWindowManager, AToolTipGoesWhenItsWindowMovesOrIsMinimised) {
    ASSERT_NO_FATAL_FAILURE(startUnder());
    enum class Change { Moved, Minimised, Maximised };
    struct Case {
        const char* name;
        Change change;
    };
    for (const Case& c : {Case{"dragged", Change::Moved}, Case{"minimised", Change::Minimised},
                          Case{"maximised", Change::Maximised}}) {
        if (c.change == Change::Maximised && GetParam() == Manager::Twm) continue;  // no pager requests there
        SCOPED_TRACE(c.name);
        TipProbe probe;
        probe.Show(platform::forms::vbModeless, &form);
        ASSERT_TRUE(pumpUntil([&] { return x11().isMapped(probe.hWnd()); }));
        ASSERT_NO_FATAL_FAILURE(settleUnder());
        const Window shown = xwindowOf(probe.hWnd());

        // The pointer rests on the label until the tip shows.
        const RECT place = shownRect(shown), label = probe.lblLogo.pixelRect();
        nudge_ = nudge_ == 0 ? 3 : 0;  // xdotool's synchronous move waits for the pointer to move
        const int x = place.left + (label.left + label.right) / 2 + nudge_;
        const int y = place.top + (label.top + label.bottom) / 2;
        ASSERT_EQ(xtest::run({"xdotool", "mousemove", "--sync", std::to_string(x), std::to_string(y)},
                             desktop().server.display()),
                  0);
        ASSERT_TRUE(pumpUntil([&] {
            platform::advanceAndPump(std::chrono::milliseconds(100));
            return platform::forms::shownToolTip().has_value();
        })) << "no tip";
        ASSERT_NO_FATAL_FAILURE(settleUnder());
        ASSERT_TRUE(popupOnScreen(look(), shown));

        const RECT before = windowRect(probe.hWnd());
        if (c.change == Change::Moved) {
            for (const std::vector<std::string>& step :
                 {std::vector<std::string>{"keydown", "alt", "mousedown", "1"},
                  {"mousemove", "--sync", std::to_string(x + 30), std::to_string(y + 20)},
                  {"mousemove", "--sync", std::to_string(x + 60), std::to_string(y + 40)},
                  {"mouseup", "1", "keyup", "alt"}}) {
                std::vector<std::string> command{"xdotool"};
                command.insert(command.end(), step.begin(), step.end());
                ASSERT_EQ(xtest::run(command, desktop().server.display()), 0);
                // openbox takes the pointer for its drag once it has seen the press and a move;
                // twm answers nothing else until the drag ends.
                if (GetParam() == Manager::Openbox) {
                    ASSERT_TRUE(look().syncWithWindowManager());
                }
            }
            ASSERT_NO_FATAL_FAILURE(settleUnder());
            ASSERT_TRUE(pumpUntil([&] { return windowRect(probe.hWnd()).left != before.left; }))
                << "not moved";
        } else if (c.change == Change::Minimised) {
            askToMinimise(look(), shown);
            ASSERT_TRUE(pumpUntil([&] { return wmState(look(), shown) == IconicState; })) << "not minimised";
        } else {
            askToMaximise(look(), shown);
            ASSERT_TRUE(pumpUntil([&] { return windowRect(probe.hWnd()) != before; })) << "not maximised";
        }
        ASSERT_NO_FATAL_FAILURE(settleUnder());
        EXPECT_FALSE(platform::forms::shownToolTip()) << "the tip stayed";
        EXPECT_FALSE(popupOnScreen(look(), shown)) << "the tip stays on the screen";
        if (c.change == Change::Minimised) {
            EXPECT_EQ(wmState(look(), shown), IconicState) << "shown again";
        }
        probe.Unload();
        ASSERT_NO_FATAL_FAILURE(settleUnder());
    }
}

// The ink of the title bar the window manager draws over a window: per row, the pixels that
// differ from the row's most common colour (its background), all rows added up.
long titleBarInk(XClient& look, Window window) {
    const auto extents = look.longs(window, "_NET_FRAME_EXTENTS", XA_CARDINAL);
    const auto inside = look.screenRect(window);
    if (extents.size() != 4 || extents[2] <= 2 || !inside) return -1;
    const int left = (*inside)[0] - static_cast<int>(extents[0]);
    const int width = (*inside)[2] - (*inside)[0] + static_cast<int>(extents[0] + extents[1]);
    const int top = (*inside)[1] - static_cast<int>(extents[2]);
    XImage* image = XGetImage(look.display(), look.root(), left, top, static_cast<unsigned>(width),
                              static_cast<unsigned>(extents[2]), AllPlanes, ZPixmap);
    if (!image) return -1;
    long ink = 0;
    for (int y = 0; y < image->height; ++y) {
        std::map<unsigned long, int> colours;
        for (int x = 0; x < image->width; ++x) ++colours[XGetPixel(image, x, y)];
        int background = 0;
        for (const auto& [colour, count] : colours) background = std::max(background, count);
        ink += image->width - background;
    }
    XDestroyImage(image);
    return ink;
}

// Shows a message box over the main window and measures its title bar's ink once the box is the
// active window (drawn as the active one), then answers it with Return.
long titleInkOfMessageBox(const std::string& display, Window main, const std::string& prompt) {
    std::atomic<long> ink{-1};
    std::thread operatorAtTheKeyboard([&] {
        XClient other(display);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline) {
            const auto active = other.windowProperty(other.root(), "_NET_ACTIVE_WINDOW");
            if (active && *active != main && *active != 0 && other.windowClass(*active) == other.windowClass(main)) {
                other.syncWithWindowManager();  // it has drawn the frame as the active one's
                ink = titleBarInk(other, *active);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        pressWhenActive(display, main, "Return");
    });
    platform::forms::MsgBox(prompt, platform::forms::vbOKOnly | platform::forms::vbExclamation, "Lantrix");
    operatorAtTheKeyboard.join();
    return ink;
}

// A message box is wide enough for its title in the window manager's title bar: the title of a
// box with a short prompt shows as whole as on a box with a long one.
TEST_F(WindowManagerTest, AMessageBoxShowsItsWholeTitle) {
    startMaximised();
    const Window main = xwindowOf(form.hWnd());
    const std::string display = desktop().server.display();
    const long wide = titleInkOfMessageBox(display, main,
                                           "A prompt long enough to make the box far wider than its title needs");
    const long narrow = titleInkOfMessageBox(display, main, "Erro");
    ASSERT_GT(wide, 0);
    EXPECT_GE(narrow, wide * 9 / 10) << "the title is cut on the narrow box (" << narrow << " against " << wide << ")";
}

// Two moves of a managed window before the window manager has answered the first: its late
// report of the first place is not asked back as a move (that answer and the next report would
// chase each other for ever), and the window ends where the program put it last.
TEST_F(WindowManagerTest, TwoQuickMovesEndWhereTheProgramPutTheWindowLast) {
    startMaximised();
    frmStatus& panel = formularioEstado();
    panel.janelaPrincipal = &form;
    panel.Load();
    panel.Show(platform::forms::vbModeless, &form);
    ASSERT_TRUE(pumpUntil([&] { return x11().isMapped(panel.hWnd()); }));
    settle();
    const Window dropDown = xwindowOf(panel.hWnd());
    XSelectInput(look().display(), dropDown, StructureNotifyMask);

    MoveWindow(panel.hWnd(), 100, 100, 651, 95, TRUE);
    MoveWindow(panel.hWnd(), 200, 150, 651, 95, TRUE);
    settle();
    settle();
    XEvent event;
    while (XCheckWindowEvent(look().display(), dropDown, StructureNotifyMask, &event)) {
    }
    settle();
    int moves = 0;
    while (XCheckWindowEvent(look().display(), dropDown, StructureNotifyMask, &event))
        moves += event.type == ConfigureNotify;
    EXPECT_EQ(moves, 0) << "the window manager is idle";
    EXPECT_EQ(look().screenRect(dropDown), (std::vector<int>{200, 150, 851, 245}));
    const RECT rect = windowRect(panel.hWnd());
    EXPECT_EQ((std::vector<int>{rect.left, rect.top, rect.right, rect.bottom}), (std::vector<int>{200, 150, 851, 245}));
    panel.Unload();
}

// openbox ended for a test, and started again by startIn on a thread of its own, as a window
// manager that starts beside the program, while the test goes on. The one started is the
// desktop's for the program's later tests (another one is, should it not have started).
class LateWindowManager {
public:
    // Ready once the server has let go of the ended openbox.
    LateWindowManager() {
        desktop().wm.reset();
        awaitTheScreenLetGo();
    }
    ~LateWindowManager() {
        if (starter_.joinable()) starter_.join();
        if (started_ && started_->running())
            desktop().wm = std::move(started_);
        else
            desktop().wm = std::make_unique<xtest::Openbox>(desktop().server.display());
    }
    LateWindowManager(const LateWindowManager&) = delete;
    LateWindowManager& operator=(const LateWindowManager&) = delete;

    // openbox starts `delay` from now.
    void startIn(std::chrono::milliseconds delay) {
        starter_ = std::thread([this, delay, display = desktop().server.display()] {
            std::this_thread::sleep_for(delay);
            started_ = std::make_unique<xtest::Openbox>(display);
            done_ = true;
        });
    }
    // Whether openbox answers requests; false until it does (or gave up starting).
    bool running() const { return done_ && started_->running(); }
    bool done() const { return done_; }

private:
    std::thread starter_;
    std::unique_ptr<xtest::Openbox> started_;
    std::atomic<bool> done_{false};
};

// Whether the X server shows the whole drawing of `picture` (the box around its pixels that are
// not transparent) inside `xwindow`, somewhere, painted over `background` (a bounded wait: what
// the program drew may still be on its way).
bool showsWholePicture(XClient& look, Window xwindow, const platform::Ref<platform::IPictureDisp>& picture,
                       COLORREF background) {
    if (!picture) return false;
    const auto bitmap = platform::gdi::findBitmap(reinterpret_cast<HBITMAP>(picture->Handle()));
    if (!bitmap) return false;
    // What each pixel shows over the background (the store's pixels are premultiplied).
    const std::uint32_t under = platform::gdi::pixelFromColor(background);
    std::vector<std::vector<std::uint32_t>> rows;
    int left = bitmap->width(), top = bitmap->height(), right = -1, bottom = -1, anchorX = -1, anchorY = -1;
    {
        platform::gdi::PixelAccess access(*bitmap, false);
        for (int y = 0; y < bitmap->height(); ++y) {
            rows.emplace_back();
            for (int x = 0; x < bitmap->width(); ++x) {
                const std::uint32_t p = bitmap->row(y)[x], alpha = p >> 24;
                std::uint32_t shown = 0;
                for (const int shift : {0, 8, 16}) {
                    const std::uint32_t below = (((under >> shift) & 0xFF) * (255 - alpha) + 127) / 255;
                    shown |= std::min<std::uint32_t>(((p >> shift) & 0xFF) + below, 255) << shift;
                }
                rows.back().push_back(shown);
                if (alpha == 0) continue;
                if (alpha == 255 && anchorY < 0) anchorX = x, anchorY = y;
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
        }
    }
    if (anchorY < 0) return false;
    const auto near = [](std::uint32_t a, std::uint32_t b) {
        const auto channel = [](std::uint32_t p, int shift) { return static_cast<int>((p >> shift) & 0xFF); };
        for (const int shift : {0, 8, 16})
            if (std::abs(channel(a, shift) - channel(b, shift)) > 2) return false;
        return true;
    };
    const auto drawnAt = [&](XImage* image, int atX, int atY) {
        for (int y = top; y <= bottom; ++y)
            for (int x = left; x <= right; ++x)
                if (!near(static_cast<std::uint32_t>(XGetPixel(image, atX + x, atY + y)),
                          rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)]))
                    return false;
        return true;
    };
    const std::uint32_t anchor = rows[static_cast<std::size_t>(anchorY)][static_cast<std::size_t>(anchorX)];
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    do {
        XSync(look.display(), False);
        XWindowAttributes attributes{};
        XGetWindowAttributes(look.display(), xwindow, &attributes);
        XImage* image = XGetImage(look.display(), xwindow, 0, 0, static_cast<unsigned>(attributes.width),
                                  static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
        bool found = false;
        // Each place of the picture with all its drawing inside the window, tried where its
        // first opaque pixel shows.
        for (int atY = -top; image && !found && atY + bottom < image->height; ++atY)
            for (int atX = -left; !found && atX + right < image->width; ++atX)
                found = (XGetPixel(image, atX + anchorX, atY + anchorY) & 0xFFFFFF) == anchor &&
                        drawnAt(image, atX, atY);
        if (image) XDestroyImage(image);
        if (found) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (std::chrono::steady_clock::now() < giveUp);
    return false;
}

// The window manager takes the main window that shows maximised, running before the program or
// starting a moment after it (0 to 500 ms: the window has shown and the deferred start-up has
// painted the background picture for the screen it filled): it maximises the window below its
// title bar, the status bar with "Exit" and the countdown inside the screen, and the background
// picture shows whole, fitted to the size the window manager gave. (The case's number is the
// time openbox starts after the program; -1: it runs before.)
class TheMainWindowTakenByAWindowManager : public WindowManagerTest,
                                           public ::testing::WithParamInterface<int> {};

TEST_P(TheMainWindowTakenByAWindowManager, IsMaximisedWithItsStatusBarAndPictureInSight) {
    std::optional<LateWindowManager> late;
    if (GetParam() >= 0) late.emplace().startIn(std::chrono::milliseconds(GetParam()));
    start();
    const Window main = xwindowOf(form.hWnd());
    ASSERT_NE(main, 0u);
    if (late) {
        ASSERT_TRUE(pumpUntil([&] { return late->done(); }));
        ASSERT_TRUE(late->running()) << "openbox did not start";
    }
    ASSERT_TRUE(pumpUntil([&] { return look().manages(main); })) << "openbox does not manage the main window";
    settle();
    settle();

    const auto state = look().atomNames(main, "_NET_WM_STATE");
    EXPECT_TRUE(has(state, "_NET_WM_STATE_MAXIMIZED_VERT") && has(state, "_NET_WM_STATE_MAXIMIZED_HORZ"))
        << "the window manager maximised it";
    const auto shown = look().screenRect(main);
    ASSERT_TRUE(shown);
    const RECT rect = windowRect(form.hWnd());
    EXPECT_EQ((std::vector<int>{rect.left, rect.top, rect.right, rect.bottom}), *shown);
    EXPECT_GT(rect.top, 0) << "the title bar is above it";
    EXPECT_LE(rect.bottom, kScreenHeight);
    EXPECT_LE(rect.right, kScreenWidth);
    const RECT bar = windowRect(form.cmdBar(1).hWnd());
    EXPECT_EQ(bar.bottom, rect.bottom) << "the status bar is docked at the bottom";
    EXPECT_LE(bar.top + (form.lblNextReading.Top() + form.lblNextReading.Height()) / 15.0, kScreenHeight)
        << "the countdown line is below the screen";

    platform::pumpUntilPainted();
    x11().hasPendingEvents();  // sends what waits
    COLORREF canvas = 0;
    OleTranslateColor(form.imgImagemFundo.BackColor(), nullptr, &canvas);
    EXPECT_TRUE(showsWholePicture(look(), main, form.imgImagemTemp.Picture(), canvas))
        << "the background picture is cut";
}

std::string openboxStart(const ::testing::TestParamInfo<int>& info) {
    if (info.param < 0) return "BeforeTheProgram";
    return std::to_string(info.param) + "msAfterTheProgram";
}
INSTANTIATE_TEST_SUITE_P(OpenboxStarted, TheMainWindowTakenByAWindowManager,
                         ::testing::Values(-1, 0, 60, 250, 500), openboxStart);

// The error dialog of a missing icon library, laid out by a guess of its frame while no window
// manager runs, takes the height it should have by the frame that openbox reports once it
// starts and frames it.
TEST_F(WindowManagerTest, TheErrorDialogTakesItsHeightByTheFrameOfAWindowManagerThatStartsAfterIt) {
    LateWindowManager late;
    noLibraries_.emplace(folder.path());
    installErrorReporter();
    start();
    ASSERT_TRUE(FormEstaActivo("frmErro"));
    frmErro& dialog = formularioErro();
    ASSERT_TRUE(pumpUntil([&] { return x11().isMapped(dialog.hWnd()); }));
    const RECT guessed = windowRect(dialog.hWnd());

    late.startIn(std::chrono::milliseconds(0));
    ASSERT_TRUE(pumpUntil([&] { return late.done(); }));
    ASSERT_TRUE(late.running()) << "openbox did not start";
    const Window shown = xwindowOf(dialog.hWnd());
    ASSERT_TRUE(pumpUntil([&] { return look().longs(shown, "_NET_FRAME_EXTENTS", XA_CARDINAL).size() == 4; }))
        << "openbox does not frame the dialog";
    settle();
    settle();
    const auto extents = look().longs(shown, "_NET_FRAME_EXTENTS", XA_CARDINAL);
    const auto inside = look().screenRect(shown);
    ASSERT_EQ(extents.size(), 4u);
    ASSERT_TRUE(inside);
    constexpr int kFolded = 2310 / 15;
    const int expected =
        std::min<int>(kFolded - static_cast<int>(extents[2] + extents[3]), dialog.lblDetalhe.pixelRect().top);
    ASSERT_NE(guessed.bottom - guessed.top, expected) << "the guess was openbox's frame";
    EXPECT_EQ((*inside)[3] - (*inside)[1], expected);
    const RECT rect = windowRect(dialog.hWnd());
    EXPECT_EQ(rect.bottom - rect.top, expected);
    dialog.Unload();
}

// openbox started a moment after the program (120 ms) takes its windows over and, as it starts,
// gives none of them the focus: the window that had it becomes the active window again, the main
// window or, started without the icon library, the error dialog. The dialog then stays centred
// over the maximised main window as openbox's frame makes it shorter, and Return answers it.
struct LateStart {
    const char* name;
    bool withoutIconLibrary;
    friend void PrintTo(const LateStart& start, std::ostream* out) { *out << start.name; }
};

class AWindowManagerStartingAfterTheProgram : public WindowManagerTest,
                                              public ::testing::WithParamInterface<LateStart> {};

TEST_P(AWindowManagerStartingAfterTheProgram, MakesTheWindowThatHadTheFocusActive) {
    LateWindowManager late;
    if (GetParam().withoutIconLibrary) {
        noLibraries_.emplace(folder.path());
        installErrorReporter();
    }
    late.startIn(std::chrono::milliseconds(120));
    start();
    if (GetParam().withoutIconLibrary) {
        ASSERT_TRUE(FormEstaActivo("frmErro"));
    }
    const HWND focused = GetParam().withoutIconLibrary ? formularioErro().hWnd() : form.hWnd();
    EXPECT_EQ(GetActiveWindow(), focused);
    ASSERT_TRUE(pumpUntil([&] { return late.done(); }));
    ASSERT_TRUE(late.running()) << "openbox did not start";
    const Window main = xwindowOf(form.hWnd()), shown = xwindowOf(focused);
    ASSERT_TRUE(pumpUntil([&] { return look().longs(shown, "_NET_FRAME_EXTENTS", XA_CARDINAL).size() == 4; }))
        << "openbox does not frame the window";
    EXPECT_TRUE(pumpUntil([&] { return look().windowProperty(look().root(), "_NET_ACTIVE_WINDOW") == shown; }))
        << "no window of the program is active";
    settle();
    settle();
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(look().display(), &focus, &revert);
    EXPECT_EQ(focus, shown) << "the keyboard is elsewhere";
    EXPECT_EQ(GetActiveWindow(), focused);
    ASSERT_TRUE(has(look().atomNames(main, "_NET_WM_STATE"), "_NET_WM_STATE_MAXIMIZED_VERT"));
    if (!GetParam().withoutIconLibrary) return;
    EXPECT_TRUE(centredOver(look(), main, shown));
    ASSERT_EQ(xtest::run({"xdotool", "key", "Return"}, desktop().server.display()), 0);
    EXPECT_TRUE(pumpUntil([&] { return !FormEstaActivo("frmErro"); })) << "Return does not answer the dialog";
    if (FormEstaActivo("frmErro")) formularioErro().Unload();
}

INSTANTIATE_TEST_SUITE_P(Windows, AWindowManagerStartingAfterTheProgram,
                         ::testing::Values(LateStart{"TheMainWindow", false}, LateStart{"TheErrorDialog", true}),
                         [](const ::testing::TestParamInfo<LateStart>& info) { return std::string(info.param.name); });

// The background picture that the deferred start-up painted is painted again when the window
// manager first takes the main window, for the size it gives, and never after: the operator
// drags the splitter, which leaves the picture where it is, and a window manager that replaces
// openbox (and takes the window over again) leaves it there too.
TEST_F(WindowManagerTest, TheStartUpPictureIsPaintedAgainAtTheFirstTakeOverOnly) {
    startMaximised();
    settle();
    const RECT splitter = form.picResize.pixelRect();
    POINT grip{(splitter.left + splitter.right) / 2, (splitter.top + splitter.bottom) / 2};
    ClientToScreen(form.hWnd(), &grip);
    const std::string display = desktop().server.display();
    ASSERT_EQ(xtest::run({"xdotool", "mousemove", "--sync", std::to_string(grip.x), std::to_string(grip.y), "mousedown",
                          "1", "mousemove", "--sync", std::to_string(grip.x - 150), std::to_string(grip.y), "mouseup",
                          "1"},
                         display),
              0);
    const float canvasWidth = form.FramePrincipal.Width();
    ASSERT_TRUE(pumpUntil([&] { return form.FramePrincipal.Width() < canvasWidth; })) << "the splitter did not move";
    settle();
    const auto before = platform::display::renderWindow(form.imgImagemFundo.hWnd());

    {
        LateWindowManager replacing;
        replacing.startIn(std::chrono::milliseconds(0));
        ASSERT_TRUE(pumpUntil([&] { return replacing.done(); }));
        ASSERT_TRUE(replacing.running()) << "openbox did not start";
    }
    const Window main = xwindowOf(form.hWnd());
    ASSERT_TRUE(pumpUntil([&] { return look().manages(main); })) << "the new window manager does not manage the main window";
    settle();
    settle();
    ASSERT_TRUE(has(look().atomNames(main, "_NET_WM_STATE"), "_NET_WM_STATE_MAXIMIZED_VERT"));
    const auto after = platform::display::renderWindow(form.imgImagemFundo.hWnd());
    ASSERT_EQ(after.width, before.width);
    ASSERT_EQ(after.height, before.height);
    EXPECT_TRUE(after.pixels == before.pixels) << "the picture was painted again";
}

}  // namespace
}  // namespace lantrix
