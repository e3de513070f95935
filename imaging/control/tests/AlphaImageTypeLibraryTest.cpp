// The program's type library as a late-bound host reads it from an alpha image control on a
// form: every member of _P_BVAlphaImage in interface order with the DISPID the search dialog and
// saved forms rely on, its kind of access, type and description, the parameters of the methods,
// and the events of __P_BVAlphaImage with their arguments and descriptions.
#include <gtest/gtest.h>

#include "AlphaImageFixture.h"
#include "imaging/control/AlphaImageTypeLibrary.h"
#include "platform/com/TypeInfo.h"
#include "platform/com/tests/PublishedMembers.h"

namespace lantrix::testing {
namespace {

using platform::FuncDesc;
using platform::TypeInfo;
using platform::testing::Notes;
using Member = platform::testing::PublishedMember;

// _P_BVAlphaImage as the program publishes it: the 16 methods, then the 26 properties.
const Member kMembers[] = {
    {"ClearImage", 0x6003001A, "m", "", false, "Removes image from control"},
    {"Refresh", 0x6003001B, "m", "", false, "Forces a complete repaint of a object"},
    {"LoadImage_FromArray", 0x6003001C, "m", "Boolean", false, "Option to load an image from a stream of data"},
    {"LoadImage_FromFile", 0x6003001D, "m", "Boolean", false, "Option to load an image from a file"},
    {"LoadImage_FromStdPicture", 0x6003001E, "m", "Boolean", false,
     "Option to load an image from a standard picture object"},
    {"LoadImage_FromClipboard", 0x6003001F, "m", "Boolean", false, "Option to load an image from the clipboard"},
    {"LoadImage_FromHandle", 0x60030020, "m", "Boolean", false,
     "Option to load an image from an existing memory handle"},
    {"LoadImage_FromResource", 0x60030021, "m", "Boolean", false, "Option to load an image from a resource file"},
    {"LoadImage_FromOrignalBytes", 0x60030022, "m", "Boolean", false,
     "Option to load image from bytes maintained by setting KeepOriginal format to True"},
    {"GetImageBytes", 0x60030023, "m", "Boolean", false,
     "Function returns the pixels of a source image as a byte array. Parameters allow bytes to be returned in file "
     "format."},
    {"SetImageBytes", 0x60030024, "m", "Boolean", false,
     "Function sets the pixels of a source image from a passed  byte array"},
    {"GetImageScales", 0x60030025, "m", "", false,
     "Function returns scaled image width and height relative to passed target width and height"},
    {"FadeInOut", 0x60030026, "m", "", false, "Automatically fades an image to a requested opacity"},
    {"OffsetShadow", 0x60030027, "m", "", false, "Places the shadow to a desired X,Y coordinate"},
    {"OffsetImage", 0x60030028, "m", "", false, "Places the image and shadow to a position other than 0,0"},
    {"isMouseOver", 0x60030029, "m", "Boolean", false, "Returns whether or not the mouse is currently over the control"},
    {"ImageType", 0x68030019, "g", "Long", false, "Returns/sets the image format contained by the control."},
    {"AutoRedraw", 0x68030018, "gl", "Boolean", false,
     "Returns/sets the output from a graphics method to a persistent bitmap"},
    {"HitTest", 0x68030017, "gl", "Long", false,
     "Returns/Sets method used to determine whether control responds to mouse events"},
    {"MaskColor", 0x68030016, "gl", "Long", false, "Returns/sets the color that specifies transparent areas in the image"},
    {"MaskUsed", 0x68030015, "gl", "Long", false, "Returns/Sets whether the mask is to be applied to the image"},
    {"InversedImage", 0x68030014, "gl", "Boolean", false, "Returns/Sets whether the image colors are inverted"},
    {"AutoSize", 0x68030013, "gl", "Boolean", false,
     "Determines whether a control is automatically resized to display its entire contents"},
    {"ScaleMethod", 0x68030012, "gl", "Long", false,
     "Returns/sets a value that determines how a graphic resizes to fit the size of an Image control"},
    {"StretchQuality", 0x68030011, "gl", "Boolean", false,
     "Returns/sets whether a graphic will be resized using the best sizing algorithms"},
    {"Opacity", 0x68030010, "gl", "Long", false,
     "Returns/Sets the level of translucency for the control. 100 is fully opaque and 0 is transparent"},
    {"Mirror", 0x6803000F, "gl", "Long", false, "Returns/Sets the current mirroring effect for the image"},
    {"KeepOriginalFormat", 0x6803000E, "gl", "Boolean", false,
     "Returns/Sets whether control will maintain original image data"},
    {"grayScale", 0x6803000D, "gl", "Long", false, "Returns/Sets gray scale formula used when rendering image"},
    {"Rotates", 0x6803000C, "gl", "Boolean", false, "Enables/disables the Rotation property."},
    {"Rotation", 0x6803000B, "gl", "Long", false, "Returns/sets angle of rotation for the image from 0 to 360 degrees"},
    {"Enabled", -514, "gl", "Boolean", false,
     "Returns/sets a value that determines whether an object can respond to user-generated events"},
    {"ShadowEnabled", 0x6803000A, "gl", "Boolean", false, "Returns/sets whether shadow will be displayed"},
    {"ShadowColor", 0x68030009, "gl", "Long", false, "Color to be applied to shadow when ShadowEnabled is True"},
    {"ShadowOffsetX", 0x68030008, "gl", "Long", false,
     "Sets/Returns horizontal offset to be applied to shadow when ShadowEnabled is True"},
    {"ShadowOffsetY", 0x68030007, "gl", "Long", false,
     "Sets/returns vertical offset to be applied to shadow when ShadowEnabled is True"},
    {"ShadowDepth", 0x68030006, "gl", "Long", false, "Blur depth to be applied to shadow when ShadowEnabled is True"},
    {"ShadowOpacity", 0x68030005, "gl", "Long", false,
     "Sets/returns the opacity to be applied to shadow when ShadowEnabled is True"},
    {"MousePointer", 0x68030004, "gl", "Long", false,
     "Returns/sets the type of mouse pointer displayed when over part of an object"},
    {"MouseIcon", 0x68030003, "gls", "Picture", false, "Sets a custom mouse icon"},
    {"OLEDropMode", 0x68030002, "gl", "Long", false, "Returns/Sets whether this object can act as an OLE drop target"},
    {"GDIplusToken", 0x68030000, "gl", "Long", false, "Sets/Returns GDI+ token to be used by the control."},
};

// Fixture for the type library tests. They reach the type information through a live control on
// the loaded form instead of opening the library directly, so what they check is what a late-bound
// host is given. The expected interface sits in kMembers, and the expected parameters and events
// stand inside the tests that use them.
class AlphaImageTypeLibrary : public AlphaImageTest {
protected:
    // Loads the form first, since the control has to exist before its object can be asked for type
    // information. The result is a reference to the description that typeInfoOf points at, not a
    // copy. Each test calls this once and works from that one reference.
    const TypeInfo& published() {
        load();
        const TypeInfo* iface = platform::typeInfoOf(form.imgA.object());
        // Throws where a test body would use ASSERT_NE: the ASSERT macros return without a value,
        // so they do not compile in a function that returns a reference. GoogleTest reports the
        // exception as a failure of the running test, and the null pointer is never dereferenced.
        if (iface == nullptr) throw std::runtime_error("the control publishes no type information");
        return *iface;
    }
};

// Compares the whole interface in one go, then the library around it. The DISPIDs in kMembers
// follow no single rule, so they must not be regenerated from the row order: the methods count up
// from 0x6003001A to 0x60030029, while the properties count down from 0x68030019, pass over
// 0x68030001 and end at 0x68030000. Enabled stands outside both runs with -514, the standard
// DISPID_ENABLED.
TEST_F(AlphaImageTypeLibrary, EveryMemberWithItsDispatchIdTypeAndDescription) {
    const TypeInfo& iface = published();
    EXPECT_EQ(iface.name(), "_P_BVAlphaImage");
    // The GUID is compared with the one the C++ interface declares, so the published description
    // and the compiled interface cannot drift apart unnoticed.
    EXPECT_EQ(iface.guid(), _P_BVAlphaImage::iid);
    // Guards the table itself: 16 methods and 26 properties make 42. The comparison below would
    // still pass if a member vanished from the library and its row from the table together; this
    // count would not.
    EXPECT_EQ(std::size(kMembers), 42u);
    // Both sides go through helpers that give lists of the same form, so a failure prints the two
    // lists to compare. The Notes argument has to be the same in both calls, as it decides how the
    // descriptions are treated in each list.
    EXPECT_EQ(platform::testing::listedFunctions(iface, Notes::Shown),
              platform::testing::publishedFunctions(kMembers, Notes::Shown));
    // The library is found by its identity too, and names the control's class and events.
    const platform::TypeLibrary& library = iface.containingLibrary();
    EXPECT_EQ(library.name(), "Proj_Lantrix");
    // Stops the test here when the class is absent, because the next line dereferences the result
    // of the same lookup.
    ASSERT_NE(library.find("P_BVAlphaImage"), nullptr);
    EXPECT_EQ(library.find("P_BVAlphaImage")->guid(), kAlphaImageClsid);
    const platform::TypeLibrary* registered = nullptr;
    // Asks for version 1.0 with locale 0, by the library's GUID alone. It is an ASSERT because the
    // pointer means something only after S_OK.
    ASSERT_EQ(LoadRegTypeLib(kProgramTypeLibraryId, 1, 0, 0, &registered), S_OK);
    // Compares addresses, not contents: the lookup by GUID has to give the very library object
    // that the control's interface belongs to. A second library with equal contents would fail.
    EXPECT_EQ(registered, &library);
}

// Covers six of the sixteen methods, among them those with optional parameters and defaults. A
// change to the parameters of a method that has no row here goes unnoticed by this test.
TEST_F(AlphaImageTypeLibrary, TheMethodsNameTheirParameters) {
    const TypeInfo& iface = published();
    struct Params {
        const char* method;
        // The marks follow the type in the order "&", "?", "=". So "FadeStepPercent:Long&?=10" is
        // a Long by reference that may be left out and then counts as 10, while
        // "desiredIconWidth:Long&?" is optional with no default published. Parameters are
        // separated by one space and stand in call order.
        const char* params;  // name:type, "&" by reference, "?" optional, "=" its default
    } cases[] = {
        {"LoadImage_FromArray", "inStream:Byte()& desiredIconWidth:Long&? desiredIconHeight:Long&? desiredIconBitDepth:Long&?"},
        {"LoadImage_FromResource",
         "ResourceOwner:Variant& ResSection:Variant& ResID:Variant& desiredIconWidth:Long&? desiredIconHeight:Long&? "
         "desiredIconBitDepth:Long&?"},
        {"GetImageBytes",
         "imgBytes:Byte()& scanWidth:Long& asArray2D:Boolean?=False asBGRformat:Boolean?=True asBottomUp:Boolean?=False "
         "asPreMultiplied:Boolean?=False asFileFormat:Boolean?=False"},
        {"GetImageScales",
         "Width:Long& Height:Long& ScaleMethod:Long?=-1 desiredWidth:Long?=0 desiredHeight:Long?=0 asRotatedImage:Boolean?=False"},
        {"FadeInOut", "FinalOpacity:Long FadeStepPercent:Long&?=10 FadeDelayInterval:Long&?=30"},
        {"OffsetImage", "SetOffsets:Boolean X:Long& Y:Long& ShadowX:Long&?=0 ShadowY:Long&?=0"},
    };
    for (const Params& c : cases) {
        // Puts the method's name into any failure of this round, which the shared assertion lines
        // could not tell apart otherwise.
        SCOPED_TRACE(c.method);
        // The lookup takes the kind of call as well as the name, because a property's get and let
        // are functions of the interface too and share one name.
        const FuncDesc* method = iface.findFunc(c.method, INVOKE_FUNC);
        // A missing method ends the whole test, not just this round, so the rows after it stay
        // unchecked until it is found.
        ASSERT_NE(method, nullptr);
        EXPECT_EQ(platform::testing::listedParams(*method), c.params);
    }
}

// Follows the path a host takes to the events: from the control's interface to its library, from
// there to the class, and from the class to its event interface. Each event is then written as one
// line of text and the lines are compared together.
TEST_F(AlphaImageTypeLibrary, TheEventsNameTheirArgumentsAndSayWhenTheyOccur) {
    // The argument true selects the interface the class raises events on; the GUID check below
    // confirms that it is __P_BVAlphaImage and not the interface the other tests read.
    const TypeInfo* events = published().containingLibrary().find("P_BVAlphaImage")->defaultInterface(true);
    ASSERT_NE(events, nullptr);
    EXPECT_EQ(events->guid(), __P_BVAlphaImage::iid);
    std::vector<std::string> lines;
    // Builds "id name", then " name:type" for each argument, then the description in quotes. Event
    // 13 with its one argument by value becomes 13 FadeTerminated CurrentOpacity:Long, followed by
    // its quoted text.
    for (const FuncDesc& e : events->funcs()) {
        std::string line = std::to_string(e.memid) + " " + e.name;
        // Only the name, the type and "&" for by reference are written. Unlike the method listing
        // above, this line would not show an argument that became optional or gained a default.
        for (const platform::ParamDesc& p : e.params) line += " " + p.name + ":" + p.type + (p.byRef() ? "&" : "");
        // An event without a description gets no empty quotes. That is why the expected lines of
        // KeyDown, KeyPress and KeyUp end with their last argument; giving one of them a
        // description changes its line.
        if (!e.help.empty()) line += " \"" + e.help + "\"";
        lines.push_back(line);
    }
    // The vectors must agree in length and order, so an added, missing or moved event fails as
    // surely as a changed text. Long entries are split into adjacent literals that the compiler
    // joins, and only a comma ends an entry: leaving one out would merge two events into one line.
    // The ids run from 1 to 13 without a gap, and hosts bind their handlers by these numbers, not
    // by position.
    EXPECT_EQ(lines,
              (std::vector<std::string>{
                  "1 Click Button:Integer \"Occurs when the mouse is pressed and released over the control\"",
                  "2 DblClick Button:Integer \"Occurs when the mouse is double clicked over the control\"",
                  "3 MouseExit \"Occurs when the user first moves the mouse cursor out of the control\"",
                  "4 MouseEnter \"Occurs when the user first moves the mouse cursor into the control\"",
                  "5 MouseUp Button:Integer& Shift:Integer& X:Single& Y:Single& \"Occurs when the user releases the "
                  "mouse button while an object has the focus\"",
                  "6 MouseMove Button:Integer& Shift:Integer& X:Single& Y:Single& \"Occurs when the user moves the "
                  "mouse\"",
                  "7 MouseDown Button:Integer& Shift:Integer& X:Single& Y:Single& \"Occurs when the user presses the "
                  "mouse button while an object has the focus\"",
                  "8 KeyDown KeyCode:Integer& Shift:Integer&",
                  "9 KeyPress KeyAscii:Integer&",
                  "10 KeyUp KeyCode:Integer& Shift:Integer&",
                  "11 OLEDragDrop Data:DataObject& Effect:Long& Button:Integer& Shift:Integer& X:Single& Y:Single& "
                  "\"Occurs when data is dropped onto the control via an OLE drag/drop operation, and OLEDropMode is "
                  "set to manual\"",
                  "12 OLEDragOver Data:DataObject& Effect:Long& Button:Integer& Shift:Integer& X:Single& Y:Single& "
                  "State:Integer& \"Occurs when the mouse is moved over the control during an OLE drag/drop "
                  "operation, if its OLEDropMode property is set to manual\"",
                  "13 FadeTerminated CurrentOpacity:Long \"Callback event that occurs when a fade request "
                  "completes\"",
              }));
}

}  // namespace
}  // namespace lantrix::testing
