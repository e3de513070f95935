// The automation object "Lorvik.Udps" against the device simulator: called late-bound as the
// search dialog calls it, its events raised on the thread that made it, through its message
// loop, and its refusals. A virtual clock lets the object's 200 ms pause before OnSearch and
// OnSetup pass at once.
#include "lansetup/TUdpsImpl.h"
#include "lansetup/UdpsEngine.h"

#include "platform/base/Clock.h"
#include "platform/base/tests/ClockFollowingRealTime.h"
#include "platform/com/ConnectionPoint.h"
#include "platform/win/MessageLoop.h"
#include "tools/devsim/testing/DevsimProcess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace lorvik;
using platform::Variant;

namespace {

constexpr const char* kTestKey = "4C414E545249582D544553542D4B4559";
constexpr const char* kTestMarker = "LANTRIX-TEST-Q01";

// Needs the simulator running, since the search goes to the UDP port it reports for device 1. The
// addresses keep the traffic on loopback.
UdpsConfig devsimConfig(const devsim::testing::DevsimProcess& devsim) {
    UdpsConfig config;
    config.broadcastAddress = "127.255.255.255";
    config.bindAddress = "127.0.0.1";
    config.port = devsim.device(1).udpPort;
    config.queryMarker = kTestMarker;
    TeaKeyWords words{};
    parseKeyText(kTestKey, words);
    config.searchKey = words;
    // With the virtual clock installed, this wait is measured on that clock and not on the wall
    // clock.
    config.replyWaitMs = 300;
    config.setupSettleMs = 0;
    return config;
}

// One object as a late-bound caller sees it, with the events it raised in order.
struct Client {
    // The handlers capture `this`, so a Client has to stay where it was built: moving or copying
    // one would leave the sink calling into the old place.
    Client() {
        sink->on(dispid::OnSearch, [this](auto) { note("OnSearch"); });
        sink->on(dispid::OnSearching, [this](auto) { note("OnSearching"); });
        sink->on(dispid::OnSetupRunning, [this](auto) { note("OnSetupRunning"); });
        sink->on(dispid::OnSetup, [this](auto) { note("OnSetup"); });
        // The first argument tells which action failed. The tests see "OnError 0" for a search and
        // "OnError 1" for a setup.
        sink->on(dispid::OnError, [this](std::span<Variant> args) { note("OnError " + args[0].toString()); });
    }

    void note(std::string event) {
        events.push_back(std::move(event));
        EXPECT_EQ(std::this_thread::get_id(), thread) << "events are raised on the object's thread";
    }

    // A method whose last argument is RetVal.
    std::int32_t call(DISPID id, std::vector<Variant> args = {}) {
        // 99 is a filler that no test expects back, so a method that leaves RetVal unwritten shows
        // up as a failed comparison and not as a chance success.
        args.push_back(Variant(std::int32_t{99}));
        platform::invoke(*object, id, DISPATCH_METHOD, args);
        return args.back().toLong();
    }
    std::int32_t search() { return call(dispid::Search); }
    std::int32_t count() { return call(dispid::GetCount); }
    std::int32_t status() { return call(dispid::GetStatus); }
    std::int32_t device(std::int32_t i) { return call(dispid::GetDevice, {Variant(i)}); }
    std::int32_t setup(std::int32_t i) { return call(dispid::Setup, {Variant(i)}); }
    std::string text(DISPID id) { return platform::getProperty(*object, id).toString(); }
    std::int32_t number(DISPID id) { return platform::getProperty(*object, id).toLong(); }
    std::string lastError() {
        // GetLastError hands its results back through four arguments, and the third one carries
        // the text. All four have to be there, though only the text is used.
        std::vector<Variant> args(4, Variant(std::int32_t{0}));
        platform::invoke(*object, dispid::GetLastError, DISPATCH_METHOD, args);
        return args[2].toString();
    }

    // Runs the loop until `event` was raised (or 20 s have passed in real time).
    bool pumpUntilEvent(const std::string& event) {
        // The whole list is searched, including what was raised before this call. A test that
        // waits for the same event a second time must clear `events` first, or the wait ends at
        // once on the old entry.
        const auto seen = [&] { return std::find(events.begin(), events.end(), event) != events.end(); };
        // The limit is taken from the steady clock, because the virtual clock could jump past it
        // without the worker having had any real time to run.
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!seen() && std::chrono::steady_clock::now() < giveUp) {
            // The short sleep comes only when the loop had nothing to handle, which leaves the
            // worker and the simulator time to get on without spinning here.
            if (platform::MessageLoop::doEvents() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return seen();
    }

    // Taken when the Client is built, so `note` compares each event's thread with the one that
    // made the object.
    std::thread::id thread = std::this_thread::get_id();
    platform::Ref<TUdpsImpl> object = platform::makeObject<TUdpsImpl>();
    platform::Ref<platform::EventSink> sink = platform::makeObject<platform::EventSink>(iidIUdpsEvents);
    // Declared after the object and the sink because it is built from both. Members go in reverse
    // order, so the connection is also destroyed before either of them.
    platform::EventConnection connection{object->identity(), iidIUdpsEvents, sink->identity()};
    std::vector<std::string> events;
};

// Each test gets its own simulator and virtual clock, while the engine is shared by the whole
// process and has to be configured and shut down around every test.
class UdpsObject : public ::testing::Test {
protected:
    // Members are built before this body runs, so the simulator's port is already known here. The
    // configuration is in place before a test makes its first Client.
    UdpsObject() { UdpsEngine::useConfig(devsimConfig(devsim_)); }
    ~UdpsObject() override {
        // The engine runs on when the last object goes; the next test starts it afresh.
        qvudps_uninit();
        // Comes after the shutdown, so the running engine never loses its configuration. The
        // simulator and the clock are still alive at this point, as members are destroyed only
        // after this body.
        UdpsEngine::useConfig(std::nullopt);
    }

    // The flags byte of devsim's next "devsim setup" line.
    int nextSetupFlags() {
        // Each call takes one further line from the simulator, so a test with several setups must
        // read once per setup to keep lines and setups paired. The result is -1 if no line comes
        // or it has no flags, and `lastSetupLine_` then keeps its earlier text.
        const auto line = devsim_.readLine(std::chrono::seconds(10));
        if (!line) return -1;
        const std::size_t at = line->find("flags=0x");
        if (at == std::string::npos) return -1;
        lastSetupLine_ = *line;
        // "flags=0x" is eight characters long, and the two hex digits after it are the byte:
        // "flags=0x21" gives 33.
        return std::stoi(line->substr(at + 8, 2), nullptr, 16);
    }

    // Declared first, so the clock is there before the members below it and outlasts them when the
    // fixture is taken down.
    platform::VirtualClock clock_;
    // The engine's worker waits on the clock for the simulator, whose answers no test step marks.
    platform::testing::ClockFollowingRealTime following_;
    devsim::testing::DevsimProcess devsim_;
    std::string lastSetupLine_;
};

}  // namespace

TEST_F(UdpsObject, SearchRaisesItsEventsOnTheObjectsThreadThroughTheLoop) {
    Client client;
    EXPECT_EQ(client.status(), UDPS_STATUS_READY);
    ASSERT_EQ(client.search(), 0);
    EXPECT_EQ(client.events, std::vector<std::string>{"OnSearching"}) << "raised inside Search";
    EXPECT_EQ(client.status(), UDPS_STATUS_SEARCH);
    // While a search runs, -2 means busy for the count, for reading a device and for a second
    // search alike.
    EXPECT_EQ(client.count(), -2);
    EXPECT_EQ(client.device(0), -2);
    EXPECT_EQ(client.search(), -2);
    EXPECT_EQ(client.events.size(), 1u) << "a busy object raises nothing";

    // The worker's result waits for the loop.
    while (qvudps_search_finish() != 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // The worker has finished, yet no event has come, because nothing has run the message loop
    // since Search returned.
    EXPECT_EQ(client.events.size(), 1u);
    // Read on the virtual clock before the loop first runs, so the difference below covers the
    // whole pause before OnSearch.
    const std::uint64_t before = platform::monotonicMs();
    ASSERT_TRUE(client.pumpUntilEvent("OnSearch"));
    EXPECT_GE(platform::monotonicMs() - before, 200u) << "OnSearch comes 200 ms after the result";
    EXPECT_EQ(client.status(), UDPS_STATUS_READY);

    ASSERT_EQ(client.count(), 3);
    ASSERT_EQ(client.device(0), 0);
    EXPECT_EQ(client.text(dispid::IP), devsim_.device(1).address);
    EXPECT_EQ(client.text(dispid::MAC), devsim_.device(1).mac);
    EXPECT_EQ(client.number(dispid::Port), devsim_.device(1).httpPort);
    EXPECT_EQ(client.text(dispid::Name), "Server room") << "read over HTTP";
    EXPECT_EQ(client.text(dispid::DevType), "Halcyr model 6934");
    EXPECT_EQ(client.number(dispid::DevTypeNum), 10);
    EXPECT_FALSE(client.text(dispid::Firmware).empty());
    // Three devices were found, so the valid indexes are 0 to 2. One past the end and a negative
    // index both give -3.
    EXPECT_EQ(client.device(3), -3);
    EXPECT_EQ(client.device(-1), -3);
}

TEST_F(UdpsObject, SetupSendsTheCachedPropertiesAndDevsimReportsThem) {
    Client client;
    ASSERT_EQ(client.search(), 0);
    ASSERT_TRUE(client.pumpUntilEvent("OnSearch"));
    ASSERT_EQ(client.device(0), 0);
    // These calls change only the object's own copy of device 0, which `device(0)` has just
    // loaded. Nothing is sent until `setup`.
    platform::letProperty(*client.object, dispid::Mask, Variant(std::string("255.255.0.0")));
    platform::letProperty(*client.object, dispid::Gateway, Variant(std::string("127.0.0.254")));
    platform::letProperty(*client.object, dispid::Name, Variant(std::string("Lab-7")));
    ASSERT_EQ(client.setup(0), 0);
    EXPECT_EQ(client.events.back(), "OnSetupRunning");
    ASSERT_TRUE(client.pumpUntilEvent("OnSetup"));
    EXPECT_EQ(client.status(), UDPS_STATUS_READY);
    // Called for the line it stores, which the next two checks read. The flags themselves do not
    // matter here.
    nextSetupFlags();
    EXPECT_NE(lastSetupLine_.find("devsim setup device 1 "), std::string::npos) << lastSetupLine_;
    EXPECT_NE(lastSetupLine_.find("mask=255.255.0.0 gateway=127.0.0.254"), std::string::npos) << lastSetupLine_;

    // Without this, the OnSearch of the first search would end the next wait before the new search
    // is done.
    client.events.clear();
    ASSERT_EQ(client.search(), 0);
    ASSERT_TRUE(client.pumpUntilEvent("OnSearch"));
    // Loads the properties afresh from the second search, so the checks below do not simply read
    // back the values set above.
    ASSERT_EQ(client.device(0), 0);
    EXPECT_EQ(client.text(dispid::Mask), "255.255.0.0");
    EXPECT_EQ(client.text(dispid::Name), "Lab-7") << "written and read back over HTTP";
}

TEST_F(UdpsObject, SetupCutsAndMasksWhatItWrites) {
    Client client;
    ASSERT_EQ(client.search(), 0);
    ASSERT_TRUE(client.pumpUntilEvent("OnSearch"));
    ASSERT_EQ(client.device(0), 0);
    // Read once, before anything is written. Both cases cut back to this same port, so the setups
    // leave the device's HTTP port as it was.
    const std::int32_t httpPort = client.number(dispid::Port);
    struct Case {
        const char* label;
        std::int32_t tea;
        int teaBit;
    };
    // Only bit 0 of the value reaches the flags byte: 2 is binary 10 and gives 0, while -1 has all
    // bits set and gives 1.
    for (const Case& c : {Case{"TEA 2 sends bit 0 clear", 2, 0}, Case{"TEA -1 sends bit 0 set", -1, 1}}) {
        SCOPED_TRACE(c.label);
        platform::letProperty(*client.object, dispid::Name, Variant(std::string(120, 'n')));
        // Only the low 16 bits survive: with a port of 8080 the value written is 73616, which
        // comes back as 8080.
        platform::letProperty(*client.object, dispid::Port, Variant(std::int32_t{65536} + httpPort));
        platform::letProperty(*client.object, dispid::TeaEnable, Variant(c.tea));
        client.events.clear();
        ASSERT_EQ(client.setup(0), 0);
        ASSERT_TRUE(client.pumpUntilEvent("OnSetup"));
        EXPECT_EQ(nextSetupFlags() & 1, c.teaBit);
        // The space after the number ends the match, so port 80 would not be found in "port=8080
        // ".
        EXPECT_NE(lastSetupLine_.find("port=" + std::to_string(httpPort) + " "), std::string::npos) << lastSetupLine_;
        // What was written stays in the engine's record.
        ASSERT_EQ(client.device(0), 0);
        EXPECT_EQ(client.text(dispid::Name), std::string(99, 'n'));
        EXPECT_EQ(client.number(dispid::Port), httpPort);
        // The record keeps the low byte of the value, not just the bit that is sent: 2 stays 2,
        // and -1 becomes 255.
        EXPECT_EQ(client.number(dispid::TeaEnable), c.tea & 0xFF);
    }
}

// An address longer than its field is refused as a whole, never cut to a valid-looking one:
// "127.100.100.1000" cut to 15 characters would send the device to 127.100.100.100.
TEST_F(UdpsObject, AnAddressThatDoesNotFitIsRefusedNotCut) {
    Client client;
    ASSERT_EQ(client.search(), 0);
    ASSERT_TRUE(client.pumpUntilEvent("OnSearch"));
    const struct {
        DISPID field;
        const char* text;
        const char* refusal;
    } cases[] = {
        {dispid::IP, "127.100.100.1000", "IP address not valid"},
        {dispid::Mask, "255.255.255.0000", "Mask not valid"},
        {dispid::Gateway, "127.000.000.0001", "Gateway not valid"},
    };
    // What a setup wrote stays in the engine's record: every case starts from valid addresses.
    const auto validAddresses = [&] {
        platform::letProperty(*client.object, dispid::IP, Variant(std::string("127.0.0.2")));
        platform::letProperty(*client.object, dispid::Mask, Variant(std::string("255.0.0.0")));
        platform::letProperty(*client.object, dispid::Gateway, Variant(std::string("127.0.0.1")));
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ASSERT_EQ(client.device(0), 0);
        // Has to follow `device(0)`, which reloads the record and with it the bad address of the
        // case before. Only then is the single field under test spoiled, so the refusal can be
        // pinned to it.
        validAddresses();
        platform::letProperty(*client.object, c.field, Variant(std::string(c.text)));
        client.events.clear();
        // The object accepts the request and returns 0. The address is refused later, and that
        // reaches the client as an event through the loop.
        ASSERT_EQ(client.setup(0), 0);
        ASSERT_TRUE(client.pumpUntilEvent("OnError 1"));
        EXPECT_EQ(client.lastError(), c.refusal);
    }
    // Nothing reached the device: its next line is the setup that follows, with its own address.
    ASSERT_EQ(client.device(0), 0);
    validAddresses();
    client.events.clear();
    ASSERT_EQ(client.setup(0), 0);
    ASSERT_TRUE(client.pumpUntilEvent("OnSetup"));
    // This is the first line the test reads, so a line caused by any of the refused setups would
    // turn up here in place of the valid one.
    nextSetupFlags();
    EXPECT_EQ(lastSetupLine_.find("127.100.100.100"), std::string::npos) << lastSetupLine_;
    EXPECT_NE(lastSetupLine_.find("ip=127.0.0.2 "), std::string::npos) << lastSetupLine_;
}

TEST_F(UdpsObject, SetDefaultRaisesTheDefaultsBitForThatSetupOnly) {
    Client client;
    ASSERT_EQ(client.search(), 0);
    ASSERT_TRUE(client.pumpUntilEvent("OnSearch"));
    // The object counts devices from 0 and the simulator from 1, so index 1 is "device 2" in the
    // line checked below.
    ASSERT_EQ(client.call(dispid::SetDefault, {Variant(std::int32_t{1})}), 0);
    EXPECT_EQ(client.events.back(), "OnSetupRunning");
    ASSERT_TRUE(client.pumpUntilEvent("OnSetup"));
    EXPECT_EQ(nextSetupFlags() & 0x20, 0x20);
    EXPECT_NE(lastSetupLine_.find("devsim setup device 2 "), std::string::npos) << lastSetupLine_;

    client.events.clear();
    ASSERT_EQ(client.device(1), 0);
    ASSERT_EQ(client.setup(1), 0);
    ASSERT_TRUE(client.pumpUntilEvent("OnSetup"));
    // An ordinary setup of the same device must have the bit clear again, which shows that
    // SetDefault leaves nothing behind in the object or the engine's record.
    EXPECT_EQ(nextSetupFlags() & 0x20, 0);
    EXPECT_EQ(client.call(dispid::SetDefault, {Variant(std::int32_t{3})}), -3);
}

TEST_F(UdpsObject, ARequestTheEngineRefusesRaisesOnErrorAtOnce) {
    Client searching;
    Client other;
    ASSERT_EQ(searching.search(), 0);
    // Both objects share one engine, which is busy with the first search. The refusal is known
    // inside the call, so OnError is there before any loop has run.
    EXPECT_EQ(other.search(), -1);
    EXPECT_EQ(other.events, std::vector<std::string>{"OnError 0"});
    const std::string text = other.lastError();
    // Two texts are accepted, so the test does not depend on which of them the engine leaves
    // behind.
    EXPECT_TRUE(text == "Action not success" || text == "Search already run") << text;
    EXPECT_EQ(other.status(), UDPS_STATUS_READY);

    ASSERT_TRUE(searching.pumpUntilEvent("OnSearch"));
    // Both objects live on this thread and share its loop, so an event meant for `other` would
    // have been delivered during the wait above.
    EXPECT_EQ(other.events.size(), 1u) << "the other object hears nothing of this search";
}

TEST_F(UdpsObject, AFailedSearchRaisesOnErrorThroughTheLoop) {
    UdpsConfig broken = devsimConfig(devsim_);
    broken.bindAddress = "not an address";
    // Replaces the fixture's configuration before the first Client exists, so the engine has not
    // yet been used with the good one in this test.
    UdpsEngine::useConfig(broken);
    Client client;
    // Starting the search succeeds even with a bad bind address. The socket is opened later by the
    // job, so the failure arrives as an event.
    ASSERT_EQ(client.search(), 0);
    ASSERT_TRUE(client.pumpUntilEvent("OnError 0"));
    EXPECT_EQ(client.events, (std::vector<std::string>{"OnSearching", "OnError 0"}));
    EXPECT_EQ(client.lastError(), "Bind socket failed");
    EXPECT_EQ(client.status(), UDPS_STATUS_READY);
    EXPECT_EQ(client.count(), 0);
    EXPECT_EQ(client.device(0), -3);
}

TEST_F(UdpsObject, ASetupOfAVanishedDeviceFails) {
    Client client;
    ASSERT_EQ(client.search(), 0);
    ASSERT_TRUE(client.pumpUntilEvent("OnSearch"));
    ASSERT_EQ(client.device(0), 0);

    // Another object's search finds nothing and clears the engine's table.
    {
        Client other;
        // A key other than the simulator's makes the check of its replies fail, so this search
        // ends normally with no devices.
        qvudps_set_tea_keys(1, 2, 3, 4);
        ASSERT_EQ(other.search(), 0);
        ASSERT_TRUE(other.pumpUntilEvent("OnSearch"));
        EXPECT_EQ(other.count(), 0);
    }
    client.events.clear();
    // The client still holds the properties it loaded earlier, so the request is accepted here.
    // The engine then looks the device up in its emptied table and refuses it.
    ASSERT_EQ(client.setup(0), 0);
    ASSERT_TRUE(client.pumpUntilEvent("OnError 1"));
    EXPECT_EQ(client.events, (std::vector<std::string>{"OnSetupRunning", "OnError 1"}));
    EXPECT_EQ(client.lastError(), "Module not exist");
}

TEST_F(UdpsObject, NotificationsOfADestroyedObjectAreDropped) {
    {
        Client client;
        ASSERT_EQ(client.search(), 0);
        while (qvudps_search_finish() != 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // The result is ready but undelivered, as this block never runs the loop. The window is
        // still there because the Client is alive.
        EXPECT_NE(zerakapi::TUdps::notificationWindow().window(), nullptr);
    }
    // The result was posted for an object that is gone: the loop drops it.
    platform::MessageLoop::doEvents();
    EXPECT_EQ(zerakapi::TUdps::notificationWindow().window(), nullptr) << "the last object took the window along";
    EXPECT_EQ(zerakapi::TUdps::notificationWindow().instances(), 0);

    // A new first object makes a new window, and events reach it again.
    Client again;
    ASSERT_EQ(again.search(), 0);
    ASSERT_TRUE(again.pumpUntilEvent("OnSearch"));
}

TEST_F(UdpsObject, ASinkMayReleaseTheObjectInsideItsEvent) {
    auto client = std::make_unique<Client>();
    // The wait below watches `client->object` and not the event list, because this handler's
    // effect is the release itself.
    client->sink->on(dispid::OnSearch, [&](auto) {
        // Done while the object still exists. The next line drops the last reference, so the
        // object goes while its own event is still being raised.
        client->connection.disconnect();
        client->object = nullptr;  // the last reference
    });
    ASSERT_EQ(client->search(), 0);
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (client->object && std::chrono::steady_clock::now() < giveUp) {
        if (platform::MessageLoop::doEvents() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_FALSE(client->object);
    // One more round handles anything still queued for the object after it has gone.
    platform::MessageLoop::doEvents();
    EXPECT_EQ(zerakapi::TUdps::notificationWindow().instances(), 0);
}

TEST_F(UdpsObject, FiveSinksAtMost) {
    Client client;
    platform::Ref<platform::IConnectionPoint> point;
    ASSERT_EQ(client.object.query<platform::IConnectionPointContainer>()->FindConnectionPoint(iidIUdpsEvents, point),
              S_OK);
    std::vector<platform::Ref<platform::EventSink>> more;
    // The Client's own sink already takes one of the five places, so four more fill them.
    for (int i = 0; i < 4; ++i) {
        more.push_back(platform::makeObject<platform::EventSink>(iidIUdpsEvents));
        DWORD cookie = 0;
        EXPECT_EQ(point->Advise(more.back()->identity(), &cookie), S_OK);
    }
    more.push_back(platform::makeObject<platform::EventSink>(iidIUdpsEvents));
    DWORD cookie = 0;
    // The sixth sink is turned away with the standard COM error for a connection point that has
    // reached its limit.
    EXPECT_EQ(point->Advise(more.back()->identity(), &cookie), CONNECT_E_ADVISELIMIT);
}
