/*
 * Pins down the Win32 behaviour that users of the window layer rely on: class registration, the
 * order of creation and destruction messages, ownership, dead handles, per-window data and thread
 * rules. Tests that watch messages make their windows through a Recorder, whose window procedure
 * logs each message under the window's title. Its take() hands back the log and empties it, so a
 * test drains the creation messages before the action it wants to observe. A reaction set on the
 * Recorder sees a message before DefWindowProcW and may answer it instead. The newest Recorder
 * receives the messages, so a test keeps one alive at a time.
 */
#include "platform/win/Window.h"

#include "platform/thread/LastError.h"
#include "platform/win/DesktopFrame.h"
#include "platform/win/DisplayBackend.h"
#include "platform/win/MessageLoop.h"
#include "platform/win/WindowClass.h"
#include "WindowTestSupport.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

using testsupport::Recorder;
using Log = std::vector<std::string>;

namespace {

LRESULT plainProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(hwnd, message, wParam, lParam);
}
// Has the same body as plainProcedure on purpose: the tests compare addresses, so two separate
// functions are enough to tell which registration or which setting is in force.
LRESULT otherProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

// Filter for Recorder::take(), so that other messages a window may receive do not disturb the
// expected order. take() clears the whole log, including the messages the filter leaves out.
const std::set<UINT> kLifecycle = {WM_NCCREATE, WM_CREATE, WM_DESTROY, WM_NCDESTROY};

}  // namespace

TEST(WindowClass, RegistersFindsAndUnregistersByNameAndInstance) {
    const auto instanceA = reinterpret_cast<HINSTANCE>(0x1000);
    const auto instanceB = reinterpret_cast<HINSTANCE>(0x2000);
    WNDCLASSA wc;
    wc.lpfnWndProc = plainProcedure;
    wc.hInstance = instanceA;
    wc.lpszClassName = "TUdpsWndClass";
    const ATOM atom = RegisterClassA(&wc);
    ASSERT_NE(atom, 0);

    // Same name in another letter case under the same instance: refused.
    wc.lpszClassName = "tudpswndclass";
    // The last error is cleared before a call that should fail, so that the code read afterwards
    // can only come from that call and not from an earlier one.
    SetLastError(0);
    EXPECT_EQ(RegisterClassA(&wc), 0);
    EXPECT_EQ(GetLastError(), ERROR_CLASS_ALREADY_EXISTS);

    // Under another instance the name is free.
    wc.hInstance = instanceB;
    // The second registration gets another procedure, so the lookups below can show that each
    // instance finds its own class and not merely one of the same name.
    wc.lpfnWndProc = otherProcedure;
    EXPECT_NE(RegisterClassA(&wc), 0);

    WNDCLASSA found;
    // The name is registered as "TUdpsWndClass" and looked up in capitals: lookup ignores letter
    // case just as the duplicate check above does.
    ASSERT_TRUE(GetClassInfoA(instanceA, "TUDPSWNDCLASS", &found));
    EXPECT_EQ(found.lpfnWndProc, &plainProcedure);
    ASSERT_TRUE(GetClassInfoA(instanceB, "TUdpsWndClass", &found));
    EXPECT_EQ(found.lpfnWndProc, &otherProcedure);
    // An atom packed by MAKEINTATOM stands in for the name. The next lookup uses the right name
    // under an instance that registered nothing, and must fail.
    EXPECT_TRUE(GetClassInfoA(instanceA, MAKEINTATOM(atom), &found));
    EXPECT_FALSE(GetClassInfoA(reinterpret_cast<HINSTANCE>(0x3000), "TUdpsWndClass", &found));

    // A class with windows stays registered.
    HWND window = CreateWindowExA(WS_EX_TOOLWINDOW, "TUdpsWndClass", "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                  instanceA, nullptr);
    ASSERT_NE(window, nullptr);
    SetLastError(0);
    EXPECT_FALSE(UnregisterClassA("TUdpsWndClass", instanceA));
    EXPECT_EQ(GetLastError(), ERROR_CLASS_HAS_WINDOWS);
    // Once its only window is gone the class can be unregistered. The one under instanceB is still
    // there after that, as the two registrations are independent.
    EXPECT_TRUE(DestroyWindow(window));
    EXPECT_TRUE(UnregisterClassA("TUdpsWndClass", instanceA));
    EXPECT_TRUE(UnregisterClassA("TUdpsWndClass", instanceB));
    SetLastError(0);
    EXPECT_FALSE(UnregisterClassA("TUdpsWndClass", instanceA));
    EXPECT_EQ(GetLastError(), ERROR_CLASS_DOES_NOT_EXIST);
    // No clearing is needed here: the error left over is ERROR_CLASS_DOES_NOT_EXIST, which differs
    // from the one expected, so creation must have set its own code.
    EXPECT_EQ(CreateWindowExA(0, "TUdpsWndClass", "", 0, 0, 0, 0, 0, nullptr, nullptr, instanceA, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_CANNOT_FIND_WND_CLASS);
}

// Builds the tree P with children C1 and C2, and G below C1. The one-letter titles become the
// prefixes of the log entries, because the Recorder picks up the title at WM_NCCREATE, before it
// logs that message.
TEST(Window, CreationAndDestructionMessagesComeInThePlatformsOrder) {
    Recorder recorder;
    HWND parent = recorder.create("P");
    HWND first = recorder.create("C1", parent, WS_CHILD);
    HWND grandchild = recorder.create("G", first, WS_CHILD);
    HWND second = recorder.create("C2", parent, WS_CHILD);
    ASSERT_TRUE(parent && first && grandchild && second);
    // Both creation messages are sent before the create call returns, so the log follows the order
    // of the calls, window by window.
    EXPECT_EQ(recorder.take(kLifecycle),
              (Log{"P:NCCREATE", "P:CREATE", "C1:NCCREATE", "C1:CREATE", "G:NCCREATE", "G:CREATE", "C2:NCCREATE",
                   "C2:CREATE"}));
    EXPECT_EQ(GetParent(first), parent);
    EXPECT_EQ(GetWindow(parent, GW_CHILD), second);  // the newest child is on top
    EXPECT_EQ(GetWindow(second, GW_HWNDNEXT), first);
    EXPECT_TRUE(IsChild(parent, grandchild));

    // WM_DESTROY from the top down, WM_NCDESTROY from the bottom up.
    EXPECT_TRUE(DestroyWindow(parent));
    // Siblings are visited from the top of the Z order, so C2 comes before C1. WM_DESTROY reaches
    // a parent before its children; WM_NCDESTROY reaches a window after everything below it, hence
    // G, then C1, then P.
    EXPECT_EQ(recorder.take(kLifecycle),
              (Log{"P:DESTROY", "C2:DESTROY", "C1:DESTROY", "G:DESTROY", "C2:NCDESTROY", "G:NCDESTROY",
                   "C1:NCDESTROY", "P:NCDESTROY"}));
    for (HWND gone : {parent, first, grandchild, second}) EXPECT_FALSE(IsWindow(gone));
}

TEST(Window, OwnedWindowsAreDestroyedBeforeTheirOwner) {
    Recorder recorder;
    HWND owner = recorder.create("O");
    // With WS_POPUP instead of WS_CHILD the parent argument makes an owner. GetParent still
    // reports that owner, but the window does not appear among the owner's children, which is why
    // GW_CHILD gives null.
    HWND owned = recorder.create("W", owner, WS_POPUP);
    EXPECT_EQ(GetWindow(owned, GW_OWNER), owner);
    EXPECT_EQ(GetParent(owned), owner);
    EXPECT_EQ(GetWindow(owner, GW_CHILD), nullptr);
    recorder.take();
    DestroyWindow(owner);
    // Unlike children, an owned window goes through both of its destruction messages before the
    // owner receives its first one.
    EXPECT_EQ(recorder.take(kLifecycle), (Log{"W:DESTROY", "W:NCDESTROY", "O:DESTROY", "O:NCDESTROY"}));
}

TEST(Window, TopLevelWindowsTakeANewOwner) {
    Recorder recorder;
    HWND first = recorder.create("A");
    HWND second = recorder.create("B");
    HWND child = recorder.create("C", second, WS_CHILD);
    HWND form = recorder.create("F");
    // The call returns the previous owner, so 0 means there was none. A refused change returns 0
    // too, which is why the owner is read back after the calls.
    EXPECT_EQ(SetWindowLongPtrW(form, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(first)), 0);
    EXPECT_EQ(GetWindow(form, GW_OWNER), first);
    // A child given stands for its top-level window; the previous owner comes back.
    EXPECT_EQ(SetWindowLongPtrW(form, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(child)),
              reinterpret_cast<LONG_PTR>(first));
    EXPECT_EQ(GetWindow(form, GW_OWNER), second);
    // No window owns itself, directly or round a circle; a child window has no owner to change.
    SetWindowLongPtrW(second, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(first));
    // By now form is owned by second and second by first. Making form the owner of first would
    // close the circle first, form, second, first, so the change is refused and first stays
    // without an owner.
    EXPECT_EQ(SetWindowLongPtrW(first, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(form)), 0);
    EXPECT_EQ(GetWindow(first, GW_OWNER), nullptr);
    EXPECT_EQ(SetWindowLongPtrW(child, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(first)), 0);
    EXPECT_EQ(SetWindowLongPtrW(form, GWLP_HWNDPARENT, 0), reinterpret_cast<LONG_PTR>(second));
    EXPECT_EQ(GetWindow(form, GW_OWNER), nullptr);
    // Owned windows still go with their owner.
    recorder.take();
    // The refused changes left second owned by first, so destroying first takes second with it.
    // The form had its owner removed above and is not part of that chain.
    DestroyWindow(first);
    EXPECT_FALSE(IsWindow(second));
}

// Every call spots a handle whose window has gone; handles are never handed out again.
TEST(Window, StaleHandlesAreRecognisedEverywhere) {
    Recorder recorder;
    std::set<HWND> seen;
    HWND stale = nullptr;
    for (int i = 0; i < 50; ++i) {
        HWND hwnd = recorder.create("X");
        // The set keeps the handles of destroyed windows as well, so insert() reports a repeat
        // even though only one window exists at a time.
        EXPECT_TRUE(seen.insert(hwnd).second) << "handle reused";
        DestroyWindow(hwnd);
        stale = hwnd;
    }
    SetLastError(0);
    EXPECT_FALSE(IsWindow(stale));
    // 0 is also what a live window without user data returns, so only the last error tells the two
    // cases apart.
    EXPECT_EQ(GetWindowLongPtrW(stale, GWLP_USERDATA), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
    EXPECT_FALSE(PostMessageW(stale, WM_USER, 0, 0));
    EXPECT_EQ(SendMessageW(stale, WM_USER, 0, 0), 0);
    EXPECT_FALSE(DestroyWindow(stale));
    EXPECT_EQ(GetWindowThreadProcessId(stale, nullptr), 0u);
    EXPECT_FALSE(IsWindow(reinterpret_cast<HWND>(0x12345)));
}

TEST(Window, CreationFailsWhenTheProcedureRefusesIt) {
    struct Case {
        const char* name;
        UINT message;
        LRESULT answer;
        // The full list of lifecycle messages, including the two destruction messages that a
        // refused window still receives.
        Log expected;
    };
    const Case cases[] = {
        {"NCCREATE answers FALSE", WM_NCCREATE, FALSE, {"X:NCCREATE", "X:DESTROY", "X:NCDESTROY"}},
        {"CREATE answers -1", WM_CREATE, -1, {"X:NCCREATE", "X:CREATE", "X:DESTROY", "X:NCDESTROY"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Recorder recorder;
        // An optional that holds 0 still counts as an answer, so FALSE reaches the caller; only
        // nullopt passes the message on to DefWindowProcW. The title is recorded before the
        // reaction runs, so even a window refused at WM_NCCREATE is logged as "X".
        recorder.setReaction([&](HWND, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
            if (message == c.message) return c.answer;
            return std::nullopt;
        });
        EXPECT_EQ(recorder.create("X"), nullptr);
        EXPECT_EQ(recorder.take(kLifecycle), c.expected);
    }
}

TEST(Window, KeepsUserDataAndExtraBytes) {
    Recorder recorder;
    HWND hwnd = recorder.create("X");
    EXPECT_EQ(SetWindowLongPtrW(hwnd, GWLP_USERDATA, 1234), 0);
    // GWL_USERDATA and GWLP_USERDATA name the same slot: the value stored through one comes back
    // as the previous value of the other.
    EXPECT_EQ(SetWindowLongPtrW(hwnd, GWL_USERDATA, 5678), 1234);
    EXPECT_EQ(GetWindowLongPtrW(hwnd, GWLP_USERDATA), 5678);

    // The class has 16 extra bytes: two slots of 8.
    EXPECT_EQ(SetWindowLongPtrW(hwnd, 8, 42), 0);
    EXPECT_EQ(GetWindowLongPtrW(hwnd, 8), 42);
    SetLastError(0);
    // A value takes 8 bytes. Index 8 is the last that fits, as 8 + 8 = 16; index 9 would end at
    // 17, so the write is refused and the slot at 8 keeps 42.
    EXPECT_EQ(SetWindowLongPtrW(hwnd, 9, 1), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_INDEX);
    EXPECT_EQ(GetWindowLongPtrW(hwnd, 8), 42);
    DestroyWindow(hwnd);
}

TEST(Window, StyleChangesAreAnnouncedAndMayBeAdjusted) {
    Recorder recorder;
    HWND hwnd = recorder.create("X", nullptr, WS_POPUP);
    STYLESTRUCT seenBefore, seenAfter;
    recorder.setReaction([&](HWND, UINT message, WPARAM wParam, LPARAM lParam) -> std::optional<LRESULT> {
        // The cast is made for every message, but the pointer is read only for the two style
        // messages, whose lParam does point to a STYLESTRUCT.
        auto* change = reinterpret_cast<STYLESTRUCT*>(lParam);
        // wParam tells whether the ordinary or the extended style is changing; only the ordinary
        // one is altered.
        if (message == WM_STYLECHANGING && wParam == static_cast<WPARAM>(GWL_STYLE)) {
            seenBefore = *change;
            change->styleNew |= WS_BORDER;  // the window insists on a border
        }
        if (message == WM_STYLECHANGED) seenAfter = *change;
        return std::nullopt;
    });
    recorder.take();
    // The request is WS_POPUP | WS_VSCROLL and the return value is the style before it. The
    // reaction adds WS_BORDER to styleNew during WM_STYLECHANGING, so the stored style and
    // WM_STYLECHANGED both carry three flags.
    EXPECT_EQ(SetWindowLongPtrW(hwnd, GWL_STYLE, WS_POPUP | WS_VSCROLL), static_cast<LONG_PTR>(WS_POPUP));
    EXPECT_EQ(recorder.take(), (Log{"X:STYLECHANGING", "X:STYLECHANGED"}));
    EXPECT_EQ(seenBefore.styleOld, WS_POPUP);
    EXPECT_EQ(seenBefore.styleNew, WS_POPUP | WS_VSCROLL);
    EXPECT_EQ(seenAfter.styleNew, WS_POPUP | WS_VSCROLL | WS_BORDER);
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_STYLE)), WS_POPUP | WS_VSCROLL | WS_BORDER);
    // The reaction refers to locals of this test, so it is removed before the window's last
    // messages are sent.
    recorder.setReaction({});
    DestroyWindow(hwnd);
}

TEST(Window, ReportsItsCharacterSetByTheFunctionsThatSetItsProcedure) {
    WNDCLASSA ansiClass;
    ansiClass.lpfnWndProc = plainProcedure;
    ansiClass.lpszClassName = "AnsiWindow";
    RegisterClassA(&ansiClass);
    HWND ansi = CreateWindowExA(0, "AnsiWindow", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    Recorder recorder;
    HWND wide = recorder.create("W");
    EXPECT_FALSE(IsWindowUnicode(ansi));
    EXPECT_TRUE(IsWindowUnicode(wide));
    // The W or A form of the setter decides the answer, not the procedure: otherProcedure calls
    // DefWindowProcA, yet the window counts as Unicode once it is set through the W function.
    SetWindowLongPtrW(ansi, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&otherProcedure));
    EXPECT_TRUE(IsWindowUnicode(ansi));
    SetWindowLongPtrA(ansi, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&plainProcedure));
    EXPECT_FALSE(IsWindowUnicode(ansi));
    DestroyWindow(ansi);
    DestroyWindow(wide);
    UnregisterClassA("AnsiWindow", nullptr);
}

TEST(Window, CloseDestroysByDefault) {
    Recorder recorder;
    HWND hwnd = recorder.create("X");
    // SendMessageW returns only after the procedure has run, and DefWindowProcW answers WM_CLOSE
    // by destroying the window, so the handle is already dead on the next line.
    SendMessageW(hwnd, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(hwnd));
}

TEST(Window, MessageOnlyWindowsHaveNoParentAndReceiveMessages) {
    Recorder recorder;
    HWND hidden = recorder.create("H", HWND_MESSAGE);
    ASSERT_NE(hidden, nullptr);
    EXPECT_EQ(GetParent(hidden), nullptr);
    recorder.take();
    PostMessageW(hidden, WM_USER + 3, 0, 0);
    // A posted message waits in the thread's queue until a loop dispatches it; without this call
    // the log would be empty.
    platform::MessageLoop::doEvents();
    EXPECT_EQ(recorder.take(), (Log{"H:USER+3"}));
    DestroyWindow(hidden);
}

// Windows belong to their thread: another thread may not destroy them or give them children,
// but may read and write their data.
TEST(Window, OnlyTheOwnerThreadDestroysOrParentsAWindow) {
    Recorder recorder;
    HWND mine = recorder.create("M");
    DWORD processId = 0;
    EXPECT_EQ(GetWindowThreadProcessId(mine, &processId), GetCurrentThreadId());
    EXPECT_EQ(processId, GetCurrentProcessId());
    std::thread other([&] {
        // The last error belongs to the calling thread, so it is cleared and read inside the
        // thread that makes the refused call.
        SetLastError(0);
        EXPECT_FALSE(DestroyWindow(mine));
        EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
        EXPECT_EQ(recorder.create("C", mine, WS_CHILD), nullptr);
        EXPECT_EQ(SetWindowLongPtrW(mine, GWLP_USERDATA, 7), 0);
    });
    // The join must come before the checks below: it ends the use of the captured locals and makes
    // sure that the 7 has been written.
    other.join();
    EXPECT_TRUE(IsWindow(mine));
    EXPECT_EQ(GetWindowLongPtrW(mine, GWLP_USERDATA), 7);
    DestroyWindow(mine);
}

// Where no window manager frames windows, a top-level window with a caption is taken to have the
// window system's own title bar and dialog frame around it; a child window, a window without a
// caption and a stale handle have none.
TEST(Window, TheDesktopFrameOfACaptionedWindowIsTheWindowSystemsWhereNoWindowManagerRuns) {
    if (std::string(platform::displayBackend().name()) != "headless") GTEST_SKIP() << "a window manager may frame";
    Recorder recorder;
    HWND captioned = recorder.create("T", nullptr, WS_CAPTION | WS_SYSMENU);
    HWND sizable = recorder.create("S", nullptr, WS_CAPTION | WS_THICKFRAME);
    // WS_CAPTION consists of WS_BORDER and WS_DLGFRAME. This window has only the first, so a test
    // for any one of the caption bits would wrongly give it a frame.
    HWND popup = recorder.create("P", nullptr, WS_POPUP | WS_BORDER);
    HWND child = recorder.create("C", captioned, WS_CHILD | WS_CAPTION);
    HWND stale = recorder.create("X", nullptr, WS_CAPTION);
    DestroyWindow(stale);
    struct Case {
        const char* name;
        HWND window;
        std::vector<LONG> frame;  // left, top, right, bottom
    };
    // The sizable window is expected to have the same frame as the fixed one: WS_THICKFRAME does
    // not widen it.
    const Case cases[] = {
        {"captioned", captioned, {3, 26, 3, 3}}, {"sizable", sizable, {3, 26, 3, 3}}, {"popup", popup, {0, 0, 0, 0}},
        {"child", child, {0, 0, 0, 0}},          {"stale", stale, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        const platform::DesktopFrame f = platform::desktopFrameOf(c.window);
        EXPECT_EQ((std::vector<LONG>{f.left, f.top, f.right, f.bottom}), c.frame) << c.name;
    }
    // This also destroys child, and stale went earlier, so three calls clear up all five windows.
    DestroyWindow(captioned);
    DestroyWindow(sizable);
    DestroyWindow(popup);
}
