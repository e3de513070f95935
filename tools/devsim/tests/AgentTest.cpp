// The agent's answers decided in process: get and get-next in both versions, the exceptions
// and error statuses that end a walk, the community check and the SNMP fault switches.
#include <gtest/gtest.h>

#include "tools/devsim/FamilyMib.h"
#include "tools/devsim/SnmpAgent.h"

namespace devsim {
namespace {

// Sensors sit at rows 1 and 3, so row 2 is a gap, and the one output sits at row 2. The expected
// identifiers in the tests below follow from these rows. Both sensor rows hold copies of the same
// sensor, so an answer shows its row by its identifier, not by its value.
Device testDevice() {
    Device device;
    device.family = Family::Halcyr;
    device.name = "Agent test";
    device.mac = "02:4F:53:00:00:10";
    device.address = "127.0.0.2";
    Sensor sensor;
    sensor.id = 1;
    sensor.name = "T";
    sensor.value = 20.0;
    sensor.max = 30.0;
    device.sensors[1] = sensor;
    device.sensors[3] = sensor;
    device.outputs[2] = Output{"Fan", true, false};
    return device;
}

// Both constants name a column without a row: a get-next on one gives the column's first row, and
// childOid adds the row to name a single object.
const Oid kValues = parseOid(".1.3.6.1.4.1.21796.3.3.3.1.6");
const Oid kOutputLock = parseOid(".1.3.6.1.4.1.21796.3.3.2.1.5");

// The identifier 42 and the community "public" are fixed here because the encoding test reads both
// back from the bytes.
SnmpRequest request(long version, SnmpRequest::Command command, std::vector<Oid> oids) {
    SnmpRequest r;
    r.version = version;
    r.community = "public";
    r.command = command;
    r.requestId = 42;
    r.oids = std::move(oids);
    return r;
}

// Expects the same community that request() fills in, so the community check passes. The test of a
// wrong community has to call answerRequest itself.
AgentDecision ask(const Device& device, long version, SnmpRequest::Command command, std::vector<Oid> oids) {
    return answerRequest(device, request(version, command, std::move(oids)), "public", 100);
}

using Command = SnmpRequest::Command;
using Type = SnmpValue::Type;

// Each step pairs the identifier asked with the one that must follow it. Row 1 leads to row 3 over
// the gap, and row 3, the last of column 6, leads to row 1 of column 8.
TEST(Agent, GetNextWalksAColumnRowByRowAcrossGaps) {
    const Device device = testDevice();
    const Oid steps[][2] = {
        {kValues, childOid(kValues, {1})},
        {childOid(kValues, {1}), childOid(kValues, {3})},
        {childOid(kValues, {3}), parseOid(".1.3.6.1.4.1.21796.3.3.3.1.8.1")},  // the next column
    };
    // Where an object follows, both versions must answer alike; they differ only at the end of the
    // tree, which the next test covers.
    for (const long version : {kSnmpVersion1, kSnmpVersion2c}) {
        for (const auto& [asked, answered] : steps) {
            const AgentDecision decision = ask(device, version, Command::GetNext, {asked});
            ASSERT_TRUE(decision.answer);
            EXPECT_EQ(decision.response.errorStatus, kSnmpNoError);
            ASSERT_EQ(decision.response.varbinds.size(), 1u);
            EXPECT_EQ(decision.response.varbinds[0].oid, answered) << formatOid(asked);
        }
    }
}

TEST(Agent, EndOfTheTreeByVersion) {
    const Device device = testDevice();
    // No object follows this one. Version 1 cannot mark a single object as ended, so the whole
    // request fails with noSuchName, and the error index, counted from 1, names the culprit:
    // kValues is 1 and has a successor, so the index must be 2. Version 2c reports no error and
    // returns the asked identifier with endOfMibView as its value.
    const Oid last = parseOid(".1.3.6.1.4.1.21796.3.3.99.1.2.1.7.3");
    const AgentDecision v1 = ask(device, kSnmpVersion1, Command::GetNext, {kValues, last});
    EXPECT_EQ(v1.response.errorStatus, kSnmpNoSuchName);
    EXPECT_EQ(v1.response.errorIndex, 2);
    const AgentDecision v2 = ask(device, kSnmpVersion2c, Command::GetNext, {last});
    ASSERT_EQ(v2.response.varbinds.size(), 1u);
    EXPECT_EQ(v2.response.varbinds[0].oid, last);
    EXPECT_EQ(v2.response.varbinds[0].value.type, Type::EndOfMibView);
}

TEST(Agent, GetOfMissingObjects) {
    const Device device = testDevice();
    EXPECT_EQ(ask(device, kSnmpVersion1, Command::Get, {childOid(kValues, {2})}).response.errorStatus, kSnmpNoSuchName);
    // Gives the type of the only answer in version 2c, where a missing object is reported in the
    // value. The call to at() throws if the answer is empty, which fails the test instead of
    // reading past the end.
    const auto value = [&](const Oid& oid) {
        return ask(device, kSnmpVersion2c, Command::Get, {oid}).response.varbinds.at(0).value.type;
    };
    EXPECT_EQ(value(childOid(kValues, {1})), Type::Integer);
    EXPECT_EQ(value(childOid(kValues, {2})), Type::NoSuchInstance);  // a gap in an existing column
    // No column exists under this identifier, so the answer is noSuchObject rather than the
    // noSuchInstance of a missing row.
    EXPECT_EQ(value(parseOid(".1.3.6.1.4.1.21796.3.3.5.1.1.1")), Type::NoSuchObject);
}

TEST(Agent, WrongCommunityAndUnsupportedRequests) {
    const Device device = testDevice();
    // A wrong community gets no answer at all, not an error status; an unsupported command with
    // the right community is answered, with genErr.
    EXPECT_FALSE(answerRequest(device, request(kSnmpVersion2c, Command::GetNext, {kValues}), "private", 0).answer);
    const AgentDecision set = ask(device, kSnmpVersion1, Command::Other, {kValues});
    ASSERT_TRUE(set.answer);
    EXPECT_EQ(set.response.errorStatus, kSnmpGenErr);
}

// Each case puts one fault on a device and sends one get-next for one object, so an error must
// carry index 1.
TEST(Agent, FaultSwitches) {
    struct Case {
        const char* name;
        const char* fault;
        long version;
        Oid asked;
        long status;      // expected error status
        Oid answeredOid;  // expected first varbind (when status is 0)
        Type answeredType;
    };
    const Oid row1 = childOid(kValues, {1});
    const Oid row3 = childOid(kValues, {3});
    // Row 3 is the last of its column, so there the end-of-view and huge-row faults replace the
    // step to the next column, while from row 1 the walk still reaches row 3. A stuck agent
    // repeats a row it is asked for, but a bare column is not a row, so kValues still leads to row
    // 1. Without a row= word the huge row is 1000000.
    const Case cases[] = {
        {"error status", "snmp-error status=5", kSnmpVersion2c, row1, 5, {}, Type::Null},
        {"error elsewhere", "snmp-error oid=.1.3.6.1.4.1.21796.3.3.3.1.9", kSnmpVersion2c, row1, 0, row3, Type::Integer},
        {"end of view in v2c", "snmp-end-of-view", kSnmpVersion2c, row3, 0, row3, Type::EndOfMibView},
        {"end of view in v1", "snmp-end-of-view", kSnmpVersion1, row3, kSnmpNoSuchName, {}, Type::Null},
        {"end of view inside the column", "snmp-end-of-view", kSnmpVersion1, row1, 0, row3, Type::Integer},
        {"end of view at the walk's start", "snmp-end-of-view", kSnmpVersion2c, kValues, 0, row1, Type::Integer},
        {"stuck", "snmp-stuck", kSnmpVersion1, row1, 0, row1, Type::Integer},
        {"stuck before the first row", "snmp-stuck", kSnmpVersion1, kValues, 0, row1, Type::Integer},
        {"huge row", "snmp-huge-row row=40000", kSnmpVersion1, row3, 0, childOid(kValues, {40000}), Type::Integer},
        {"huge row in the outputs", "snmp-huge-row", kSnmpVersion1, childOid(kOutputLock, {2}), 0,
         childOid(kOutputLock, {1000000}), Type::Integer},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Faults are appended to the device, so each case needs a fresh one to keep earlier faults
        // out.
        Device device = testDevice();
        device.faults.push_back(parseFault(c.fault));
        const AgentDecision decision = ask(device, c.version, Command::GetNext, {c.asked});
        ASSERT_TRUE(decision.answer);
        EXPECT_EQ(decision.response.errorStatus, c.status);
        // In the error cases answeredOid and answeredType are only fillers, so the loop goes on
        // before they are compared.
        if (c.status != 0) {
            EXPECT_EQ(decision.response.errorIndex, 1);
            EXPECT_EQ(decision.response.varbinds.at(0).oid, c.asked);  // an error answer echoes the request
            continue;
        }
        EXPECT_EQ(decision.response.varbinds.at(0).oid, c.answeredOid);
        EXPECT_EQ(decision.response.varbinds.at(0).value.type, c.answeredType);
    }
}

TEST(Agent, SilenceAndDelay) {
    Device device = testDevice();
    // This prefix covers the outputs table and so kOutputLock, but not kValues, which lies under
    // 21796.3.3.3. The delay has no oid= word and applies to kValues too.
    device.faults.push_back(parseFault("snmp-silent oid=.1.3.6.1.4.1.21796.3.3.2"));
    device.faults.push_back(parseFault("snmp-delay ms=250"));
    EXPECT_FALSE(ask(device, kSnmpVersion1, Command::GetNext, {kOutputLock}).answer);
    const AgentDecision late = ask(device, kSnmpVersion1, Command::GetNext, {kValues});
    EXPECT_TRUE(late.answer);
    // The delay is part of the decision, so it is checked without measuring time.
    EXPECT_EQ(late.delay, std::chrono::milliseconds(250));
}

TEST(Agent, ResponseEncodingKeepsRequestIdCommunityAndObjects) {
    const SnmpRequest asked = request(kSnmpVersion2c, Command::GetNext, {kValues});
    const AgentDecision decision = answerRequest(testDevice(), asked, "public", 100);
    const std::vector<std::uint8_t> bytes = encodeResponse(asked, decision.response);
    ASSERT_FALSE(bytes.empty());
    // Read back with the same decoder the agent uses for requests.
    const auto decoded = decodeRequest(bytes.data(), bytes.size());
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->version, kSnmpVersion2c);
    EXPECT_EQ(decoded->community, "public");
    EXPECT_EQ(decoded->requestId, 42);
    EXPECT_EQ(decoded->command, Command::Other);  // a response
    // The object read back is row 1, the one answered, and not the bare column that was asked.
    EXPECT_EQ(decoded->oids, std::vector<Oid>{childOid(kValues, {1})});
}

TEST(Agent, MalformedDatagramsAreNotRequests) {
    // In turn: no bytes, where data() may be null and only the size can be trusted; a sequence tag
    // without its length; a complete sequence holding just the integer 3; a string where a
    // sequence must stand; and a long run of 0xFF.
    const std::vector<std::vector<std::uint8_t>> datagrams = {
        {},
        {0x30},
        {0x30, 0x03, 0x02, 0x01, 0x03},  // version 3 and nothing more
        {0x04, 0x02, 'h', 'i'},
        std::vector<std::uint8_t>(200, 0xFF),
    };
    for (const auto& datagram : datagrams) EXPECT_FALSE(decodeRequest(datagram.data(), datagram.size()).has_value());
}

}  // namespace
}  // namespace devsim
