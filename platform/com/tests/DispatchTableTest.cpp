/*
 * Calls a C++ object late-bound, through IDispatch, to test how a DispatchTable maps names and
 * DISPIDs to member functions. On a call the table finds the member for the DISPID and the kind of
 * call, converts the Variant arguments to the parameter types and runs it. Errors leave the object
 * as a result code with an ExcepInfo, and the calling helpers turn them back into a VbError. The
 * Thermometer has one member for each kind of binding, and each test gets a new one through the
 * fixture, so counts start at 0.
 */
#include "platform/com/DispatchTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

namespace platform {
namespace {

struct Reading {
    static constexpr std::string_view recordName = "Test.Reading";
    std::string name;
    double value = 0;
    // Compares both fields. Exact comparison of the double is fine here because 20.5 and -3 have
    // exact binary forms.
    friend bool operator==(const Reading&, const Reading&) = default;
};

class IThermometer : public IDispatch {
public:
    static constexpr IID iid = "{0B1E0002-0000-4000-8000-000000000001}"_guid;
    using Base = IDispatch;
};

// DISPIDs of the thermometer's interface.
enum : DISPID {
    dispidCount = 0x68030001,
    dispidName = 0x68030002,
    dispidReset = 0x60030003,
    dispidLastError = 0x60030004,
    dispidBump = 0x60030005,
    // One DISPID serves both the get and the set of Callback; the flags of the call choose between
    // them.
    dispidCallback = 0x68030006,
    dispidFail = 0x60030007,
    dispidFailWithSource = 0x60030008,
    dispidFailInside = 0x60030009,
    dispidValues = 0x6803000A,
    dispidValueSet = 0x6803000B,
    dispidVersion = 0x6803000C,
};

class Thermometer final : public DispatchObject<Thermometer, IThermometer> {
public:
    static const DispatchTable<Thermometer>& dispatchTable() {
        // The table may bind private members because their addresses are taken inside the class.
        // Values has a get and no let, and ValueSet a let and no get; the tests of malformed calls
        // rely on these gaps. Callback has a set, so it takes object references. FailWithSource
        // shows the other form of method, a function that receives the raw arguments.
        static const auto table = DispatchTable<Thermometer>("Test.Thermometer")
                                      .property("Count", dispidCount, &Thermometer::count, &Thermometer::setCount)
                                      .property("Name", dispidName, &Thermometer::name, &Thermometer::setName)
                                      .method("Reset", dispidReset, &Thermometer::reset)
                                      .method("LastError", dispidLastError, &Thermometer::lastError)
                                      .method("Bump", dispidBump, &Thermometer::bump)
                                      .get("Callback", dispidCallback, &Thermometer::callback)
                                      .set("Callback", dispidCallback, &Thermometer::setCallback)
                                      .method("Fail", dispidFail, &Thermometer::fail)
                                      .method("FailWithSource", dispidFailWithSource,
                                              [](Thermometer&, std::span<Variant>) -> Variant {
                                                  raiseError(5, "Thermometer.Probe", "probe missing");
                                              })
                                      .method("FailInside", dispidFailInside, &Thermometer::failInside)
                                      .get("Values", dispidValues, &Thermometer::values)
                                      .let("ValueSet", dispidValueSet, &Thermometer::valueSet)
                                      .property("Version", dispidVersion, &Thermometer::version,
                                                &Thermometer::setVersion);
        return table;
    }

    // Public, so that a test can compare the stored record without going through the dispatch
    // table.
    Reading reading{"T1", 20.5};

private:
    std::int16_t count() const { return count_; }
    // Clamped to 0..41, as a control's item counts are.
    void setCount(std::int16_t count) { count_ = std::clamp<std::int16_t>(count, 0, 41); }
    std::string name() const { return name_; }
    void setName(const std::string& name) { name_ = name; }
    // An argument left out arrives as an empty optional and resets the count to 0. Unlike
    // setCount, this does not clamp.
    std::int32_t reset(std::optional<std::int32_t> to) {
        count_ = static_cast<std::int16_t>(to.value_or(0));
        return count_;
    }
    // Parameters that are non-const references are outputs: their values are written back to the
    // caller's variables after the call.
    void lastError(std::int32_t& code, std::string& text) {
        code = 42;
        text = "sensor lost";
    }
    // A Variant reference takes the caller's variable without fixing its type, so an Integer 4
    // comes back as a Long 5.
    void bump(Variant& value) { value = Variant(value.toLong() + 1); }
    Ref<IDispatch> callback() const { return callback_; }
    void setCallback(Ref<IDispatch> callback) { callback_ = std::move(callback); }
    void fail(std::int32_t number) { raiseError(number); }
    // Throws something other than a VbError, to show what becomes of an exception that has no
    // error number.
    void failInside() { throw std::runtime_error("disk full"); }
    Reading values() const { return reading; }
    // The conversion raises before the assignment happens, so a value that is not this record
    // leaves the old reading in place.
    void valueSet(const Variant& record) { reading = record.toRecord<Reading>(); }
    std::string version() const { return "5.1.2"; }
    // Accepts a Variant of whatever type, so the error comes from this body and not from an
    // argument conversion.
    void setVersion(const Variant&) { raiseError(vberr::SetNotSupportedAtRuntime); }

    std::int16_t count_ = 0;
    std::string name_;
    Ref<IDispatch> callback_;
};

class DispatchTableTest : public ::testing::Test {
protected:
    // The error number a late-bound statement raised (0 when it did not fail).
    template <class F>
    static std::int32_t errorOf(F statement) {
        // Exceptions of other types are not caught, so a failure that was not turned into a
        // VbError fails the test.
        try {
            statement();
        } catch (const VbError& error) {
            return error.number();
        }
        return 0;
    }

    Ref<Thermometer> thermometer = makeObject<Thermometer>();
    // The Ref returned by query is gone after this line. The reference stays valid because the
    // member above holds the object, so that member must be declared first and not be reset.
    IDispatch& object = *thermometer.query<IDispatch>();
};

TEST_F(DispatchTableTest, PropertiesGetAndLetByDispid) {
    // Given and returned as 16 bits, so the variant read back keeps the Integer type of the
    // getter.
    letProperty(object, dispidCount, std::int16_t{12});
    const Variant count = getProperty(object, dispidCount);
    EXPECT_EQ(count.vt(), VT_I2);
    EXPECT_EQ(count.toInteger(), 12);

    letProperty(object, dispidCount, 50);
    EXPECT_EQ(getProperty(object, dispidCount).toInteger(), 41) << "the member clamps";
    letProperty(object, dispidCount, "7");
    EXPECT_EQ(getProperty(object, dispidCount).toInteger(), 7) << "arguments convert to the parameter type";

    // The name goes in as UTF-16 and toString returns UTF-8, where U+00E9 takes the two bytes C3
    // A9.
    letProperty(object, dispidName, BStr(u"Probe \u00E9"));
    EXPECT_EQ(getProperty(object, dispidName).toString(), "Probe \xC3\xA9");
}

TEST_F(DispatchTableTest, ArgumentsThatDoNotConvertFailAsTheRuntimeWould) {
    struct Case {
        const char* name;
        Variant value;
        std::int32_t error;
    };
    // The parameter is 16 bits wide and ends at 32767, so 40000 overflows during conversion,
    // before the setter could clamp it to 41.
    const Case cases[] = {
        {"too large for 16 bits", Variant(40000), vberr::Overflow},
        {"text that is no number", Variant("many"), vberr::TypeMismatch},
        {"Null", Variant::null(), 94},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(errorOf([&] { letProperty(object, dispidCount, c.value); }), c.error) << c.name;
    }
    EXPECT_EQ(getProperty(object, dispidCount).toInteger(), 0) << "a failed let stores nothing";
}

TEST_F(DispatchTableTest, OptionalArgumentsMayBeLeftOut) {
    EXPECT_EQ(callMethod(object, dispidReset, {9}).toLong(), 9);
    EXPECT_EQ(callMethod(object, dispidReset).toLong(), 0);
    // Sets the count to 9 again, so the 0 on the next line comes from the marker for a missing
    // argument and is not left over from the previous call.
    EXPECT_EQ(callMethod(object, dispidReset, {9}).toLong(), 9);
    EXPECT_EQ(callMethod(object, dispidReset, {Variant::missing()}).toLong(), 0);
}

TEST_F(DispatchTableTest, MalformedCallsAnswerTheDispatchResult) {
    struct Case {
        const char* name;
        DISPID id;
        WORD flags;
        std::vector<Variant> args;
        HRESULT result;
        std::int32_t error;  // what a late-bound statement raises for it
    };
    // A missing-argument marker still counts as an argument. An empty list for Fail is therefore a
    // wrong count, while a list with the marker has the right count but leaves out a required
    // value.
    const Case cases[] = {
        {"too many arguments", dispidReset, DISPATCH_METHOD, {1, 2}, DISP_E_BADPARAMCOUNT, 450},
        {"too few arguments", dispidFail, DISPATCH_METHOD, {}, DISP_E_BADPARAMCOUNT, 450},
        {"required argument left out", dispidFail, DISPATCH_METHOD, {Variant::missing()}, DISP_E_PARAMNOTOPTIONAL, 449},
        {"unknown member", 0x12345, DISPATCH_METHOD, {}, DISP_E_MEMBERNOTFOUND, 438},
        {"let of a read-only property", dispidValues, DISPATCH_PROPERTYPUT, {1}, DISP_E_MEMBERNOTFOUND, 438},
        {"get of a write-only property", dispidValueSet, DISPATCH_PROPERTYGET, {}, DISP_E_MEMBERNOTFOUND, 438},
    };
    // Each case runs twice: once through Invoke itself, to see the bare result code, and once
    // through the invoke helper, to see the error number made from it.
    for (const Case& c : cases) {
        // Invoke can write to its arguments and the cases are const, so both calls get a fresh
        // copy.
        std::vector<Variant> args = c.args;
        ExcepInfo info;
        EXPECT_EQ(object.Invoke(c.id, c.flags, args, nullptr, &info), c.result) << c.name;
        args = c.args;
        EXPECT_EQ(errorOf([&] { invoke(object, c.id, c.flags, args); }), c.error) << c.name;
    }
}

TEST_F(DispatchTableTest, ReferenceParametersReachTheCaller) {
    Variant args[] = {Variant(), Variant()};  // [out] parameters arrive as empty variables
    invoke(object, dispidLastError, DISPATCH_METHOD, args);
    EXPECT_EQ(args[0], Variant(42));
    EXPECT_EQ(args[1], Variant("sensor lost"));

    Variant value[] = {Variant(std::int16_t{4})};
    // The argument is a named array because the changed value comes back in it; a temporary list
    // would lose it.
    invoke(object, dispidBump, DISPATCH_METHOD, value);
    EXPECT_EQ(value[0].toLong(), 5);
}

TEST_F(DispatchTableTest, NamesAreFoundWithoutLetterCase) {
    DISPID id = 0;
    EXPECT_EQ(object.GetIDsOfNames("COUNT", &id), S_OK);
    EXPECT_EQ(id, dispidCount);
    EXPECT_EQ(object.GetIDsOfNames("valueset", &id), S_OK);
    EXPECT_EQ(id, dispidValueSet);
    EXPECT_EQ(object.GetIDsOfNames("Temperature", &id), DISP_E_UNKNOWNNAME);

    Variant three[] = {Variant(3)};
    // The name differs from the table's "Reset" in letter case. Reading Count afterwards shows
    // that the right member ran.
    CallByName(object, "reset", DISPATCH_METHOD, three);
    EXPECT_EQ(CallByName(object, "Count", DISPATCH_PROPERTYGET).toInteger(), 3);
    // An unknown name gives the same error number, 438, as an unknown DISPID does above.
    EXPECT_EQ(errorOf([&] { CallByName(object, "Temperature", DISPATCH_PROPERTYGET); }), 438);
}

TEST_F(DispatchTableTest, ErrorsCrossWithNumberSourceAndDescription) {
    try {
        // Fail raises a bare number, so the source is filled in with the table's class name and
        // the description with the standard text for that number.
        callMethod(object, dispidFail, {vberr::SetNotPermitted});
        FAIL();
    } catch (const VbError& error) {
        EXPECT_EQ(error.number(), vberr::SetNotPermitted);
        EXPECT_EQ(error.source(), "Test.Thermometer") << "the class names an error without a source";
        EXPECT_EQ(error.description(), errorDescription(vberr::SetNotPermitted));
    }
    try {
        // A source and description given by the member must cross unchanged; the class name does
        // not replace them.
        callMethod(object, dispidFailWithSource);
        FAIL();
    } catch (const VbError& error) {
        EXPECT_EQ(error.number(), 5);
        EXPECT_EQ(error.source(), "Thermometer.Probe");
        EXPECT_EQ(error.description(), "probe missing");
    }
    try {
        letProperty(object, dispidVersion, "6.0");
        FAIL();
    } catch (const VbError& error) {
        EXPECT_EQ(error.number(), vberr::SetNotSupportedAtRuntime);
    }
}

TEST_F(DispatchTableTest, OtherExceptionsBecomeAutomationErrorsWithTheirMessage) {
    Variant result;
    ExcepInfo info;
    // The exception ends inside Invoke. The result code just says that there was one, and the
    // details are in the ExcepInfo.
    EXPECT_EQ(object.Invoke(dispidFailInside, DISPATCH_METHOD, {}, &result, &info), DISP_E_EXCEPTION);
    EXPECT_EQ(info.scode, E_FAIL);
    EXPECT_EQ(info.source, "Test.Thermometer");
    EXPECT_EQ(info.description, "disk full");
    try {
        callMethod(object, dispidFailInside);
        FAIL();
    } catch (const VbError& error) {
        // The failure code itself becomes the error number, as there is no runtime error number
        // behind it.
        EXPECT_EQ(error.number(), E_FAIL);
        EXPECT_EQ(error.description(), "disk full");
    }
}

TEST_F(DispatchTableTest, ObjectPropertiesAreSetByReference) {
    // The second thermometer is held by this interface reference alone, since the Ref that made it
    // is a temporary.
    const Ref<IDispatch> other = makeObject<Thermometer>().query<IDispatch>();
    // Object references go through setProperty, which reaches the table's set entry; letProperty
    // is the call for plain values.
    setProperty(object, dispidCallback, Variant(other));
    const Variant back = getProperty(object, dispidCallback);
    EXPECT_EQ(back.vt(), VT_DISPATCH);
    EXPECT_EQ(back.toDispatch(), other);

    // Nothing is an object value without an object, so it is accepted and clears the reference.
    setProperty(object, dispidCallback, Variant::nothing());
    EXPECT_EQ(getProperty(object, dispidCallback).toDispatch(), nullptr);
    // The number 5 is no object at all, so it is refused with 424.
    EXPECT_EQ(errorOf([&] { setProperty(object, dispidCallback, Variant(5)); }), 424);
}

TEST_F(DispatchTableTest, RecordsCrossByValue) {
    const Variant values = getProperty(object, dispidValues);
    EXPECT_EQ(values.toRecord<Reading>(), (Reading{"T1", 20.5}));

    // The record is stored in the object through the let, and the line below reads it from the C++
    // member, so both directions are tested separately.
    letProperty(object, dispidValueSet, Variant::record(Reading{"T2", -3}));
    EXPECT_EQ(thermometer->reading, (Reading{"T2", -3}));

    // Text is not a record, so the conversion in valueSet raises before the reading is touched.
    EXPECT_EQ(errorOf([&] { letProperty(object, dispidValueSet, "not a record"); }), vberr::TypeMismatch);
    EXPECT_EQ(thermometer->reading, (Reading{"T2", -3})) << "a refused record changes nothing";
}

}  // namespace
}  // namespace platform
