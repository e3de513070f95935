// A user control on a form: the host's side of it, which the control sees as its Extender.
//
// A form declares it with the control's ProgID (made through the class registry, which loads
// the library that serves it) or with a factory for a control class of the program itself:
//
//     HostedControl cmdContinuar{*this, "cmdContinuar", "Plexor.Plexel"};
//     ControlArray<HostedControl> iDevice{*this, "iDevice", "BorvaneHwDevices.hwDevice"};
//
// The control is made when its form loads (Initialize, then ReadProperties with the bag of the
// form's design, or InitProperties when there is none, then Resize and Show) and ends when the
// form unloads (Hide, Terminate). The form's code reaches:
// - the extender properties every control has (Left, Top, Width, Height in the container's scale,
//   Visible, Enabled, Tag, Index, ToolTipText, TabIndex, ZOrder) and Default, Cancel, SetFocus;
// - the control's own members late-bound: get("DeviceMAC"), let("DevicePort", 80),
//   call("Refresh"), or object() for DISPID calls;
// - its events: on(dispid, handler) runs the handler with the event's arguments, which the
//   handler may change where the control passes them by reference;
// - its saved properties: saveProperties() is the bag WriteProperties fills (with the host's
//   "_ExtentX" and "_ExtentY" in HIMETRIC), setSavedProperties the bag the next load reads.
// The ambient properties the control reads come from the container (its BackColor, ForeColor,
// Font, ScaleMode) and the form (UserMode); changing one tells the control (AmbientChanged).
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/com/ConnectionPoint.h"
#include "platform/forms/Control.h"

namespace platform::forms {

class UserControl;

class HostedControl : public Control {
public:
    using Factory = std::function<Ref<IUnknown>()>;
    using EventHandler = std::function<void(std::span<Variant> args)>;

    // A control of the class `progId`, made through the class registry.
    HostedControl(ControlContainer& container, std::string name, std::string progId);
    // A control made by `factory`; `typeName` names its class in designs.
    HostedControl(ControlContainer& container, std::string name, std::string typeName, Factory factory);
    ~HostedControl() override;

    // --- The control ----------------------------------------------------------------------------
    bool isCreated() const { return control_ != nullptr; }
    // The control's own members (raises 91 while the form is not loaded).
    IDispatch& object() const;
    Ref<IDispatch> objectRef() const;
    // The runtime side of the control.
    UserControl& control() const;
    // Late-bound calls of the control's members by name.
    Variant get(std::string_view member, std::initializer_list<Variant> args = {}) const;
    void let(std::string_view member, Variant value);
    void set(std::string_view member, Variant value);
    Variant call(std::string_view member, std::initializer_list<Variant> args = {});

    // --- Extender properties --------------------------------------------------------------------
    bool Default() const { return roles_.isDefault; }
    void setDefault(bool isDefault);
    bool Cancel() const { return roles_.isCancel; }
    void setCancel(bool isCancel);
    void SetFocus();
    std::string DisplayName() const;

    // --- Events ---------------------------------------------------------------------------------
    void on(DISPID event, EventHandler handler);
    // The focus came into the control (any of its windows), or left it.
    std::function<void()> onGotFocus;
    std::function<void()> onLostFocus;

    // --- Saved properties -----------------------------------------------------------------------
    // The bag the next load reads (kept over loads; a form's design gives its own at each load).
    void setSavedProperties(PropertyBag bag, bool fromDesign = false) {
        saved_ = std::move(bag);
        savedFromDesign_ = fromDesign;
    }
    const std::optional<PropertyBag>& savedProperties() const { return saved_; }
    PropertyBag saveProperties() const;
    // The control called PropertyChanged (a host in a designer marks its form changed).
    std::function<void(const std::string& propertyName)> onPropertyChanged;

    // --- For the runtime ------------------------------------------------------------------------
    bool isWindowed() const override { return true; }
    HWND hWnd() const override;
    bool canTakeFocus() const override;
    std::string accessKeys() const override;
    void accessKeyPressed(std::int16_t character) override;
    // The form's default (Enter, 13) or cancel (Esc, 27) button was pressed; the focus stays.
    void roleKeyPressed(std::int16_t key);
    void resetProperties() override;
    void readProperties(const PropertyBag& properties) override;
    void copyPropertiesFrom(const Control& other) override;
    void containerLoaded() override;
    void containerUnloading() override;
    void ambientChanged(const std::string& name);
    void propertyChanged(const std::string& name);
    // Whether the control should look like the form's default button now.
    bool displayAsDefault() const;
    // The focus is now on `focus`: EnterFocus, ExitFocus and DisplayAsDefault changes the
    // control's window did not see (the focus moved between windows of its own).
    void checkFocus(HWND focus);

protected:
    void boundsChanged() override;
    void visibilityChanged() override;
    void enabledChanged() override;

private:
    struct Roles {
        bool isDefault = false;
        bool isCancel = false;
    };

    void create();
    void destroy();
    void runEvent(DISPID event, std::span<Variant> args);

    std::string progId_;
    Factory factory_;
    Ref<IUnknown> object_;
    UserControl* control_ = nullptr;
    IDispatch* dispatch_ = nullptr;
    Ref<EventSink> sink_;
    EventConnection connection_;
    std::map<DISPID, EventHandler> handlers_;
    std::optional<PropertyBag> saved_;
    bool savedFromDesign_ = false;
    Roles roles_;
    bool shown_ = false;
    bool displayedAsDefault_ = false;
};

// Announces focus changes to the user controls of the focused form (EnterFocus, ExitFocus,
// DisplayAsDefault); the runtime calls it when the messages it handles have run. Without
// `force` nothing happens while the focus stays where it was.
void updateFocusState(bool force = false);

}  // namespace platform::forms
