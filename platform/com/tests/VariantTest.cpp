/*
 * Tests how a Variant converts, compares and holds arrays, objects and records. Most conversion
 * tests are tables: checkTable runs one conversion over named inputs and compares the text that
 * outcome() makes of the result or of the runtime error, so values and failures stand in the same
 * list. The VariantConversion fixture puts the invariant locale in force, since conversions from
 * and to text depend on the current one. The error numbers that recur are 6 for overflow, 13 for a
 * type mismatch, 94 for Null and 424 where an object is required.
 */
#include "platform/com/Variant.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "platform/com/Dispatch.h"
#include "platform/runtime/Locale.h"

namespace platform {
namespace {

// What a conversion gave: its value as text, or "error N" for the runtime error it raised.
using Conversion = std::function<std::string(const Variant&)>;

// Only VbError becomes text; any other exception leaves the function and fails the test.
std::string outcome(const Conversion& convert, const Variant& input) {
    try {
        return convert(input);
    } catch (const VbError& error) {
        return "error " + std::to_string(error.number());
    }
}

struct Case {
    const char* name;
    Variant input;
    std::string expected;
};

// A mismatch does not stop the loop, so one run reports every failing row by its name.
void checkTable(const Conversion& convert, std::initializer_list<Case> cases) {
    for (const Case& c : cases) EXPECT_EQ(outcome(convert, c.input), c.expected) << c.name;
}

// Stream formatting keeps six significant digits, so 1.0 / 3.0 would give 0.333333. That hides
// rounding noise in the last digits but also small real differences.
std::string number(double value) {
    std::ostringstream text;
    text << value;
    return text.str();
}

// Any object, for the conversions that refuse objects.
class Thing final : public ComObject<IDispatch> {
public:
    HRESULT GetIDsOfNames(std::string_view, DISPID*) override { return DISP_E_UNKNOWNNAME; }
    HRESULT Invoke(DISPID, WORD, std::span<Variant>, Variant*, ExcepInfo*) override { return DISP_E_MEMBERNOTFOUND; }
};

class VariantConversion : public ::testing::Test {
protected:
    // Holds the locale for the length of a test. Without it the decimal separator in the expected
    // texts would depend on the machine.
    ScopedLocale locale{Locale::invariant()};
    Variant object{Ref<IDispatch>(makeObject<Thing>())};
};

TEST_F(VariantConversion, ToInteger) {
    // Fractions round to the nearest whole number and ties go to the even one: 2.5 gives 2, 3.5
    // gives 4 and -2.5 gives -2. Text is read as a number first, so "40000" is an overflow while
    // "abc" is a mismatch. Empty counts as 0, but an empty text does not.
    checkTable([](const Variant& v) { return std::to_string(v.toInteger()); },
               {
                   {"Empty is 0", Variant(), "0"},
                   {"True is -1", Variant(true), "-1"},
                   {"Byte", Variant(std::uint8_t{200}), "200"},
                   {"Long in range", Variant(32767), "32767"},
                   {"Long too large", Variant(32768), "error 6"},
                   {"Long too small", Variant(-32769), "error 6"},
                   {"half rounds to even (down)", Variant(2.5), "2"},
                   {"half rounds to even (up)", Variant(3.5), "4"},
                   {"negative half", Variant(-2.5), "-2"},
                   {"Single", Variant(1.6f), "2"},
                   {"Date is its day count", Variant::date(1.5), "2"},
                   {"numeric text", Variant(" 12 "), "12"},
                   {"text with exponent", Variant("1E3"), "1000"},
                   {"hex text", Variant("&HFF"), "255"},
                   {"text too large", Variant("40000"), "error 6"},
                   {"text that is no number", Variant("abc"), "error 13"},
                   {"empty text", Variant(""), "error 13"},
                   {"Null", Variant::null(), "error 94"},
                   {"error value", Variant::error(5), "error 13"},
                   {"object", object, "error 13"},
                   {"byte array", Variant(ByteArray{0, {1, 2}}), "error 13"},
               });
}

TEST_F(VariantConversion, ToLong) {
    // The range is checked after rounding: 2147483647.4 rounds to the largest Long and passes,
    // while 2147483648.0 is one too many.
    checkTable([](const Variant& v) { return std::to_string(v.toLong()); },
               {
                   {"Integer", Variant(std::int16_t{-5}), "-5"},
                   {"largest", Variant(2147483647.4), "2147483647"},
                   {"too large", Variant(2147483648.0), "error 6"},
                   {"smallest", Variant(-2147483648.0), "-2147483648"},
                   {"False", Variant(false), "0"},
                   {"text", Variant("-70000"), "-70000"},
                   {"Boolean text is no number", Variant("True"), "error 13"},
                   {"Null", Variant::null(), "error 94"},
               });
}

TEST_F(VariantConversion, ToByte) {
    // True converts by its number -1, which is below the range 0 to 255 and so an overflow, not a
    // mismatch. 254.5 is a tie and goes to the even 254.
    checkTable([](const Variant& v) { return std::to_string(v.toByte()); },
               {
                   {"in range", Variant(255), "255"},
                   {"above", Variant(256), "error 6"},
                   {"below", Variant(-1), "error 6"},
                   {"True is -1, which no byte holds", Variant(true), "error 6"},
                   {"rounds", Variant(254.5), "254"},
                   {"text", Variant("7"), "7"},
               });
}

TEST_F(VariantConversion, ToSingleAndDouble) {
    // 1e39 is a valid Double but exceeds the largest Single, about 3.4e38, and must raise an error
    // instead of becoming infinity.
    checkTable([](const Variant& v) { return number(v.toSingle()); },
               {
                   {"Double", Variant(0.5), "0.5"},
                   {"beyond a Single", Variant(1e39), "error 6"},
                   {"text", Variant("1.25"), "1.25"},
               });
    // Blanks around a number are ignored, but a trailing character such as the x in "1.5x" refuses
    // the whole text.
    checkTable([](const Variant& v) { return number(v.toDouble()); },
               {
                   {"Empty", Variant(), "0"},
                   {"True", Variant(true), "-1"},
                   {"Long", Variant(123456), "123456"},
                   {"Date", Variant::date(2.25), "2.25"},
                   {"text", Variant("1.5"), "1.5"},
                   {"text with blanks", Variant("  -3.75  "), "-3.75"},
                   {"text that is no number", Variant("1.5x"), "error 13"},
                   {"Null", Variant::null(), "error 94"},
                   {"object", object, "error 13"},
               });
}

TEST_F(VariantConversion, ToBool) {
    // Numbers are tested against zero without rounding, so 0.25 is True although it would round to
    // 0. Text may be either of the two words in any case, or a number.
    checkTable([](const Variant& v) { return std::string(v.toBool() ? "True" : "False"); },
               {
                   {"Empty", Variant(), "False"},
                   {"zero", Variant(0), "False"},
                   {"nonzero", Variant(-7), "True"},
                   {"fraction", Variant(0.25), "True"},
                   {"text True", Variant("True"), "True"},
                   {"text in other case", Variant("fALSE"), "False"},
                   {"numeric text", Variant("0"), "False"},
                   {"other text", Variant("yes"), "error 13"},
                   {"Null", Variant::null(), "error 94"},
                   {"object", object, "error 13"},
               });
}

TEST_F(VariantConversion, ToString) {
    // The digits shown depend on the kind. A Double gives up to fifteen, while a Single gives
    // seven, so 0.1f reads "0.1" and not the 0.100000001490116 its bits would give as a Double.
    // For the error value only the low 16 bits are printed: 0x800A0005 becomes "Error 5".
    checkTable([](const Variant& v) { return v.toString(); },
               {
                   {"Empty", Variant(), ""},
                   {"True", Variant(true), "True"},
                   {"False", Variant(false), "False"},
                   {"Byte", Variant(std::uint8_t{9}), "9"},
                   {"Integer", Variant(std::int16_t{-5}), "-5"},
                   {"Long", Variant(70000), "70000"},
                   {"Double", Variant(0.5), "0.5"},
                   {"Double fifteen digits", Variant(1.0 / 3.0), "0.333333333333333"},
                   {"Single shows seven digits", Variant(0.1f), "0.1"},
                   {"Date: a time of day 0", Variant::date(5.0 / 86400.0), "0:00:05"},
                   {"error value", Variant::error(static_cast<SCODE>(0x800A0005u)), "Error 5"},
                   {"byte array: UTF-16 units, low byte first", Variant(ByteArray{0, {'A', 0, 'B', 0}}), "AB"},
                   {"Null", Variant::null(), "error 94"},
                   {"object", object, "error 13"},
                   {"array of variants", Variant(VariantArray{0, {Variant(1)}}), "error 13"},
                   {"array of Longs", Variant(LongArray{0, {1}}), "error 13"},
               });
}

TEST_F(VariantConversion, ToDate) {
    // Dates are day counts, so thirty seconds are 30 / 86400 of a day. The expected value goes
    // through number() as well, which gives both sides the same rounding.
    checkTable([](const Variant& v) { return number(v.toDate()); },
               {
                   {"Long", Variant(2), "2"},
                   {"time text", Variant("0:00:30"), number(30.0 / 86400.0)},
                   {"beyond year 9999", Variant(1e10), "error 6"},
                   {"text that is no date", Variant("later"), "error 13"},
                   {"Null", Variant::null(), "error 94"},
               });
}

TEST_F(VariantConversion, TextsFollowTheLocale) {
    Locale comma = Locale::invariant();
    comma.decimalSeparator = ",";
    comma.groupSeparator = ".";
    // Overrides the fixture's invariant locale until this test ends.
    ScopedLocale inForce(comma);
    EXPECT_EQ(Variant(1.5).toString(), "1,5");
    // Reading follows the locale just as writing does: here the comma is the decimal separator, so
    // the text is two and a quarter.
    EXPECT_EQ(Variant("2,25").toDouble(), 2.25);
    EXPECT_EQ(Variant(0.5f).toString(), "0,5");
}

TEST_F(VariantConversion, Objects) {
    // Nothing is an object value without an object and converts to null. A number or Empty is no
    // object value at all and raises 424 below.
    EXPECT_EQ(Variant::nothing().toUnknown(), nullptr);
    EXPECT_EQ(Variant::nothing().toDispatch(), nullptr);
    EXPECT_EQ(object.toDispatch(), object.toUnknown().query<IDispatch>());
    EXPECT_EQ(outcome([](const Variant& v) { return std::to_string(v.toUnknown() != nullptr); }, Variant(5)),
              "error 424");
    EXPECT_EQ(outcome([](const Variant& v) { return std::to_string(v.toUnknown() != nullptr); }, Variant()),
              "error 424");
}

TEST_F(VariantConversion, ByteArraysAndStrings) {
    // A text read as bytes gives its UTF-16 units low byte first, and back.
    const ByteArray bytes = Variant("A\xE2\x82\xAC").toByteArray();
    // The text is U+0041 and U+20AC. Each becomes one 16-bit unit with its low byte first: 41 00,
    // then AC 20. The three UTF-8 bytes of the second character do not appear.
    EXPECT_EQ(bytes, (ByteArray{0, {0x41, 0x00, 0xAC, 0x20}}));
    EXPECT_EQ(Variant(bytes).toString(), "A\xE2\x82\xAC");
    // An unpaired surrogate in a byte array crosses to a BStr unchanged.
    EXPECT_EQ(Variant(ByteArray{0, {0x00, 0xD8}}).toBStr().units(), std::u16string(1, char16_t(0xD800)));
    // A number is not reinterpreted as bytes; only text and byte arrays convert.
    EXPECT_EQ(outcome([](const Variant& v) { return std::to_string(v.toByteArray().bytes.size()); }, Variant(3)),
              "error 13");
}

TEST(Variant, KindsAnswerTheirVarType) {
    struct KindCase {
        const char* name;
        Variant value;
        VARTYPE vt;
    };
    // Several sources share a type: both string forms give VT_BSTR, and a missing argument is
    // stored as an error value. Nothing is VT_DISPATCH, not VT_EMPTY.
    const KindCase cases[] = {
        {"Empty", Variant(), VT_EMPTY},
        {"Null", Variant::null(), VT_NULL},
        {"Byte", Variant(std::uint8_t{1}), VT_UI1},
        {"Integer", Variant(std::int16_t{1}), VT_I2},
        {"Long", Variant(1), VT_I4},
        {"Single", Variant(1.0f), VT_R4},
        {"Double", Variant(1.0), VT_R8},
        {"Date", Variant::date(1.0), VT_DATE},
        {"String", Variant("x"), VT_BSTR},
        {"BStr", Variant(BStr(u"x")), VT_BSTR},
        {"Boolean", Variant(true), VT_BOOL},
        {"error", Variant::error(5), VT_ERROR},
        {"missing argument", Variant::missing(), VT_ERROR},
        {"Nothing", Variant::nothing(), VT_DISPATCH},
        {"byte array", Variant(ByteArray{}), VT_ARRAY | VT_UI1},
        {"array of variants", Variant(VariantArray{}), VT_ARRAY | VT_VARIANT},
        {"array of Longs", Variant(LongArray{}), VT_ARRAY | VT_I4},
    };
    for (const KindCase& c : cases) EXPECT_EQ(c.value.vt(), c.vt) << c.name;
    // vt() cannot tell a missing argument from another error value, as both are VT_ERROR, so
    // isMissing() has to.
    EXPECT_TRUE(Variant::missing().isMissing());
    EXPECT_FALSE(Variant::error(5).isMissing());
}

TEST(Variant, ArraysKeepTheirLowerBound) {
    ByteArray one{1, {10, 20, 30}};
    // The upper bound is the lower bound plus the count less one: 1 + 3 - 1 = 3. Without elements,
    // 0 + 0 - 1 gives the -1 expected next.
    EXPECT_EQ(one.upperBound(), 3);
    EXPECT_EQ(ByteArray{}.upperBound(), -1) << "an array without elements";
    Variant v(one);
    v.byteArray()->bytes[0] = 11;  // a callee filling the caller's array in place
    EXPECT_EQ(v.byteArray()->bytes[0], 11);
    EXPECT_EQ(one.bytes[0], 10) << "arrays are values: the Variant holds its own copy";

    // The inner array keeps its own lower bound of 5 inside an outer one that starts at 0.
    VariantArray nested{0, {Variant(1), Variant("two"), Variant(VariantArray{5, {Variant(true)}})}};
    EXPECT_EQ(nested.items[2].variantArray()->lowerBound, 5);

    const Variant longs(LongArray{-2, {7, -8}});
    // -2 + 2 - 1 = -1, the same number an empty array from 0 reports, so an upper bound alone does
    // not show emptiness.
    EXPECT_EQ(longs.longArray()->upperBound(), -1);
    EXPECT_EQ(longs.longArray()->values[1], -8);
    EXPECT_EQ(longs.variantArray(), nullptr) << "an array of Longs is no array of variants";
    // Same bounds and same numbers, but a different element kind makes the arrays unequal.
    EXPECT_NE(longs, Variant(VariantArray{-2, {Variant(7), Variant(-8)}}));
}

struct Reading {
    static constexpr std::string_view recordName = "Test.Reading";
    std::string name;
    double value = 0;
    std::vector<int> samples;
    // Comparing two Variants that hold this record comes down to this operator, which also
    // compares the samples.
    friend bool operator==(const Reading&, const Reading&) = default;
};

struct OtherRecord {
    static constexpr std::string_view recordName = "Test.Other";
    int x = 0;
};

TEST(Variant, RecordsCrossByValue) {
    const Variant original = Variant::record(Reading{"T1", 21.5, {1, 2, 3}});
    EXPECT_EQ(original.vt(), VT_RECORD);
    EXPECT_EQ(original.recordName(), "Test.Reading");

    Variant copy = original;
    // recordIf gives access to the record inside the Variant, so the change lands in copy itself;
    // the original must keep its three samples.
    copy.recordIf<Reading>()->samples.push_back(4);
    EXPECT_EQ(original.toRecord<Reading>().samples.size(), 3u) << "a copy is deep";
    EXPECT_NE(copy, original);
    copy.recordIf<Reading>()->samples.pop_back();
    EXPECT_EQ(copy, original);

    // The two accessors differ in how they refuse another record type: recordIf gives null and
    // toRecord raises an error.
    EXPECT_EQ(original.recordIf<OtherRecord>(), nullptr);
    EXPECT_THROW(original.toRecord<OtherRecord>(), VbError);
    try {
        Variant("a text").toRecord<Reading>();
        // Reached only if the conversion returned; without it a missing exception would let the
        // test pass.
        FAIL() << "a text is no record";
    } catch (const VbError& error) {
        EXPECT_EQ(error.number(), vberr::TypeMismatch);
    }
}

TEST(Variant, EqualityIsSameKindAndValue) {
    EXPECT_EQ(Variant(1), Variant(1));
    EXPECT_NE(Variant(1), Variant(std::int16_t{1})) << "Long and Integer are different kinds";
    // A Date holds a double as well, so equal numbers are not enough.
    EXPECT_NE(Variant(1.0), Variant::date(1.0));
    EXPECT_EQ(Variant("a"), Variant(BStr(u"a")));
    EXPECT_EQ(Variant::null(), Variant::null());
    EXPECT_NE(Variant(), Variant::null());
}

}  // namespace
}  // namespace platform
