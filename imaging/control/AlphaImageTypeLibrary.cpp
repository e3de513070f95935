// The type library Proj_Lantrix (see AlphaImageTypeLibrary.h).
#include "imaging/control/AlphaImageTypeLibrary.h"

#include "imaging/control/P_BVAlphaImage.h"

namespace lantrix {

namespace {

using platform::byRef;
using platform::byVal;

// Button, Shift, X and Y of the relayed mouse events, by reference.
std::vector<platform::ParamDesc> pointer() {
    // MouseUp, MouseMove and MouseDown share this list. The types mirror the control's handlers,
    // where Button and Shift are 16-bit integers and X and Y are floats, so a change there has to
    // be made here too.
    return {byRef("Button", "Integer"), byRef("Shift", "Integer"), byRef("X", "Single"), byRef("Y", "Single")};
}

// Data, Effect, Button, Shift, X and Y of the relayed drop events, by reference.
std::vector<platform::ParamDesc> drop() {
    // Effect is a Long because the drop handlers take it as a 32-bit value, unlike the 16-bit
    // Button and Shift. OLEDragDrop uses the six entries as they are.
    return {byRef("Data", "DataObject"), byRef("Effect", "Long"),  byRef("Button", "Integer"),
            byRef("Shift", "Integer"),   byRef("X", "Single"),     byRef("Y", "Single")};
}

}  // namespace

// Builds the description on the first call and hands out the same object afterwards. Methods and
// properties come from the control's own dispatch table, so a member added there needs no entry
// here. Events are written out by hand and must agree with the Event ids and their parameter
// order.
const platform::TypeLibrary& programTypeLibrary() {
    using namespace alphaimage;
    std::vector<platform::ParamDesc> dragOver = drop();
    // State goes last, as the seventh parameter after the six of a drop, which is its place in
    // UserControl_OLEDragOver.
    dragOver.push_back(byRef("State", "Integer"));
    // The class refers to its two interfaces by name, so those strings must stay equal to the
    // names given to dispatchInterface and eventInterface below. FSOURCE marks the second as one
    // the control calls out on, and FDEFAULT makes it the default event set.
    static const platform::TypeLibrary library(
        platform::TypeLibraryBuilder("Proj_Lantrix", kProgramTypeLibraryId, 1, 0, {})
            .coclass("P_BVAlphaImage", kAlphaImageClsid, {},
                     {{"_P_BVAlphaImage"}, {"__P_BVAlphaImage", IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE}},
                     TYPEFLAG_FCANCREATE | TYPEFLAG_FCONTROL)
            .dispatchInterface("_P_BVAlphaImage", _P_BVAlphaImage::iid, {}, P_BVAlphaImage::dispatchTable(),
                               TYPEFLAG_FDUAL | TYPEFLAG_FHIDDEN | TYPEFLAG_FNONEXTENSIBLE)
            .eventInterface(
                "__P_BVAlphaImage", __P_BVAlphaImage::iid, {},
                {{"Click", Click, {byVal("Button", "Integer")}, "Occurs when the mouse is pressed and released over the control"},
                 {"DblClick", DblClick, {byVal("Button", "Integer")},
                  "Occurs when the mouse is double clicked over the control"},
                 {"MouseExit", MouseExit, {}, "Occurs when the user first moves the mouse cursor out of the control"},
                 {"MouseEnter", MouseEnter, {}, "Occurs when the user first moves the mouse cursor into the control"},
                 {"MouseUp", MouseUp, pointer(),
                  "Occurs when the user releases the mouse button while an object has the focus"},
                 {"MouseMove", MouseMove, pointer(), "Occurs when the user moves the mouse"},
                 {"MouseDown", MouseDown, pointer(),
                  "Occurs when the user presses the mouse button while an object has the focus"},
                 {"KeyDown", KeyDown, {byRef("KeyCode", "Integer"), byRef("Shift", "Integer")}},
                 {"KeyPress", KeyPress, {byRef("KeyAscii", "Integer")}},
                 {"KeyUp", KeyUp, {byRef("KeyCode", "Integer"), byRef("Shift", "Integer")}},
                 {"OLEDragDrop", OLEDragDrop, drop(),
                  "Occurs when data is dropped onto the control via an OLE drag/drop operation, and OLEDropMode is "
                  "set to manual"},
                 {"OLEDragOver", OLEDragOver, dragOver,
                  "Occurs when the mouse is moved over the control during an OLE drag/drop operation, if its "
                  "OLEDropMode property is set to manual"},
                 {"FadeTerminated", FadeTerminated, {byVal("CurrentOpacity", "Long")},
                  "Callback event that occurs when a fade request completes"}},
                TYPEFLAG_FHIDDEN | TYPEFLAG_FNONEXTENSIBLE));
    return library;
}

}  // namespace lantrix
