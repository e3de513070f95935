// Hit testing and the event rules of the device control (see PointerEvents.h).
#include "devicecontrol/PointerEvents.h"

#include "devicecontrol/DeviceDisplay.h"

namespace dravik {
namespace {

constexpr Arm kArms[] = {Arm::Outputs, Arm::Sensors, Arm::Inputs};

// Tests items of one kind, arm by arm in `kArms` order, and returns the first hit. Hidden items
// are skipped, so the pointer falls through to whatever lies beneath them.
std::optional<Constituent> itemAt(const DeviceDisplay& display, ConstituentKind kind, float x, float y) {
    for (Arm arm : kArms) {
        for (int k = 0; k < itemCapacity(arm); ++k) {
            if (!display.item(arm, k).visible) continue;
            const TwipRect rect = kind == ConstituentKind::ItemIcon ? itemIconRect(arm, k) : itemCaptionRect(arm, k);
            if (rect.contains(x, y)) return Constituent{kind, arm, k, rect};
        }
    }
    return std::nullopt;
}

HwDeviceEvent clickEvent(Arm arm) {
    return arm == Arm::Sensors ? HwDeviceEvent::ClickSensors
         : arm == Arm::Inputs  ? HwDeviceEvent::ClickInputs
                               : HwDeviceEvent::ClickOutputs;
}

HwDeviceEvent doubleClickEvent(Arm arm) {
    return arm == Arm::Sensors ? HwDeviceEvent::DblSensors
         : arm == Arm::Inputs  ? HwDeviceEvent::DblInputs
                               : HwDeviceEvent::DblOutputs;
}

}  // namespace

std::optional<Constituent> constituentAt(const DeviceDisplay& display, float x, float y) {
    // Icons lie above captions; the device picture and the name never overlap an item.
    if (auto icon = itemAt(display, ConstituentKind::ItemIcon, x, y)) return icon;
    // The arm and index are only fillers here; `translatePointerEvent` reads them for item kinds
    // alone.
    if (kDevicePictureRect.contains(x, y)) return Constituent{ConstituentKind::DevicePicture, Arm::Sensors, 0, kDevicePictureRect};
    if (kNameCaptionRect.contains(x, y)) return Constituent{ConstituentKind::NameCaption, Arm::Sensors, 0, kNameCaptionRect};
    return itemAt(display, ConstituentKind::ItemCaption, x, y);
}

// Turns an event on a constituent, as found by `constituentAt`, into the one to raise. The
// coordinates pass through unchanged, still relative to that constituent.
std::optional<RaisedEvent> translatePointerEvent(const DeviceDisplay& display, const ConstituentEvent& event) {
    const Constituent& target = event.target;
    // MouseDown is only a starting value; the branches below replace it before `raised` is
    // returned.
    RaisedEvent raised{HwDeviceEvent::MouseDown, 0, event.button, event.shift, false, event.x, event.y};
    switch (target.kind) {
        case ConstituentKind::DevicePicture:
        case ConstituentKind::NameCaption: {
            const bool picture = target.kind == ConstituentKind::DevicePicture;
            switch (event.action) {
                case PointerAction::Press: raised.event = picture ? HwDeviceEvent::MouseDownMove : HwDeviceEvent::MouseDown; break;
                case PointerAction::Move: raised.event = picture ? HwDeviceEvent::MouseMoveMove : HwDeviceEvent::MouseMove; break;
                case PointerAction::Release: raised.event = picture ? HwDeviceEvent::MouseUpMove : HwDeviceEvent::MouseUp; break;
                // A fresh value drops button, shift and position, so this event carries zeros for
                // them.
                case PointerAction::DoubleClick: return RaisedEvent{HwDeviceEvent::MouseDoubleClick};
            }
            return raised;
        }
        case ConstituentKind::ItemIcon:
        case ConstituentKind::ItemCaption: {
            // Icons pass on releases and double clicks, captions only double clicks.
            const bool release = event.action == PointerAction::Release && target.kind == ConstituentKind::ItemIcon;
            // A press on an icon or a release on a caption ends here; a release on an icon goes on
            // as a click, and a double click on either goes on as a double click.
            if (!release && event.action != PointerAction::DoubleClick) return std::nullopt;
            // Inputs and outputs at `kNoReading` get the no-reading colour from the loaders and so
            // raise nothing; sensors keep the normal colour and still respond.
            if (!display.itemLive(target.arm, target.index)) return std::nullopt;
            raised.event = release ? clickEvent(target.arm) : doubleClickEvent(target.arm);
            raised.index = static_cast<std::int16_t>(target.index);
            // The arm is tested first because the index counts within its own arm: sensor 2 must
            // not report the lock of output 2.
            raised.locked = target.arm == Arm::Outputs && display.outputLocked(target.index);
            return raised;
        }
    }
    return std::nullopt;
}

}  // namespace dravik
