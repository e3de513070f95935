// The base of every control on a form or user control: its name and index, its place in its
// container, and the properties every control has (Left, Top, Width, Height, Visible, Enabled,
// Tag, ToolTipText, MousePointer, MouseIcon, TabIndex, ZOrder).
//
// A form declares its controls as members, naming their container and name:
//
//     class frmErro : public platform::forms::Form {
//         Label LabelErro{*this, "LabelErro"};
//         Frame Frame1{*this, "Frame1"};
//         Label lblInside{Frame1, "lblInside"};   // inside the frame
//     };
//
// Their design values come from the form's design (FormDesign.h) when it is loaded, or from
// code. Positions and sizes are given in the container's scale (twips on a form unless its
// ScaleMode says otherwise) and kept in twips; a control lies at its pixel rectangle (15 twips
// per pixel) in the container's client area. Windowed controls (picture boxes, frames, combo
// boxes, user controls) have a child window of the container's window while the form is loaded;
// the others (labels, images, shapes, lines) are drawn by their container and take pointer input
// through it. Timers and menus have no place on the form.
//
// Events are closures named after them (onClick, onMouseDown ...); arguments the runtime passes
// by reference (KeyAscii, KeyCode, Cancel) may be changed by the handler. User-interface thread.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/com/PropertyBag.h"
#include "platform/com/StdFont.h"
#include "platform/com/StdPicture.h"
#include "platform/forms/Constants.h"
#include "platform/gdi/GdiTypes.h"

namespace platform::forms {

class ControlContainer;

// Events of controls that take pointer input. X and Y are in the scale of the container (of the
// control itself for picture boxes), relative to the control.
struct MouseEvents {
    std::function<void()> onClick;
    std::function<void()> onDblClick;
    std::function<void(std::int16_t Button, std::int16_t Shift, float X, float Y)> onMouseDown;
    std::function<void(std::int16_t Button, std::int16_t Shift, float X, float Y)> onMouseMove;
    std::function<void(std::int16_t Button, std::int16_t Shift, float X, float Y)> onMouseUp;
};

// Events of controls that take the keyboard focus.
struct KeyEvents {
    std::function<void(std::int16_t& KeyCode, std::int16_t Shift)> onKeyDown;
    std::function<void(std::int16_t& KeyAscii)> onKeyPress;
    std::function<void(std::int16_t& KeyCode, std::int16_t Shift)> onKeyUp;
    std::function<void()> onGotFocus;
    std::function<void()> onLostFocus;
};

// The Shift argument of key and pointer events: Shift, Ctrl and Alt as they are held now.
std::int16_t shiftState();

class Control {
public:
    virtual ~Control();
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;

    const std::string& Name() const { return name_; }
    // The index in its control array; -1 for a control that is no array element.
    std::int16_t Index() const { return index_; }
    // The class as form designs name it: "Label", "PictureBox" ... or a user control's ProgID.
    const std::string& typeName() const { return typeName_; }
    ControlContainer& Container() const { return *container_; }
    // The form or user control the control is part of.
    ControlContainer& Parent() const;

    float Left() const;
    void setLeft(float value);
    float Top() const;
    void setTop(float value);
    float Width() const;
    void setWidth(float value);
    float Height() const;
    void setHeight(float value);
    void Move(float left, std::optional<float> top = std::nullopt, std::optional<float> width = std::nullopt,
              std::optional<float> height = std::nullopt);

    bool Visible() const { return common_.visible; }
    void setVisible(bool visible);
    bool Enabled() const { return common_.enabled; }
    void setEnabled(bool enabled);
    const std::string& Tag() const { return common_.tag; }
    void setTag(std::string tag) { common_.tag = std::move(tag); }
    const std::string& ToolTipText() const { return common_.toolTipText; }
    void setToolTipText(std::string text) { common_.toolTipText = std::move(text); }
    std::int16_t MousePointer() const { return common_.mousePointer; }
    void setMousePointer(std::int16_t pointer);
    const Ref<IPictureDisp>& MouseIcon() const { return common_.mouseIcon; }
    void setMouseIcon(Ref<IPictureDisp> icon);
    std::int16_t TabIndex() const { return common_.tabIndex; }
    void setTabIndex(std::int16_t index) { common_.tabIndex = index; }
    bool TabStop() const { return common_.tabStop; }
    void setTabStop(bool stop) { common_.tabStop = stop; }
    // 0 (vbBringToFront) puts the control above its siblings, 1 below them.
    void ZOrder(std::int16_t position = vbBringToFront);

    // Geometry in twips, relative to the container's client area, and in pixels.
    double leftTwips() const { return common_.left; }
    double topTwips() const { return common_.top; }
    double widthTwips() const { return common_.width; }
    double heightTwips() const { return common_.height; }
    void setBoundsTwips(double left, double top, double width, double height);
    RECT pixelRect() const;

    // Shown: Visible here and in every container up to the form or user control, and loaded.
    bool isShown() const;
    bool isEnabledChain() const;

    // --- For the runtime ---------------------------------------------------------------------
    virtual bool isWindowed() const { return false; }
    // Drawn by the container (labels, images, shapes, lines).
    virtual bool isLightweight() const { return false; }
    // Lightweight controls: draw at pixelRect() on the container's context, clipped to
    // paintBounds().
    virtual void paint(HDC) {}
    virtual RECT paintBounds() const { return pixelRect(); }
    // Lightweight controls: whether the control takes pointer input at a client point of the
    // container (pixels).
    virtual bool hitTest(POINT) const { return false; }
    // Pointer input of a lightweight control (and of windowed ones, from their own window).
    virtual MouseEvents* mouseEvents() { return nullptr; }
    // The control's window (windowed controls while loaded), else null.
    virtual HWND hWnd() const { return nullptr; }
    // The container a picture box or frame is, for the controls inside it.
    virtual ControlContainer* asContainer() { return nullptr; }
    // Whether the control can take the keyboard focus now (Tab order, access keys).
    virtual bool canTakeFocus() const { return false; }
    // Letters that activate the control with Alt (a label's "&" letter, a user control's
    // AccessKeys); lower case.
    virtual std::string accessKeys() const { return {}; }
    // The control's access key was pressed (`character` as typed).
    virtual void accessKeyPressed(std::int16_t) {}

    // Design values: back to the class's defaults, read from a design, copied from a control
    // array's template.
    virtual void resetProperties();
    virtual void readProperties(const PropertyBag& properties);
    virtual void copyPropertiesFrom(const Control& other);
    // The container's window has been made (make the control's own), or goes away.
    virtual void containerLoaded() {}
    virtual void containerUnloading() {}

    void setIndex(std::int16_t index) { index_ = index; }
    void setContainer(ControlContainer& container);
    // Called by containers when their scale changes (twips stay, so nothing moves).
    // Repaints the control's part of the container (lightweight) or the control (windowed).
    void invalidate();

protected:
    Control(ControlContainer& container, std::string name, std::string typeName);

    // The place or the visibility changed.
    virtual void boundsChanged();
    virtual void visibilityChanged();
    virtual void enabledChanged();

    struct Common {
        double left = 0, top = 0, width = 0, height = 0;  // twips
        bool visible = true;
        bool enabled = true;
        std::string tag;
        std::string toolTipText;
        std::int16_t mousePointer = vbDefault;
        Ref<IPictureDisp> mouseIcon;
        std::int16_t tabIndex = 0;
        bool tabStop = true;
    };
    Common common_;

private:
    ControlContainer* container_;
    std::string name_;
    std::string typeName_;
    std::int16_t index_ = -1;
};

// Reads one value of a design (a property bag) into a member of the matching type; a name the
// design lacks leaves the member as it is.
void readDesignValue(const PropertyBag& bag, std::string_view name, bool& value);
void readDesignValue(const PropertyBag& bag, std::string_view name, std::int16_t& value);
void readDesignValue(const PropertyBag& bag, std::string_view name, std::int32_t& value);
void readDesignValue(const PropertyBag& bag, std::string_view name, std::uint32_t& value);  // colours
void readDesignValue(const PropertyBag& bag, std::string_view name, float& value);
void readDesignValue(const PropertyBag& bag, std::string_view name, double& value);
void readDesignValue(const PropertyBag& bag, std::string_view name, std::string& value);
void readDesignValue(const PropertyBag& bag, std::string_view name, Ref<IPictureDisp>& value);
void readDesignValue(const PropertyBag& bag, std::string_view name, Ref<IFontDisp>& value);

}  // namespace platform::forms
