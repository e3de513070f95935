/*
 * Drives a property bag through writing, saving as JSON and reading back, and fixes the saved text
 * itself. Plain values become JSON values, while bytes, fonts and pictures travel in objects with
 * a single tag such as $bytes. Writing compares a value with its default and stores only a
 * difference, so reading must be given the same default to restore what was left out. Errors
 * appear at three points: an object that cannot be saved fails on writing, a broken document on
 * loading, and a bad value only when it is read.
 */
#include "platform/com/PropertyBag.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ComTestSupport.h"
#include "platform/com/StdFont.h"
#include "platform/com/StdPicture.h"

namespace platform {
namespace {

using comtest::errorNumberOf;
using comtest::readData;

// A bag written, saved and read back, as a form file carries it.
PropertyBag savedAndLoaded(const PropertyBag& bag) { return PropertyBag::fromJson(bag.toJson()); }

TEST(PropertyBag, ValuesSurviveSavingAndLoading) {
    struct Case {
        const char* name;
        Variant value;
        // Differs from `value` where JSON does not keep the numeric type: Integer 41 and Byte 200
        // come back as Long, and Single 0.1 as the Double 0.1 rather than the widened
        // 0.10000000149.
        Variant expected;  // as it reads back
    };
    const std::vector<Case> cases = {
        {"Long", Variant(std::int32_t{-70000}), Variant(std::int32_t{-70000})},
        {"Integer", Variant(std::int16_t{41}), Variant(std::int32_t{41})},
        {"Byte", Variant(std::uint8_t{200}), Variant(std::int32_t{200})},
        {"Colour", Variant(static_cast<std::int32_t>(0x8000000F)), Variant(static_cast<std::int32_t>(0x8000000F))},
        {"Boolean", Variant(true), Variant(true)},
        {"Double", Variant(2.5e-7), Variant(2.5e-7)},
        {"Single", Variant(0.1f), Variant(0.1)},
        {"Text", Variant(std::string("Linha \xC3\xA9 \"quoted\"")), Variant(std::string("Linha \xC3\xA9 \"quoted\""))},
        {"EmptyText", Variant(std::string()), Variant(std::string())},
        {"Empty", Variant(), Variant()},
        {"Null", Variant::null(), Variant::null()},
        {"Nothing", Variant::nothing(), Variant::nothing()},
        {"Date", Variant::date(45000.25), Variant::date(45000.25)},
        {"Bytes", Variant(ByteArray{0, {0, 1, 2, 254, 255}}), Variant(ByteArray{0, {0, 1, 2, 254, 255}})},
        {"NoBytes", Variant(ByteArray{}), Variant(ByteArray{})},
        {"Array", Variant(VariantArray{0, {Variant(std::int32_t{1}), Variant("two")}}),
         Variant(VariantArray{0, {Variant(std::int32_t{1}), Variant("two")}})},
    };
    PropertyBag bag;
    // All cases share one bag, so their names must differ by more than letter case, or a later
    // write would replace an earlier one. No default is given, so even Empty and Nothing are
    // stored.
    for (const Case& c : cases) bag.WriteProperty(c.name, c.value);
    const PropertyBag loaded = savedAndLoaded(bag);
    for (const Case& c : cases) EXPECT_EQ(loaded.ReadProperty(c.name), c.expected) << c.name;
    // The count shows that each case kept an entry of its own, the empty values included.
    EXPECT_EQ(loaded.names().size(), cases.size());
}

TEST(PropertyBag, AValueEqualToItsDefaultIsLeftOut) {
    struct Case {
        const char* name;
        Variant value;
        Variant defaultValue;
        // Numbers compare by value across types: True counts as -1, so it is left out against -1
        // but written against 1. Text compares with case and does not match a number, and byte
        // arrays are written even when both are empty.
        bool omitted;
    };
    const std::vector<Case> cases = {
        {"same Long", Variant(std::int32_t{0}), Variant(std::int32_t{0}), true},
        {"Long against an Integer default", Variant(std::int32_t{16}), Variant(std::int16_t{16}), true},
        {"False against an Integer 0", Variant(false), Variant(std::int16_t{0}), true},
        {"True against -1", Variant(true), Variant(std::int16_t{-1}), true},
        {"True against 1", Variant(true), Variant(std::int16_t{1}), false},
        {"Single against an equal Double", Variant(8.25f), Variant(8.25), true},
        {"other number", Variant(std::int32_t{41}), Variant(std::int32_t{0}), false},
        {"same text", Variant("Continuar"), Variant("Continuar"), true},
        {"text differing in case", Variant("continuar"), Variant("Continuar"), false},
        {"empty text against Empty", Variant(std::string()), Variant(), true},
        {"text against a number", Variant("0"), Variant(std::int32_t{0}), false},
        {"Nothing against Nothing", Variant::nothing(), Variant::nothing(), true},
        {"a font against Nothing", Variant(Ref<IDispatch>(newStdFont())), Variant::nothing(), false},
        {"bytes against bytes", Variant(ByteArray{}), Variant(ByteArray{}), false},
        {"no default", Variant(std::int32_t{0}), Variant::missing(), false},
    };
    for (const Case& c : cases) {
        // A new bag for each case, as they all use the same key and an earlier value would blur
        // the answer.
        PropertyBag bag;
        bag.WriteProperty("Key", c.value, c.defaultValue);
        EXPECT_EQ(!bag.contains("Key"), c.omitted) << c.name;
        // The free function must give the same verdict as the bag, so code that calls it directly
        // can tell what would be written.
        EXPECT_EQ(propertyEqualsDefault(c.value, c.defaultValue), c.omitted) << c.name;
    }
}

TEST(PropertyBag, WritingTheDefaultAgainRemovesAnEarlierValue) {
    PropertyBag bag;
    bag.WriteProperty("NumSensors", std::int16_t{5}, std::int16_t{0});
    // Leaving the default out is not enough here: the stored 5 has to go too, or loading would
    // bring back 5 instead of 0.
    bag.WriteProperty("NumSensors", std::int16_t{0}, std::int16_t{0});
    EXPECT_FALSE(bag.contains("NumSensors"));
    EXPECT_EQ(bag.toJson(), "{}");
}

TEST(PropertyBag, ABagWithoutAKeyGivesTheDefault) {
    const PropertyBag bag = PropertyBag::fromJson(R"({"NumInputs": 28})");
    EXPECT_EQ(bag.ReadProperty("NumSensors", std::int16_t{0}).toInteger(), 0);
    EXPECT_EQ(bag.ReadProperty("NumInputs", std::int16_t{0}).toInteger(), 28);
    EXPECT_TRUE(bag.ReadProperty("Picture", Variant::nothing()).isObject());
    // Without a default an absent key raises an error instead of giving Empty, which keeps it
    // distinct from a stored Empty.
    EXPECT_EQ(errorNumberOf([&] { bag.ReadProperty("NumSensors"); }), kDataValueNotFoundError);
}

TEST(PropertyBag, NamesAreMatchedWithoutLetterCase) {
    PropertyBag bag = PropertyBag::fromJson(R"({"image": {"$bytes": "AQID"}, "_ExtentX": 847})");
    EXPECT_EQ(bag.ReadProperty("Image").toByteArray().bytes, (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_EQ(bag.ReadProperty("_extentx").toLong(), 847);
    bag.WriteProperty("IMAGE", Variant(std::int32_t{7}));
    // Overwriting under another spelling keeps the entry's place, takes the newest spelling and
    // may change the type, here from bytes to Long.
    EXPECT_EQ(bag.names(), (std::vector<std::string>{"IMAGE", "_ExtentX"}));
    EXPECT_EQ(bag.ReadProperty("image").toLong(), 7);
}

TEST(PropertyBag, SavedFormIsPlainJsonWithTaggedBinaries) {
    PropertyBag bag;
    bag.WriteProperty("NumSensors", std::int16_t{41}, std::int16_t{0});
    bag.WriteProperty("Caption", "Go");
    // False is written because the default is True; what counts is the difference from the
    // default, not whether the value is zero.
    bag.WriteProperty("Enabled", false, true);
    bag.WriteProperty("Image", ByteArray{0, {1, 2, 3}});
    EXPECT_EQ(bag.toJson(),
              R"({"NumSensors":41,"Caption":"Go","Enabled":false,"Image":{"$bytes":"AQID"}})");
    // Contents and setContents carry the whole bag as a byte array; equal JSON afterwards shows
    // that names, values and their order survived.
    const ByteArray contents = bag.Contents();
    PropertyBag copy;
    copy.setContents(contents);
    EXPECT_EQ(copy.toJson(), bag.toJson());
}

TEST(PropertyBag, MalformedDocumentsAreRefused) {
    const std::vector<std::pair<const char*, const char*>> documents = {
        {"not JSON", "{\"a\": "},
        {"not an object", "[1, 2]"},
        {"a name saved twice", R"({"Caption": 1, "caption": 2})"},
    };
    // These fail in fromJson itself. The repeated name belongs here because names ignore case, so
    // Caption and caption would claim one entry.
    for (const auto& [name, text] : documents)
        EXPECT_EQ(errorNumberOf([text = text] { PropertyBag::fromJson(text); }), vberr::InvalidPropertyValue) << name;

    // Values are checked when they are read, so the rest of the bag stays usable.
    std::vector<std::pair<const char*, const char*>> values = {
        {"base64 of a wrong length", R"({"v": {"$bytes": "abc"}})"},
        {"a character outside base64", R"({"v": {"$bytes": "ab!d"}})"},
        {"padding in the middle", R"({"v": {"$bytes": "a=bc"}})"},
        {"an unknown tag", R"({"v": {"$widget": 1}})"},
        {"two tags", R"({"v": {"$bytes": "", "$date": 1}})"},
        {"a font of no object", R"({"v": {"$font": "Arial"}})"},
        {"a font size of 0", R"({"v": {"$font": {"Size": 0}}})"},
    };
    const std::string deep = "{\"v\": " + std::string(40, '[') + std::string(40, ']') + "}";
    // The table keeps only the pointer, so `deep` must stay alive and unchanged until the loop
    // below has finished.
    values.emplace_back("arrays nested 40 deep", deep.c_str());
    for (const auto& [name, text] : values) {
        // Loading stands outside errorNumberOf because it has to succeed; only the read of "v" may
        // raise the error.
        const PropertyBag bag = PropertyBag::fromJson(text);
        EXPECT_EQ(errorNumberOf([&bag] { bag.ReadProperty("v"); }), vberr::InvalidPropertyValue) << name;
    }
    const PropertyBag badPicture = PropertyBag::fromJson(R"({"v": {"$picture": "AAECAwQF"}, "w": 1})");
    // The tag and its base64 are well formed, so the failure comes from the picture reader and
    // keeps that reader's own error number.
    EXPECT_EQ(errorNumberOf([&] { badPicture.ReadProperty("v"); }), kInvalidPictureError);
    EXPECT_EQ(badPicture.ReadProperty("w").toLong(), 1);
}

TEST(PropertyBag, ObjectsThatCannotBeSavedAreRefused) {
    // An object that knows no names and no members, and is neither a font nor a picture, leaves
    // the bag nothing to save it by.
    class Plain final : public ComObject<IDispatch> {
        HRESULT GetIDsOfNames(std::string_view, DISPID*) override { return DISP_E_UNKNOWNNAME; }
        HRESULT Invoke(DISPID, WORD, std::span<Variant>, Variant*, ExcepInfo*) override { return DISP_E_MEMBERNOTFOUND; }
    };
    PropertyBag bag;
    EXPECT_EQ(errorNumberOf([&] { bag.WriteProperty("Other", Variant(Ref<IDispatch>(makeObject<Plain>()))); }),
              vberr::InvalidPropertyValue);
    // The refusal comes during the write, before toJson, and must not leave an entry behind.
    EXPECT_TRUE(bag.empty());
}

TEST(PropertyBag, FontsAreSavedByValue) {
    FontDescription d;
    d.name = "Arial";
    d.size = 6.75;
    d.weight = 700;
    d.italic = true;
    const Ref<IFontDisp> font = newStdFont(d);
    PropertyBag bag;
    bag.WriteProperty("Font", Variant(Ref<IDispatch>(font)));
    const Ref<IFontDisp> read = savedAndLoaded(bag).ReadProperty("Font").toUnknown().query<IFontDisp>();
    ASSERT_TRUE(read);
    // A different object with equal contents: the loaded font is a new one, so later changes to
    // either do not reach the other.
    EXPECT_NE(read.get(), font.get());
    EXPECT_TRUE(read->IsEqual(*font));
    EXPECT_TRUE(read->Bold());
}

TEST(PropertyBag, PicturesAreSavedAsTheirFileBytes) {
    const std::vector<std::uint8_t> ico = readData("icon32.ico");
    const Ref<IPictureDisp> picture = pictureFromBytes(ico);
    PropertyBag bag;
    bag.WriteProperty("Picture", Variant(Ref<IDispatch>(picture)), Variant::nothing());
    // An empty picture is still an object, so it differs from the default Nothing, is written, and
    // comes back as a picture of type PICTYPE_NONE.
    bag.WriteProperty("Empty", Variant(Ref<IDispatch>(emptyPicture())), Variant::nothing());
    const PropertyBag loaded = savedAndLoaded(bag);
    const Ref<IPictureDisp> read = loaded.ReadProperty("Picture").toUnknown().query<IPictureDisp>();
    ASSERT_TRUE(read);
    EXPECT_EQ(read->Type(), PICTYPE_ICON);
    EXPECT_EQ(read->Width(), 847);
    // The bytes must match the original file exactly, so saving may not encode the picture anew.
    EXPECT_EQ(read->fileBytes(), ico);
    const Ref<IPictureDisp> empty = loaded.ReadProperty("Empty").toUnknown().query<IPictureDisp>();
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->Type(), PICTYPE_NONE);
}

}  // namespace
}  // namespace platform
