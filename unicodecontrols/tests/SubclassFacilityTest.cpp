// The window subclassing facility: callbacks before and after the previous procedure, Handled and
// Result, the message tables, stopping (also from inside a callback), the window's end and the
// release 100 ms after retirement, and the refusals with their reports.
#include <gtest/gtest.h>

#include <vector>

#include "platform/base/Clock.h"
#include "platform/forms/MsgBox.h"
#include "platform/runtime/VbError.h"
#include "platform/win/AdvanceAndPump.h"
#include "platform/win/HiddenWindow.h"
#include "platform/win/MessageLoop.h"
#include "platform/controls/EditControl.h"
#include "platform/win/Window.h"
#include "unicodecontrols/SubclassFacility.h"

namespace tessary {
namespace {

// Both values lie in the WM_APP range, which Windows leaves to applications, so the system sends
// neither of them by itself and the counts in the tests come from their own sends.
constexpr UINT kProbe = WM_APP + 1;
constexpr UINT kOther = WM_APP + 2;

// One entry per call of the owner's routine. The result is the value passed in, copied before a
// test's own routine can change it.
struct Call {
    bool before;
    UINT message;
    LRESULT result;
};

class SubclassTest : public ::testing::Test {
protected:
    // The message boxes shown since the last clearShown(), as "title: prompt".
    std::vector<std::string> shown() const {
        std::vector<std::string> texts;
        // The hook's list keeps growing, so seen marks where the unread part starts; clearShown()
        // moves that mark and erases nothing.
        for (std::size_t i = seen; i < boxes.calls().size(); ++i)
            texts.push_back(boxes.calls()[i].title + ": " + boxes.calls()[i].prompt);
        return texts;
    }
    void clearShown() { seen = boxes.calls().size(); }

    // The owner's single message routine.
    SubclassFacility owner{"BVtext", {[this](bool isBefore, bool& handled, LRESULT& result, HWND, UINT message,
                                             WPARAM, LPARAM, LONG& userValue) {
                               // Recording comes first, so a before-call shows the result as it
                               // arrived even when routine then overwrites it.
                               calls.push_back({isBefore, message, result});
                               if (routine) routine(isBefore, handled, result, message, userValue);
                           }}};

    // Subclasses the fixture's window with user value 7 and callback number 1, the owner's single
    // routine. It returns false when the window is already subclassed.
    bool subclass() {
        bool unicode = true;
        return owner.ssc_Subclass(window.hwnd(), 7, 1, nullptr, unicode, false);
    }
    // SendMessageW returns only after the message has been processed, so calls and procedureCalls
    // can be checked straight afterwards.
    LRESULT send(UINT message) { return SendMessageW(window.hwnd(), message, 0, 0); }

    platform::VirtualClock clock;
    EventLogCapture eventLog;
    platform::forms::MsgBoxHook boxes;
    std::size_t seen = 0;
    // Counts only the two probe messages that get through to the window's own procedure, which
    // shows whether a before-call kept one away.
    int procedureCalls = 0;
    // The window's own procedure answers 42.
    platform::HiddenWindow window{[this](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
        if (message == kProbe || message == kOther) {
            ++procedureCalls;
            return 42;
        }
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }};
    std::vector<Call> calls;
    // Stays empty in tests that only record calls; calling an empty std::function would throw,
    // hence the check before its use.
    std::function<void(bool, bool&, LRESULT&, UINT, LONG&)> routine;
};

TEST_F(SubclassTest, BeforeAndAfterCallsSeeTheMessageInOrder) {
    ASSERT_TRUE(subclass());
    owner.ssc_WatchMessages(window.hwnd(), CALL_BOTH, {static_cast<LONG>(kProbe)});
    EXPECT_EQ(send(kProbe), 42);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_TRUE(calls[0].before);
    EXPECT_EQ(calls[0].result, 0);
    EXPECT_FALSE(calls[1].before);
    // CALL_BOTH makes one send produce two entries: result 0 on the way in, then 42 once the
    // window's procedure has answered.
    EXPECT_EQ(calls[1].result, 42);  // the after-call sees the previous procedure's answer
    calls.clear();
    send(kOther);  // not watched: the owner is not consulted
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(owner.ssc_GetUserValue(window.hwnd()), 7);
}

TEST_F(SubclassTest, AHandledBeforeCallAnswersItsResult) {
    ASSERT_TRUE(subclass());
    owner.ssc_WatchMessages(window.hwnd(), CALL_BOTH, {static_cast<LONG>(kProbe)});
    routine = [](bool isBefore, bool& handled, LRESULT& result, UINT, LONG&) {
        if (!isBefore) return;
        // Setting handled ends the message here: the window's procedure is skipped, and so is the
        // after-call, although CALL_BOTH asked for it. That leaves one entry in calls and the
        // answer 5.
        handled = true;
        result = 5;
    };
    EXPECT_EQ(send(kProbe), 5);
    EXPECT_EQ(procedureCalls, 0);
    EXPECT_EQ(calls.size(), 1u);
}

TEST_F(SubclassTest, AnAfterCallMayReplaceTheResult) {
    ASSERT_TRUE(subclass());
    owner.ssc_WatchMessages(window.hwnd(), CALL_AFTER, {static_cast<LONG>(kProbe)});
    routine = [](bool, bool&, LRESULT& result, UINT, LONG& userValue) {
        // The result arrives as 42 and goes back to the sender as 43. The user value is passed by
        // reference too, so the 7 from subclass() becomes 99 and stays.
        result += 1;
        userValue = 99;
    };
    EXPECT_EQ(send(kProbe), 43);
    EXPECT_EQ(owner.ssc_GetUserValue(window.hwnd()), 99);
}

TEST_F(SubclassTest, MessageTables) {
    ASSERT_TRUE(subclass());
    const HWND hwnd = window.hwnd();
    // Twice the same message is one entry.
    owner.ssc_WatchMessages(hwnd, CALL_BEFORE, {static_cast<LONG>(kProbe), static_cast<LONG>(kProbe)});
    send(kProbe);
    EXPECT_EQ(calls.size(), 1u);

    // All messages, then one specific message: only that one.
    calls.clear();
    owner.ssc_WatchMessages(hwnd, CALL_AFTER, {ALL_MESSAGES});
    // The before table still holds kProbe but not kOther, so this single call comes from the after
    // table.
    send(kOther);
    EXPECT_EQ(calls.size(), 1u);
    owner.ssc_WatchMessages(hwnd, CALL_AFTER, {static_cast<LONG>(kProbe)});
    calls.clear();
    send(kOther);
    EXPECT_TRUE(calls.empty());
    // Unwatching ALL_MESSAGES also clears the specific kProbe entry from the after table; with the
    // before entry removed next, the last send reaches no callback.
    owner.ssc_UnwatchMessages(hwnd, CALL_AFTER, {ALL_MESSAGES});
    owner.ssc_UnwatchMessages(hwnd, CALL_BEFORE, {static_cast<LONG>(kProbe)});
    send(kProbe);
    EXPECT_TRUE(calls.empty());

}

TEST_F(SubclassTest, AFullTableIsReportedOnceAndTheOtherTableStillTakesTheMessages) {
    ASSERT_TRUE(subclass());
    const HWND hwnd = window.hwnd();
    // The messages must differ, because a repeated one takes no new entry. Filling the table
    // exactly reports nothing. The extras at WM_APP + 200 stay outside this range only while
    // MSG_ENTRIES is at most 100.
    for (LONG m = 0; m < MSG_ENTRIES; ++m) owner.ssc_WatchMessages(hwnd, CALL_BEFORE, {static_cast<LONG>(WM_APP + 100 + m)});
    EXPECT_TRUE(shown().empty());
    const auto extra1 = static_cast<LONG>(WM_APP + 200);
    const auto extra2 = static_cast<LONG>(WM_APP + 201);
    owner.ssc_WatchMessages(hwnd, CALL_BOTH, {extra1, extra2});
    EXPECT_EQ(shown(), (std::vector<std::string>{
                           "Error in BVtext.zAddMsg: Message table overflow. Either increase the value of Const "
                           "MSG_ENTRIES or use ALL_MESSAGES instead of specific message values."}));
    // Sending the second extra shows that the after table took the whole list; the missing
    // before-call shows that the full table did not.
    SendMessageW(hwnd, static_cast<UINT>(extra2), 0, 0);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_FALSE(calls[0].before);
    calls.clear();
    // The last message that fitted still works after the overflow.
    SendMessageW(hwnd, WM_APP + 100 + MSG_ENTRIES - 1, 0, 0);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_TRUE(calls[0].before);
}

TEST_F(SubclassTest, RefusalsAreReportedAndLeaveNoTrace) {
    bool unicode = true;
    EXPECT_FALSE(owner.ssc_Subclass(reinterpret_cast<HWND>(0x7777), 0, 1, nullptr, unicode, false));
    // The window is valid here, but the owner has one routine and number 3 is asked for. The
    // successful subclass() that follows shows that this refusal left no entry behind.
    EXPECT_FALSE(owner.ssc_Subclass(window.hwnd(), 0, 3, nullptr, unicode, false));
    ASSERT_TRUE(subclass());
    EXPECT_FALSE(subclass());
    EXPECT_EQ(shown(), (std::vector<std::string>{"Error in BVtext.ssc_Subclass: Invalid window handle.",
                                               "Error in BVtext.ssc_Subclass: Callback method not found.",
                                               "Error in BVtext.ssc_Subclass: Window handle is already subclassed."}));
    EXPECT_EQ(eventLog.entries().front(), "BVtext.ssc_Subclass: Invalid window handle");
    // The first subclass goes on.
    owner.ssc_WatchMessages(window.hwnd(), CALL_BEFORE, {static_cast<LONG>(kProbe)});
    send(kProbe);
    // Exactly one call: the refused second subclass did not hook the window twice.
    EXPECT_EQ(calls.size(), 1u);
}

TEST_F(SubclassTest, StopBeforeAnySubclassAndForUnknownWindows) {
    owner.ssc_Stop(nullptr);
    EXPECT_EQ(shown(), (std::vector<std::string>{"Error in BVtext.zMap_VFunction: Thunk hasn't been initialized."}));
    EXPECT_THROW(owner.ssc_Stop(window.hwnd()), platform::VbError);
    ASSERT_TRUE(subclass());
    clearShown();
    // An unknown window makes ssc_Stop throw without a message box, while ssc_GetUserValue below
    // shows a box and returns.
    EXPECT_THROW(owner.ssc_Stop(reinterpret_cast<HWND>(0x1234)), platform::VbError);
    EXPECT_TRUE(shown().empty()) << "ssc_Stop looks the window up without messages";
    owner.ssc_GetUserValue(reinterpret_cast<HWND>(0x1234));
    EXPECT_EQ(shown(), (std::vector<std::string>{"Error in BVtext.zMap_VFunction: Thunk type for 0 does not exist."}));
}

TEST_F(SubclassTest, StopInsideACallbackEndsAfterTheOutermostCallAndReleasesLater) {
    ASSERT_TRUE(subclass());
    const HWND hwnd = window.hwnd();
    owner.ssc_WatchMessages(hwnd, CALL_BOTH, {static_cast<LONG>(kProbe)});
    routine = [&](bool isBefore, bool&, LRESULT&, UINT, LONG&) {
        // Stops the subclass while its own message is still being processed. The window's
        // procedure still answers 42, but the after-call is dropped.
        if (isBefore) owner.ssc_Stop(hwnd);
    };
    // The count of blocks is static and so shared between owners; anything still waiting for
    // release would spoil the comparison with blocks - 1.
    platform::advanceAndPump(std::chrono::seconds(1));  // blocks other tests left to release
    const int blocks = SubclassFacility::blocksAlive();
    EXPECT_EQ(send(kProbe), 42);
    EXPECT_EQ(calls.size(), 1u) << "no after-call once stopped";
    send(kProbe);
    EXPECT_EQ(calls.size(), 1u);
    EXPECT_EQ(SubclassFacility::blocksAlive(), blocks);
    platform::advanceAndPump(std::chrono::milliseconds(99));
    EXPECT_EQ(SubclassFacility::blocksAlive(), blocks);
    // 99 ms and then 2 ms bring the total to 101, so the two checks enclose the 100 ms limit.
    platform::advanceAndPump(std::chrono::milliseconds(2));
    EXPECT_EQ(SubclassFacility::blocksAlive(), blocks - 1);
    // Subclassing it again works once the entry is gone.
    ASSERT_TRUE(subclass());
}

TEST_F(SubclassTest, ADestroyedWindowPutsItsProcedureBackAndTheEntryIsRemovedQuietly) {
    // A separate child is used so that the test can destroy it while the fixture's window lives
    // on.
    HWND child = CreateWindowExW(0, platform::kEditClassName, u"", WS_CHILD, 0, 0, 10, 10, window.hwnd(), nullptr, nullptr, nullptr);
    ASSERT_NE(child, nullptr);
    bool unicode = true;
    ASSERT_TRUE(owner.ssc_Subclass(child, 0, 1, nullptr, unicode, false));
    EXPECT_TRUE(unicode);
    owner.ssc_WatchMessages(child, CALL_AFTER, {WM_NCDESTROY});
    platform::advanceAndPump(std::chrono::seconds(1));
    const int blocks = SubclassFacility::blocksAlive();
    DestroyWindow(child);
    // WM_NCDESTROY is the last message a window gets, and its after-call still arrives.
    EXPECT_EQ(calls.size(), 1u);
    platform::advanceAndPump(std::chrono::milliseconds(101));
    // No ssc_Stop was needed: the end of the window alone retired the block.
    EXPECT_EQ(SubclassFacility::blocksAlive(), blocks - 1);
    clearShown();
    // Stopping the destroyed child neither throws nor reports, unlike a handle that was never
    // subclassed.
    owner.ssc_Stop(child);
    EXPECT_TRUE(shown().empty());
}

TEST_F(SubclassTest, AnOwnerThatIsGoneIsNeverCalled) {
    HWND hwnd = window.hwnd();
    {
        SubclassFacility shortLived{"BVlabel", {[this](bool, bool&, LRESULT&, HWND, UINT, WPARAM, LPARAM, LONG&) {
                                        calls.push_back({true, 0, 0});
                                    }}};
        bool unicode = false;
        ASSERT_TRUE(shortLived.ssc_Subclass(hwnd, 0, 1, nullptr, unicode, false));
        EXPECT_FALSE(unicode);
        // ALL_MESSAGES means that any call after the owner's end would show up in calls. The owner
        // leaves scope without ssc_Stop while the window is still subclassed.
        shortLived.ssc_WatchMessages(hwnd, CALL_BEFORE, {ALL_MESSAGES});
    }
    // The message still reaches the window's own procedure.
    EXPECT_EQ(send(kProbe), 42);
    EXPECT_TRUE(calls.empty());
}

}  // namespace
}  // namespace tessary
