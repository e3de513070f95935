// Loading items from the display record: alarm states at the limits, the incremental alarm
// count, icons and colours, the inactive flags, the start of the blink, the device picture, and
// records longer than the control's items.
#include <gtest/gtest.h>

#include "DisplayFixture.h"

namespace dravik {
namespace {

using testing::input;
using testing::output;
using testing::sensor;

// Loads records into a display through show and checks what each item then holds: picture,
// caption, colour, alarm state and liveness, along with the display's alarm count, flags and blink
// timer. The display keeps its state between loads within a test, and the alarm count moves only
// with changes of an item's state, so the order of the show calls is part of what is tested. Each
// test starts with two items per arm. The last test compares an overlong record against a second
// display whose record fits.
class ItemLoaders : public testing::DisplayFixture {
protected:
    // The override replaces the base version, so the base set-up has to be called explicitly, and
    // before the display is configured here.
    void SetUp() override {
        DisplayFixture::SetUp();
        setCounts(2, 2, 2);
        display.setStretchedArms(true);
    }
    // These return references, so a state that must survive a later load has to be copied first,
    // as the NumSensors test does with its ItemView.
    const ItemView& s(int k) { return display.item(Arm::Sensors, k); }
    const ItemView& in(int k) { return display.item(Arm::Inputs, k); }
    const ItemView& out(int k) { return display.item(Arm::Outputs, k); }
};

// Both limits belong to the normal range: with 10 and 30, the values 10 and 30 raise nothing while
// 9.9 is Low and 30.1 is High. The rows share one item, so the count must fall back to 0 at 10
// after the High, and stay at 1 when 9.9 is followed by -4, both Low.
TEST_F(ItemLoaders, SensorAlarmStateAtTheLimits) {
    const struct {
        double value;
        AlarmState state;
    } cases[] = {
        {23.5, AlarmState::None}, {30, AlarmState::None}, {30.1, AlarmState::High},
        {10, AlarmState::None},   {9.9, AlarmState::Low}, {-4, AlarmState::Low},
    };
    for (const auto& c : cases) {
        show({sensor("Sala", c.value, Celsius, 10, 30)});
        EXPECT_EQ(s(0).alarm, c.state) << "value " << c.value;
        EXPECT_EQ(display.alarmCount(), c.state == AlarmState::None ? 0 : 1) << "value " << c.value;
        EXPECT_EQ(s(0).picture, BankPicture::imgTemp);
        EXPECT_EQ(s(0).captionColor, kCaptionColor);
        EXPECT_TRUE(s(0).handPointer);
    }
    show({sensor("Sala", 23.5)});
    EXPECT_EQ(s(0).caption, "Sala  +23.5 \u00B0C");
}

TEST_F(ItemLoaders, SensorIconsByUnit) {
    const struct {
        pTypeUnits unit;
        BankPicture valid;
        BankPicture grey;
    } cases[] = {
        {Celsius, BankPicture::imgTemp, BankPicture::imgTempGrey},
        {Fahrenheit, BankPicture::imgTemp, BankPicture::imgTempGrey},
        {Kelvin, BankPicture::imgTemp, BankPicture::imgTempGrey},
        {Percent, BankPicture::imgHum, BankPicture::imgHumGrey},
        {Volt, BankPicture::imgAnalogico, BankPicture::imgAnalogicoGrey},
        {Miliamper, BankPicture::imgAnalogico, BankPicture::imgAnalogicoGrey},
        {DewPoint, BankPicture::imgDewPoint, BankPicture::imgDewPointGrey},
        {Pressure, BankPicture::imgPressao, BankPicture::imgPressaoGrey},
        {Nounit, BankPicture::imgNoUnit, BankPicture::imgNoUnitGrey},
        {Pulse, BankPicture::imgNoUnit, BankPicture::imgNoUnitGrey},
    };
    // One load covers both icons of a unit: item 0 has a reading and item 1 has none. Units
    // without an icon of their own, such as Pulse, share the one for Nounit.
    for (const auto& c : cases) {
        show({sensor("A", 20, c.unit), sensor("B", kNoReading, c.unit)});
        EXPECT_EQ(s(0).picture, c.valid) << "unit " << c.unit;
        EXPECT_EQ(s(1).picture, c.grey) << "unit " << c.unit;
    }
}

TEST_F(ItemLoaders, SensorWithoutReadingStaysLiveAndGrey) {
    // The alarm is raised first so that the next load has something to release. The missing
    // reading shows as -999.9, which must not be taken for a value below the lower limit: the
    // state becomes None and the count returns to 0.
    show({sensor("Sala", 35)});
    ASSERT_EQ(display.alarmCount(), 1);
    show({sensor("Sala", kNoReading)});
    EXPECT_EQ(s(0).picture, BankPicture::imgTempGrey);
    EXPECT_EQ(s(0).caption, "Sala  -999.9 \u00B0C");
    EXPECT_EQ(s(0).captionColor, kCaptionColor);
    EXPECT_TRUE(s(0).handPointer);
    EXPECT_EQ(s(0).alarm, AlarmState::None);
    EXPECT_EQ(display.alarmCount(), 0);
    EXPECT_TRUE(display.inactiveItemFlag());
    // A sensor stays live without a reading, whereas an input in the same condition does not.
    EXPECT_TRUE(display.itemLive(Arm::Sensors, 0));
}

// The count changes only when an item enters or leaves the alarm state. Going from Low to High, or
// loading the same alarm again, must leave it alone, otherwise it would drift with each record.
TEST_F(ItemLoaders, AlarmCountFollowsEachItemsChanges) {
    // Door, alarm on 1: on is an alarm, off clears it.
    show({}, {input("Door", 1, AlarmOn)});
    EXPECT_EQ(in(0).picture, BankPicture::imgInputGreen);
    EXPECT_EQ(in(0).caption, "Door - ON");
    EXPECT_EQ(in(0).alarm, AlarmState::High);
    EXPECT_EQ(display.alarmCount(), 1);

    show({}, {input("Door", 0, AlarmOn)});
    EXPECT_EQ(in(0).picture, BankPicture::imgInputRed);
    EXPECT_EQ(in(0).caption, "Door - OFF");
    EXPECT_EQ(in(0).alarm, AlarmState::None);
    EXPECT_EQ(display.alarmCount(), 0);

    // Alarm at 0, then the mode changes to alarm at 1 while the value goes to 1: "1" to "2"
    // leaves the count alone.
    show({}, {input("Door", 0, AlarmOff)});
    EXPECT_EQ(in(0).alarm, AlarmState::Low);
    EXPECT_EQ(display.alarmCount(), 1);
    show({}, {input("Door", 1, AlarmOn)});
    EXPECT_EQ(in(0).alarm, AlarmState::High);
    EXPECT_EQ(display.alarmCount(), 1);

    // Items of all three lists add up; a reload with the same record changes nothing.
    show({sensor("T", 99)}, {input("Door", 1, AlarmOn)}, {output("Relay", 0, false, AlarmOff)});
    EXPECT_EQ(display.alarmCount(), 3);
    show({sensor("T", 99)}, {input("Door", 1, AlarmOn)}, {output("Relay", 0, false, AlarmOff)});
    EXPECT_EQ(display.alarmCount(), 3);
    // Three different ways out of an alarm in one load: the sensor returns to its range, the input
    // loses its reading and the output leaves the value its mode watches. Each gives back one, so
    // 3 becomes 0.
    show({sensor("T", 20)}, {input("Door", kNoReading, AlarmOn)}, {output("Relay", 1, false, AlarmOff)});
    EXPECT_EQ(display.alarmCount(), 0);
}

// The count is never recomputed: items above a lowered count keep their alarm and their share
// of the count, so the device goes on blinking for them.
TEST_F(ItemLoaders, ItemsAboveALoweredCountKeepTheirShareOfTheCount) {
    show({}, {input("Door", 1, AlarmOn), input("Window", 1, AlarmOn)});
    ASSERT_EQ(display.alarmCount(), 2);
    // Window is now hidden and the next load does not reach it. Only Door's change is subtracted,
    // 2 - 1 = 1, and that remaining one keeps the timer running.
    display.setNumInputs(1);
    show({}, {input("Door", 0, AlarmOn)});
    EXPECT_EQ(in(0).alarm, AlarmState::None);
    EXPECT_EQ(in(1).alarm, AlarmState::High);
    EXPECT_FALSE(in(1).visible);
    EXPECT_EQ(display.alarmCount(), 1);
    EXPECT_TRUE(display.blinkTimerRunning());
}

TEST_F(ItemLoaders, UnknownAlarmModeKeepsTheState) {
    show({}, {input("Door", 1, AlarmOn)});
    ASSERT_EQ(display.alarmCount(), 1);
    // A mode that is neither off, on nor none leaves the alarm and its share of the count as they
    // were, yet the picture still follows the new value 0 and turns red.
    show({}, {input("Door", 0, static_cast<pTypeAlarms>(7))});
    EXPECT_EQ(in(0).alarm, AlarmState::High);
    EXPECT_EQ(display.alarmCount(), 1);
    EXPECT_EQ(in(0).picture, BankPicture::imgInputRed);
}

// Red alone does not mean off. At 0.5 the input is drawn red, but a mode that alarms at 0 does not
// fire and the caption gets no state text. Only an exact 0 brings back OFF and the pulse suffix.
TEST_F(ItemLoaders, PulseInputBetweenStatesIsRedWithoutAlarm) {
    show({}, {input("Door", 0.5, AlarmOff, Pulse)});
    EXPECT_EQ(in(0).picture, BankPicture::imgInputRed);
    EXPECT_EQ(in(0).caption, "Door");
    EXPECT_EQ(in(0).alarm, AlarmState::None);
    show({}, {input("Door", 0, NoAlarm, Pulse)});
    EXPECT_EQ(in(0).caption, "Door - OFF (s)");
}

TEST_F(ItemLoaders, InputWithoutReadingIgnoresThePointer) {
    show({}, {input("Door", kNoReading)});
    EXPECT_EQ(in(0).picture, BankPicture::imgInputGrey);
    EXPECT_EQ(in(0).captionColor, kNoReadingColor);
    EXPECT_FALSE(in(0).handPointer);
    EXPECT_FALSE(display.itemLive(Arm::Inputs, 0));
    EXPECT_TRUE(display.inactiveItemFlag());
}

// The lock shows only together with a reading. All rows pass through the same item, so the row
// without a reading also proves that the tag set by the locked rows before it is cleared, and that
// outputLocked agrees with the tag.
TEST_F(ItemLoaders, OutputIconsAndLock) {
    const struct {
        const char* name;
        hwdOutputs output;
        BankPicture picture;
        bool lockedTag;
        COLORREF colour;
    } cases[] = {
        {"on", output("R", 1), BankPicture::imgOutputGreen, false, kCaptionColor},
        {"off", output("R", 0), BankPicture::imgOutputRed, false, kCaptionColor},
        {"locked on", output("R", 1, true), BankPicture::imgOutputGreenLock, true, kCaptionColor},
        {"locked off", output("R", 0, true), BankPicture::imgOutputRedLock, true, kCaptionColor},
        {"locked without reading", output("R", kNoReading, true), BankPicture::imgOutputGrey, false, kNoReadingColor},
        {"between states", output("R", 0.5), BankPicture::imgOutputRed, false, kCaptionColor},
    };
    for (const auto& c : cases) {
        show({}, {}, {c.output});
        EXPECT_EQ(out(0).picture, c.picture) << c.name;
        EXPECT_EQ(out(0).lockedTag, c.lockedTag) << c.name;
        EXPECT_EQ(out(0).captionColor, c.colour) << c.name;
        EXPECT_EQ(display.outputLocked(0), c.lockedTag) << c.name;
    }
}

// A missing reading sets the item flag at once, but the alarm flag and the blink also need the
// setting. Turning the setting on works without a new record, and the timer then runs with an
// alarm count of 0, so the count alone does not tell whether the device blinks.
TEST_F(ItemLoaders, InvalidItemsStartTheBlinkOnlyWithInactiveSensorAlarm) {
    show({sensor("T", kNoReading)});
    EXPECT_TRUE(display.inactiveItemFlag());
    EXPECT_FALSE(display.inactiveAlarmFlag());
    EXPECT_FALSE(display.blinkTimerRunning());

    display.setInactiveSensorAlarm(true);
    EXPECT_TRUE(display.inactiveAlarmFlag());
    EXPECT_TRUE(display.blinkTimerRunning());
    EXPECT_EQ(display.alarmCount(), 0);
}

TEST_F(ItemLoaders, AlarmStartsTheBlink) {
    EXPECT_FALSE(display.blinkTimerRunning());
    show({sensor("T", 5)});
    EXPECT_TRUE(display.blinkTimerRunning());
}

TEST_F(ItemLoaders, DisabledPictureWhenTheDeviceHasNoItems) {
    display.setDeviceType(hwTarvos);
    EXPECT_EQ(display.devicePicture(), BankPicture::imgTarvosNoAlarm);
    display.setDisabledIconWhenNoSensors(true);
    // All three counts must be zero for the disabled picture. Changing a count is enough to choose
    // the picture again: a single input below brings back the normal one, with no new record or
    // device type.
    setCounts(0, 0, 0);
    EXPECT_EQ(display.devicePicture(), BankPicture::imgTarvosDisabled);
    EXPECT_EQ(display.devicePictureTag(), DevicePictureTag::Disabled);

    display.setNumInputs(1);
    EXPECT_EQ(display.devicePicture(), BankPicture::imgTarvosNoAlarm);
    EXPECT_EQ(display.devicePictureTag(), DevicePictureTag::Normal);
}

TEST_F(ItemLoaders, DeviceTypeOutsideTheFamiliesKeepsThePicture) {
    display.setDeviceType(hwVessik);
    EXPECT_EQ(display.devicePicture(), BankPicture::imgVessik);
    // The number is stored and read back as 5, but no picture belongs to it, so the one chosen for
    // the previous type stays.
    display.setDeviceType(5);
    EXPECT_EQ(display.DeviceType(), 5);
    EXPECT_EQ(display.devicePicture(), BankPicture::imgVessik);
    EXPECT_EQ(display.devicePictureTag(), DevicePictureTag::Normal);
}

// The lists are never empty, even at count zero: each keeps one default row. Reloading that row
// must raise no alarm, set no inactive flag and leave the item hidden. The sizes are asserted
// first because the rows are indexed afterwards.
TEST_F(ItemLoaders, ListOfCountZeroHoldsOneHarmlessRow) {
    setCounts(0, 0, 0);
    const hwdHalcyr record = display.Values();
    ASSERT_EQ(record.Sensors.size(), 1u);
    ASSERT_EQ(record.Inputs.size(), 1u);
    ASSERT_EQ(record.Outputs.size(), 1u);
    EXPECT_EQ(record.Sensors[0], hwdSensors{});
    EXPECT_EQ(record.Outputs[0], hwdOutputs{});
    display.NumSensors();  // a reload of the zeroed rows
    EXPECT_EQ(display.alarmCount(), 0);
    EXPECT_FALSE(display.inactiveItemFlag());
    EXPECT_FALSE(display.item(Arm::Sensors, 0).visible);
}

TEST_F(ItemLoaders, DeviceNameCaption) {
    // The two leading spaces are trimmed before counting, so 24 characters remain and the name is
    // cut to 22 plus a dot.
    show({}, {}, {}, "  " + std::string(24, 'n'));
    EXPECT_EQ(display.nameCaption(), std::string(22, 'n') + ".");
}

// NumSensors looks like a plain getter but reloads the items. Reading it must therefore leave the
// count and the items unchanged, and the second read would expose a count that grows with each
// call.
TEST_F(ItemLoaders, ReadingNumSensorsTwiceChangesNoAlarm) {
    show({sensor("T", 99), sensor("U", 1)}, {input("Door", 1, AlarmOn)});
    const std::int16_t count = display.alarmCount();
    const ItemView before = s(0);
    EXPECT_EQ(display.NumSensors(), 2);
    EXPECT_EQ(display.NumSensors(), 2);
    EXPECT_EQ(display.alarmCount(), count);
    EXPECT_EQ(s(0), before);
}

// A record with more rows than the control has items: the rows that fit are shown, the Error
// event names the loader, and the extra rows change nothing else.
TEST_F(ItemLoaders, RowsBeyondTheItemsRaiseErrorAndChangeNothingElse) {
    setCounts(41, 2, 2);
    std::vector<hwdSensors> rows;
    // Odd rows get 50 and raise an alarm, even rows get 20 and do not. Indexes 0 to 40 hold 20 odd
    // numbers, and Door adds one, which gives the 21 expected below. The extra row's 99 would make
    // it 22 if it were counted.
    for (int i = 0; i < 41; ++i) rows.push_back(sensor("S" + std::to_string(i), i % 2 ? 50 : 20));
    std::vector<hwdSensors> tooMany = rows;
    tooMany.push_back(sensor("extra", 99));

    testing::RecordingListener fitListener;
    // This second display is the reference: it receives the same record without the extra row and
    // must raise no error, so any difference between the two comes from that row.
    DeviceDisplay fit(fitListener);
    fit.initProperties();
    fit.setNumInputs(2);
    fit.setNumOutputs(2);
    fit.setStretchedArms(true);
    hwdHalcyr record = fit.Values();
    record.Sensors = rows;
    record.Inputs = {input("Door", 1, AlarmOn)};
    fit.ValueSet(record);
    ASSERT_TRUE(fitListener.errors.empty());

    // Cleared so that the list holds only what the next ValueSet raises, which must be exactly one
    // error.
    listener.errors.clear();
    record.Sensors = tooMany;
    display.ValueSet(record);
    ASSERT_EQ(listener.errors.size(), 1u);
    EXPECT_EQ(listener.errors[0], "[Subscript out of range] in 'CarregarNovasDefenicoes_Sensores()");

    // Goes up to the capacity of each arm, not the configured count, so hidden items are compared
    // too. The inputs matter as well: Door must be loaded although the sensor list overran.
    for (Arm arm : {Arm::Sensors, Arm::Inputs, Arm::Outputs})
        for (int k = 0; k < itemCapacity(arm); ++k) EXPECT_EQ(display.item(arm, k), fit.item(arm, k)) << k;
    EXPECT_EQ(display.alarmCount(), fit.alarmCount());
    EXPECT_EQ(display.alarmCount(), 21);
    EXPECT_TRUE(display.blinkTimerRunning());
    EXPECT_EQ(display.nameCaption(), fit.nameCaption());
    EXPECT_EQ(display.Values().Sensors.size(), 42u);  // the record is kept as handed in

    // Each record goes back to the 41 sensors that fit, so just one list is too long and the error
    // must name that list's loader. Resizing pads the list with default rows.
    const struct {
        const char* name;
        hwdHalcyr record;
        const char* error;
    } longLists[] = {
        {"inputs", [&] { hwdHalcyr r = record; r.Sensors = rows; r.Inputs.resize(29); return r; }(),
         "[Subscript out of range] in 'CarregarNovasDefenicoes_Inputs()"},
        {"outputs", [&] { hwdHalcyr r = record; r.Sensors = rows; r.Outputs.resize(9); return r; }(),
         "[Subscript out of range] in 'CarregarNovasDefenicoes_Outputs()"},
    };
    for (const auto& c : longLists) {
        listener.errors.clear();
        display.ValueSet(c.record);
        ASSERT_EQ(listener.errors.size(), 1u) << c.name;
        EXPECT_EQ(listener.errors[0], c.error);
    }
}

}  // namespace
}  // namespace dravik
