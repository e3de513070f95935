/*
 * Tests both ends of event connections: a source that fires events and the sinks that hear them. A
 * sink is handed to Advise, which returns a cookie; ring then passes the event to the connected
 * sinks in connection order, and Unadvise with that cookie ends the connection. The fixture looks
 * up the beacon's connection point before each test, and its recording sinks write their names to
 * a shared list, so order and number of calls can be compared. The EventSinks tests at the end use
 * the sink list without an object around it, once without a limit and once from several threads.
 */
#include "platform/com/ConnectionPoint.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace platform {
namespace {

// The event interface of the beacon below: event 1 "Ring" (Count as Integer, by reference).
class IBeaconEvents : public IDispatch {
public:
    static constexpr IID iid = "{0B1E0003-0000-4000-8000-000000000001}"_guid;
    using Base = IDispatch;
};
constexpr DISPID dispidRing = 1;
constexpr IID iidOtherEvents = "{0B1E0003-0000-4000-8000-000000000002}"_guid;

class IBeacon : public IUnknown {
public:
    static constexpr IID iid = "{0B1E0003-0000-4000-8000-000000000003}"_guid;
    using Base = IUnknown;
    virtual Variant ring(Variant count) = 0;
};

// An event source that takes at most five sinks, as the libraries' objects do.
class Beacon final : public ComObject<IBeacon, EventSource<IBeaconEvents::iid, 5>> {
public:
    // The parameter is this method's own copy. The sinks get it through a span of one element and
    // may overwrite it, so what is returned is the value the last sink left behind.
    Variant ring(Variant count) override {
        raiseEvent(dispidRing, std::span<Variant>(&count, 1));
        return count;
    }
    std::size_t sinkCount() const { return eventSinks().count(); }
};

class BeaconTest : public ::testing::Test {
protected:
    // A sink that notes each Ring it gets under its name.
    Ref<EventSink> recordingSink(const std::string& name) {
        auto sink = makeObject<EventSink>(IBeaconEvents::iid);
        // The handler keeps a plain pointer to the fixture, so the sink must not be fired after
        // the test has ended.
        sink->on(dispidRing, [this, name](std::span<Variant>) { heard.push_back(name); });
        return sink;
    }

    HRESULT advise(IUnknown* sink, DWORD* cookie) { return point->Advise(sink, cookie); }

    // The container reference is released at the end of this statement; the connection point keeps
    // the beacon alive by itself.
    void SetUp() override { ASSERT_EQ(beacon.query<IConnectionPointContainer>()->FindConnectionPoint(IBeaconEvents::iid, point), S_OK); }

    Ref<Beacon> beacon = makeObject<Beacon>();
    Ref<IConnectionPoint> point;
    std::vector<std::string> heard;
};

TEST_F(BeaconTest, ASixthSinkIsRefusedAndFiveHearEveryEvent) {
    std::vector<Ref<EventSink>> sinks;
    std::vector<DWORD> cookies;
    for (int i = 1; i <= 5; ++i) {
        sinks.push_back(recordingSink("sink" + std::to_string(i)));
        DWORD cookie = 0;
        ASSERT_EQ(advise(sinks.back()->identity(), &cookie), S_OK) << i;
        EXPECT_NE(cookie, 0u);
        cookies.push_back(cookie);
    }
    // Starts with a value other than 0, so the check shows that a refused Advise resets the
    // cookie. Since real cookies differ from 0, a caller cannot take this one for a connection.
    DWORD cookie = 77;
    EXPECT_EQ(advise(recordingSink("sink6")->identity(), &cookie), CONNECT_E_ADVISELIMIT);
    EXPECT_EQ(cookie, 0u);

    beacon->ring(Variant(std::int16_t{1}));
    EXPECT_EQ(heard, (std::vector<std::string>{"sink1", "sink2", "sink3", "sink4", "sink5"}));

    // A freed place takes a new sink, which comes after the others.
    EXPECT_EQ(point->Unadvise(cookies[1]), S_OK);
    // Taken while there is room again: removing the second of five sinks left four connected.
    auto late = recordingSink("late");
    EXPECT_EQ(advise(late->identity(), &cookie), S_OK);
    heard.clear();
    beacon->ring(Variant(std::int16_t{2}));
    EXPECT_EQ(heard, (std::vector<std::string>{"sink1", "sink3", "sink4", "sink5", "late"}));
}

TEST_F(BeaconTest, CookiesUndoOnlyTheirOwnConnection) {
    DWORD first = 0, second = 0;
    auto a = recordingSink("a"), b = recordingSink("b");
    ASSERT_EQ(advise(a->identity(), &first), S_OK);
    ASSERT_EQ(advise(b->identity(), &second), S_OK);
    EXPECT_NE(first, second);
    EXPECT_EQ(point->Unadvise(first), S_OK);
    EXPECT_EQ(point->Unadvise(first), CONNECT_E_NOCONNECTION) << "a cookie works once";
    EXPECT_EQ(point->Unadvise(12345), CONNECT_E_NOCONNECTION);
    beacon->ring(Variant(std::int16_t{0}));
    EXPECT_EQ(heard, (std::vector<std::string>{"b"}));
}

TEST_F(BeaconTest, ByReferenceArgumentsPassFromSinkToSinkAndBack) {
    auto doubler = makeObject<EventSink>(IBeaconEvents::iid);
    // Arithmetic on a 16-bit value yields an int, so the cast back keeps the argument an Integer,
    // as the event declares it.
    doubler->on(dispidRing, [](std::span<Variant> args) { args[0] = Variant(std::int16_t(args[0].toInteger() * 2)); });
    auto adder = makeObject<EventSink>(IBeaconEvents::iid);
    adder->on(dispidRing, [](std::span<Variant> args) { args[0] = Variant(std::int16_t(args[0].toInteger() + 1)); });
    DWORD cookie = 0;
    ASSERT_EQ(advise(doubler->identity(), &cookie), S_OK);
    ASSERT_EQ(advise(adder->identity(), &cookie), S_OK);
    // The result also proves the order: with the adder first it would be (5 + 1) * 2 = 12.
    EXPECT_EQ(beacon->ring(Variant(std::int16_t{5})).toInteger(), 11) << "(5 * 2) + 1, in connection order";
}

TEST_F(BeaconTest, ASinkMayDisconnectInsideTheEvent) {
    DWORD selfCookie = 0;
    auto leaver = makeObject<EventSink>(IBeaconEvents::iid);
    // The cookie is captured by reference because it is not known yet; the Advise below fills it
    // in before the first event.
    leaver->on(dispidRing, [&](std::span<Variant>) {
        heard.push_back("leaver");
        // This drops the connection's reference to a sink whose handler is still running. The
        // source must therefore hold the sink until the handler returns, or the lambda would be
        // destroyed while it executes.
        point->Unadvise(selfCookie);
    });
    auto stayer = recordingSink("stayer");
    DWORD cookie = 0;
    ASSERT_EQ(advise(leaver->identity(), &selfCookie), S_OK);
    ASSERT_EQ(advise(stayer->identity(), &cookie), S_OK);
    leaver.reset();  // the connection holds the only reference now
    // Removing the leaver during the first event must not make the source skip the stayer. The
    // first event reaches both and the second just the stayer, which gives the three entries
    // below.
    beacon->ring(Variant(std::int16_t{0}));
    beacon->ring(Variant(std::int16_t{0}));
    EXPECT_EQ(heard, (std::vector<std::string>{"leaver", "stayer", "stayer"}));
    EXPECT_EQ(beacon->sinkCount(), 1u);
}

TEST_F(BeaconTest, RefusesWhatCannotBeASink) {
    // The failed search also empties the reference that SetUp filled, which is why the point is
    // looked up again further down.
    EXPECT_EQ(beacon.query<IConnectionPointContainer>()->FindConnectionPoint(iidOtherEvents, point),
              CONNECT_E_NOCONNECTION);
    EXPECT_FALSE(point);

    ASSERT_EQ(beacon.query<IConnectionPointContainer>()->FindConnectionPoint(IBeaconEvents::iid, point), S_OK);
    IID iid;
    EXPECT_EQ(point->GetConnectionInterface(&iid), S_OK);
    EXPECT_EQ(iid, IBeaconEvents::iid);

    DWORD cookie = 0;
    const Ref<Beacon> notASink = makeObject<Beacon>();  // answers neither the events nor IDispatch
    EXPECT_EQ(advise(notASink->identity(), &cookie), CONNECT_E_CANNOTCONNECT);
    EXPECT_EQ(advise(nullptr, &cookie), E_POINTER);
}

TEST_F(BeaconTest, ConnectionPointKeepsItsObjectAlive) {
    auto sink = recordingSink("sink");
    beacon.reset();  // the connection point holds the last reference
    DWORD cookie = 0;
    EXPECT_EQ(advise(sink->identity(), &cookie), S_OK);
    EXPECT_EQ(point->Unadvise(cookie), S_OK);
}

TEST_F(BeaconTest, EventConnectionDisconnectsWhenItEnds) {
    auto sink = recordingSink("scoped");
    {
        // The constructor finds the connection point and advises the sink; the destructor undoes
        // that. A failure does not throw but is kept in result().
        EventConnection connection(beacon->identity(), IBeaconEvents::iid, sink->identity());
        EXPECT_EQ(connection.result(), S_OK);
        EXPECT_TRUE(connection.connected());
        beacon->ring(Variant(std::int16_t{0}));
    }
    beacon->ring(Variant(std::int16_t{0}));
    // The beacon rang twice, but the second time after the connection had ended, so there is one
    // entry.
    EXPECT_EQ(heard, (std::vector<std::string>{"scoped"}));
    EXPECT_EQ(beacon->sinkCount(), 0u);

    // Since no connection was made here, the destructor has nothing to undo.
    EventConnection wrong(beacon->identity(), iidOtherEvents, sink->identity());
    EXPECT_EQ(wrong.result(), CONNECT_E_NOCONNECTION);
    EXPECT_FALSE(wrong.connected());
}

TEST(EventSinks, WithoutALimitEverySinkConnects) {
    // Leaving out the second argument means no limit, unlike the beacon, which stops at five.
    EventSinks sinks(IBeaconEvents::iid);
    std::vector<Ref<EventSink>> held;
    for (int i = 0; i < 50; ++i) {
        held.push_back(makeObject<EventSink>(IBeaconEvents::iid));
        DWORD cookie = 0;
        ASSERT_EQ(sinks.Advise(held.back()->identity(), &cookie), S_OK);
    }
    EXPECT_EQ(sinks.count(), 50u);
}

// A sink that stays connected hears every event while three others come and go around it;
// the ones that come and go hear each event at most once.
TEST(EventSinks, ConnectingFromOtherThreadsWhileEventsFire) {
    constexpr int kEvents = 2000;
    // Four places are enough for the steady sink and one for each of the three workers.
    EventSinks sinks(IBeaconEvents::iid, 4);
    std::atomic<int> steadyCalls{0};
    auto steady = makeObject<EventSink>(IBeaconEvents::iid);
    steady->on(dispidRing, [&](std::span<Variant>) { ++steadyCalls; });
    DWORD steadyCookie = 0;
    // Connected before the threads start and disconnected after they are joined, so the steady
    // sink is there for all 2000 events. A failing assertion returns here, when no thread is
    // running yet that would need a join.
    ASSERT_EQ(sinks.Advise(steady->identity(), &steadyCookie), S_OK);
    std::atomic<int> calls{0};
    std::atomic<bool> stop{false};
    std::vector<std::thread> workers;
    for (int t = 0; t < 3; ++t) {
        // The workers use this test's local variables by reference, so they must be joined before
        // the test returns.
        workers.emplace_back([&] {
            auto sink = makeObject<EventSink>(IBeaconEvents::iid);
            sink->on(dispidRing, [&](std::span<Variant>) { ++calls; });
            while (!stop) {
                DWORD cookie = 0;
                // The cookie is valid just when Advise succeeded, so Unadvise is skipped
                // otherwise.
                if (SUCCEEDED(sinks.Advise(sink->identity(), &cookie))) sinks.Unadvise(cookie);
            }
        });
    }
    for (int i = 0; i < kEvents; ++i) sinks.fire(dispidRing, std::int16_t{1});
    stop = true;
    for (auto& w : workers) w.join();
    EXPECT_EQ(steadyCalls.load(), kEvents);
    // There is an upper bound of 3 * 2000 = 6000 calls but no lower one, because a worker may be
    // disconnected at the moment an event fires.
    EXPECT_LE(calls.load(), 3 * kEvents);
    EXPECT_EQ(sinks.Unadvise(steadyCookie), S_OK);
    EXPECT_EQ(sinks.count(), 0u);
}

}  // namespace
}  // namespace platform
