// The automation object SnmpTraps: its status events, the start poll on its thread's timer,
// and real traps from net-snmp's snmptrap raised as events on the thread that made the object.
#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

#include "deviceaccess/QvSnmp.h"
#include "deviceaccess/SnmpTrapReceiver.h"
#include "deviceaccess/SnmpTraps.h"
#include "deviceaccess/tests/TrapTestSupport.h"
#include "platform/base/Clock.h"
#include "platform/com/ConnectionPoint.h"
#include "platform/thread/Thread.h"
#include "platform/win/AdvanceAndPump.h"

namespace ventrel::testing {
namespace {

namespace dispid = snmptraps_dispid;
using platform::Variant;

// Drives a TSnmpTrapsImpl through its properties, Start and Stop, and judges it by the events its
// sink appends to `events`. Two kinds of time are in play: waitUntil and pumpUntil wait in real
// time for the receiver's thread and the snmptrap process, while advanceAndPump moves the virtual
// clock on which the start poll ticks. Trap events reach the sink when this thread pumps its
// messages, so a test sends, pumps, then reads the list. The qvsnmp_ calls take no object: they
// look at one receiver shared by all objects, so a test has to leave it stopped for the next.
struct Event {
    DISPID id;
    std::vector<Variant> args;
    DWORD thread;
};

// One SnmpTraps object with a sink that records every event and the thread it came on.
class SnmpTrapsTest : public ::testing::Test {
protected:
    // The handlers go on the sink before the connection is made, so no event can arrive at a sink
    // that does not record it yet.
    SnmpTrapsTest() : traps(platform::makeObject<TSnmpTrapsImpl>()) {
        sink = platform::makeObject<platform::EventSink>(ISnmpTrapsEvents::iid);
        for (DISPID id : {dispid::OnInput, dispid::OnAlarm, dispid::OnSensor, dispid::OnAgent, dispid::OnStatus}) {
            sink->on(id, [this, id](std::span<Variant> args) {
                // The span only refers to the caller's arguments, so they are copied into the
                // event's own vector. The thread is read inside the handler, which makes it the
                // thread the event was delivered on.
                events.push_back({id, {args.begin(), args.end()}, GetCurrentThreadId()});
            });
        }
        connection = platform::EventConnection(platform::unknownOf(traps).get(), ISnmpTrapsEvents::iid,
                                               platform::unknownOf(sink).get());
    }
    // Disconnecting first keeps the release from raising events into a fixture that is being torn
    // down. The release stands in the body because `events` is declared after `traps` and would
    // otherwise be destroyed before it. Some tests have already done both steps, so both must bear
    // repeating.
    ~SnmpTrapsTest() override {
        connection.disconnect();
        traps = nullptr;
    }

    void start() {
        Variant ignored;
        traps->Start(ignored);
    }

    // Starts on 127.0.0.1 and a free port and lets the start poll see the receiver run.
    void startRunning() {
        traps->setIP("127.0.0.1");
        traps->setPort(port);
        start();
        // The order matters: first the receiver has to be up in real time, then one 200 ms tick
        // lets the poll find it. A tick spent too early would leave the status at STARTING.
        ASSERT_TRUE(waitUntil([] { return qvsnmp_trap_recv_create_finish() == 0; }));
        platform::advanceAndPump(std::chrono::milliseconds(200));
        ASSERT_EQ(traps->GetStatus(), SNMPTRAPS_STATUS_RUNNING);
        // Drops the STARTING and RUNNING events, so that a test's first trap is events[0].
        events.clear();
    }

    // The (status, code) pairs of the OnStatus events so far.
    std::vector<std::pair<std::int32_t, std::int32_t>> statuses() const {
        // OnStatus carries the status in argument 0 and the code in argument 1; at() throws if an
        // event comes with fewer.
        std::vector<std::pair<std::int32_t, std::int32_t>> out;
        for (const Event& e : events) {
            if (e.id == dispid::OnStatus) out.emplace_back(e.args.at(0).toLong(), e.args.at(1).toLong());
        }
        return out;
    }

    // Pumps this thread's messages until `count` trap events (not status ones) have come.
    bool trapEvents(std::size_t count) {
        // The count is a total since the last clear, not a number of new events: after
        // trapEvents(1), trapEvents(2) waits for one more. It returns false when pumpUntil gives
        // up after 10 seconds.
        return pumpUntil([&] {
            std::size_t n = 0;
            for (const Event& e : events) n += e.id != dispid::OnStatus;
            return n >= count;
        });
    }

    // Declared before `traps`, so virtual time is in force before the object is made and until
    // after it is gone.
    platform::VirtualClock clock;
    platform::Ref<TSnmpTrapsImpl> traps;
    platform::Ref<platform::EventSink> sink;
    platform::EventConnection connection;
    std::vector<Event> events;
    // Must stay above `port`, which is initialised from it.
    const ReservedPort trapPort{SOCK_DGRAM};
    const int port = trapPort.port();
};

using Status = std::pair<std::int32_t, std::int32_t>;

TEST_F(SnmpTrapsTest, DefaultsAndProperties) {
    EXPECT_EQ(traps->IP(), "0.0.0.0");
    EXPECT_EQ(traps->Port(), 162);
    EXPECT_EQ(traps->GetStatus(), SNMPTRAPS_STATUS_STOPPED);
    EXPECT_TRUE(traps->MibsDir().ends_with("/mibs")) << traps->MibsDir();
    // The setter's refusal shows in two places only: the property keeps its old value, and the
    // library's last error holds the text of the condition that refused the 99 characters.
    traps->setMibsDir(std::string(99, 'x'));
    EXPECT_TRUE(traps->MibsDir().ends_with("/mibs")) << "a folder the receiver refuses changes nothing";
    qv_last_error error{};
    qvsnmp_error(0, &error);
    EXPECT_STREQ(error.sdk_text, "strlen(p_mibs_dir) >= QVSNMP_MIBS_DIR_MAX - 1");
}

TEST_F(SnmpTrapsTest, StartRunsAfterThePollAndStopReportsBothSteps) {
    traps->setIP("127.0.0.1");
    traps->setPort(port);
    start();
    // Nothing has been pumped yet, so STARTING is raised inside the Start call itself.
    EXPECT_EQ(statuses(), (std::vector<Status>{{SNMPTRAPS_STATUS_STARTING, SNMPTRAPS_CODE_NONE}}));
    EXPECT_EQ(traps->GetStatus(), SNMPTRAPS_STATUS_STARTING);
    // While a start is pending, a second Start and a Stop are each answered with an error event
    // and change nothing: the first start still completes below.
    start();
    traps->Stop();
    EXPECT_EQ(statuses(), (std::vector<Status>{{SNMPTRAPS_STATUS_STARTING, SNMPTRAPS_CODE_NONE},
                                                {SNMPTRAPS_STATUS_ERROR, SNMPTRAPS_CODE_RCV_ALREADY_RUN},
                                                {SNMPTRAPS_STATUS_ERROR, SNMPTRAPS_CODE_RCV_NOT_RUN}}));
    events.clear();
    ASSERT_TRUE(waitUntil([] { return qvsnmp_trap_recv_create_finish() == 0; }));
    platform::advanceAndPump(std::chrono::milliseconds(200));
    EXPECT_EQ(statuses(), (std::vector<Status>{{SNMPTRAPS_STATUS_RUNNING, SNMPTRAPS_CODE_NONE}}));
    EXPECT_EQ(traps->GetStatus(), SNMPTRAPS_STATUS_RUNNING);
    events.clear();
    // A running receiver refuses Start with the same code as a starting one. No messages are
    // pumped before the check, so Stop raises both STOPPING and STOPPED before it returns, and the
    // second Stop finds nothing to stop.
    start();
    traps->Stop();
    traps->Stop();
    EXPECT_EQ(statuses(), (std::vector<Status>{{SNMPTRAPS_STATUS_ERROR, SNMPTRAPS_CODE_RCV_ALREADY_RUN},
                                                {SNMPTRAPS_STATUS_STOPPING, SNMPTRAPS_CODE_NONE},
                                                {SNMPTRAPS_STATUS_STOPPED, SNMPTRAPS_CODE_NONE},
                                                {SNMPTRAPS_STATUS_ERROR, SNMPTRAPS_CODE_RCV_NOT_RUN}}));
    EXPECT_EQ(traps->GetStatus(), SNMPTRAPS_STATUS_STOPPED);
}

TEST_F(SnmpTrapsTest, RefusedStartReportsStartErrorAndACorrectAddressThenWorks) {
    // A dotted IPv4 address has at most 15 characters, as in 255.255.255.255. This one is refused
    // within Start, so the only event is the error, with no STARTING before it.
    traps->setIP("127.000.000.0001");  // 16 characters
    traps->setPort(port);
    start();
    EXPECT_EQ(statuses(), (std::vector<Status>{{SNMPTRAPS_STATUS_ERROR, SNMPTRAPS_CODE_START_ERROR}}));
    EXPECT_EQ(traps->GetStatus(), SNMPTRAPS_STATUS_STOPPED);
    qv_last_error error{};
    qvsnmp_error(0, &error);
    EXPECT_STREQ(error.sdk_text, "IP format wrong");
    events.clear();
    // Sets a good address on the same object, which shows that the refused start left nothing
    // behind that blocks the next one.
    startRunning();
}

TEST_F(SnmpTrapsTest, PortHeldByAnotherProgramTimesOutAtTheTwentySeventhTick) {
    const HeldPort held(SOCK_DGRAM);
    traps->setIP("127.0.0.1");
    traps->setPort(held.port());
    ::testing::internal::CaptureStdout();
    start();
    ASSERT_TRUE(waitUntil(receiverStartFailed));
    // 26 ticks of 200 ms make 5,200 ms, and the status is still STARTING. The tick at 5,400 ms is
    // the 27th and the one that gives up, so both sides of the limit are checked.
    platform::advanceAndPump(std::chrono::milliseconds(26 * 200));
    EXPECT_EQ(traps->GetStatus(), SNMPTRAPS_STATUS_STARTING) << "26 looks at the receiver";
    platform::advanceAndPump(std::chrono::milliseconds(200));
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "transport failure\n");
    EXPECT_EQ(traps->GetStatus(), SNMPTRAPS_STATUS_STOPPED);
    EXPECT_EQ(statuses(), (std::vector<Status>{{SNMPTRAPS_STATUS_STARTING, SNMPTRAPS_CODE_NONE},
                                                {SNMPTRAPS_STATUS_ERROR, SNMPTRAPS_CODE_START_TIMEOUT}}));
    // The receiver was reset: another port starts.
    events.clear();
    // startRunning sets the fixture's own port in place of the held one.
    startRunning();
}

TEST_F(SnmpTrapsTest, SensorTrapRaisesOnSensorOnTheObjectsThread) {
    startRunning();
    // Exit code 0 only says that snmptrap sent its datagram. UDP confirms no arrival, so that is
    // left to trapEvents below.
    ASSERT_EQ(snmptrap(port, kHalcyr, 6, 1,
                       {kSysName, "s", "Server room", kHalcyr + ".70.1.0", "s", "02:4F:53:00:00:02",
                        kHalcyr + ".3.1.2.3", "s", "Câmara", kHalcyr + ".3.1.8.3", "i", "17", kHalcyr + ".3.1.4.3",
                        "i", "3", kHalcyr + ".3.1.6.3", "i", "245", kHalcyr + ".3.1.9.3", "i", "0"})
                  .exitCode,
              0);
    ASSERT_TRUE(trapEvents(1));
    const Event& e = events.at(0);
    EXPECT_EQ(e.thread, GetCurrentThreadId());
    ASSERT_EQ(e.id, dispid::OnSensor);
    ASSERT_EQ(e.args.size(), 10u);
    EXPECT_EQ(e.args[0].toString(), "Câmara");
    EXPECT_EQ(e.args[1].toLong(), 17);
    EXPECT_EQ(e.args[2].toLong(), SNMPTRAPS_SENS_STATE_ALARM_ACTIVE);
    // The trap carried the integer 245 and the event gives 24.5: the value is sent in tenths.
    EXPECT_DOUBLE_EQ(e.args[3].toDouble(), 24.5);
    EXPECT_EQ(e.args[4].toLong(), SNMPTRAPS_UNIT_CELSIUS);
    EXPECT_EQ(e.args[5].toLong(), 3);
    EXPECT_EQ(e.args[6].toString(), "127.0.0.1");
    EXPECT_GT(e.args[7].toLong(), 0);
    EXPECT_EQ(e.args[8].toString(), "Server room");
    EXPECT_EQ(e.args[9].toString(), "02:4F:53:00:00:02");
}

// Each trap is waited for before the next is sent. This fixes the indexes into `events`, and the
// second alarm depends on what the first one left behind.
TEST_F(SnmpTrapsTest, AlarmInputAndAgentTrapsOfBothVersions) {
    startRunning();
    // Version 1: an alarm with specific-trap 3 is a new alarm, with 4 it is not.
    ASSERT_EQ(snmptrap(port, kTarvos, 6, 3,
                       {kTarvos + ".80.1.2.5", "i", "12", kTarvos + ".80.1.3.5", "i", "1"}, "site-a")
                  .exitCode,
              0);
    ASSERT_TRUE(trapEvents(1));
    // Leaves out the .80.1.3 object on purpose, so the description checked for this alarm can only
    // come from the trap before it.
    ASSERT_EQ(snmptrap(port, kHalcyr, 6, 4, {kHalcyr + ".80.1.2.6", "i", "13"}).exitCode, 0);
    ASSERT_TRUE(trapEvents(2));
    // Version 2c: an input trap and a cold start.
    ASSERT_EQ(snmptrapV2c(port, kHalcyr + ".0.2",
                          {kHalcyr + ".1.1.3.2", "s", "Door", kHalcyr + ".1.1.2.2", "i", "1", kHalcyr + ".1.1.4.2",
                           "i", "2"})
                  .exitCode,
              0);
    ASSERT_TRUE(trapEvents(3));
    // This identifier is the standard version 2c cold start; version 1 has no such identifier and
    // gives a generic number instead, as in the next trap, where 3 means link up.
    ASSERT_EQ(snmptrapV2c(port, ".1.3.6.1.6.3.1.1.5.1", {kSysName, "s", "x"}).exitCode, 0);
    ASSERT_TRUE(trapEvents(4));
    ASSERT_EQ(snmptrap(port, kHalcyr, 3, 0, {kSysName, "s", "x"}).exitCode, 0);
    ASSERT_TRUE(trapEvents(5));

    ASSERT_EQ(events.size(), 5u);
    const auto& alarm = events[0];
    ASSERT_EQ(alarm.id, dispid::OnAlarm);
    // The type is checked as well as the value: the flag is a 16-bit number that is 1 when set,
    // not the -1 of an automation True.
    EXPECT_EQ(alarm.args.at(0).vt(), VT_I2);
    EXPECT_EQ(alarm.args[0].toInteger(), 1);
    EXPECT_EQ(alarm.args[1].toLong(), 12);
    EXPECT_EQ(alarm.args[2].toLong(), SNMPTRAPS_DESC_TEMP_OUT_OF_RANGE);
    EXPECT_EQ(alarm.args[3].toLong(), 5);
    // The community the trap was sent with, not one of its objects.
    EXPECT_EQ(alarm.args[4].toString(), "site-a");
    EXPECT_EQ(alarm.args[5].toString(), "127.0.0.1");
    const auto& next = events[1];
    ASSERT_EQ(next.id, dispid::OnAlarm);
    EXPECT_EQ(next.args.at(0).toInteger(), 0);
    EXPECT_EQ(next.args[1].toLong(), 13);
    EXPECT_EQ(next.args[2].toLong(), SNMPTRAPS_DESC_TEMP_OUT_OF_RANGE) << "kept from the previous alarm trap";

    const auto& input = events[2];
    ASSERT_EQ(input.id, dispid::OnInput);
    ASSERT_EQ(input.args.size(), 8u);
    EXPECT_EQ(input.args[0].toString(), "Door");
    EXPECT_EQ(input.args[1].toInteger(), 0) << "alarm state label alarmOn is not \"alarm\"";
    EXPECT_EQ(input.args[2].vt(), VT_I2);
    EXPECT_EQ(input.args[2].toInteger(), 1);
    EXPECT_EQ(input.args[3].toLong(), 2);
    EXPECT_EQ(input.args[4].toString(), "127.0.0.1");

    const auto& coldStart = events[3];
    ASSERT_EQ(coldStart.id, dispid::OnAgent);
    EXPECT_EQ(coldStart.args.at(0).toLong(), SNMPTRAPS_AGENT_COLDSTART);
    EXPECT_EQ(coldStart.args.at(1).toString(), "127.0.0.1");
    // Both texts are empty although the trap carried a sysName of "x".
    EXPECT_EQ(coldStart.args.at(3).toString(), "");
    EXPECT_EQ(coldStart.args.at(4).toString(), "");
    EXPECT_EQ(events[4].id, dispid::OnAgent);
    EXPECT_EQ(events[4].args.at(0).toLong(), SNMPTRAPS_AGENT_LINKUP);
}

TEST_F(SnmpTrapsTest, GenericTrapsAndMalformedDatagramsRaiseNothing) {
    startRunning();
    ::testing::internal::CaptureStdout();
    sendDatagram(port, {0x30, 0x03, 0x02, 0x01});
    ASSERT_EQ(snmptrap(port, ".1.3.6.1.4.1.9999", 6, 1, {".1.3.6.1.4.1.9999.1.0", "i", "5"}).exitCode, 0);
    // Serves as an end mark. Once its event has come, the two datagrams sent before it have had
    // their turn, so a list of one event shows that they raised none, without waiting for a
    // timeout.
    ASSERT_EQ(snmptrap(port, kHalcyr, 6, 1, {kHalcyr + ".3.1.2.1", "s", "after"}).exitCode, 0);
    ASSERT_TRUE(trapEvents(1));
    const std::string out = ::testing::internal::GetCapturedStdout();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].id, dispid::OnSensor);
    // Only the start is compared, because the sender's port differs from run to run.
    EXPECT_TRUE(out.starts_with("trap dropped from 127.0.0.1:")) << out;
}

TEST_F(SnmpTrapsTest, ASlowHandlerHoldsTheNextTrapBack) {
    startRunning();
    // The first event's handler sends the second trap and waits: the receiver is still blocked
    // in the first hand-over, so the second event cannot come before the handler returns.
    bool nested = false;
    // Takes the place of the fixture's handler for OnAgent, so it has to record the event itself.
    sink->on(dispid::OnAgent, [&](std::span<Variant> args) {
        events.push_back({dispid::OnAgent, {args.begin(), args.end()}, GetCurrentThreadId()});
        // Only the first event sends another trap; without this test the second event would send a
        // third, and so on.
        if (events.size() == 1) {
            ASSERT_EQ(snmptrap(port, kHalcyr, 3, 0, {kSysName, "s", "x"}).exitCode, 0);
            // Gives the second event its chance to come in early. Without pumping here, `nested`
            // would be false whatever the receiver did.
            platform::MessageLoop::doEvents();
            nested = events.size() > 1;
        }
    });
    ASSERT_EQ(snmptrap(port, kHalcyr, 0, 0, {kSysName, "s", "x"}).exitCode, 0);
    ASSERT_TRUE(trapEvents(2));
    EXPECT_FALSE(nested);
    EXPECT_EQ(events[0].args.at(0).toLong(), SNMPTRAPS_AGENT_COLDSTART);
    EXPECT_EQ(events[1].args.at(0).toLong(), SNMPTRAPS_AGENT_LINKUP);
}

TEST_F(SnmpTrapsTest, ReleasingTheObjectStopsAndJoinsTheReceiver) {
    startRunning();
    connection.disconnect();
    traps = nullptr;
    EXPECT_EQ(qvsnmp_trap_recv_create_finish(), -1);
    EXPECT_EQ(joinStoppedReceivers(0), 0) << "the receiver thread has ended";
    // Binds the port itself, so a socket the receiver left open would show here.
    EXPECT_TRUE(udpPortIsFree(port));
}

TEST_F(SnmpTrapsTest, ReleasedInsideItsOwnEventTheObjectEndsAfterTheHandOver) {
    startRunning();
    sink->on(dispid::OnAgent, [&](std::span<Variant>) {
        connection.disconnect();
        // The object is still raising this event, so something other than `traps` must keep it
        // alive until the handler returns.
        traps = nullptr;  // the last outside reference
    });
    ASSERT_EQ(snmptrap(port, kHalcyr, 0, 0, {kSysName, "s", "x"}).exitCode, 0);
    ASSERT_TRUE(pumpUntil([&] { return traps == nullptr; }));
    // Waits instead of checking once, as the test above does: the receiver's thread was still in
    // its hand-over when the object was released, and ends a little later.
    EXPECT_TRUE(waitUntil([] { return joinStoppedReceivers(0) == 0; }));
}

TEST_F(SnmpTrapsTest, TrapsGoToTheObjectWhoseReceiverCameUp) {
    // Made after the fixture's object but never started, so it would get the traps if they went to
    // the latest object made.
    auto newer = platform::makeObject<TSnmpTrapsImpl>();
    std::vector<DISPID> newerEvents;
    const auto newerSink = platform::makeObject<platform::EventSink>(ISnmpTrapsEvents::iid);
    newerSink->on(dispid::OnAgent, [&](std::span<Variant>) { newerEvents.push_back(dispid::OnAgent); });
    platform::EventConnection newerConnection(platform::unknownOf(newer).get(), ISnmpTrapsEvents::iid,
                                              platform::unknownOf(newerSink).get());
    startRunning();  // the older object starts the receiver: it takes the traps
    ASSERT_EQ(snmptrap(port, kHalcyr, 0, 0, {kSysName, "s", "x"}).exitCode, 0);
    ASSERT_TRUE(trapEvents(1));
    EXPECT_TRUE(newerEvents.empty());
    // Releasing the newer object stops whatever receiver runs, as a released object does.
    newerConnection.disconnect();
    newer = nullptr;
    // The fixture's object still exists, yet the receiver it started is gone.
    EXPECT_EQ(qvsnmp_trap_recv_create_finish(), -1);
    EXPECT_EQ(joinStoppedReceivers(0), 0);
}

TEST_F(SnmpTrapsTest, SinkLimitIsFive) {
    std::vector<platform::EventConnection> more;
    for (int i = 0; i < 5; ++i) {
        more.emplace_back(platform::unknownOf(traps).get(), ISnmpTrapsEvents::iid,
                          platform::unknownOf(platform::makeObject<platform::EventSink>(ISnmpTrapsEvents::iid)).get());
    }
    // The fixture's own sink is the first of the five, so four more fit and more[4] is one too
    // many.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(more[i].result(), S_OK) << i;
    EXPECT_EQ(more[4].result(), CONNECT_E_ADVISELIMIT) << "the sixth sink";
}

TEST(SnmpTrapsTexts, EventValuesOfTheReceiversTexts) {
    struct Case {
        const char* text;
        SnmpTrapsAlarmDescT desc;
        SnmpTrapsSensStateT state;
        SnmpTrapsUnitT unit;
    };
    // Every text goes through all three functions, so a row also shows that a word of one table is
    // unknown to the other two. The match is on the whole text and its case: "alarm" and
    // "alarmstate" differ, and "Celsius" is unknown. INVALID is a state of its own, apart from
    // UNKNOWN.
    const Case cases[] = {
        {"inputStateAlarm", SNMPTRAPS_DESC_INPUT_STATE_ALARM, SNMPTRAPS_SENS_STATE_UNKNOWN, SNMPTRAPS_UNIT_UNKNOWN},
        {"temperatureOutOfRange", SNMPTRAPS_DESC_TEMP_OUT_OF_RANGE, SNMPTRAPS_SENS_STATE_UNKNOWN,
         SNMPTRAPS_UNIT_UNKNOWN},
        {"maskStateAlarm", SNMPTRAPS_DESC_MASK_STATE_ALARM, SNMPTRAPS_SENS_STATE_UNKNOWN, SNMPTRAPS_UNIT_UNKNOWN},
        {"invalid", SNMPTRAPS_DESC_UNKNOWN, SNMPTRAPS_SENS_STATE_INVALID, SNMPTRAPS_UNIT_UNKNOWN},
        {"normal", SNMPTRAPS_DESC_UNKNOWN, SNMPTRAPS_SENS_STATE_NORMAL, SNMPTRAPS_UNIT_UNKNOWN},
        {"alarmstate", SNMPTRAPS_DESC_UNKNOWN, SNMPTRAPS_SENS_STATE_ALARMSTATE, SNMPTRAPS_UNIT_UNKNOWN},
        {"alarm", SNMPTRAPS_DESC_UNKNOWN, SNMPTRAPS_SENS_STATE_ALARM_ACTIVE, SNMPTRAPS_UNIT_UNKNOWN},
        {"celsius", SNMPTRAPS_DESC_UNKNOWN, SNMPTRAPS_SENS_STATE_UNKNOWN, SNMPTRAPS_UNIT_CELSIUS},
        {"Celsius", SNMPTRAPS_DESC_UNKNOWN, SNMPTRAPS_SENS_STATE_UNKNOWN, SNMPTRAPS_UNIT_UNKNOWN},
        {"fahrenheit", SNMPTRAPS_DESC_UNKNOWN, SNMPTRAPS_SENS_STATE_UNKNOWN, SNMPTRAPS_UNIT_FAHRENHEIT},
        {"kelvin", SNMPTRAPS_DESC_UNKNOWN, SNMPTRAPS_SENS_STATE_UNKNOWN, SNMPTRAPS_UNIT_KELVIN},
        {"percent", SNMPTRAPS_DESC_UNKNOWN, SNMPTRAPS_SENS_STATE_UNKNOWN, SNMPTRAPS_UNIT_PERCENT},
        {"volt", SNMPTRAPS_DESC_UNKNOWN, SNMPTRAPS_SENS_STATE_UNKNOWN, SNMPTRAPS_UNIT_VOLT},
        {"miliamper", SNMPTRAPS_DESC_UNKNOWN, SNMPTRAPS_SENS_STATE_UNKNOWN, SNMPTRAPS_UNIT_MILIAMPER},
        {"nounit", SNMPTRAPS_DESC_UNKNOWN, SNMPTRAPS_SENS_STATE_UNKNOWN, SNMPTRAPS_UNIT_NOUNIT},
        {"pulse", SNMPTRAPS_DESC_UNKNOWN, SNMPTRAPS_SENS_STATE_UNKNOWN, SNMPTRAPS_UNIT_PULSE},
        {"switch", SNMPTRAPS_DESC_UNKNOWN, SNMPTRAPS_SENS_STATE_UNKNOWN, SNMPTRAPS_UNIT_SWITCH},
        {"dewpoint", SNMPTRAPS_DESC_UNKNOWN, SNMPTRAPS_SENS_STATE_UNKNOWN, SNMPTRAPS_UNIT_UNKNOWN},
        {"", SNMPTRAPS_DESC_UNKNOWN, SNMPTRAPS_SENS_STATE_UNKNOWN, SNMPTRAPS_UNIT_UNKNOWN},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(alarmDescOf(c.text), c.desc) << c.text;
        EXPECT_EQ(sensStateOf(c.text), c.state) << c.text;
        EXPECT_EQ(unitOf(c.text), c.unit) << c.text;
    }
}

}  // namespace
}  // namespace ventrel::testing
