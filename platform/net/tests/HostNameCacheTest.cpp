// Names looked up off the calling thread: a dotted address at once, one look-up per name however
// often it is asked for, a resolver that never answers never holding the caller, answers kept
// and failures tried again on the process clock, and a new resolver forgetting every answer.
#include "platform/net/HostNameCache.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>

#include "platform/base/Clock.h"
#include "platform/net/HostLookup.h"
#include "platform/net/WinsockErrors.h"

namespace {

using namespace std::chrono_literals;
using platform::net::cachedHostAddress;
using platform::net::HostLookup;
using platform::net::ScopedHostResolver;

// The address in network byte order, the form in which the resolvers here hand addresses over.
std::uint32_t address(const char* dotted) {
    in_addr a{};
    ::inet_pton(AF_INET, dotted, &a);
    return a.s_addr;
}

// A resolver whose answer the test changes, counting the questions.
struct SwitchableResolver {
    // Look-ups run on another thread while the test reads the count, hence the atomic; the answer
    // has several parts, so it is swapped and copied under the lock.
    std::atomic<int> asked{0};
    std::mutex lock;
    HostLookup answer{WSAHOST_NOT_FOUND, {}, {}};

    void answerWith(HostLookup next) {
        const std::lock_guard guard(lock);
        answer = std::move(next);
    }
    platform::net::HostResolver resolver() {
        // Captures this, so the object has to outlive every look-up that uses the resolver. The
        // tests declare it before the ScopedHostResolver, which is therefore destroyed first.
        return [this](const std::string&) {
            ++asked;
            const std::lock_guard guard(lock);
            return answer;
        };
    }
};

class HostNameCache : public ::testing::Test {
protected:
    platform::VirtualClock clock;
};

TEST_F(HostNameCache, DottedAddressesAndEmptyNamesAnswerAtOnce) {
    SwitchableResolver names;
    ScopedHostResolver installed(names.resolver());
    EXPECT_EQ(cachedHostAddress("127.0.0.3").address, address("127.0.0.3"));
    EXPECT_EQ(cachedHostAddress("").error, WSAHOST_NOT_FOUND);
    EXPECT_EQ(names.asked, 0);
}

// The look-up blocks on a future until the test releases it, so "never answers" does not depend on
// timing.
TEST_F(HostNameCache, AResolverThatNeverAnswersNeverHoldsTheCaller) {
    std::promise<void> release;
    const std::shared_future<void> released = release.get_future().share();
    std::atomic<int> asked{0};
    {
        // The future is captured by value, so the look-up holds its own share of it. The counter
        // is captured by reference, which is one more reason to wait for the look-up before the
        // test ends.
        ScopedHostResolver installed([&, released](const std::string&) {
            ++asked;
            released.wait();  // a name server that does not answer
            return HostLookup{WSAHOST_NOT_FOUND, {}, {}};
        });
        EXPECT_EQ(cachedHostAddress("silent.example", 20ms).error, WSATRY_AGAIN);
        // The name is already being looked up, so repeats report WSATRY_AGAIN and start nothing
        // new. If each of them used up its one second, the loop would take 50 seconds.
        for (int i = 0; i < 50; ++i) EXPECT_EQ(cachedHostAddress("silent.example", 1s).error, WSATRY_AGAIN);
        // Even an hour on the clock does not make a pending look-up count as stale, so no second
        // one starts beside it.
        platform::VirtualClock::advance(1h);
        EXPECT_EQ(cachedHostAddress("silent.example").error, WSATRY_AGAIN);
        EXPECT_EQ(asked, 1) << "one look-up per name at a time";
        // Must come before waitForHostLookUps(), which otherwise would be waiting for a look-up
        // that is itself blocked on this promise.
        release.set_value();
        EXPECT_TRUE(platform::net::waitForHostLookUps());
    }
    EXPECT_EQ(asked, 1);
}

TEST_F(HostNameCache, AnAddressIsKeptAndLookedUpAgainLater) {
    SwitchableResolver names;
    names.answerWith({0, {}, {address("127.0.0.2")}});
    ScopedHostResolver installed(names.resolver());
    // Only starts the look-up; its result is ignored because the answer may not be there yet. The
    // wait on the next line makes the following check certain.
    cachedHostAddress("sala.example");
    ASSERT_TRUE(platform::net::waitForHostLookUps());
    EXPECT_EQ(cachedHostAddress("sala.example").address, address("127.0.0.2"));

    names.answerWith({0, {}, {address("127.0.0.5")}});
    // Tests both sides of the limit: 1 ms before it the kept answer serves and the count stays at
    // 1, exactly at the limit the next question starts a new look-up.
    platform::VirtualClock::advance(platform::net::kKeepHostAddress - 1ms);
    EXPECT_EQ(cachedHostAddress("sala.example").address, address("127.0.0.2"));
    EXPECT_EQ(names.asked, 1);
    platform::VirtualClock::advance(1ms);
    // This call returns the expired address and starts the refresh in the background, so a caller
    // is not left without an address meanwhile.
    EXPECT_EQ(cachedHostAddress("sala.example").address, address("127.0.0.2")) << "the old answer serves meanwhile";
    ASSERT_TRUE(platform::net::waitForHostLookUps());
    EXPECT_EQ(cachedHostAddress("sala.example").address, address("127.0.0.5"));
    EXPECT_EQ(names.asked, 2);
}

TEST_F(HostNameCache, AFailureIsTriedAgainAfterAWhile) {
    SwitchableResolver names;
    ScopedHostResolver installed(names.resolver());
    cachedHostAddress("sala.example");
    ASSERT_TRUE(platform::net::waitForHostLookUps());
    EXPECT_EQ(cachedHostAddress("sala.example").error, WSAHOST_NOT_FOUND);

    names.answerWith({0, {}, {address("127.0.0.2")}});  // the name server is back
    // A failure has its own keeping time. Until it is over the name stays without an address,
    // although the resolver would now give one; at the limit the next question asks again.
    platform::VirtualClock::advance(platform::net::kRetryHostFailure - 1ms);
    EXPECT_FALSE(cachedHostAddress("sala.example").address);
    EXPECT_EQ(names.asked, 1);
    platform::VirtualClock::advance(1ms);
    cachedHostAddress("sala.example");
    ASSERT_TRUE(platform::net::waitForHostLookUps());
    EXPECT_EQ(cachedHostAddress("sala.example").address, address("127.0.0.2"));
    EXPECT_EQ(names.asked, 2);
}

TEST_F(HostNameCache, AFirstLookUpIsWaitedForAMoment) {
    SwitchableResolver names;
    names.answerWith({0, {}, {address("127.0.0.4")}});
    ScopedHostResolver installed(names.resolver());
    // The resolver answers at once; the caller gets it within its wait (bounded: ten seconds
    // stand in for "at once" on a loaded machine).
    EXPECT_EQ(cachedHostAddress("quick.example", 10s).address, address("127.0.0.4"));
}

// The same name is asked under two resolvers without moving the clock, so only the change of
// resolver can have dropped the first answer.
TEST_F(HostNameCache, AnotherResolverForgetsEveryAnswer) {
    SwitchableResolver first;
    first.answerWith({0, {}, {address("127.0.0.2")}});
    {
        ScopedHostResolver installed(first.resolver());
        cachedHostAddress("sala.example");
        ASSERT_TRUE(platform::net::waitForHostLookUps());
        ASSERT_EQ(cachedHostAddress("sala.example").address, address("127.0.0.2"));
    }
    SwitchableResolver second;
    ScopedHostResolver installed(second.resolver());
    EXPECT_EQ(cachedHostAddress("sala.example").error, WSATRY_AGAIN);
    ASSERT_TRUE(platform::net::waitForHostLookUps());
    EXPECT_EQ(cachedHostAddress("sala.example").error, WSAHOST_NOT_FOUND);
    EXPECT_EQ(second.asked, 1);
}

}  // namespace
