// The date and time picker (class "MSComCtl2.DTPicker"), our own, in the form the search dialog
// uses: a box that shows and returns a time of day.
//
// Value is an OLE date; the box shows its time of day as hours, minutes and seconds ("0:00:05")
// and keeps it within MinDate..MaxDate (the zero date's whole day unless set). One field is the
// current one (hours, minutes or seconds, drawn selected while the box has the focus):
// Left and Right move between the fields, Up and Down (and the spin buttons at the right edge)
// step the current field, wrapping within it (23 + 1 hours gives 0, the other fields stay);
// typed digits fill the current field as the operator types them ("4" then "5" gives 45; a
// digit that cannot start a two-digit value, or a second digit, moves on to the next field).
// A click on a field makes it the current one. Every change raises Change. Members are called
// late-bound by the dispatch ids below. User-interface thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/com/ConnectionPoint.h"
#include "platform/com/DispatchTable.h"
#include "platform/forms/UserControl.h"

namespace platform {

inline constexpr std::string_view kTimePickerProgId = "MSComCtl2.DTPicker";

namespace dtpid {
inline constexpr DISPID Value = 0;  // the default member: Date
inline constexpr DISPID MinDate = 1;
inline constexpr DISPID MaxDate = 2;
inline constexpr DISPID Format = 3;  // 2: time (the only form shown)
}  // namespace dtpid

struct __DTPicker {
    static constexpr IID iid = "{3A5C7E91-2B4D-4F60-8C13-D5E6F7A8B902}"_guid;
};
enum DTPickerEvent : DISPID { DTPickerChange = 1 };

class _DTPicker : public IDispatch {
public:
    static constexpr IID iid = "{3A5C7E91-2B4D-4F60-8C13-D5E6F7A8B901}"_guid;
    using Base = IDispatch;
};

class TimePicker final : public forms::UserControlObject<TimePicker, _DTPicker, EventSource<__DTPicker::iid>> {
public:
    static const DispatchTable<TimePicker>& dispatchTable();

    enum Field { Hours = 0, Minutes = 1, Seconds = 2 };

    TimePicker();

    double Value() const { return value_; }
    // A value outside MinDate..MaxDate raises 380.
    void setValue(double value);
    double MinDate() const { return minDate_; }
    void setMinDate(double value);
    double MaxDate() const { return maxDate_; }
    void setMaxDate(double value);
    std::int32_t Format() const { return format_; }
    void setFormat(std::int32_t format) { format_ = format; }

    // What the box shows, the current field, and where things are (client pixels).
    std::string text() const;
    Field currentField() const { return field_; }
    RECT fieldRect(Field field) const;
    RECT spinRect(bool up) const;

protected:
    void UserControl_Initialize() override;
    void UserControl_InitProperties() override;
    void UserControl_ReadProperties(PropertyBag& PropBag) override;
    void UserControl_WriteProperties(PropertyBag& PropBag) override;
    void UserControl_Paint() override;
    void UserControl_MouseDown(std::int16_t Button, std::int16_t Shift, float X, float Y) override;
    void UserControl_KeyDown(std::int16_t& KeyCode, std::int16_t Shift) override;
    void UserControl_KeyPress(std::int16_t& KeyAscii) override;
    void UserControl_GotFocus() override;
    void UserControl_LostFocus() override;
    LRESULT dialogCode() const override;

private:
    // The time of day in whole seconds, and the date part of the value.
    int seconds() const;
    double datePart() const;
    int fieldValue(Field field) const;
    void setFieldValue(Field field, int value);
    void step(int delta);
    void changeTo(double value);
    void redraw();

    double value_ = 0;
    double minDate_ = 0;
    double maxDate_ = 0;
    std::int32_t format_ = 2;
    Field field_ = Hours;
    int typed_ = -1;  // the first digit typed into the current field, -1 none
    bool focused_ = false;
};

}  // namespace platform
