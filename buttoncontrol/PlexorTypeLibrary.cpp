// The type library Plexor (version 2.2, locale 0x409), as late-bound hosts and property browsers
// read it: the control class Plexel with its interfaces _Plexel (the members of Plexel's dispatch
// table) and __Plexel, the enumerations whose member names the browsers show (spelled as the
// library publishes them, blanks included) and the record RECT.
#include "buttoncontrol/ButtonPainter.h"
#include "buttoncontrol/PictureDrawing.h"
#include "buttoncontrol/Plexel.h"

namespace plexor {

namespace {

using platform::byRef;

// Every event argument goes by reference: the host's change reaches the control.
std::vector<platform::ParamDesc> mouseArgs() {
    // MouseDown, MouseMove and MouseUp share this list. The names and their order are what a host
    // sees as the handler's signature, so reordering an entry here changes all three events at
    // once.
    return {byRef("Button", "Integer"), byRef("Shift", "Integer"), byRef("X", "Single"), byRef("Y", "Single")};
}
// Returns a fresh vector on every call. OLEDragDrop publishes these six parameters as they are,
// while OLEDragOver appends a seventh to its own copy, so the change does not show up in the other
// event.
std::vector<platform::ParamDesc> dropArgs() {
    // These six come first in both drop events. An entry inserted here would also move State in
    // OLEDragOver, which relies on being appended after Y.
    return {byRef("Data", "DataObject"), byRef("Effect", "Long"), byRef("Button", "Integer"),
            byRef("Shift", "Integer"),   byRef("X", "Single"),    byRef("Y", "Single")};
}

}  // namespace

// Describes the control to hosts and hands out one shared instance. The library is a
// function-local static: the first call builds it, C++ makes concurrent first calls wait for that,
// and later calls return the same object. PlexorLibrary.cpp passes the address of this function to
// its module rather than a finished object, so a call made during static initialisation still
// constructs the library before using it.
const platform::TypeLibrary& typeLibrary() {
    // Both interfaces are hidden from browsers and marked as gaining no members at run time; hosts
    // reach them through the coclass. The two flags are separate bits, 0x10 and 0x80, giving 0x90.
    // The incoming interface adds TYPEFLAG_FDUAL (0x40) for 0xD0, since it is also offered through
    // a vtable, whereas the event interface is published without that bit.
    constexpr WORD hiddenSealed = TYPEFLAG_FHIDDEN | TYPEFLAG_FNONEXTENSIBLE;
    // The coclass refers to its interfaces by name, so "_Plexel" and "__Plexel" must be spelled
    // the same there and in the two interface entries that follow. The DEFAULT and SOURCE flags
    // together make __Plexel the interface on which a host receives events by default. The members
    // of _Plexel come from Plexel::dispatchTable(), so a member added to that table needs no
    // second entry here. Events and enumerations are listed by hand: those given as constants
    // follow their definitions, while those given as plain numbers, such as ecGradientType or
    // ecAlignment, must be kept in step with the code that interprets them.
    static const platform::TypeLibrary library(
        platform::TypeLibraryBuilder("Plexor", *platform::Guid::parse(kTypeLibraryId), 2, 2, {}, 0x409)
            .coclass("Plexel", kPlexelClsid, {},
                     {{"_Plexel"}, {"IObjectSafety", 0}, {"__Plexel", IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE}},
                     TYPEFLAG_FCANCREATE | TYPEFLAG_FCONTROL)
            .dispatchInterface("_Plexel", _Plexel::iid, {}, Plexel::dispatchTable(), TYPEFLAG_FDUAL | hiddenSealed)
            .eventInterface("__Plexel", __Plexel::iid, {},
                            {{"OLEDragOver", OLEDragOver, [] {
                                  // The event entry needs a finished vector as an expression, so a
                                  // lambda that is called on the spot extends the common list in
                                  // place. OLEDragDrop, which needs no extra parameter, calls
                                  // dropArgs() directly.
                                  auto args = dropArgs();
                                  // State has to be appended last, as the seventh parameter after
                                  // Y: handlers receive the arguments by position, and the first
                                  // six places are the same as in OLEDragDrop.
                                  args.push_back(byRef("State", "Integer"));
                                  return args;
                              }()},
                             {"OLEDragDrop", OLEDragDrop, dropArgs()},
                             {"OLEGiveFeedback", OLEGiveFeedback,
                              {byRef("Effect", "Long"), byRef("DefaultCursors", "Boolean")}},
                             {"OLEStartDrag", OLEStartDrag, {byRef("Data", "DataObject"), byRef("AllowedEffects", "Long")}},
                             {"OLESetData", OLESetData, {byRef("Data", "DataObject"), byRef("DataFormat", "Integer")}},
                             {"OLECompleteDrag", OLECompleteDrag, {byRef("Effect", "Long")}},
                             {"Click", Click},
                             {"DblClick", DblClick},
                             {"KeyDown", KeyDown, {byRef("KeyCode", "Integer"), byRef("Shift", "Integer")}},
                             {"KeyPress", KeyPress, {byRef("KeyAscii", "Integer")}},
                             {"KeyUp", KeyUp, {byRef("KeyCode", "Integer"), byRef("Shift", "Integer")}},
                             {"MouseDown", MouseDown, mouseArgs()},
                             {"MouseMove", MouseMove, mouseArgs()},
                             {"MouseUp", MouseUp, mouseArgs()},
                             {"MouseOver", MouseOver},
                             {"MouseOut", MouseOut},
                             {"DropDownClick", DropDownClick},
                             {"TextFadeEnd", TextFadeEnd}},
                            hiddenSealed)
            .enumeration("ecToolTipIcon", {{"Icon_NONE", 0}, {"Icon_INFO", 1}, {"Icon_WARNING", 2}, {"Icon_ERROR", 3}})
            .enumeration("ecToolTipStyle", {{"Classic", Classic}, {"Balloon", Balloon}, {"Rectangular", Rectangular}})
            .enumeration("ecAppearance", {{"3d", k3d},
                                          {"flat", kFlat},
                                          {"Shaped", kShaped},
                                          {"Windows XP", kWindowsXp},
                                          {"Explorer XP", kExplorerXp},
                                          {"Office 2003", kOffice2003},
                                          {"Office 2007", kOffice2007},
                                          {"Vista Sunrise", kVistaSunrise},
                                          {"Vista Sunset", kVistaSunset},
                                          {"Gradient", kGradient}})
            .enumeration("ecAppearanceMode",
                         {{"Standard Mode", kStandardMode}, {"Toggle Mode", kToggleMode}, {"DropDown Mode", kDropDownMode}})
            .enumeration("ecAppearanceThemes", {{"XP AutoDetect Theme", XpAutoDetectTheme},
                                                {"XP blue Theme", XpBlueTheme},
                                                {"XP Olive Theme", XpOliveTheme},
                                                {"XP Silver Theme", XpSilverTheme},
                                                {"Royal Theme", RoyalTheme},
                                                {"Black Theme", BlackTheme}})
            .enumeration("ecAppearanceThemesDefault", {{"XP blue Theme Default", XpBlueThemeDefault},
                                                       {"XP Olive Theme Default", XpOliveThemeDefault},
                                                       {"XP Silver Theme Default", XpSilverThemeDefault},
                                                       {"Royal Theme Default", RoyalThemeDefault},
                                                       {"Standard 3D Default", Standard3DDefault},
                                                       {"Black Theme Default", BlackThemeDefault}})
            .enumeration("ecGradientType", {{"Color towards dark", 0},
                                            {"Dark towards color", 1},
                                            {"Color towards light", 2},
                                            {"Light towards color", 3}})
            // Declared by the library; no member uses it.
            .enumeration("ecImageEffect", {{"No Effect", 0}, {"Grey Effect", 1}, {"Light Effect", 2}, {"Dark Effect", 3}})
            .enumeration("ecPictureEffect", {{"No Effect", kNoEffect},
                                             {"Gray Picture", kGrayPicture},
                                             {"Lighter Picture", kLighterPicture},
                                             {"Darkness Picture", kDarknessPicture}})
            .enumeration("ecEvents", {{"Always", Always},
                                      {"Never", Never},
                                      {"On Focus", OnFocus},
                                      {"On Click", OnClick},
                                      {"On Mouse Over", OnMouseOver},
                                      {"On Focus or Mouse Over", OnFocusOrMouseOver},
                                      {"On Focus or Mouse Over or click", OnFocusOrMouseOverOrClick}})
            .enumeration("ecDepthMode", {{"Caption and Picture", 0}, {"Only Caption", 1}, {"Only Picture", 2}})
            .enumeration("ecCaptionPos", {{"Left of Picture", 0},
                                          {"Right of Picture", 1},
                                          {"Top of Picture", 2},
                                          {"Bottom of Picture", 3},
                                          {"Above Picture", 4}})
            .enumeration("ecAlignment", {{"Top Left", 0},
                                         {"Top Center", 1},
                                         {"Top Right", 2},
                                         {"Middle Left", 3},
                                         {"Middle Center", 4},
                                         {"Middle Right", 5},
                                         {"Bottom Left", 6},
                                         {"Bottom Center", 7},
                                         {"Bottom Right", 8}})
            .enumeration("ecCaptionEffect", {{"Shadowed", 0}, {"Embossed", 1}, {"Engraved", 2}})
            // Declared public by the library; no member uses it.
            .record("RECT", std::nullopt, {}, {{"Left", "Long"}, {"Top", "Long"}, {"Right", "Long"}, {"Bottom", "Long"}}));
    // The reference stays valid after the return because the object has static storage. Callers
    // share it and get it as const, so what one host reads cannot be altered by another.
    return library;
}

}  // namespace plexor
