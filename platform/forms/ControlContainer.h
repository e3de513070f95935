// What forms, picture boxes, frames and user controls have in common: they hold controls, have
// a scale, a look (BackColor, ForeColor, Font, Picture) and a drawing surface.
//
// Controls inside a container lie in z-order, the last one on top. The container's window paints
// its background colour, its Picture at the top-left corner at the picture's own size, then (when
// it does not keep its drawing) raises its Paint event, then draws its lightweight controls
// (labels, images, shapes, lines) bottom first; windowed controls are child windows above all of
// that. Pointer input over a lightweight control that takes it (labels, images) goes to that
// control, the rest to the container; a pressed button keeps its target until it is released.
//
// Scale: ScaleMode picks the unit of the container's coordinates (twips by default); setting
// ScaleWidth, ScaleHeight, ScaleLeft or ScaleTop makes a user scale (ScaleMode 0) over the client
// area. Controls keep their places in twips whatever the scale says.
//
// Drawing surface: with AutoRedraw the container keeps its drawing in a bitmap of its client size
// (background, Picture and what PaintPicture, Cls and drawing on hDC put there) and shows it; hDC
// is that bitmap's context and PersistentImage (the Image property) a picture of it. Without
// AutoRedraw, hDC draws on the window itself (shown when the message being handled ends, or
// before painting when a loop nested in that message, a modal dialog's, handles it) and the
// Paint event redraws.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/StdFont.h"
#include "platform/com/StdPicture.h"
#include "platform/forms/Control.h"
#include "platform/forms/Units.h"
#include "platform/forms/WindowHost.h"

namespace platform::forms {

class HostedControl;
class Menu;
struct ControlDesign;
struct WindowDcSlot;

// System colours as OLE colours.
constexpr OLE_COLOR vbButtonFace = 0x8000000F;
constexpr OLE_COLOR vbButtonText = 0x80000012;
constexpr OLE_COLOR vbWindowBackground = 0x80000005;
constexpr OLE_COLOR vbWindowText = 0x80000008;
constexpr OLE_COLOR vbGrayText = 0x80000011;

// An OLE colour as an RGB value.
COLORREF resolveColor(OLE_COLOR color);

class ControlContainer : public WindowHost {
public:
    ~ControlContainer() override;

    // The name forms and user controls are known by; the control's name for picture boxes and
    // frames.
    virtual const std::string& containerName() const = 0;
    // The form or user control this container is part of (itself for those).
    virtual ControlContainer& rootContainer() = 0;
    // The control a picture box or frame is; null for forms and user controls.
    virtual Control* asControl() { return nullptr; }
    // Whether the container's window exists (its form is loaded).
    bool isLoaded() const { return hasWindow(); }

    // Controls directly inside, bottom of the z-order first.
    const std::vector<Control*>& controls() const { return controls_; }
    // A control by name (and index for array elements) anywhere inside, nested containers too.
    Control* findControl(std::string_view name, std::int16_t index = -1) const;
    // Every control inside, nested ones after their container.
    std::vector<Control*> allControls() const;

    // --- Scale ----------------------------------------------------------------------------------
    std::int16_t ScaleMode() const { return scale_.mode; }
    void setScaleMode(std::int16_t mode);
    float ScaleWidth() const;
    void setScaleWidth(float width);
    float ScaleHeight() const;
    void setScaleHeight(float height);
    float ScaleLeft() const { return static_cast<float>(scale_.mode == vbUser ? scale_.left : 0); }
    void setScaleLeft(float left);
    float ScaleTop() const { return static_cast<float>(scale_.mode == vbUser ? scale_.top : 0); }
    void setScaleTop(float top);
    // A length in one scale as another; -1 stands for the container's own scale (the default).
    double ScaleX(double width, std::int16_t fromScale = vbHimetric, std::int16_t toScale = -1) const;
    double ScaleY(double height, std::int16_t fromScale = vbHimetric, std::int16_t toScale = -1) const;

    // Coordinates of the container's scale and twips of its client area.
    double twipsFromX(double x) const;
    double twipsFromY(double y) const;
    double xFromTwips(double twips) const;
    double yFromTwips(double twips) const;
    double twipsFromWidth(double width) const;
    double twipsFromHeight(double height) const;
    double widthFromTwips(double twips) const;
    double heightFromTwips(double twips) const;
    // The client area in pixels.
    SIZE clientPixels() const;

    // --- Look -----------------------------------------------------------------------------------
    OLE_COLOR BackColor() const { return look_.backColor; }
    void setBackColor(OLE_COLOR color);
    OLE_COLOR ForeColor() const { return look_.foreColor; }
    void setForeColor(OLE_COLOR color);
    const Ref<IFontDisp>& Font() const { return look_.font; }
    void setFont(Ref<IFontDisp> font);
    const Ref<IPictureDisp>& Picture() const { return look_.picture; }
    void setPicture(Ref<IPictureDisp> picture);

    // --- Drawing surface ------------------------------------------------------------------------
    bool AutoRedraw() const { return surface_.autoRedraw; }
    void setAutoRedraw(bool keep);
    HDC hDC();
    // Clears the drawing: background colour and Picture.
    void Cls();
    // Draws a picture at (x1, y1) of the container's scale, at its own size unless a size is
    // given; x2..height2 pick a part of the picture (the whole by default).
    void PaintPicture(const Ref<IPictureDisp>& picture, float x1, float y1, std::optional<float> width1 = {},
                      std::optional<float> height1 = {}, std::optional<float> x2 = {}, std::optional<float> y2 = {},
                      std::optional<float> width2 = {}, std::optional<float> height2 = {});
    // The runtime's Image property: a picture of the kept drawing (of the background without
    // AutoRedraw). Named apart from the Image control, which forms declare as members.
    Ref<IPictureDisp> PersistentImage();
    // Repaints now.
    void Refresh();

    // Shows the items of `menu` as a context menu at (x, y) of the container's scale (the
    // pointer's place when not given) and returns the item chosen, after its onClick (Menu.h).
    Menu* PopupMenu(Menu& menu, std::int16_t flags = 0, std::optional<float> x = std::nullopt,
                    std::optional<float> y = std::nullopt);

    // --- For the runtime ------------------------------------------------------------------------
    void addControl(Control& control);
    void removeControl(Control& control);
    void moveToFront(Control& control);
    void moveToBack(Control& control);
    // Keeps a control the container made (from a design) alive with the container.
    Control& adopt(std::unique_ptr<Control> control);
    void dropAdopted();
    // Control arrays register under their name, so designs can make their elements.
    struct ArraySlot {
        std::string name;
        std::function<Control&(std::int16_t index)> loadDesignElement;
        std::function<void()> unloadAll;  // the form unloads: run-time elements go
    };
    void addArray(ArraySlot slot);
    void removeArray(std::string_view name);
    const ArraySlot* findArray(std::string_view name) const;
    // Design: the controls of a design entry list, made or found, and their values.
    void applyDesign(const std::vector<ControlDesign>& controls);
    void applyMenuDesign(Menu& menu, const std::vector<ControlDesign>& items);

    // Hosted user controls inside (any depth), for ambient notifications.
    std::vector<HostedControl*> hostedControls() const;
    // The ambient UserMode of controls hosted here (false only in a designer, or a test).
    virtual bool userMode() const;

    // Makes the windows of the controls inside (this container's window exists), or takes
    // them down.
    void loadChildren();
    void unloadChildren();
    // Repaints the part of the client area (pixels) or all of it.
    void invalidateArea(const RECT* area);

protected:
    ControlContainer();

    // The container's own pointer events (a form's Form_MouseDown ...).
    virtual MouseEvents* containerMouseEvents() { return nullptr; }
    // Its Paint event; raised while painting when it does not keep its drawing.
    virtual void raisePaint() {}
    // A control's own face over the background, drawn on the painting context (clipped to what
    // is repainted), before the Paint event and the lightweight controls; when it does not keep
    // its drawing.
    virtual void paintFace(HDC) {}
    // Frame and border drawing over the face, under the lightweight controls (a label may be
    // placed over a frame's line to hide it, as a caption of its own).
    virtual void paintDecoration(HDC) {}
    // The container's own mouse pointer and icon (forms, picture boxes, user controls).
    virtual std::int16_t ownMousePointer() const { return vbDefault; }
    // The tooltip of the container itself (a picture box's or user control's ToolTipText).
    virtual std::string ownToolTipText() const { return {}; }
    virtual Ref<IPictureDisp> ownMouseIcon() const { return {}; }
    // A change of BackColor, ForeColor, Font or ScaleMode, for hosted controls' ambient
    // properties ("BackColor", "ForeColor", "Font", "ScaleUnits").
    void ambientChanged(const std::string& name);
    // Back to the defaults of a new container (design values are read over them).
    void resetContainerProperties(OLE_COLOR backColor, OLE_COLOR foreColor);
    void readContainerProperties(const PropertyBag& properties);
    void copyContainerPropertiesFrom(const ControlContainer& other);
    // The design of a form or user control: every control back to its defaults, then the
    // design `name` when there is one: the container's values, its own through `readOwn`, and
    // its controls.
    void loadDesign(const std::string& name, const std::function<void(const PropertyBag&)>& readOwn);
    // The client area changed size: the kept drawing grows with it.
    void clientResized();
    // The window went away: drop what depended on it.
    void releaseSurfaceWindow();

    // The messages every container handles (painting, pointer, cursor); others go on.
    LRESULT handleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    struct Scale {
        std::int16_t mode = vbTwips;
        double left = 0, top = 0, width = 0, height = 0;  // vbUser only
    };
    struct Look {
        OLE_COLOR backColor = vbButtonFace;
        OLE_COLOR foreColor = vbButtonText;
        Ref<IFontDisp> font;
        Ref<IPictureDisp> picture;
    };
    struct Surface {
        bool autoRedraw = false;
        HDC memoryDc = nullptr;
        HBITMAP bitmap = nullptr;
        HBITMAP previous = nullptr;
        SIZE size{};
    };
    void paint();
    void paintBackground(HDC dc, SIZE size);
    void paintLightweight(HDC dc, const RECT& area);
    void ensureKeptDrawing();
    void dropKeptDrawing();
    HDC drawingDc();
    void drawingChanged();
    void pointerMessage(UINT message, WPARAM wParam, LPARAM lParam);
    Control* lightweightAt(POINT point) const;
    bool setCursorFor(POINT client);
    double scaleUnitTwipsX() const;
    double scaleUnitTwipsY() const;

    std::vector<Control*> controls_;
    std::vector<std::unique_ptr<Control>> adopted_;
    std::vector<ArraySlot> arrays_;
    Scale scale_;
    Look look_;
    Surface surface_;
    std::shared_ptr<WindowDcSlot> windowDc_;
    Control* pointerTarget_ = nullptr;  // null with a button held: the container itself
    bool pointerCaptured_ = false;
    bool doubleClicked_ = false;
};

}  // namespace platform::forms
