// The base of every control (Control.h).
#include "platform/forms/Control.h"

#include "platform/forms/ControlContainer.h"
#include "platform/forms/Units.h"
#include "platform/win/Input.h"
#include "platform/win/Painting.h"
#include "platform/win/WindowPosition.h"

namespace platform::forms {

// Holds what controls have in common: place in a container, bounds, visibility, enabled state and
// saved properties. Bounds are stored in twips, and the container converts them to and from its
// own scale whenever they are read or set. Setters store a changed value and then call a hook such
// as boundsChanged, which acts on the control's window if it has one and otherwise repaints its
// area of the container. The readDesignValue overloads at the end load saved values and leave a
// variable alone when the property is missing.
std::int16_t shiftState() {
    std::int16_t shift = 0;
    if (GetKeyState(VK_SHIFT) < 0) shift |= vbShiftMask;
    if (GetKeyState(VK_CONTROL) < 0) shift |= vbCtrlMask;
    if (GetKeyState(VK_MENU) < 0) shift |= vbAltMask;
    return shift;
}

Control::Control(ControlContainer& container, std::string name, std::string typeName)
    : container_(&container), name_(std::move(name)), typeName_(std::move(typeName)) {
    container_->addControl(*this);
}

// The container must still exist here, so a container that goes away has to hand its controls on
// first.
Control::~Control() { container_->removeControl(*this); }

ControlContainer& Control::Parent() const { return container_->rootContainer(); }

void Control::setContainer(ControlContainer& container) {
    // Returning early keeps the control's place in its container's list, which removing and adding
    // again could change.
    if (&container == container_) return;
    container_->removeControl(*this);
    container_ = &container;
    container_->addControl(*this);
}

// Converted on each call, so the same stored twips read differently once the container's scale
// changes.
float Control::Left() const { return static_cast<float>(container_->xFromTwips(common_.left)); }
float Control::Top() const { return static_cast<float>(container_->yFromTwips(common_.top)); }
float Control::Width() const { return static_cast<float>(container_->widthFromTwips(common_.width)); }
float Control::Height() const { return static_cast<float>(container_->heightFromTwips(common_.height)); }

void Control::setLeft(float value) {
    // The other three bounds are passed on in twips as stored, so setting one never sends the rest
    // through a conversion.
    setBoundsTwips(container_->twipsFromX(value), common_.top, common_.width, common_.height);
}
void Control::setTop(float value) {
    setBoundsTwips(common_.left, container_->twipsFromY(value), common_.width, common_.height);
}
void Control::setWidth(float value) {
    if (value < 0) raiseError(vberr::InvalidPropertyValue);
    setBoundsTwips(common_.left, common_.top, container_->twipsFromWidth(value), common_.height);
}
void Control::setHeight(float value) {
    if (value < 0) raiseError(vberr::InvalidPropertyValue);
    setBoundsTwips(common_.left, common_.top, common_.width, container_->twipsFromHeight(value));
}

void Control::Move(float left, std::optional<float> top, std::optional<float> width, std::optional<float> height) {
    // Both sizes are checked before anything is stored, so a refused Move leaves the control where
    // it was. Arguments left out keep their current values.
    if ((width && *width < 0) || (height && *height < 0)) raiseError(vberr::InvalidPropertyValue);
    setBoundsTwips(container_->twipsFromX(left), top ? container_->twipsFromY(*top) : common_.top,
                   width ? container_->twipsFromWidth(*width) : common_.width,
                   height ? container_->twipsFromHeight(*height) : common_.height);
}

void Control::setBoundsTwips(double left, double top, double width, double height) {
    if (left == common_.left && top == common_.top && width == common_.width && height == common_.height) return;
    // A lightweight control is painted by its container, so the old area must be invalidated
    // before the bounds change; boundsChanged then covers the new area.
    if (isLightweight()) invalidate();  // where it was
    common_.left = left;
    common_.top = top;
    common_.width = width;
    common_.height = height;
    boundsChanged();
}

RECT Control::pixelRect() const {
    const int left = twipsToPixels(common_.left), top = twipsToPixels(common_.top);
    // The size is converted separately from the position, so moving a control cannot change its
    // pixel size through rounding. At 15 twips a pixel, left 150 and width 1500 give 10 to 110.
    return RECT{left, top, left + twipsToPixels(common_.width), top + twipsToPixels(common_.height)};
}

bool Control::isShown() const {
    if (!common_.visible || !container_->isLoaded()) return false;
    // Walks outward until a container is not itself a control, so a visible control inside a
    // hidden frame counts as not shown.
    if (Control* outer = container_->asControl()) return outer->isShown();
    return true;
}

// Gives the effective state: a control whose own flag is set is still disabled if any container
// control around it is.
bool Control::isEnabledChain() const {
    if (!common_.enabled) return false;
    if (Control* outer = container_->asControl()) return outer->isEnabledChain();
    return true;
}

void Control::setVisible(bool visible) {
    if (visible == common_.visible) return;
    common_.visible = visible;
    visibilityChanged();
}

void Control::setEnabled(bool enabled) {
    if (enabled == common_.enabled) return;
    common_.enabled = enabled;
    enabledChanged();
}

void Control::setMousePointer(std::int16_t pointer) {
    // Accepts 0 to 15 and 99; 16, for example, raises the error.
    if ((pointer < vbDefault || pointer > vbSizeAll) && pointer != vbCustom) raiseError(vberr::InvalidPropertyValue);
    common_.mousePointer = pointer;
}

void Control::setMouseIcon(Ref<IPictureDisp> icon) { common_.mouseIcon = std::move(icon); }

void Control::ZOrder(std::int16_t position) {
    // Any value other than vbSendToBack brings the control to the front.
    if (position == vbSendToBack) container_->moveToBack(*this);
    else container_->moveToFront(*this);
    // The container's list has just been reordered; a control with its own window must have that
    // window moved in the system's order as well.
    if (HWND hwnd = hWnd())
        SetWindowPos(hwnd, position == vbSendToBack ? HWND_BOTTOM : HWND_TOP, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    else invalidate();
}

void Control::invalidate() {
    if (HWND hwnd = hWnd()) {
        InvalidateRect(hwnd, nullptr, TRUE);
        return;
    }
    // A windowed control whose window does not exist yet has nothing to repaint.
    if (!isLightweight()) return;
    const RECT area = pixelRect();
    // Borders and wide lines may reach a little past the rectangle.
    const RECT wider{area.left - 4, area.top - 4, area.right + 4, area.bottom + 4};
    container_->invalidateArea(&wider);
}

void Control::boundsChanged() {
    if (HWND hwnd = hWnd()) {
        const RECT r = pixelRect();
        // MoveWindow takes a width and height, not the right and bottom edges that pixelRect
        // returns.
        MoveWindow(hwnd, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
        return;
    }
    invalidate();
}

void Control::visibilityChanged() {
    if (HWND hwnd = hWnd()) {
        // SW_SHOWNA shows the window without activating it, so making a control visible does not
        // take the activation from another window.
        ShowWindow(hwnd, common_.visible ? SW_SHOWNA : SW_HIDE);
        return;
    }
    invalidate();
}

void Control::enabledChanged() {
    if (HWND hwnd = hWnd()) EnableWindow(hwnd, common_.enabled ? TRUE : FALSE);
    // Runs with or without a window, because controls may draw their disabled state differently.
    invalidate();
}

void Control::resetProperties() { common_ = Common{}; }

void Control::readProperties(const PropertyBag& properties) {
    readDesignValue(properties, "Left", common_.left);
    readDesignValue(properties, "Top", common_.top);
    readDesignValue(properties, "Width", common_.width);
    readDesignValue(properties, "Height", common_.height);
    // Design positions are twips unless the container has another scale.
    if (container_->ScaleMode() != vbTwips) {
        // The values just read are in the container's scale, while common_ must hold twips, so
        // each is converted in place.
        common_.left = container_->twipsFromX(common_.left);
        common_.top = container_->twipsFromY(common_.top);
        common_.width = container_->twipsFromWidth(common_.width);
        common_.height = container_->twipsFromHeight(common_.height);
    }
    readDesignValue(properties, "Visible", common_.visible);
    readDesignValue(properties, "Enabled", common_.enabled);
    readDesignValue(properties, "Tag", common_.tag);
    readDesignValue(properties, "ToolTipText", common_.toolTipText);
    readDesignValue(properties, "MousePointer", common_.mousePointer);
    readDesignValue(properties, "MouseIcon", common_.mouseIcon);
    readDesignValue(properties, "TabIndex", common_.tabIndex);
    readDesignValue(properties, "TabStop", common_.tabStop);
}

// Only the shared properties are taken over; the name and container remain this control's own.
void Control::copyPropertiesFrom(const Control& other) { common_ = other.common_; }

// ---- Design values ----------------------------------------------------------------------------------

namespace {

// An empty result means the property was not saved, which is how the overloads below keep the
// defaults set by resetProperties.
std::optional<Variant> designValue(const PropertyBag& bag, std::string_view name) {
    if (!bag.contains(name)) return std::nullopt;
    return bag.ReadProperty(name);
}

}  // namespace

void readDesignValue(const PropertyBag& bag, std::string_view name, bool& value) {
    if (auto v = designValue(bag, name)) value = v->toBool();
}
void readDesignValue(const PropertyBag& bag, std::string_view name, std::int16_t& value) {
    if (auto v = designValue(bag, name)) value = v->toInteger();
}
void readDesignValue(const PropertyBag& bag, std::string_view name, std::int32_t& value) {
    if (auto v = designValue(bag, name)) value = v->toLong();
}
void readDesignValue(const PropertyBag& bag, std::string_view name, std::uint32_t& value) {
    // Colours are saved as Longs (system colours negative) or as their unsigned value.
    if (auto v = designValue(bag, name)) {
        // A double holds both forms exactly, where a signed 32-bit number could not hold the upper
        // half of the unsigned range.
        const double number = v->toDouble();
        if (number < INT32_MIN || number > UINT32_MAX) raiseError(vberr::Overflow);
        // Negative values pass through a signed integer because converting a negative double
        // straight to unsigned is undefined. Both -2147483643 and 2147483653 give 0x80000005.
        value = number < 0 ? static_cast<std::uint32_t>(static_cast<std::int32_t>(number))
                           : static_cast<std::uint32_t>(number);
    }
}
void readDesignValue(const PropertyBag& bag, std::string_view name, float& value) {
    if (auto v = designValue(bag, name)) value = v->toSingle();
}
void readDesignValue(const PropertyBag& bag, std::string_view name, double& value) {
    if (auto v = designValue(bag, name)) value = v->toDouble();
}
void readDesignValue(const PropertyBag& bag, std::string_view name, std::string& value) {
    if (auto v = designValue(bag, name)) value = v->toString();
}
void readDesignValue(const PropertyBag& bag, std::string_view name, Ref<IPictureDisp>& value) {
    if (auto v = designValue(bag, name)) {
        const Ref<IUnknown> object = v->toUnknown();
        // A saved empty object clears the value, while a missing property leaves it alone.
        value = object ? object.query<IPictureDisp>() : Ref<IPictureDisp>();
        // An object that is present but is not a picture is an error, not an empty picture.
        if (object && !value) raiseError(vberr::TypeMismatch);
    }
}
// Follows the picture overload, so the value can come back null; a caller that needs a font must
// supply one, as ComboBox does.
void readDesignValue(const PropertyBag& bag, std::string_view name, Ref<IFontDisp>& value) {
    if (auto v = designValue(bag, name)) {
        const Ref<IUnknown> object = v->toUnknown();
        value = object ? object.query<IFontDisp>() : Ref<IFontDisp>();
        if (object && !value) raiseError(vberr::TypeMismatch);
    }
}

}  // namespace platform::forms
