// The forms runtime's named constants, with the values that form files, saved properties and
// the program's code compare against.
#pragma once

#include <cstdint>

namespace platform::forms {

// Show
enum FormShowConstants : std::int16_t { vbModeless = 0, vbModal = 1 };

// The UnloadMode of QueryUnload: why the form is closing.
enum QueryUnloadConstants : std::int16_t {
    vbFormControlMenu = 0,  // the operator closed the window
    vbFormCode = 1,         // the Unload statement
    vbAppWindows = 2,       // the session is ending
    vbAppTaskManager = 3,
    vbFormMDIForm = 4,
    vbFormOwner = 5,  // the owner form is closing
};

// WindowState
enum FormWindowStateConstants : std::int16_t { vbNormal = 0, vbMinimized = 1, vbMaximized = 2 };

// Form BorderStyle
enum FormBorderStyleConstants : std::int16_t {
    vbBSNone = 0,
    vbFixedSingle = 1,
    vbSizable = 2,
    vbFixedDouble = 3,  // a fixed dialog frame
    vbFixedToolWindow = 4,
    vbSizableToolWindow = 5,
};

// StartUpPosition
enum StartUpPositionConstants : std::int16_t {
    vbStartUpManual = 0,
    vbStartUpOwner = 1,
    vbStartUpScreen = 2,
    vbStartUpWindowsDefault = 3,
};

// Mouse buttons and shift keys of mouse and key events
enum MouseButtonConstants : std::int16_t { vbLeftButton = 1, vbRightButton = 2, vbMiddleButton = 4 };
enum ShiftConstants : std::int16_t { vbShiftMask = 1, vbCtrlMask = 2, vbAltMask = 4 };

// MousePointer
enum MousePointerConstants : std::int16_t {
    vbDefault = 0,
    vbArrow = 1,
    vbCrosshair = 2,
    vbIbeam = 3,
    vbIconPointer = 4,
    vbSizePointer = 5,
    vbSizeNESW = 6,
    vbSizeNS = 7,
    vbSizeNWSE = 8,
    vbSizeWE = 9,
    vbUpArrow = 10,
    vbHourglass = 11,
    vbNoDrop = 12,
    vbArrowHourglass = 13,
    vbArrowQuestion = 14,
    vbSizeAll = 15,
    vbCustom = 99,  // the MouseIcon picture
};

// Alignment of labels
enum AlignmentConstants : std::int16_t { vbLeftJustify = 0, vbRightJustify = 1, vbCenter = 2 };

// BackStyle
enum BackStyleConstants : std::int16_t { vbTransparent = 0, vbOpaque = 1 };

// BorderStyle of controls (labels, picture boxes, frames, user controls)
enum BorderStyleConstants : std::int16_t { vbBSNoBorder = 0, vbBSFixedSingle = 1 };

// BorderStyle of shapes and lines
enum ShapeBorderStyleConstants : std::int16_t {
    vbBSTransparent = 0,
    vbBSSolid = 1,
    vbBSDash = 2,
    vbBSDot = 3,
    vbBSDashDot = 4,
    vbBSDashDotDot = 5,
    vbBSInsideSolid = 6,
};

// Shape
enum ShapeConstants : std::int16_t {
    vbShapeRectangle = 0,
    vbShapeSquare = 1,
    vbShapeOval = 2,
    vbShapeCircle = 3,
    vbShapeRoundedRectangle = 4,
    vbShapeRoundedSquare = 5,
};

// FillStyle
enum FillStyleConstants : std::int16_t { vbFSSolid = 0, vbFSTransparent = 1 };

// ComboBox Style
enum ComboBoxConstants : std::int16_t { vbComboDropdown = 0, vbComboSimple = 1, vbComboDropdownList = 2 };

// ZOrder
enum ZOrderConstants : std::int16_t { vbBringToFront = 0, vbSendToBack = 1 };

// PopupMenu flags
enum MenuControlConstants : std::int16_t {
    vbPopupMenuLeftAlign = 0,
    vbPopupMenuCenterAlign = 4,
    vbPopupMenuRightAlign = 8,
    vbPopupMenuLeftButton = 0,
    vbPopupMenuRightButton = 2,
};

// The user control's hit test answers
enum HitResultConstants : std::int16_t {
    vbHitResultOutside = 0,
    vbHitResultTransparent = 1,
    vbHitResultClose = 2,
    vbHitResultHit = 3,
};

}  // namespace platform::forms
