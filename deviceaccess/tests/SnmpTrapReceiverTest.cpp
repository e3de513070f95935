// The exported trap receiver: reference count, settings and refusals with their last errors,
// and real traps sent by net-snmp's snmptrap and by the device simulator to a loopback port.
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "deviceaccess/QvSnmp.h"
#include "deviceaccess/SnmpTrapReceiver.h"
#include "deviceaccess/tests/TrapTestSupport.h"
#include "tools/devsim/testing/DevsimProcess.h"

namespace ventrel::testing {
namespace {

// Reads slot 0, where the receiver functions leave their message. It also expects the SDK code to
// be 0, so a failed call is told apart by its text alone. The text is returned as a string of its
// own and outlives the local record.
std::string lastMessage() {
    qv_last_error record{};
    EXPECT_EQ(qvsnmp_error(0, &record), 0);
    EXPECT_EQ(record.sdk_code, 0);
    return record.sdk_text;
}

// What the callbacks received on the receiver thread.
struct Inbox {
    // Guards the lists and the total, which the receiver thread writes and the test thread reads.
    // It is not recursive: a test must call waitForTotal before it takes the lock to look at the
    // records, or it would lock the same mutex twice.
    std::mutex lock;
    std::condition_variable arrived;
    std::vector<qvsnmp_input> inputs;
    std::vector<qvsnmp_sensor> sensors;
    std::vector<qvsnmp_agent> agents;
    std::vector<qvsnmp_generic> generics;
    // Counts records over all lists together, so a wait does not depend on which callback the trap
    // ends up in.
    int total = 0;

    template <class Record>
    void add(std::vector<Record>& list, const Record& record) {
        {
            std::lock_guard guard(lock);
            list.push_back(record);
            ++total;
        }
        // Notified after the guard's block has ended, so the woken test does not at once run into
        // a mutex that is still held.
        arrived.notify_all();
    }
    // The count is a running total since the inbox was made, not a number of new arrivals: after a
    // first trap, waiting for the second means passing 2. The predicate is checked before
    // sleeping, so a trap that came earlier is not missed. After ten seconds without enough
    // records the result is false.
    bool waitForTotal(int count) {
        std::unique_lock guard(lock);
        return arrived.wait_for(guard, std::chrono::seconds(10), [&] { return total >= count; });
    }
};
// As in the decoder test, the lambdas capture nothing and find their inbox here.
Inbox* inbox = nullptr;

qvsnmp_callbacks inboxCallbacks() {
    qvsnmp_callbacks callbacks;
    // The table is declared without an initialiser, so it has to be cleared before the slots are
    // filled. The alarm slot gets no handler here.
    qvsnmp_clr_traps_callback(&callbacks);
    callbacks.input = [](qvsnmp_input* r) { return inbox->add(inbox->inputs, *r), 0; };
    callbacks.sensor = [](qvsnmp_sensor* r) { return inbox->add(inbox->sensors, *r), 0; };
    callbacks.cold_start = [](qvsnmp_agent* r) { return inbox->add(inbox->agents, *r), 0; };
    callbacks.link_up = [](qvsnmp_agent* r) { return inbox->add(inbox->agents, *r), 0; };
    callbacks.generic = [](qvsnmp_generic* r) { return inbox->add(inbox->generics, *r), 0; };
    return callbacks;
}

// qvsnmp_trap_recv_create merely starts the receiver; success there does not mean that the port is
// open. Tests poll until the finish function gives 0 before they send a trap, because a datagram
// sent earlier could be lost.
bool receiverRuns() {
    return waitUntil([] { return qvsnmp_trap_recv_create_finish() == 0; });
}

// A receiver on 127.0.0.1 with the callbacks of an inbox.
class ReceiverTest : public ::testing::Test {
protected:
    // The order matters. The inbox must be in place before any callback can run, and the callbacks
    // can be installed only on a running receiver: without one the call is refused with "Thread
    // not run".
    void SetUp() override {
        inbox = &received;
        ASSERT_EQ(qvsnmp_init(), 0);
        ASSERT_EQ(qvsnmp_trap_recv_create("127.0.0.1", port), 0) << lastMessage();
        ASSERT_TRUE(receiverRuns());
        const qvsnmp_callbacks callbacks = inboxCallbacks();
        ASSERT_EQ(qvsnmp_traps2callback(&callbacks), 0);
    }
    // The inbox pointer goes last, after the last uninit has stopped and joined the receiver.
    // Cleared sooner, a late trap would make a callback follow a null pointer.
    void TearDown() override {
        qvsnmp_trap_recv_destroy();
        EXPECT_EQ(qvsnmp_uninit(), 0);
        inbox = nullptr;
    }

    Inbox received;
    // Members are initialised in the order they are declared, and port reads from trapPort, so
    // these two lines must not be swapped.
    const ReservedPort trapPort{SOCK_DGRAM};
    const int port = trapPort.port();
};

// init gives 0 to the first holder and -1 to later ones; uninit gives 0 once nobody holds the
// library and -1 while somebody does. A -1 here therefore reports the count, not a failure.
TEST(SnmpTrapReceiver, ReferenceCountedInitAndUninit) {
    EXPECT_EQ(qvsnmp_uninit(), 0) << "nothing held";
    EXPECT_EQ(qvsnmp_init(), 0);
    EXPECT_EQ(qvsnmp_init(), -1);
    EXPECT_EQ(qvsnmp_init(), -1);
    EXPECT_EQ(qvsnmp_uninit(), -1);
    // Three inits and one uninit leave two references. This drops both at once, so the next uninit
    // finds nothing held and gives 0 instead of -1.
    qvsnmp_count_ref2zero();
    EXPECT_EQ(qvsnmp_uninit(), 0);
    EXPECT_EQ(qvsnmp_uninit(), 0);
    EXPECT_EQ(qvsnmp_init(), 0) << "a new first holder";
    EXPECT_EQ(qvsnmp_uninit(), 0);
}

TEST(SnmpTrapReceiver, MibFolderSetting) {
    ASSERT_EQ(qvsnmp_init(), 0);
    // The getter is passed no size, so the caller's buffer must have the full QVSNMP_MIBS_DIR_MAX
    // characters.
    char folder[QVSNMP_MIBS_DIR_MAX];
    EXPECT_EQ(qvsnmp_get_mibs_dir(folder), 0);
    EXPECT_TRUE(std::string(folder).ends_with("/mibs")) << folder;  // beside the library
    // Both sides of the limit are tried: 98 characters are accepted and 99 refused. The refusal
    // message states the condition, a length of at least QVSNMP_MIBS_DIR_MAX - 1.
    EXPECT_EQ(qvsnmp_set_mibs_dir(std::string(98, 'm').c_str()), 0);
    qvsnmp_get_mibs_dir(folder);
    EXPECT_EQ(std::string(folder), std::string(98, 'm'));
    errno = 0;
    EXPECT_EQ(qvsnmp_set_mibs_dir(std::string(99, 'n').c_str()), -1);
    EXPECT_EQ(lastMessage(), "strlen(p_mibs_dir) >= QVSNMP_MIBS_DIR_MAX - 1");
    qvsnmp_get_mibs_dir(folder);
    EXPECT_EQ(std::string(folder), std::string(98, 'm')) << "a refused folder changes nothing";
    qvsnmp_uninit();
}

TEST(SnmpTrapReceiver, RefusedStartsLeaveTheirMessage) {
    ASSERT_EQ(qvsnmp_init(), 0);
    struct Case {
        const char* name;
        const char* ip;
        int port;
        const char* message;
    };
    // The empty address gets "IP already connect" and not "IP format wrong", so the comparison
    // with the stored address comes before the check for a dotted form. Changing the order of
    // these checks would change the message.
    const Case cases[] = {
        {"sixteen characters", "127.255.255.2540", 41000, "IP format wrong"},
        {"empty text equals the empty stored address", "", 41000, "IP already connect"},
        {"not a dotted address", "localhost", 41000, "IP format wrong"},
        {"a transport of another kind", "tcp:127.0.0.1", 41000, "IP format wrong"},
        {"port 0", "127.0.0.1", 0, "IP format wrong"},
        {"port above 65535", "127.0.0.1", 65536, "IP format wrong"},
    };
    // A refused start must leave nothing behind. If one of them counted as started, the finish
    // check would not give -1, or the next case would meet "ID already use" instead of its own
    // message.
    for (const Case& c : cases) {
        EXPECT_EQ(qvsnmp_trap_recv_create(c.ip, c.port), -1) << c.name;
        EXPECT_EQ(lastMessage(), c.message) << c.name;
        EXPECT_EQ(qvsnmp_trap_recv_create_finish(), -1) << c.name;
    }
    qvsnmp_uninit();
}

TEST(SnmpTrapReceiver, FifteenCharacterAddressRunsAndRefusesASecondStart) {
    ASSERT_EQ(qvsnmp_init(), 0);
    qvsnmp_callbacks callbacks = inboxCallbacks();
    EXPECT_EQ(qvsnmp_traps2callback(&callbacks), -1);
    EXPECT_EQ(lastMessage(), "Thread not run");
    const ReservedPort trapPort(SOCK_DGRAM);
    const int port = trapPort.port();
    ASSERT_EQ(qvsnmp_trap_recv_create("127.255.255.254", port), 0) << lastMessage();
    ASSERT_TRUE(receiverRuns());
    // There is one receiver at a time, and the message tells which rule refused the second: the
    // same address gives "IP already connect", a different one gives "ID already use", even on the
    // same port.
    EXPECT_EQ(qvsnmp_trap_recv_create("127.255.255.254", port), -1);
    EXPECT_EQ(lastMessage(), "IP already connect");
    EXPECT_EQ(qvsnmp_trap_recv_create("127.0.0.1", port), -1);
    EXPECT_EQ(lastMessage(), "ID already use");
    EXPECT_EQ(qvsnmp_traps2callback(&callbacks), 0);
    EXPECT_EQ(qvsnmp_trap_recv_destroy(), 0);
    EXPECT_EQ(qvsnmp_trap_recv_create_finish(), -1);
    EXPECT_EQ(qvsnmp_uninit(), 0);
}

TEST(SnmpTrapReceiver, ErrorRecordAndPrint) {
    ASSERT_EQ(qvsnmp_init(), 0);
    // Set just before the failing call so that the record has a known system error to pick up. The
    // address is refused for its sixteen characters, and errno must reach the record as it was.
    errno = ENOENT;
    qvsnmp_trap_recv_create("1234567890123456", 162);
    qv_last_error record{};
    ASSERT_EQ(qvsnmp_error(0, &record), 0);
    EXPECT_EQ(record.sys_code, ENOENT);
    EXPECT_STREQ(record.sys_text, std::strerror(ENOENT));
    ::testing::internal::CaptureStdout();
    const int printed = qvsnmp_error_print(0);
    const std::string out = ::testing::internal::GetCapturedStdout();
    // The printed line is the SDK text, the system error number in parentheses and the system
    // text. The 2 is the value of ENOENT.
    EXPECT_EQ(out, "IP format wrong (2): " + std::string(std::strerror(ENOENT)) + "\n");
    // The return value is the number of characters written, as with printf, with the line end
    // included.
    EXPECT_EQ(printed, static_cast<int>(out.size()));
    // Slot 1 exists but stays empty, while 100 and -1 lie outside the range and are refused.
    EXPECT_EQ(qvsnmp_error(1, &record), 0);
    EXPECT_STREQ(record.sdk_text, "") << "other slots are never written";
    EXPECT_EQ(qvsnmp_error(100, &record), -1);
    EXPECT_EQ(qvsnmp_error(-1, &record), -1);
    EXPECT_EQ(qvsnmp_close(0), 0);
    qvsnmp_uninit();
}

TEST_F(ReceiverTest, InputTrapFromSnmptrap) {
    // The objects are given as on snmptrap's command line, in threes of identifier, type and
    // value, and the community comes last. Numeric identifiers and plain integers are sent; names
    // and labels such as "on" appear on the receiving side, from the MIB files.
    const auto sent = snmptrap(port, kHalcyr, 6, 2,
                               {kSysName, "s", "Lab Halcyr", kHalcyr + ".70.1.0", "s", "02:4F:53:0A:00:02",
                                kHalcyr + ".1.1.3.2", "s", "Door", kHalcyr + ".1.1.2.2", "i", "1",
                                kHalcyr + ".1.1.4.2", "i", "2"},
                               "private");
    ASSERT_EQ(sent.exitCode, 0) << sent.err;
    ASSERT_TRUE(received.waitForTotal(1));
    std::lock_guard guard(received.lock);
    ASSERT_EQ(received.inputs.size(), 1u);
    const qvsnmp_input& r = received.inputs[0];
    EXPECT_STREQ(r.dev_name, "Lab Halcyr");
    EXPECT_STREQ(r.mac, "02:4F:53:0A:00:02");
    EXPECT_EQ(r.name_idx, 2);
    EXPECT_STREQ(r.name, "Door");
    EXPECT_STREQ(r.value, "on");
    EXPECT_STREQ(r.alarm_state, "alarmOn");
    EXPECT_STREQ(r.src_ip, "127.0.0.1");
    // The sending program gets its source port from the system, so there is no fixed number to
    // compare with.
    EXPECT_GT(r.src_port, 0);
    EXPECT_STREQ(r.community, "private");
}

TEST_F(ReceiverTest, SensorTrapWithUtf8NameFromSnmptrap) {
    // The name holds a character of two bytes in UTF-8 and has to arrive as that text, not as a
    // hex dump. The value is below zero, -35 for -3.5 degrees, so the sign must survive too.
    ASSERT_EQ(snmptrap(port, kTarvos, 6, 1,
                       {kTarvos + ".70.1.0", "s", "02:4F:53:0A:00:03", kTarvos + ".3.1.2.4", "s", "Câmara fria",
                        kTarvos + ".3.1.8.4", "i", "7", kTarvos + ".3.1.4.4", "i", "3", kTarvos + ".3.1.6.4", "i",
                        "-35", kTarvos + ".3.1.9.4", "i", "0"})
                  .exitCode,
              0);
    ASSERT_TRUE(received.waitForTotal(1));
    std::lock_guard guard(received.lock);
    ASSERT_EQ(received.sensors.size(), 1u);
    const qvsnmp_sensor& r = received.sensors[0];
    EXPECT_STREQ(r.mac, "02:4F:53:0A:00:03");
    EXPECT_STREQ(r.name, "Câmara fria");
    EXPECT_EQ(r.sensor_id, 7);
    EXPECT_STREQ(r.state, "alarm");
    EXPECT_EQ(r.value, -35);
    EXPECT_STREQ(r.unit, "celsius");
    // The row index 4 from the identifier, not the 0 sent as the unit's value.
    EXPECT_EQ(r.unit_idx, 4);
}

TEST_F(ReceiverTest, SensorTrapOfVersion2c) {
    // A version-2c trap has no generic-trap number; the identifier passed after the port says
    // which trap it is. The sensor name must still lead to the sensor callback, as it does for
    // version 1.
    ASSERT_EQ(snmptrapV2c(port, kHalcyr + ".0.1",
                          {kSysName, "s", "Lab", kHalcyr + ".70.1.0", "s", "02:4F:53:0A:00:02", kHalcyr + ".3.1.2.2",
                           "s", "Probe", kHalcyr + ".3.1.6.2", "i", "245"},
                          "v2community")
                  .exitCode,
              0);
    ASSERT_TRUE(received.waitForTotal(1));
    std::lock_guard guard(received.lock);
    ASSERT_EQ(received.sensors.size(), 1u);
    EXPECT_STREQ(received.sensors[0].name, "Probe");
}

TEST_F(ReceiverTest, ColdStartAndUnnamedObjects) {
    ASSERT_EQ(snmptrap(port, kHalcyr, 0, 0, {kSysName, "s", "x"}).exitCode, 0);
    // The first trap is awaited before the second is sent, and the second wait asks for 2 because
    // the total goes on counting.
    ASSERT_TRUE(received.waitForTotal(1));
    // A Vessik object has no name of its own in the library's MIB files: a generic trap.
    ASSERT_EQ(snmptrap(port, ".1.3.6.1.4.1.21796.4.1", 6, 1, {".1.3.6.1.4.1.21796.4.1.3.1.4.2", "s", "51.2"}).exitCode, 0);
    ASSERT_TRUE(received.waitForTotal(2));
    std::lock_guard guard(received.lock);
    ASSERT_EQ(received.agents.size(), 1u);
    EXPECT_STREQ(received.agents[0].src_ip, "127.0.0.1");
    EXPECT_STREQ(received.agents[0].community, "public");
    ASSERT_EQ(received.generics.size(), 1u);
    EXPECT_EQ(received.generics[0].count, 1);
    EXPECT_STREQ(received.generics[0].value[0], "STRING: \"51.2\"");
    // Just the tail is compared, since the front of the identifier may be printed with names from
    // the MIB files that are loaded.
    EXPECT_TRUE(std::string(received.generics[0].oid[0]).ends_with(".4.1.3.1.4.2")) << received.generics[0].oid[0];
}

TEST_F(ReceiverTest, MalformedDatagramsAreDroppedWithAReasonAndTheReceiverGoesOn) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> datagram;
        const char* reason;
    };
    // The expectations below rest on this list: the first case is the one told in a line of its
    // own, the other six go into the summary, and three of those share the reason "Bad version". A
    // case added here changes the 6 and perhaps the 3.
    const Case cases[] = {
        {"empty datagram", {}, "Bad version"},
        {"lone sequence tag", {0x30}, "Bad version"},
        {"length beyond the datagram", {0x30, 0x82, 0xFF, 0xFF, 0x02, 0x01, 0x00}, "Bad version"},
        {"community cut short", {0x30, 0x0A, 0x02, 0x01, 0x00, 0x04, 0x06, 'p', 'u', 'b', 'l', 'i'}, "Bad parse"},
        {"noise", std::vector<std::uint8_t>(1400, 0xA4), "Bad version"},
        {"version-1 request for sysName",
         {0x30, 0x26, 0x02, 0x01, 0x00, 0x04, 0x06, 'p', 'u', 'b', 'l', 'i', 'c', 0xA0, 0x19, 0x02, 0x01, 0x01, 0x02,
          0x01, 0x00, 0x02, 0x01, 0x00, 0x30, 0x0E, 0x30, 0x0C, 0x06, 0x08, 0x2B, 0x06, 0x01, 0x02, 0x01, 0x01, 0x05,
          0x00, 0x05, 0x00},
         "not a trap"},
        {"version-2c trap without its first two objects",
         {0x30, 0x18, 0x02, 0x01, 0x01, 0x04, 0x06, 'p', 'u', 'b', 'l', 'i', 'c', 0xA7, 0x0B, 0x02, 0x01, 0x01, 0x02,
          0x01, 0x00, 0x02, 0x01, 0x00, 0x30, 0x00},
         "a version 2 trap without sysUpTime.0 and snmpTrapOID.0"},
    };
    ::testing::internal::CaptureStdout();
    for (const Case& c : cases) sendDatagram(port, c.datagram);
    // The valid trap goes last. Its arrival shows that the receiver outlived the datagrams before
    // it.
    ASSERT_EQ(snmptrap(port, kHalcyr, 6, 1, {kHalcyr + ".3.1.2.1", "s", "after"}).exitCode, 0);
    // The result is kept and asserted later, because a failing assertion here would leave the test
    // while stdout is still being captured.
    const bool arrived = received.waitForTotal(1);
    // The receiver tells the rest when it stops.
    EXPECT_EQ(qvsnmp_trap_recv_destroy(), 0);
    // 0 means that no stopped receiver is still ending. The join must come before the captured
    // text is read, since the summary line is written while the receiver stops.
    EXPECT_EQ(joinStoppedReceivers(3000), 0);
    const std::string out = ::testing::internal::GetCapturedStdout();
    ASSERT_TRUE(arrived);
    {
        std::lock_guard guard(received.lock);
        EXPECT_EQ(received.total, 1) << "only the real trap arrives";
        ASSERT_EQ(received.sensors.size(), 1u);
        EXPECT_STREQ(received.sensors[0].name, "after");
    }
    // Datagrams on loopback arrive in order: the first is told with its sender and reason, the
    // others in one summary by reason when the receiver stops.
    std::istringstream lines(out);
    std::string line;
    ASSERT_TRUE(std::getline(lines, line));
    EXPECT_TRUE(line.starts_with("trap dropped from 127.0.0.1:")) << line;
    EXPECT_NE(line.find(std::string(": ") + cases[0].reason), std::string::npos) << line;
    ASSERT_TRUE(std::getline(lines, line));
    EXPECT_TRUE(line.starts_with("traps dropped: 6 more, the latest from 127.0.0.1:")) << line;
    // The first case was told on its own line, but its reason shows up here as well, because three
    // later cases share it.
    for (const Case& c : cases) EXPECT_NE(line.find(c.reason), std::string::npos) << c.name << ": " << line;
    // Counted by reason: three more of the malformed version after the one told.
    const auto version = line.find("Bad version");
    ASSERT_NE(version, std::string::npos) << line;
    // Cuts out the entry for this reason, up to the ", " that separates it from the next. Were it
    // the last entry, find would give npos and substr would run to the end of the line. Four cases
    // have the reason, one was told, and so 3 remain.
    EXPECT_TRUE(line.substr(version, line.find(", ", version) - version).ends_with(": 3")) << line;
    EXPECT_FALSE(std::getline(lines, line)) << line;
}

// A burst of junk gives a few lines however long it lasts, and the receiver still takes the trap
// that follows it.
TEST_F(ReceiverTest, AFloodOfJunkIsSummarisedNotToldDatagramByDatagram) {
    ::testing::internal::CaptureStdout();
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in where{};
    where.sin_family = AF_INET;
    where.sin_port = htons(static_cast<std::uint16_t>(port));
    where.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const std::vector<std::uint8_t> junk(64, 0xA4);
    constexpr int kJunk = 10000;
    for (int n = 0; n < kJunk; ++n)
        ::sendto(fd, junk.data(), junk.size(), 0, reinterpret_cast<const sockaddr*>(&where), sizeof where);
    ::close(fd);
    // The trap may meet a queue still full of junk: it is sent again until it gets through.
    bool arrived = false;
    // At most five sends with a wait of up to ten seconds after each. More than one copy may
    // arrive in the end, so the test asks for at least one and not for an exact total.
    for (int attempt = 0; attempt < 5 && !arrived; ++attempt) {
        ASSERT_EQ(snmptrap(port, kHalcyr, 6, 1, {kHalcyr + ".3.1.2.1", "s", "after"}).exitCode, 0);
        arrived = received.waitForTotal(1);
    }
    EXPECT_EQ(qvsnmp_trap_recv_destroy(), 0);
    // Waits for the thread to end, so that its closing summary is in the captured text.
    EXPECT_EQ(joinStoppedReceivers(3000), 0);
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_TRUE(arrived);
    std::vector<std::string> told;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) told.push_back(line);
    // The least is one told datagram and one summary. The upper bound of six is the point of the
    // test: 10000 datagrams must not give anything near 10000 lines.
    ASSERT_GE(told.size(), 2u) << out;
    EXPECT_LE(told.size(), 6u) << out;
    EXPECT_TRUE(told[0].starts_with("trap dropped from 127.0.0.1:")) << told[0];
    // Every datagram is either refused (told or counted) or was dropped by the kernel (counted).
    std::uint64_t refused = 1, lost = 0;
    // Starts at the second line, because the first is the told datagram that the initial 1 in
    // refused already stands for.
    for (std::size_t i = 1; i < told.size(); ++i) {
        // "traps dropped: " has 15 characters and "traps lost: " has 12, so substr starts at the
        // number, and stoull stops at the first character after the digits. Lines of any other
        // form fail the test.
        if (told[i].starts_with("traps dropped: ")) refused += std::stoull(told[i].substr(15));
        else if (told[i].starts_with("traps lost: ")) lost += std::stoull(told[i].substr(12));
        else ADD_FAILURE() << told[i];
    }
    // The counts must add up exactly. With 1 told, 7999 summarised and 2000 lost, for instance,
    // the sum is 10000.
    EXPECT_EQ(refused + lost, static_cast<std::uint64_t>(kJunk)) << out;
}

TEST_F(ReceiverTest, RestartOnTheSamePortReceivesAgain) {
    // SetUp has already started a receiver, so a round begins by stopping one. The next start
    // follows at once on the same port without waiting for the old thread to be joined. The
    // callbacks are not installed again, so they have to survive the restart for the traps to be
    // counted.
    for (int round = 0; round < 3; ++round) {
        ASSERT_EQ(qvsnmp_trap_recv_destroy(), 0);
        ASSERT_EQ(qvsnmp_trap_recv_create("127.0.0.1", port), 0) << lastMessage();
        ASSERT_TRUE(receiverRuns()) << "round " << round;
        ASSERT_EQ(snmptrap(port, kHalcyr, 3, 0, {kSysName, "s", "x"}).exitCode, 0);
        ASSERT_TRUE(received.waitForTotal(round + 1)) << "round " << round;
    }
    // Joined once at the end rather than in the rounds, which lets stopped receivers overlap with
    // their successors.
    EXPECT_EQ(joinStoppedReceivers(3000), 0) << "every stopped receiver has ended";
}

TEST(SnmpTrapReceiver, PortHeldByAnotherProgramNeverRuns) {
    ASSERT_EQ(qvsnmp_init(), 0);
    // Lives to the end of the test, so the port stays taken while the receiver tries to open it.
    const HeldPort held(SOCK_DGRAM);
    ::testing::internal::CaptureStdout();
    // The start is accepted although the port is taken, because opening it is left to the
    // receiver. The failure shows later, through receiverStartFailed and the printed line.
    ASSERT_EQ(qvsnmp_trap_recv_create("127.0.0.1", held.port()), 0);
    // The result is held until the capture has ended and checked after it, so a failed wait does
    // not leave stdout captured.
    const bool failed = waitUntil(receiverStartFailed);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "transport failure\n");
    ASSERT_TRUE(failed);
    EXPECT_EQ(qvsnmp_trap_recv_create_finish(), -1);
    // A failed start still occupies the single receiver. Another start is refused with "ID already
    // use" until destroy has reset the state, even for a different address.
    EXPECT_EQ(qvsnmp_trap_recv_create("127.0.0.2", held.port()), -1) << "still starting until destroyed";
    EXPECT_EQ(lastMessage(), "ID already use");
    qvsnmp_trap_recv_destroy();
    // After the reset another port works.
    const ReservedPort trapPort(SOCK_DGRAM);
    const int port = trapPort.port();
    ASSERT_EQ(qvsnmp_trap_recv_create("127.0.0.1", port), 0) << lastMessage();
    EXPECT_TRUE(receiverRuns());
    EXPECT_EQ(qvsnmp_uninit(), 0);
}

TEST(SnmpTrapReceiver, LastUninitStopsAndJoinsTheReceiver) {
    ASSERT_EQ(qvsnmp_init(), 0);
    const ReservedPort trapPort(SOCK_DGRAM);
    const int port = trapPort.port();
    ASSERT_EQ(qvsnmp_trap_recv_create("127.0.0.1", port), 0);
    ASSERT_TRUE(receiverRuns());
    // No destroy comes before this: the last uninit has to stop the receiver by itself. It also
    // waits for the thread to end, which is why the join below, called with 0, has nothing left.
    EXPECT_EQ(qvsnmp_uninit(), 0);
    EXPECT_EQ(qvsnmp_trap_recv_create_finish(), -1);
    EXPECT_EQ(joinStoppedReceivers(0), 0) << "nothing left to join";
    // The port is free again.
    ASSERT_EQ(qvsnmp_init(), 0);
    // Works only if the stopped receiver has really closed its socket, as the same port is opened
    // again straight away.
    ASSERT_EQ(qvsnmp_trap_recv_create("127.0.0.1", port), 0);
    EXPECT_TRUE(receiverRuns());
    EXPECT_EQ(qvsnmp_uninit(), 0);
}

TEST_F(ReceiverTest, DevsimTrapsOfBothFamilies) {
    devsim::testing::DevsimProcess sim;
    const std::string to = " to=127.0.0.1:" + std::to_string(port);
    // The simulator takes the reading in degrees while the trap carries tenths, so 23.5 must
    // arrive as 235.
    sim.command("trap 1 sensor 1 value=23.5" + to);
    ASSERT_TRUE(received.waitForTotal(1));
    sim.command("trap 2 input 1 state=on" + to);
    ASSERT_TRUE(received.waitForTotal(2));
    std::lock_guard guard(received.lock);
    ASSERT_EQ(received.sensors.size(), 1u);
    const qvsnmp_sensor& s = received.sensors[0];
    // The simulated devices send from addresses of their own, so the source address tells which
    // one sent the trap although they all run on this machine.
    EXPECT_STREQ(s.src_ip, "127.0.0.2");
    EXPECT_STREQ(s.mac, sim.device(1).mac.c_str());
    EXPECT_STREQ(s.dev_name, "Server room");
    EXPECT_STREQ(s.name, "Temperature");
    EXPECT_EQ(s.value, 235);
    EXPECT_EQ(s.name_idx, 1);
    ASSERT_EQ(received.inputs.size(), 1u);
    const qvsnmp_input& i = received.inputs[0];
    EXPECT_STREQ(i.src_ip, sim.device(2).address.c_str());
    EXPECT_STREQ(i.mac, sim.device(2).mac.c_str());
    EXPECT_STREQ(i.name, "Compressor fault");
    EXPECT_STREQ(i.value, "on");
    EXPECT_STREQ(i.community, "public");
}

}  // namespace
}  // namespace ventrel::testing
