// The type library as a late-bound host reads it from a text box on a form and from a functions
// object made by name: the members of _BVtext, _BVlabel and _BVfunctions in slot order with their
// DISPIDs, kinds of access and types, the label's description texts, the events, and every
// enumeration with the names property browsers show (the 45 file code pages among them).
#include <gtest/gtest.h>

#include "platform/com/TypeInfo.h"
#include "platform/com/tests/PublishedMembers.h"
#include "unicodecontrols/BVfunctions.h"
#include "unicodecontrols/BVlabel.h"
#include "unicodecontrols/tests/TextBoxFixture.h"

namespace tessary {
namespace {

using platform::FuncDesc;
using platform::TypeInfo;

using platform::testing::Notes;
using Member = platform::testing::PublishedMember;

// The tables below are the library's published interface written out by hand, as its callers
// know it: the code builds its type library from its own dispatch tables, and these copies are
// the independent check that no name, number or type there has drifted from what was published.

const Member kTextMembers[] = {
    {"Alignment", 0x6803001E, "gl", "Long"},
    {"Appearance", 0x6803001D, "gl", "BVtextAppearance"},
    {"BackColor", -501, "gl", "OLE_COLOR"},
    {"BorderLineColor", 0x6803001C, "gl", "OLE_COLOR"},
    {"BOM", 0x6803001B, "gl", "BVtextBOM", true},
    {"BorderStyle", 0x6803001A, "gl", "BVtextBorderStyle"},
    {"CanUndo", 0x6003001F, "m", "Boolean"},
    {"CaptureEnter", 0x68030019, "gl", "Boolean"},
    {"CaptureEsc", 0x68030018, "gl", "Boolean"},
    {"CaptureTab", 0x68030017, "gl", "Boolean"},
    {"ClearUndo", 0x60030020, "m", ""},
    {"Enabled", 0x68030016, "gl", "Boolean"},
    {"FileCodepage", 0x68030015, "gl", "BVtextFileCodepage"},
    {"FirstVisibleLine", 0x60030021, "m", "Long"},
    {"Font", -512, "gs", "Font"},
    {"FontBold", 0x68030014, "gl", "Boolean", true},
    {"FontItalic", 0x68030013, "gl", "Boolean", true},
    {"FontName", 0x68030012, "gl", "String", true},
    {"FontSize", 0x68030011, "gl", "Single", true},
    {"FontStrikethru", 0x68030010, "gl", "Boolean", true},
    {"FontUnderline", 0x6803000F, "gl", "Boolean", true},
    {"ForeColor", -513, "gl", "OLE_COLOR"},
    {"GetLine", 0x60030022, "m", "String"},
    {"GetSel", 0x60030023, "m", ""},
    {"hDC", 0x6803000E, "g", "Long"},
    {"HideSelection", 0x6803000D, "gl", "Boolean"},
    {"hWnd", -515, "g", "Long"},
    {"LastVisibleLine", 0x60030024, "m", "Long"},
    {"Length", 0x60030025, "m", "Long"},
    {"Line", 0x60030026, "m", "Long"},
    {"LineHeight", 0x60030027, "m", "Byte"},
    {"Lines", 0x60030028, "m", "Long"},
    {"LoadFile", 0x60030029, "m", "Boolean"},
    {"Locked", 0x6803000C, "gl", "Boolean"},
    {"MaxLength", 0x6803000B, "gl", "Long"},
    {"Modified", 0x6803000A, "gl", "Boolean", true},
    {"MouseIcon", 0x68030009, "gs", "Picture"},
    {"MousePointer", 0x68030008, "gl", "Integer"},
    {"MouseOver", 0x6003002A, "m", "Boolean"},
    {"MultiLine", 0x68030007, "gl", "Boolean"},
    {"PasswordChar", 0x68030006, "gl", "String"},
    {"RightToLeft", -611, "gl", "Boolean"},
    {"SaveFile", 0x60030038, "m", "Boolean"},
    {"ScrollBars", 0x68030005, "gl", "Long"},
    {"ScrollHorizontal", 0x68030004, "gl", "Long", true},
    {"ScrollToCaret", 0x60030039, "m", ""},
    {"ScrollVertical", 0x68030003, "gl", "Long", true},
    {"SelLength", 0x6003003A, "m", "Long"},
    {"SelStart", 0x6003003B, "m", "Long"},
    {"SelText", 0x68030002, "gl", "String", true},
    {"SetSel", 0x6003003C, "m", ""},
    {"Text", -517, "gl", "String", true},
    {"Undo", 0x6003003E, "m", ""},
    {"UseEvents", 0x68030001, "gl", "Boolean"},
};

// _BVlabel in slot order, with the descriptions the type library gives.
const Member kLabelMembers[] = {
    {"Alignment", 0x68030013, "gl", "Long", false, "Returns/sets the alignment of a control's text."},
    {"AutoSize", -500, "gl", "Boolean", false,
     "Determines if a control is automatically resized to display its entire contents."},
    {"BackColor", -501, "gl", "OLE_COLOR", false,
     "Returns/sets the background color used to display text and graphics in an object."},
    {"BackStyle", -502, "gl", "UniLabelBackStyle", false, "Indicates whether a Label is transparent or opaque."},
    {"Caption", -518, "gl", "String", false, "Returns/sets the text displayed. Must be UTF-8 during design time!"},
    {"DesignTimeSafe", 0x68030012, "gl", "Boolean", false,
     "Returns/sets whether the object is perfectly safe in design time. If True, the object may not be perfectly "
     "responsive."},
    {"Font", -512, "gs", "Font", false, "Returns/sets a Font object."},
    {"FontBold", 0x68030011, "gl", "Boolean", false, "Returns/sets bold font styles."},
    {"FontItalic", 0x68030010, "gl", "Boolean", false, "Returns/sets italic font styles."},
    {"FontName", 0x6803000F, "gl", "String", false,
     "Specifies the name of the font that appears in each row for the given level."},
    {"FontSize", 0x6803000E, "gl", "Single", false,
     "Specifies the size (in points) of the font that appears in each row for the given level."},
    {"FontStrikethru", 0x6803000D, "gl", "Boolean", false, "Returns/sets strikethrough font styles."},
    {"FontUnderline", 0x6803000C, "gl", "Boolean", false, "Returns/sets underline font styles."},
    {"ForeColor", -513, "gl", "OLE_COLOR", false,
     "Returns/sets the text color used to display text and graphics in an object."},
    {"MouseIcon", 0x6803000B, "gs", "Picture", false, "Sets a custom mouse icon."},
    {"MouseOver", 0x60030014, "m", "Boolean", false, "Returns whether the mouse pointer is in the visible object area."},
    {"MousePointer", 0x6803000A, "gl", "Integer", false,
     "Returns/sets the type of mouse pointer displayed when over part of an object."},
    {"PaddingBottom", 0x68030009, "gl", "Byte", false, "Returns/sets the padding below the text."},
    {"PaddingLeft", 0x68030008, "gl", "Byte", false, "Returns/sets the padding left to the text."},
    {"PaddingRight", 0x68030007, "gl", "Byte", false, "Returns/sets the padding right to the text."},
    {"PaddingTop", 0x68030006, "gl", "Byte", false, "Returns/sets the padding above the text."},
    {"RightToLeft", -611, "gl", "Boolean", false,
     "Determines text display direction and control visual appearance on a bidirectional system."},
    {"SetColor", 0x60030015, "m", "", false, "Sets colors of the object."},
    {"SetPadding", 0x60030016, "m", "", false, "Sets padding of the object."},
    {"UseEvents", 0x68030005, "gl", "Boolean", false, "Returns/sets whether the object triggers events."},
    {"UseMnemonic", 0x68030004, "gl", "Boolean", false,
     "Returns/sets a value that specifies whether an & in a Label's Caption property defines an access key."},
    {"WordWrap", 0x68030003, "gl", "Boolean", false,
     "Returns/sets a value that determines whether a control expands to fit the text in its Caption."},
};

// The rows stand in the order in which the interface lists its functions, since the test compares
// whole lists. The DISPIDs do not simply count the rows: the third jumps from 0x60030001 to
// 0x60030004. A row's number has to be taken from the published interface and cannot be worked out
// from its position.
const Member kFunctionsMembers[] = {
    {"BV_UTF8ToUniStr", 0x60030000, "m", "String"},
    {"BV_UniStrToUTF8", 0x60030001, "m", "Byte()"},
    {"BV_ByteArrayToString", 0x60030004, "m", "String"},
};

using EnumTable = std::vector<std::pair<std::string, std::int32_t>>;

// Order matters twice here: the test compares the enumeration names as one sequence and then the
// members of each enumeration as another, so a misplaced row fails just as a wrong number does.
// The mouse button and shift values combine as bits. With Left 1, Right 2 and Middle 4, Left And
// Middle is 1 + 4 = 5 and All Buttons is 7. The label's button table adds Access Key as -1,
// outside those bits, which needs the signed value type.
const std::pair<const char*, EnumTable> kEnumerations[] = {
    {"BVtextAppearance", {{"Classic 3D", 0}, {"Windows 3D", 1}}},
    {"BVtextAutoBOM", {{"No autodetect", 0}, {"Autodetect for UTF8", 1}}},
    {"BVtextBOM",
     {{"No BOM / ANSI", 0},
      {"No BOM / UTF-8", 1},
      {"UTF-16 big endian", 1201},
      {"UTF-16 little endian", 1200},
      {"UTF-32 big endian", 12001},
      {"UTF-32 little endian", 12000},
      {"UTF-7 BOM", 65000},
      {"UTF-8 BOM", 65001}}},
    {"BVtextBorderStyle", {{"No Border", 0}, {"Flat3D", 1}, {"3D", 2}, {"Border Line", 3}}},
    {"BVtextFileCodepage",
     {{"System Codepage", 0},
      {"ISO-8859-1: Latin 1", 28591},
      {"ISO-8859-2: Latin 2", 28592},
      {"ISO-8859-3: Latin 3", 28593},
      {"ISO-8859-4: Baltic", 28594},
      {"ISO-8859-5: Cyrillic", 28595},
      {"ISO-8859-6: Arabic", 28596},
      {"ISO-8859-7: Greek", 28597},
      {"ISO-8859-8: Hebrew", 28598},
      {"ISO-8859-9: Turkish", 28599},
      {"ISO-8859-15: Latin 9", 28605},
      {"GB 18030: Chinese National Standard", 54936},
      {"CP932 DBCS: Japanese Shift-JIS", 932},
      {"CP936 DBCS: Simplified Chinese GBK", 936},
      {"CP949 DBCS: Korean", 949},
      {"CP950 DBCS: Traditional Chinese Big5", 950},
      {"CP1250 SBCS: Central Europe", 1250},
      {"CP1251 SBCS: Cyrillic", 1251},
      {"CP1252 SBCS: Latin I", 1252},
      {"CP1253 SBCS: Greek", 1253},
      {"CP1254 SBCS: Turkish", 1254},
      {"CP1255 SBCS: Hebrew", 1255},
      {"CP1256 SBCS: Arabic", 1256},
      {"CP1257 SBCS: Baltic", 1257},
      {"CP1258 SBCS: Vietnam", 1258},
      {"CP874 SBCS: Thai", 874},
      {"CP437 OEM: US", 437},
      {"CP720 OEM: Arabic", 720},
      {"CP737 OEM: Greek", 737},
      {"CP775 OEM: Baltic", 775},
      {"CP850 OEM: Multilingual Latin I", 850},
      {"CP852 OEM: Latin II", 852},
      {"CP855 OEM: Cyrillic", 855},
      {"CP857 OEM: Turkish", 857},
      {"CP858 OEM: Multilingual Latin I + Euro", 858},
      {"CP862 OEM: Hebrew", 862},
      {"CP866 OEM: Russian", 866},
      {"CP10000 Mac: Roman", 10000},
      {"CP10001 Mac: Japanese", 10001},
      {"CP10004 Mac: Arabic", 10004},
      {"CP10006 Mac: Greek", 10006},
      {"CP10007 Mac: Cyrillic", 10007},
      {"CP10029 Mac: Central Europe", 10029},
      {"CP10081 Mac: Turkish", 10081},
      {"CP1361 Win95: Korean Johab", 1361}}},
    {"BVtextMouseButton",
     {{"No Button", 0},
      {"Left Button", 1},
      {"Right Button", 2},
      {"Left And Right Button", 3},
      {"Middle Button", 4},
      {"Left And Middle Button", 5},
      {"Right And Middle Button", 6},
      {"All Buttons", 7}}},
    {"BVtextMouseWheel", {{"Wheel Down", 0}, {"Wheel Up", 1}}},
    {"BVtextScrollDirection", {{"Scroll Horizontal", 1}, {"Scroll Vertical", 2}}},
    {"BVtextSelectionPosition", {{"Selection Start", 0}, {"Selection End", 1}}},
    {"BVtextShift",
     {{"No Mask", 0},
      {"Shift Mask", 1},
      {"Ctrl Mask", 2},
      {"Shift And Ctrl Mask", 3},
      {"Alt Mask", 4},
      {"Shift And Alt Mask", 5},
      {"Ctrl And Alt Mask", 6},
      {"All Masks", 7}}},
    {"UniLabelBackStyle", {{"Transparent Background", 0}, {"Opaque Background", 1}}},
    {"UniLabelMouseButtonConstants",
     {{"No Button", 0},
      {"Left Button", 1},
      {"Right Button", 2},
      {"Left And Right Button", 3},
      {"Middle Button", 4},
      {"Left And Middle Button", 5},
      {"Right And Middle Button", 6},
      {"All Buttons", 7},
      {"Access Key", -1}}},
    {"UniLabelShiftConstants",
     {{"No Mask", 0},
      {"Shift Mask", 1},
      {"Ctrl Mask", 2},
      {"Shift And Ctrl Mask", 3},
      {"Alt Mask", 4},
      {"Shift And Alt Mask", 5},
      {"Ctrl And Alt Mask", 6},
      {"All Masks", 7}}},
};

// Adds a route from the form's text box to the library that describes it. The tests for the
// events, the label and the enumerations start there and find their types by name; the functions
// test starts from an object of its own and needs no form.
class TessaryTypeLibrary : public testing::TextBoxTest {
protected:
    // Loads and shows the form itself, so a test that calls this does not call load() as well. It
    // throws where a test body would use ASSERT_NE, because googletest's fatal assertions compile
    // only in functions that return void. The exception is then reported as a failure of the
    // running test.
    const platform::TypeLibrary& library() {
        load();
        // Goes through a live control: from the object to its interface description, and from
        // there to the library that contains it. No library is opened by name or file, so what the
        // tests see is what a host holding the object sees.
        const TypeInfo* box = platform::typeInfoOf(form.txtFirst.object());
        if (box == nullptr) throw std::runtime_error("the text box publishes no type information");
        return box->containingLibrary();
    }
};

// Compares the box's description with kTextMembers as one list, so a missing, extra, renumbered or
// moved member fails. It then checks what that table has no column for: the binding flags of Text
// and the parameters of six methods.
TEST_F(TessaryTypeLibrary, TheTextBoxListsItsMembersInSlotOrder) {
    load();
    const TypeInfo* box = platform::typeInfoOf(form.txtFirst.object());
    // Fatal, because the checks below read through the pointer and could not run without it.
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->name(), "_BVtext");
    EXPECT_EQ(box->guid(), _BVtext::iid);
    // Both helpers get the same Notes setting, so the two listings are built on the same terms and
    // can be compared whole.
    EXPECT_EQ(platform::testing::listedFunctions(*box, Notes::Shown), platform::testing::publishedFunctions(kTextMembers, Notes::Shown));

    // Text is the default member, bindable and the default in the designer.
    const FuncDesc* text = box->findFunc(DISPID_TEXT, INVOKE_PROPERTYGET);
    // The getter and the setter of a property share one DISPID, so the lookup above needs the
    // invoke kind as well as the number to pick out the getter.
    ASSERT_NE(text, nullptr);
    // The mask keeps just three bits, 0x4, 0x20 and 0x200, and the result must equal all of them
    // together, 0x224. A test for nonzero would pass with a single bit set, while a comparison of
    // the unmasked flags would fail as soon as some unrelated flag was added.
    EXPECT_EQ(text->flags & (FUNCFLAG_FBINDABLE | FUNCFLAG_FDEFAULTBIND | FUNCFLAG_FUIDEFAULT),
              FUNCFLAG_FBINDABLE | FUNCFLAG_FDEFAULTBIND | FUNCFLAG_FUIDEFAULT);

    // In this notation "OverwriteExisting:Boolean&?=True" is a Boolean passed by reference that
    // may be left out and then counts as True. "Line:Long?" may be left out too but has no default
    // recorded. Defaults of enumeration types appear as numbers: the 1 for LoadFile's
    // IfNoByteOrderMark is "Autodetect for UTF8" in kEnumerations, and the 1 for SaveFile's
    // ByteOrderMark is "No BOM / UTF-8".
    struct Params {
        const char* method;
        const char* params;  // name:type, "&" by reference, "?" optional, "=" its default
    } cases[] = {
        {"GetLine", "Line:Long? MaxLength:Integer?=1024"},
        {"GetSel", "SelStart:Long& SelEnd:Long&"},
        {"Line", "Selection:BVtextSelectionPosition?=0"},
        {"LoadFile", "Filename:String& IfNoByteOrderMark:BVtextAutoBOM?=1"},
        {"SaveFile", "Filename:String& ByteOrderMark:BVtextBOM?=1 OverwriteExisting:Boolean&?=True"},
        {"SetSel", "SelStart:Long SelEnd:Long"},
    };
    // The comparison is not fatal, so one wrong method does not hide the ones after it.
    for (const Params& c : cases) {
        SCOPED_TRACE(c.method);
        // Parameter names are compared along with the types, because a late-bound caller may pass
        // arguments by name and a renamed parameter would break that call.
        EXPECT_EQ(platform::testing::listedParams(*box->findFunc(c.method, INVOKE_FUNC)), c.params);
    }
}

// Writes each event out as one line of text and compares the lines, so a failure shows the id,
// name and arguments side by side.
TEST_F(TessaryTypeLibrary, TheTextBoxEventsNameTheirArguments) {
    // "BVtext" is the class, as opposed to its interface "_BVtext". Passing true asks for the
    // interface on which the class raises events; the functions test makes the same call and
    // expects null from a class that has none.
    const TypeInfo* events = library().find("BVtext")->defaultInterface(true);
    ASSERT_NE(events, nullptr);
    EXPECT_EQ(events->guid(), __BVtext::iid);
    std::vector<std::string> lines;
    for (const FuncDesc& e : events->funcs()) {
        // The id is part of the line because event sinks are called by number. An event that kept
        // its name but changed its id would no longer reach the handlers of an existing host.
        std::string line = std::to_string(e.memid) + " " + e.name;
        // The "&" marks an argument passed by reference, through which a handler can hand a value
        // back, as with Cancel in ContextMenu or KeyCode in KeyDown. Shift carries no mark, so it
        // must stay by value. Dropping or adding a mark changes what a handler has to accept.
        for (const platform::ParamDesc& p : e.params) line += " " + p.name + ":" + p.type + (p.byRef() ? "&" : "");
        lines.push_back(line);
    }
    // The whole vector is compared, so an added, lost or reordered event fails even if the others
    // are unchanged. Change and Update sit at the two ends, 1 and 16, with no gap between them;
    // the fixture's loop over event ids depends on such an unbroken run.
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "1 Change",
                         "2 Click Button:BVtextMouseButton&",
                         "3 ContextMenu Cancel:Boolean&",
                         "4 DblClick Button:BVtextMouseButton&",
                         "5 FontChanged",
                         "6 KeyDown KeyCode:Integer& Shift:BVtextShift",
                         "7 KeyPress KeyAscii:Integer&",
                         "8 KeyUp KeyCode:Integer& Shift:BVtextShift",
                         "9 MouseDown Button:BVtextMouseButton& Shift:BVtextShift X:Single& Y:Single&",
                         "10 MouseEnter",
                         "11 MouseLeave",
                         "12 MouseMove Button:BVtextMouseButton& Shift:BVtextShift X:Single& Y:Single&",
                         "13 MouseUp Button:BVtextMouseButton& Shift:BVtextShift X:Single& Y:Single&",
                         "14 MouseWheel Wheel:BVtextMouseWheel Shift:BVtextShift",
                         "15 Scroll Direction:BVtextScrollDirection",
                         "16 Update",
                     }));
}

// The form holds no label: its types are found by name in the library reached through the text
// box, which also shows that both controls share one library. After the member table come the
// parameters of the two methods that take any, and then the events with their descriptions.
TEST_F(TessaryTypeLibrary, TheLabelDescribesEveryMemberAndEvent) {
    const platform::TypeLibrary& tessary = library();
    const TypeInfo* label = tessary.find("_BVlabel");
    ASSERT_NE(label, nullptr);
    // Unlike the text box table, kLabelMembers fills in the description column, so a changed
    // wording is caught here as well as a changed number or type.
    EXPECT_EQ(platform::testing::listedFunctions(*label, Notes::Shown), platform::testing::publishedFunctions(kLabelMembers, Notes::Shown));
    // A label made elsewhere leads to the same description.
    EXPECT_EQ(platform::typeInfoOf(*platform::makeObject<BVlabel>()), label);

    const FuncDesc& setColor = *label->findFunc("SetColor", INVOKE_FUNC);
    // Fatal, because the next lines index both parameters.
    ASSERT_EQ(setColor.params.size(), 2u);
    EXPECT_EQ(setColor.params[0].name + ":" + setColor.params[0].type, "BackColor:OLE_COLOR");
    EXPECT_EQ(setColor.params[1].name + ":" + setColor.params[1].type, "ForeColor:OLE_COLOR");
    // All four parameters are Byte, so the type cannot tell one side from another and the names
    // have to be checked in order. The order is Left, Top, Right, Bottom, not the alphabetical one
    // of the Padding properties in kLabelMembers.
    std::string padding;
    for (const platform::ParamDesc& p : label->findFunc("SetPadding", INVOKE_FUNC)->params)
        padding += p.name + ":" + p.type + " ";
    // The loop adds a space after every parameter, the last one included, hence the space at the
    // end of the expected text.
    EXPECT_EQ(padding, "Left:Byte Top:Byte Right:Byte Bottom:Byte ");

    const TypeInfo* events = tessary.find("BVlabel")->defaultInterface(true);
    ASSERT_NE(events, nullptr);
    std::vector<std::string> lines;
    // The lines are built as for the text box, but without a mark for arguments passed by
    // reference and with the description added at the end.
    for (const FuncDesc& e : events->funcs()) {
        std::string line = std::to_string(e.memid) + " " + e.name;
        for (const platform::ParamDesc& p : e.params) line += " " + p.name + ":" + p.type;
        // A description is put in quotes, and an event without one gets no quotes at all. Click
        // and DblClick are such events: their lines stop after the arguments, so giving either a
        // description means changing the expected list too.
        lines.push_back(line + (e.help.empty() ? "" : " \"" + e.help + "\""));
    }
    // The long entries are adjacent string literals that the compiler joins into one, so the comma
    // marks where an entry ends. Leaving one out would silently merge two events into a single
    // string.
    EXPECT_EQ(lines,
              (std::vector<std::string>{
                  "1 Change \"Occurs when the contents of a control have changed.\"",
                  "2 Click Button:UniLabelMouseButtonConstants",
                  "3 DblClick Button:UniLabelMouseButtonConstants",
                  "4 MouseDown Button:UniLabelMouseButtonConstants Shift:UniLabelShiftConstants X:Single Y:Single "
                  "\"Occurs when the user presses the mouse button while an object has the focus.\"",
                  "5 MouseEnter \"Occurs when the mouse pointer enters the visible object area.\"",
                  "6 MouseLeave \"Occurs when the mouse pointer leaves the visible object area.\"",
                  "7 MouseMove Button:UniLabelMouseButtonConstants Shift:UniLabelShiftConstants X:Single Y:Single "
                  "\"Occurs when the user moves the mouse.\"",
                  "8 MouseUp Button:UniLabelMouseButtonConstants Shift:UniLabelShiftConstants X:Single Y:Single "
                  "\"Occurs when the user releases the mouse button while an object has the focus.\"",
              }));
}

// Starts from a ProgID, as a script would, and goes the opposite way from the tests above: from
// the object to its interface, then to the class that implements it.
TEST_F(TessaryTypeLibrary, TheFunctionsObjectMadeByNameDescribesItself) {
    // The fixture's constructor registers the text box class, not this one, so the test does it
    // before CreateObject looks the name up. The result is kept in a local that lives until the
    // test ends.
    const auto functionsClass = platform::ClassRegistry::process().registerClass(
        {kBVfunctionsClsid, std::string(kBVfunctionsProgId), "BVfunctions Object", "Apartment",
         [] { return platform::unknownOf(platform::makeObject<BVfunctions>()); }});
    // The object is made by the factory registered above, found by its ProgID alone; the test
    // names no C++ type here.
    const auto functions = platform::CreateObject(std::string(kBVfunctionsProgId));
    const TypeInfo* iface = platform::typeInfoOf(*functions);
    // Fatal, because the name, the listing and the library are all read through this pointer.
    ASSERT_NE(iface, nullptr);
    EXPECT_EQ(iface->name(), "_BVfunctions");
    EXPECT_EQ(platform::testing::listedFunctions(*iface, Notes::Shown), platform::testing::publishedFunctions(kFunctionsMembers, Notes::Shown));
    // The interface leads to its library, and classOf then finds the class there that belongs to
    // it. The name and CLSID checked below must agree with the ones used for the registration, or
    // a host would see one identity when creating the object and another when describing it.
    const TypeInfo* cls = iface->containingLibrary().classOf(*iface);
    ASSERT_NE(cls, nullptr);
    EXPECT_EQ(cls->name(), "BVfunctions");
    EXPECT_EQ(cls->guid(), kBVfunctionsClsid);
    // For this class null is the right answer, not an error: a host that asks for an event
    // interface has to learn that there is none.
    EXPECT_EQ(cls->defaultInterface(true), nullptr) << "it raises no events";
}

// Checks the set of enumerations first and their contents second. The names come first because the
// loop below looks only for enumerations in kEnumerations and would not notice an extra one in the
// library.
TEST_F(TessaryTypeLibrary, EveryEnumerationCarriesItsPublishedNames) {
    const platform::TypeLibrary& tessary = library();
    EXPECT_EQ(tessary.name(), "Tessary");
    // Both lists are gathered in full before they are compared, so a failure prints the complete
    // sequences and a misplaced name is easy to find.
    std::vector<std::string> names, expectedNames;
    for (const TypeInfo* e : tessary.typesOfKind(TKIND_ENUM)) names.push_back(e->name());
    for (const auto& [name, members] : kEnumerations) expectedNames.push_back(name);
    EXPECT_EQ(names, expectedNames);
    for (const auto& [name, members] : kEnumerations) {
        SCOPED_TRACE(name);
        EnumTable found;
        // Members are collected in the library's own order as pairs of name and value. The
        // comparison therefore covers the wording, the number and the position, which together
        // decide what a property browser shows in its list.
        for (const platform::VarDesc& v : tessary.find(name)->vars()) found.emplace_back(v.name, v.value);
        EXPECT_EQ(found, members);
    }
    // A host shows the box's stored code page by its name.
    form.txtFirst.let("FileCodepage", std::int32_t{10081});
    // A round trip: the number is stored through the late-bound property, read back as a Variant
    // and turned into its member by value. Searching by value works because no code page appears
    // twice in the enumeration, so 10081 can mean only one name.
    EXPECT_EQ(tessary.find("BVtextFileCodepage")->findValue(form.txtFirst.get("FileCodepage").toLong())->name,
              "CP10081 Mac: Turkish");
}

}  // namespace
}  // namespace tessary
