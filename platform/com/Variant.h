// The value that crosses every automation interface: method arguments and results, property
// values, event arguments, saved properties.
//
// A Variant holds one of: Empty, Null, Byte, Integer (16-bit), Long (32-bit), Single, Double,
// Date (an OLE date: days since 1899-12-30 as a double), String (UTF-8 inside; a BStr at the
// boundary), Boolean, an error code (also how an omitted optional argument arrives), an object
// reference, a record (a library's user-defined type, copied deeply), a byte array or an array
// of 32-bit integers or of variants (one-dimensional, with their own lower bound).
//
// The to...() conversions follow the runtime's rules: numbers round half to even, a value that
// does not fit raises error 6 (overflow), a value that cannot be read as the asked type raises
// error 13 (type mismatch), and Null raises error 94 (invalid use of Null). Texts convert to
// and from numbers and dates with the runtime's locale, as CStr, CDbl and CDate do.
#pragma once

#include <concepts>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "platform/com/BStr.h"
#include "platform/com/ComTypes.h"
#include "platform/com/Unknown.h"

namespace platform {

class IDispatch;
class Variant;

// A one-dimensional array of bytes whose first index is lowerBound.
struct ByteArray {
    LONG lowerBound = 0;
    std::vector<std::uint8_t> bytes;

    LONG upperBound() const { return lowerBound + static_cast<LONG>(bytes.size()) - 1; }
    friend bool operator==(const ByteArray&, const ByteArray&) = default;
};

// A one-dimensional array of 32-bit integers (Long()) whose first index is lowerBound.
struct LongArray {
    LONG lowerBound = 0;
    std::vector<std::int32_t> values;

    LONG upperBound() const { return lowerBound + static_cast<LONG>(values.size()) - 1; }
    friend bool operator==(const LongArray&, const LongArray&) = default;
};

// A one-dimensional array of variants whose first index is lowerBound.
struct VariantArray {
    LONG lowerBound = 0;
    std::vector<Variant> items;

    LONG upperBound() const;  // defined where Variant is complete
    friend bool operator==(const VariantArray& a, const VariantArray& b);
};

// A user-defined type that can travel in a Variant: a copyable struct naming its type the way
// the library's type information does, e.g.
//     struct hwdHalcyr { static constexpr std::string_view recordName = "BorvaneHwDevices.hwdHalcyr"; ... };
// The name, not the C++ type, identifies it, so a record built in one library is recognised in
// another.
template <class T>
concept RecordType = std::copy_constructible<T> && requires {
    { T::recordName } -> std::convertible_to<std::string_view>;
};

class Variant {
public:
    Variant() = default;  // Empty
    Variant(bool value) : value_(value) {}
    Variant(std::uint8_t value) : value_(value) {}
    Variant(std::int16_t value) : value_(value) {}
    Variant(std::int32_t value) : value_(value) {}
    Variant(float value) : value_(value) {}
    Variant(double value) : value_(value) {}
    Variant(std::string text) : value_(std::move(text)) {}
    Variant(std::string_view text) : value_(std::string(text)) {}
    Variant(const char* text) : value_(std::string(text)) {}
    Variant(const BStr& text) : value_(text.toUtf8()) {}
    Variant(Ref<IUnknown> object);  // VT_UNKNOWN
    Variant(Ref<IDispatch> object);  // VT_DISPATCH
    Variant(ByteArray array) : value_(std::move(array)) {}
    Variant(LongArray array) : value_(std::move(array)) {}
    Variant(VariantArray array) : value_(std::move(array)) {}
    // No other pointer becomes a Boolean by accident.
    template <class T>
    Variant(T*) = delete;

    static Variant null();
    static Variant date(double oleDate);
    static Variant error(SCODE code);
    // What an optional argument is when the caller left it out.
    static Variant missing() { return error(DISP_E_PARAMNOTFOUND); }
    // An object variable that holds no object.
    static Variant nothing();
    template <RecordType T>
    static Variant record(T value) {
        Variant v;
        v.value_ = Record(std::make_unique<TypedRecord<T>>(std::move(value)));
        return v;
    }

    // The kind of value held: VT_I4, VT_BSTR, VT_ARRAY | VT_UI1 ...
    VARTYPE vt() const;
    bool isEmpty() const { return std::holds_alternative<std::monostate>(value_); }
    bool isNull() const { return std::holds_alternative<NullValue>(value_); }
    bool isMissing() const;
    bool isObject() const { return std::holds_alternative<ObjectValue>(value_); }
    bool isString() const { return std::holds_alternative<std::string>(value_); }
    bool isNumeric() const;  // Byte, Integer, Long, Single, Double (not Boolean or Date)
    // The name of the record held ("" when no record is held).
    std::string_view recordName() const;

    // Conversions by the runtime's rules (see the top of this file).
    bool toBool() const;
    std::uint8_t toByte() const;
    std::int16_t toInteger() const;
    std::int32_t toLong() const;
    float toSingle() const;
    double toDouble() const;
    double toDate() const;
    std::string toString() const;
    BStr toBStr() const;
    // Objects: Nothing gives null; a value that is no object raises error 424 (object required).
    Ref<IUnknown> toUnknown() const;
    // As toUnknown, and error 13 when the object has no dispatch interface.
    Ref<IDispatch> toDispatch() const;
    // A byte array as held, or a String's UTF-16 code units, low byte first.
    ByteArray toByteArray() const;

    // The record held, when it is a T; otherwise error 13.
    template <RecordType T>
    const T& toRecord() const {
        if (const T* r = recordIf<T>()) return *r;
        raiseTypeMismatch();
    }
    template <RecordType T>
    const T* recordIf() const {
        const Record* r = std::get_if<Record>(&value_);
        if (r == nullptr || r->value->typeName() != std::string_view(T::recordName)) return nullptr;
        return &static_cast<const TypedRecord<T>&>(*r->value).value;
    }
    template <RecordType T>
    T* recordIf() {
        return const_cast<T*>(std::as_const(*this).recordIf<T>());
    }

    // The arrays held, in place (null for any other kind), so a callee can fill a caller's array.
    const ByteArray* byteArray() const { return std::get_if<ByteArray>(&value_); }
    ByteArray* byteArray() { return std::get_if<ByteArray>(&value_); }
    const LongArray* longArray() const { return std::get_if<LongArray>(&value_); }
    LongArray* longArray() { return std::get_if<LongArray>(&value_); }
    const VariantArray* variantArray() const { return std::get_if<VariantArray>(&value_); }
    VariantArray* variantArray() { return std::get_if<VariantArray>(&value_); }

    // Same kind and same value (objects: the same pointer). Not the runtime's "=" operator,
    // which converts between kinds.
    friend bool operator==(const Variant& a, const Variant& b);

private:
    struct NullValue {
        friend bool operator==(NullValue, NullValue) = default;
    };
    struct DateValue {
        double oleDate = 0;
        friend bool operator==(DateValue, DateValue) = default;
    };
    struct ErrorValue {
        SCODE code = 0;
        friend bool operator==(ErrorValue, ErrorValue) = default;
    };
    struct ObjectValue {
        Ref<IUnknown> object;
        bool dispatch = false;  // VT_DISPATCH rather than VT_UNKNOWN
        friend bool operator==(const ObjectValue&, const ObjectValue&) = default;
    };

    struct RecordValue {
        virtual ~RecordValue() = default;
        virtual std::string_view typeName() const = 0;
        virtual std::unique_ptr<RecordValue> clone() const = 0;
        virtual bool equals(const RecordValue& other) const = 0;
    };
    template <class T>
    struct TypedRecord final : RecordValue {
        explicit TypedRecord(T v) : value(std::move(v)) {}
        std::string_view typeName() const override { return T::recordName; }
        std::unique_ptr<RecordValue> clone() const override { return std::make_unique<TypedRecord>(value); }
        bool equals(const RecordValue& other) const override {
            if constexpr (std::equality_comparable<T>) {
                return other.typeName() == typeName() && static_cast<const TypedRecord&>(other).value == value;
            } else {
                return false;
            }
        }
        T value;
    };
    // Records are copied deeply, as they cross interfaces by value.
    struct Record {
        explicit Record(std::unique_ptr<RecordValue> v) : value(std::move(v)) {}
        Record(const Record& other) : value(other.value->clone()) {}
        Record(Record&&) noexcept = default;
        Record& operator=(const Record& other) {
            value = other.value->clone();
            return *this;
        }
        Record& operator=(Record&&) noexcept = default;
        friend bool operator==(const Record& a, const Record& b) { return a.value->equals(*b.value); }
        std::unique_ptr<RecordValue> value;
    };

    [[noreturn]] static void raiseTypeMismatch();
    double number() const;

    std::variant<std::monostate, NullValue, std::uint8_t, std::int16_t, std::int32_t, float, double, DateValue,
                 std::string, bool, ErrorValue, ObjectValue, Record, ByteArray, LongArray, VariantArray>
        value_;
};

}  // namespace platform
