// The time picker (see TimePicker.h).
#include "platform/controls/TimePicker.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/forms/Drawing.h"
#include "platform/gdi/Gdi.h"
#include "platform/runtime/VbError.h"
#include "platform/win/Input.h"
#include "platform/win/Painting.h"
#include "platform/win/Window.h"
#include "platform/win/WindowPosition.h"

namespace platform {
namespace {

namespace drawing = forms::drawing;

constexpr double kSecondsPerDay = 86400.0;
// 23:59:59 as a fraction of a day, about 0.999988. As the default upper bound it keeps the range
// within day 0.
constexpr double kLastSecondOfDay = 86399.0 / kSecondsPerDay;
constexpr COLORREF kBorder = RGB(0x70, 0x70, 0x70);
constexpr COLORREF kFace = RGB(0xFF, 0xFF, 0xFF);
constexpr COLORREF kInk = RGB(0x00, 0x00, 0x00);
constexpr COLORREF kSelectedFace = RGB(0x33, 0x99, 0xFF);
constexpr COLORREF kSelectedInk = RGB(0xFF, 0xFF, 0xFF);
constexpr COLORREF kSpinFace = RGB(0xEE, 0xEE, 0xEE);
constexpr COLORREF kArrow = RGB(0x40, 0x40, 0x40);
constexpr int kTextLeft = 4;
constexpr int kSpinWidth = 15;
// Indexed by Field, as is the parts array in setFieldValue, so Hours, Minutes and Seconds have to
// be 0, 1 and 2.
constexpr int kLargest[] = {23, 59, 59};

std::string twoDigits(int value) {
    char text[8];
    std::snprintf(text, sizeof text, "%02d", value);
    return text;
}

}  // namespace

const DispatchTable<TimePicker>& TimePicker::dispatchTable() {
    using T = DispatchTable<TimePicker>;
    // Built on the first call and shared by all pickers.
    static const T table = T(std::string(kTimePickerProgId))
                               .property("Value", dtpid::Value, &TimePicker::Value, &TimePicker::setValue)
                               .property("MinDate", dtpid::MinDate, &TimePicker::MinDate, &TimePicker::setMinDate)
                               .property("MaxDate", dtpid::MaxDate, &TimePicker::MaxDate, &TimePicker::setMaxDate)
                               .property("Format", dtpid::Format, &TimePicker::Format, &TimePicker::setFormat);
    return table;
}

TimePicker::TimePicker() : UserControlObject("DTPicker") { maxDate_ = kLastSecondOfDay; }

// ---- Value ---------------------------------------------------------------------------------------

int TimePicker::seconds() const {
    // Rounding is needed because most seconds have no exact binary fraction, and cutting off could
    // show the second before. The clamp catches the other end: 0.999999 of a day is 86399.91
    // seconds, rounds to 86400 and is held at 86399 instead of showing hour 24.
    const double fraction = value_ - std::floor(value_);
    return std::clamp(static_cast<int>(std::lround(fraction * kSecondsPerDay)), 0, 86399);
}

double TimePicker::datePart() const { return std::floor(value_); }

void TimePicker::setValue(double value) {
    // The margin of 1e-9 days, under a tenth of a millisecond, forgives rounding in the caller's
    // arithmetic; changeTo then pulls such a value back onto the bound. NaN needs the separate
    // test, as it passes both comparisons.
    if (!std::isfinite(value) || value < minDate_ - 1e-9 || value > maxDate_ + 1e-9)
        raiseError(vberr::InvalidPropertyValue, {}, "The time lies outside the picker's range");
    changeTo(value);
}

void TimePicker::setMinDate(double value) {
    // Refusing a lower bound above the upper one keeps the two in order, which std::clamp in
    // changeTo requires.
    if (!std::isfinite(value) || value > maxDate_) raiseError(vberr::InvalidPropertyValue);
    // The bound is stored first, because changeTo clamps against it. The change event is raised
    // only if the value had to move.
    minDate_ = value;
    if (value_ < minDate_) changeTo(minDate_);
}

void TimePicker::setMaxDate(double value) {
    if (!std::isfinite(value) || value < minDate_) raiseError(vberr::InvalidPropertyValue);
    maxDate_ = value;
    if (value_ > maxDate_) changeTo(maxDate_);
}

void TimePicker::changeTo(double value) {
    value = std::clamp(value, minDate_, maxDate_);
    // An unchanged value raises no event, so a handler that writes the same value back does not
    // start a loop.
    if (value == value_) return;
    // Stored before the event, so a handler that reads Value gets the new time.
    value_ = value;
    redraw();
    RaiseEvent(DTPickerChange);
}

int TimePicker::fieldValue(Field field) const {
    // 45296 seconds split into 45296 / 3600 = 12, 754 % 60 = 34 and 45296 % 60 = 56, that is
    // 12:34:56.
    const int s = seconds();
    switch (field) {
        case Hours: return s / 3600;
        case Minutes: return s / 60 % 60;
        default: return s % 60;
    }
}

void TimePicker::setFieldValue(Field field, int value) {
    int parts[3] = {fieldValue(Hours), fieldValue(Minutes), fieldValue(Seconds)};
    parts[field] = value;
    // The time is put together again from whole seconds on the same day, so a fraction of a second
    // is dropped. changeTo clamps the result to the range, so near a bound the field may end up
    // with another value than the one given.
    changeTo(datePart() + (parts[0] * 3600 + parts[1] * 60 + parts[2]) / kSecondsPerDay);
}

void TimePicker::step(int delta) {
    typed_ = -1;
    const int range = kLargest[field_] + 1;
    // Wraps within the field and carries nothing to its neighbour. Minute 0 stepped by -1 gives
    // (-1 % 60 + 60) % 60 = 59 with the hour unchanged; the added range is needed because % keeps
    // the minus sign.
    setFieldValue(field_, ((fieldValue(field_) + delta) % range + range) % range);
}

std::string TimePicker::text() const {
    return std::to_string(fieldValue(Hours)) + ":" + twoDigits(fieldValue(Minutes)) + ":" + twoDigits(fieldValue(Seconds));
}

// ---- Geometry -----------------------------------------------------------------------------------

RECT TimePicker::fieldRect(Field field) const {
    RECT client{};
    if (hWnd() != nullptr) GetClientRect(hWnd(), &client);
    HFONT font = Font()->hFont();
    const std::string pieces[3] = {std::to_string(fieldValue(Hours)), twoDigits(fieldValue(Minutes)),
                                   twoDigits(fieldValue(Seconds))};
    const int colon = drawing::measureText(":", font, DT_SINGLELINE, 32767).cx;
    int left = kTextLeft;
    // Each field starts where the texts before it end, so everything shifts when the hour grows
    // from "9" to "10". Painting and mouse hits both use these rectangles and stay in step as long
    // as the pieces are formed alike.
    for (int f = 0; f < 3; ++f) {
        const int width = drawing::measureText(pieces[f], font, DT_SINGLELINE, 32767).cx;
        if (f == field) return RECT{left, client.top + 2, left + width, client.bottom - 2};
        left += width + colon;
    }
    return RECT{};
}

RECT TimePicker::spinRect(bool up) const {
    RECT client{};
    if (hWnd() != nullptr) GetClientRect(hWnd(), &client);
    // Both halves share this line. The hit test leaves out the bottom edge, so a click on it
    // belongs to the lower button alone.
    const int middle = (client.top + client.bottom) / 2;
    return up ? RECT{client.right - 1 - kSpinWidth, client.top + 1, client.right - 1, middle}
              : RECT{client.right - 1 - kSpinWidth, middle, client.right - 1, client.bottom - 1};
}

// ---- Input --------------------------------------------------------------------------------------

void TimePicker::UserControl_MouseDown(std::int16_t Button, std::int16_t, float X, float Y) {
    if (Button != forms::vbLeftButton) return;
    const POINT point{static_cast<int>(X), static_cast<int>(Y)};
    const auto inside = [&](const RECT& r) {
        return point.x >= r.left && point.x < r.right && point.y >= r.top && point.y < r.bottom;
    };
    // The spin buttons are tested before the fields, whose test below ignores the vertical
    // position.
    if (inside(spinRect(true))) return step(1);
    if (inside(spinRect(false))) return step(-1);
    for (Field f : {Hours, Minutes, Seconds}) {
        const RECT r = fieldRect(f);
        // Two extra pixels on each side make narrow digits easier to hit. Where neighbours
        // overlap, the earlier field wins.
        if (point.x >= r.left - 2 && point.x < r.right + 2) {
            field_ = f;
            typed_ = -1;
            redraw();
            return;
        }
    }
}

void TimePicker::UserControl_KeyDown(std::int16_t& KeyCode, std::int16_t) {
    switch (static_cast<UINT>(KeyCode)) {
        // The arrows stop at the first and last field instead of wrapping.
        case VK_LEFT: field_ = static_cast<Field>(std::max(0, field_ - 1)); break;
        case VK_RIGHT: field_ = static_cast<Field>(std::min(2, field_ + 1)); break;
        case VK_UP: return step(1);
        case VK_DOWN: return step(-1);
        case VK_HOME: typed_ = -1; return setFieldValue(field_, 0);
        case VK_END: typed_ = -1; return setFieldValue(field_, kLargest[field_]);
        // Leaves typed_ alone: a digit key comes through here before its KeyPress, and a reset
        // would lose the first digit of a pair.
        default: return;
    }
    typed_ = -1;
    redraw();
}

void TimePicker::UserControl_KeyPress(std::int16_t& KeyAscii) {
    if (KeyAscii < '0' || KeyAscii > '9') return;
    const int digit = KeyAscii - '0';
    const int largest = kLargest[field_];
    // In the hours, 1 then 5 gives 15. After 2, a 7 would make 27, above 23, so the 7 is taken
    // below as a new first digit.
    if (typed_ >= 0 && typed_ * 10 + digit <= largest) {
        // The second digit completes the field, and the next field is the current one.
        setFieldValue(field_, typed_ * 10 + digit);
        typed_ = -1;
        field_ = static_cast<Field>(std::min(2, field_ + 1));
        redraw();
        return;
    }
    setFieldValue(field_, std::min(digit, largest));
    // In the hours 3 completes the field, as 30 is above 23; in the minutes 5 waits for a second
    // digit and 6 does not.
    if (digit * 10 > largest) {
        // No two-digit value starts with this digit: the field is done.
        typed_ = -1;
        field_ = static_cast<Field>(std::min(2, field_ + 1));
        // Needed although changeTo redraws: typing the value already shown changes nothing, yet
        // the selection has moved.
        redraw();
    } else {
        // The digit already counts as the value, so 2 shows hour 2 while a second digit may still
        // follow.
        typed_ = digit;
    }
}

void TimePicker::UserControl_GotFocus() {
    focused_ = true;
    typed_ = -1;
    redraw();
}

void TimePicker::UserControl_LostFocus() {
    focused_ = false;
    typed_ = -1;
    redraw();
}

// Without these flags a dialog would take the arrow keys to move the focus between controls.
LRESULT TimePicker::dialogCode() const { return DLGC_WANTARROWS | DLGC_WANTCHARS; }

// ---- Life and drawing ---------------------------------------------------------------------------

void TimePicker::UserControl_Initialize() { setScaleMode(forms::vbPixels); }

void TimePicker::UserControl_InitProperties() { setFont(Ambient().Font()); }

void TimePicker::UserControl_ReadProperties(PropertyBag& PropBag) {
    const Variant font = PropBag.ReadProperty("Font", Variant(Ref<IDispatch>(Ambient().Font())));
    if (Ref<IFontDisp> f = font.toUnknown().query<IFontDisp>()) setFont(f);
    format_ = PropBag.ReadProperty("Format", Variant(std::int32_t{2})).toLong();
    const double low = PropBag.ReadProperty("MinDate", Variant::date(0)).toDate();
    const double high = PropBag.ReadProperty("MaxDate", Variant::date(kLastSecondOfDay)).toDate();
    // A stored pair that is not finite or out of order is ignored as a whole, keeping the bounds
    // valid for the clamp below.
    if (std::isfinite(low) && std::isfinite(high) && low <= high) {
        minDate_ = low;
        maxDate_ = high;
    }
    // Assigned directly and not through changeTo, so loading raises no change event.
    value_ = std::clamp(value_, minDate_, maxDate_);
}

void TimePicker::UserControl_WriteProperties(PropertyBag& PropBag) {
    PropBag.WriteProperty("Font", Variant(Ref<IDispatch>(Font())));
    // The defaults here must equal those in UserControl_ReadProperties, since a property bag
    // leaves out a value equal to its default.
    PropBag.WriteProperty("Format", Variant(format_), Variant(std::int32_t{2}));
    PropBag.WriteProperty("MinDate", Variant::date(minDate_), Variant::date(0));
    PropBag.WriteProperty("MaxDate", Variant::date(maxDate_), Variant::date(kLastSecondOfDay));
}

void TimePicker::redraw() {
    // No background erase is asked for, because painting fills the whole client area itself; this
    // avoids flicker.
    if (hWnd() != nullptr) InvalidateRect(hWnd(), nullptr, FALSE);
}

void TimePicker::UserControl_Paint() {
    HDC dc = hDC();
    if (dc == nullptr) return;
    RECT client{};
    GetClientRect(hWnd(), &client);
    const bool enabled = IsWindowEnabled(hWnd());
    drawing::fillRect(dc, client, kFace);
    HFONT font = Font()->hFont();
    const std::string pieces[3] = {std::to_string(fieldValue(Hours)), twoDigits(fieldValue(Minutes)),
                                   twoDigits(fieldValue(Seconds))};
    for (Field f : {Hours, Minutes, Seconds}) {
        const RECT r = fieldRect(f);
        // The current field is marked only while the control has the focus, but field_ is kept for
        // its return.
        const bool selected = focused_ && f == field_;
        if (selected) drawing::fillRect(dc, r, kSelectedFace);
        drawing::drawText(dc, pieces[f], r, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX, font,
                          selected ? kSelectedInk : enabled ? kInk : RGB(0x80, 0x80, 0x80));
        if (f != Seconds)
            drawing::drawText(dc, ":", RECT{r.right, r.top, r.right + 8, r.bottom}, DT_SINGLELINE | DT_VCENTER, font,
                              enabled ? kInk : RGB(0x80, 0x80, 0x80));
    }
    // The spin buttons: two small arrows.
    for (bool up : {true, false}) {
        const RECT r = spinRect(up);
        drawing::fillRect(dc, r, kSpinFace);
        drawing::frameRect(dc, r, RGB(0xB0, 0xB0, 0xB0));
        const int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
        for (int i = 0; i < 3; ++i) {
            // The rows are 1, 3 and 5 pixels wide. The up arrow starts with its tip at cy - 1 and
            // widens downwards; the down arrow starts at cy + 1 and widens upwards.
            const int y = up ? cy - 1 + i : cy + 1 - i;
            drawing::fillRect(dc, RECT{cx - i, y, cx + i + 1, y + 1}, kArrow);
        }
    }
    // Drawn last so that nothing painted before covers the border.
    drawing::frameRect(dc, client, kBorder);
}

}  // namespace platform
