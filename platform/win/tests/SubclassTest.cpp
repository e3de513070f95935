/*
 * Tests two ways of putting procedures in front of a window's own: swapping GWLP_WNDPROC and
 * chaining through CallWindowProcW, and registering subclasses that pass on through
 * DefSubclassProc. The procedures log a name for WM_USER, so the order of entries in chainLog and
 * subclassLog is the order of the calls, while the Recorder's count shows whether the message got
 * through to the window's own procedure. The plain procedures can capture nothing, so logs, saved
 * procedures and the removal flag are globals. SetUp clears the logs and the flag but not the
 * saved procedures, so a test has to store those before it sends anything.
 */
#include "platform/win/Subclass.h"

#include "platform/win/MessageLoop.h"
#include "platform/win/Window.h"
#include "WindowTestSupport.h"

#include <gtest/gtest.h>

using testsupport::Recorder;
using Log = std::vector<std::string>;

namespace {

// --- Classic subclassing: procedures that keep the previous one and chain with CallWindowProc.

Log chainLog;
WNDPROC previousOfOuter = nullptr;
WNDPROC previousOfInner = nullptr;
bool outerRemovesItself = false;

LRESULT innerProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_USER) chainLog.push_back("inner");
    return CallWindowProcW(previousOfInner, hwnd, message, wParam, lParam);
}

LRESULT outerProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_USER) {
        chainLog.push_back("outer");
        // Only later messages bypass this procedure. The current one still goes on below, because
        // previousOfOuter keeps its value after the window's procedure is put back.
        if (outerRemovesItself)
            SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previousOfOuter));
    }
    return CallWindowProcW(previousOfOuter, hwnd, message, wParam, lParam);
}

// --- SetWindowSubclass procedures: refData names them in the log.

Log subclassLog;
// One function serves several registrations, told apart by id. The name is kept as a bare pointer,
// so it must outlive the registration; the tests pass string literals.
LRESULT namedSubclass(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id, DWORD_PTR name) {
    if (message == WM_USER) {
        subclassLog.push_back(reinterpret_cast<const char*>(name));
        // Ids here start at 1, so a wParam of 0 removes nobody.
        if (wParam == id) RemoveWindowSubclass(hwnd, namedSubclass, id);  // "remove me" names the id
    }
    return DefSubclassProc(hwnd, message, wParam, lParam);
}

// Never calls DefSubclassProc, so while it is installed nothing below it sees any message, not
// just WM_USER.
LRESULT swallowingSubclass(HWND, UINT message, WPARAM, LPARAM, UINT_PTR, DWORD_PTR) {
    if (message == WM_USER) subclassLog.push_back("swallow");
    return 5;
}

class SubclassTest : public ::testing::Test {
protected:
    void SetUp() override {
        hwnd = recorder.create("W", HWND_MESSAGE);
        recorder.take();
        chainLog.clear();
        subclassLog.clear();
        outerRemovesItself = false;
    }
    // After the test that destroys the window itself, this second call gets a dead handle and its
    // failure is ignored.
    void TearDown() override { DestroyWindow(hwnd); }
    // What the window's own procedure saw of WM_USER.
    int ownProcedureCalls() { return static_cast<int>(recorder.take({WM_USER}).size()); }

    Recorder recorder;
    HWND hwnd = nullptr;
};

}  // namespace

TEST_F(SubclassTest, ReplacedProceduresChainNewestFirstAndMayRemoveThemselvesMidCall) {
    // The order matters: inner replaces the window's own procedure, then outer replaces inner, so
    // previousOfOuter leads to inner and previousOfInner to the window.
    previousOfInner = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(innerProcedure)));
    previousOfOuter = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(outerProcedure)));
    EXPECT_EQ(reinterpret_cast<WNDPROC>(GetWindowLongPtrW(hwnd, GWLP_WNDPROC)), &outerProcedure);

    outerRemovesItself = true;
    SendMessageW(hwnd, WM_USER, 0, 0);  // the call in progress still runs to the end
    SendMessageW(hwnd, WM_USER, 0, 0);
    // The first send logs "outer" and "inner", the second only "inner"; both reach the window,
    // hence the count of 2.
    EXPECT_EQ(chainLog, (Log{"outer", "inner", "inner"}));
    EXPECT_EQ(ownProcedureCalls(), 2);
}

TEST_F(SubclassTest, SubclassesRunNewestFirstAndPassOnWithDefSubclassProc) {
    ASSERT_TRUE(SetWindowSubclass(hwnd, namedSubclass, 1, reinterpret_cast<DWORD_PTR>("first")));
    ASSERT_TRUE(SetWindowSubclass(hwnd, namedSubclass, 2, reinterpret_cast<DWORD_PTR>("second")));
    // The closure is given no id of its own; the value returned here is what removeSubclass needs
    // later, and 0 would mean refusal.
    const UINT_PTR closure = platform::addSubclass(hwnd, [](HWND h, UINT message, WPARAM w, LPARAM l) {
        if (message == WM_USER) subclassLog.push_back("closure");
        return DefSubclassProc(h, message, w, l);
    });
    ASSERT_NE(closure, 0u);
    SendMessageW(hwnd, WM_USER, 0, 0);
    EXPECT_EQ(subclassLog, (Log{"closure", "second", "first"}));
    EXPECT_EQ(ownProcedureCalls(), 1);

    DWORD_PTR refData = 0;
    EXPECT_TRUE(GetWindowSubclass(hwnd, namedSubclass, 1, &refData));
    EXPECT_STREQ(reinterpret_cast<const char*>(refData), "first");
    EXPECT_TRUE(platform::removeSubclass(hwnd, closure));
    EXPECT_FALSE(platform::removeSubclass(hwnd, closure));
}

// Removal from inside a call: the remover finishes, passes on, and is not called again.
TEST_F(SubclassTest, ASubclassMayRemoveItselfOrAnotherDuringACall) {
    SetWindowSubclass(hwnd, namedSubclass, 1, reinterpret_cast<DWORD_PTR>("first"));
    SetWindowSubclass(hwnd, namedSubclass, 2, reinterpret_cast<DWORD_PTR>("second"));
    SetWindowSubclass(hwnd, namedSubclass, 3, reinterpret_cast<DWORD_PTR>("third"));
    SendMessageW(hwnd, WM_USER, 2, 0);  // "second" removes itself
    SendMessageW(hwnd, WM_USER, 0, 0);
    // The first send runs all three, since "second" still passes on after removing itself; the
    // second send finds only ids 3 and 1.
    EXPECT_EQ(subclassLog, (Log{"third", "second", "first", "third", "first"}));

    // The outermost subclass removes one further down before the call gets there.
    subclassLog.clear();
    const UINT_PTR remover = platform::addSubclass(hwnd, [&](HWND h, UINT message, WPARAM w, LPARAM l) {
        if (message == WM_USER) {
            subclassLog.push_back("remover");
            RemoveWindowSubclass(h, namedSubclass, 3);
        }
        return DefSubclassProc(h, message, w, l);
    });
    SendMessageW(hwnd, WM_USER, 0, 0);
    // Id 3 was still registered when this send began, yet it is skipped, and the call goes on to
    // "first" instead of stopping at the gap. The count of 3 below is one for each send in this
    // test.
    EXPECT_EQ(subclassLog, (Log{"remover", "first"}));
    EXPECT_EQ(ownProcedureCalls(), 3);
    platform::removeSubclass(hwnd, remover);
    RemoveWindowSubclass(hwnd, namedSubclass, 1);
}

// A subclass that answers itself keeps the message from the rest of the chain.
TEST_F(SubclassTest, ASubclassMaySwallowAMessage) {
    SetWindowSubclass(hwnd, namedSubclass, 1, reinterpret_cast<DWORD_PTR>("first"));
    SetWindowSubclass(hwnd, swallowingSubclass, 0, 0);
    EXPECT_EQ(SendMessageW(hwnd, WM_USER, 0, 0), 5);
    EXPECT_EQ(subclassLog, (Log{"swallow"}));
    EXPECT_EQ(ownProcedureCalls(), 0);
    RemoveWindowSubclass(hwnd, swallowingSubclass, 0);
    RemoveWindowSubclass(hwnd, namedSubclass, 1);
}

// With the last subclass gone the window gets its own procedure back, unless someone replaced
// the procedure on top of the chain meanwhile: then the chain stays, passing messages through.
TEST_F(SubclassTest, TheChainStepsAsideWhenEmptyAndWorksUnderClassicSubclassing) {
    const WNDPROC own = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(hwnd, GWLP_WNDPROC));
    SetWindowSubclass(hwnd, namedSubclass, 1, reinterpret_cast<DWORD_PTR>("first"));
    EXPECT_NE(reinterpret_cast<WNDPROC>(GetWindowLongPtrW(hwnd, GWLP_WNDPROC)), own);
    RemoveWindowSubclass(hwnd, namedSubclass, 1);
    EXPECT_EQ(reinterpret_cast<WNDPROC>(GetWindowLongPtrW(hwnd, GWLP_WNDPROC)), own);

    SetWindowSubclass(hwnd, namedSubclass, 1, reinterpret_cast<DWORD_PTR>("first"));
    // What is saved here is the subclass chain's entry procedure, not the window's own, so
    // outerProcedure goes on calling into the chain even after its last subclass is removed.
    previousOfOuter = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(outerProcedure)));
    SendMessageW(hwnd, WM_USER, 0, 0);
    RemoveWindowSubclass(hwnd, namedSubclass, 1);
    SendMessageW(hwnd, WM_USER, 0, 0);
    // Both sends pass through outer, but only the first finds "first" registered; the second
    // crosses the empty chain and still reaches the window.
    EXPECT_EQ(chainLog, (Log{"outer", "outer"}));
    EXPECT_EQ(subclassLog, (Log{"first"}));
    EXPECT_EQ(ownProcedureCalls(), 2);
    EXPECT_EQ(reinterpret_cast<WNDPROC>(GetWindowLongPtrW(hwnd, GWLP_WNDPROC)), &outerProcedure);
}

// Destroying a subclassed window: every subclass sees WM_NCDESTROY and is then let go.
TEST_F(SubclassTest, SubclassesSeeTheWindowsEndAndAreLetGo) {
    int nonClientDestroys = 0;
    // The use count tells whether the closure is alive: 2 while the stored closure holds its copy,
    // 1 once only this variable is left.
    auto counter = std::make_shared<int>(0);
    platform::addSubclass(hwnd, [&, counter](HWND h, UINT message, WPARAM w, LPARAM l) {
        if (message == WM_NCDESTROY) ++nonClientDestroys;
        return DefSubclassProc(h, message, w, l);
    });
    EXPECT_EQ(counter.use_count(), 2);
    DestroyWindow(hwnd);
    EXPECT_EQ(nonClientDestroys, 1);
    EXPECT_EQ(counter.use_count(), 1) << "the closure was released";
    EXPECT_FALSE(SetWindowSubclass(hwnd, namedSubclass, 1, 0));
}

TEST(Subclass, OnlyTheOwnerThreadMaySubclass) {
    Recorder recorder;
    HWND hwnd = recorder.create("W", HWND_MESSAGE);
    std::thread other([&] {
        EXPECT_FALSE(SetWindowSubclass(hwnd, namedSubclass, 1, 0));
        EXPECT_EQ(platform::addSubclass(hwnd, [](HWND, UINT, WPARAM, LPARAM) { return LRESULT{0}; }), 0u);
    });
    // The join keeps the window alive until the other thread has made both attempts.
    other.join();
    DestroyWindow(hwnd);
}
