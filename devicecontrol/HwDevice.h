// hwDevice, the device display control as its host sees it: the default interface _hwDevice
// (properties by their dispatch ids), the event interface __hwDevice (14 events), the saved
// counts and the pointer input of its drawing.
//
// The host (the main window's device canvas) places one control per monitored device, made by
// its class name "BorvaneHwDevices.hwDevice" (a HostedControl, or a control array of them), sets
// DeviceType, DeviceIP, DeviceMAC, DevicePort, DisabledIconWhenNoSensors, stretchedArms and the
// counts, takes its events, and on every update reads Values, fills the record and hands it back
// with ValueSet (a Variant holding a hwdHalcyr record, HwdRecords.h).
//
// The control is a user control of the forms runtime (platform/forms/UserControl.h): the host
// drives its life (InitProperties or ReadProperties with the saved counts, Paint, Terminate).
// DeviceDisplay holds what it shows; the renderer draws it when the window paints (only the
// parts a change touched are repainted, ShownDisplay.h), and the pointer rules turn
// the control's pointer input into its events. It draws its constituents itself, so pointer
// positions are hit-tested against the design layout. User-interface thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "devicecontrol/DeviceDisplay.h"
#include "devicecontrol/DravikTypeLibrary.h"
#include "devicecontrol/PointerEvents.h"
#include "devicecontrol/ShownDisplay.h"
#include "platform/com/ConnectionPoint.h"
#include "platform/com/DispatchTable.h"
#include "platform/forms/UserControl.h"

namespace dravik {

using platform::operator""_guid;

inline constexpr std::string_view kHwDeviceProgId = "BorvaneHwDevices.hwDevice";
inline constexpr std::string_view kClsMainProgId = "BorvaneHwDevices.clsMain";
inline constexpr platform::CLSID kHwDeviceClsid = "{07D86D2F-9645-4724-8A66-9D6B862996C4}"_guid;
inline constexpr platform::CLSID kClsMainClsid = "{477F507A-69D1-4DB7-9AD9-95A708633DE0}"_guid;
inline constexpr std::string_view kTypeLibraryId = "{4C9B5D7D-67C7-4DC7-ACE0-38BFEBD65109}";

// Dispatch ids of _hwDevice.
namespace dispid {
inline constexpr DISPID DisabledIconWhenNoSensors = 0x68030023;
inline constexpr DISPID InactiveSensorAlarm = 0x68030022;
inline constexpr DISPID DeviceType = 0x68030021;
inline constexpr DISPID stretchedArms = 0x68030020;
inline constexpr DISPID DeviceIP = 0x6803001F;
inline constexpr DISPID DeviceMAC = 0x6803001E;
inline constexpr DISPID GDevicesPos = 0x6803001D;
inline constexpr DISPID Values = 0x6803001C;
inline constexpr DISPID ValueSet = 0x6803001B;
inline constexpr DISPID NumSensors = 0x6803001A;
inline constexpr DISPID NumInputs = 0x68030019;
inline constexpr DISPID NumOutputs = 0x68030018;
inline constexpr DISPID DevicePort = 0x68030024;
}  // namespace dispid

class _hwDevice : public platform::IDispatch {
public:
    static constexpr platform::IID iid = "{C3AE7FAA-0F41-4078-B6A6-61506A393F7C}"_guid;
    using Base = platform::IDispatch;
};

// The event interface: its member ids are HwDeviceEvent's values (PointerEvents.h).
struct __hwDevice {
    static constexpr platform::IID iid = "{37AB1839-B73C-4B91-8D55-3A6903F497EF}"_guid;
};

class hwDevice final
    : public platform::forms::UserControlObject<hwDevice, _hwDevice, platform::EventSource<__hwDevice::iid>>,
      private DeviceDisplayListener {
public:
    static const platform::DispatchTable<hwDevice>& dispatchTable();

    // Initialize: the lists with one zeroed row each and the display loaded from them.
    hwDevice();
    ~hwDevice() override;

    const DeviceDisplay& display() const { return display_; }

    // ---- Pointer input, in twips of the control ----
    // The pointer event at (x, y); raises what the constituent there passes on. While a button
    // is held, moves and the release go to the constituent where it went down.
    void pointerInput(PointerAction action, std::int16_t button, std::int16_t shift, float x, float y);
    // Whether the pointer shows the hand picture at (x, y).
    bool handPointerAt(float x, float y) const;

    // ---- _hwDevice ----
    bool DisabledIconWhenNoSensors() const { return display_.DisabledIconWhenNoSensors(); }
    void setDisabledIconWhenNoSensors(bool value) { display_.setDisabledIconWhenNoSensors(value); }
    bool InactiveSensorAlarm() const { return display_.InactiveSensorAlarm(); }
    void setInactiveSensorAlarm(bool value) { display_.setInactiveSensorAlarm(value); }
    std::int32_t DeviceType() const { return display_.DeviceType(); }
    void setDeviceType(std::int32_t value) { display_.setDeviceType(value); }
    bool stretchedArms() const { return display_.stretchedArms(); }
    void setStretchedArms(bool value) { display_.setStretchedArms(value); }
    std::string DeviceIP() const { return deviceIP_; }
    void setDeviceIP(std::string value) { deviceIP_ = std::move(value); }
    std::string DeviceMAC() const { return deviceMAC_; }
    void setDeviceMAC(std::string value) { deviceMAC_ = std::move(value); }
    std::int32_t GDevicesPos() const { return gDevicesPos_; }
    void setGDevicesPos(std::int32_t value) { gDevicesPos_ = value; }
    std::int32_t DevicePort() const { return devicePort_; }
    void setDevicePort(std::int32_t value) { devicePort_ = value; }
    hwdHalcyr Values() const { return display_.Values(); }
    // The record out of the Variant; a Variant holding anything else raises 13 and changes nothing.
    void ValueSet(const platform::Variant& value);
    std::int16_t NumSensors() { return display_.NumSensors(); }
    void setNumSensors(std::int16_t value) { display_.setNumSensors(value); }
    std::int16_t NumInputs() const { return display_.NumInputs(); }
    void setNumInputs(std::int16_t value) { display_.setNumInputs(value); }
    std::int16_t NumOutputs() const { return display_.NumOutputs(); }
    void setNumOutputs(std::int16_t value) { display_.setNumOutputs(value); }

protected:
    // ---- The user control's life and input ----
    void UserControl_Initialize() override;
    // A control placed anew: 41 sensors, 28 inputs, 4 outputs, DevicePort 80.
    void UserControl_InitProperties() override;
    // Saved counts, clamped to their ranges.
    void UserControl_ReadProperties(platform::PropertyBag& PropBag) override;
    // The three counts (0, the default, is left out).
    void UserControl_WriteProperties(platform::PropertyBag& PropBag) override;
    // The drawing, on the painting context: clipped to what is repainted.
    void paintFace(HDC dc) override;
    void UserControl_Terminate() override;
    void UserControl_MouseDown(std::int16_t Button, std::int16_t Shift, float X, float Y) override;
    void UserControl_MouseMove(std::int16_t Button, std::int16_t Shift, float X, float Y) override;
    void UserControl_MouseUp(std::int16_t Button, std::int16_t Shift, float X, float Y) override;
    void UserControl_DblClick() override;
    // The hand pointer over the constituents that react to the pointer.
    LRESULT handleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    // DeviceDisplayListener
    void raiseError(const std::string& message) override;
    void propertyChanged(std::string_view name) override;
    void resizeControl(int widthTwips, int heightTwips) override;
    void displayChanged() override;

    void raise(const RaisedEvent& event);

    DeviceDisplay display_;
    ShownDisplay shown_;  // what the window was last asked to show
    std::string deviceIP_;
    std::string deviceMAC_;
    std::int32_t gDevicesPos_ = 0;
    std::int32_t devicePort_ = 0;
    std::optional<Constituent> pressed_;  // where a held button went down
    float lastX_ = 0;  // the pointer's last place, for a double click
    float lastY_ = 0;
};

}  // namespace dravik
