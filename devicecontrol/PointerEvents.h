// Pointer events: which constituent control of the device control lies under the pointer, and
// which event of the control's event interface a pointer event on it raises.
//
// Clicks and double clicks on live items tell the host which sensor, input or output was meant;
// events on the device picture let the host drag the control; a double click on the picture or
// the name lets it fold or unfold the arms. Everything else (a single click on an item caption,
// a press or move over an item icon, the arm lines, the frame) raises nothing.
//
// Who calls it: hwDevice, for the pointer messages of its window; tests directly.
#pragma once

#include <cstdint>
#include <optional>

#include "devicecontrol/ArmLayout.h"

namespace dravik {

class DeviceDisplay;

// Member identifiers of the event interface __hwDevice.
enum class HwDeviceEvent : std::int32_t {
    Error = 1,
    DblSensors = 2,
    DblOutputs = 3,
    DblInputs = 4,
    ClickSensors = 5,
    ClickOutputs = 6,
    ClickInputs = 7,
    MouseDown = 8,
    MouseMove = 9,
    MouseUp = 10,
    MouseDownMove = 11,
    MouseMoveMove = 12,
    MouseUpMove = 13,
    MouseDoubleClick = 14,
};

enum class ConstituentKind { DevicePicture, NameCaption, ItemIcon, ItemCaption };

// A constituent control: its kind, for items the arm and index, and its place.
struct Constituent {
    ConstituentKind kind = ConstituentKind::DevicePicture;
    Arm arm = Arm::Sensors;
    int index = 0;
    TwipRect rect;
};

// The visible constituent that takes pointer events at (x, y) twips of the control; none over
// the background, the lines or the frame.
std::optional<Constituent> constituentAt(const DeviceDisplay& display, float x, float y);

enum class PointerAction { Press, Move, Release, DoubleClick };

// A pointer event as a constituent control receives it; x and y in twips within it.
struct ConstituentEvent {
    Constituent target;
    PointerAction action = PointerAction::Press;
    std::int16_t button = 0;  // 1 left, 2 right, 4 middle
    std::int16_t shift = 0;   // 1 Shift, 2 Ctrl, 4 Alt
    float x = 0;
    float y = 0;
};

// The control's event to raise and its arguments.
struct RaisedEvent {
    HwDeviceEvent event = HwDeviceEvent::MouseDown;
    std::int16_t index = 0;
    std::int16_t button = 0;
    std::int16_t shift = 0;
    bool locked = false;
    float x = 0;
    float y = 0;
};

// What the event on a constituent raises: nothing for an item whose caption shows the
// no-reading colour, nor for the events no constituent passes on.
std::optional<RaisedEvent> translatePointerEvent(const DeviceDisplay& display, const ConstituentEvent& event);

}  // namespace dravik
