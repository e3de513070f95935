// User controls: their window, notifications and what the runtime offers them (UserControl.h).
#include "platform/forms/UserControl.h"

#include "platform/forms/FormDesign.h"
#include "platform/forms/HostedControl.h"
#include "platform/win/Focus.h"
#include "platform/win/Input.h"
#include "platform/win/Window.h"
#include "platform/win/WindowPosition.h"

namespace platform::forms {

// ---- Ambient properties -------------------------------------------------------------------------------

bool AmbientProperties::UserMode() const { return host_ ? host_->Container().userMode() : true; }
OLE_COLOR AmbientProperties::BackColor() const { return host_ ? host_->Container().BackColor() : vbButtonFace; }
OLE_COLOR AmbientProperties::ForeColor() const { return host_ ? host_->Container().ForeColor() : vbButtonText; }
// The clone keeps changes the control makes to this font away from the container's own. Without a
// host, or with a container that has no font, a new default font is returned.
Ref<IFontDisp> AmbientProperties::Font() const {
    return host_ && host_->Container().Font() ? host_->Container().Font()->Clone() : newStdFont();
}
std::string AmbientProperties::DisplayName() const { return host_ ? host_->DisplayName() : std::string(); }
bool AmbientProperties::DisplayAsDefault() const { return host_ ? host_->displayAsDefault() : false; }
std::string AmbientProperties::ScaleUnits() const {
    return scaleUnitsName(host_ ? host_->Container().ScaleMode() : std::int16_t{vbTwips});
}

// ---- The user control -----------------------------------------------------------------------------

UserControl::UserControl(std::string name) : name_(std::move(name)) {
    resetContainerProperties(vbButtonFace, vbButtonText);
    // Mouse events reach the library's overrides through these virtual calls. The lambdas hold
    // this, which is sound because mouse_ is a member and lives no longer than the control.
    mouse_.onClick = [this] { UserControl_Click(); };
    mouse_.onDblClick = [this] { UserControl_DblClick(); };
    mouse_.onMouseDown = [this](std::int16_t b, std::int16_t s, float x, float y) { UserControl_MouseDown(b, s, x, y); };
    mouse_.onMouseMove = [this](std::int16_t b, std::int16_t s, float x, float y) { UserControl_MouseMove(b, s, x, y); };
    mouse_.onMouseUp = [this](std::int16_t b, std::int16_t s, float x, float y) { UserControl_MouseUp(b, s, x, y); };
}

// The derived part is already destroyed here, so a notification raised during this teardown
// reaches only the empty defaults of this class. A control whose overrides must still hear of it
// needs destroyWindow called earlier, after which the window branch is skipped.
UserControl::~UserControl() {
    revokeDropTarget();
    if (hasWindow()) {
        unloadChildren();
        releaseSurfaceWindow();
        destroyHostWindow();
    }
}

HostedControl& UserControl::Extender() const {
    if (host_ == nullptr) raiseError(vberr::ObjectVariableNotSet);
    return *host_;
}

// Does nothing while unhosted, unlike Extender, which raises, so a property setter may call it at
// any time.
void UserControl::PropertyChanged(const std::string& PropertyName) {
    if (host_) host_->propertyChanged(PropertyName);
}

HWND UserControl::ContainerHwnd() const { return host_ ? host_->Container().hwnd() : nullptr; }

void UserControl::attach(HostedControl& host) {
    host_ = &host;
    applyOwnDesign();
}

// Clearing running_ as well stops later size changes from raising Resize until startRunning is
// called again.
void UserControl::detach() {
    host_ = nullptr;
    running_ = false;
}

void UserControl::applyOwnDesign() {
    // The values go straight into props_, past the range checks and window updates of the setters.
    // The styles among them take effect when createWindow asks windowStyle and windowExStyle.
    loadDesign(name_, [this](const PropertyBag& p) {
        readDesignValue(p, "CanGetFocus", props_.canGetFocus);
        readDesignValue(p, "DefaultCancel", props_.defaultCancel);
        readDesignValue(p, "AccessKeys", props_.accessKeys);
        readDesignValue(p, "BackStyle", props_.backStyle);
        readDesignValue(p, "BorderStyle", props_.borderStyle);
        readDesignValue(p, "MousePointer", props_.mousePointer);
        readDesignValue(p, "MouseIcon", props_.mouseIcon);
        readDesignValue(p, "OLEDropMode", props_.oleDropMode);
    });
}

DWORD UserControl::windowStyle() const {
    DWORD style = WS_CHILD | WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
    if (props_.borderStyle == vbBSFixedSingle) style |= WS_BORDER;
    return style;
}

DWORD UserControl::windowExStyle() const { return props_.backStyle == vbTransparent ? WS_EX_TRANSPARENT : 0; }

// The order matters: the window must exist before the children are loaded into it and before it
// can be registered as a drop target. A failed creation raises before either step.
void UserControl::createWindow(HWND parent, const RECT& rect) {
    createHostWindow(windowExStyle(), windowStyle(), rect, parent, name_);
    if (!hasWindow()) raiseError(vberr::OutOfMemory, {}, "The window of the control " + name_ + " cannot be made");
    loadChildren();
    updateDropTarget();
}

// Takes down in reverse what createWindow built, with the window itself last because the earlier
// steps still work on it. A second call finds no window and returns.
void UserControl::destroyWindow() {
    if (!hasWindow()) return;
    revokeDropTarget();
    unloadChildren();
    dropAdopted();
    releaseSurfaceWindow();
    destroyHostWindow();
}

void UserControl::setBackStyle(std::int16_t style) {
    if (style != vbTransparent && style != vbOpaque) raiseError(vberr::InvalidPropertyValue);
    // Stored first because windowExStyle computes the new style from it. Without a window the
    // value simply waits for createWindow.
    props_.backStyle = style;
    if (!hasWindow()) return;
    SetWindowLongPtrW(hwnd(), GWL_EXSTYLE, static_cast<LONG_PTR>(windowExStyle()));
    invalidateArea(nullptr);
}

void UserControl::setBorderStyle(std::int16_t style) {
    if (style != vbBSNoBorder && style != vbBSFixedSingle) raiseError(vberr::InvalidPropertyValue);
    props_.borderStyle = style;
    if (!hasWindow()) return;
    const LONG_PTR current = GetWindowLongPtrW(hwnd(), GWL_STYLE);
    // windowStyle can only add WS_BORDER, so the old bit is cleared first. The other current bits,
    // such as WS_VISIBLE, are kept because windowStyle does not include them.
    SetWindowLongPtrW(hwnd(), GWL_STYLE, (current & ~static_cast<LONG_PTR>(WS_BORDER)) | windowStyle());
    // Windows caches the frame, and SWP_FRAMECHANGED makes it recalculate the client area for the
    // new border. The other flags leave place, size and stacking alone.
    SetWindowPos(hwnd(), nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
}

bool UserControl::Enabled() const {
    if (hasWindow()) return IsWindowEnabled(hwnd()) != FALSE;
    return host_ ? host_->Enabled() : true;
}

void UserControl::setEnabled(bool enabled) {
    if (host_) host_->setEnabled(enabled);
    else if (hasWindow()) EnableWindow(hwnd(), enabled ? TRUE : FALSE);
}

void UserControl::setMousePointer(std::int16_t pointer) {
    // vbCustom is tested apart because it lies outside the continuous run from vbDefault to
    // vbSizeAll.
    if ((pointer < vbDefault || pointer > vbSizeAll) && pointer != vbCustom) raiseError(vberr::InvalidPropertyValue);
    props_.mousePointer = pointer;
}

float UserControl::Width() const { return host_ ? static_cast<float>(host_->widthTwips()) : 0.0f; }
float UserControl::Height() const { return host_ ? static_cast<float>(host_->heightTwips()) : 0.0f; }

void UserControl::Size(float width, float height) {
    if (width < 0 || height < 0) raiseError(vberr::InvalidPropertyValue);
    // Extender is evaluated before the arguments, so an unhosted control raises 91 before host_ is
    // dereferenced.
    Extender().setBoundsTwips(host_->leftTwips(), host_->topTwips(), width, height);
}

std::string UserControl::ownToolTipText() const { return host_ ? host_->ToolTipText() : std::string(); }

// The flag makes this fire once per stay, however often focus moves among the control's windows.
// It is set before the handlers run, so a nested call from one of them returns at once.
void UserControl::focusEntered() {
    if (focused_) return;
    focused_ = true;
    UserControl_EnterFocus();
    if (host_ && host_->onGotFocus) host_->onGotFocus();
}

void UserControl::focusLeft() {
    if (!focused_) return;
    focused_ = false;
    UserControl_ExitFocus();
    if (host_ && host_->onLostFocus) host_->onLostFocus();
}

// WM_CHAR carries a character, the other two a virtual key code. Whatever is neither WM_CHAR nor
// WM_KEYDOWN counts as key up, so pass only the three messages that handleMessage sends here.
void UserControl::keyMessage(UINT message, WPARAM wParam) {
    if (message == WM_CHAR) {
        std::int16_t keyAscii = static_cast<std::int16_t>(wParam);
        UserControl_KeyPress(keyAscii);
        return;
    }
    std::int16_t keyCode = static_cast<std::int16_t>(wParam);
    if (message == WM_KEYDOWN) UserControl_KeyDown(keyCode, shiftState());
    else UserControl_KeyUp(keyCode, shiftState());
}

LRESULT UserControl::handleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_SIZE: {
            // The container handles the new size before the control's Resize runs. Until
            // startRunning, sizes set while the window is being made raise nothing, as the
            // properties are not read yet.
            const LRESULT result = ControlContainer::handleMessage(message, wParam, lParam);
            if (running_) UserControl_Resize();
            return result;
        }
        case WM_SETFOCUS: {
            const HWND from = reinterpret_cast<HWND>(wParam);
            // Focus coming back from a child window never left the control, so only GotFocus is
            // raised. From elsewhere, or with a null handle, EnterFocus comes before GotFocus.
            if (!(from && IsChild(hwnd(), from))) focusEntered();
            UserControl_GotFocus();
            return 0;
        }
        case WM_KILLFOCUS: {
            const HWND to = reinterpret_cast<HWND>(wParam);
            UserControl_LostFocus();
            // The mirror case: focus going to a child raises LostFocus alone, and ExitFocus
            // follows only when it goes outside.
            if (!(to && (to == hwnd() || IsChild(hwnd(), to)))) focusLeft();
            return 0;
        }
        case WM_KEYDOWN:
        case WM_KEYUP:
        case WM_CHAR: keyMessage(message, wParam); return 0;
        case WM_GETDLGCODE: return dialogCode();
        case WM_NCHITTEST: {
            if (props_.backStyle != vbTransparent) break;
            // The message gives screen pixels, which can be negative on a monitor left of the main
            // one, hence the signed macros. They become client pixels, then twips, then the
            // control's own scale: 10 pixels are 150 twips.
            POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            ScreenToClient(hwnd(), &point);
            std::int16_t hit = vbHitResultOutside;
            UserControl_HitTest(static_cast<float>(xFromTwips(pixelsToTwips(point.x))),
                                static_cast<float>(yFromTwips(pixelsToTwips(point.y))), hit);
            // HTTRANSPARENT makes Windows offer the point to the windows beneath, so clicks pass
            // through unless the override changes hit. Any value but vbHitResultOutside counts as
            // a hit.
            return hit == vbHitResultOutside ? HTTRANSPARENT : HTCLIENT;
        }
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN:
        case WM_MBUTTONDOWN:
            // A press on a control that takes the focus gives it the focus.
            if (props_.canGetFocus && IsWindowEnabled(hwnd())) {
                HWND focus = GetFocus();
                // Focus already on a child stays there. The press then goes on to the container's
                // handling below.
                if (focus != hwnd() && !IsChild(hwnd(), focus)) SetFocus(hwnd());
            }
            break;
        default: break;
    }
    return ControlContainer::handleMessage(message, wParam, lParam);
}

}  // namespace platform::forms
