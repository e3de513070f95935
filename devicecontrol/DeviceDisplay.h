// What one device control shows, and the rules that change it: the model behind hwDevice.
//
// The control keeps one display record (hwdHalcyr) and, for every constituent control of its
// design (the device picture, the name caption and its frame, 41 + 28 + 8 item icons with their
// captions, five arm lines and the blink timer), the state that the record and the counts give
// it: pictures, captions, colours, pointers, visibility and the alarm states kept in the icons.
// hwDevice (the user control) turns properties into calls here and draws and hit-tests what
// this class holds; tests drive it directly.
//
// The steps live in one file per concern: the properties and life cycle here
// (DeviceDisplay.cpp), loading the items from the record (ItemLoaders.cpp), the arm sizing
// (ArmSizing.cpp) and the alarm blinking (AlarmBlink.cpp). Steps that report their failures do
// so through the listener's Error text "[<description>] in '<step>()" and return normally, so
// their caller goes on with its next statement.
//
// User-interface thread only. The blink timer runs on the thread's loop (a VirtualClock in
// tests).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "devicecontrol/ArmLayout.h"
#include "devicecontrol/BankPicture.h"
#include "devicecontrol/HwdRecords.h"
#include "platform/win/Timers.h"

namespace dravik {

// Colours (BGR, as the platform's colour values are).
inline constexpr COLORREF kCaptionColor = 0x404040;        // an item's caption at rest
inline constexpr COLORREF kNoReadingColor = 0xC0C0C0;      // input or output without reading: ignores the pointer
inline constexpr COLORREF kCaptionDesignColor = 0x595959;  // item captions before the first load
inline constexpr COLORREF kFrameColor = 0xC0C0C0;          // name frame and arm lines at rest
inline constexpr COLORREF kNameBackColor = 0xEFEFEF;
inline constexpr COLORREF kNameTextColor = 0x404040;
inline constexpr COLORREF kAlarmRed = 0x0000FF;
inline constexpr COLORREF kAlarmBlue = 0xFF0000;

inline constexpr std::chrono::milliseconds kBlinkInterval{400};

// An item's alarm state, kept in its icon's Tag: "0", "1" (low, or alarm at value 0), "2" (high,
// or alarm at value 1).
enum class AlarmState : std::uint8_t { None = 0, Low = 1, High = 2 };

// The device picture's Tag: "0" normal picture, "1" alarm picture (blink phase), "3" disabled.
enum class DevicePictureTag : std::uint8_t { Normal = 0, AlarmPhase = 1, Disabled = 3 };

// One item: its icon and the caption beside it.
struct ItemView {
    BankPicture picture = BankPicture::None;
    AlarmState alarm = AlarmState::None;  // the icon's Tag
    bool handPointer = false;             // icon and caption show the hand pointer
    bool visible = true;                  // icon and caption
    std::string caption;
    COLORREF captionColor = kCaptionDesignColor;
    bool lockedTag = false;  // outputs: the caption's Tag is "1"

    friend bool operator==(const ItemView&, const ItemView&) = default;
};

struct ArmLineView {
    TwipLine line;
    bool visible = true;
};

// What the control tells its host.
class DeviceDisplayListener {
public:
    // The Error event's text.
    virtual void raiseError(const std::string& message) = 0;
    // A saved property changed ("NumSensors", "NumInputs", "NumOutputs").
    virtual void propertyChanged(std::string_view name) = 0;
    // The sizing step's result: the control's Height, then its Width.
    virtual void resizeControl(int widthTwips, int heightTwips) = 0;
    // Something shown changed and needs drawing.
    virtual void displayChanged() = 0;

protected:
    ~DeviceDisplayListener() = default;
};

// The look an input or output takes from its value (and lock): icon, pointer, caption colour
// and the output caption's Tag. Shared by the loaders and the sizing steps.
void applyInputLook(ItemView& view, const hwdInputs& input);
void applyOutputLook(ItemView& view, const hwdOutputs& output);

// The Error event's text of a failed step: "[", the description, "] in '", the step, "()".
std::string errorEventText(std::string_view description, std::string_view step);

class DeviceDisplay {
public:
    // Creation: one zeroed row per list and the display loaded from that empty record.
    explicit DeviceDisplay(DeviceDisplayListener& listener);
    DeviceDisplay(const DeviceDisplay&) = delete;
    DeviceDisplay& operator=(const DeviceDisplay&) = delete;
    ~DeviceDisplay();

    // ---- Life cycle ----
    // A new instance: 41 sensors, 28 inputs, 4 outputs, all flags False.
    void initProperties();
    // An instance with saved counts; each is clamped to its range as the property writers do.
    void readProperties(std::int16_t numSensors, std::int16_t numInputs, std::int16_t numOutputs);
    // From now on the blink timer stops for good at its next tick.
    void terminate();

    // ---- Properties (with their side effects) ----
    bool DisabledIconWhenNoSensors() const { return disabledIconWhenNoSensors_; }
    void setDisabledIconWhenNoSensors(bool value);
    bool InactiveSensorAlarm() const { return inactiveSensorAlarm_; }
    void setInactiveSensorAlarm(bool value);
    std::int32_t DeviceType() const { return deviceType_; }
    void setDeviceType(std::int32_t value);
    bool stretchedArms() const { return stretchedArms_; }
    void setStretchedArms(bool value);
    // A deep copy of the current record.
    hwdHalcyr Values() const { return record_; }
    // Replaces the record (whatever its list sizes) and reloads the display.
    void ValueSet(const hwdHalcyr& record);
    // Reading NumSensors reloads the display first.
    std::int16_t NumSensors();
    void setNumSensors(std::int16_t value);
    // The stored count without the reload that reading NumSensors does (for saving it).
    std::int16_t peekNumSensors() const { return numSensors_; }
    std::int16_t NumInputs() const { return numInputs_; }
    void setNumInputs(std::int16_t value);
    std::int16_t NumOutputs() const { return numOutputs_; }
    void setNumOutputs(std::int16_t value);

    // ---- What is shown ----
    std::span<const ItemView> items(Arm arm) const;
    const ItemView& item(Arm arm, int k) const { return items(arm)[static_cast<std::size_t>(k)]; }
    BankPicture devicePicture() const { return devicePicture_; }
    DevicePictureTag devicePictureTag() const { return devicePictureTag_; }
    const std::string& nameCaption() const { return nameCaption_; }
    COLORREF frameColor() const { return frameColor_; }
    const ArmLineView& lineTemp() const { return lineTemp_; }
    const ArmLineView& lineInputs() const { return lineInputs_; }
    const ArmLineView& lineOutputs() const { return lineOutputs_; }
    const ArmLineView& lineH1() const { return lineH1_; }
    const ArmLineView& lineH2() const { return lineH2_; }
    int widthTwips() const { return width_; }
    int heightTwips() const { return height_; }

    // ---- Alarm bookkeeping ----
    std::int16_t alarmCount() const { return alarmCount_; }
    bool inactiveItemFlag() const { return inactiveItem_; }
    bool inactiveAlarmFlag() const { return inactiveAlarm_; }
    int blinkCounter() const { return blinkCounter_; }
    bool blinkTimerRunning() const { return blinkTimer_.running(); }

    // ---- Pointer rules ----
    // An item reacts to the pointer while its caption is not in the no-reading colour.
    bool itemLive(Arm arm, int k) const { return item(arm, k).captionColor != kNoReadingColor; }
    bool outputLocked(int k) const { return item(Arm::Outputs, k).lockedTag; }

private:
    // Steps that report their own failures (Error event) and return normally.
    void reportingStep(std::string_view step, const std::function<void()>& body);

    // Loading (ItemLoaders.cpp).
    void CarregarNovasDefenicoes();
    void CarregarNovasDefenicoes_Outputs();
    void CarregarNovasDefenicoes_Sensores();
    void CarregarNovasDefenicoes_Inputs();
    template <class Row, class Look, class Caption>
    void loadSwitchItems(Arm arm, const std::vector<Row>& rows, Look look, Caption caption);
    void SetDevicePicture();
    void applyAlarmState(ItemView& view, AlarmState state);
    void showDevicePicture(DevicePhase phase);
    bool withoutItems() const;
    std::span<ItemView> itemList(Arm arm);
    ItemView& itemAt(Arm arm, std::size_t index);

    // A count written: clamped, marked changed, the display reloaded, the arm sized.
    void writeCount(std::int16_t& count, std::int16_t value, int limit, std::string_view name,
                    void (DeviceDisplay::*configure)(std::int16_t));

    // Sizing (ArmSizing.cpp).
    void ConfigurarTemp(std::int16_t count);
    void ConfigurarInputs(std::int16_t count);
    void ConfigurarOutputs(std::int16_t count);
    void ConfigurarTemp_Arms(std::int16_t count);
    void ConfigurarInputs_Arms(std::int16_t count);
    void ConfigurarOutputs_Arms(std::int16_t count);
    void EscalonarTamDoComp();
    void ConfigurarUnicode() {}
    template <class Row, class Look>
    void configureSwitchArm(Arm arm, std::vector<Row>& rows, std::int16_t count, Look look);
    void showArmItems(Arm arm, std::int16_t count, int* lastTop);
    void stretchFallingArm(ArmLineView& arm, ArmLineView& link, int lastTop);
    void stretchSensorArm(int lastTop);
    void stretchInputArm(int lastTop);
    void stretchOutputArm(int lastTop);

    // Blinking (AlarmBlink.cpp).
    void TimerAlarmes_Timer();
    void BlinkSensorLabels();
    void BlinkInputLabels();
    void BlinkOutputLabels();
    void startBlinkTimer();

    DeviceDisplayListener& listener_;
    hwdHalcyr record_;

    std::int32_t deviceType_ = 0;
    std::int16_t numSensors_ = 0;
    std::int16_t numInputs_ = 0;
    std::int16_t numOutputs_ = 0;
    bool stretchedArms_ = false;
    bool inactiveSensorAlarm_ = false;
    bool disabledIconWhenNoSensors_ = false;

    std::int16_t alarmCount_ = 0;
    bool inactiveItem_ = false;
    bool inactiveAlarm_ = false;
    int blinkCounter_ = 0;
    bool terminating_ = false;  // the blink timer's Tag "1"
    platform::CallbackTimer blinkTimer_;

    std::array<ItemView, kMaxSensors> sensors_;
    std::array<ItemView, kMaxInputs> inputs_;
    std::array<ItemView, kMaxOutputs> outputs_;
    BankPicture devicePicture_ = BankPicture::imgHalcyrNoAlarm;
    DevicePictureTag devicePictureTag_ = DevicePictureTag::Normal;
    std::string nameCaption_;
    COLORREF frameColor_ = kFrameColor;
    ArmLineView lineTemp_{kLineTemp};
    ArmLineView lineInputs_{kLineInputs};
    ArmLineView lineOutputs_{kLineOutputs};
    ArmLineView lineH1_{kLineH1};
    ArmLineView lineH2_{kLineH2};
    int width_ = kMinWidth;
    int height_ = kMinHeight;
};

}  // namespace dravik
