// The type library as a late-bound host reads it from a button on a form: every member of
// _Plexel in interface order with its DISPID, kinds of access and type, the events of __Plexel
// with their arguments, and the enumerations with the names property browsers show.
#include <gtest/gtest.h>

#include "buttoncontrol/tests/ButtonFixture.h"
#include "platform/com/TypeInfo.h"
#include "platform/com/tests/PublishedMembers.h"

namespace plexor {
namespace {

using platform::FuncDesc;
using platform::TypeInfo;

using Member = platform::testing::PublishedMember;

// _Plexel as the library publishes it.
constexpr Member kMembers[] = {
    {"BackColor", 0x68030033, "gl", "OLE_COLOR"},
    {"ForeColor", 0x68030032, "gl", "OLE_COLOR"},
    {"Enabled", 0x68030031, "gl", "Boolean"},
    {"Font", -512, "gs", "Font"},
    {"Refresh", 0x60030034, "m", ""},
    {"Appearance", 0x68030030, "gl", "ecAppearance"},
    {"DefaultThemes", 0x6803002F, "gl", "ecAppearanceThemesDefault"},
    {"hwnd", 0x6803002E, "g", "Long"},
    {"MaskColor", 0x6803002D, "gl", "OLE_COLOR"},
    {"MouseIcon", 0x6803002C, "gs", "Picture"},
    {"MousePointer", 0x6803002B, "gl", "Integer"},
    {"Picture", 0x6803002A, "gs", "Picture"},
    {"RightToLeft", 0x68030029, "gl", "Boolean"},
    {"AppearanceMode", 0x68030028, "gl", "ecAppearanceMode"},
    {"AppearanceThemes", 0x68030027, "gl", "ecAppearanceThemes"},
    {"BackColorDown", 0x68030026, "gl", "OLE_COLOR"},
    {"BackColorOver", 0x68030025, "gl", "OLE_COLOR"},
    {"BackColorFocus", 0x68030024, "gl", "OLE_COLOR"},
    {"BackColorDisabled", 0x68030023, "gl", "OLE_COLOR"},
    {"BorderColor", 0x68030022, "gl", "OLE_COLOR"},
    {"BorderDrawEvent", 0x68030021, "gl", "ecEvents"},
    {"BorderWidth", 0x68030020, "gl", "Integer"},
    {"TransparentColor", 0x6803001F, "gl", "OLE_COLOR"},
    {"Caption", 0x6803001E, "gl", "String"},
    {"CaptionAlignment", 0x6803001D, "gl", "ecAlignment"},
    {"CaptionEffect", 0x6803001C, "gl", "ecCaptionEffect"},
    {"CaptionEffectEvent", 0x6803001B, "gl", "ecEvents"},
    {"CaptionOffsetX", 0x6803001A, "gl", "Integer"},
    {"CaptionOffsetY", 0x68030019, "gl", "Integer"},
    {"CaptionPosition", 0x68030018, "gl", "ecCaptionPos"},
    {"Depth", 0x68030017, "gl", "Integer"},
    {"DepthMode", 0x68030016, "gl", "ecDepthMode"},
    {"DepthEvent", 0x68030015, "gl", "ecEvents"},
    {"DropDownWidth", 0x68030014, "gl", "Long"},
    {"ForeColorDisabled", 0x68030013, "gl", "OLE_COLOR"},
    {"ForeColorOver", 0x68030012, "gl", "OLE_COLOR"},
    {"ForeColorFocus", 0x68030011, "gl", "OLE_COLOR"},
    {"ForeColorDown", 0x68030010, "gl", "OLE_COLOR"},
    {"PictureAlignment", 0x6803000F, "gl", "ecAlignment"},
    {"PictureDisabled", 0x6803000E, "gs", "Picture"},
    {"PictureDown", 0x6803000D, "gs", "Picture"},
    {"PictureFocus", 0x6803000C, "gs", "Picture"},
    {"PictureOffsetX", 0x6803000B, "gl", "Integer"},
    {"PictureOffsetY", 0x6803000A, "gl", "Integer"},
    {"PictureStretch", 0x68030009, "gl", "Boolean"},
    {"PictureOver", 0x68030008, "gs", "Picture"},
    {"PictureDisabledEffect", 0x68030007, "gl", "ecPictureEffect"},
    {"PictureFocusEffect", 0x68030006, "gl", "ecPictureEffect"},
    {"PictureDownEffect", 0x68030005, "gl", "ecPictureEffect"},
    {"PictureOverEffect", 0x68030004, "gl", "ecPictureEffect"},
    {"DropDownPicture", 0x68030003, "gs", "Picture"},
    {"ShowFocus", 0x68030002, "gl", "Boolean"},
    {"ToggleValue", 0x68030001, "gl", "Boolean"},
    {"Version", 0x68030000, "gl", "String"},
    {"ToolTipBackColor", 0x68030039, "gl", "OLE_COLOR"},
    {"ToolTipForeColor", 0x68030038, "gl", "OLE_COLOR"},
    {"ToolTipTitle", 0x68030037, "gl", "String"},
    {"ToolTipStyle", 0x68030036, "gl", "ecToolTipStyle"},
    {"ToolTipIcon", 0x68030035, "gl", "ecToolTipIcon"},
    {"OLEDropMode", 0x68030041, "gl", "Integer"},
    {"OLEDrag", 0x60030051, "m", ""},
    {"OLEDragMode", 0x68030040, "gl", "Integer"},
    {"Value", 0x6803003F, "gl", "Boolean"},
    {"GradientType", 0x6803003E, "gl", "ecGradientType"},
    {"TextFadeToColor", 0x6803003D, "gl", "OLE_COLOR"},
    {"TextFadeCycle", 0x6803003C, "gl", "Integer"},
    {"TextFadeEvents", 0x6803003B, "gl", "ecEvents"},
    {"TextFadeSpeed", 0x6803003A, "gl", "Integer"},
    {"TextFade_Start", 0x60030089, "m", ""},
    {"TextFade_Stop", 0x6003008A, "m", ""},
};

// Checks the type information a live button publishes against tables written out in the tests.
// Each test gets its starting point from plexel(), which loads the form and returns the
// description of the button's interface; the library, its class, events, record and enumerations
// are then reached through containingLibrary(). Lists are compared in order as well as in content,
// so a moved entry fails just as a missing one does. The last test also sets a property on the
// button and looks up the value it reads back in the published enumeration.
class PlexorTypeLibrary : public testing::ButtonTest {
protected:
    // Hands out a reference, so a missing description cannot be passed on as null. It throws
    // because the ASSERT macros work only in functions returning void; the exception ends the
    // calling test as a failure.
    const TypeInfo& plexel() {
        // The form is loaded before its button is asked for its object, so a test needs no loading
        // step of its own as long as it calls plexel() first.
        load();
        const TypeInfo* info = platform::typeInfoOf(form.cmdOk.object());
        if (info == nullptr) throw std::runtime_error("the button publishes no type information");
        return *info;
    }
};

// Reads the interface's own description only and needs no event or class data. The function list
// is compared in one piece, then two passes over the same functions check the hidden flag and the
// enumeration types.
TEST_F(PlexorTypeLibrary, TheButtonListsEveryMemberInInterfaceOrderWithItsType) {
    const TypeInfo& iface = plexel();
    EXPECT_EQ(iface.name(), "_Plexel");
    EXPECT_EQ(iface.guid(), _Plexel::iid);
    // The mask keeps just these three bits and compares them with the full set, so each of them
    // must be on while other flags the interface may carry do not matter.
    EXPECT_EQ(iface.flags() & (TYPEFLAG_FDUAL | TYPEFLAG_FHIDDEN | TYPEFLAG_FNONEXTENSIBLE),
              TYPEFLAG_FDUAL | TYPEFLAG_FHIDDEN | TYPEFLAG_FNONEXTENSIBLE);
    // Both sides are whole lists built by the shared test helpers, so a changed DISPID, access
    // kind or type, an extra member or a different order fails here. A new member therefore needs
    // its row in kMembers at the position where the interface has it.
    EXPECT_EQ(platform::testing::listedFunctions(iface), platform::testing::publishedFunctions(kMembers));
    // Hidden from property browsers: the transparent colour only.
    for (const FuncDesc& f : iface.funcs()) EXPECT_EQ(f.hidden(), f.name == "TransparentColor") << f.name;
    // Every enumeration a member names is in the library.
    for (const FuncDesc& f : iface.funcs())
        if (f.type.starts_with("ec")) {
            // Only types whose name begins with lower-case "ec" are looked up: "ecAppearance" must
            // be found, while "OLE_COLOR" or "Boolean" is passed over. EXPECT lets the loop go on,
            // so one run names every type that is absent.
            EXPECT_NE(iface.containingLibrary().find(f.type), nullptr) << f.type;
        }
}

// Works from the library down: its identity first, then the class with its interfaces, then the
// event interface reached from the class, and finally the RECT record.
TEST_F(PlexorTypeLibrary, TheLibraryNamesItsClassEventsAndVersion) {
    const platform::TypeLibrary& library = plexel().containingLibrary();
    EXPECT_EQ(library.name(), "Plexor");
    EXPECT_EQ(library.libid(), *platform::Guid::parse(kTypeLibraryId));
    EXPECT_EQ(library.majorVersion(), 2);
    EXPECT_EQ(library.minorVersion(), 2);
    // 0x409 is the Windows locale identifier for English (United States).
    EXPECT_EQ(library.lcid(), 0x409u);

    // The class is looked up by its published name. The ASSERT on the next line has to stop the
    // test on null, because the checks after it dereference the pointer.
    const TypeInfo* button = library.find("Plexel");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->kind(), TKIND_COCLASS);
    EXPECT_EQ(button->guid(), kPlexelClsid);
    // The names are gathered in the order in which the class lists its interfaces, so the
    // comparison below fixes that order too, with the event interface last.
    std::vector<std::string> interfaces;
    for (const platform::ImplTypeDesc& impl : button->implTypes()) interfaces.push_back(impl.name);
    EXPECT_EQ(interfaces, (std::vector<std::string>{"_Plexel", "IObjectSafety", "__Plexel"}));
    // This compares pointers: the default interface must be the very TypeInfo object the library
    // returns for that name, not merely one with equal contents.
    EXPECT_EQ(button->defaultInterface(), library.find("_Plexel"));

    // With true the call yields the default event interface, as the identifier check below
    // confirms; without an argument, as above, it yields the interface for properties and methods.
    const TypeInfo* events = button->defaultInterface(true);
    ASSERT_NE(events, nullptr);
    EXPECT_EQ(events->guid(), __Plexel::iid);
    // Rows follow the order of the event interface, not the DISPIDs: OLEDragOver with 12 comes
    // first and Click with 1 only seventh. An event without arguments has an empty text in args.
    struct Event {
        const char* name;
        DISPID id;
        const char* args;  // name:type, all by reference
    } expected[] = {
        {"OLEDragOver", 12, "Data:DataObject Effect:Long Button:Integer Shift:Integer X:Single Y:Single State:Integer"},
        {"OLEDragDrop", 13, "Data:DataObject Effect:Long Button:Integer Shift:Integer X:Single Y:Single"},
        {"OLEGiveFeedback", 14, "Effect:Long DefaultCursors:Boolean"},
        {"OLEStartDrag", 15, "Data:DataObject AllowedEffects:Long"},
        {"OLESetData", 16, "Data:DataObject DataFormat:Integer"},
        {"OLECompleteDrag", 17, "Effect:Long"},
        {"Click", 1, ""},
        {"DblClick", 2, ""},
        {"KeyDown", 3, "KeyCode:Integer Shift:Integer"},
        {"KeyPress", 4, "KeyAscii:Integer"},
        {"KeyUp", 5, "KeyCode:Integer Shift:Integer"},
        {"MouseDown", 6, "Button:Integer Shift:Integer X:Single Y:Single"},
        {"MouseMove", 7, "Button:Integer Shift:Integer X:Single Y:Single"},
        {"MouseUp", 8, "Button:Integer Shift:Integer X:Single Y:Single"},
        {"MouseOver", 9, ""},
        {"MouseOut", 10, ""},
        {"DropDownClick", 11, ""},
        {"TextFadeEnd", 18, ""},
    };
    // The sizes must agree before the loop, which uses one index for both lists; with fewer
    // published events it would read past the end of funcs().
    ASSERT_EQ(events->funcs().size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const FuncDesc& e = events->funcs()[i];
        // Adds the event's name to each failure reported in this pass, since the checks below show
        // only the differing values.
        SCOPED_TRACE(e.name);
        EXPECT_EQ(e.name, expected[i].name);
        EXPECT_EQ(e.memid, expected[i].id);
        std::string args;
        for (const platform::ParamDesc& p : e.params) {
            // Joins the arguments into the form used in the table, with a space only before the
            // second and later ones. For OLEGiveFeedback the text grows from "Effect:Long" to
            // "Effect:Long DefaultCursors:Boolean".
            args += (args.empty() ? "" : " ") + p.name + ":" + p.type;
            EXPECT_TRUE(p.byRef()) << p.name;
        }
        // One text comparison covers the number, order, names and types of the arguments.
        EXPECT_EQ(args, expected[i].args);
    }

    // RECT is looked up as a record, a structure without methods, so its content is read from
    // vars() and not from funcs().
    const TypeInfo* rect = library.find("RECT");
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->kind(), TKIND_RECORD);
    std::vector<std::string> fields;
    // Field order matters as much as the names, because it determines where each Long lies in the
    // structure.
    for (const platform::VarDesc& v : rect->vars()) fields.push_back(v.name + ":" + v.type);
    EXPECT_EQ(fields, (std::vector<std::string>{"Left:Long", "Top:Long", "Right:Long", "Bottom:Long"}));

}

// Compares the set of enumerations first and then the contents of each, so an enumeration missing
// from either side shows up before any member is looked at.
TEST_F(PlexorTypeLibrary, EnumerationsCarryTheNamesPropertyBrowsersShow) {
    const platform::TypeLibrary& library = plexel().containingLibrary();
    // A name's position in its list is also its expected value: in ecToolTipStyle, "Classic" is 0,
    // "Balloon" 1 and "Rectangular" 2. The outer order is the library's own. ecImageEffect is the
    // type of no member in kMembers, so the first test does not look it up.
    const std::pair<const char*, std::vector<const char*>> expected[] = {
        {"ecToolTipIcon", {"Icon_NONE", "Icon_INFO", "Icon_WARNING", "Icon_ERROR"}},
        {"ecToolTipStyle", {"Classic", "Balloon", "Rectangular"}},
        {"ecAppearance",
         {"3d", "flat", "Shaped", "Windows XP", "Explorer XP", "Office 2003", "Office 2007", "Vista Sunrise",
          "Vista Sunset", "Gradient"}},
        {"ecAppearanceMode", {"Standard Mode", "Toggle Mode", "DropDown Mode"}},
        {"ecAppearanceThemes",
         {"XP AutoDetect Theme", "XP blue Theme", "XP Olive Theme", "XP Silver Theme", "Royal Theme", "Black Theme"}},
        {"ecAppearanceThemesDefault",
         {"XP blue Theme Default", "XP Olive Theme Default", "XP Silver Theme Default", "Royal Theme Default",
          "Standard 3D Default", "Black Theme Default"}},
        {"ecGradientType", {"Color towards dark", "Dark towards color", "Color towards light", "Light towards color"}},
        {"ecImageEffect", {"No Effect", "Grey Effect", "Light Effect", "Dark Effect"}},
        {"ecPictureEffect", {"No Effect", "Gray Picture", "Lighter Picture", "Darkness Picture"}},
        {"ecEvents",
         {"Always", "Never", "On Focus", "On Click", "On Mouse Over", "On Focus or Mouse Over",
          "On Focus or Mouse Over or click"}},
        {"ecDepthMode", {"Caption and Picture", "Only Caption", "Only Picture"}},
        {"ecCaptionPos", {"Left of Picture", "Right of Picture", "Top of Picture", "Bottom of Picture", "Above Picture"}},
        {"ecAlignment",
         {"Top Left", "Top Center", "Top Right", "Middle Left", "Middle Center", "Middle Right", "Bottom Left",
          "Bottom Center", "Bottom Right"}},
        {"ecCaptionEffect", {"Shadowed", "Embossed", "Engraved"}},
    };
    std::vector<std::string> names;
    // Takes the enumerations from the library and not from the table, so one that the table lacks
    // is noticed; the lookups by name further down could not reveal it.
    for (const TypeInfo* e : library.typesOfKind(TKIND_ENUM)) names.push_back(e->name());
    // The names are copied into std::string so that the two vectors are compared by text; the
    // table holds character pointers.
    std::vector<std::string> expectedNames;
    for (const auto& [name, members] : expected) expectedNames.push_back(name);
    EXPECT_EQ(names, expectedNames);
    for (const auto& [name, members] : expected) {
        SCOPED_TRACE(name);
        const TypeInfo* e = library.find(name);
        ASSERT_NE(e, nullptr);
        // Equal sizes make the index valid in both lists below. A failure here ends the whole
        // test, so the enumerations after this one are not checked in that run.
        ASSERT_EQ(e->vars().size(), members.size());
        // Every library enumeration counts from 0 in steps of 1.
        for (std::size_t value = 0; value < members.size(); ++value) {
            EXPECT_EQ(e->vars()[value].name, members[value]);
            // The loop counter doubles as the expected value and is converted from the unsigned
            // index type to a signed 32-bit number for the comparison.
            EXPECT_EQ(e->vars()[value].value, static_cast<std::int32_t>(value));
        }
    }
    // A host shows the stored look by its published name.
    form.cmdOk.let("Appearance", std::int32_t{7});
    // The value is read back from the button, not taken from the literal, so storing and reading
    // the property are covered as well. Counting from 0, 7 is the eighth name of ecAppearance:
    // "3d" is 0, "Office 2007" 6 and "Vista Sunrise" 7.
    EXPECT_EQ(library.find("ecAppearance")->findValue(form.cmdOk.get("Appearance").toLong())->name, "Vista Sunrise");
}

}  // namespace
}  // namespace plexor
