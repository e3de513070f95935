// Loading the items from the display record: pictures, captions, colours, pointers and alarm
// states, the alarm count, the start of the blink and the choice of the device picture.
//
// Runs after every ValueSet, after a write of InactiveSensorAlarm or a count, on every read of
// NumSensors, at the end of the sensor arm's sizing and once at creation. It changes no
// visibility: which items show is the sizing steps' business (ArmSizing.cpp).
#include "devicecontrol/DeviceDisplay.h"

#include "devicecontrol/ItemCaptions.h"

namespace dravik {
namespace {

AlarmState sensorAlarm(const hwdSensors& sensor) {
    if (sensor.Value > sensor.Max) return AlarmState::High;
    if (sensor.Value >= sensor.Min) return AlarmState::None;
    return AlarmState::Low;
}

// The alarm state of a two-state item; none when its alarm mode is unknown (the state stays).
std::optional<AlarmState> switchAlarm(double value, pTypeAlarms mode) {
    switch (mode) {
        case NoAlarm: return AlarmState::None;
        case AlarmOn: return value == 1 ? AlarmState::High : AlarmState::None;
        case AlarmOff: return value == 0 ? AlarmState::Low : AlarmState::None;
    }
    return std::nullopt;
}

}  // namespace

void applyInputLook(ItemView& view, const hwdInputs& input) {
    // Without a reading the item is greyed out and ignores the pointer.
    const bool valid = input.Value != kNoReading;
    view.picture = inputPicture(input.Value);
    view.handPointer = valid;
    view.captionColor = valid ? kCaptionColor : kNoReadingColor;
}

void applyOutputLook(ItemView& view, const hwdOutputs& output) {
    const bool valid = output.Value != kNoReading;
    view.picture = outputPicture(output.Value, output.Lock);
    view.lockedTag = valid && output.Lock;
    view.handPointer = valid;
    view.captionColor = valid ? kCaptionColor : kNoReadingColor;
}

void DeviceDisplay::applyAlarmState(ItemView& view, AlarmState state) {
    // The count is kept incrementally: it follows each item's changes to and from "no alarm" and
    // is never recomputed from the items.
    if (view.alarm == AlarmState::None && state != AlarmState::None) ++alarmCount_;
    if (view.alarm != AlarmState::None && state == AlarmState::None) --alarmCount_;
    view.alarm = state;
}

bool DeviceDisplay::withoutItems() const {
    return disabledIconWhenNoSensors_ && numSensors_ == 0 && numInputs_ == 0 && numOutputs_ == 0;
}

void DeviceDisplay::showDevicePicture(DevicePhase phase) {
    if (const auto picture = dravik::devicePicture(deviceType_, phase)) devicePicture_ = *picture;
}

void DeviceDisplay::CarregarNovasDefenicoes() {
    reportingStep("CarregarNovasDefenicoes", [this] {
        nameCaption_ = deviceNameCaption(record_.DeviceName);
        inactiveItem_ = false;
        reportingStep("CarregarNovasDefenicoes_Outputs", [this] { CarregarNovasDefenicoes_Outputs(); });
        reportingStep("CarregarNovasDefenicoes_Sensores", [this] { CarregarNovasDefenicoes_Sensores(); });
        reportingStep("CarregarNovasDefenicoes_Inputs", [this] { CarregarNovasDefenicoes_Inputs(); });

        // The reload only ever starts the blink; each tick decides whether to go on.
        if (inactiveItem_ && inactiveSensorAlarm_) {
            inactiveAlarm_ = true;
            if (!blinkTimer_.running()) startBlinkTimer();
        } else {
            inactiveAlarm_ = false;
            if (!blinkTimer_.running() && alarmCount_ > 0) startBlinkTimer();
        }

        // A running blink keeps its phase; only the disabled picture gives way here.
        if (!withoutItems() && devicePictureTag_ == DevicePictureTag::Disabled) {
            showDevicePicture(DevicePhase::Normal);
            devicePictureTag_ = DevicePictureTag::Normal;
        }
        if (withoutItems()) {
            showDevicePicture(DevicePhase::Disabled);
            devicePictureTag_ = DevicePictureTag::Disabled;
        }
    });
}

void DeviceDisplay::CarregarNovasDefenicoes_Sensores() {
    for (std::size_t i = 0; i < record_.Sensors.size(); ++i) {
        const hwdSensors& sensor = record_.Sensors[i];
        ItemView& view = itemAt(Arm::Sensors, i);
        const bool valid = sensor.Value != kNoReading;
        if (valid) {
            applyAlarmState(view, sensorAlarm(sensor));
        } else {
            applyAlarmState(view, AlarmState::None);
            inactiveItem_ = true;
        }
        // Sensors react to the pointer with or without a reading.
        view.picture = sensorPicture(sensor.UnitID, valid);
        view.handPointer = true;
        view.captionColor = kCaptionColor;
        view.caption = sensorCaption(sensor);
    }
}

// Inputs and outputs: the alarm state by the item's alarm mode, then its look and caption.
template <class Row, class Look, class Caption>
void DeviceDisplay::loadSwitchItems(Arm arm, const std::vector<Row>& rows, Look look, Caption caption) {
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Row& row = rows[i];
        ItemView& view = itemAt(arm, i);
        if (row.Value != kNoReading) {
            if (const auto state = switchAlarm(row.Value, row.AlarmOnIN)) applyAlarmState(view, *state);
        } else {
            applyAlarmState(view, AlarmState::None);
            inactiveItem_ = true;
        }
        look(view, row);
        view.caption = caption(row);
    }
}

void DeviceDisplay::CarregarNovasDefenicoes_Inputs() {
    loadSwitchItems(Arm::Inputs, record_.Inputs, applyInputLook, inputCaption);
}

void DeviceDisplay::CarregarNovasDefenicoes_Outputs() {
    loadSwitchItems(Arm::Outputs, record_.Outputs, applyOutputLook, outputCaption);
}

void DeviceDisplay::SetDevicePicture() {
    try {
        if (!withoutItems()) {
            showDevicePicture(DevicePhase::Normal);
            devicePictureTag_ = DevicePictureTag::Normal;
        } else {
            showDevicePicture(DevicePhase::Disabled);
            devicePictureTag_ = DevicePictureTag::Disabled;
        }
    } catch (...) {
        // The picture rule fails silently.
    }
}

}  // namespace dravik
