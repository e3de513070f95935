// Properties and life cycle of the device control's model (see DeviceDisplay.h).
#include "devicecontrol/DeviceDisplay.h"

#include <algorithm>

#include "platform/runtime/VbError.h"

namespace dravik {
namespace {

// Stores each property and then runs the loading and sizing steps that bring the display in line
// with it. Setters write the member first, because the steps read the members, and call
// displayChanged last, so the host draws a finished state. The arms are configured before
// EscalonarTamDoComp, which measures what they left visible. Failures inside a reporting step
// become Error events, and the sequence goes on.
std::int16_t clampCount(std::int16_t value, int limit) {
    return static_cast<std::int16_t>(std::clamp<int>(value, 0, limit));
}

}  // namespace

std::string errorEventText(std::string_view description, std::string_view step) {
    std::string text = "[";
    text += description;
    text += "] in '";
    text += step;
    text += "()";
    return text;
}

// A nested step reports under its own name and returns normally, so the outer step carries on. An
// exception thrown by the listener's raiseError is not caught here.
void DeviceDisplay::reportingStep(std::string_view step, const std::function<void()>& body) {
    try {
        body();
    } catch (...) {
        const platform::VbError error = platform::currentError();
        listener_.raiseError(errorEventText(error.description(), step));
    }
}

// The listener is kept by reference, so it must outlive this object, and it can already receive
// errors during construction.
DeviceDisplay::DeviceDisplay(DeviceDisplayListener& listener) : listener_(listener) {
    reportingStep("Control_Initialize", [this] {
        record_.Sensors.assign(1, hwdSensors{});
        record_.Inputs.assign(1, hwdInputs{});
        record_.Outputs.assign(1, hwdOutputs{});
        reportingStep("ConfigurarUnicode", [this] { ConfigurarUnicode(); });
        CarregarNovasDefenicoes();
    });
}

DeviceDisplay::~DeviceDisplay() = default;

void DeviceDisplay::initProperties() {
    // What a control placed anew starts with.
    numSensors_ = kMaxSensors;
    numInputs_ = kMaxInputs;
    numOutputs_ = 4;
    stretchedArms_ = false;
    inactiveSensorAlarm_ = false;
    disabledIconWhenNoSensors_ = false;
    inactiveItem_ = false;
    inactiveAlarm_ = false;
    ConfigurarTemp(numSensors_);
    ConfigurarInputs(numInputs_);
    ConfigurarOutputs(numOutputs_);
    // With the arms folded no item or arm line is visible, so this gives the minimum width of 5800
    // and a height of 2400 + 60 = 2460.
    EscalonarTamDoComp();
    listener_.displayChanged();
}

void DeviceDisplay::readProperties(std::int16_t numSensors, std::int16_t numInputs, std::int16_t numOutputs) {
    // Saved counts are clamped as the property writers clamp them, so a bag written elsewhere
    // never sizes a list beyond the items the control has.
    numSensors_ = clampCount(numSensors, kMaxSensors);
    numInputs_ = clampCount(numInputs, kMaxInputs);
    numOutputs_ = clampCount(numOutputs, kMaxOutputs);
    ConfigurarTemp(numSensors_);
    ConfigurarInputs(numInputs_);
    ConfigurarOutputs(numOutputs_);
    EscalonarTamDoComp();
    listener_.displayChanged();
}

void DeviceDisplay::terminate() {
    // The timer is not stopped here; its next tick sees the flag and does not restart it, but
    // still calls displayChanged.
    terminating_ = true;
}

void DeviceDisplay::setDisabledIconWhenNoSensors(bool value) {
    disabledIconWhenNoSensors_ = value;
    if (deviceType_ >= hwHalcyr && deviceType_ <= hwVessik) SetDevicePicture();
    listener_.displayChanged();
}

void DeviceDisplay::setInactiveSensorAlarm(bool value) {
    inactiveSensorAlarm_ = value;
    CarregarNovasDefenicoes();
    listener_.displayChanged();
}

void DeviceDisplay::setDeviceType(std::int32_t value) {
    deviceType_ = value;
    SetDevicePicture();
    listener_.displayChanged();
}

void DeviceDisplay::setStretchedArms(bool value) {
    stretchedArms_ = value;
    // The _Arms steps change only visibility and line ends; the plain Configurar steps would also
    // wipe the readings.
    ConfigurarTemp_Arms(numSensors_);
    ConfigurarOutputs_Arms(numOutputs_);
    ConfigurarInputs_Arms(numInputs_);
    EscalonarTamDoComp();
    listener_.displayChanged();
}

void DeviceDisplay::ValueSet(const hwdHalcyr& record) {
    record_ = record;
    CarregarNovasDefenicoes();
    listener_.displayChanged();
}

// Must not be called from a displayChanged handler, since it raises that event itself;
// peekNumSensors has no such effect.
std::int16_t DeviceDisplay::NumSensors() {
    CarregarNovasDefenicoes();
    listener_.displayChanged();
    return numSensors_;
}

void DeviceDisplay::writeCount(std::int16_t& count, std::int16_t value, int limit, std::string_view name,
                               void (DeviceDisplay::*configure)(std::int16_t)) {
    // `count` is the member itself. For sensors 50 becomes 41 and -3 becomes 0, so resizeList
    // never sees a negative count.
    count = clampCount(value, limit);
    listener_.propertyChanged(name);
    // Runs while the record still has its old rows; the configure step then resizes them and
    // clears readings, even when the count is unchanged.
    CarregarNovasDefenicoes();
    (this->*configure)(count);
    EscalonarTamDoComp();
    listener_.displayChanged();
}

void DeviceDisplay::setNumSensors(std::int16_t value) {
    writeCount(numSensors_, value, kMaxSensors, "NumSensors", &DeviceDisplay::ConfigurarTemp);
}

void DeviceDisplay::setNumInputs(std::int16_t value) {
    writeCount(numInputs_, value, kMaxInputs, "NumInputs", &DeviceDisplay::ConfigurarInputs);
}

void DeviceDisplay::setNumOutputs(std::int16_t value) {
    writeCount(numOutputs_, value, kMaxOutputs, "NumOutputs", &DeviceDisplay::ConfigurarOutputs);
}

std::span<const ItemView> DeviceDisplay::items(Arm arm) const {
    switch (arm) {
        case Arm::Sensors: return sensors_;
        case Arm::Inputs: return inputs_;
        case Arm::Outputs: return outputs_;
    }
    return {};
}

std::span<ItemView> DeviceDisplay::itemList(Arm arm) {
    switch (arm) {
        case Arm::Sensors: return sensors_;
        case Arm::Inputs: return inputs_;
        case Arm::Outputs: return outputs_;
    }
    return {};
}

ItemView& DeviceDisplay::itemAt(Arm arm, std::size_t index) {
    // A list longer than the control's items fails here, as indexing a control array does.
    std::span<ItemView> list = itemList(arm);
    // The blink loops run over the record's rows, so a record with 45 sensors fails at index 41.
    if (index >= list.size()) platform::raiseError(platform::vberr::SubscriptOutOfRange);
    return list[index];
}

}  // namespace dravik
