// The automation face of the device control (see HwDevice.h).
#include "devicecontrol/HwDevice.h"

#include "devicecontrol/DeviceRenderer.h"
#include "devicecontrol/ImageBank.h"
#include "platform/win/Cursor.h"
#include "platform/win/Input.h"
#include "platform/win/WindowPosition.h"

namespace dravik {

// Ties each automation name and dispatch id to its accessors, once for all controls. An as() call
// gives the type name for the entry just before it, so the two must stay together when entries are
// moved. Values can only be read and ValueSet only assigned. The type library describes _hwDevice
// from this same table.
const platform::DispatchTable<hwDevice>& hwDevice::dispatchTable() {
    static const auto table =
        platform::DispatchTable<hwDevice>(std::string(kHwDeviceProgId), &typeLibrary)
            .property("DisabledIconWhenNoSensors", dispid::DisabledIconWhenNoSensors, &hwDevice::DisabledIconWhenNoSensors,
                      &hwDevice::setDisabledIconWhenNoSensors)
            .property("InactiveSensorAlarm", dispid::InactiveSensorAlarm, &hwDevice::InactiveSensorAlarm,
                      &hwDevice::setInactiveSensorAlarm)
            .property("DeviceType", dispid::DeviceType, &hwDevice::DeviceType, &hwDevice::setDeviceType)
            .as("pHwDevType")
            .property("stretchedArms", dispid::stretchedArms, &hwDevice::stretchedArms, &hwDevice::setStretchedArms)
            .property("DeviceIP", dispid::DeviceIP, &hwDevice::DeviceIP, &hwDevice::setDeviceIP)
            .property("DeviceMAC", dispid::DeviceMAC, &hwDevice::DeviceMAC, &hwDevice::setDeviceMAC)
            .property("GDevicesPos", dispid::GDevicesPos, &hwDevice::GDevicesPos, &hwDevice::setGDevicesPos)
            .get("Values", dispid::Values, &hwDevice::Values)
            .let("ValueSet", dispid::ValueSet, &hwDevice::ValueSet)
            .as("Variant")  // holding a hwdHalcyr
            .property("NumSensors", dispid::NumSensors, &hwDevice::NumSensors, &hwDevice::setNumSensors)
            .property("NumInputs", dispid::NumInputs, &hwDevice::NumInputs, &hwDevice::setNumInputs)
            .property("NumOutputs", dispid::NumOutputs, &hwDevice::NumOutputs, &hwDevice::setNumOutputs)
            .property("DevicePort", dispid::DevicePort, &hwDevice::DevicePort, &hwDevice::setDevicePort);
    return table;
}

// display_ reports back to this object as its listener. It is declared before shown_ and so
// constructed first, which shown_ relies on because it is built from it.
hwDevice::hwDevice() : UserControlObject("hwDevice"), display_(*this), shown_(display_, ImageBank::shared()) {}

hwDevice::~hwDevice() = default;

void hwDevice::UserControl_Initialize() {
    // The control's background is the system window colour.
    setBackColor(platform::forms::vbWindowBackground);
}

// Runs for a newly placed control only. One restored from saved counts goes through
// UserControl_ReadProperties, which leaves devicePort_ at its initial 0 until the host sets it.
void hwDevice::UserControl_InitProperties() {
    devicePort_ = 80;
    display_.initProperties();
}

void hwDevice::UserControl_ReadProperties(platform::PropertyBag& PropBag) {
    // The default of 0 has to equal the one used for writing: a count of 0 is left out when saving
    // and is read back as this default.
    const std::int16_t sensors = PropBag.ReadProperty("NumSensors", std::int16_t{0}).toInteger();
    const std::int16_t inputs = PropBag.ReadProperty("NumInputs", std::int16_t{0}).toInteger();
    const std::int16_t outputs = PropBag.ReadProperty("NumOutputs", std::int16_t{0}).toInteger();
    display_.readProperties(sensors, inputs, outputs);
}

void hwDevice::UserControl_WriteProperties(platform::PropertyBag& PropBag) {
    // NumSensors() is the one count whose getter is not const, so saving reads the count through
    // peekNumSensors() instead.
    PropBag.WriteProperty("NumSensors", display_.peekNumSensors(), std::int16_t{0});
    PropBag.WriteProperty("NumInputs", display_.NumInputs(), std::int16_t{0});
    PropBag.WriteProperty("NumOutputs", display_.NumOutputs(), std::int16_t{0});
}

void hwDevice::UserControl_Terminate() {
    display_.terminate();
}

// The conversion is complete before display_ is called, so one that fails cannot leave a
// half-applied record.
void hwDevice::ValueSet(const platform::Variant& value) {
    display_.ValueSet(value.toRecord<hwdHalcyr>());
}

void hwDevice::paintFace(HDC dc) {
    // Not through hDC in the Paint event: that context covers the whole window, so every
    // repaint would draw (and show) all of the control.
    drawDevice(dc, display_, ImageBank::shared());
}

void hwDevice::UserControl_MouseDown(std::int16_t Button, std::int16_t Shift, float X, float Y) {
    pointerInput(PointerAction::Press, Button, Shift, X, Y);
}

void hwDevice::UserControl_MouseMove(std::int16_t Button, std::int16_t Shift, float X, float Y) {
    pointerInput(PointerAction::Move, Button, Shift, X, Y);
}

void hwDevice::UserControl_MouseUp(std::int16_t Button, std::int16_t Shift, float X, float Y) {
    pointerInput(PointerAction::Release, Button, Shift, X, Y);
}

// Button 1 is the left button, and 0 stands for no modifier key.
void hwDevice::UserControl_DblClick() {
    // The second press of a double click arrives without a place: the pointer has not moved.
    pointerInput(PointerAction::DoubleClick, 1, 0, lastX_, lastY_);
}

// Handles only the cursor request for this window's own client area, where the low word of lParam
// is the hit-test code. Everything else goes to the base class. Returning TRUE tells Windows that
// the cursor has been set.
LRESULT hwDevice::handleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_SETCURSOR && reinterpret_cast<HWND>(wParam) == hWnd() &&
        LOWORD(static_cast<std::uintptr_t>(lParam)) == HTCLIENT) {
        // WM_SETCURSOR carries no position, so the pointer is asked for and converted from screen
        // to client coordinates.
        POINT cursor{};
        GetCursorPos(&cursor);
        ScreenToClient(hWnd(), &cursor);
        const HCURSOR hand = ImageBank::shared().handCursor();
        // The hit test works in twips: at 15 twips to the pixel, client pixel 20 becomes 300.
        // Without a hand cursor the code falls through to the ordinary pointer.
        if (hand && handPointerAt(static_cast<float>(cursor.x * kTwipsPerPixel), static_cast<float>(cursor.y * kTwipsPerPixel))) {
            SetCursor(hand);
            return TRUE;
        }
        // Elsewhere the control's own pointer: the arrow, unless the runtime sets one.
        if (UserControlObject::handleMessage(message, wParam, lParam)) return TRUE;
        SetCursor(LoadCursor(nullptr, IDC_ARROW));
        return TRUE;
    }
    return UserControlObject::handleMessage(message, wParam, lParam);
}

// Finds the constituent concerned, updates the capture, then translates the event and raises the
// result. The place is stored first, even when nothing is hit, because a later double click reuses
// it.
void hwDevice::pointerInput(PointerAction action, std::int16_t button, std::int16_t shift, float x, float y) {
    lastX_ = x;
    lastY_ = y;
    // A held button keeps its constituent, as a control that took the pointer on a press does.
    std::optional<Constituent> target = pressed_ ? pressed_ : constituentAt(display_, x, y);
    // A double click stands for the second press, so it captures as well. A press on empty ground
    // stores no constituent, and later moves are then hit-tested afresh.
    if (action == PointerAction::Press || action == PointerAction::DoubleClick) pressed_ = target;
    // target was copied beforehand, so the release still reaches the constituent that was pressed.
    if (action == PointerAction::Release) pressed_.reset();
    if (!target) return;
    // Positions become relative to the constituent: with its left edge at 600 twips, x = 750
    // becomes 150. During a drag outside it they can be negative or exceed its size.
    const ConstituentEvent event{*target, action, button, shift, x - static_cast<float>(target->rect.left),
                                 y - static_cast<float>(target->rect.top)};
    // Not every pointer event has a counterpart for the host; without a translation nothing is
    // raised.
    if (const auto raised = translatePointerEvent(display_, event)) raise(*raised);
}

// Tests the place itself and ignores a held button, unlike pointerInput. Items decide by their own
// flag.
bool hwDevice::handPointerAt(float x, float y) const {
    const auto target = constituentAt(display_, x, y);
    if (!target) return false;
    if (target->kind == ConstituentKind::ItemIcon || target->kind == ConstituentKind::ItemCaption)
        return display_.item(target->arm, target->index).handPointer;
    return true;  // the device picture and the name
}

// Packs the arguments in the order that typeLibrary() declares for each event, since the host
// receives them by position. The default branch serves the mouse events that share button, shift,
// x and y. The arrays are local and are not read after the call, so a value the host writes into a
// by-reference argument has no effect here.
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
            // The lock state comes before the coordinates here, which is why outputs cannot share
            // the case above.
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

// Called by display_ through the listener interface; the message is the only argument of the Error
// event.
void hwDevice::raiseError(const std::string& message) {
    platform::Variant args[] = {platform::Variant(message)};
    raiseEvent(static_cast<DISPID>(HwDeviceEvent::Error), std::span<platform::Variant>(args));
}

void hwDevice::propertyChanged(std::string_view name) {
    PropertyChanged(std::string(name));
}

void hwDevice::resizeControl(int widthTwips, int heightTwips) {
    // Without a host there is nothing to size.
    if (!isHosted()) return;
    // The height first, then the width, each a resize of the control. A value the control has
    // already is not set again: the host sets up a new control property by property, and
    // each of them sizes the control anew, mostly to the size it has.
    const auto width = static_cast<float>(widthTwips);
    const auto height = static_cast<float>(heightTwips);
    // Going from 3000 x 2000 to 3600 x 2400 first asks for 3000 x 2400, then for 3600 x 2400.
    // Whole twips up to 16,777,216 are exact in a float, so comparing for inequality does not trip
    // over rounding of the requested size.
    if (Height() != height) Size(Width(), height);
    if (Width() != width) Size(width, height);
}

void hwDevice::displayChanged() {
    // Only what looks different is repainted: a new value redraws its item, not the control.
    const ShownDisplay::Changes changes = shown_.update(display_);
    // The comparison above runs even before the control is loaded, so shown_ keeps up with the
    // display and later changes are measured against the current state.
    if (!isLoaded()) return;
    if (changes.whole) {
        invalidateArea(nullptr);
        return;
    }
    // Each area is passed on separately, and drawDevice later skips the pieces outside the
    // resulting clip.
    for (const RECT& area : changes.areas) invalidateArea(&area);
}

}  // namespace dravik
