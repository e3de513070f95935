/*
 * Builds the description of the library that clients such as Visual Basic read to learn its
 * classes, members, events and constants. The whole description is one chain of builder calls
 * inside typeLibrary(), made on the first call and kept from then on. The members of the three
 * main interfaces come from the classes' own dispatch tables, while the events are written out
 * here by hand. Types refer to each other by name, so a parameter's type string has to match the
 * name of an enumeration in the same chain. The small functions before it return lists that more
 * than one entry uses, or that are too long for the chain.
 */
#include "unicodecontrols/TessaryTypeLibrary.h"

#include "unicodecontrols/BVfunctions.h"
#include "unicodecontrols/BVlabel.h"
#include "unicodecontrols/BVtext.h"

namespace tessary {

namespace {

using platform::byRef;
using platform::byVal;

// The buttons and shift keys add up, so their enumerations name every sum.
std::vector<platform::EnumMember> mouseButtons() {
    // Each button has its own bit: left 1, right 2, middle 4. Left and middle together are 1 + 4 =
    // 5, the value of "Left And Middle Button". The text box and the label both take this list, so
    // a change here shows in two enumerations.
    return {{"No Button", 0},        {"Left Button", 1},           {"Right Button", 2},
            {"Left And Right Button", 3}, {"Middle Button", 4},    {"Left And Middle Button", 5},
            {"Right And Middle Button", 6}, {"All Buttons", 7}};
}
// Works like the button list, with shift 1, ctrl 2 and alt 4, so shift with alt is 5. Both shift
// enumerations are built from it unchanged.
std::vector<platform::EnumMember> shiftMasks() {
    return {{"No Mask", 0},        {"Shift Mask", 1},          {"Ctrl Mask", 2},         {"Shift And Ctrl Mask", 3},
            {"Alt Mask", 4},       {"Shift And Alt Mask", 5},  {"Ctrl And Alt Mask", 6}, {"All Masks", 7}};
}

// The code pages a text file may be in, in the library's order: the value is the code page.
std::vector<platform::EnumMember> fileCodepages() {
    // The order is not numeric: 28605 stands before 54936 and then 932, and 874 follows 1258.
    // Sorting the list would change the order of the members in the type library. A page listed
    // here need not exist on the machine; the file codec asks IsValidCodePage about the box's page
    // before it converts with it.
    return {{"System Codepage", 0},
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
            {"CP1361 Win95: Korean Johab", 1361}};
}

// Gives MouseDown, MouseMove and MouseUp of the text box one signature. Shift goes by value here
// but by reference in the label's list, so the two lists can't be merged: how an argument is
// passed is part of the signature that a client's handler has to match.
std::vector<platform::ParamDesc> textMouseArgs() {
    return {byRef("Button", "BVtextMouseButton"), byVal("Shift", "BVtextShift"), byRef("X", "Single"),
            byRef("Y", "Single")};
}
// The label's counterpart, with its own enumeration types and all four arguments by reference. The
// order Button, Shift, X, Y is part of the signature too.
std::vector<platform::ParamDesc> labelMouseArgs() {
    return {byRef("Button", "UniLabelMouseButtonConstants"), byRef("Shift", "UniLabelShiftConstants"),
            byRef("X", "Single"), byRef("Y", "Single")};
}

}  // namespace

// The static is built when the function is first called, and the language makes that first call
// safe across threads. The module object in TessaryLibrary.cpp therefore gets the function's
// address rather than a finished library, and does not depend on the order in which source files
// are initialised.
const platform::TypeLibrary& typeLibrary() {
    // The source flag marks an interface that the control calls and the client implements, which
    // is how events travel. The default flag makes it the one a client's event handlers bind to.
    // Without the source flag the event interface would read as one the class itself implements.
    constexpr int source = IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE;
    // Hidden keeps the underscore interfaces out of object browsers, where users see the coclass
    // instead. Nonextensible promises that no members appear at run time, so a compiler can reject
    // an unknown name early. The main interfaces add the dual flag to these; the event interfaces
    // do not.
    constexpr WORD hiddenSealed = TYPEFLAG_FHIDDEN | TYPEFLAG_FNONEXTENSIBLE;
    // Coclasses name their interfaces, and events name their enumerations, before the chain adds
    // them; "BVtextMouseButton", for example, is used by Click long before its own entry. Renaming
    // a type therefore means changing each string that mentions it. BVtext and BVlabel are flagged
    // as controls and have an event interface, while BVfunctions has neither.
    static const platform::TypeLibrary library(
        platform::TypeLibraryBuilder("Tessary", kTypeLibraryId, 1, 0, {})
            .coclass("BVtext", kBVtextClsid, {}, {{"_BVtext"}, {"__BVtext", source}},
                     TYPEFLAG_FCANCREATE | TYPEFLAG_FCONTROL)
            .dispatchInterface("_BVtext", _BVtext::iid, {}, BVtext::dispatchTable(), TYPEFLAG_FDUAL | hiddenSealed)
            .eventInterface("__BVtext", __BVtext::iid, {},
                            {{"Change", BVtextChange},
                             {"Click", BVtextClick, {byRef("Button", "BVtextMouseButton")}},
                             {"ContextMenu", BVtextContextMenu, {byRef("Cancel", "Boolean")}},
                             {"DblClick", BVtextDblClick, {byRef("Button", "BVtextMouseButton")}},
                             {"FontChanged", BVtextFontChanged},
                             {"KeyDown", BVtextKeyDown, {byRef("KeyCode", "Integer"), byVal("Shift", "BVtextShift")}},
                             {"KeyPress", BVtextKeyPress, {byRef("KeyAscii", "Integer")}},
                             {"KeyUp", BVtextKeyUp, {byRef("KeyCode", "Integer"), byVal("Shift", "BVtextShift")}},
                             {"MouseDown", BVtextMouseDown, textMouseArgs()},
                             {"MouseEnter", BVtextMouseEnter},
                             {"MouseLeave", BVtextMouseLeave},
                             {"MouseMove", BVtextMouseMove, textMouseArgs()},
                             {"MouseUp", BVtextMouseUp, textMouseArgs()},
                             {"MouseWheel", BVtextMouseWheel,
                              {byVal("Wheel", "BVtextMouseWheel"), byVal("Shift", "BVtextShift")}},
                             {"Scroll", BVtextScroll, {byVal("Direction", "BVtextScrollDirection")}},
                             {"Update", BVtextUpdate}},
                            hiddenSealed)
            .coclass("BVlabel", kBVlabelClsid, {}, {{"_BVlabel"}, {"__BVlabel", source}},
                     TYPEFLAG_FCANCREATE | TYPEFLAG_FCONTROL)
            .dispatchInterface("_BVlabel", _BVlabel::iid, {}, BVlabel::dispatchTable(), TYPEFLAG_FDUAL | hiddenSealed)
            .eventInterface(
                "__BVlabel", __BVlabel::iid, {},
                {{"Change", BVlabelChange, {}, "Occurs when the contents of a control have changed."},
                 {"Click", BVlabelClick, {byRef("Button", "UniLabelMouseButtonConstants")}},
                 {"DblClick", BVlabelDblClick, {byRef("Button", "UniLabelMouseButtonConstants")}},
                 {"MouseDown", BVlabelMouseDown, labelMouseArgs(),
                  "Occurs when the user presses the mouse button while an object has the focus."},
                 {"MouseEnter", BVlabelMouseEnter, {}, "Occurs when the mouse pointer enters the visible object area."},
                 {"MouseLeave", BVlabelMouseLeave, {}, "Occurs when the mouse pointer leaves the visible object area."},
                 {"MouseMove", BVlabelMouseMove, labelMouseArgs(), "Occurs when the user moves the mouse."},
                 {"MouseUp", BVlabelMouseUp, labelMouseArgs(),
                  "Occurs when the user releases the mouse button while an object has the focus."}},
                hiddenSealed)
            .coclass("BVfunctions", kBVfunctionsClsid, {}, {{"_BVfunctions"}})
            .dispatchInterface("_BVfunctions", _BVfunctions::iid, {}, BVfunctions::dispatchTable(),
                               TYPEFLAG_FDUAL | hiddenSealed)
            .enumeration("BVtextAppearance", {{"Classic 3D", Classic3D}, {"Windows 3D", Windows3D}})
            .enumeration("BVtextAutoBOM", {{"No autodetect", NoAutodetect}, {"Autodetect for UTF8", AutodetectUtf8}})
            .enumeration("BVtextBOM", {{"No BOM / ANSI", BomNone_Ansi},
                                       {"No BOM / UTF-8", BomNone_Utf8},
                                       {"UTF-16 big endian", BomUtf16BigEndian},
                                       {"UTF-16 little endian", BomUtf16LittleEndian},
                                       {"UTF-32 big endian", BomUtf32BigEndian},
                                       {"UTF-32 little endian", BomUtf32LittleEndian},
                                       {"UTF-7 BOM", BomUtf7},
                                       {"UTF-8 BOM", BomUtf8}})
            .enumeration("BVtextBorderStyle",
                         {{"No Border", NoBorder}, {"Flat3D", Flat3D}, {"3D", Border3D}, {"Border Line", BorderLine}})
            .enumeration("BVtextFileCodepage", fileCodepages())
            .enumeration("BVtextMouseButton", mouseButtons())
            .enumeration("BVtextMouseWheel", {{"Wheel Down", 0}, {"Wheel Up", 1}})
            .enumeration("BVtextScrollDirection", {{"Scroll Horizontal", ScrollHorizontalDirection},
                                                   {"Scroll Vertical", ScrollVerticalDirection}})
            .enumeration("BVtextSelectionPosition", {{"Selection Start", SelectionStart}, {"Selection End", SelectionEnd}})
            .enumeration("BVtextShift", shiftMasks())
            .enumeration("UniLabelBackStyle",
                         {{"Transparent Background", TransparentBackground}, {"Opaque Background", OpaqueBackground}})
            .enumeration("UniLabelMouseButtonConstants",
                         [] {
                             // Works on its own copy of the eight sums, so the access key becomes
                             // a ninth member for the label and the text box's enumeration stays
                             // at eight. The lambda is called on the spot because the chain needs
                             // a finished list as its argument.
                             auto buttons = mouseButtons();
                             buttons.push_back({"Access Key", kAccessKeyButton});
                             return buttons;
                         }())
            .enumeration("UniLabelShiftConstants", shiftMasks()));
    return library;
}

}  // namespace tessary
