/*
 * Tests the type information that dispatch tables and a library description yield together.
 * Kettle's table gives the members of IKettle, while kitchenLibrary() adds the class, the events,
 * the enumerations and the record around them. The two refer to each other: building the library
 * reads Kettle::dispatchTable(), and that table is handed the function kitchenLibrary rather than
 * its result, since calling it there would re-enter the table's own initialisation. Both are
 * function-local statics, so the tests share one library and may compare TypeInfo pointers for
 * identity. PlainKettle is the contrast, an object whose table has no library to lead to.
 */
#include "platform/com/TypeInfo.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>

#include "platform/com/ComModule.h"
#include "platform/com/DispatchTable.h"
#include "platform/com/StdFont.h"
#include "platform/com/StdPicture.h"

namespace platform {
namespace {

constexpr Guid libidKitchen = "{0B1E0009-0000-4000-8000-000000000001}"_guid;
constexpr CLSID clsidKettle = "{0B1E0009-0000-4000-8000-000000000002}"_guid;
constexpr IID iidIKettle = "{0B1E0009-0000-4000-8000-000000000003}"_guid;
constexpr IID iidIKettleEvents = "{0B1E0009-0000-4000-8000-000000000004}"_guid;
constexpr Guid guidHeatLevel = "{0B1E0009-0000-4000-8000-000000000005}"_guid;

struct Brew {
    // The part after the dot is the one that matters to the type description: a getter returning
    // this struct is expected to have the type "Brew", the name under which the library declares
    // the record.
    static constexpr std::string_view recordName = "Kitchen.Brew";
    std::string tea;
    double minutes = 0;
};

class IKettle : public IDispatch {
public:
    static constexpr IID iid = iidIKettle;
    using Base = IDispatch;
};

// Declared ahead because Kettle's table takes the function's address, while its definition needs
// the complete Kettle class.
const TypeLibrary& kitchenLibrary();

// DISPID as the underlying type lets the negative id and the large ones share one enum, and lets
// an enumerator be passed straight to the findFunc overload that takes an id.
enum : DISPID {
    dispidLevel = 0x68030001,
    dispidLabel = 0x68030002,
    dispidBoil = 0x60030003,
    dispidPour = 0x60030004,
    dispidFont = -512,
    dispidPicture = 0x68030005,
    dispidColor = 0x68030006,
    dispidLastBrew = 0x68030007,
    dispidSerial = 0x68030008,
};

class Kettle final : public DispatchObject<Kettle, IKettle> {
public:
    static const DispatchTable<Kettle>& dispatchTable() {
        // The notes (as, help, params, hidden) belong to the member named just before them, so
        // their place in the chain matters. A type note covers the member's other accessors too:
        // as("OLE_COLOR") follows the let of Color, yet the tests expect that type on its get as
        // well.
        static const auto table =
            DispatchTable<Kettle>("Kitchen.Kettle", &kitchenLibrary)
                .property("Level", dispidLevel, &Kettle::level, &Kettle::setLevel)
                .as("HeatLevel")
                .help("Returns/sets how hot the water gets.")
                .get("Label", dispidLabel, &Kettle::label)
                .method("Boil", dispidBoil, &Kettle::boil)
                .params({{"Seconds"}, {"Level", "HeatLevel", std::int32_t{2}}})
                .method("Pour", dispidPour, &Kettle::pour)
                .params({{"Cups"}, {"Spilled"}})
                .get("Font", dispidFont, &Kettle::font)
                .set("Font", dispidFont, &Kettle::setFont)
                .get("Picture", dispidPicture, &Kettle::picture)
                .get("Color", dispidColor, [](Kettle&, std::span<Variant>) { return Variant(std::int32_t{0}); })
                .let("Color", dispidColor, [](Kettle&, std::span<Variant>) { return Variant(); })
                .as("OLE_COLOR")
                .get("LastBrew", dispidLastBrew, &Kettle::lastBrew)
                .get("Serial", dispidSerial, &Kettle::serial)
                .hidden()
                // The label gains a let later in the table: it joins its get.
                .let("Label", dispidLabel, &Kettle::setLabel);
        return table;
    }

private:
    std::int32_t level() const { return level_; }
    void setLevel(std::int32_t value) { level_ = value; }
    std::string label() const { return label_; }
    void setLabel(const std::string& value) { label_ = value; }
    // The signature supplies what the params note leaves out: int16_t becomes Integer and
    // std::optional makes the second argument optional. The note overrides the type Long with
    // HeatLevel and adds the default 2.
    bool boil(std::int16_t, std::optional<std::int32_t>) { return true; }
    // The reference parameter is the point here: float& must be described as a Single passed by
    // reference, uint8_t as a Byte passed by value.
    void pour(std::uint8_t, float&) {}
    // The accessors below return empty or fixed values because the tests read only their
    // signatures, through the table.
    Ref<IFontDisp> font() const { return {}; }
    void setFont(Ref<IFontDisp>) {}
    Ref<IPictureDisp> picture() const { return {}; }
    Brew lastBrew() const { return {}; }
    double serial() const { return 7; }

    std::int32_t level_ = 0;
    std::string label_;
};

// A class whose table names no type library.
class IPlainKettle : public IDispatch {
public:
    static constexpr IID iid = "{0B1E0009-0000-4000-8000-000000000010}"_guid;
    using Base = IDispatch;
};
class PlainKettle final : public DispatchObject<PlainKettle, IPlainKettle> {
public:
    static const DispatchTable<PlainKettle>& dispatchTable() {
        // Built without a library function, which is the only difference from Kettle's table that
        // the tests rely on.
        static const auto table = DispatchTable<PlainKettle>("Kitchen.PlainKettle").get("Level", 1, &PlainKettle::level);
        return table;
    }

private:
    std::int32_t level() const { return 1; }
};

const TypeLibrary& kitchenLibrary() {
    // The coclass names IKettle and IKettleEvents before either is declared, so the names can be
    // resolved only when the TypeLibrary is made from the finished builder. IKettle carries no
    // flags and still becomes the default interface; the event interface has to say FDEFAULT and
    // FSOURCE itself.
    static const TypeLibrary library(
        TypeLibraryBuilder("Kitchen", libidKitchen, 1, 2, "Kitchen appliances for tests", 0x409)
            .coclass("Kettle", clsidKettle, "Kettle Object",
                     {{"IKettle"}, {"IKettleEvents", IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE}})
            .dispatchInterface("IKettle", iidIKettle, "Dispatch interface for Kettle Object", Kettle::dispatchTable(),
                               TYPEFLAG_FDUAL | TYPEFLAG_FHIDDEN)
            .eventInterface("IKettleEvents", iidIKettleEvents, "Events interface for Kettle Object",
                            {{"Boiled", 1, {}, "Occurs when the water boils."},
                             {"Overflow", 2, {byRef("Cancel", "Boolean"), byVal("Cups", "Integer")}}})
            .enumeration("HeatLevel", guidHeatLevel, "How hot",
                         {{"Warm", 0}, {"Hot Water", 1, "Just below boiling"}, {"Boiling", 2}})
            .enumeration("Unnamed", {{"First", 5}, {"Again", 5}})
            .record("Brew", std::nullopt, {}, {{"tea", "String"}, {"minutes", "Double"}}));
    return library;
}

// One expected accessor; a property with a get and a let takes two of these rows.
struct Access {
    const char* name;
    INVOKEKIND kind;
    DISPID id;
};

TEST(TypeInfoTest, AnInterfaceListsItsTableInOrderWithEachMembersKindsTogether) {
    const TypeInfo* iface = kitchenLibrary().find("IKettle");
    ASSERT_NE(iface, nullptr);
    // Label's let is the last entry of the table but is expected second in its pair, directly
    // after its get. Font's second row is PROPERTYPUTREF because the table registers it with set,
    // whereas let and property give PROPERTYPUT.
    const Access expected[] = {
        {"Level", INVOKE_PROPERTYGET, dispidLevel},     {"Level", INVOKE_PROPERTYPUT, dispidLevel},
        {"Label", INVOKE_PROPERTYGET, dispidLabel},     {"Label", INVOKE_PROPERTYPUT, dispidLabel},
        {"Boil", INVOKE_FUNC, dispidBoil},              {"Pour", INVOKE_FUNC, dispidPour},
        {"Font", INVOKE_PROPERTYGET, dispidFont},       {"Font", INVOKE_PROPERTYPUTREF, dispidFont},
        {"Picture", INVOKE_PROPERTYGET, dispidPicture}, {"Color", INVOKE_PROPERTYGET, dispidColor},
        {"Color", INVOKE_PROPERTYPUT, dispidColor},     {"LastBrew", INVOKE_PROPERTYGET, dispidLastBrew},
        {"Serial", INVOKE_PROPERTYGET, dispidSerial},
    };
    // Fatal on a mismatch, since the loop below indexes funcs() by the length of the expected
    // list.
    ASSERT_EQ(iface->funcs().size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(iface->funcs()[i].name, expected[i].name);
        EXPECT_EQ(iface->funcs()[i].invkind, expected[i].kind);
        EXPECT_EQ(iface->funcs()[i].memid, expected[i].id);
    }
    EXPECT_EQ(iface->kind(), TKIND_DISPATCH);
    EXPECT_EQ(iface->guid(), iidIKettle);
    // The library was described with FDUAL and FHIDDEN only; FDISPATCHABLE is added for a dispatch
    // interface.
    EXPECT_EQ(iface->flags(), TYPEFLAG_FDUAL | TYPEFLAG_FHIDDEN | TYPEFLAG_FDISPATCHABLE);
}

TEST(TypeInfoTest, TypesComeFromTheSignaturesAndTheNotes) {
    const TypeInfo& iface = *kitchenLibrary().find("IKettle");
    struct Case {
        const char* name;
        INVOKEKIND kind;
        const char* type;
    } cases[] = {
        {"Level", INVOKE_PROPERTYGET, "HeatLevel"},   // noted: an enumeration
        {"Level", INVOKE_PROPERTYPUT, "HeatLevel"},   // the note covers the let as well
        {"Label", INVOKE_PROPERTYPUT, "String"},      // a const reference is a value
        {"Boil", INVOKE_FUNC, "Boolean"},
        {"Pour", INVOKE_FUNC, ""},                    // no result
        {"Font", INVOKE_PROPERTYGET, "Font"},
        {"Font", INVOKE_PROPERTYPUTREF, "Font"},
        {"Picture", INVOKE_PROPERTYGET, "Picture"},
        {"Color", INVOKE_PROPERTYGET, "OLE_COLOR"},   // a raw handler says nothing; the note does
        {"Color", INVOKE_PROPERTYPUT, "OLE_COLOR"},
        {"LastBrew", INVOKE_PROPERTYGET, "Brew"},     // a record by its own name
        {"Serial", INVOKE_PROPERTYGET, "Double"},
    };
    for (const Case& c : cases) {
        // Names repeat across kinds, so the trace needs both to tell which row failed.
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.kind));
        const FuncDesc* f = iface.findFunc(c.name, c.kind);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->type, c.type);
    }
    // The lookup ignores case, and the help given once after property() is found on the let too.
    EXPECT_EQ(iface.findFunc("level", INVOKE_PROPERTYPUT)->help, "Returns/sets how hot the water gets.");
    EXPECT_TRUE(iface.findFunc("Serial", INVOKE_PROPERTYGET)->hidden());
    EXPECT_FALSE(iface.findFunc("LastBrew", INVOKE_PROPERTYGET)->hidden());
    // Picture has only a get, so asking for its put must give null rather than fall back to the
    // accessor of another kind.
    EXPECT_EQ(iface.findFunc(dispidPicture, INVOKE_PROPERTYPUT), nullptr);
    EXPECT_TRUE(iface.findFunc("Level", INVOKE_PROPERTYGET)->params.empty());
}

TEST(TypeInfoTest, ParametersTellByReferenceOptionalAndDefaults) {
    const TypeInfo& iface = *kitchenLibrary().find("IKettle");
    const FuncDesc& boil = *iface.findFunc("Boil", INVOKE_FUNC);
    ASSERT_EQ(boil.params.size(), 2u);
    EXPECT_EQ(boil.params[0].name, "Seconds");
    EXPECT_EQ(boil.params[0].type, "Integer");
    // Compared for equality, not by mask: a plain argument carries FIN and neither the optional
    // nor the default flag.
    EXPECT_EQ(boil.params[0].flags, PARAMFLAG_FIN);
    EXPECT_EQ(boil.params[1].name, "Level");
    EXPECT_EQ(boil.params[1].type, "HeatLevel");
    EXPECT_TRUE(boil.params[1].optional());
    // Masked, because this parameter carries other flags beside the default one.
    EXPECT_EQ(boil.params[1].flags & PARAMFLAG_FHASDEFAULT, PARAMFLAG_FHASDEFAULT);
    EXPECT_EQ(boil.params[1].defaultValue.toLong(), 2);

    const FuncDesc& pour = *iface.findFunc("Pour", INVOKE_FUNC);
    ASSERT_EQ(pour.params.size(), 2u);
    EXPECT_EQ(pour.params[0].type, "Byte");
    EXPECT_FALSE(pour.params[0].byRef());
    EXPECT_EQ(pour.params[1].name, "Spilled");
    EXPECT_EQ(pour.params[1].type, "Single");
    EXPECT_TRUE(pour.params[1].byRef());
}

TEST(TypeInfoTest, AnObjectLeadsToItsInterfaceAndFromThereToTheWholeLibrary) {
    const auto kettle = makeObject<Kettle>();
    // Starts at 9 so that the 1 expected below can only have been written by the call.
    UINT count = 9;
    ASSERT_EQ(kettle->GetTypeInfoCount(&count), S_OK);
    EXPECT_EQ(count, 1u);
    const TypeInfo* info = typeInfoOf(*kettle);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->name(), "IKettle");
    const TypeInfo* none = nullptr;
    // One type info means that 0 is the only valid index, so 1 is already out of range.
    EXPECT_EQ(kettle->GetTypeInfo(1, 0, &none), DISP_E_BADINDEX);

    const TypeLibrary& library = info->containingLibrary();
    EXPECT_EQ(library.name(), "Kitchen");
    EXPECT_EQ(library.help(), "Kitchen appliances for tests");
    EXPECT_EQ(library.libid(), libidKitchen);
    EXPECT_EQ(library.majorVersion(), 1);
    EXPECT_EQ(library.minorVersion(), 2);
    EXPECT_EQ(library.lcid(), 0x409u);

    // Goes from the interface back to the coclass that lists it, the step a caller needs when it
    // holds nothing but an object.
    const TypeInfo* kettleClass = library.classOf(*info);
    ASSERT_NE(kettleClass, nullptr);
    EXPECT_EQ(kettleClass->name(), "Kettle");
    EXPECT_EQ(kettleClass->help(), "Kettle Object");
    EXPECT_EQ(kettleClass->guid(), clsidKettle);
    // Pointer identity, not equal content: the class leads back to the very TypeInfo the object
    // gave.
    EXPECT_EQ(kettleClass->defaultInterface(), info);
    // The argument true asks for the default source interface, the one whose events the class
    // raises, instead of the one it implements.
    const TypeInfo* events = kettleClass->defaultInterface(true);
    ASSERT_NE(events, nullptr);
    EXPECT_EQ(events->guid(), iidIKettleEvents);
    ASSERT_EQ(events->funcs().size(), 2u);
    EXPECT_EQ(events->funcs()[0].help, "Occurs when the water boils.");
    const FuncDesc& overflow = events->funcs()[1];
    EXPECT_EQ(overflow.memid, 2);
    ASSERT_EQ(overflow.params.size(), 2u);
    EXPECT_TRUE(overflow.params[0].byRef());
    EXPECT_FALSE(overflow.params[1].byRef());

    std::vector<std::string> kinds;
    for (std::size_t i = 0; i < library.typeInfoCount(); ++i) kinds.push_back(library.typeInfo(i).name());
    // Types keep the order in which the builder received them, across all kinds.
    EXPECT_EQ(kinds, (std::vector<std::string>{"Kettle", "IKettle", "IKettleEvents", "HeatLevel", "Unnamed", "Brew"}));
    EXPECT_EQ(library.typesOfKind(TKIND_ENUM).size(), 2u);
    // The guid and the name in another case reach the same entry.
    EXPECT_EQ(library.find(guidHeatLevel), library.find("heatlevel"));
    EXPECT_EQ(library.find(Guid{}), nullptr);  // types without identity are not found by it
}

TEST(TypeInfoTest, EnumerationsGiveTheirPublishedNamesForValues) {
    const TypeInfo& heat = *kitchenLibrary().find("HeatLevel");
    ASSERT_EQ(heat.vars().size(), 3u);
    EXPECT_EQ(heat.findValue(1)->name, "Hot Water");
    EXPECT_EQ(heat.findValue(1)->help, "Just below boiling");
    // Names of values are matched without regard to case, as type names are.
    EXPECT_EQ(heat.findVar("hot water")->value, 1);
    // The values are 0, 1 and 2, so 3 is the first without a name and gives null.
    EXPECT_EQ(heat.findValue(3), nullptr);
    // Two names for one value: the first one answers.
    EXPECT_EQ(kitchenLibrary().find("Unnamed")->findValue(5)->name, "First");
    const TypeInfo& brew = *kitchenLibrary().find("Brew");
    EXPECT_EQ(brew.kind(), TKIND_RECORD);
    EXPECT_EQ(brew.findVar("minutes")->type, "Double");
    // The record's fields are vars too, but a search by value must not take the first of them for
    // the value 0.
    EXPECT_EQ(brew.findValue(0), nullptr);  // a record has no values
}

TEST(TypeInfoTest, AnObjectWhoseTableNamesNoLibraryPublishesNothing) {
    const auto plain = makeObject<PlainKettle>();
    UINT count = 9;
    ASSERT_EQ(plain->GetTypeInfoCount(&count), S_OK);
    EXPECT_EQ(count, 0u);
    // Starts at a real TypeInfo so that the null expected below shows the failing call clearing
    // its output.
    const TypeInfo* info = &*kitchenLibrary().find("Kettle");
    EXPECT_EQ(plain->GetTypeInfo(0, 0, &info), DISP_E_BADINDEX);
    EXPECT_EQ(info, nullptr);
    EXPECT_EQ(typeInfoOf(*plain), nullptr);
    // The description of its table is there all the same.
    ASSERT_EQ(PlainKettle::dispatchTable().funcs().size(), 1u);
    EXPECT_EQ(PlainKettle::dispatchTable().funcs()[0].type, "Long");
}

TEST(TypeInfoTest, ALoadedLibrarysTypeLibraryIsFoundByIdentityAndVersion) {
    const TypeLibrary* found = nullptr;
    // No module exists yet: having the library in the process is not enough for it to be found.
    EXPECT_EQ(LoadRegTypeLib(libidKitchen, 1, 0, 0, &found), TYPE_E_LIBNOTREGISTERED);
    EXPECT_EQ(found, nullptr);
    {
        // The registration lasts as long as this object, hence the inner scope and the repeated
        // failing lookup after it.
        ComModule module({}, "1.2", libidKitchen.toString(), &kitchenLibrary);
        struct Case {
            WORD major, minor;
            HRESULT result;
        } cases[] = {{1, 0, S_OK}, {1, 2, S_OK}, {1, 3, TYPE_E_LIBNOTREGISTERED}, {2, 0, TYPE_E_LIBNOTREGISTERED}};
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(c.major) + "." + std::to_string(c.minor));
            EXPECT_EQ(LoadRegTypeLib(libidKitchen, c.major, c.minor, 0, &found), c.result);
            // The row for 1.3 follows a success, so found still holds the library when that call
            // starts and the null proves it is reset on failure.
            EXPECT_EQ(found, c.result == S_OK ? &kitchenLibrary() : nullptr);
        }
        // This guid belongs to an enumeration inside the library; only the library's own id
        // counts.
        EXPECT_EQ(LoadRegTypeLib(guidHeatLevel, 1, 0, 0, &found), TYPE_E_LIBNOTREGISTERED);
        EXPECT_EQ(LoadRegTypeLib(libidKitchen, 1, 0, 0, nullptr), E_POINTER);
    }
    // Unloaded with its module.
    EXPECT_EQ(LoadRegTypeLib(libidKitchen, 1, 0, 0, &found), TYPE_E_LIBNOTREGISTERED);
}

TEST(TypeInfoTest, MistakesInADescriptionAreFoundWhenItIsBuilt) {
    // IMissing is listed without flags and is therefore a default interface, which has to be in
    // the library. The error comes when the TypeLibrary is made, as the builder alone cannot know
    // what will still be added.
    EXPECT_THROW(TypeLibrary(TypeLibraryBuilder("Broken", libidKitchen, 1, 0, {})
                                 .coclass("Kettle", clsidKettle, {}, {{"IMissing"}})),
                 std::logic_error);
    // An interface the class has beside its default ones may come from elsewhere.
    const TypeLibrary withSafety(TypeLibraryBuilder("Safe", libidKitchen, 1, 0, {})
                                     .coclass("Kettle", clsidKettle, {}, {{"IObjectSafety", 0}}));
    // The flags 0 are what allow the unknown name above, and they also leave the class without a
    // default interface.
    EXPECT_EQ(withSafety.find("Kettle")->defaultInterface(), nullptr);
    // Here the builder itself throws, without any TypeLibrary being made: "Twice" and "twice" are
    // the same name because lookups ignore case.
    EXPECT_THROW(TypeLibraryBuilder("Broken", libidKitchen, 1, 0, {})
                     .enumeration("Twice", {{"A", 0}})
                     .enumeration("twice", {{"B", 1}}),
                 std::logic_error);
    // A note needs a member to attach to, so one at the head of the chain is refused.
    EXPECT_THROW(DispatchTable<PlainKettle>("Kitchen.Broken").help("a note with no member before it"), std::logic_error);
}

}  // namespace
}  // namespace platform
