// User controls: controls that a library (or the program) writes on top of the forms runtime and
// a form hosts through a HostedControl (HostedControl.h).
//
// A library writes its control as a class derived from UserControlObject with its dispatch
// interface and its event source, declares its constituent controls as members (as a form does)
// and overrides the notifications it handles:
//
//     class hwDevice final
//         : public platform::forms::UserControlObject<hwDevice, _hwDevice, platform::EventSource<__hwDevice::iid>> {
//     public:
//         hwDevice() : UserControlObject("hwDevice") {}
//         Image imgDispositivo{*this, "imgDispositivo"};
//     protected:
//         void UserControl_InitProperties() override;
//         void UserControl_ReadProperties(platform::PropertyBag& PropBag) override;
//         void UserControl_WriteProperties(platform::PropertyBag& PropBag) override;
//     };
//
// The host drives the life: Initialize (the control's window exists, hidden, at its size), then
// InitProperties for a new instance or ReadProperties with the saved bag, then Resize, Show when
// it is visible, Paint whenever it is drawn; WriteProperties when the host saves it; Hide and
// Terminate when its form unloads. AmbientChanged tells of a change of an ambient property of
// the host (its BackColor, ForeColor, Font, ScaleUnits, UserMode, DisplayAsDefault).
//
// The control reaches its host through Ambient() (what the host says about itself) and
// Extender() (the host's own properties of the control: Name, Left, Top, Width, Height in the
// container's scale, Visible, Tag, Index, ToolTipText, ...). PropertyChanged tells the host that
// a saved property changed. RaiseEvent fires an event of the control's event interface to the
// host, synchronously; arguments given as variables are passed by reference, so what the host's
// handler writes into them is in the variables afterwards (ByVal(x) passes a copy):
//
//     std::int16_t KeyAscii = 13;
//     RaiseEvent(dispidKeyPress, KeyAscii);   // the host may have changed KeyAscii
//
// Keys: the control's window gets the keys while it has the focus; dialogCode() says which keys
// it wants for itself (WM_GETDLGCODE: Tab, Enter and Esc otherwise go to the form's navigation
// and its default and cancel buttons). AccessKeys and DefaultCancel make the host deliver
// AccessKeyPress for Alt+key, and Enter and Esc when the control is the form's default or cancel
// button (Extender().Default(), Cancel()). A transparent control (BackStyle 0) is painted over
// what lies under it and answers the host's hit test (UserControl_HitTest).
//
// OLE drag and drop: with OLEDropMode vbOLEDropManual the control takes drops, from its own
// program's drags and from other programs' file drops, and hears them as OLEDragOver and
// OLEDragDrop (Data a DataObject, Effect, Button, Shift, X and Y in the control's scale, State).
// OLEDrag starts a drag from the control while a mouse button is held: OLEStartDrag lets it fill
// the DataObject and say the AllowedEffects, OLEGiveFeedback tells it the target's answer as the
// pointer moves (with DefaultCursors the runtime shows the no-drop or the drag pointer),
// OLESetData asks for data it announced without a value, and OLECompleteDrag tells the end. The
// drag goes on as the pointer moves, after OLEDrag has returned (platform/shell/DragDrop.h).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <type_traits>
#include <utility>

#include "platform/com/ConnectionPoint.h"
#include "platform/com/DispatchTable.h"
#include "platform/forms/ControlContainer.h"
#include "platform/forms/DataObject.h"

namespace platform::forms {

class HostedControl;
class UserControl;

// How a host reaches the runtime side of a user control made by a library.
class IUserControl : public IUnknown {
public:
    static constexpr IID iid = "{3F1C0A52-6D0B-4E4F-9C51-5E0B7A2D9A01}"_guid;
    using Base = IUnknown;

    virtual UserControl& userControl() = 0;
    // The control's event interface; a null id when it raises no events.
    virtual IID eventInterface() const = 0;
    // The control's own members.
    virtual IDispatch& controlDispatch() = 0;

protected:
    ~IUserControl() = default;
};

// What the host says about itself (values of a control that is not hosted: run mode, button
// colours, the default font, no name).
class AmbientProperties {
public:
    explicit AmbientProperties(const HostedControl* host) : host_(host) {}

    bool UserMode() const;
    OLE_COLOR BackColor() const;
    OLE_COLOR ForeColor() const;
    // A copy of the container's font.
    Ref<IFontDisp> Font() const;
    std::string DisplayName() const;
    bool DisplayAsDefault() const;
    // The container's scale: "Twip", "Pixel", "User" ...
    std::string ScaleUnits() const;
    std::int16_t TextAlign() const { return 0; }
    LCID LocaleID() const { return 0x0409; }
    bool SupportsMnemonics() const { return true; }
    bool MessageReflect() const { return false; }
    bool ShowGrabHandles() const { return !UserMode(); }
    bool ShowHatching() const { return !UserMode(); }
    bool UIDead() const { return false; }

private:
    const HostedControl* host_;
};

// A by-value argument of RaiseEvent.
template <class T>
struct ByValue {
    T value;
};
template <class T>
ByValue<std::decay_t<T>> ByVal(T&& value) {
    return {std::forward<T>(value)};
}

class UserControl : public ControlContainer {
public:
    // `name`: the control's class name, under which its design is found.
    explicit UserControl(std::string name);
    ~UserControl() override;

    const std::string& containerName() const override { return name_; }
    ControlContainer& rootContainer() override { return *this; }
    bool userMode() const override { return Ambient().UserMode(); }
    HWND hWnd() const { return hwnd(); }

    // --- What the runtime offers the control ----------------------------------------------------
    AmbientProperties Ambient() const { return AmbientProperties(host_); }
    // The host's properties of this control; raises 91 while it is not hosted.
    HostedControl& Extender() const;
    bool isHosted() const { return host_ != nullptr; }
    // Tells the host that a saved property changed.
    void PropertyChanged(const std::string& PropertyName = {});
    // The window of the container the control lies in.
    HWND ContainerHwnd() const;

    template <class... Args>
    void RaiseEvent(DISPID event, Args&&... args) {
        Variant values[sizeof...(Args) + 1] = {eventArgument(args)..., Variant()};
        fireEvent(event, std::span<Variant>(values, sizeof...(Args)));
        std::size_t index = 0;
        (readBack(std::forward<Args>(args), values[index++]), ...);
    }

    // --- Properties of the user control itself --------------------------------------------------
    bool CanGetFocus() const { return props_.canGetFocus; }
    void setCanGetFocus(bool can) { props_.canGetFocus = can; }
    bool DefaultCancel() const { return props_.defaultCancel; }
    void setDefaultCancel(bool defaultCancel) { props_.defaultCancel = defaultCancel; }
    const std::string& AccessKeys() const { return props_.accessKeys; }
    void setAccessKeys(std::string keys) { props_.accessKeys = std::move(keys); }
    std::int16_t BackStyle() const { return props_.backStyle; }
    void setBackStyle(std::int16_t style);
    std::int16_t BorderStyle() const { return props_.borderStyle; }
    void setBorderStyle(std::int16_t style);
    bool Enabled() const;
    void setEnabled(bool enabled);
    std::int16_t MousePointer() const { return props_.mousePointer; }
    void setMousePointer(std::int16_t pointer);
    const Ref<IPictureDisp>& MouseIcon() const { return props_.mouseIcon; }
    void setMouseIcon(Ref<IPictureDisp> icon) { props_.mouseIcon = std::move(icon); }
    // The control's size in twips; Size sets it (through the host).
    float Width() const;
    float Height() const;
    void Size(float width, float height);
    // The keys the control wants for itself (WM_GETDLGCODE); 0: none.
    virtual LRESULT dialogCode() const { return 0; }

    // --- OLE drag and drop (see the top of this file) -------------------------------------------
    std::int16_t OLEDropMode() const { return props_.oleDropMode; }
    // vbOLEDropNone or vbOLEDropManual; 380 for other values.
    void setOLEDropMode(std::int16_t mode);
    // Starts a drag from the control; false when none starts (no button held, no effect allowed,
    // a drag runs already).
    bool OLEDrag();

    // --- Notifications --------------------------------------------------------------------------
    virtual void UserControl_Initialize() {}
    virtual void UserControl_InitProperties() {}
    virtual void UserControl_ReadProperties(PropertyBag& PropBag) { (void)PropBag; }
    virtual void UserControl_WriteProperties(PropertyBag& PropBag) { (void)PropBag; }
    virtual void UserControl_Resize() {}
    virtual void UserControl_Show() {}
    virtual void UserControl_Hide() {}
    virtual void UserControl_Paint() {}
    virtual void UserControl_AmbientChanged(const std::string& PropertyName) { (void)PropertyName; }
    virtual void UserControl_Terminate() {}
    virtual void UserControl_Click() {}
    virtual void UserControl_DblClick() {}
    virtual void UserControl_MouseDown(std::int16_t Button, std::int16_t Shift, float X, float Y) {
        (void)Button, (void)Shift, (void)X, (void)Y;
    }
    virtual void UserControl_MouseMove(std::int16_t Button, std::int16_t Shift, float X, float Y) {
        (void)Button, (void)Shift, (void)X, (void)Y;
    }
    virtual void UserControl_MouseUp(std::int16_t Button, std::int16_t Shift, float X, float Y) {
        (void)Button, (void)Shift, (void)X, (void)Y;
    }
    virtual void UserControl_KeyDown(std::int16_t& KeyCode, std::int16_t Shift) { (void)KeyCode, (void)Shift; }
    virtual void UserControl_KeyPress(std::int16_t& KeyAscii) { (void)KeyAscii; }
    virtual void UserControl_KeyUp(std::int16_t& KeyCode, std::int16_t Shift) { (void)KeyCode, (void)Shift; }
    virtual void UserControl_AccessKeyPress(std::int16_t& KeyAscii) { (void)KeyAscii; }
    virtual void UserControl_GotFocus() {}
    virtual void UserControl_LostFocus() {}
    virtual void UserControl_EnterFocus() {}
    virtual void UserControl_ExitFocus() {}
    // The host asks whether a point (in the control's scale) hits the control; HitResult comes in
    // with the host's own answer (vbHitResultOutside for a transparent control).
    virtual void UserControl_HitTest(float X, float Y, std::int16_t& HitResult) { (void)X, (void)Y, (void)HitResult; }
    virtual void UserControl_OLEStartDrag(Ref<DataObject>& Data, std::int32_t& AllowedEffects) {
        (void)Data, (void)AllowedEffects;
    }
    virtual void UserControl_OLEGiveFeedback(std::int32_t& Effect, bool& DefaultCursors) { (void)Effect, (void)DefaultCursors; }
    virtual void UserControl_OLESetData(Ref<DataObject>& Data, std::int16_t& DataFormat) { (void)Data, (void)DataFormat; }
    virtual void UserControl_OLECompleteDrag(std::int32_t& Effect) { (void)Effect; }
    virtual void UserControl_OLEDragOver(Ref<DataObject>& Data, std::int32_t& Effect, std::int16_t& Button,
                                         std::int16_t& Shift, float& X, float& Y, std::int16_t& State) {
        (void)Data, (void)Effect, (void)Button, (void)Shift, (void)X, (void)Y, (void)State;
    }
    virtual void UserControl_OLEDragDrop(Ref<DataObject>& Data, std::int32_t& Effect, std::int16_t& Button,
                                         std::int16_t& Shift, float& X, float& Y) {
        (void)Data, (void)Effect, (void)Button, (void)Shift, (void)X, (void)Y;
    }

    // --- For the host (HostedControl) -----------------------------------------------------------
    void attach(HostedControl& host);
    void detach();
    // The host has read or initialised the properties: size changes raise Resize from now on.
    void startRunning() { running_ = true; }
    void createWindow(HWND parent, const RECT& rect);
    void destroyWindow();
    // Focus moved into or out of the control's windows.
    void focusEntered();
    void focusLeft();

protected:
    // Raises an event to the host's sinks; UserControlObject connects it to its event source.
    virtual void fireEvent(DISPID, std::span<Variant>) {}

    LRESULT handleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    MouseEvents* containerMouseEvents() override { return &mouse_; }
    void raisePaint() override { UserControl_Paint(); }
    std::int16_t ownMousePointer() const override { return props_.mousePointer; }
    Ref<IPictureDisp> ownMouseIcon() const override { return props_.mouseIcon; }
    std::string ownToolTipText() const override;

private:
    class OleBridge;  // the control's drop target and drag source (UserControlOle.cpp)
    friend class OleBridge;

    struct Props {
        std::int16_t oleDropMode = 0;
        bool canGetFocus = true;
        bool defaultCancel = false;
        std::string accessKeys;
        std::int16_t backStyle = vbOpaque;
        std::int16_t borderStyle = vbBSNoBorder;
        std::int16_t mousePointer = vbDefault;
        Ref<IPictureDisp> mouseIcon;
    };

    template <class T>
    static Variant eventArgument(const T& value) {
        return Variant(value);
    }
    template <class T>
    static Variant eventArgument(const ByValue<T>& value) {
        return Variant(value.value);
    }
    template <class T>
    static void readBack(T&& argument, const Variant& value) {
        using Plain = std::remove_reference_t<T>;
        if constexpr (std::is_lvalue_reference_v<T> && !std::is_const_v<Plain>) {
            argument = platform::detail::fromVariant<Plain>(value);
        } else {
            (void)argument;
            (void)value;
        }
    }
    template <class T>
    static void readBack(ByValue<T>&, const Variant&) {}

    void applyOwnDesign();
    DWORD windowStyle() const;
    DWORD windowExStyle() const;
    void keyMessage(UINT message, WPARAM wParam);
    // Registers the window as a drop target while OLEDropMode is manual, and revokes it.
    void updateDropTarget();
    void revokeDropTarget();

    std::string name_;
    Props props_;
    MouseEvents mouse_;
    HostedControl* host_ = nullptr;
    bool running_ = false;
    bool focused_ = false;
    std::shared_ptr<OleBridge> ole_;
};

// The base of a user control that a library serves as a component: the UserControl, its own
// dispatch interfaces and event source, and IUserControl for the host.
template <class Derived, class... Interfaces>
class UserControlObject : public UserControl, public DispatchObject<Derived, Interfaces..., IUserControl> {
public:
    explicit UserControlObject(std::string name) : UserControl(std::move(name)) {}

    UserControl& userControl() override { return *this; }
    IID eventInterface() const override {
        if constexpr (std::is_base_of_v<EventSourceBase, UserControlObject>) return this->eventSinks().eventIid();
        else return IID{};
    }
    IDispatch& controlDispatch() override { return static_cast<IDispatch&>(*this); }

protected:
    void fireEvent(DISPID event, std::span<Variant> args) override {
        if constexpr (std::is_base_of_v<EventSourceBase, UserControlObject>) this->raiseEvent(event, args);
        else (void)event, (void)args;
    }
};

}  // namespace platform::forms
