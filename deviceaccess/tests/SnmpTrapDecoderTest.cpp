// Classifying traps by the MIB names of their objects and filling their records.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "deviceaccess/SnmpTrapDecoder.h"

namespace ventrel {
namespace {

using Objects = std::vector<std::pair<std::string, std::string>>;

// What the callbacks received, copied out of the records they were handed.
struct Received {
    // Counts calls across the callbacks, so a test can show that a trap led to one call, or to
    // none.
    int calls = 0;
    SnmpTrapDecoder::Kind kind = SnmpTrapDecoder::Kind::Unclassified;
    qvsnmp_agent agent{};
    qvsnmp_alarm alarm{};
    qvsnmp_input input{};
    qvsnmp_sensor sensor{};
    qvsnmp_generic generic{};
};
// The recording lambdas capture nothing and so cannot reach the fixture themselves; they go
// through this pointer. SetUp aims it at the fixture's result and TearDown clears it, so the
// callbacks may run only while a DecoderTest is active.
Received* received = nullptr;

// The comma expressions in each lambda count the call, copy the record and then return 0. Cold
// start and link up both write the agent record, so a test has to look at the returned kind to
// tell them apart.
qvsnmp_callbacks recordingCallbacks() {
    qvsnmp_callbacks callbacks{};
    callbacks.generic = [](qvsnmp_generic* r) { return ++received->calls, received->generic = *r, 0; };
    callbacks.alarm = [](qvsnmp_alarm* r) { return ++received->calls, received->alarm = *r, 0; };
    callbacks.input = [](qvsnmp_input* r) { return ++received->calls, received->input = *r, 0; };
    callbacks.sensor = [](qvsnmp_sensor* r) { return ++received->calls, received->sensor = *r, 0; };
    callbacks.cold_start = [](qvsnmp_agent* r) { return ++received->calls, received->agent = *r, 0; };
    callbacks.link_up = [](qvsnmp_agent* r) { return ++received->calls, received->agent = *r, 0; };
    return callbacks;
}

class DecoderTest : public ::testing::Test {
protected:
    void SetUp() override { received = &result; }
    void TearDown() override { received = nullptr; }

    // One enterprise-specific trap (generic-trap 6) from 127.0.0.2:1161, community "public".
    Received decode(const Objects& objects, std::int32_t genericTrap = 6, std::int32_t specificTrap = 1) {
        // Assigning over the old value keeps the address that received points to while wiping what
        // the previous trap left. The decoder itself is not renewed here, so anything still
        // present after a second decode was kept by the decoder.
        result = Received{};
        TrapHeader header;
        header.community = "public";
        header.communityLength = 6;
        header.genericTrap = genericTrap;
        header.specificTrap = specificTrap;
        header.sourceAddress = "127.0.0.2";
        header.sourcePort = 1161;
        decoder.begin(header);
        // The objects go in one by one in list order, and the order counts: the decoder settles
        // the kind while it reads, and what follows the deciding object may no longer be used for
        // the MAC and name.
        for (const auto& [oid, value] : objects) decoder.add(oid.c_str(), value.c_str());
        // The callback runs inside finish and writes its record into result through received; the
        // kind comes back separately as the return value. A test can therefore check the
        // classification even when no callback was called.
        result.kind = decoder.finish(recordingCallbacks());
        return result;
    }

    // One decoder serves all decode calls of a test, which is what lets a test see what one trap
    // leaves behind for the next.
    SnmpTrapDecoder decoder;
    Received result;
};

// Device name and MAC stand ahead of the first input object, as the decoder needs them to. Another
// test picks entries by position (0 name, 1 MAC, 2 inpName, 3 inpValue), so changing the order
// here changes that test too.
const Objects kHalcyrInputTrap = {
    {"RFC1213-MIB::sysName.0", "STRING: \"Lab Halcyr\""},
    {"HALCYR-MIB::infoAddressMAC.0", "STRING: \"02:4F:53:0A:00:02\""},
    {"HALCYR-MIB::inpName.2", "STRING: \"Door\""},
    {"HALCYR-MIB::inpValue.2", "INTEGER: on(1)"},
    {"HALCYR-MIB::inpAlarmState.2", "INTEGER: alarmOn(2)"},
};

TEST_F(DecoderTest, InputTrapFillsTheInputRecord) {
    const Received r = decode(kHalcyrInputTrap);
    EXPECT_EQ(r.kind, SnmpTrapDecoder::Kind::Input);
    EXPECT_EQ(r.calls, 1);
    EXPECT_STREQ(r.input.dev_name, "Lab Halcyr");
    EXPECT_STREQ(r.input.mac, "02:4F:53:0A:00:02");
    EXPECT_STREQ(r.input.src_ip, "127.0.0.2");
    EXPECT_EQ(r.input.src_port, 1161);
    EXPECT_STREQ(r.input.community, "public");
    EXPECT_EQ(r.input.name_idx, 2);
    EXPECT_STREQ(r.input.name, "Door");
    // The index comes from the end of the identifier, not from the enumeration number: inpValue.2
    // with on(1) gives index 2 and label "on". For the alarm state below, the index and the number
    // in alarmOn(2) happen to be equal.
    EXPECT_EQ(r.input.value_idx, 2);
    EXPECT_STREQ(r.input.value, "on");
    EXPECT_EQ(r.input.alarm_state_idx, 2);
    EXPECT_STREQ(r.input.alarm_state, "alarmOn");
}

TEST_F(DecoderTest, MacAndNameCountOnlyBeforeTheDecidingObject) {
    // The input name comes first and already makes this an input trap, so the MAC and device name
    // that follow it are ignored and their fields stay empty. The kind does not suffer from the
    // changed order.
    const Received r = decode({kHalcyrInputTrap[2], kHalcyrInputTrap[1], kHalcyrInputTrap[0], kHalcyrInputTrap[3]});
    EXPECT_EQ(r.kind, SnmpTrapDecoder::Kind::Input);
    EXPECT_STREQ(r.input.mac, "");
    EXPECT_STREQ(r.input.dev_name, "");
}

TEST_F(DecoderTest, TarvosInputUsesItsStateObjectAndItsOwnMac) {
    // inpState and inpValue carry opposite labels on purpose. If inpValue were taken as well,
    // being the later object, the value would read "on" instead of "off".
    const Received r = decode({{"TARVOS-MIB::infoAddressMAC.0", "STRING: \"02:4F:53:0A:00:03\""},
                               {"TARVOS-MIB::inpName.1", "STRING: \"Compressor\""},
                               {"TARVOS-MIB::inpState.1", "INTEGER: off(0)"},
                               {"TARVOS-MIB::inpValue.1", "INTEGER: on(1)"}});
    EXPECT_EQ(r.kind, SnmpTrapDecoder::Kind::Input);
    EXPECT_STREQ(r.input.mac, "02:4F:53:0A:00:03");
    EXPECT_STREQ(r.input.value, "off");  // a Tarvos input's value is its inpState object
    EXPECT_EQ(r.input.value_idx, 1);
}

TEST_F(DecoderTest, SensorTrapValueInTenths) {
    // The MAC arrives here under halcyr.70.1.0, an identifier that is only partly named, and must
    // be accepted just like infoAddressMAC.0 in the input trap.
    const Received r = decode({{"HALCYR-MIB::halcyr.70.1.0", "STRING: \"02:4F:53:0A:00:02\""},
                               {"HALCYR-MIB::sensName.3", "STRING: \"Temperature\""},
                               {"HALCYR-MIB::sensID.3", "INTEGER: 17"},
                               {"HALCYR-MIB::sensState.3", "INTEGER: alarm(3)"},
                               {"HALCYR-MIB::sensValue.3", "INTEGER: 245"},
                               {"HALCYR-MIB::sensUnit.3", "INTEGER: celsius(0)"}});
    EXPECT_EQ(r.kind, SnmpTrapDecoder::Kind::Sensor);
    EXPECT_STREQ(r.sensor.mac, "02:4F:53:0A:00:02");
    EXPECT_EQ(r.sensor.name_idx, 3);
    EXPECT_STREQ(r.sensor.name, "Temperature");
    EXPECT_EQ(r.sensor.sensor_id, 17);
    EXPECT_STREQ(r.sensor.state, "alarm");
    // The record keeps the integer as sent, without scaling: 245 stands for 24.5 degrees, and
    // whoever reads the record has to divide by ten.
    EXPECT_EQ(r.sensor.value, 245);
    EXPECT_EQ(r.sensor.value_idx, 3);
    EXPECT_STREQ(r.sensor.unit, "celsius");
    EXPECT_EQ(r.sensor.unit_idx, 3);
}

// The alarm record outlives begin. The first trap stores the description with index 4; the second
// brings just an alarm id at index 5, so id and specific trap change while the description and its
// index 4 remain from the trap before.
TEST_F(DecoderTest, AlarmRecordKeepsWhatTheNextTrapDoesNotCarry) {
    Received r = decode({{"TARVOS-MIB::tsAlarmId.4", "INTEGER: 12"},
                         {"TARVOS-MIB::tsAlarmDescr.4", "INTEGER: temperatureOutOfRange(1)"}},
                        6, 3);
    EXPECT_EQ(r.kind, SnmpTrapDecoder::Kind::Alarm);
    EXPECT_EQ(r.alarm.specific_trap, 3);
    EXPECT_STREQ(r.alarm.community, "public");
    EXPECT_EQ(r.alarm.alarm_idx, 4);
    EXPECT_EQ(r.alarm.alarm_id, 12);
    EXPECT_STREQ(r.alarm.desc, "temperatureOutOfRange");
    r = decode({{"HALCYR-MIB::tsAlarmId.5", "INTEGER: 13"}}, 6, 4);
    EXPECT_EQ(r.alarm.alarm_id, 13);
    EXPECT_EQ(r.alarm.specific_trap, 4);
    EXPECT_STREQ(r.alarm.desc, "temperatureOutOfRange");
    EXPECT_EQ(r.alarm.desc_idx, 4);
}

TEST_F(DecoderTest, ColdStartAndLinkUpGiveTheAgentRecord) {
    // Generic-trap 0 decides the kind by itself. The object's content plays no part, but at least
    // one object has to be there, as the empty list further down shows.
    Received r = decode({{"RFC1213-MIB::sysName.0", "STRING: \"x\""}}, 0);
    EXPECT_EQ(r.kind, SnmpTrapDecoder::Kind::ColdStart);
    EXPECT_EQ(r.calls, 1);
    EXPECT_STREQ(r.agent.src_ip, "127.0.0.2");
    EXPECT_EQ(r.agent.src_port, 1161);
    // A sensor name would normally make this a sensor trap; generic-trap 3 takes precedence and
    // gives LinkUp.
    r = decode({{"HALCYR-MIB::sensName.1", "STRING: \"x\""}}, 3);
    EXPECT_EQ(r.kind, SnmpTrapDecoder::Kind::LinkUp);
    // Without objects nothing is called.
    r = decode({}, 0);
    EXPECT_EQ(r.kind, SnmpTrapDecoder::Kind::Unclassified);
    EXPECT_EQ(r.calls, 0);
}

TEST_F(DecoderTest, GenericTrapKeepsTheFirstHundredObjects) {
    Objects objects;
    // Numbering starts at 1, so object n lands in slot n - 1: slot 0 holds "INTEGER: 1", slot 99
    // holds the identifier ending in .100, and objects 101 to 150 are left out without making the
    // trap fail.
    for (int i = 1; i <= 150; ++i) objects.push_back({".1.3.6.1.4.1.9999." + std::to_string(i), "INTEGER: " + std::to_string(i)});
    const Received r = decode(objects, 6, 7);
    EXPECT_EQ(r.kind, SnmpTrapDecoder::Kind::Generic);
    EXPECT_EQ(r.generic.count, 100);
    EXPECT_STREQ(r.generic.oid[99], ".1.3.6.1.4.1.9999.100");
    EXPECT_STREQ(r.generic.value[0], "INTEGER: 1");
    EXPECT_EQ(r.generic.specific_trap, 7);
    EXPECT_STREQ(r.generic.community, "public");
    // A later generic trap starts from an empty record.
    const Received next = decode({{".1.3.6.1.4.1.9999.1", "INTEGER: 5"}});
    EXPECT_EQ(next.generic.count, 1);
    // Slot 1 held the identifier ending in .2 from the trap before. Its being empty shows that the
    // texts are cleared and not just the count, unlike the alarm record, which is kept.
    EXPECT_STREQ(next.generic.oid[1], "");
}

TEST_F(DecoderTest, GenericKindGivesWayToADecidingObject) {
    // An unknown object makes the trap generic only until an object that decides the kind.
    Received r = decode({{".1.3.6.1.4.1.9999.1", "INTEGER: 5"},
                         {"HALCYR-MIB::sensName.1", "STRING: \"Probe\""},
                         {".1.3.6.1.4.1.9999.2", "INTEGER: 6"}});
    EXPECT_EQ(r.kind, SnmpTrapDecoder::Kind::Sensor);
    // One call means the generic callback was not also run for the unknown object that came first.
    EXPECT_EQ(r.calls, 1);
    EXPECT_STREQ(r.sensor.name, "Probe");
    // Further unknown objects keep a generic trap generic.
    r = decode({{".1.3.6.1.4.1.9999.1", "INTEGER: 5"}, {".1.3.6.1.4.1.9999.2", "INTEGER: 6"}});
    EXPECT_EQ(r.kind, SnmpTrapDecoder::Kind::Generic);
    EXPECT_EQ(r.generic.count, 2);
}

// A value-initialised table has null in its callback slots. finish must test the slot before
// calling it and still report the kind it found.
TEST_F(DecoderTest, NullCallbacksAreSkipped) {
    TrapHeader header;
    header.genericTrap = 6;
    decoder.begin(header);
    decoder.add("HALCYR-MIB::sensName.1", "STRING: \"x\"");
    EXPECT_EQ(decoder.finish(qvsnmp_callbacks{}), SnmpTrapDecoder::Kind::Sensor);
}

TEST_F(DecoderTest, LongCommunityAndTextsAreCutToTheirFields) {
    const std::string community(300, 'c');
    TrapHeader header;
    header.community = community.data();
    header.communityLength = community.size();
    header.genericTrap = 6;
    // The header differs from the one decode builds, so this test drives begin, add and finish
    // itself and has to clear result on its own.
    result = Received{};
    decoder.begin(header);
    // The temporary string lives until the end of the full expression, which covers the add call
    // but nothing after it.
    decoder.add("RFC1213-MIB::sysName.0", ("STRING: \"" + std::string(97, 'n') + "\"").c_str());
    decoder.add("HALCYR-MIB::infoAddressMAC.0", "STRING: \"02:4F:53:0A:00:02:FF:FF\"");
    decoder.add("HALCYR-MIB::tsAlarmId.1", "INTEGER: 1");
    decoder.finish(recordingCallbacks());
    // Of 300 characters, 127 remain. The field is compared as a terminated string, so the cut must
    // also leave room for the terminator.
    EXPECT_EQ(std::string(result.alarm.community), std::string(127, 'c'));
    // The text sent has eight pairs; the record keeps the first six, 17 characters with their
    // colons.
    EXPECT_EQ(std::string(result.alarm.mac), "02:4F:53:0A:00:02");
    // A name of 97 characters still fits whole, so this checks that nothing is cut too early.
    EXPECT_EQ(std::string(result.alarm.dev_name), std::string(97, 'n'));
}

}  // namespace
}  // namespace ventrel
