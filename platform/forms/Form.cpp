// Forms: load, show, hide, unload and the form's window (Form.h). Key handling before the
// controls is in FormKeyboard.cpp.
#include "platform/forms/Form.h"

#include <algorithm>

#include "platform/forms/FormDesign.h"
#include "platform/forms/Forms.h"
#include "platform/forms/HostedControl.h"
#include "platform/forms/Units.h"
#include "platform/text/CodePage.h"
#include "platform/win/DesktopFrame.h"
#include "platform/win/Focus.h"
#include "platform/win/Input.h"
#include "platform/win/MessageLoop.h"
#include "platform/win/SystemMetrics.h"
#include "platform/win/Window.h"
#include "platform/win/WindowPosition.h"

namespace platform::forms {

// Takes a form through its life: Load makes the window from the design and then its controls, Show
// places and displays it, and Unload asks the event handlers before teardown destroys it. props_
// holds what the design or the program asked for, while position and size are read from the window
// once there is one. Handlers may unload the form while they run, so hasWindow() is tested again
// after events. Unloading and destruction from outside both end in windowDestroyed, which resets
// the state of one load and takes the form off the Forms list.
void installFormsKeyboard();

namespace {

// The form that was activated last on this thread (Form_Activate and Form_Deactivate).
Form*& lastActiveForm() {
    // Holds a bare pointer, so windowDestroyed and the destructor clear it when it names their
    // form; otherwise the next WM_ACTIVATE would use a form that is gone.
    thread_local Form* form = nullptr;
    return form;
}

}  // namespace

// Picks an owner in falling order of preference: the one named, the thread's active window, the
// form activated last, then the first other loaded form. The middle two must be visible, while the
// last choice may be a hidden form. `shown` is left out of the search because a window cannot own
// itself.
HWND ownerOfWaitedWindow(HWND named, HWND shown) {
    if (named) return named;
    const auto shows = [shown](HWND hwnd) { return hwnd && hwnd != shown && IsWindowVisible(hwnd); };
    if (const HWND active = GetActiveWindow(); shows(active)) return active;
    if (const Form* last = lastActiveForm(); last && shows(last->hWnd())) return last->hWnd();
    for (const Form* form : Forms::loaded())
        if (form->hasWindow() && form->hWnd() != shown) return form->hWnd();
    return nullptr;
}

// The mouse callbacks capture `this`, so the form must stay at its address while mouse_ can call
// them.
Form::Form(std::string name) : name_(std::move(name)) {
    mouse_.onClick = [this] { Form_Click(); };
    mouse_.onDblClick = [this] { Form_DblClick(); };
    mouse_.onMouseDown = [this](std::int16_t b, std::int16_t s, float x, float y) { Form_MouseDown(b, s, x, y); };
    mouse_.onMouseMove = [this](std::int16_t b, std::int16_t s, float x, float y) { Form_MouseMove(b, s, x, y); };
    mouse_.onMouseUp = [this](std::int16_t b, std::int16_t s, float x, float y) { Form_MouseUp(b, s, x, y); };
}

Form::~Form() {
    // No QueryUnload or Unload event is raised here: the object is going, and a handler could no
    // longer refuse.
    if (hasWindow()) unloadSilently();
    if (lastActiveForm() == this) lastActiveForm() = nullptr;
}

// ---- Load and design ------------------------------------------------------------------------------

void Form::resetAndApplyDesign() {
    // Load comes through here each time, so a form loaded again starts from its design and not
    // from the values its last use left behind.
    props_ = Props{};
    resetContainerProperties(vbButtonFace, vbButtonText);
    loadDesign(name_, [this](const PropertyBag& p) {
        readDesignValue(p, "Caption", props_.caption);
        readDesignValue(p, "Icon", props_.icon);
        readDesignValue(p, "BorderStyle", props_.borderStyle);
        readDesignValue(p, "ControlBox", props_.controlBox);
        readDesignValue(p, "MinButton", props_.minButton);
        readDesignValue(p, "MaxButton", props_.maxButton);
        readDesignValue(p, "ShowInTaskbar", props_.showInTaskbar);
        readDesignValue(p, "StartUpPosition", props_.startUpPosition);
        readDesignValue(p, "WindowState", props_.windowState);
        readDesignValue(p, "KeyPreview", props_.keyPreview);
        readDesignValue(p, "Enabled", props_.enabled);
        readDesignValue(p, "MousePointer", props_.mousePointer);
        readDesignValue(p, "MouseIcon", props_.mouseIcon);
        readDesignValue(p, "Tag", props_.tag);
        // One of the two is enough to count as placed, and placeForFirstShow then leaves the form
        // where the design put it.
        props_.positioned = p.contains("Left") || p.contains("Top");
        readDesignValue(p, "Left", props_.left);
        readDesignValue(p, "Top", props_.top);
        readDesignValue(p, "Width", props_.width);
        readDesignValue(p, "Height", props_.height);
        // A client size gives the window's size with the frame the window system draws.
        if (p.contains("ClientWidth") || p.contains("ClientHeight")) {
            // WS_CAPTION is made of two bits, WS_BORDER and WS_DLGFRAME, so the whole mask is
            // compared; a plain test for non-zero would take a mere border for a title bar. The
            // style depends on BorderStyle, which must have been read by now.
            const bool caption = (windowStyle() & WS_CAPTION) == WS_CAPTION;
            // With a caption nothing is added, so a ClientWidth of 4800 gives a Width of 4800.
            const int frame = !caption && props_.borderStyle != vbBSNone ? 2 : 0;
            // Starts from Width and Height, so that a design naming just one client measure has a
            // value for the other.
            double clientWidth = props_.width, clientHeight = props_.height;
            readDesignValue(p, "ClientWidth", clientWidth);
            readDesignValue(p, "ClientHeight", clientHeight);
            props_.width = clientWidth + pixelsToTwips(frame);
            props_.height = clientHeight + pixelsToTwips(frame);
        }
    });
}

// Builds the style from props_ alone. WS_VISIBLE is not part of it, so setBorderStyle has to carry
// that bit over for a window already on screen.
DWORD Form::windowStyle() const {
    DWORD style = WS_CLIPCHILDREN;
    switch (props_.borderStyle) {
        case vbBSNone: style |= WS_POPUP; break;
        case vbFixedSingle: style |= WS_CAPTION; break;
        case vbSizable: style |= WS_CAPTION | WS_THICKFRAME; break;
        case vbFixedDouble: style |= WS_CAPTION | WS_DLGFRAME; break;
        case vbFixedToolWindow: style |= WS_CAPTION; break;
        case vbSizableToolWindow: style |= WS_CAPTION | WS_THICKFRAME; break;
        default: break;
    }
    if (props_.borderStyle != vbBSNone && props_.controlBox) {
        style |= WS_SYSMENU;
        // Tool windows and fixed double borders get no minimize or maximize box, even with
        // MinButton or MaxButton set.
        const bool buttons = props_.borderStyle == vbFixedSingle || props_.borderStyle == vbSizable;
        if (buttons && props_.minButton) style |= WS_MINIMIZEBOX;
        if (buttons && props_.maxButton) style |= WS_MAXIMIZEBOX;
    }
    if (!props_.enabled) style |= WS_DISABLED;
    return style;
}

DWORD Form::windowExStyle() const {
    DWORD exStyle = 0;
    if (props_.borderStyle == vbFixedToolWindow || props_.borderStyle == vbSizableToolWindow) exStyle |= WS_EX_TOOLWINDOW;
    if (props_.showInTaskbar) exStyle |= WS_EX_APPWINDOW;
    return exStyle;
}

void Form::createWindow() {
    const int left = twipsToPixels(props_.left), top = twipsToPixels(props_.top);
    // Position and size are converted apart and then added, so the pixel width does not vary with
    // where the form stands.
    const RECT rect{left, top, left + twipsToPixels(props_.width), top + twipsToPixels(props_.height)};
    createHostWindow(windowExStyle(), windowStyle(), rect, nullptr, props_.caption);
    applyIcon();
}

void Form::applyIcon() {
    if (!hasWindow()) return;
    // A picture that is not an icon counts as none, and the null handle takes the old icon off the
    // window. The handle still belongs to the picture, which props_.icon keeps.
    HICON icon = props_.icon && props_.icon->Type() == PICTYPE_ICON ? reinterpret_cast<HICON>(props_.icon->Handle())
                                                                   : nullptr;
    SendMessageW(hwnd(), WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
    SendMessageW(hwnd(), WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
}

void Form::Load() {
    // Loading a loaded form does nothing, so Show and Hide can call this whenever the window is
    // absent.
    if (hasWindow()) return;
    if (!initialized_) {
        // Set before the event, so that a Load from inside Form_Initialize does not raise it
        // again. It is not reset on unload: Form_Initialize runs once per object, Form_Load once
        // per load.
        initialized_ = true;
        Form_Initialize();
    }
    resetAndApplyDesign();
    createWindow();
    if (!hasWindow()) raiseError(vberr::OutOfMemory, {}, "The window of " + name_ + " cannot be made");
    // The form joins the list only when its window exists, and before its controls are made; if
    // they fail, unloadSilently takes it off again through windowDestroyed.
    Forms::added(*this);
    installFormsKeyboard();
    try {
        loadChildren();
    } catch (...) {
        // A control that cannot be made leaves the form unloaded.
        unloadSilently();
        throw;
    }
    // Set before Form_Load so that a handler which shows the form already gets Form_Resize from
    // WM_SIZE. Until then, sizes set while the controls load raise no event.
    loadRaised_ = true;
    Form_Load();
}

// ---- Show and hide --------------------------------------------------------------------------------

void Form::placeForFirstShow(Form* owner) {
    // Forgets the centring of an earlier show first, so the early returns below leave a form that
    // ownerMoved will not touch.
    centredOver_ = nullptr;
    centredAt_.clear();
    if (props_.startUpPosition == vbStartUpManual || props_.positioned) return;
    if (props_.startUpPosition == vbStartUpWindowsDefault) return;
    // The screen is the area for centring unless the form is to centre over an owner that has a
    // window. Only in that case is centredOver_ set, and the form follows the owner later.
    RECT area{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    if (props_.startUpPosition == vbStartUpOwner && owner && owner->hasWindow()) {
        GetWindowRect(owner->hWnd(), &area);
        centredOver_ = owner->hWnd();
    }
    centreIn(area);
}

void Form::centreIn(const RECT& area) {
    constexpr std::size_t kPlacesKept = 8;
    RECT own{};
    GetWindowRect(hwnd(), &own);
    const int width = own.right - own.left, height = own.bottom - own.top;
    // Half of the space left over goes on each side: a form 400 wide over an owner from 100 to 700
    // lands at 100 + (600 - 400) / 2 = 200. A form wider than the area sticks out on both sides:
    // 800 wide gives 100 - 100 = 0.
    const POINT place{area.left + (area.right - area.left - width) / 2, area.top + (area.bottom - area.top - height) / 2};
    if (centredOver_) {
        // Remembers where centring put the form, so ownerMoved can tell its own placing from a
        // move by someone else. Several places are kept, as the window may still stand at an
        // earlier one; the ninth pushes out the oldest.
        centredAt_.push_back(place);
        if (centredAt_.size() > kPlacesKept) centredAt_.erase(centredAt_.begin());
    }
    SetWindowPos(hwnd(), nullptr, place.x, place.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void Form::ownerMoved() {
    RECT own{}, area{};
    if (!hasWindow() || !centredOver_ || !GetWindowRect(hwnd(), &own) || !GetWindowRect(centredOver_, &area)) return;
    // Elsewhere than the centring put it, moved by the operator or the program, it stays. (So
    // does it while the desktop's late report of an earlier place holds it there: the report of
    // its centred place follows, before the desktop's answers to the owner's showing.)
    if (std::find(centredAt_.begin(), centredAt_.end(), POINT{own.left, own.top}) != centredAt_.end()) centreIn(area);
}

void Form::Show(std::int16_t modal, Form* owner) {
    if (!hasWindow()) Load();
    if (!hasWindow()) return;  // Form_Load unloaded the form
    // Checked before anything changes, so the error leaves owner, placing and the other forms as
    // they were. A modeless Show of a visible form is allowed.
    if (modal == vbModal && IsWindowVisible(hwnd()))
        raiseError(400, {}, "Form already displayed; can't show modally");
    // For a top-level window GWLP_HWNDPARENT sets the owner, not a parent. An owner given by the
    // caller wins; a modal form without one gets the best candidate from ownerOfWaitedWindow,
    // while a modeless form keeps what it has.
    if (owner && owner != this && owner->hasWindow())
        SetWindowLongPtrW(hwnd(), GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(owner->hWnd()));
    else if (modal == vbModal && !GetWindow(hwnd(), GW_OWNER))
        SetWindowLongPtrW(hwnd(), GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(ownerOfWaitedWindow(nullptr, hwnd())));
    // windowDestroyed resets shownOnce_, so a form unloaded and loaded again is placed anew and
    // gets its first Form_Resize again.
    const bool first = !shownOnce_;
    if (first) placeForFirstShow(owner);
    // Resize comes before the form shows (and before Activate), as it is first displayed.
    if (first) {
        // Set before the event, so a size change made inside Form_Resize is reported through
        // WM_SIZE as well.
        shownOnce_ = true;
        Form_Resize();
        if (!hasWindow()) return;
    }
    // Modal: the other forms take no input until this one is hidden or gone. They are disabled
    // before it shows, so that the desktop learns it is a modal dialog as it maps it.
    std::vector<HWND> disabled;
    // Only windows enabled at this moment are noted, which makes nested modal forms work. If A
    // shows B and B shows C, the call for C notes just B, so A stays disabled when C closes and is
    // enabled when B does.
    if (modal == vbModal)
        for (Form* other : Forms::loaded())
            if (other != this && other->hasWindow() && IsWindowEnabled(other->hWnd())) {
                EnableWindow(other->hWnd(), FALSE);
                disabled.push_back(other->hWnd());
            }
    // A noted window may have been destroyed while the modal form was up, hence the IsWindow test.
    const auto enableOthers = [&disabled] {
        for (HWND window : disabled)
            if (IsWindow(window)) EnableWindow(window, TRUE);
    };
    const int command = props_.windowState == vbMaximized   ? SW_SHOWMAXIMIZED
                        : props_.windowState == vbMinimized ? SW_SHOWMINIMIZED
                                                            : SW_SHOW;
    ShowWindow(hwnd(), command);
    // Showing can activate the form, and a handler run by that may unload it; the other forms must
    // then be enabled again before leaving.
    if (!hasWindow()) {
        enableOthers();
        return;
    }
    if (modal != vbModal) return;

    modal_ = true;
    // Messages are handled here, so the caller's Show returns only when the form is hidden,
    // unloaded or the program has ended. hasWindow() is tested first because the handle is gone
    // after an unload.
    MessageLoop::pumpUntil([this] { return !hasWindow() || !IsWindowVisible(hwnd()) || hasEnded(); });
    modal_ = false;
    enableOthers();
}

void Form::Hide() {
    // Hiding a form that is not loaded loads it, with its Form_Load, and leaves it hidden.
    if (!hasWindow()) Load();
    if (hasWindow()) ShowWindow(hwnd(), SW_HIDE);
}

bool Form::Visible() const { return hasWindow() && IsWindowVisible(hwnd()); }

void Form::setVisible(bool visible) {
    if (visible) Show();
    else Hide();
}

// ---- Unload ---------------------------------------------------------------------------------------

bool Form::Unload(std::int16_t unloadMode) {
    // While teardown runs, a second Unload from a control or handler reports success and does
    // nothing, so the children are not torn down twice.
    if (!hasWindow() || unloading_) return true;
    // Forms this one owns go first; if one of them stays, so does this one.
    const std::vector<Form*> forms = Forms::loaded();
    // Walks a copy, since unloading a form changes the Forms list. The window is tested on each
    // turn because an earlier unload may have taken this form along. Owned forms already gone stay
    // gone if a later one refuses.
    for (Form* other : forms) {
        if (other == this || !other->hasWindow()) continue;
        if (GetWindow(other->hWnd(), GW_OWNER) == hwnd() && !other->Unload(vbFormOwner)) return false;
    }
    std::int16_t cancel = 0;
    // Two events can refuse, QueryUnload first and then Unload, each with a fresh cancel value.
    // Any value but 0 keeps the form.
    Form_QueryUnload(cancel, unloadMode);
    if (cancel != 0) return false;
    // A handler that unloaded the form itself has done the work, so the answer is still true.
    if (!hasWindow()) return true;
    cancel = 0;
    Form_Unload(cancel);
    if (cancel != 0) return false;
    if (hasWindow()) teardown();
    return true;
}

void Form::unloadSilently() {
    if (hasWindow()) teardown();
}

void Form::teardown() {
    // Tells windowDestroyed that the children are dealt with here, and makes a nested Unload
    // return at once. Children, adopted items and the surface go first, while the form's window
    // still exists.
    unloading_ = true;
    unloadChildren();
    dropAdopted();
    releaseSurfaceWindow();
    destroyHostWindow();  // windowDestroyed follows
    unloading_ = false;
}

void Form::windowDestroyed() {
    // Also when the window goes with its owner's, or by DestroyWindow from outside.
    if (lastActiveForm() == this) lastActiveForm() = nullptr;
    shownOnce_ = false;
    loadRaised_ = false;
    centredOver_ = nullptr;
    centredAt_.clear();
    // Reached without teardown when the window was destroyed from outside, so the same cleaning up
    // happens here, under the same flag.
    if (!unloading_) {
        unloading_ = true;
        unloadChildren();
        dropAdopted();
        releaseSurfaceWindow();
        unloading_ = false;
    }
    Forms::removed(*this);
}

// ---- Properties -----------------------------------------------------------------------------------

void Form::setCaption(std::string caption) {
    props_.caption = std::move(caption);
    if (hasWindow()) SetWindowTextW(hwnd(), utf8ToUtf16(props_.caption).c_str());
}

void Form::setIcon(Ref<IPictureDisp> icon) {
    props_.icon = std::move(icon);
    applyIcon();
}

void Form::setBorderStyle(std::int16_t style) {
    if (style < vbBSNone || style > vbSizableToolWindow) raiseError(vberr::InvalidPropertyValue);
    props_.borderStyle = style;
    if (!hasWindow()) return;
    // Writing GWL_STYLE replaces all bits, so the visible bit is read from the window and put
    // back; windowStyle() does not know it.
    const DWORD visible = GetWindowLongPtrW(hwnd(), GWL_STYLE) & WS_VISIBLE;
    SetWindowLongPtrW(hwnd(), GWL_STYLE, static_cast<LONG_PTR>(windowStyle() | visible));
    SetWindowLongPtrW(hwnd(), GWL_EXSTYLE, static_cast<LONG_PTR>(windowExStyle()));
    // Moves and sizes nothing: SWP_FRAMECHANGED makes the system work out the frame again, without
    // which the new style would not show.
    SetWindowPos(hwnd(), nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
}

void Form::setControlBox(bool box) {
    props_.controlBox = box;
    // Setting the border style to its present value rebuilds the window's styles from props_; the
    // two button setters below do the same.
    setBorderStyle(props_.borderStyle);
}
void Form::setMinButton(bool button) {
    props_.minButton = button;
    setBorderStyle(props_.borderStyle);
}
void Form::setMaxButton(bool button) {
    props_.maxButton = button;
    setBorderStyle(props_.borderStyle);
}

std::int16_t Form::WindowState() const {
    // A hidden form reports the state it will be shown in. A visible one is asked itself, as the
    // user can minimize or maximize it without setWindowState.
    if (!hasWindow() || !IsWindowVisible(hwnd())) return props_.windowState;
    if (IsIconic(hwnd())) return vbMinimized;
    if (IsZoomed(hwnd())) return vbMaximized;
    return vbNormal;
}

void Form::setWindowState(std::int16_t state) {
    if (state < vbNormal || state > vbMaximized) raiseError(vberr::InvalidPropertyValue);
    // Kept even while the form is hidden, where Show turns it into the command for ShowWindow.
    props_.windowState = state;
    if (hasWindow() && IsWindowVisible(hwnd()))
        ShowWindow(hwnd(), state == vbMaximized ? SW_MAXIMIZE : state == vbMinimized ? SW_MINIMIZE : SW_RESTORE);
}

void Form::setEnabled(bool enabled) {
    props_.enabled = enabled;
    if (hasWindow()) EnableWindow(hwnd(), enabled ? TRUE : FALSE);
}

void Form::setMousePointer(std::int16_t pointer) {
    if ((pointer < vbDefault || pointer > vbSizeAll) && pointer != vbCustom) raiseError(vberr::InvalidPropertyValue);
    props_.mousePointer = pointer;
}

float Form::Left() const {
    // Without a window the stored value is the answer. With one, the window's rectangle counts,
    // since the user may have moved or sized it; Top, Width and Height work alike.
    if (!hasWindow()) return static_cast<float>(props_.left);
    RECT r{};
    GetWindowRect(hwnd(), &r);
    return static_cast<float>(pixelsToTwips(r.left));
}
float Form::Top() const {
    if (!hasWindow()) return static_cast<float>(props_.top);
    RECT r{};
    GetWindowRect(hwnd(), &r);
    return static_cast<float>(pixelsToTwips(r.top));
}
float Form::Width() const {
    if (!hasWindow()) return static_cast<float>(props_.width);
    RECT r{};
    GetWindowRect(hwnd(), &r);
    return static_cast<float>(pixelsToTwips(r.right - r.left));
}
float Form::Height() const {
    if (!hasWindow()) return static_cast<float>(props_.height);
    RECT r{};
    GetWindowRect(hwnd(), &r);
    return static_cast<float>(pixelsToTwips(r.bottom - r.top));
}

// Setting Left or Top goes through Move and marks the form as positioned, which ends
// StartUpPosition's say. Width and Height go through resize, which leaves it in force.
void Form::setLeft(float twips) { Move(twips); }
void Form::setTop(float twips) { Move(Left(), twips); }
void Form::setWidth(float twips) { resize(twips, std::nullopt); }
void Form::setHeight(float twips) { resize(std::nullopt, twips); }

float Form::OuterHeight() const { return Height() + frameHeightTwips(); }

void Form::setOuterHeight(float twips) {
    if (twips < 0) raiseError(vberr::InvalidPropertyValue);
    // Takes the desktop's frame off before setting the height: with a frame of 450 twips, 3000
    // gives 2550. An outer height smaller than the frame gives 0, where setHeight would raise an
    // error for a negative one.
    setHeight(std::max(0.0f, twips - frameHeightTwips()));
}

float Form::frameHeightTwips() const {
    if (!hasWindow()) return 0;
    const DesktopFrame frame = desktopFrameOf(hwnd());
    return static_cast<float>(pixelsToTwips(frame.top + frame.bottom));
}

void Form::Move(float left, std::optional<float> top, std::optional<float> width, std::optional<float> height) {
    // Sizes are checked before props_ changes, so a refused call leaves the form as it was.
    if ((width && *width < 0) || (height && *height < 0)) raiseError(vberr::InvalidPropertyValue);
    props_.left = left;
    // A value not given is taken from the window as it stands and not from an older props_ entry,
    // so applyBounds does not undo a move by the user.
    if (top) props_.top = *top;
    else props_.top = Top();
    props_.width = width ? *width : Width();
    props_.height = height ? *height : Height();
    props_.positioned = true;
    applyBounds();
}

void Form::resize(std::optional<float> width, std::optional<float> height) {
    if ((width && *width < 0) || (height && *height < 0)) raiseError(vberr::InvalidPropertyValue);
    // Where the window is stays; a form not shown yet still takes its first place from
    // StartUpPosition (centred over its owner with its new size).
    props_.left = Left();
    props_.top = Top();
    // With only one measure given, the other keeps its present value, so setWidth does not alter
    // the height.
    props_.width = width ? *width : Width();
    props_.height = height ? *height : Height();
    applyBounds();
}

void Form::applyBounds() {
    if (!hasWindow()) return;
    const int left = twipsToPixels(props_.left), top = twipsToPixels(props_.top);
    MoveWindow(hwnd(), left, top, twipsToPixels(props_.width), twipsToPixels(props_.height), TRUE);
}

void Form::ZOrder(std::int16_t position) {
    if (!hasWindow()) return;
    if (position == vbSendToBack) SetWindowPos(hwnd(), HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    else BringWindowToTop(hwnd());
}

void Form::SetFocus() {
    // A hidden or disabled form raises an error instead of being passed over.
    if (!hasWindow() || !IsWindowVisible(hwnd()) || !IsWindowEnabled(hwnd()))
        raiseError(vberr::InvalidProcedureCall, {}, "Invalid procedure call: " + name_ + " cannot take the focus");
    ::SetFocus(hwnd());
}

Control* Form::ActiveControl() const {
    HWND focus = GetFocus();
    // IsChild holds only for windows below the form, so focus on the form itself gives no active
    // control.
    if (focus == nullptr || !hasWindow() || !IsChild(hwnd(), focus)) return nullptr;
    const std::vector<Control*> all = allControls();
    // Climbs from the focused window towards the form and returns the first control met. Focus in
    // an inner window of a control thus finds that control, and nested controls give the
    // innermost.
    for (HWND h = focus; h && h != hwnd(); h = GetParent(h))
        for (Control* control : all)
            if (control->hWnd() == h) return control;
    return nullptr;
}

void Form::setUserMode(bool userMode) {
    // Controls hear of UserMode only when it really changes.
    if (userMode == userMode_) return;
    userMode_ = userMode;
    ambientChanged("UserMode");
}

HostedControl* Form::defaultButton() const {
    // If several controls claim to be the default, the first in hostedControls() order wins;
    // cancelButton chooses the same way.
    for (HostedControl* hosted : hostedControls())
        if (hosted->Default()) return hosted;
    return nullptr;
}

HostedControl* Form::cancelButton() const {
    for (HostedControl* hosted : hostedControls())
        if (hosted->Cancel()) return hosted;
    return nullptr;
}

// ---- Window messages ------------------------------------------------------------------------------

LRESULT Form::handleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        // Answered without the base class, whose default handling could destroy the window even
        // when a handler cancelled the unload.
        case WM_CLOSE: Unload(vbFormControlMenu); return 0;
        case WM_WINDOWPOSCHANGED: {
            // Copied before the base class runs, because handlers called from there may change or
            // destroy windows.
            const WINDOWPOS pos = *reinterpret_cast<const WINDOWPOS*>(lParam);
            const LRESULT result = ControlContainer::handleMessage(message, wParam, lParam);
            // With both flags set only order or visibility changed, and forms centred over this
            // one need not follow. If either is clear, they are centred again.
            if ((pos.flags & (SWP_NOMOVE | SWP_NOSIZE)) != (SWP_NOMOVE | SWP_NOSIZE) && hasWindow())
                for (Form* other : Forms::loaded())
                    if (other != this && other->centredOver_ == hwnd()) other->ownerMoved();
            return result;
        }
        case WM_SIZE: {
            const LRESULT result = ControlContainer::handleMessage(message, wParam, lParam);
            // Sizes before the first show are not reported; Show raises the first Form_Resize
            // itself.
            if (shownOnce_ && loadRaised_) Form_Resize();
            return result;
        }
        case kDesktopFrameKnownMessage:
            if (hasWindow()) desktopFrameKnown();
            // Laid out again by the frame, a form centred over its owner stays centred for its
            // new size, where the first show would have put it had the frame been known then.
            ownerMoved();
            return 0;
        case kDesktopTookWindowMessage:
            if (hasWindow()) desktopTookWindow();
            return 0;
        case WM_ACTIVATE: {
            const LRESULT result = ControlContainer::handleMessage(message, wParam, lParam);
            // Compares with the form activated last, not with the window losing activation. Going
            // from form A to a message box and back raises nothing; going from A to B raises A's
            // Deactivate, then B's Activate.
            if (LOWORD(wParam) != WA_INACTIVE && lastActiveForm() != this) {
                Form* previous = lastActiveForm();
                // Changed before the events, so an activation caused by a handler compares with
                // the new form.
                lastActiveForm() = this;
                if (previous && previous->hasWindow()) previous->Form_Deactivate();
                // The Deactivate handler of the other form may have unloaded this one.
                if (hasWindow()) Form_Activate();
            }
            return result;
        }
        default: break;
    }
    return ControlContainer::handleMessage(message, wParam, lParam);
}

}  // namespace platform::forms
