// The SDK object framework: delegates in event slots, argument and error classes, and the
// notification window through which worker threads reach the wrappers' thread.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <new>
#include <thread>
#include <vector>

#include "deviceaccess/common/SdkObject.h"
#include "deviceaccess/common/SdkWindow.h"
#include "platform/win/AdvanceAndPump.h"
#include "platform/win/MessageLoop.h"
#include "platform/win/Window.h"
#include "platform/win/WindowClass.h"
#include "platform/win/WindowPosition.h"

namespace zerakapi {
namespace {

// ---- Delegates and slots ----

struct CountedArgs : TEventArgs {
    // Shared by all tests of the program, so a test that reads it sets it to 0 first.
    static inline int built = 0;
    CountedArgs(TSdkObject* sender, int value) : TEventArgs(sender), Value(value) { ++built; }
    int Value;
};

// Stands in for an automation object: its member function is the target of the delegate and keeps
// the values in the order received.
struct Listener {
    std::vector<int> seen;
    void OnValue(CountedArgs* args) { seen.push_back(args->Value); }
};

// A delegate that counts its deletions.
struct TrackedDelegate final : TEventCustom {
    explicit TrackedDelegate(int* deleted) : deleted_(deleted) {}
    ~TrackedDelegate() override { ++*deleted_; }
    void Invoke(TEventArgs*) override {}
    // Points to a counter of the test, which must outlive the delegate because the destructor
    // writes to it.
    int* deleted_;
};

TEST(SdkObject, EventHandlerCallsItsOwnersMemberWithTheArguments) {
    TSdkObject sender(nullptr);
    Listener listener;
    // Owner and argument type are deduced from the member pointer. The handler casts the arguments
    // to that type unchecked, so the event must be raised with the same type, as CountedArgs is
    // below.
    TEventSlot slot = makeHandler(&listener, &Listener::OnValue);
    raiseEvent<CountedArgs>(slot, &sender, 7);
    raiseEvent<CountedArgs>(slot, &sender, 8);
    EXPECT_EQ(listener.seen, (std::vector<int>{7, 8}));
}

TEST(SdkObject, AnEmptySlotBuildsNoArguments) {
    TSdkObject sender;
    CountedArgs::built = 0;
    TEventSlot slot;
    raiseEvent<CountedArgs>(slot, &sender, 1);
    EXPECT_EQ(CountedArgs::built, 0);
}

TEST(SdkObject, ReplacingADelegateDeletesTheOldOneAtOnce) {
    int deleted = 0;
    TEventSlot slot = std::make_unique<TrackedDelegate>(&deleted);
    // The new delegate exists before the assignment deletes the old one, so the count is 1 here
    // and 2 after the reset.
    slot = std::make_unique<TrackedDelegate>(&deleted);
    EXPECT_EQ(deleted, 1);
    slot.reset();
    EXPECT_EQ(deleted, 2);
}

// Covers both ends of a text field: an all-zero one gives an empty string, and one filled without
// a NUL gives exactly its size in characters.
TEST(SdkObject, ErrorArgumentsAndErrorHolderCopyTheRecord) {
    TSdkObject sender;
    qv_last_error empty{};
    empty.sdk_code = 17;
    empty.sys_code = 4;
    const TSdkErrorEventArgs fromEmpty(&sender, 3, empty);
    EXPECT_EQ(fromEmpty.Sender, &sender);
    EXPECT_EQ(fromEmpty.Code, 3);
    EXPECT_EQ(fromEmpty.SdkCode, 17);
    EXPECT_EQ(fromEmpty.SysCode, 4);
    EXPECT_EQ(fromEmpty.SdkDesc, "");
    EXPECT_EQ(fromEmpty.SysDesc, "");

    qv_last_error full{};
    std::memset(full.sdk_text, 'a', sizeof full.sdk_text);  // no NUL: taken up to the field's end
    std::strcpy(full.sys_text, "Connection refused");
    const TSdkError error(full);
    EXPECT_EQ(error.SdkDesc, std::string(sizeof full.sdk_text, 'a'));
    EXPECT_EQ(error.SysDesc, "Connection refused");
}

// ---- Notification window ----

constexpr UINT kKinds = 3;

// A wrapper of a test family: kind 0 carries an int, kind 1 a text; kind 2 has no handler.
class TTestWrapper : public TSdkObject {
public:
    // Built when the first wrapper attaches and kept until the program ends, so the tests share
    // one family and its serial numbers go on counting from test to test.
    static SdkNotificationWindow& family() {
        static SdkNotificationWindow window("TTestWrapperWndClass", kKinds, &TTestWrapper::dispatch);
        return window;
    }
    TTestWrapper() : TSdkObject(nullptr) { family().attach(*this); }
    ~TTestWrapper() { family().detach(*this); }

    // From any thread.
    bool notifyNumber(int value) {
        // Allocated with malloc because the framework releases the block with free, whether or not
        // it is posted.
        auto* block = static_cast<int*>(std::malloc(sizeof(int)));
        *block = value;
        return family().post(*this, 0, block);
    }
    // The eight bytes are left unset, so this is meant for kinds whose block dispatch does not
    // read; kind 0 goes through notifyNumber.
    bool notify(UINT kind) { return family().post(*this, kind, std::malloc(8)); }

    std::vector<int> numbers;
    // Counts the notifications of kind 2.
    int unhandled = 0;

private:
    // Kind 0 adds its number and kind 2 raises the counter; kind 1 matches neither test and passes
    // without effect. The cast to TTestWrapper holds because no other class attaches to this
    // family.
    static void dispatch(TSdkObject* object, UINT message, const void* block) {
        auto* self = static_cast<TTestWrapper*>(object);
        if (message == WM_USER + 0) self->numbers.push_back(*static_cast<const int*>(block));
        if (message == WM_USER + 2) ++self->unhandled;
    }
};

TEST(SdkWindow, InstancesShareOneWindowAndTheirNotificationsReachThemselves) {
    TTestWrapper a;
    TTestWrapper b;
    const HWND window = TTestWrapper::family().window();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(TTestWrapper::family().instances(), 2);
    // From a worker thread, in the order posted.
    std::thread worker([&] {
        // Even numbers go to `a` and odd ones to `b`, so `a` expects 0, 2 up to 48 and `b` expects
        // 1, 3 up to 49.
        for (int i = 0; i < 50; ++i) (i % 2 ? b : a).notifyNumber(i);
    });
    // With the worker finished, all fifty notifications are queued before the pump starts, and
    // nothing has been delivered yet.
    worker.join();
    platform::pumpUntilIdle();
    ASSERT_EQ(a.numbers.size(), 25u);
    ASSERT_EQ(b.numbers.size(), 25u);
    for (int i = 0; i < 25; ++i) {
        EXPECT_EQ(a.numbers[i], 2 * i);
        EXPECT_EQ(b.numbers[i], 2 * i + 1);
    }
    EXPECT_TRUE(a.notify(2));
    platform::pumpUntilIdle();
    EXPECT_EQ(a.unhandled, 1);
    EXPECT_TRUE(a.notify(1)) << "a kind without a handler is taken and its block freed";
    platform::pumpUntilIdle();
    // Valid kinds are 0 to 2; post refuses 3 and frees the block itself.
    EXPECT_FALSE(a.notify(kKinds)) << "outside the family's kinds";
}

TEST(SdkWindow, TheLastInstanceDestroysTheWindowAndANewFirstOneMakesAnother) {
    HWND first = nullptr;
    {
        TTestWrapper a;
        first = TTestWrapper::family().window();
        ASSERT_NE(first, nullptr);
    }
    // The wrapper left its scope, which took the instance count to 0 and the window with it.
    EXPECT_EQ(TTestWrapper::family().window(), nullptr);
    EXPECT_FALSE(IsWindow(first));
    TTestWrapper again;
    ASSERT_NE(TTestWrapper::family().window(), nullptr);
    again.notifyNumber(5);
    platform::pumpUntilIdle();
    EXPECT_EQ(again.numbers, std::vector<int>{5});
}

TEST(SdkWindow, NotificationsForADestroyedWrapperNeverReachItsSuccessorAtTheSameAddress) {
    // Without it, destroying `gone` would end the window and empty its queue, and the comparison
    // of serial numbers would not be exercised.
    TTestWrapper keeper;  // keeps the window while the wrapper under test comes and goes
    alignas(TTestWrapper) unsigned char storage[sizeof(TTestWrapper)];
    // Placement new forces both wrappers onto the same address; their destructors are therefore
    // called by hand.
    auto* gone = new (storage) TTestWrapper();
    gone->notifyNumber(1);
    gone->~TTestWrapper();
    auto* successor = new (storage) TTestWrapper();
    ASSERT_EQ(static_cast<void*>(successor), static_cast<void*>(storage));
    successor->notifyNumber(2);
    // Both notifications are still queued and name the same address. The first carries the serial
    // number of `gone`, one lower than that of its successor, so it is dropped and only the 2
    // arrives.
    platform::pumpUntilIdle();
    EXPECT_EQ(successor->numbers, std::vector<int>{2});
    successor->~TTestWrapper();
    // A worker that still holds the address of a destroyed wrapper posts nothing.
    TSdkObject& stale = *static_cast<TSdkObject*>(static_cast<void*>(storage));
    // The address is looked up among the live wrappers and not dereferenced, so storage without an
    // object in it is enough here.
    EXPECT_FALSE(TTestWrapper::family().post(stale, 0, std::malloc(sizeof(int))));
}

// SendMessageA calls the procedure directly, without the queue. The three calls try one message
// above the range, one in range without a wrapper and one below the range; each is answered with 0
// before lParam is read.
TEST(SdkWindow, MessagesOutsideTheRangeOrWithoutAnObjectAreNotDispatched) {
    TTestWrapper a;
    const HWND window = TTestWrapper::family().window();
    // lParam values that would crash if they were taken for a block.
    EXPECT_EQ(SendMessageA(window, WM_USER + kKinds, reinterpret_cast<WPARAM>(&a), 1), 0);
    EXPECT_EQ(SendMessageA(window, WM_USER, 0, 1), 0);
    EXPECT_EQ(SendMessageA(window, WM_USER - 1, reinterpret_cast<WPARAM>(&a), 1), 0);
    EXPECT_TRUE(a.numbers.empty());
    EXPECT_EQ(a.unhandled, 0);
}

LRESULT otherProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(hwnd, message, wParam, lParam);
}
// Answers one message with 77, a value the default procedure does not give, so the test can tell
// which procedure is in use.
LRESULT countingProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_USER + 7) return 77;
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

TEST(SdkWindow, CreateSdkWindowRegistersItsClassWithTheGivenProcedure) {
    const HWND before = CreateSdkWindow(nullptr, "TSdkWindowTestClass", &otherProcedure);
    ASSERT_NE(before, nullptr);
    // The first window has to go before its class can be replaced, because Windows does not
    // unregister a class that still has windows.
    EXPECT_EQ(DestroySdkWindow(before), TRUE);
    // The class exists with another procedure: it is registered again with this one.
    const HWND window = CreateSdkWindow(nullptr, "TSdkWindowTestClass", &countingProcedure);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(SendMessageA(window, WM_USER + 7, 0, 0), 77);
    WNDCLASSA info{};
    ASSERT_TRUE(GetClassInfoA(nullptr, "TSdkWindowTestClass", &info));
    // Looks at the class as well as the window: the answer 77 alone could also come from the
    // procedure set on the window itself.
    EXPECT_EQ(info.lpfnWndProc, &countingProcedure);
    EXPECT_FALSE(IsWindowVisible(window));
    EXPECT_TRUE(PostSdkMessage(window, WM_USER + 7, nullptr, nullptr));
    EXPECT_EQ(DestroySdkWindow(window), TRUE);
    // Posting to a destroyed window fails, and this result is what lets
    // SdkNotificationWindow::post free a block that nobody will receive.
    EXPECT_FALSE(PostSdkMessage(window, WM_USER + 7, nullptr, nullptr));
    platform::pumpUntilIdle();
}

}  // namespace
}  // namespace zerakapi
