#include "platform/win/FdWatcher.h"

#include "platform/win/MessageLoop.h"
#include "platform/win/Timers.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <thread>

namespace {

// Two connected stream sockets, closed at the end.
struct SocketPair {
    int ours = -1;
    int theirs = -1;
    SocketPair() {
        int fds[2];
        EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, fds), 0);
        ours = fds[0];
        theirs = fds[1];
    }
    ~SocketPair() {
        if (ours >= 0) ::close(ours);
        if (theirs >= 0) ::close(theirs);
    }
    void send(const std::string& text) const { ASSERT_EQ(::write(theirs, text.data(), text.size()), ssize_t(text.size())); }
    std::string receiveAll() const {
        std::string text;
        char buffer[256];
        for (ssize_t n; (n = ::read(ours, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
        return text;
    }
};

}  // namespace

TEST(FdWatcher, CallsBackFromTheLoopWhenDataArrives) {
    SocketPair pair;
    std::string received;
    platform::FdWatcher watcher(pair.ours, platform::FdReadable, [&](unsigned ready) {
        EXPECT_EQ(ready, platform::FdReadable);
        received += pair.receiveAll();
    });
    platform::MessageLoop::doEvents();
    EXPECT_EQ(received, "");
    std::thread peer([&] { pair.send("hello"); });
    platform::MessageLoop::pumpUntil([&] { return received == "hello"; });
    peer.join();
    EXPECT_EQ(received, "hello");
}

TEST(FdWatcher, ReportsWritableOnlyWhileAskedTo) {
    SocketPair pair;
    int writable = 0;
    platform::FdWatcher watcher(pair.ours, platform::FdWritable, [&](unsigned ready) {
        if (ready & platform::FdWritable) ++writable;
    });
    platform::MessageLoop::doEvents();
    EXPECT_EQ(writable, 1);
    watcher.setEvents(0);  // nothing waits to be sent
    platform::MessageLoop::doEvents();
    EXPECT_EQ(writable, 1);
    watcher.setEvents(platform::FdWritable);
    platform::MessageLoop::doEvents();
    EXPECT_EQ(writable, 2);
}

// A peer that hangs up shows as readable, so recv() sees the end of the stream.
TEST(FdWatcher, APeerClosingShowsAsReadable) {
    SocketPair pair;
    bool sawEnd = false;
    platform::FdWatcher watcher(pair.ours, platform::FdReadable, [&](unsigned) {
        char c;
        if (::read(pair.ours, &c, 1) == 0) sawEnd = true;
    });
    ::close(pair.theirs);
    pair.theirs = -1;
    platform::MessageLoop::pumpUntil([&] { return sawEnd; });
    EXPECT_TRUE(sawEnd);
}

// A callback that pumps messages is not called again for its own descriptor meanwhile, and a
// watcher stopped from inside a callback is not called any more.
TEST(FdWatcher, CallbacksDoNotRecurseAndMayStopTheirWatcher) {
    SocketPair pair;
    pair.send("x");
    int calls = 0;
    int maxDepth = 0;
    int depth = 0;
    platform::FdWatcher watcher;
    watcher = platform::FdWatcher(pair.ours, platform::FdReadable, [&](unsigned) {
        ++calls;
        maxDepth = std::max(maxDepth, ++depth);
        platform::MessageLoop::doEvents();  // the data is still unread
        watcher.stop();
        --depth;
    });
    platform::MessageLoop::doEvents();
    platform::MessageLoop::doEvents();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(maxDepth, 1);
    EXPECT_FALSE(watcher.active());
}

// The loop sleeps in poll() until the descriptor wakes it; no message is needed.
TEST(FdWatcher, WakesASleepingLoop) {
    SocketPair pair;
    bool got = false;
    platform::FdWatcher watcher(pair.ours, platform::FdReadable, [&](unsigned) {
        pair.receiveAll();
        got = true;
        PostQuitMessage(0);
    });
    std::thread peer([&] { pair.send("wake"); });
    EXPECT_EQ(platform::MessageLoop::run(), 0);
    peer.join();
    EXPECT_TRUE(got);
}

// A thread that ends with a watcher and a timer still set lets their callbacks go, also when
// the objects outlive it; a callback that owns another watcher or timer stops it on the way,
// without touching the lists being emptied.
platform::FdWatcher watcherLeftSet;
platform::CallbackTimer timerLeftSet;

TEST(FdWatcher, WatchersAndTimersLeftAtThreadEndAreLetGoSafely) {
    SocketPair pair;
    auto released = std::make_shared<int>(0);
    std::thread owner([&, released] {
        auto inner = std::make_shared<platform::FdWatcher>(pair.ours, platform::FdReadable, [](unsigned) {});
        auto innerTimer = std::make_shared<platform::CallbackTimer>();
        innerTimer->start(std::chrono::milliseconds(100), [] {});
        watcherLeftSet = platform::FdWatcher(pair.ours, platform::FdReadable, [inner, innerTimer, released](unsigned) {});
        timerLeftSet.start(std::chrono::milliseconds(100), [inner, innerTimer, released] {});
    });
    owner.join();
    EXPECT_EQ(released.use_count(), 1) << "the callbacks were released with the thread";
    EXPECT_FALSE(watcherLeftSet.active());
}
