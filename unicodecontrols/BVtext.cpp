// The text box's object (BVtext.h): its life from Initialize to Terminate, the frame around its
// saved properties, the edit window (styles, creation and re-creation keeping text, selection
// and scroll positions, placement and border), colours, font, and the messages of its own window.
#include "unicodecontrols/BVtext.h"

#include <algorithm>
#include <cmath>

#include "platform/controls/EditControl.h"
#include "platform/forms/HostedControl.h"
#include "platform/gdi/Gdi.h"
#include "platform/text/MultiByte.h"
#include "platform/win/Focus.h"
#include "platform/win/MessageLoop.h"
#include "platform/win/Painting.h"
#include "platform/win/ScrollBar.h"
#include "platform/win/Window.h"
#include "platform/win/WindowPosition.h"
#include "unicodecontrols/ControlSupport.h"

namespace tessary {

namespace {

// A set top byte 0x80 marks an index into the system colours, 5 for the window and 8 for its text,
// so such a value has to go through resolveOleColor before GDI can draw with it.
constexpr OLE_COLOR kWindowColor = 0x80000005;
constexpr OLE_COLOR kWindowTextColor = 0x80000008;

}  // namespace

BVtext::BVtext()
    : UserControlObject("BVtext"),
      subclass_("BVtext",
                {
                    [this](bool b, bool& h, LRESULT& r, HWND w, UINT m, WPARAM wp, LPARAM lp, LONG& u) {
                        EditWindowProc(b, h, r, w, m, wp, lp, u);
                    },
                    [this](bool b, bool& h, LRESULT& r, HWND w, UINT m, WPARAM wp, LPARAM lp, LONG& u) {
                        ControlWindowProc(b, h, r, w, m, wp, lp, u);
                    },
                }) {}

// UserControl_Terminate may already have run: it leaves EditWindow and BackBrush null, so neither
// is released twice here, while ClearActiveObjectWrapper has to bear a second call. The font watch
// goes first because its callback uses this object.
BVtext::~BVtext() {
    // A box released without Terminate (never hosted) still lets go of what it holds.
    fontWatch_.disconnect();
    ClearActiveObjectWrapper();
    if (EditWindow) destroyEditWindow();
    if (BackBrush) DeleteObject(BackBrush);
}

// ---- Life ----------------------------------------------------------------------------------------

void BVtext::UserControl_Initialize() {
    // The surface's fixed design: pixels, the window colours, Arial 8.25, and the border line.
    setScaleMode(platform::forms::vbPixels);
    // The qualified calls reach the base class directly, past BVtext's own setters of the same
    // names.
    UserControl::setBackColor(kWindowColor);
    UserControl::setForeColor(kWindowTextColor);
    platform::FontDescription arial;
    arial.name = "Arial";
    arial.size = 8.25;
    UserControl::setFont(platform::newStdFont(arial));
    // Colour values are 0x00BBGGRR, so this is pure blue, the same as the default of
    // borderLineColor_.
    ShapeBorder.setBorderColor(0x00FF0000);
    ShapeBorder.setBorderWidth(1);
    ShapeBorder.Move(0, 0);

    HasTrackMouseEvent = IsFunctionExported("TrackMouseEvent", "user32.dll");
    if (!HasTrackMouseEvent) HasCommonTrackMouseEvent = IsFunctionExported("_TrackMouseEvent", "comctl32.dll");
}

// Has to run before the property values are set: report() notifies the host only once IsDesignTime
// is known. The active object is built at run time only.
void BVtext::beginProperties() {
    IsDesignTime = !Ambient().UserMode();
    if (!IsDesignTime) InitActiveObjectWrapper();
    ContainerScaleMode = scaleModeFromUnits(*this);
}

// Has to run after the property values are set, because CreateEditWindow takes its styles from
// them. The control's own window is subclassed first, so that the colour requests and
// notifications the edit window sends its parent already reach ControlWindowProc while it is being
// created.
void BVtext::endProperties() {
    bool unicode = true;
    const HWND own = hwnd();
    if (subclass_.ssc_Subclass(own, 0, 1, nullptr, unicode, false)) {
        subclass_.ssc_WatchMessages(own, CALL_BEFORE,
                                    {WM_COMMAND, WM_DESTROY, WM_ERASEBKGND, WM_CTLCOLOREDIT, WM_CTLCOLORSTATIC});
        subclass_.ssc_WatchMessages(own, CALL_AFTER, {WM_PAINT});
    }
    CreateEditWindow();
}

void BVtext::UserControl_Resize() {
    // Updated even without an edit window, since editPlacement reads ClientRect when
    // CreateEditWindow runs later.
    ClientRect = RECT{0, 0, roundPixels(ScaleWidth()), roundPixels(ScaleHeight())};
    if (!EditWindow) return;
    const RECT place = editPlacement();
    MoveWindow(EditWindow, place.left, place.top, place.right - place.left, place.bottom - place.top, TRUE);
    if (appearance_ != Classic3D && borderStyle_ == BorderLine) {
        ShapeBorder.setWidth(ScaleWidth());
        ShapeBorder.setHeight(ScaleHeight());
    }
}

void BVtext::UserControl_Terminate() {
    ClearActiveObjectWrapper();
    if (BackBrush) {
        DeleteObject(BackBrush);
        // Cleared so that the destructor does not delete the same brush again.
        BackBrush = nullptr;
    }
    if (EditWindow) destroyEditWindow();
}

void BVtext::UserControl_AmbientChanged(const std::string& PropertyName) {
    if (PropertyName == "ScaleUnits") ContainerScaleMode = scaleModeFromUnits(*this);
}

// ---- The edit window -----------------------------------------------------------------------------

DWORD BVtext::editStyle() const {
    DWORD style = WS_CHILD | WS_VISIBLE;
    if (!hideSelection_) style |= ES_NOHIDESEL;
    const DWORD alignment = alignment_ == 1 ? ES_RIGHT : alignment_ == 2 ? ES_CENTER : 0;
    if (multiLine_) {
        style |= alignment;
        switch (scrollBars_) {
            case 0: style |= ES_MULTILINE | ES_AUTOVSCROLL | ES_AUTOHSCROLL | ES_WANTRETURN; break;
            case 1: style |= ES_MULTILINE | ES_AUTOHSCROLL | ES_WANTRETURN | WS_HSCROLL; break;
            // The one multi-line case without ES_AUTOHSCROLL: lines wrap at the right edge instead
            // of scrolling sideways.
            case 2: style |= ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN | WS_VSCROLL; break;
            case 3: style |= ES_MULTILINE | ES_AUTOHSCROLL | ES_WANTRETURN | WS_HSCROLL | WS_VSCROLL; break;
            default: break;
        }
    } else {
        style |= ES_AUTOHSCROLL | alignment;
    }
    if (locked_) style |= ES_READONLY;
    if (!passwordChar_.empty()) style |= ES_PASSWORD;
    // Flat3D gets its frame here and Border3D gets WS_EX_CLIENTEDGE in CreateEditWindow. With
    // Classic3D neither applies, as ControlWindowProc draws the edge on the parent.
    if (appearance_ != Classic3D && borderStyle_ == Flat3D) style |= WS_BORDER;
    return style;
}

// Where the edit window lies on the surface, by the look and the border.
RECT BVtext::editPlacement() const {
    if (appearance_ == Classic3D) {
        // The border style's number doubles as the margin in pixels: Flat3D is 1 and Border3D is
        // 2, the widths of the edges drawn in ControlWindowProc. A 100 by 20 surface with Border3D
        // gives {2, 2, 98, 18}.
        const LONG b = borderStyle_;
        return RECT{b, b, ClientRect.right - b, ClientRect.bottom - b};
    }
    const LONG width = roundPixels(ScaleWidth());
    const LONG height = roundPixels(ScaleHeight());
    // Leaves one pixel on each side for ShapeBorder: 100 by 20 gives {1, 1, 99, 19}.
    if (borderStyle_ == BorderLine) return RECT{1, 1, 1 + roundPixels(ScaleWidth() - 2), 1 + roundPixels(ScaleHeight() - 2)};
    return RECT{0, 0, width, height};
}

void BVtext::placeEditWindow() {
    if (!EditWindow) return;
    const RECT place = editPlacement();
    MoveWindow(EditWindow, place.left, place.top, place.right - place.left, place.bottom - place.top, TRUE);
}

// Needs a live EditWindow. Subclassing stops first, so no teardown message reaches EditWindowProc.
// The text is then read while the window still exists, and TextBuffer carries it to the next
// CreateEditWindow. The member is cleared before DestroyWindow, so code called during destruction
// finds no window and send() returns 0.
void BVtext::destroyEditWindow() {
    subclass_.ssc_Stop(EditWindow);
    TextBuffer = Text();
    ReleaseDC(EditWindow, EditDC);
    EditDC = nullptr;
    const HWND window = EditWindow;
    EditWindow = nullptr;
    DestroyWindow(window);
}

void BVtext::CreateEditWindow() {
    std::int32_t horizontal = 0, vertical = 0;
    DWORD selStart = 0, selEnd = 0;
    bool hadFocus = false;
    if (EditWindow) {
        // Scroll positions, selection and focus can only be read before the old window goes.
        horizontal = ScrollHorizontal();
        vertical = ScrollVertical();
        send(EM_GETSEL, reinterpret_cast<WPARAM>(&selStart), reinterpret_cast<LPARAM>(&selEnd));
        hadFocus = GetFocus() == EditWindow;
        destroyEditWindow();
    }
    const DWORD exStyle = (rightToLeft_ ? WS_EX_LAYOUTRTL : 0) |
                          (appearance_ != Classic3D && borderStyle_ == Border3D ? WS_EX_CLIENTEDGE : 0);
    const RECT place = editPlacement();
    EditWindow = CreateWindowExW(exStyle, platform::kEditClassName, TextBuffer.c_str(), editStyle(), place.left,
                                 place.top, place.right - place.left, place.bottom - place.top, hwnd(), nullptr,
                                 nullptr, nullptr);
    // On failure the text stays in TextBuffer, and send() and the EditWindow checks turn later
    // calls into no-ops.
    if (!EditWindow) {
        EditDC = nullptr;
        return;
    }
    // Held as long as the window lives; destroyEditWindow releases it.
    EditDC = GetDC(EditWindow);
    if (!passwordChar_.empty()) send(EM_SETPASSWORDCHAR, passwordChar_[0]);
    // The step through uint32 stops sign extension: -1 becomes 0xFFFFFFFF, not a 64-bit value of
    // all ones. Zero, the default, selects the edit control's own maximum.
    send(EM_LIMITTEXT, static_cast<WPARAM>(static_cast<std::uint32_t>(maxLength_)));
    // Gives the new window its font before scrolling is restored, since line heights depend on it.
    // It also raises BVtextFontChanged on each creation.
    m_Font_FontChanged({});

    bool unicode = true;
    if (subclass_.ssc_Subclass(EditWindow, 0, 2, nullptr, unicode, false)) {
        subclass_.ssc_WatchMessages(EditWindow, CALL_BEFORE,
                                    {WM_CHAR, WM_CONTEXTMENU, WM_LBUTTONDOWN, WM_MBUTTONDOWN, WM_RBUTTONDOWN,
                                     WM_MOUSEACTIVATE, WM_KEYDOWN});
        subclass_.ssc_WatchMessages(
            EditWindow, CALL_AFTER,
            {WM_CONTEXTMENU, WM_KEYUP, WM_MOUSELEAVE, WM_MOUSEMOVE, WM_MOUSEWHEEL, WM_LBUTTONUP, WM_MBUTTONUP,
             WM_RBUTTONUP, WM_LBUTTONDBLCLK, WM_MBUTTONDBLCLK, WM_RBUTTONDBLCLK, WM_SETFOCUS, WM_HSCROLL, WM_VSCROLL});
    }
    // The selection comes before the scroll positions, so that the saved view has the last word.
    // Zeros are skipped because a new window starts there.
    if (selStart != 0 || selEnd != 0) send(EM_SETSEL, selStart, selEnd);
    if (horizontal != 0) setScrollHorizontal(horizontal);
    if (vertical != 0) setScrollVertical(vertical);
    // The typing goes on in the new window (the old one's focus fell back to the control's own).
    if (hadFocus) SetFocus(EditWindow);
}

// Without a window the result is 0 and output arguments stay untouched, so callers must initialise
// them.
LRESULT BVtext::send(UINT message, WPARAM wParam, LPARAM lParam) const {
    return EditWindow ? SendMessageW(EditWindow, message, wParam, lParam) : 0;
}

// ---- Colours and font ------------------------------------------------------------------------------

void BVtext::resolveBackColor() {
    BackRGB = resolveOleColor(UserControl::BackColor());
    if (BackBrush) DeleteObject(BackBrush);
    BackBrush = CreateSolidBrush(BackRGB);
}

void BVtext::resolveForeColor() { ForeRGB = resolveOleColor(foreColor_); }

void BVtext::watchFont() {
    // The assignment replaces the earlier connection, so only the current font is watched; without
    // a font the connection is empty.
    fontWatch_ = m_Font ? platform::FontChangedConnection(
                              m_Font, [this](const std::string& name) { m_Font_FontChanged(name); })
                        : platform::FontChangedConnection();
}

void BVtext::m_Font_FontChanged(const std::string&) {
    // WM_SETFONT does not pass ownership, so m_Font must keep the handle alive while the window
    // uses it. FALSE means no immediate redraw.
    if (EditWindow && m_Font) send(WM_SETFONT, reinterpret_cast<WPARAM>(m_Font->hFont()), FALSE);
    RaiseEvent(BVtextFontChanged);
}

void BVtext::report(const char* property) {
    if (IsDesignTime) PropertyChanged(property);
}

void BVtext::invalidateEdit() {
    if (EditWindow) InvalidateRect(EditWindow, nullptr, TRUE);
}

// ---- The control's own window --------------------------------------------------------------------

void BVtext::ControlWindowProc(bool IsBefore, bool& Handled, LRESULT& Result, HWND hWnd, UINT uMsg, WPARAM wParam,
                               LPARAM, LONG&) {
    if (IsBefore) {
        switch (uMsg) {
            case WM_DESTROY: subclass_.ssc_Stop(hWnd); return;
            case WM_ERASEBKGND:
                // Claims the background as already erased, so it is not filled before the edit
                // window and border are drawn.
                Handled = true;
                Result = -1;
                return;
            case WM_CTLCOLOREDIT:
            // An edit control that is read-only or disabled asks with this message instead of
            // WM_CTLCOLOREDIT, so both get the same colours.
            case WM_CTLCOLORSTATIC: {
                const auto dc = reinterpret_cast<HDC>(wParam);
                SetBkMode(dc, OPAQUE);
                SetBkColor(dc, BackRGB);
                SetTextColor(dc, ForeRGB);
                // The brush fills the area around the text and SetBkColor the cells behind the
                // characters; both come from BackRGB and so match. The brush still belongs to this
                // object.
                Result = reinterpret_cast<LRESULT>(BackBrush);
                Handled = true;
                return;
            }
            case WM_COMMAND: {
                // The high word holds the notification and the low word the window's id, 0 here:
                // 0x03000000 gives 0x0300, EN_CHANGE.
                const WORD code = HIWORD(static_cast<DWORD>(wParam));
                // Tested before useEvents_, so it is swallowed even when events are off.
                if (code == EN_SETFOCUS) {
                    Handled = true;
                    return;
                }
                if (!useEvents_) return;
                if (code == EN_CHANGE) RaiseEvent(BVtextChange);
                else if (code == EN_UPDATE) RaiseEvent(BVtextUpdate);
                return;
            }
            default: return;
        }
    }
    // Only calls made after default processing get here, so the edge lands on top of the finished
    // painting. That painting has already validated the window, hence GetDC rather than
    // BeginPaint.
    if (uMsg == WM_PAINT && appearance_ == Classic3D && (borderStyle_ == Flat3D || borderStyle_ == Border3D)) {
        HDC dc = GetDC(hWnd);
        RECT edge = ClientRect;
        DrawEdge(dc, &edge, borderStyle_ == Flat3D ? BDR_SUNKENOUTER : EDGE_SUNKEN, BF_RECT);
        ReleaseDC(hWnd, dc);
    }
}

}  // namespace tessary
