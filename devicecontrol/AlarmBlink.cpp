// Alarm blinking on the 400 ms timer TimerAlarmes.
//
// While items are in alarm (or without reading while InactiveSensorAlarm is True) the device
// picture alternates between its alarm and its normal picture, the name frame between red and
// light grey, and the captions of items in alarm flash: inputs and outputs on every tick,
// sensors on one tick in three (the sensor toggle runs twice on every third tick). The reload
// only starts the timer; each tick decides whether to go on.
#include "devicecontrol/DeviceDisplay.h"

namespace dravik {
namespace {

// Blink routines and ticks end silently on a failure.
template <class Body>
void silently(Body&& body) {
    try {
        body();
    } catch (...) {
    }
}

COLORREF toggled(COLORREF current, COLORREF alarmColour) {
    return current != alarmColour ? alarmColour : kCaptionColor;
}

}  // namespace

void DeviceDisplay::startBlinkTimer() {
    blinkTimer_.start(kBlinkInterval, [this] { TimerAlarmes_Timer(); });
}

void DeviceDisplay::TimerAlarmes_Timer() {
    silently([this] {
        blinkTimer_.stop();
        if (withoutItems()) {
            showDevicePicture(DevicePhase::Disabled);
            frameColor_ = kFrameColor;
            devicePictureTag_ = DevicePictureTag::Disabled;
            return;
        }
        if (terminating_ || (alarmCount_ <= 0 && !inactiveAlarm_)) {
            showDevicePicture(DevicePhase::Normal);
            frameColor_ = kFrameColor;
            devicePictureTag_ = DevicePictureTag::Normal;
            return;
        }
        silently([this] { BlinkOutputLabels(); });
        silently([this] { BlinkSensorLabels(); });
        silently([this] { BlinkInputLabels(); });
        if (devicePictureTag_ != DevicePictureTag::Normal) {
            devicePictureTag_ = DevicePictureTag::Normal;
            showDevicePicture(DevicePhase::Normal);
            frameColor_ = kAlarmRed;
        } else {
            devicePictureTag_ = DevicePictureTag::AlarmPhase;
            showDevicePicture(DevicePhase::Alarm);
            frameColor_ = kFrameColor;
        }
        if (blinkCounter_ < 2) {
            ++blinkCounter_;
        } else {
            blinkCounter_ = 0;
            silently([this] { BlinkSensorLabels(); });
        }
        startBlinkTimer();
    });
    listener_.displayChanged();
}

void DeviceDisplay::BlinkSensorLabels() {
    for (std::size_t i = 0; i < record_.Sensors.size(); ++i) {
        ItemView& view = itemAt(Arm::Sensors, i);
        if (view.alarm == AlarmState::High) view.captionColor = toggled(view.captionColor, kAlarmRed);
        else if (view.alarm == AlarmState::Low) view.captionColor = toggled(view.captionColor, kAlarmBlue);
    }
}

void DeviceDisplay::BlinkInputLabels() {
    for (std::size_t i = 0; i < record_.Inputs.size(); ++i) {
        ItemView& view = itemAt(Arm::Inputs, i);
        if (view.alarm != AlarmState::None) view.captionColor = toggled(view.captionColor, kAlarmRed);
    }
}

void DeviceDisplay::BlinkOutputLabels() {
    for (std::size_t i = 0; i < record_.Outputs.size(); ++i) {
        ItemView& view = itemAt(Arm::Outputs, i);
        if (view.alarm != AlarmState::None) view.captionColor = toggled(view.captionColor, kAlarmRed);
    }
}

}  // namespace dravik
