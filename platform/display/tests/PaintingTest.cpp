// Painting into back buffers, invalidation, frames, shapes and rendering to PNG.
#include "DisplayTestSupport.h"

#include "platform/display/Display.h"
#include "platform/gdi/Bitmap.h"
#include "platform/runtime/tests/TempFolder.h"
#include "platform/win/FramePacer.h"
#include "platform/win/SystemMetrics.h"
#include "platform/win/WindowSystem.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <utility>

using namespace displaytest;
namespace driver = platform::display;

namespace {

// ImageMagick's reading of one pixel, as "R,G,B".
std::string magickPixel(const std::string& path, int x, int y) {
    const std::string command = "convert '" + path + "' -format '%[fx:int(255*p{" + std::to_string(x) + "," +
                                std::to_string(y) + "}.r)],%[fx:int(255*p{" + std::to_string(x) + "," +
                                std::to_string(y) + "}.g)],%[fx:int(255*p{" + std::to_string(x) + "," +
                                std::to_string(y) + "}.b)]' info: 2>/dev/null";
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[64];
        while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
        ::pclose(pipe);
    }
    return out;
}

}  // namespace

TEST_F(DisplayTest, HeadlessIsChosenForTests) { EXPECT_EQ(driver::backendName(), "headless"); }

TEST_F(DisplayTest, RenderShowsChildrenInZOrderAndFrames) {
    HWND top = panels.create(RGB(255, 0, 0), RECT{50, 50, 150, 130}, nullptr, WS_POPUP | WS_VISIBLE | WS_BORDER);
    HWND lower = panels.create(RGB(0, 255, 0), RECT{10, 10, 60, 60}, top);
    HWND upper = panels.create(RGB(0, 0, 255), RECT{40, 40, 90, 70}, top);
    HWND hidden = panels.create(RGB(255, 255, 0), RECT{0, 0, 20, 20}, top, 0);
    (void)lower;
    (void)hidden;
    const auto picture = driver::renderWindow(top);
    ASSERT_EQ(picture.width, 100);
    ASSERT_EQ(picture.height, 80);
    struct Pixel {
        const char* name;
        POINT at;  // window coordinates: the client area starts at (1, 1) inside the border
        COLORREF color;
    } pixels[] = {
        {"border", {0, 0}, RGB(0, 0, 0)},
        {"parent (the hidden child does not show)", {3, 3}, RGB(255, 0, 0)},
        {"lower child", {15, 15}, RGB(0, 255, 0)},
        {"upper child over the lower one", {45, 45}, RGB(0, 0, 255)},
        {"upper child alone", {85, 65}, RGB(0, 0, 255)},
        {"parent below the children", {20, 75}, RGB(255, 0, 0)},
    };
    for (const Pixel& p : pixels) {
        SCOPED_TRACE(p.name);
        EXPECT_EQ(picture.at(p.at.x, p.at.y), p.color);
    }
    // Bringing the lower child to the top changes what shows where they overlap.
    SetWindowPos(lower, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_EQ(driver::renderWindow(top).at(45, 45), RGB(0, 255, 0));

    // A child renders alone, with what lies over it.
    const auto child = driver::renderWindow(upper);
    EXPECT_EQ(child.width, 50);
    EXPECT_EQ(child.at(0, 0), RGB(0, 255, 0));
    EXPECT_EQ(child.at(49, 29), RGB(0, 0, 255));

    // The PNG file as ImageMagick reads it.
    const platform::testing::TempFolder folder;
    const std::string path = folder.file("zorder.png");
    ASSERT_TRUE(driver::renderWindowToPng(top, path));
    EXPECT_EQ(magickPixel(path, 45, 45), "0,255,0");
    EXPECT_EQ(magickPixel(path, 85, 65), "0,0,255");
}

TEST_F(DisplayTest, InvalidatedRegionRepaintsOnlyThatRegion) {
    HWND top = panels.create(RGB(200, 200, 200), RECT{0, 0, 120, 100}, nullptr, WS_POPUP | WS_VISIBLE);
    platform::pumpUntilIdle();
    panels.paints.clear();
    // The colour changes, but only the invalidated rectangle is painted again.
    SetWindowLongPtrW(top, GWLP_USERDATA, static_cast<LONG_PTR>(RGB(10, 20, 30)));
    const RECT part{20, 30, 50, 40};
    InvalidateRect(top, &part, FALSE);
    RECT pending;
    EXPECT_TRUE(GetUpdateRect(top, &pending, FALSE));
    EXPECT_EQ(pending, part);
    platform::pumpUntilPainted();
    ASSERT_EQ(panels.paints[top].size(), 1u);
    EXPECT_EQ(panels.paints[top][0], part);
    EXPECT_FALSE(GetUpdateRect(top, &pending, FALSE));
    const auto picture = driver::renderWindow(top);
    EXPECT_EQ(picture.at(20, 30), RGB(10, 20, 30));
    EXPECT_EQ(picture.at(49, 39), RGB(10, 20, 30));
    EXPECT_EQ(picture.at(50, 39), RGB(200, 200, 200));
    EXPECT_EQ(picture.at(19, 30), RGB(200, 200, 200));
    EXPECT_EQ(picture.at(20, 40), RGB(200, 200, 200));

    // Two invalidations before the next paint make one WM_PAINT for both.
    panels.paints.clear();
    const RECT a{0, 0, 10, 10}, b{100, 90, 120, 100};
    InvalidateRect(top, &a, TRUE);
    InvalidateRect(top, &b, TRUE);
    platform::pumpUntilPainted();
    ASSERT_EQ(panels.paints[top].size(), 1u);
    EXPECT_EQ(panels.paints[top][0], (RECT{0, 0, 120, 100}));
    EXPECT_EQ(panels.of(WM_ERASEBKGND).size() >= 1u, true);
    EXPECT_EQ(driver::renderWindow(top).at(50, 50), RGB(200, 200, 200));  // between the two parts
}

TEST_F(DisplayTest, MovingAndHidingAChildRepaintsWhatItUncovers) {
    HWND top = panels.create(RGB(255, 255, 255), RECT{0, 0, 100, 100}, nullptr, WS_POPUP | WS_VISIBLE);
    HWND child = panels.create(RGB(0, 0, 0), RECT{10, 10, 30, 30}, top);
    EXPECT_EQ(driver::renderWindow(top).at(15, 15), RGB(0, 0, 0));
    MoveWindow(child, 50, 50, 20, 20, TRUE);
    auto picture = driver::renderWindow(top);
    EXPECT_EQ(picture.at(15, 15), RGB(255, 255, 255));
    EXPECT_EQ(picture.at(55, 55), RGB(0, 0, 0));
    RECT rect;
    GetWindowRect(child, &rect);
    EXPECT_EQ(rect, (RECT{50, 50, 70, 70}));
    ShowWindow(child, SW_HIDE);
    EXPECT_EQ(driver::renderWindow(top).at(55, 55), RGB(255, 255, 255));
    EXPECT_FALSE(IsWindowVisible(child));

    // WM_SHOWWINDOW, WM_MOVE and WM_SIZE come as on the desktop.
    panels.log.clear();
    ShowWindow(child, SW_SHOW);
    MoveWindow(child, 5, 6, 7, 8, TRUE);
    ASSERT_EQ(panels.of(WM_SHOWWINDOW).size(), 1u);
    EXPECT_EQ(panels.of(WM_MOVE).back().lParam, MAKELPARAM(5, 6));
    EXPECT_EQ(panels.of(WM_SIZE).back().lParam, MAKELPARAM(7, 8));
}

TEST_F(DisplayTest, TransparentChildShowsWhatLiesUnderIt) {
    HWND top = panels.create(RGB(0, 0, 255), RECT{0, 0, 100, 100}, nullptr, WS_POPUP | WS_VISIBLE);
    HWND label = CreateWindowExW(WS_EX_TRANSPARENT, u"Panel", u"", WS_CHILD | WS_VISIBLE, 10, 10, 50, 50, top,
                                 nullptr, nullptr, nullptr);
    // The label paints only a one-pixel line; the rest shows its parent.
    panels.react = [&](HWND hwnd, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (hwnd != label || message != WM_PAINT) return std::nullopt;
        PAINTSTRUCT ps;
        HDC hdc = BeginPaint(hwnd, &ps);
        RECT line{0, 0, 50, 1};
        FillRect(hdc, &line, reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        EndPaint(hwnd, &ps);
        return 0;
    };
    auto picture = driver::renderWindow(top);
    EXPECT_EQ(picture.at(20, 10), RGB(255, 255, 255));
    EXPECT_EQ(picture.at(20, 30), RGB(0, 0, 255));
    // The parent repainting under the label makes the label paint again over it.
    SetWindowLongPtrW(top, GWLP_USERDATA, static_cast<LONG_PTR>(RGB(0, 128, 0)));
    InvalidateRect(top, nullptr, TRUE);
    picture = driver::renderWindow(top);
    EXPECT_EQ(picture.at(20, 10), RGB(255, 255, 255));
    EXPECT_EQ(picture.at(20, 30), RGB(0, 128, 0));
    // Clicks pass through only when the window answers HTTRANSPARENT; this one takes them.
    EXPECT_EQ(WindowFromPoint(POINT{20, 30}), label);
    DestroyWindow(label);
}

TEST_F(DisplayTest, ShapedWindowsPaintAndTakeClicksOnlyInsideTheirShape) {
    HWND top = panels.create(RGB(255, 255, 255), RECT{0, 0, 100, 100}, nullptr, WS_POPUP | WS_VISIBLE);
    HWND round = panels.create(RGB(0, 0, 0), RECT{20, 20, 80, 80}, top);
    SetWindowRgn(round, CreateRectRgn(10, 10, 50, 50), TRUE);
    auto picture = driver::renderWindow(top);
    EXPECT_EQ(picture.at(25, 25), RGB(255, 255, 255));  // inside the window, outside the shape
    EXPECT_EQ(picture.at(35, 35), RGB(0, 0, 0));
    EXPECT_EQ(WindowFromPoint(POINT{25, 25}), top);
    EXPECT_EQ(WindowFromPoint(POINT{35, 35}), round);
    HRGN copy = CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(GetWindowRgn(round, copy), SIMPLEREGION);
    DeleteObject(copy);
}

TEST_F(DisplayTest, GetDcDrawsIntoTheBackBufferClippedToTheWindow) {
    HWND top = panels.create(RGB(255, 255, 255), RECT{0, 0, 100, 100}, nullptr, WS_POPUP | WS_VISIBLE);
    HWND child = panels.create(RGB(0, 0, 0), RECT{50, 0, 100, 100}, top);
    (void)child;
    platform::pumpUntilIdle();
    HDC hdc = GetDC(top);
    RECT all{0, 0, 100, 100};
    FillRect(hdc, &all, reinterpret_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
    ReleaseDC(top, hdc);
    const auto picture = driver::renderWindow(top);
    EXPECT_EQ(picture.at(10, 10), RGB(128, 128, 128));
    EXPECT_EQ(picture.at(60, 10), RGB(0, 0, 0));  // the child is not drawn over
    HDC screen = GetDC(nullptr);
    EXPECT_EQ(GetDeviceCaps(screen, LOGPIXELSY), 96);
    ReleaseDC(nullptr, screen);
}

// A window that does not show draws nowhere through its context: neither a hidden child nor the
// child of a hidden frame paints over what lies where it would be.
TEST_F(DisplayTest, AWindowThatDoesNotShowDrawsNowhere) {
    HWND top = panels.create(RGB(255, 255, 255), RECT{0, 0, 100, 100}, nullptr, WS_POPUP | WS_VISIBLE);
    HWND frame = panels.create(RGB(0, 0, 255), RECT{0, 0, 50, 100}, top);
    HWND inFrame = panels.create(RGB(0, 255, 0), RECT{10, 10, 40, 40}, frame);
    HWND hidden = panels.create(RGB(0, 255, 0), RECT{60, 10, 90, 40}, top);
    ShowWindow(hidden, SW_HIDE);
    ShowWindow(frame, SW_HIDE);
    platform::pumpUntilIdle();
    for (HWND window : {inFrame, hidden}) {
        HDC hdc = GetDC(window);
        RECT all{0, 0, 30, 30};
        FillRect(hdc, &all, reinterpret_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        ReleaseDC(window, hdc);
    }
    const auto picture = driver::renderWindow(top);
    EXPECT_EQ(picture.at(20, 20), RGB(255, 255, 255)) << "the child of a hidden frame";
    EXPECT_EQ(picture.at(70, 20), RGB(255, 255, 255)) << "a hidden child";
}

TEST_F(DisplayTest, GeometryOfFramesChildrenAndTheScreen) {
    HWND top = panels.create(RGB(1, 1, 1), RECT{100, 200, 300, 300}, nullptr, WS_POPUP | WS_VISIBLE | WS_BORDER);
    HWND child = panels.create(RGB(2, 2, 2), RECT{10, 20, 60, 70}, top, WS_VISIBLE, WS_EX_CLIENTEDGE);
    RECT rect;
    GetWindowRect(child, &rect);
    EXPECT_EQ(rect, (RECT{111, 221, 161, 271}));  // inside the parent's one-pixel border
    GetClientRect(child, &rect);
    EXPECT_EQ(rect, (RECT{0, 0, 46, 46}));  // inside its own two-pixel edge
    POINT p{0, 0};
    ClientToScreen(child, &p);
    EXPECT_EQ(p, (POINT{113, 223}));
    ScreenToClient(top, &p);
    EXPECT_EQ(p, (POINT{12, 22}));
    POINT points[1] = {{0, 0}};
    MapWindowPoints(child, top, points, 1);
    EXPECT_EQ(points[0], (POINT{12, 22}));
    EXPECT_EQ(GetAncestor(child, GA_ROOT), top);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1920);

    ShowWindow(top, SW_MAXIMIZE);
    EXPECT_TRUE(IsZoomed(top));
    GetWindowRect(top, &rect);
    EXPECT_EQ(rect, (RECT{0, 0, 1920, 1080}));
    EXPECT_EQ(panels.of(WM_SIZE).back().wParam, SIZE_MAXIMIZED);
    ShowWindow(top, SW_RESTORE);
    GetWindowRect(top, &rect);
    EXPECT_EQ(rect, (RECT{100, 200, 300, 300}));
    ShowWindow(top, SW_MINIMIZE);
    EXPECT_TRUE(IsIconic(top));
    EXPECT_EQ(panels.of(WM_SIZE).back().wParam, SIZE_MINIMIZED);
}

TEST_F(DisplayTest, TitlesIconsAndOwners) {
    HWND owner = panels.create(RGB(1, 1, 1), RECT{0, 0, 100, 100});
    HWND popup = CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, u"Panel", u"Tip", WS_POPUP | WS_BORDER, 0, 0,
                                 50, 20, owner, nullptr, nullptr, nullptr);
    EXPECT_EQ(GetWindow(popup, GW_OWNER), owner);
    WCHAR title[16];
    EXPECT_EQ(GetWindowTextW(popup, title, 16), 3);
    EXPECT_EQ(std::u16string(title), u"Tip");
    EXPECT_TRUE(SetWindowTextA(popup, "Caf\xE9"));
    char ansi[16];
    EXPECT_EQ(GetWindowTextA(popup, ansi, 16), 4);
    EXPECT_EQ(std::string(ansi), "Caf\xE9");

    HBITMAP mask = CreateBitmap(16, 32, 1, 1, nullptr);
    ICONINFO info;
    info.hbmMask = mask;
    HICON icon = CreateIconIndirect(&info);
    EXPECT_EQ(SendMessageW(owner, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon)), 0);
    EXPECT_EQ(reinterpret_cast<HICON>(SendMessageW(owner, WM_GETICON, ICON_BIG, 0)), icon);

    // A shown topmost popup lies over its owner and takes the clicks there.
    ShowWindow(popup, SW_SHOWNA);
    EXPECT_EQ(WindowFromPoint(POINT{10, 10}), popup);
    EXPECT_EQ(GetActiveWindow(), owner);
    DestroyWindow(popup);
    DestroyIcon(icon);
    DeleteObject(mask);
}

TEST_F(DisplayTest, InvalidationFromAWorkerThreadWakesTheWindowsLoop) {
    platform::AdvanceWhileIdle advance;  // the wait moves the clock on to the next frame
    HWND top = panels.create(RGB(10, 10, 10), RECT{0, 0, 50, 50}, nullptr, WS_POPUP | WS_VISIBLE);
    platform::pumpUntilIdle();
    panels.paints.clear();
    std::thread worker([top] {
        const RECT part{0, 0, 5, 5};
        InvalidateRect(top, &part, TRUE);
    });
    worker.join();
    EXPECT_EQ(platform::MessageLoop::pumpUntil([&] { return !panels.paints[top].empty(); }, std::chrono::seconds(5)),
              platform::MessageLoop::WaitResult::Done);
    EXPECT_EQ(panels.paints[top][0], (RECT{0, 0, 5, 5}));
}

namespace {

// What top-level windows hand to the display, in order.
struct PresentLog {
    PresentLog() {
        platform::detail::setPresentListener([this](HWND top, const RECT& area) { presented.push_back({top, area}); });
    }
    ~PresentLog() { platform::detail::setPresentListener({}); }
    std::vector<std::pair<HWND, RECT>> take() { return std::exchange(presented, {}); }
    std::vector<std::pair<HWND, RECT>> presented;
};

}  // namespace

// A repaint shows the part that changed, not the whole window: the update region of a child in
// its place in the top-level window, the frame only when it was drawn.
TEST_F(DisplayTest, OnlyTheRepaintedPartGoesToTheScreen) {
    HWND top = panels.create(RGB(200, 200, 200), RECT{0, 0, 200, 150}, nullptr, WS_POPUP | WS_VISIBLE | WS_BORDER);
    HWND child = panels.create(RGB(0, 0, 255), RECT{50, 40, 150, 120}, top);
    platform::pumpUntilIdle();
    PresentLog log;
    struct Case {
        const char* name;
        HWND window;
        RECT invalid;  // client coordinates of `window`
        RECT shown;    // buffer coordinates of the top-level window (the border is 1 pixel)
    } cases[] = {
        {"part of the top-level window", top, {10, 10, 30, 20}, {11, 11, 31, 21}},
        {"part of the child", child, {5, 6, 25, 16}, {56, 47, 76, 57}},
        {"part that reaches beyond the client area", top, {190, 140, 260, 200}, {191, 141, 199, 149}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InvalidateRect(c.window, &c.invalid, FALSE);
        platform::pumpUntilPainted();
        const auto presented = log.take();
        ASSERT_EQ(presented.size(), 1u);
        EXPECT_EQ(presented[0].first, top);
        EXPECT_EQ(presented[0].second, c.shown);
    }
    // A frame to draw again: the whole window.
    RedrawWindow(top, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME);
    platform::pumpUntilPainted();
    const auto presented = log.take();
    ASSERT_FALSE(presented.empty());
    EXPECT_EQ(presented.back().second, (RECT{0, 0, 200, 150}));
}

// A waiting loop paints and shows at most once per display frame: invalidations that arrive
// within a frame are painted together when the next one is due, and shown once.
TEST_F(DisplayTest, InvalidationsWithinAFrameAreShownOnceWhenTheFrameIsDue) {
    platform::AdvanceWhileIdle advance;  // a wait with nothing to do moves the clock on
    HWND top = panels.create(RGB(200, 200, 200), RECT{0, 0, 120, 100}, nullptr, WS_POPUP | WS_VISIBLE);
    const auto waitFor = [](std::chrono::milliseconds span) { platform::MessageLoop::pumpUntil([] { return false; }, span); };
    // The window's first frame shows at once (a new clock has no last frame); then a frame's
    // time passes without one.
    waitFor(std::chrono::milliseconds(platform::detail::FramePacer::kIntervalMs + 5));
    PresentLog log;

    // A frame is shown now: what is invalidated next waits for the next one.
    const RECT pixel{60, 60, 61, 61};
    InvalidateRect(top, &pixel, FALSE);
    const std::uint64_t frameStart = platform::monotonicMs();
    waitFor(std::chrono::milliseconds(1));
    ASSERT_EQ(log.take().size(), 1u);
    panels.paints.clear();
    const RECT a{0, 0, 10, 10}, b{30, 20, 40, 30}, c{100, 80, 110, 90};
    InvalidateRect(top, &a, FALSE);
    waitFor(std::chrono::milliseconds(5));
    InvalidateRect(top, &b, FALSE);
    waitFor(std::chrono::milliseconds(5));
    InvalidateRect(top, &c, FALSE);
    EXPECT_TRUE(panels.paints[top].empty());
    EXPECT_TRUE(log.presented.empty());
    // The next frame paints all three once and shows them once.
    platform::MessageLoop::pumpUntil([&] { return !log.presented.empty(); }, std::chrono::seconds(1));
    EXPECT_GE(platform::monotonicMs(), frameStart + platform::detail::FramePacer::kIntervalMs);
    ASSERT_EQ(panels.paints[top].size(), 1u);
    EXPECT_EQ(panels.paints[top][0], (RECT{0, 0, 110, 90}));
    ASSERT_EQ(log.presented.size(), 1u);
    EXPECT_EQ(log.presented[0].second, (RECT{0, 0, 110, 90}));

    // A hundred invalidations spread over a second make about sixty frames, never two within a
    // frame's time.
    log.take();
    std::vector<std::uint64_t> shownAt;
    platform::detail::setPresentListener([&](HWND, const RECT&) { shownAt.push_back(platform::monotonicMs()); });
    for (int i = 0; i < 100; ++i) {
        const RECT part{i % 100, 0, i % 100 + 1, 1};
        InvalidateRect(top, &part, FALSE);
        waitFor(std::chrono::milliseconds(10));
    }
    waitFor(std::chrono::milliseconds(20));
    EXPECT_GE(shownAt.size(), 40u);
    EXPECT_LE(shownAt.size(), 60u);
    for (std::size_t i = 1; i < shownAt.size(); ++i) EXPECT_GE(shownAt[i] - shownAt[i - 1], 17u) << "frame " << i;

    // A loop that does not wait (DoEvents, PeekMessage) paints at once, though no frame is due;
    // the test's pump runs what the waiting loop runs.
    shownAt.clear();
    InvalidateRect(top, &a, FALSE);
    platform::MessageLoop::pumpUntil([&] { return !shownAt.empty(); }, std::chrono::seconds(1));
    InvalidateRect(top, &b, FALSE);
    platform::pumpUntilIdle();
    EXPECT_EQ(shownAt.size(), 1u) << "the test's pump";
    platform::MessageLoop::doEvents();
    EXPECT_EQ(shownAt.size(), 2u) << "DoEvents";
}

// A window invalidated again while its frame goes on (as data arriving between two windows'
// paints does) is painted again in the next frame, not at once: a steady stream of data keeps
// the frames at their pace, and the other windows of the frame are still painted in it.
TEST_F(DisplayTest, AWindowInvalidatedAgainWithinItsFrameWaitsForTheNextFrame) {
    platform::AdvanceWhileIdle advance;
    HWND top = panels.create(RGB(200, 200, 200), RECT{0, 0, 120, 100}, nullptr, WS_POPUP | WS_VISIBLE);
    HWND busy = panels.create(RGB(255, 0, 0), RECT{0, 0, 50, 50}, top);
    HWND quiet = panels.create(RGB(0, 0, 255), RECT{60, 0, 110, 50}, top);
    const auto waitFor = [](std::chrono::milliseconds span) { platform::MessageLoop::pumpUntil([] { return false; }, span); };
    waitFor(std::chrono::milliseconds(20));

    // Each paint of `busy` posts what invalidates it again (a bounded number of times, so that
    // a loop that painted it again at once would still end).
    constexpr UINT kNewData = WM_APP + 1;
    int renewals = 0;
    std::vector<std::uint64_t> busyPaintedAt;
    panels.react = [&](HWND hwnd, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (hwnd != busy) return std::nullopt;
        if (message == WM_PAINT) {
            busyPaintedAt.push_back(platform::monotonicMs());
            if (renewals < 100) PostMessageW(busy, kNewData, 0, 0);
        } else if (message == kNewData) {
            ++renewals;
            InvalidateRect(busy, nullptr, FALSE);
            return 0;
        }
        return std::nullopt;
    };
    panels.paints.clear();
    InvalidateRect(busy, nullptr, FALSE);
    InvalidateRect(quiet, nullptr, FALSE);
    waitFor(std::chrono::milliseconds(200));
    panels.react = nullptr;

    EXPECT_EQ(panels.paints[quiet].size(), 1u);
    ASSERT_GE(busyPaintedAt.size(), 8u);
    EXPECT_LE(busyPaintedAt.size(), 13u);  // 200 ms of frames
    for (std::size_t i = 1; i < busyPaintedAt.size(); ++i)
        EXPECT_GE(busyPaintedAt[i] - busyPaintedAt[i - 1], platform::detail::FramePacer::kIntervalMs) << "paint " << i;
}

namespace {

// The pixels of a top-level window's back buffer as they are (nothing painted first).
std::vector<std::uint32_t> bufferPixels(HWND top) {
    std::vector<std::uint32_t> pixels;
    const auto buffer = platform::detail::backBufferOf(top);
    if (!buffer) return pixels;
    platform::gdi::PixelAccess access(*buffer, false);
    for (int y = 0; y < buffer->height(); ++y)
        for (int x = 0; x < buffer->width(); ++x) pixels.push_back(buffer->row(y)[x] & 0x00FFFFFFu);
    return pixels;
}

// How two pictures of a buffer `width` pixels wide differ: empty when they are alike.
std::string differences(const std::vector<std::uint32_t>& got, const std::vector<std::uint32_t>& want, int width) {
    if (got.size() != want.size()) return "sizes " + std::to_string(got.size()) + " and " + std::to_string(want.size());
    std::size_t count = 0, first = 0;
    for (std::size_t i = got.size(); i-- > 0;)
        if (got[i] != want[i]) {
            ++count;
            first = i;
        }
    if (count == 0) return {};
    char text[160];
    std::snprintf(text, sizeof text, "%zu pixels differ, the first at (%zu, %zu): %06X instead of %06X", count,
                  first % static_cast<std::size_t>(width), first / static_cast<std::size_t>(width), got[first],
                  want[first]);
    return text;
}

// Windows over one another, transparent ones among them, that keep their looks while they are
// invalidated in any order; each paint is timed, and a window's next paint may invalidate
// another window (through a posted message, as data arriving between two paints does):
//
//   top (blue) 120 x 100
//   ├─ panel (green, opaque) 0,0-60,60
//   │  └─ inner (yellow, opaque) 10,10-50,50
//   └─ glass (transparent, above panel) 20,20-100,80: white lines along its top row and left column
//      ├─ pane (transparent) 10,10-40,40 in glass: a red line along its top row
//      └─ stamp (grey, opaque) 50,40-70,55 in glass
struct LayeredWindows {
    enum Role { Top, Panel, Inner, Glass, Pane, Stamp, kRoles };

    explicit LayeredWindows(Panels& panels) : panels(panels) {
        window[Top] = panels.create(RGB(0, 0, 255), RECT{0, 0, 120, 100}, nullptr, WS_POPUP | WS_VISIBLE);
        window[Panel] = panels.create(RGB(0, 255, 0), RECT{0, 0, 60, 60}, window[Top]);
        window[Inner] = panels.create(RGB(255, 255, 0), RECT{10, 10, 50, 50}, window[Panel]);
        window[Glass] = panels.create(0, RECT{20, 20, 100, 80}, window[Top], WS_VISIBLE, WS_EX_TRANSPARENT);
        window[Pane] = panels.create(0, RECT{10, 10, 40, 40}, window[Glass], WS_VISIBLE, WS_EX_TRANSPARENT);
        window[Stamp] = panels.create(RGB(128, 128, 128), RECT{50, 40, 70, 55}, window[Glass]);
        panels.react = [this](HWND hwnd, UINT message, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
            if (message == kInvalidate) {
                InvalidateRect(reinterpret_cast<HWND>(wParam), nullptr, FALSE);
                return 0;
            }
            if (message != WM_PAINT) return std::nullopt;
            paintedAt[hwnd].push_back(platform::monotonicMs());
            if (const auto then = invalidateOnPaint.find(hwnd); then != invalidateOnPaint.end()) {
                PostMessageW(hwnd, kInvalidate, reinterpret_cast<WPARAM>(then->second), 0);
                invalidateOnPaint.erase(then);
            }
            if (hwnd != window[Glass] && hwnd != window[Pane]) return std::nullopt;  // a fill
            PAINTSTRUCT ps;
            HDC hdc = BeginPaint(hwnd, &ps);
            RECT client;
            GetClientRect(hwnd, &client);
            const RECT top{0, 0, client.right, 1}, left{0, 0, 1, client.bottom};
            const auto brush = reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
            if (hwnd == window[Glass]) {
                FillRect(hdc, &top, brush);
                FillRect(hdc, &left, brush);
            } else {
                HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
                FillRect(hdc, &top, red);
                DeleteObject(red);
            }
            EndPaint(hwnd, &ps);
            return 0;
        };
    }
    ~LayeredWindows() {
        panels.react = nullptr;
        for (auto it = std::rbegin(window); it != std::rend(window); ++it) DestroyWindow(*it);
    }

    bool anyPending() const {
        for (HWND hwnd : window)
            if (GetUpdateRect(hwnd, nullptr, FALSE)) return true;
        return false;
    }

    static constexpr UINT kInvalidate = WM_APP + 7;  // wParam: the window to invalidate
    Panels& panels;
    HWND window[kRoles] = {};
    std::map<HWND, HWND> invalidateOnPaint;  // the next paint of the key invalidates the value
    std::map<HWND, std::vector<std::uint64_t>> paintedAt;
};

}  // namespace

// Whatever order windows are invalidated in, within a frame or from one another's paints, the
// frames that pace the painting end with the picture a full repaint makes, show no frame
// without a transparent window's lines, and paint each window once a frame.
TEST_F(DisplayTest, InvalidationsInAnyOrderEndWithThePictureOfAFullRepaint) {
    using Role = LayeredWindows::Role;
    std::vector<std::uint32_t> full;
    {
        LayeredWindows scene(panels);
        platform::pumpUntilPainted();
        RedrawWindow(scene.window[Role::Top], nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
        platform::pumpUntilPainted();
        full = bufferPixels(scene.window[Role::Top]);
        const auto at = [&](int x, int y) { return full[static_cast<std::size_t>(y) * 120 + static_cast<std::size_t>(x)]; };
        EXPECT_EQ(at(25, 20), 0xFFFFFFu) << "the glass's top line over the panel";
        EXPECT_EQ(at(20, 45), 0xFFFFFFu) << "the glass's left line over the inner window";
        EXPECT_EQ(at(80, 20), 0xFFFFFFu) << "the glass's top line over the top window";
        EXPECT_EQ(at(35, 30), 0xFF0000u) << "the pane's line over the inner window";
        EXPECT_EQ(at(55, 30), 0xFF0000u) << "the pane's line over the panel";
        EXPECT_EQ(at(80, 65), 0x808080u) << "the stamp";
        EXPECT_EQ(at(35, 35), 0xFFFF00u) << "the inner window under both transparent windows";
        EXPECT_EQ(at(70, 50), 0x0000FFu) << "the top window under the glass";
    }

    struct Step {
        Role window;
        std::optional<Role> onPaint;  // when set: `window`'s next paint invalidates this one
        RECT part{};                  // else the part of `window` invalidated (empty: all)
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;  // in order, all within one frame
    } cases[] = {
        {"the window, then its transparent child", {{Role::Top, {}}, {Role::Glass, {}}}},
        {"the transparent child, then the window", {{Role::Glass, {}}, {Role::Top, {}}}},
        {"the window's paint invalidates its transparent child", {{Role::Top, Role::Glass}, {Role::Top, {}}}},
        {"the transparent child's paint invalidates the window", {{Role::Glass, Role::Top}, {Role::Glass, {}}}},
        {"the window's paint invalidates the window again", {{Role::Top, Role::Top}, {Role::Top, {}}}},
        {"the window, then its opaque child", {{Role::Top, {}}, {Role::Panel, {}}}},
        {"a window under a transparent sibling of its parent", {{Role::Inner, {}}}},
        {"its paint invalidates that sibling", {{Role::Inner, Role::Glass}, {Role::Inner, {}}}},
        {"a window under nested transparent windows, then the inner one", {{Role::Inner, {}}, {Role::Pane, {}}}},
        {"the inner transparent window's paint invalidates the window under both",
         {{Role::Pane, Role::Inner}, {Role::Pane, {}}}},
        {"the window under the opaque child of a transparent window", {{Role::Top, {}}}},
        {"that opaque child's paint invalidates the window under it", {{Role::Stamp, Role::Top}, {Role::Stamp, {}}}},
        {"a lower sibling's paint invalidates the transparent one above it, then itself",
         {{Role::Panel, Role::Glass}, {Role::Glass, Role::Panel}, {Role::Panel, {}}}},
        {"a transparent window's paint invalidates a window under it that the frame did not paint",
         {{Role::Glass, Role::Panel}, {Role::Glass, {}, RECT{60, 0, 80, 60}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LayeredWindows scene(panels);
        const HWND top = scene.window[Role::Top];
        platform::pumpUntilPainted();
        ASSERT_EQ(differences(bufferPixels(top), full, 120), "");
        scene.paintedAt.clear();
        int framesShown = 0;
        std::string firstAmiss;
        platform::detail::setPresentListener([&](HWND, const RECT&) {
            ++framesShown;
            if (firstAmiss.empty()) firstAmiss = differences(bufferPixels(top), full, 120);
        });
        for (const Step& step : c.steps) {
            if (step.onPaint) {
                scene.invalidateOnPaint[scene.window[step.window]] = scene.window[*step.onPaint];
            } else {
                InvalidateRect(scene.window[step.window], step.part.right > step.part.left ? &step.part : nullptr, FALSE);
            }
        }
        platform::pumpUntilPainted();
        platform::detail::setPresentListener({});

        EXPECT_FALSE(scene.anyPending());
        EXPECT_TRUE(scene.invalidateOnPaint.empty()) << "every paint that invalidates came";
        EXPECT_EQ(differences(bufferPixels(top), full, 120), "");
        EXPECT_GT(framesShown, 0);
        EXPECT_EQ(firstAmiss, "") << "a frame shown with a picture a full repaint does not make";
        for (const auto& [hwnd, times] : scene.paintedAt)
            for (std::size_t i = 1; i < times.size(); ++i)
                EXPECT_GE(times[i] - times[i - 1], platform::detail::FramePacer::kIntervalMs) << "twice in a frame";
    }
}
