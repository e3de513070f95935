// The host's side of a user control (HostedControl.h).
#include "platform/forms/HostedControl.h"

#include <cmath>
#include <vector>

#include "platform/com/ClassRegistry.h"
#include "platform/forms/ControlContainer.h"
#include "platform/forms/Form.h"
#include "platform/forms/Forms.h"
#include "platform/forms/UserControl.h"
#include "platform/forms/WindowHost.h"
#include "platform/text/CaseMapping.h"
#include "platform/win/Focus.h"
#include "platform/win/Window.h"
#include "platform/win/WindowPosition.h"

namespace platform::forms {

namespace {

// HIMETRIC, the unit of the saved extent, and twips.
double twipsFromHimetric(double himetric) { return himetric * 1440.0 / 2540.0; }
// 1440 twips and 2540 HIMETRIC units both make an inch. The result is rounded to the nearest unit,
// not cut off: 1000 twips give 1763.9, saved as 1764.
std::int32_t himetricFromTwips(double twips) { return static_cast<std::int32_t>(std::lround(twips * 2540.0 / 1440.0)); }

// IsChild covers descendants at any depth, so an edit box deep inside the control counts as part
// of it. A null on either side gives false, so a control without a window never matches an absent
// focus.
bool windowContains(HWND outer, HWND inner) { return outer && inner && (outer == inner || IsChild(outer, inner)); }

}  // namespace

// The base is initialised before the members, so it copies progId as the type name before progId_
// takes the string over.
HostedControl::HostedControl(ControlContainer& container, std::string name, std::string progId)
    : Control(container, std::move(name), progId), progId_(std::move(progId)) {}

HostedControl::HostedControl(ControlContainer& container, std::string name, std::string typeName, Factory factory)
    : Control(container, std::move(name), std::move(typeName)), factory_(std::move(factory)) {}

// The functions registered with the sink capture this host, so the connection has to be cut before
// the members they use are destroyed.
HostedControl::~HostedControl() { destroy(); }

// ---- The control ------------------------------------------------------------------------------------

IDispatch& HostedControl::object() const {
    if (dispatch_ == nullptr) raiseError(vberr::ObjectVariableNotSet);
    return *dispatch_;
}

Ref<IDispatch> HostedControl::objectRef() const { return Ref<IDispatch>(dispatch_); }

UserControl& HostedControl::control() const {
    if (control_ == nullptr) raiseError(vberr::ObjectVariableNotSet);
    return *control_;
}

Variant HostedControl::get(std::string_view member, std::initializer_list<Variant> args) const {
    // The elements of an initializer list are const, while the call works on a writable span,
    // hence the copy.
    std::vector<Variant> values(args);
    return CallByName(object(), member, DISPATCH_PROPERTYGET, values);
}

void HostedControl::let(std::string_view member, Variant value) {
    CallByName(object(), member, DISPATCH_PROPERTYPUT, std::span<Variant>(&value, 1));
}

void HostedControl::set(std::string_view member, Variant value) {
    // PROPERTYPUTREF assigns an object reference, where let() assigns a value; a control may
    // implement the two differently.
    CallByName(object(), member, DISPATCH_PROPERTYPUTREF, std::span<Variant>(&value, 1));
}

Variant HostedControl::call(std::string_view member, std::initializer_list<Variant> args) {
    std::vector<Variant> values(args);
    return CallByName(object(), member, DISPATCH_METHOD, values);
}

// Does nothing when the control already exists. The control's events run in the middle of these
// steps and may unload the form, which comes back through destroy() and clears control_; that is
// why control_ is tested again along the way.
void HostedControl::create() {
    if (control_ != nullptr) return;
    // A factory takes precedence; without one the class registry makes the object from the ProgID.
    Ref<IUnknown> object = factory_ ? factory_() : ClassRegistry::process().createInstance(progId_);
    const Ref<IUserControl> userControl = object ? object.query<IUserControl>() : Ref<IUserControl>();
    if (!userControl)
        raiseError(vberr::TypeMismatch, {}, "The class " + typeName() + " of " + Name() + " is no user control");
    // The members are set only after the type check, so a class that is no user control raises its
    // error and leaves the host not created.
    object_ = std::move(object);
    control_ = &userControl->userControl();
    dispatch_ = &userControl->controlDispatch();

    // A design that gives no size leaves it to the saved extent.
    if (saved_ && common_.width == 0 && common_.height == 0) {
        // Only a size of zero both ways is replaced. A saved _ExtentX of 2540 becomes a width of
        // 1440 twips; a missing entry reads as 0 and leaves the size at zero.
        common_.width = twipsFromHimetric(saved_->ReadProperty("_ExtentX", std::int32_t{0}).toDouble());
        common_.height = twipsFromHimetric(saved_->ReadProperty("_ExtentY", std::int32_t{0}).toDouble());
    }
    control_->attach(*this);
    control_->createWindow(Container().hwnd(), pixelRect());
    if (!common_.enabled) EnableWindow(control_->hWnd(), FALSE);
    control_->UserControl_Initialize();
    if (control_ == nullptr) return;

    // Events reach the host from here on (not those raised while the control was made).
    const IID events = userControl->eventInterface();
    // A control that reports a null interface id has no events to connect, so it gets no sink.
    if (events != IID{}) {
        sink_ = makeObject<EventSink>(events);
        for (const auto& entry : handlers_) {
            const DISPID id = entry.first;
            // The sink is given the event's id, not the handler itself: runEvent looks the handler
            // up when the event fires, so one replaced later with on() takes effect.
            sink_->on(id, [this, id](std::span<Variant> args) { runEvent(id, args); });
        }
        connection_ = EventConnection(object_.get(), events, sink_.get());
    }
    if (saved_) {
        // The control reads from a copy, so saved_ can be replaced or cleared while its code runs,
        // and the same bag serves the next load.
        PropertyBag bag = *saved_;
        control_->UserControl_ReadProperties(bag);
    } else {
        control_->UserControl_InitProperties();
    }
    if (control_ == nullptr) return;
    control_->startRunning();
    control_->UserControl_Resize();
    if (common_.visible && control_) {
        ShowWindow(control_->hWnd(), SW_SHOWNA);
        // Set before the event is raised, so that a control unloaded from its own Show is still
        // seen as shown and gets the matching Hide in destroy().
        shown_ = true;
        control_->UserControl_Show();
    }
}

// Hide and Terminate run while control_ is set and the events are still connected, so the control
// can reach its host one last time. The connection is cut after them and the window goes last. A
// call after that finds control_ null and returns.
void HostedControl::destroy() {
    if (control_ == nullptr) return;
    // The member is cleared before the window is destroyed, so the last steps work through this
    // local pointer.
    UserControl* control = control_;
    if (shown_) {
        shown_ = false;
        control->UserControl_Hide();
    }
    control->UserControl_Terminate();
    connection_.disconnect();
    sink_.reset();
    // Terminated, the control hears nothing more from its host, not even the focus leaving its
    // window as the window goes.
    control_ = nullptr;
    dispatch_ = nullptr;
    displayedAsDefault_ = false;
    control->destroyWindow();
    control->detach();
    // The host may unload the control from one of its own events, while the control's window
    // procedure is still on the stack: the object is released when that message is done.
    DispatchScope::atEnd([object = std::move(object_)] {});
}

void HostedControl::containerLoaded() { create(); }
void HostedControl::containerUnloading() { destroy(); }

HWND HostedControl::hWnd() const { return control_ ? control_->hWnd() : nullptr; }

// ---- Extender properties ----------------------------------------------------------------------------

void HostedControl::setDefault(bool isDefault) {
    // The role belongs to one control of the form at a time: giving it to this one takes it from
    // the others. Clearing it passes it to no other control.
    if (isDefault)
        for (HostedControl* other : Parent().hostedControls())
            if (other != this) other->roles_.isDefault = false;
    roles_.isDefault = isDefault;
    // Forced, because the focus has not moved and the call would otherwise return before asking
    // each control whether it now looks like the default.
    updateFocusState(true);
}

void HostedControl::setCancel(bool isCancel) {
    if (isCancel)
        for (HostedControl* other : Parent().hostedControls())
            if (other != this) other->roles_.isCancel = false;
    roles_.isCancel = isCancel;
}

void HostedControl::SetFocus() {
    if (!canTakeFocus()) raiseError(vberr::InvalidProcedureCall, {}, "Invalid procedure call: " + Name() + " cannot take the focus");
    ::SetFocus(hWnd());
}

std::string HostedControl::DisplayName() const { return Name(); }

bool HostedControl::canTakeFocus() const {
    // CanGetFocus is the control's own choice; the other tests are the host's.
    return control_ && control_->CanGetFocus() && isShown() && isEnabledChain();
}

std::string HostedControl::accessKeys() const {
    // Lower case, to match the keys that accessKeyOf takes from captions.
    return control_ ? lowerCaseText(control_->AccessKeys()) : std::string();
}

// Keys reach these from the loop's key filter, outside any message: the scope keeps the control
// alive until it returns, when the host unloads it from the click the key raised.
void HostedControl::accessKeyPressed(std::int16_t character) {
    if (control_ == nullptr) return;
    const DispatchScope call;
    // A control that cannot take the focus still receives the key below.
    if (canTakeFocus()) ::SetFocus(hWnd());
    // SetFocus sends its messages before it returns, and the code they run may have unloaded the
    // control.
    if (control_ == nullptr) return;
    std::int16_t keyAscii = character;
    control_->UserControl_AccessKeyPress(keyAscii);
}

void HostedControl::roleKeyPressed(std::int16_t key) {
    if (control_ == nullptr) return;
    const DispatchScope call;
    std::int16_t keyAscii = key;
    control_->UserControl_AccessKeyPress(keyAscii);
}

bool HostedControl::displayAsDefault() const {
    // A control that takes the default role itself shows it while it has the focus; otherwise
    // the form's default button shows it.
    const HWND focus = GetFocus();
    // The focus outranks the Default property. With the focus inside button A, which takes the
    // role itself, A answers true and B, the form's default, false; once the focus moves to a text
    // box, B answers true again.
    for (HostedControl* other : const_cast<HostedControl*>(this)->Parent().hostedControls())
        if (other->control_ && other->control_->DefaultCancel() && windowContains(other->hWnd(), focus))
            return other == this;
    return roles_.isDefault;
}

// ---- Events and notifications -------------------------------------------------------------------------

void HostedControl::on(DISPID event, EventHandler handler) {
    // A handler given before the form loads waits in the map until create() registers it; one
    // given later is also added to the live sink.
    handlers_[event] = std::move(handler);
    if (sink_) sink_->on(event, [this, event](std::span<Variant> args) { runEvent(event, args); });
}

void HostedControl::runEvent(DISPID event, std::span<Variant> args) {
    const auto it = handlers_.find(event);
    // An empty handler counts as none, so on() with an empty function silences an event.
    if (it == handlers_.end() || !it->second) return;
    // A copy: the handler may replace the handlers or unload the control.
    const EventHandler handler = it->second;
    handler(args);
}

void HostedControl::ambientChanged(const std::string& name) {
    if (control_) control_->UserControl_AmbientChanged(name);
}

void HostedControl::propertyChanged(const std::string& name) {
    if (onPropertyChanged) onPropertyChanged(name);
}

// ---- Saved properties ---------------------------------------------------------------------------------

PropertyBag HostedControl::saveProperties() const {
    PropertyBag bag;
    // The size comes from the host's current bounds, not from the saved bag: a width of 1440 twips
    // is written as 2540.
    bag.WriteProperty("_ExtentX", himetricFromTwips(common_.width));
    bag.WriteProperty("_ExtentY", himetricFromTwips(common_.height));
    if (control_) {
        control_->UserControl_WriteProperties(bag);
    } else if (saved_) {
        // Without a live control the earlier bag is passed on, so saving an unloaded form loses
        // none of the control's properties. Names already written are skipped, or the old extents
        // would replace the current ones.
        for (const std::string& name : saved_->names())
            if (!bag.contains(name)) bag.WriteProperty(name, saved_->ReadProperty(name));
    }
    return bag;
}

void HostedControl::resetProperties() {
    Control::resetProperties();
    roles_ = Roles{};
    // A bag from the design is dropped, as the design gives its own at each load; one set at run
    // time is kept.
    if (savedFromDesign_) saved_.reset();
}

void HostedControl::readProperties(const PropertyBag& properties) {
    Control::readProperties(properties);
    readDesignValue(properties, "Default", roles_.isDefault);
    readDesignValue(properties, "Cancel", roles_.isCancel);
}

void HostedControl::copyPropertiesFrom(const Control& other) {
    Control::copyPropertiesFrom(other);
    const auto& hosted = static_cast<const HostedControl&>(other);
    // A live control is asked for its present state; the bag it was loaded from may be out of date
    // by now.
    saved_ = hosted.isCreated() ? std::optional<PropertyBag>(hosted.saveProperties()) : hosted.saved_;
    savedFromDesign_ = true;  // a run-time element's bag goes with it
    // The roles are not copied, or the copy would become a second default or cancel button beside
    // its source.
    roles_ = Roles{};
}

void HostedControl::boundsChanged() { Control::boundsChanged(); }

// shown_ keeps Show and Hide in pairs: setting Visible to the value it already has raises no
// second event. control_ is tested again after ShowWindow, whose messages may run code that
// unloads the control.
void HostedControl::visibilityChanged() {
    if (control_ == nullptr) return;
    if (common_.visible) {
        ShowWindow(control_->hWnd(), SW_SHOWNA);
        if (!shown_ && control_) {
            shown_ = true;
            control_->UserControl_Show();
        }
    } else {
        ShowWindow(control_->hWnd(), SW_HIDE);
        if (shown_ && control_) {
            shown_ = false;
            control_->UserControl_Hide();
        }
    }
}

void HostedControl::enabledChanged() {
    if (control_) EnableWindow(control_->hWnd(), common_.enabled ? TRUE : FALSE);
}

// ---- Focus --------------------------------------------------------------------------------------------

void HostedControl::checkFocus(HWND focus) {
    if (control_ == nullptr) return;
    // The control is told which side the focus is on at every check, not only when that has
    // changed.
    if (windowContains(hWnd(), focus)) control_->focusEntered();
    else control_->focusLeft();
    if (control_ == nullptr) return;
    const bool asDefault = displayAsDefault();
    if (asDefault == displayedAsDefault_) return;
    // Stored before the control is told, so a check made from within its handler finds no change
    // and does not announce it twice.
    displayedAsDefault_ = asDefault;
    ambientChanged("DisplayAsDefault");
}

void updateFocusState(bool force) {
    // Most messages move no focus: only a change (or a new default button) is looked at.
    thread_local HWND lastFocus = nullptr;
    const HWND focus = GetFocus();
    if (focus == lastFocus && !force) return;
    // Stored before the walk, so an unforced call made from a focus handler returns at once unless
    // the focus has moved again.
    lastFocus = focus;
    // A copy, because a focus handler may load or unload a form and so change the live list during
    // the walk.
    const std::vector<Form*> forms = Forms::loaded();
    for (Form* form : forms)
        for (HostedControl* hosted : form->hostedControls()) hosted->checkFocus(focus);
}

}  // namespace platform::forms
