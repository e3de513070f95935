/*
 * Builds the kinds of value that need more than a plain constructor, reports which kind is held,
 * and converts between kinds. Numeric conversions return a value already of the asked kind as it
 * is; otherwise they go through number(), which gives a double or raises, and then round or
 * range-check it as the target requires. Text and byte arrays convert into each other as UTF-16
 * code units, low byte first. toBStr falls back on toString and toDispatch builds on toUnknown, so
 * they raise the same errors. The conversions leave the Variant unchanged.
 */
#include "platform/com/Variant.h"

#include <charconv>
#include <cfloat>

#include "platform/com/ComErrors.h"
#include "platform/com/Dispatch.h"
#include "platform/com/FoldCase.h"
#include "platform/runtime/Conversions.h"
#include "platform/runtime/OleDate.h"
#include "platform/text/CodePage.h"

namespace platform {

namespace {

// The range of dates the runtime knows: 1 January 100 to 31 December 9999.
constexpr double kFirstDate = -657434.0;
constexpr double kLastDate = 2958466.0;  // exclusive: the end of 31 December 9999

// Joins several lambdas into one visitor. The using line brings their call operators into one
// overload set; without it a call would be ambiguous between the bases.
template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

// A Single as text has seven significant digits, as the runtime shows it.
std::string singleText(float value) {
    // Going through seven-digit text drops the noise a float shows once widened: 0.1f widens to
    // 0.10000000149..., is written as "0.1", and is read back as the double 0.1 for CStr.
    char digits[32];
    const auto end = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::general, 7).ptr;
    double rounded = 0;
    std::from_chars(digits, end, rounded);
    return CStr(rounded);
}

std::u16string utf16LowByteFirst(const ByteArray& array) {
    // Rounding up keeps an odd last byte as the low half of a final unit: bytes 41 00 42 (hex)
    // give the units 0041 and 0042.
    std::u16string units((array.bytes.size() + 1) / 2, u'\0');
    for (std::size_t i = 0; i < array.bytes.size(); ++i)
        units[i / 2] = static_cast<char16_t>(units[i / 2] | (array.bytes[i] << (i % 2 ? 8 : 0)));
    return units;
}

}  // namespace

// The size becomes signed before the subtraction, so an empty array ends one below its lower
// bound: bound 1 gives 3 with three items and 0 with none.
LONG VariantArray::upperBound() const { return lowerBound + static_cast<LONG>(items.size()) - 1; }

bool operator==(const VariantArray& a, const VariantArray& b) {
    return a.lowerBound == b.lowerBound && a.items == b.items;
}

// The variant compares the kind before the value, so a Long 1 and a Double 1.0 differ. The same
// object held as VT_DISPATCH and as VT_UNKNOWN differs too, because ObjectValue compares its flag.
bool operator==(const Variant& a, const Variant& b) { return a.value_ == b.value_; }

Variant::Variant(Ref<IUnknown> object) : value_(ObjectValue{std::move(object), false}) {}

// Moves the caller's reference into the base interface pointer without touching the count. The
// pointer conversion needs IDispatch complete, which the header only declares; the flag keeps the
// kind that the stored type loses.
Variant::Variant(Ref<IDispatch> object) : value_(ObjectValue{Ref<IUnknown>(std::move(object)), true}) {}

Variant Variant::null() {
    Variant v;
    v.value_ = NullValue{};
    return v;
}

// Any double is stored unchecked; the range test in toDate applies only to values that are not
// already dates.
Variant Variant::date(double oleDate) {
    Variant v;
    v.value_ = DateValue{oleDate};
    return v;
}

Variant Variant::error(SCODE code) {
    Variant v;
    v.value_ = ErrorValue{code};
    return v;
}

// This is an object value, not Empty: vt() gives VT_DISPATCH, and toUnknown returns a null
// reference instead of raising error 424.
Variant Variant::nothing() {
    Variant v;
    v.value_ = ObjectValue{{}, true};
    return v;
}

VARTYPE Variant::vt() const {
    struct Kind {
        VARTYPE operator()(std::monostate) const { return VT_EMPTY; }
        VARTYPE operator()(NullValue) const { return VT_NULL; }
        VARTYPE operator()(std::uint8_t) const { return VT_UI1; }
        VARTYPE operator()(std::int16_t) const { return VT_I2; }
        VARTYPE operator()(std::int32_t) const { return VT_I4; }
        VARTYPE operator()(float) const { return VT_R4; }
        VARTYPE operator()(double) const { return VT_R8; }
        VARTYPE operator()(DateValue) const { return VT_DATE; }
        VARTYPE operator()(const std::string&) const { return VT_BSTR; }
        VARTYPE operator()(bool) const { return VT_BOOL; }
        VARTYPE operator()(ErrorValue) const { return VT_ERROR; }
        VARTYPE operator()(const ObjectValue& o) const { return o.dispatch ? VT_DISPATCH : VT_UNKNOWN; }
        VARTYPE operator()(const Record&) const { return VT_RECORD; }
        VARTYPE operator()(const ByteArray&) const { return VT_ARRAY | VT_UI1; }
        VARTYPE operator()(const LongArray&) const { return VT_ARRAY | VT_I4; }
        VARTYPE operator()(const VariantArray&) const { return VT_ARRAY | VT_VARIANT; }
    };
    return std::visit(Kind{}, value_);
}

bool Variant::isNumeric() const {
    return std::holds_alternative<std::uint8_t>(value_) || std::holds_alternative<std::int16_t>(value_) ||
           std::holds_alternative<std::int32_t>(value_) || std::holds_alternative<float>(value_) ||
           std::holds_alternative<double>(value_);
}

bool Variant::isMissing() const {
    const ErrorValue* e = std::get_if<ErrorValue>(&value_);
    return e != nullptr && e->code == DISP_E_PARAMNOTFOUND;
}

std::string_view Variant::recordName() const {
    const Record* r = std::get_if<Record>(&value_);
    return r ? r->value->typeName() : std::string_view();
}

void Variant::raiseTypeMismatch() { raiseError(vberr::TypeMismatch); }

// The number a value stands for when a numeric kind is asked for: numbers as they are,
// Booleans as -1 and 0, dates as their day count, Empty as 0, texts as CDbl reads them.
double Variant::number() const {
    // An overload for the exact type wins over the catch-all at the end, which raises error 13 for
    // error codes, objects, records and arrays. An object is therefore never asked for a value of
    // its own.
    return std::visit(Overloaded{
                          [](std::monostate) -> double { return 0; },
                          [](NullValue) -> double { raiseError(vberr::InvalidUseOfNull); },
                          [](std::uint8_t v) -> double { return v; },
                          [](std::int16_t v) -> double { return v; },
                          [](std::int32_t v) -> double { return v; },
                          [](float v) -> double { return v; },
                          [](double v) -> double { return v; },
                          [](DateValue v) -> double { return v.oleDate; },
                          [](const std::string& text) -> double { return CDbl(text); },
                          [](bool v) -> double { return v ? -1 : 0; },
                          [](const auto&) -> double { raiseTypeMismatch(); },
                      },
                      value_);
}

bool Variant::toBool() const {
    // Only the two words, in any case, are recognised here; other text goes on to number(), so "0"
    // is False and "2.5" is True.
    if (const auto* text = std::get_if<std::string>(&value_)) {
        const std::string folded = foldCase(*text);
        if (folded == "true") return true;
        if (folded == "false") return false;
    }
    if (const bool* b = std::get_if<bool>(&value_)) return *b;
    // Nothing is rounded first, so 0.4 counts as True.
    return number() != 0;
}

std::uint8_t Variant::toByte() const {
    if (const auto* b = std::get_if<std::uint8_t>(&value_)) return *b;
    const double rounded = roundHalfEven(number());
    // Tested after rounding: 254.5 becomes 254 and fits, while 255.5 becomes 256 and overflows.
    // Written as a negation so that NaN, which fails every comparison, raises as well.
    if (!(rounded >= 0 && rounded <= 255)) raiseError(vberr::Overflow);
    return static_cast<std::uint8_t>(rounded);
}

std::int16_t Variant::toInteger() const {
    if (const auto* i = std::get_if<std::int16_t>(&value_)) return *i;
    return CInt(number());
}

std::int32_t Variant::toLong() const {
    if (const auto* i = std::get_if<std::int32_t>(&value_)) return *i;
    return CLng(number());
}

float Variant::toSingle() const {
    if (const auto* f = std::get_if<float>(&value_)) return *f;
    const double value = number();
    // Must come before the cast, since converting a double beyond the range of float is undefined
    // behaviour.
    if (value > FLT_MAX || value < -FLT_MAX) raiseError(vberr::Overflow);
    return static_cast<float>(value);
}

double Variant::toDouble() const { return number(); }

double Variant::toDate() const {
    if (const auto* d = std::get_if<DateValue>(&value_)) return d->oleDate;
    // Text has to be taken before number(), which would read it with CDbl as a plain number and
    // not as a date.
    if (const auto* text = std::get_if<std::string>(&value_)) return CDate(*text);
    const double value = number();
    // The upper bound is exclusive so that times on the last day pass: 2958465.5 is noon on 31
    // December 9999, and 2958466 overflows. NaN raises too.
    if (!(value >= kFirstDate && value < kLastDate)) raiseError(vberr::Overflow);
    return value;
}

std::string Variant::toString() const {
    return std::visit(Overloaded{
                          [](std::monostate) { return std::string(); },
                          [](NullValue) -> std::string { raiseError(vberr::InvalidUseOfNull); },
                          [](std::uint8_t v) { return CStr(v); },
                          [](std::int16_t v) { return CStr(v); },
                          [](std::int32_t v) { return CStr(v); },
                          [](float v) { return singleText(v); },
                          [](double v) { return CStr(v); },
                          [](DateValue v) { return dateText(v.oleDate); },
                          [](const std::string& text) { return text; },
                          [](bool v) { return CStr(v); },
                          [](ErrorValue v) {
                              // When the code maps to no runtime error number, the whole code is
                              // written in decimal.
                              return "Error " + std::to_string(errorNumberFromScode(v.code).value_or(v.code));
                          },
                          [](const ByteArray& array) { return utf16ToUtf8(utf16LowByteFirst(array)); },
                          [](const auto&) -> std::string { raiseTypeMismatch(); },
                      },
                      value_);
}

BStr Variant::toBStr() const {
    // A byte array's code units go across unchanged, unpaired surrogates included.
    if (const auto* array = std::get_if<ByteArray>(&value_)) return BStr(utf16LowByteFirst(*array));
    return BStr::fromUtf8(toString());
}

Ref<IUnknown> Variant::toUnknown() const {
    const ObjectValue* o = std::get_if<ObjectValue>(&value_);
    if (o == nullptr) raiseError(vberr::ObjectRequired);
    return o->object;
}

Ref<IDispatch> Variant::toDispatch() const {
    const Ref<IUnknown> object = toUnknown();
    // Nothing has to leave here, because the null result of a query on it would look like a
    // missing interface and raise error 13.
    if (!object) return {};
    // Asks the object itself and ignores the dispatch flag, so an object stored as VT_UNKNOWN also
    // succeeds if it has the interface.
    Ref<IDispatch> dispatch = object.query<IDispatch>();
    if (!dispatch) raiseTypeMismatch();
    return dispatch;
}

ByteArray Variant::toByteArray() const {
    if (const auto* array = std::get_if<ByteArray>(&value_)) return *array;
    const auto* text = std::get_if<std::string>(&value_);
    // Numbers are not turned into text first; any kind but a byte array or a String raises error
    // 13.
    if (text == nullptr) raiseTypeMismatch();
    ByteArray array;
    // Each unit gives two bytes, so "A" becomes 41 00 (hex). The new array starts at index 0,
    // whereas a held array keeps its own lower bound.
    for (const char16_t unit : utf8ToUtf16(*text)) {
        array.bytes.push_back(static_cast<std::uint8_t>(unit & 0xFF));
        array.bytes.push_back(static_cast<std::uint8_t>(unit >> 8));
    }
    return array;
}

}  // namespace platform
