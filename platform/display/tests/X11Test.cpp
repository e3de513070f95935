// The X11 backend against a real X server: a test Xvfb on a free display, xdotool as the
// operator's mouse and ImageMagick's `import` as the screenshot, the test's own X connection
// looking at the windows' properties. Skipped when Xvfb is missing. (Under a window manager:
// mainwindow/tests/WindowManagerTest.cpp.)
#include "DisplayTestSupport.h"
#include "MinimalWindowManager.h"
#include "OpenboxSession.h"
#include "XvfbServer.h"

#include "platform/display/Display.h"
#include "platform/display/X11Backend.h"
#include "platform/display/X11WindowManager.h"
#include "platform/runtime/tests/TempFolder.h"
#include "platform/win/Cursor.h"
#include "platform/win/DesktopFrame.h"
#include "platform/win/DisplayBackend.h"
#include "platform/win/PrivateMessages.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using namespace displaytest;
namespace driver = platform::display;

using xtest::onPath;
using xtest::run;
using xtest::Xvfb;

// The test Xvfb that is the display of the whole test program (the display is chosen once per
// process), and the test's own connection to look at its windows. Each test leaves the server as
// it found it: its windows gone, no window manager running.
class X11DisplayOnXvfb : public ::testing::Test {
protected:
    void SetUp() override {
        if (auto reason = xtest::missingPrograms({"Xvfb"})) GTEST_SKIP() << *reason;
        ASSERT_FALSE(display().empty()) << "Xvfb did not start";
        look.emplace(display());
        ASSERT_TRUE(look->connected());
    }
    static const std::string& display() { return xtest::sharedDisplay(); }

    std::optional<xtest::XClient> look;
};

TEST(X11Display, RealWindowTakesAClickAndLooksLikeItsOwnRender) {
    if (!onPath("Xvfb")) GTEST_SKIP() << "Xvfb is not installed (scripts/setup.sh installs xvfb): no real display test";
    if (!onPath("xdotool") || !onPath("import"))
        GTEST_SKIP() << "xdotool or ImageMagick's import is not installed (scripts/setup.sh installs them)";
    const std::string& display = xtest::sharedDisplay();
    ASSERT_FALSE(display.empty()) << "Xvfb did not start";

    Panels panels;
    HWND top = panels.create(RGB(255, 255, 255), RECT{50, 40, 250, 190}, nullptr, WS_POPUP | WS_VISIBLE | WS_BORDER);
    HWND left = panels.create(RGB(0, 128, 255), RECT{10, 10, 90, 90}, top);
    HWND right = panels.create(RGB(255, 128, 0), RECT{100, 10, 190, 90}, top, WS_VISIBLE, WS_EX_CLIENTEDGE);
    // Text drawn by the parent, so the screenshot also compares glyphs.
    panels.react = [&](HWND hwnd, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (hwnd != top || message != WM_PAINT) return std::nullopt;
        PAINTSTRUCT ps;
        HDC hdc = BeginPaint(hwnd, &ps);
        RECT client;
        GetClientRect(hwnd, &client);
        FillRect(hdc, &client, reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        RECT text{10, 100, 190, 140};
        DrawTextW(hdc, u"Lantrix \u00E9 X11", -1, &text, DT_LEFT);
        EndPaint(hwnd, &ps);
        return 0;
    };
    InvalidateRect(top, nullptr, TRUE);
    ASSERT_EQ(driver::backendName(), "x11");
    auto* x11 = dynamic_cast<driver::X11Backend*>(&platform::displayBackend());
    ASSERT_NE(x11, nullptr);
    const auto waitFor = [](const std::function<bool()>& done) {
        return platform::MessageLoop::pumpUntil(done, std::chrono::seconds(10)) ==
               platform::MessageLoop::WaitResult::Done;
    };
    ASSERT_TRUE(waitFor([&] { return x11->isMapped(top); }));
    platform::pumpUntilIdle();

    // xdotool moves the real pointer and clicks: the child under it gets the click in its
    // client coordinates.
    POINT target{30, 20};
    ClientToScreen(right, &target);
    ASSERT_EQ(run({"xdotool", "mousemove", "--sync", std::to_string(target.x), std::to_string(target.y), "click",
                   "1"},
                  display),
              0);
    ASSERT_TRUE(waitFor([&] { return !panels.of(WM_LBUTTONUP).empty(); }));
    const auto downs = panels.of(WM_LBUTTONDOWN);
    ASSERT_EQ(downs.size(), 1u);
    EXPECT_EQ(downs[0].hwnd, right);
    EXPECT_EQ(clientPointOf(downs[0].lParam), (POINT{30, 20}));
    EXPECT_NE(downs[0].hwnd, left);

    // The desktop moving the window is a move of the window.
    const std::string xid = std::to_string(x11->xWindowOf(top));
    ASSERT_EQ(run({"xdotool", "windowmove", "--sync", xid, "70", "60"}, display), 0);
    RECT moved{};
    ASSERT_TRUE(waitFor([&] { return GetWindowRect(top, &moved) && moved.left == 70 && moved.top == 60; }));
    EXPECT_EQ(moved.right - moved.left, 200);
    EXPECT_EQ(panels.of(WM_MOVE).back().hwnd, top);

    // Keys typed on the real keyboard reach the focus window as key and character messages.
    SetFocus(left);
    ASSERT_EQ(run({"xdotool", "type", "--delay", "0", "aB"}, display), 0);
    ASSERT_TRUE(waitFor([&] { return panels.of(WM_CHAR).size() >= 2; }));
    std::u16string typed;
    for (const auto& c : panels.of(WM_CHAR)) {
        EXPECT_EQ(c.hwnd, left);
        typed += static_cast<char16_t>(c.wParam);
    }
    EXPECT_EQ(typed, u"aB");
    EXPECT_FALSE(panels.of(WM_KEYDOWN).empty());
    EXPECT_EQ(panels.of(WM_KEYDOWN).front().wParam, static_cast<WPARAM>('A'));

    // Pointer grabs, cursors, icons and shapes reach the server without upsetting the window.
    RECT canvas;
    GetWindowRect(left, &canvas);
    ClipCursor(&canvas);
    SetCapture(left);
    SetCursor(LoadCursorW(nullptr, IDC_SIZEWE));
    HBITMAP mask = CreateBitmap(16, 16, 1, 1, nullptr);
    HBITMAP color = CreateBitmap(16, 16, 1, 32, nullptr);
    ICONINFO info;
    info.fIcon = FALSE;
    info.xHotspot = 8;
    info.yHotspot = 8;
    info.hbmMask = mask;
    info.hbmColor = color;
    HICON picture = CreateIconIndirect(&info);
    SetCursor(reinterpret_cast<HCURSOR>(picture));
    SendMessageW(top, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(picture));
    HWND shaped = CreateWindowExW(WS_EX_TOPMOST | WS_EX_NOACTIVATE, u"Panel", u"", WS_POPUP, 400, 300, 60, 60, top,
                                  nullptr, nullptr, nullptr);
    SetWindowRgn(shaped, CreateRectRgn(0, 0, 30, 30), TRUE);
    ShowWindow(shaped, SW_SHOWNA);
    ReleaseCapture();
    ClipCursor(nullptr);
    SetCursor(LoadCursorW(nullptr, IDC_ARROW));
    DestroyWindow(shaped);
    platform::pumpUntilIdle();

    // The screenshot of the X window equals the window's own render, once the frame that
    // paints what DestroyWindow uncovered has come.
    platform::pumpUntilPainted();
    x11->hasPendingEvents();  // sends what waits
    const platform::testing::TempFolder folder;
    const std::string path = folder.file("shot.png");
    ASSERT_EQ(run({"import", "-window", std::to_string(x11->xWindowOf(top)), "png:" + path}, display), 0);
    const auto shot = driver::readPng(path);
    const auto own = driver::renderWindow(top);
    ASSERT_EQ(shot.width, own.width);
    ASSERT_EQ(shot.height, own.height);
    int different = 0;
    for (std::size_t i = 0; i < own.pixels.size(); ++i) {
        const std::uint32_t a = own.pixels[i], b = shot.pixels[i];
        for (int shift : {0, 8, 16})
            if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > 2) {
                ++different;
                break;
            }
    }
    EXPECT_LE(different, static_cast<int>(own.pixels.size() / 200)) << "pixels that differ beyond the tolerance";
    DestroyWindow(top);
    DestroyIcon(picture);
    DeleteObject(mask);
    DeleteObject(color);
}

// Without a window manager the window system places its windows itself: a maximised window
// covers the screen, an owned window is transient for its owner and keeps out of the task bar,
// and every window carries the program's WM_CLASS.
TEST_F(X11DisplayOnXvfb, WithoutAWindowManagerWindowsGoWhereTheProgramPutsThem) {
    ASSERT_EQ(look->windowManagerCheck(), 0u);

    Panels panels;
    HWND main = panels.create(RGB(255, 255, 255), RECT{50, 40, 250, 190}, nullptr, WS_CAPTION | WS_THICKFRAME);
    HWND owned = panels.create(RGB(0, 128, 255), RECT{60, 60, 160, 100}, nullptr, WS_POPUP);
    SetWindowLongPtrW(owned, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(main));  // owned after it was made
    ShowWindow(main, SW_SHOWMAXIMIZED);
    ShowWindow(owned, SW_SHOWNA);
    auto* x11 = dynamic_cast<driver::X11Backend*>(&platform::displayBackend());
    ASSERT_NE(x11, nullptr);
    ASSERT_TRUE(xtest::waitFor([&] { return x11->isMapped(main) && x11->isMapped(owned); }));
    platform::pumpUntilIdle();

    const Window mainWindow = static_cast<Window>(x11->xWindowOf(main));
    const Window ownedWindow = static_cast<Window>(x11->xWindowOf(owned));
    EXPECT_EQ(look->screenRect(mainWindow), (std::vector<int>{0, 0, 640, 480}));
    RECT rect{};
    GetWindowRect(main, &rect);
    EXPECT_EQ(rect, (RECT{0, 0, 640, 480}));
    EXPECT_EQ(look->transientFor(ownedWindow), mainWindow);
    const auto states = look->atomNames(ownedWindow, "_NET_WM_STATE");
    EXPECT_NE(std::find(states.begin(), states.end(), "_NET_WM_STATE_SKIP_TASKBAR"), states.end());
    EXPECT_EQ(look->screenRect(ownedWindow), (std::vector<int>{60, 60, 160, 100}));
    const auto [name, className] = driver::X11WindowManager::programClass();
    EXPECT_EQ(look->windowClass(mainWindow), name + "/" + className);
    EXPECT_EQ(look->windowClass(ownedWindow), name + "/" + className);
    DestroyWindow(owned);
    DestroyWindow(main);
}

// A window manager that frames no window (the test's own connection here, holding the root's
// substructure) places a window as it is asked to show it, before it maps it: the window
// system knows the window where the window manager put it.
TEST_F(X11DisplayOnXvfb, AWindowManagerThatFramesNoWindowPlacesTheWindowItShows) {
    Display* wm = look->display();
    XSelectInput(wm, look->root(), SubstructureRedirectMask);
    XSync(wm, False);
    Panels panels;
    HWND window = panels.create(RGB(255, 255, 255), RECT{50, 40, 250, 190}, nullptr, WS_CAPTION | WS_SYSMENU);
    ShowWindow(window, SW_SHOW);
    auto* x11 = dynamic_cast<driver::X11Backend*>(&platform::displayBackend());
    ASSERT_NE(x11, nullptr);
    const Window xwindow = static_cast<Window>(x11->xWindowOf(window));
    bool placed = false;
    ASSERT_TRUE(xtest::waitFor([&] {
        while (!placed && XPending(wm) > 0) {
            XEvent event;
            XNextEvent(wm, &event);
            if (event.type != MapRequest || event.xmaprequest.window != xwindow) continue;
            XMoveWindow(wm, xwindow, 300, 200);
            XMapWindow(wm, xwindow);
            XFlush(wm);
            placed = true;
        }
        return placed && x11->isMapped(window);
    })) << "the window was not shown";
    platform::pumpUntilIdle();
    EXPECT_EQ(look->screenRect(xwindow), (std::vector<int>{300, 200, 500, 350}));
    RECT rect{};
    GetWindowRect(window, &rect);
    EXPECT_EQ(rect, (RECT{300, 200, 500, 350}));
    DestroyWindow(window);
    XSelectInput(wm, look->root(), NoEventMask);
    XSync(wm, False);
}

// The server shows the window's own render whether its pixels go through memory shared with
// the server or with XPutImage: each way repaints a window that the test blacked out first.
TEST_F(X11DisplayOnXvfb, SharedMemoryAndPlainImagesShowTheSamePixels) {
    Panels panels;
    HWND top = panels.create(RGB(250, 240, 230), RECT{20, 20, 220, 170}, nullptr, WS_POPUP | WS_VISIBLE | WS_BORDER);
    panels.create(RGB(0, 128, 255), RECT{10, 10, 90, 90}, top);
    panels.create(RGB(255, 128, 0), RECT{100, 30, 190, 140}, top, WS_VISIBLE, WS_EX_CLIENTEDGE);
    auto* x11 = dynamic_cast<driver::X11Backend*>(&platform::displayBackend());
    ASSERT_NE(x11, nullptr);
    ASSERT_TRUE(xtest::waitFor([&] { return x11->isMapped(top); }));
    EXPECT_TRUE(x11->usesSharedMemory()) << "Xvfb offers MIT-SHM";
    const Window xwindow = x11->xWindowOf(top);
    const auto own = driver::renderWindow(top);
    const auto differentPixels = [&] {
        XSync(look->display(), False);
        XImage* image = XGetImage(look->display(), xwindow, 0, 0, static_cast<unsigned>(own.width),
                                  static_cast<unsigned>(own.height), AllPlanes, ZPixmap);
        if (!image) return own.width * own.height;
        int different = 0;
        for (int y = 0; y < own.height; ++y)
            for (int x = 0; x < own.width; ++x)
                if ((XGetPixel(image, x, y) & 0xFFFFFF) != own.pixels[static_cast<std::size_t>(y * own.width + x)])
                    ++different;
        XDestroyImage(image);
        return different;
    };
    GC black = XCreateGC(look->display(), xwindow, 0, nullptr);
    for (const bool shared : {true, false}) {
        SCOPED_TRACE(shared ? "shared memory" : "XPutImage");
        EXPECT_EQ(x11->useSharedMemory(shared), shared);
        XFillRectangle(look->display(), xwindow, black, 0, 0, static_cast<unsigned>(own.width),
                       static_cast<unsigned>(own.height));
        EXPECT_GT(differentPixels(), own.width * own.height / 2) << "the window is blacked out";
        RedrawWindow(top, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
        x11->hasPendingEvents();  // sends what waits
        // The server takes the program's requests and the test's own in no set order: a large
        // image may still be arriving when the test first looks.
        int different = -1;
        xtest::waitFor([&] { return (different = differentPixels()) == 0; });
        EXPECT_EQ(different, 0);
    }
    XFreeGC(look->display(), black);
    DestroyWindow(top);
}

// The cases that start openbox on the test Xvfb, once the last one has gone (its check window
// goes with it), each with windows of its own.
class X11DisplayWithOpenbox : public X11DisplayOnXvfb {
protected:
    static constexpr std::chrono::seconds kHang{60};  // openbox may start slowly on a busy machine

    void SetUp() override {
        X11DisplayOnXvfb::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        if (auto reason = xtest::missingPrograms({"openbox"})) GTEST_SKIP() << *reason;
        x11 = dynamic_cast<driver::X11Backend*>(&platform::displayBackend());
        ASSERT_NE(x11, nullptr);
        ASSERT_TRUE(xtest::waitFor([&] { return look->windowManagerCheck() == 0; }, kHang))
            << "the last openbox is still there";
    }
    // A captioned window of the program, not shown yet.
    HWND captioned() { return panels.create(RGB(255, 255, 255), RECT{100, 100, 300, 250}, nullptr, WS_CAPTION | WS_SYSMENU); }
    Window xwindowOf(HWND window) const { return static_cast<Window>(x11->xWindowOf(window)); }
    // Starts openbox and returns the moment it has named its check window on the root, in the
    // middle of its start-up: its process, or 0 when it did not come that far.
    pid_t startOpenboxUntilNamed() {
        const pid_t wm = xtest::spawn({"openbox", "--sm-disable"}, display());
        const auto started = std::chrono::steady_clock::now();
        while (wm && look->windowManagerCheck() == 0 && std::chrono::steady_clock::now() - started < kHang)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (wm && look->windowManagerCheck() != 0) return wm;
        xtest::stop(wm);
        return 0;
    }

    driver::X11Backend* x11 = nullptr;
    Panels panels;
};

// openbox, while it starts, reads what reaches it and then leaves it unhandled until more comes,
// and on a busy machine it may take seconds to start at all. A window shown in that moment still
// shows: the program asks again. Asked for the frame of a window not shown yet, the program waits
// for openbox's answer, asking again meanwhile, and takes the frame foretold, or, when none came
// in its wait, a guess; the window, shown, is then told the frame openbox reports as it frames
// it, and the program knows that frame. Each trial starts openbox afresh and acts the moment
// openbox has named its check window on the root, in the middle of its start-up; the test's own
// connections only look, they send openbox nothing. The waits are limits against a hang.
TEST_F(X11DisplayWithOpenbox, AWindowManagerThatIsStartingShowsTheWindowAndGivesItsFrame) {
    const auto within = [&](const std::function<bool()>& done) { return xtest::waitFor(done, kHang); };
    for (int trial = 0; trial < 16; ++trial) {
        const bool askFrame = trial % 2 == 1;
        SCOPED_TRACE(std::string(askFrame ? "the frame, trial " : "shown, trial ") + std::to_string(trial));
        // The server has let go of the last trial's openbox (its check window goes with it).
        ASSERT_TRUE(within([&] { return look->windowManagerCheck() == 0; })) << "the last openbox is still there";
        HWND window = captioned();
        const Window xwindow = xwindowOf(window);
        xtest::FrameQuestions questions(display());
        const pid_t wm = startOpenboxUntilNamed();
        ASSERT_NE(wm, 0) << "openbox did not start";
        platform::DesktopFrame foretold{};
        int asked = 0;
        if (askFrame) {
            foretold = platform::desktopFrameOf(window);
            asked = questions.about(xwindow);
        }
        ShowWindow(window, SW_SHOW);
        EXPECT_TRUE(within([&] { return look->viewable(xwindow); })) << "the window does not show";
        if (askFrame) {
            std::vector<long> drawn;
            EXPECT_TRUE(within([&] {
                drawn = look->longs(xwindow, "_NET_FRAME_EXTENTS", XA_CARDINAL);
                return drawn.size() == 4;
            })) << "openbox does not frame the window";
            if (std::vector<long>{foretold.left, foretold.right, foretold.top, foretold.bottom} != drawn) {
                EXPECT_GE(asked, 2) << "the program guessed without asking again while it waited";
                EXPECT_TRUE(within([&] { return !panels.of(platform::kDesktopFrameKnownMessage).empty(); }))
                    << "the window is not told the frame that came after the guess";
            }
            const platform::DesktopFrame known = platform::desktopFrameOf(window);
            EXPECT_EQ((std::vector<long>{known.left, known.right, known.top, known.bottom}), drawn)
                << "the program does not take the frame openbox reports";
        }
        DestroyWindow(window);
        xtest::stop(wm);
    }
}

// openbox held still in the middle of its start-up, as a busy machine holds it back, for longer
// than the program asks again for a window's map at its first pace: let go, it reads what came
// meanwhile and leaves it unhandled until more comes. The window shows all the same: the program
// goes on asking until openbox has handled the map.
TEST_F(X11DisplayWithOpenbox, AWindowManagerHeldStillAsItStartsShowsTheWindowOnceLetGo) {
    HWND window = captioned();
    const Window xwindow = xwindowOf(window);
    const pid_t wm = startOpenboxUntilNamed();
    ASSERT_NE(wm, 0) << "openbox did not start";
    ::kill(wm, SIGSTOP);
    ShowWindow(window, SW_SHOW);
    // Held for 4 s, well past the program's first twenty asks, 100 ms apart.
    const auto letGo = std::chrono::steady_clock::now() + std::chrono::seconds(4);
    xtest::waitFor([&] { return std::chrono::steady_clock::now() >= letGo; });
    ::kill(wm, SIGCONT);
    EXPECT_TRUE(xtest::waitFor([&] { return look->viewable(xwindow); }, kHang)) << "the window does not show";
    DestroyWindow(window);
    xtest::stop(wm);
}

// A window that openbox keeps unmapped on purpose (it belongs on another desktop): once openbox
// has answered the question asked after the map, the program asks it nothing more.
TEST_F(X11DisplayWithOpenbox, AWindowTheWindowManagerKeepsUnmappedIsAskedAboutNoMore) {
    xtest::Openbox wm(display());
    ASSERT_TRUE(wm.running()) << "openbox did not start";
    HWND window = captioned();
    const Window xwindow = xwindowOf(window);
    const long elsewhere = 2;  // the third desktop of openbox's four
    XChangeProperty(look->display(), xwindow, look->atom("_NET_WM_DESKTOP"), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&elsewhere), 1);
    XSync(look->display(), False);
    xtest::FrameQuestions questions(display());
    ShowWindow(window, SW_SHOW);
    ASSERT_TRUE(xtest::waitFor([&] { return look->manages(xwindow); })) << "openbox does not manage the window";
    // The program's loop goes on for as long as it asks at its first pace, and as long again.
    for (int half = 0; half < 2; ++half) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(2500);
        xtest::waitFor([&] { return std::chrono::steady_clock::now() >= until; });
        if (half == 0) {
            EXPECT_GE(questions.about(None), 1) << "the program did not ask";
        }
    }
    EXPECT_FALSE(look->viewable(xwindow)) << "openbox shows the window of another desktop";
    EXPECT_EQ(questions.about(None), 0) << "the program goes on asking openbox, which has answered";
    DestroyWindow(window);
}

// A window manager learns that a window is maximised the one way it heeds: the window's
// _NET_WM_STATE, which it reads as it takes the window in (as the window maps under it, or as it
// starts after the window showed maximised or was maximised while no window manager ran), or the
// program's requests (sent as a manager that starts later frames the window, for one that does not
// announce itself, and as it announces itself, for one that frames no window). Each maximises the
// window, and the program takes the place it gives.
enum class Maximised { ShownUnderIt, ShownBeforeIt, AfterShowingBeforeIt };

struct Maximising {
    const char* name;
    xtest::MinimalWindowManager::Conduct conduct;
    Maximised when;
    friend void PrintTo(const Maximising& c, std::ostream* out) { *out << c.name; }
};

class AWindowManagerOfOneWay : public X11DisplayOnXvfb, public ::testing::WithParamInterface<Maximising> {};

TEST_P(AWindowManagerOfOneWay, MaximisesTheMaximisedWindow) {
    const Maximising& c = GetParam();
    ASSERT_EQ(look->windowManagerCheck(), 0u) << "a window manager runs already";
    auto* x11 = dynamic_cast<driver::X11Backend*>(&platform::displayBackend());
    ASSERT_NE(x11, nullptr);
    std::optional<xtest::MinimalWindowManager> wm;
    const auto startManager = [&] {
        wm.emplace(display(), c.conduct);
        return wm->running();
    };
    if (c.when == Maximised::ShownUnderIt) {
        ASSERT_TRUE(startManager()) << "the window manager did not take the screen";
    }
    Panels panels;
    HWND window = panels.create(RGB(255, 255, 255), RECT{50, 40, 250, 190}, nullptr,
                                WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MAXIMIZEBOX);
    const Window xwindow = static_cast<Window>(x11->xWindowOf(window));
    ShowWindow(window, c.when == Maximised::AfterShowingBeforeIt ? SW_SHOW : SW_SHOWMAXIMIZED);
    ASSERT_TRUE(xtest::waitFor([&] { return x11->isMapped(window); }));
    if (c.when == Maximised::AfterShowingBeforeIt) ShowWindow(window, SW_MAXIMIZE);
    platform::pumpUntilIdle();
    x11->hasPendingEvents();  // sends what waits
    if (c.when != Maximised::ShownUnderIt) {
        ASSERT_TRUE(startManager()) << "the window manager did not take the screen";
    }

    const int top = c.conduct.frames ? xtest::MinimalWindowManager::kTitle : 0;
    const RECT given{0, top, 640, 480};
    RECT rect{};
    EXPECT_TRUE(xtest::waitFor([&] { return wm->maximised(xwindow) && GetWindowRect(window, &rect) && rect == given; }))
        << (wm->maximised(xwindow) ? "the program does not take the place it was given" : "the window is not maximised");
    EXPECT_TRUE(IsZoomed(window));
    DestroyWindow(window);
}

constexpr xtest::MinimalWindowManager::Conduct kReadingTheState{.readsState = true, .frames = true, .announces = true};

INSTANTIATE_TEST_SUITE_P(
    Managers, AWindowManagerOfOneWay,
    ::testing::Values(
        Maximising{"ReadingTheStateOfAWindowShownMaximisedUnderIt", kReadingTheState, Maximised::ShownUnderIt},
        Maximising{"ReadingTheStateOfAWindowShownMaximisedBeforeIt", kReadingTheState, Maximised::ShownBeforeIt},
        Maximising{"ReadingTheStateOfAWindowMaximisedBeforeIt", kReadingTheState, Maximised::AfterShowingBeforeIt},
        Maximising{"TakingRequestsAsItFramesWithoutAnnouncingItself", {.takesRequests = true, .frames = true},
                   Maximised::ShownBeforeIt},
        Maximising{"TakingRequestsAsItAnnouncesItselfWithoutFrames", {.takesRequests = true, .announces = true},
                   Maximised::ShownBeforeIt}),
    [](const ::testing::TestParamInfo<Maximising>& info) { return std::string(info.param.name); });

// What the tests' own programs do: a server that does not start is started on another display,
// and the programs a test starts end with it, also held still (SIGSTOP, as the window tests hold
// openbox) and also when the test is killed.
namespace {

// Whether process `pid` has ended: gone, or a zombie not reaped yet.
bool ended(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    const std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos || close + 2 >= text.size()) return true;
    return text[close + 2] == 'Z' || text[close + 2] == 'X';
}

bool endsWithin(pid_t pid, std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!ended(pid) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return ended(pid);
}

}  // namespace

// Another server listens on a display's socket without its lock file (the abstract socket, which
// Xvfb wants too): the Xvfb started there fails, and the next free display gets one that runs.
TEST(X11TestPeers, AServerThatDoesNotStartIsStartedOnAnotherDisplay) {
    if (auto reason = xtest::missingPrograms({"Xvfb"})) GTEST_SKIP() << *reason;
    // A display far above those that tests take, free now.
    int number = 900;
    xtest::DisplayLock free;
    while (!free.take(number)) ++number;
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string name = "/tmp/.X11-unix/X" + std::to_string(number);
    std::memcpy(address.sun_path + 1, name.data(), name.size());
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), length), 0);
    ASSERT_EQ(::listen(listener, 1), 0);
    free.release();

    Xvfb server("640x480x24", number);
    ::close(listener);
    ASSERT_FALSE(server.display().empty()) << "no server runs";
    EXPECT_NE(server.display(), ":" + std::to_string(number));
    EXPECT_TRUE(xtest::XClient(server.display()).connected());
}

// A window manager held still ends when the test ends it (the object goes), not only once it is
// let go.
TEST(X11TestPeers, AWindowManagerHeldStillEndsWhenTheTestEndsIt) {
    if (auto reason = xtest::missingPrograms({"Xvfb", "openbox"})) GTEST_SKIP() << *reason;
    Xvfb server;
    ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
    auto wm = std::make_unique<xtest::Openbox>(server.display());
    ASSERT_TRUE(wm->running()) << "openbox did not start";
    const pid_t held = wm->pid();
    ::kill(held, SIGSTOP);
    auto ending = std::async(std::launch::async, [wm = std::move(wm)]() mutable { wm.reset(); });
    if (ending.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        ::kill(held, SIGCONT);  // the end waits for ever otherwise
        ending.wait();
        FAIL() << "the window manager held still did not end";
    }
}

// A test killed while it holds its window manager still: the server and the window manager end
// with it, not held still for good nor running on. The display's lock file that the killed test
// could not remove (it names a process that is gone) is taken over and removed.
TEST(X11TestPeers, TheServerAndWindowManagerOfAKilledTestEndWithIt) {
    if (auto reason = xtest::missingPrograms({"Xvfb", "openbox"})) GTEST_SKIP() << *reason;
    const std::string pids = (std::filesystem::temp_directory_path() /
                              ("lantrix-killed-test-" + std::to_string(::getpid()))).string();
    // The killed test's children come to this process, which reaps them.
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    EXPECT_EXIT(
        {
            // The programs would hold the output that the death test reads until they end.
            const int nothing = ::open("/dev/null", O_WRONLY);
            ::dup2(nothing, STDERR_FILENO);
            Xvfb server;
            xtest::Openbox wm(server.display());
            if (!wm.running()) std::_Exit(1);
            ::kill(wm.pid(), SIGSTOP);
            std::ofstream(pids) << server.pid() << ' ' << wm.pid() << ' ' << server.display().substr(1) << '\n';
            ::raise(SIGKILL);
        },
        ::testing::KilledBySignal(SIGKILL), "");
    pid_t serverPid = 0, wmPid = 0;
    int displayNumber = -1;
    std::ifstream(pids) >> serverPid >> wmPid >> displayNumber;
    std::filesystem::remove(pids);
    ASSERT_GT(serverPid, 0);
    ASSERT_GT(wmPid, 0);
    ASSERT_GE(displayNumber, 0);
    const bool serverEnded = endsWithin(serverPid, std::chrono::seconds(10));
    const bool wmEnded = endsWithin(wmPid, std::chrono::seconds(10));
    EXPECT_TRUE(serverEnded) << "the server runs on";
    EXPECT_TRUE(wmEnded) << "the window manager is held still for good";
    for (const pid_t left : {serverPid, wmPid}) {
        if (!ended(left)) {
            ::kill(left, SIGCONT);
            ::kill(left, SIGKILL);
        }
        ::waitpid(left, nullptr, 0);
    }
    ::prctl(PR_SET_CHILD_SUBREAPER, 0);
    // Unless a test started meanwhile has taken the display over, the lock goes.
    xtest::DisplayLock left;
    if (left.take(displayNumber)) left.release();
    char holder[12] = {};
    std::ifstream(("/tmp/.X" + std::to_string(displayNumber) + "-lock").c_str()).read(holder, 11);
    const long named = std::strtol(holder, nullptr, 10);
    EXPECT_TRUE(named <= 0 || ::kill(static_cast<pid_t>(named), 0) == 0) << "the lock names the killed test";
}
