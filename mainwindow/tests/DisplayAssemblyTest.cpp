// The display record assembly on a device control of the main window's canvas: which items of
// the device model become which rows, the unit and alarm maps, the pulse and switch sensors
// appended to the input arm, and the passes that end without handing the record back.
//
// Every case starts from a control whose record is named "before" and carries values of its
// own in the fields the assembly leaves alone; the entry is named "after", so the record's name
// tells whether the pass handed the record back.
#include <gtest/gtest.h>

#include <functional>

#include "core/MainWindowServices.h"
#include "mainwindow/tests/CanvasTestSupport.h"

namespace lantrix {
namespace {

namespace dispid = dravik::dispid;
using dravik::hwdHalcyr;
using testing::CanvasTest;

// The hex digits are in upper case on purpose: one test passes the same address in lower case and
// expects no match.
constexpr const char* kMac = "02:4F:53:00:00:0A";

// The arguments are ordered by how often a case sets them, not as in the struct: sensor("2", "8",
// 1, "1", 0, 0) has unit text "8", value 1, state "1", and both limits 0.
tSensor sensor(std::string id, std::string unidade, double valor, std::string estado = "1", double max = 30,
               double min = 10) {
    return {id, "Sensor " + id, estado, max, min, unidade, valor};
}
// Value comes before alarm code and lock here, the reverse of the struct's order: item("2",
// "Lock", 1, 1, -1) has value 1, alarm code 1 and lock -1.
tEntradaSaida item(std::string id, std::string nome, std::int32_t valor, std::int32_t alarme = 0,
                   std::int16_t bloqueado = 0) {
    return {id, nome, bloqueado, alarme, valor};
}
template <class T>
void fill(OneBasedList<T>& list, std::vector<T> items) {
    // Emptying the list first makes a fill replace the rows. The first item then lands at index 1,
    // while the rows of the control's record are counted from 0.
    list.clear();
    for (T& t : items) list.grow() = std::move(t);
}

// The counts are kept apart from the record because they are separate properties of the control: a
// pass that ends early has changed them while the record is still the old one.
struct Outcome {
    hwdHalcyr record;
    std::int16_t sensors = 0, inputs = 0, outputs = 0;
    bool handedBack = false;
    bool inactiveSensorAlarm = false;
};

class AssemblyTest : public CanvasTest {
protected:
    // The order matters: the window must be started before a device is added, and freshControl()
    // reaches the device through the position that addDevice() returns.
    void SetUp() override {
        CanvasTest::SetUp();
        start();
        position = addDevice({.mac = kMac, .name = "before", .top = 300, .left = 300});
        freshControl();
    }

    // A new control 1 for the device, named "before", with an entry named "after" and empty
    // lists.
    void freshControl() {
        // Loading the devices once with the entry inactive and once with it active again replaces
        // the control, so counts, position and alarm flag from an earlier pass are gone.
        entry().Activo = false;
        form.CarregarDispositivosNaMascara();
        entry().Activo = true;
        entry().Nome = "before";
        // The lists are emptied before the second load, so the new control starts without rows
        // from the previous case.
        entry().Sensores.clear();
        entry().Entradas.clear();
        entry().Saidas.clear();
        form.CarregarDispositivosNaMascara();
        ASSERT_EQ(indexOf(kMac), 1);
        // Renamed only after the control was made: the control still says "before", and only a
        // pass that hands its record back can bring "after" to it.
        entry().Nome = "after";
        // What the control carries that the assembly never writes.
        hwdHalcyr carried = record(1);
        carried.DeviceIP = "carried ip";
        // Passes with kMac still match after this, so the MAC check does not go by the record's
        // Mac field.
        carried.Mac = "carried mac";
        platform::letProperty(device(1).object(), dispid::ValueSet, platform::Variant::record(carried));
    }

    tDispositivo& entry() { return gDevices[position]; }

    // A negative position stands for the device's own, so a case cannot pass one on. The results
    // are read from control 1 whichever control was asked for, which lets pass(7) show that
    // control 1 was left alone.
    Outcome pass(std::int32_t control = 1, std::int32_t at = -1, const std::string& mac = kMac) {
        form.CarregarComponente_Halcyr(control, at < 0 ? static_cast<std::int32_t>(position) : at, mac);
        Outcome out;
        out.record = record(1);
        out.sensors = member(1, dispid::NumSensors).toInteger();
        out.inputs = member(1, dispid::NumInputs).toInteger();
        out.outputs = member(1, dispid::NumOutputs).toInteger();
        out.handedBack = out.record.DeviceName == "after";
        out.inactiveSensorAlarm = member(1, dispid::InactiveSensorAlarm).toBool();
        return out;
    }

    // Index of the test device in gDevices, set once in SetUp().
    std::size_t position = 0;
};

TEST_F(AssemblyTest, RowsFollowTheDeviceModel) {
    struct Case {
        const char* name;
        std::function<void(tDispositivo&)> device;
        std::function<void(const Outcome&)> expect;
    };
    // Each case fills the entry's lists through its first function and checks the result of one
    // pass through its second.
    const std::vector<Case> cases = {
        {"empty lists: counts 0, still handed back", [](tDispositivo&) {},
         [](const Outcome& o) {
             EXPECT_TRUE(o.handedBack);
             EXPECT_EQ(o.sensors + o.inputs + o.outputs, 0);
             EXPECT_TRUE(o.inactiveSensorAlarm);
         }},
        {"state 0 has no reading, state 1 passes the value",
         [](tDispositivo& d) {
             fill(d.Sensores, {sensor("1", "0", 22.5, "0"), sensor("2", "0", 23.5, "1")});
         },
         [](const Outcome& o) {
             ASSERT_TRUE(o.handedBack);
             EXPECT_EQ(o.sensors, 2);
             // The stored 22.5 is dropped because the state is "0".
             EXPECT_DOUBLE_EQ(o.record.Sensors[0].Value, dravik::kNoReading);
             EXPECT_DOUBLE_EQ(o.record.Sensors[1].Value, 23.5);
             EXPECT_EQ(o.record.Sensors[1].ID, "2");
             EXPECT_EQ(o.record.Sensors[1].Name, "Sensor 2");
             EXPECT_DOUBLE_EQ(o.record.Sensors[1].Max, 30);
             EXPECT_DOUBLE_EQ(o.record.Sensors[1].Min, 10);
         }},
        {"unit texts map to unit codes",
         [](tDispositivo& d) {
             // The texts are matched as texts, not as numbers: "3" gives Percent but "03" gives
             // Nounit, as does the unlisted "10". "7" and "8" are absent because such sensors go
             // to the input arm.
             fill(d.Sensores,
                  {sensor("1", "0", 1), sensor("2", "1", 1), sensor("3", "2", 1), sensor("4", "3", 1),
                   sensor("5", "4", 1), sensor("6", "5", 1), sensor("7", "6", 1), sensor("8", "9", 1),
                   sensor("9", "10", 1), sensor("10", "11", 1), sensor("11", "03", 1)});
         },
         [](const Outcome& o) {
             ASSERT_TRUE(o.handedBack);
             using namespace dravik;
             const std::vector<pTypeUnits> expected = {Celsius, Fahrenheit, Kelvin, Percent,
                                                       Volt,    Miliamper,  Nounit, DewPoint,
                                                       Nounit,  Pressure,   Nounit};
             // The size is asserted first, so that the loop cannot index past the rows.
             ASSERT_EQ(o.record.Sensors.size(), expected.size());
             for (std::size_t i = 0; i < expected.size(); ++i)
                 EXPECT_EQ(o.record.Sensors[i].UnitID, expected[i]) << i;
         }},
        {"pulse and switch sensors are appended to the input arm",
         [](tDispositivo& d) {
             // Of three sensors only the first stays on the sensor arm. The other two follow the
             // two real inputs, giving 1 sensor and 4 inputs. Their alarm mode comes from the
             // limits: both 0 gives AlarmOn, both 1 gives AlarmOff.
             fill(d.Sensores,
                  {sensor("1", "0", 21), sensor("2", "8", 1, "1", 0, 0), sensor("3", "7", 12, "1", 1, 1)});
             fill(d.Entradas, {item("1", "Door", 1, 2), item("2", "Smoke", 0, 1)});
         },
         [](const Outcome& o) {
             ASSERT_TRUE(o.handedBack);
             EXPECT_EQ(o.sensors, 1);
             EXPECT_EQ(o.inputs, 4);
             EXPECT_EQ(o.record.Sensors[0].ID, "1");
             EXPECT_EQ(o.record.Inputs[0].Name, "Door");
             // For real inputs the mode comes from the alarm code instead: 2 gives AlarmOn and 1
             // gives AlarmOff.
             EXPECT_EQ(o.record.Inputs[0].AlarmOnIN, dravik::AlarmOn);
             EXPECT_EQ(o.record.Inputs[0].UnitID, dravik::Nounit);
             EXPECT_DOUBLE_EQ(o.record.Inputs[0].Value, 1);
             EXPECT_EQ(o.record.Inputs[1].AlarmOnIN, dravik::AlarmOff);
             EXPECT_EQ(o.record.Inputs[2].ID, "2");
             EXPECT_EQ(o.record.Inputs[2].UnitID, dravik::Pulse);
             EXPECT_EQ(o.record.Inputs[2].AlarmOnIN, dravik::AlarmOn);
             EXPECT_EQ(o.record.Inputs[3].ID, "3");
             EXPECT_EQ(o.record.Inputs[3].UnitID, dravik::Pulse);
             EXPECT_EQ(o.record.Inputs[3].AlarmOnIN, dravik::AlarmOff);
             EXPECT_DOUBLE_EQ(o.record.Inputs[3].Value, 12);
         }},
        {"a pulse sensor between its limits has no alarm mode",
         [](tDispositivo& d) { fill(d.Sensores, {sensor("1", "7", 5, "0", 1, 0)}); },
         [](const Outcome& o) {
             ASSERT_TRUE(o.handedBack);
             EXPECT_EQ(o.sensors, 0);
             ASSERT_EQ(o.inputs, 1);
             EXPECT_EQ(o.record.Inputs[0].AlarmOnIN, dravik::NoAlarm);
             EXPECT_DOUBLE_EQ(o.record.Inputs[0].Value, dravik::kNoReading);
         }},
        {"alarm codes and locks of inputs and outputs",
         [](tDispositivo& d) {
             // Alarm code 3 is neither 1 nor 2 and gives NoAlarm. The value -1 is passed on as it
             // is, not turned into a missing reading.
             fill(d.Entradas, {item("1", "In", -1, 3)});
             // A lock of -1 or 1 locks the output, and 0 leaves it open.
             fill(d.Saidas,
                  {item("1", "Siren", 0, 2, 0), item("2", "Lock", 1, 1, -1), item("3", "Fan", 1, 0, 1)});
         },
         [](const Outcome& o) {
             ASSERT_TRUE(o.handedBack);
             EXPECT_EQ(o.record.Inputs[0].AlarmOnIN, dravik::NoAlarm);
             EXPECT_DOUBLE_EQ(o.record.Inputs[0].Value, -1);
             ASSERT_EQ(o.outputs, 3);
             EXPECT_EQ(o.record.Outputs[0].AlarmOnIN, dravik::AlarmOn);
             EXPECT_FALSE(o.record.Outputs[0].Lock);
             EXPECT_EQ(o.record.Outputs[1].AlarmOnIN, dravik::AlarmOff);
             EXPECT_TRUE(o.record.Outputs[1].Lock);
             EXPECT_TRUE(o.record.Outputs[2].Lock);
             EXPECT_EQ(o.record.Outputs[2].UnitID, dravik::Nounit);
             EXPECT_EQ(o.record.Outputs[2].Name, "Fan");
         }},
        {"a sensor with an empty text is not taken",
         [](tDispositivo& d) {
             tSensor noUnit = sensor("2", "", 1);
             fill(d.Sensores, {sensor("1", "0", 1), noUnit});
         },
         [](const Outcome& o) {
             ASSERT_TRUE(o.handedBack);
             EXPECT_EQ(o.sensors, 1);
         }},
        {"a switch sensor before an analog one puts it past the array: no hand-back",
         [](tDispositivo& d) {
             // The analog sensor is second in the list, but only one sensor is counted for the
             // sensor arm, so its row lies past the end. The inputs still count 2 + 1 = 3.
             fill(d.Sensores, {sensor("1", "8", 1, "1", 0, 0), sensor("2", "0", 21)});
             fill(d.Entradas, {item("1", "Door", 1), item("2", "Smoke", 0)});
         },
         [](const Outcome& o) {
             EXPECT_FALSE(o.handedBack);
             EXPECT_EQ(o.sensors, 1) << "the counts stay written";
             EXPECT_EQ(o.inputs, 3);
             // The flag was true after the completed pass with empty lists; here the pass ends
             // before it is set.
             EXPECT_FALSE(o.inactiveSensorAlarm);
         }},
        {"an unnamed input before a named one: no hand-back",
         [](tDispositivo& d) {
             // Only the named input is counted, giving 1, while "Door" stands second in the list.
             fill(d.Entradas, {item("1", "", 0), item("2", "Door", 1)});
         },
         [](const Outcome& o) {
             EXPECT_FALSE(o.handedBack);
             EXPECT_EQ(o.inputs, 1);
         }},
        {"more sensors than the control shows: no hand-back",
         [](tDispositivo& d) {
             std::vector<tSensor> many;
             // One sensor more than the count of 41 that the pass leaves behind.
             for (int i = 1; i <= 42; ++i) many.push_back(sensor(std::to_string(i), "0", i));
             fill(d.Sensores, many);
         },
         [](const Outcome& o) {
             EXPECT_FALSE(o.handedBack);
             EXPECT_EQ(o.sensors, 41);
         }},
        {"a state that is no number: no hand-back",
         [](tDispositivo& d) { fill(d.Sensores, {sensor("1", "0", 1, "on")}); },
         [](const Outcome& o) { EXPECT_FALSE(o.handedBack); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new control for each case, since counts left by an early end would otherwise show up
        // in the next one.
        freshControl();
        c.device(entry());
        const Outcome outcome = pass();
        c.expect(outcome);
        if (outcome.handedBack) {
            EXPECT_EQ(member(1, dispid::GDevicesPos).toLong(), static_cast<std::int32_t>(position));
            // The carried values survive a hand-back, so the assembly works on the control's own
            // record rather than an empty one.
            EXPECT_EQ(outcome.record.DeviceIP, "carried ip");
            EXPECT_EQ(outcome.record.Mac, "carried mac");
        }
    }
}

TEST_F(AssemblyTest, FieldsTheAssemblyDoesNotWriteKeepTheControlsValues) {
    fill(entry().Sensores, {sensor("1", "0", 21)});
    fill(entry().Entradas, {item("1", "Door", 1)});
    fill(entry().Saidas, {item("1", "Siren", 0)});
    // This first pass creates one row on each arm, so that there are rows to mark below.
    pass();
    hwdHalcyr marked = record(1);
    marked.Sensors[0].BorvaneID = "B-S";
    marked.Sensors[0].Hysteresis = 0.5;
    marked.Sensors[0].OIDpos = 7;
    marked.Inputs[0].BorvaneID = "B-I";
    marked.Inputs[0].OIDpos = 8;
    marked.Outputs[0].BorvaneID = "B-O";
    marked.Outputs[0].OIDpos = 9;
    // The first pass already left "after" here; without putting "before" back, the check for a
    // hand-back would hold even if the second pass did nothing.
    marked.DeviceName = "before";
    platform::letProperty(device(1).object(), dispid::ValueSet, platform::Variant::record(marked));

    // The changed value proves that the second pass wrote the very row whose other fields must
    // stay.
    entry().Sensores[1].Valor = 22;
    const Outcome o = pass();
    ASSERT_TRUE(o.handedBack);
    EXPECT_DOUBLE_EQ(o.record.Sensors[0].Value, 22);
    EXPECT_EQ(o.record.Sensors[0].BorvaneID, "B-S");
    EXPECT_DOUBLE_EQ(o.record.Sensors[0].Hysteresis, 0.5);
    EXPECT_EQ(o.record.Sensors[0].OIDpos, 7);
    EXPECT_EQ(o.record.Inputs[0].BorvaneID, "B-I");
    EXPECT_EQ(o.record.Inputs[0].OIDpos, 8);
    EXPECT_EQ(o.record.Outputs[0].BorvaneID, "B-O");
    EXPECT_EQ(o.record.Outputs[0].OIDpos, 9);
}

TEST_F(AssemblyTest, AnotherMacOrAMissingControlChangesNothing) {
    fill(entry().Sensores, {sensor("1", "0", 21)});
    const hwdHalcyr before = record(1);
    // The same address in lower case, one with another last digit, and none at all.
    for (const std::string mac : {"02:4f:53:00:00:0a", "02:4F:53:00:00:0B", ""}) {
        const Outcome o = pass(1, -1, mac);
        EXPECT_EQ(o.record, before) << mac;
        EXPECT_EQ(o.sensors, 0) << mac;
        EXPECT_EQ(member(1, dispid::GDevicesPos).toLong(), 0) << "not even the position: " << mac;
    }
    pass(7);  // no control 7
    pass(-1);
    // Too large for a 16-bit control index.
    pass(70000);
    EXPECT_EQ(record(1), before);

    // A position outside the list: the position is written, nothing else.
    const Outcome o = pass(1, 99);
    // The MAC matched and the position was stored before the entry was looked up, so 99 stays on
    // the control although the pass got no further.
    EXPECT_FALSE(o.handedBack);
    EXPECT_EQ(member(1, dispid::GDevicesPos).toLong(), 99);
    EXPECT_EQ(o.sensors, 0);
}

TEST_F(AssemblyTest, TheMergeReachesItThroughTheMainWindowsServices) {
    fill(entry().Sensores, {sensor("1", "0", 21)});
    ASSERT_TRUE(mainWindowServices().CarregarComponente_Halcyr);
    ASSERT_TRUE(mainWindowServices().CarregarComponente_Tarvos);
    // Called through the second service with a 16-bit position, the pass gives the same result as
    // a direct call: the record is handed back with one sensor.
    mainWindowServices().CarregarComponente_Tarvos(1, static_cast<std::int16_t>(position), kMac);
    EXPECT_EQ(record(1).DeviceName, "after");
    EXPECT_EQ(member(1, dispid::NumSensors).toInteger(), 1);
}

}  // namespace
}  // namespace lantrix
