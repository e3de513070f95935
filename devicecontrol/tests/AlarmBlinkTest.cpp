// Alarm blinking over ticks of the virtual clock: the device picture, the name frame and the
// captions of items in alarm, and when the blink stops.
#include <gtest/gtest.h>

#include "DisplayFixture.h"
#include "platform/win/AdvanceAndPump.h"

namespace dravik {
namespace {

using testing::input;
using testing::output;
using testing::sensor;

class AlarmBlink : public testing::DisplayFixture {
protected:
    void SetUp() override {
        DisplayFixture::SetUp();
        // Type, counts and unfolded arms are set before a test shows any values, so the items are
        // visible and the device pictures are those of the Halcyr family.
        display.setDeviceType(hwHalcyr);
        setCounts(2, 2, 2);
        display.setStretchedArms(true);
    }
    // Moves the virtual clock on by one blink interval and lets the due timers run, for any
    // display alive at the time, including one a test creates itself.
    void tick() { platform::advanceAndPump(kBlinkInterval); }
};

TEST_F(AlarmBlink, OneOutputInAlarmFlipsEverythingOnEveryTick) {
    // The output has value 1 and its alarm is set for the on state, so it is the one item in
    // alarm; sensor and input are there to show they stay unaffected.
    show({sensor("T", 20)}, {input("Door", 0)}, {output("Relay", 1, false, AlarmOn)});
    // Without a running timer the ticks would change nothing, so the test ends here instead of
    // failing at each step.
    ASSERT_TRUE(display.blinkTimerRunning());
    // Caption and picture show the alarm on odd ticks, and the frame turns red on even ones, so
    // something is red in either phase.
    const struct {
        COLORREF caption;
        BankPicture picture;
        COLORREF frame;
    } expected[] = {
        {kAlarmRed, BankPicture::imgHalcyrAlarm, kFrameColor},
        {kCaptionColor, BankPicture::imgHalcyrNoAlarm, kAlarmRed},
        {kAlarmRed, BankPicture::imgHalcyrAlarm, kFrameColor},
        {kCaptionColor, BankPicture::imgHalcyrNoAlarm, kAlarmRed},
    };
    int n = 1;
    for (const auto& e : expected) {
        tick();
        EXPECT_EQ(display.item(Arm::Outputs, 0).captionColor, e.caption) << "tick " << n;
        EXPECT_EQ(display.devicePicture(), e.picture) << "tick " << n;
        EXPECT_EQ(display.frameColor(), e.frame) << "tick " << n;
        EXPECT_EQ(display.item(Arm::Sensors, 0).captionColor, kCaptionColor) << "tick " << n;
        EXPECT_EQ(display.item(Arm::Inputs, 0).captionColor, kCaptionColor) << "tick " << n;
        ++n;
    }
}

TEST_F(AlarmBlink, SensorCaptionsShowTheirAlarmColourOnOneTickInThree) {
    // One value above and one below the sensor's limits; the two directions have different
    // colours.
    const struct {
        const char* name;
        double value;
        COLORREF alarmColour;
    } cases[] = {{"above Max", 31, kAlarmRed}, {"below Min", 9, kAlarmBlue}};
    for (const auto& c : cases) {
        testing::RecordingListener freshListener;
        // A new display for each case, so the rhythm of three starts from its first tick and not
        // where the previous case left it.
        DeviceDisplay fresh(freshListener);
        fresh.initProperties();
        fresh.setNumSensors(1);
        fresh.setStretchedArms(true);
        // Starts from the display's own record, so nothing but the sensor list differs from what
        // it already holds.
        hwdHalcyr record = fresh.Values();
        record.Sensors = {sensor("T", c.value)};
        fresh.ValueSet(record);
        // Two full periods, which tells a repeating rhythm from a single flash at the start.
        const COLORREF rhythm[] = {c.alarmColour, kCaptionColor, kCaptionColor,
                                   c.alarmColour, kCaptionColor, kCaptionColor};
        for (int t = 0; t < 6; ++t) {
            tick();
            EXPECT_EQ(fresh.item(Arm::Sensors, 0).captionColor, rhythm[t]) << c.name << ", tick " << t + 1;
        }
    }
}

TEST_F(AlarmBlink, InputCaptionsInAlarmFlipOnEveryTick) {
    // Both inputs raise an alarm when off, so the value decides: Door at 0 is in alarm, Window at
    // 1 is not.
    show({}, {input("Door", 0, AlarmOff), input("Window", 1, AlarmOff)});
    tick();
    EXPECT_EQ(display.item(Arm::Inputs, 0).captionColor, kAlarmRed);
    EXPECT_EQ(display.item(Arm::Inputs, 1).captionColor, kCaptionColor);
    tick();
    EXPECT_EQ(display.item(Arm::Inputs, 0).captionColor, kCaptionColor);
}

TEST_F(AlarmBlink, ItemsWithoutReadingBlinkTheDeviceOnlyWithInactiveSensorAlarm) {
    display.setInactiveSensorAlarm(true);
    show({sensor("T", kNoReading)}, {input("Door", kNoReading)});
    // Items without a reading are not counted as alarms, so the blinking checked below comes from
    // the inactive-sensor setting.
    ASSERT_EQ(display.alarmCount(), 0);
    tick();
    EXPECT_EQ(display.devicePicture(), BankPicture::imgHalcyrAlarm);
    EXPECT_EQ(display.devicePictureTag(), DevicePictureTag::AlarmPhase);
    tick();
    EXPECT_EQ(display.devicePicture(), BankPicture::imgHalcyrNoAlarm);
    EXPECT_EQ(display.frameColor(), kAlarmRed);
    // Just the device picture and frame take part; the captions keep their colours in the same
    // phase.
    EXPECT_EQ(display.item(Arm::Sensors, 0).captionColor, kCaptionColor);
    EXPECT_EQ(display.item(Arm::Inputs, 0).captionColor, kNoReadingColor);
    EXPECT_TRUE(display.blinkTimerRunning());
}

TEST_F(AlarmBlink, StopsOnTheFirstTickWithoutAlarm) {
    show({sensor("T", 99)});
    tick();
    EXPECT_EQ(display.devicePicture(), BankPicture::imgHalcyrAlarm);
    show({sensor("T", 20)});
    EXPECT_EQ(display.devicePicture(), BankPicture::imgHalcyrAlarm);  // the reload keeps the phase
    // The caption colour follows the new value on reload, while the device picture waits for the
    // next tick to go back.
    EXPECT_EQ(display.item(Arm::Sensors, 0).captionColor, kCaptionColor);
    tick();
    EXPECT_EQ(display.devicePicture(), BankPicture::imgHalcyrNoAlarm);
    EXPECT_EQ(display.devicePictureTag(), DevicePictureTag::Normal);
    EXPECT_EQ(display.frameColor(), kFrameColor);
    EXPECT_FALSE(display.blinkTimerRunning());
    // One more tick shows that the stopped timer does not start again by itself.
    tick();
    EXPECT_FALSE(display.blinkTimerRunning());
}

TEST_F(AlarmBlink, ATickAfterTerminationStopsWhateverTheAlarms) {
    show({sensor("T", 99)});
    tick();
    // The sensor is still at 99, so it is the termination, not a cleared alarm, that makes the
    // next tick stop the timer.
    display.terminate();
    tick();
    EXPECT_FALSE(display.blinkTimerRunning());
    EXPECT_EQ(display.devicePicture(), BankPicture::imgHalcyrNoAlarm);
    show({sensor("T", 98)});  // a reload still starts it; its tick stops it again
    tick();
    EXPECT_FALSE(display.blinkTimerRunning());
}

TEST_F(AlarmBlink, DeviceWithoutItemsShowsItsDisabledPictureAndStops) {
    show({sensor("T", 99)});
    display.setDisabledIconWhenNoSensors(true);
    // Taking away the items leaves nothing to blink for; with the setting above, the next tick
    // picks the disabled picture instead of the normal one.
    setCounts(0, 0, 0);
    tick();
    EXPECT_FALSE(display.blinkTimerRunning());
    EXPECT_EQ(display.devicePicture(), BankPicture::imgHalcyrDisabled);
    EXPECT_EQ(display.devicePictureTag(), DevicePictureTag::Disabled);
    EXPECT_EQ(display.frameColor(), kFrameColor);
}

TEST_F(AlarmBlink, TicksComeEvery400Milliseconds) {
    show({}, {}, {output("Relay", 1, false, AlarmOn)});
    // Literal times instead of kBlinkInterval: the other tests would follow a changed constant,
    // while this one fails. Stopping at 399 and then adding 1 pins the interval from both sides,
    // for the first tick and the second.
    platform::advanceAndPump(std::chrono::milliseconds(399));
    EXPECT_EQ(display.devicePictureTag(), DevicePictureTag::Normal);
    platform::advanceAndPump(std::chrono::milliseconds(1));
    EXPECT_EQ(display.devicePictureTag(), DevicePictureTag::AlarmPhase);
    platform::advanceAndPump(std::chrono::milliseconds(399));
    EXPECT_EQ(display.devicePictureTag(), DevicePictureTag::AlarmPhase);
    platform::advanceAndPump(std::chrono::milliseconds(1));
    EXPECT_EQ(display.devicePictureTag(), DevicePictureTag::Normal);
}

}  // namespace
}  // namespace dravik
