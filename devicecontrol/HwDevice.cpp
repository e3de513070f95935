// The automation face of the device control (see HwDevice.h).
#include "devicecontrol/HwDevice.h"

#include "devicecontrol/DeviceRenderer.h"
#include "devicecontrol/ImageBank.h"

namespace dravik {

const platform::DispatchTable<hwDevice>& hwDevice::dispatchTable() {
    static const auto table =
        platform::DispatchTable<hwDevice>(std::string(kHwDeviceProgId))
            .property("DisabledIconWhenNoSensors", dispid::DisabledIconWhenNoSensors, &hwDevice::DisabledIconWhenNoSensors,
                      &hwDevice::setDisabledIconWhenNoSensors)
            .property("InactiveSensorAlarm", dispid::InactiveSensorAlarm, &hwDevice::InactiveSensorAlarm,
                      &hwDevice::setInactiveSensorAlarm)
            .property("DeviceType", dispid::DeviceType, &hwDevice::DeviceType, &hwDevice::setDeviceType)
            .property("stretchedArms", dispid::stretchedArms, &hwDevice::stretchedArms, &hwDevice::setStretchedArms)
            .property("DeviceIP", dispid::DeviceIP, &hwDevice::DeviceIP, &hwDevice::setDeviceIP)
            .property("DeviceMAC", dispid::DeviceMAC, &hwDevice::DeviceMAC, &hwDevice::setDeviceMAC)
            .property("GDevicesPos", dispid::GDevicesPos, &hwDevice::GDevicesPos, &hwDevice::setGDevicesPos)
            .get("Values", dispid::Values, &hwDevice::Values)
            .let("ValueSet", dispid::ValueSet, &hwDevice::ValueSet)
            .property("NumSensors", dispid::NumSensors, &hwDevice::NumSensors, &hwDevice::setNumSensors)
            .property("NumInputs", dispid::NumInputs, &hwDevice::NumInputs, &hwDevice::setNumInputs)
            .property("NumOutputs", dispid::NumOutputs, &hwDevice::NumOutputs, &hwDevice::setNumOutputs)
            .property("DevicePort", dispid::DevicePort, &hwDevice::DevicePort, &hwDevice::setDevicePort);
    return table;
}

hwDevice::hwDevice() : display_(*this) {}

hwDevice::~hwDevice() = default;

void hwDevice::InitProperties() {
    devicePort_ = 80;
    display_.initProperties();
}

void hwDevice::ReadProperties(const HwDeviceSavedCounts& saved) {
    display_.readProperties(saved.NumSensors, saved.NumInputs, saved.NumOutputs);
}

HwDeviceSavedCounts hwDevice::WriteProperties() const {
    return {display_.peekNumSensors(), display_.NumInputs(), display_.NumOutputs()};
}

void hwDevice::Terminate() {
    display_.terminate();
}

void hwDevice::ValueSet(const platform::Variant& value) {
    display_.ValueSet(value.toRecord<hwdHalcyr>());
}

void hwDevice::paint(HDC hdc) const {
    drawDevice(hdc, display_, ImageBank::shared());
}

void hwDevice::pointerInput(PointerAction action, std::int16_t button, std::int16_t shift, float x, float y) {
    // A held button keeps its constituent, as a control that took the pointer on a press does.
    std::optional<Constituent> target = pressed_ ? pressed_ : constituentAt(display_, x, y);
    if (action == PointerAction::Press || action == PointerAction::DoubleClick) pressed_ = target;
    if (action == PointerAction::Release) pressed_.reset();
    if (!target) return;
    const ConstituentEvent event{*target, action, button, shift, x - static_cast<float>(target->rect.left),
                                 y - static_cast<float>(target->rect.top)};
    if (const auto raised = translatePointerEvent(display_, event)) raise(*raised);
}

bool hwDevice::handPointerAt(float x, float y) const {
    const auto target = constituentAt(display_, x, y);
    if (!target) return false;
    if (target->kind == ConstituentKind::ItemIcon || target->kind == ConstituentKind::ItemCaption)
        return display_.item(target->arm, target->index).handPointer;
    return true;  // the device picture and the name
}

void hwDevice::raise(const RaisedEvent& e) {
    using platform::Variant;
    const auto id = static_cast<DISPID>(e.event);
    switch (e.event) {
        case HwDeviceEvent::DblSensors:
        case HwDeviceEvent::DblInputs: {
            Variant args[] = {Variant(e.index)};
            raiseEvent(id, std::span<Variant>(args));
            return;
        }
        case HwDeviceEvent::DblOutputs: {
            Variant args[] = {Variant(e.index), Variant(e.locked)};
            raiseEvent(id, std::span<Variant>(args));
            return;
        }
        case HwDeviceEvent::ClickSensors:
        case HwDeviceEvent::ClickInputs: {
            Variant args[] = {Variant(e.index), Variant(e.button), Variant(e.shift), Variant(e.x), Variant(e.y)};
            raiseEvent(id, std::span<Variant>(args));
            return;
        }
        case HwDeviceEvent::ClickOutputs: {
            Variant args[] = {Variant(e.index), Variant(e.button), Variant(e.shift), Variant(e.locked), Variant(e.x),
                              Variant(e.y)};
            raiseEvent(id, std::span<Variant>(args));
            return;
        }
        case HwDeviceEvent::MouseDoubleClick:
            raiseEvent(id, std::span<Variant>());
            return;
        default: {
            Variant args[] = {Variant(e.button), Variant(e.shift), Variant(e.x), Variant(e.y)};
            raiseEvent(id, std::span<Variant>(args));
            return;
        }
    }
}

void hwDevice::raiseError(const std::string& message) {
    platform::Variant args[] = {platform::Variant(message)};
    raiseEvent(static_cast<DISPID>(HwDeviceEvent::Error), std::span<platform::Variant>(args));
}

void hwDevice::propertyChanged(std::string_view name) {
    if (site_) site_->PropertyChanged(name);
}

void hwDevice::resizeControl(int widthTwips, int heightTwips) {
    if (site_) site_->resize(widthTwips, heightTwips);
}

void hwDevice::displayChanged() {
    if (site_) site_->refresh();
}

}  // namespace dravik
