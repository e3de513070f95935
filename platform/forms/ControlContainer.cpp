// Containers: controls, scale, look, painting, pointer routing and the drawing surface
// (ControlContainer.h).
#include "platform/forms/ControlContainer.h"

#include <algorithm>
#include <cmath>

#include "platform/com/FoldCase.h"
#include "platform/forms/FormDesign.h"
#include "platform/forms/HostedControl.h"
#include "platform/forms/Menu.h"
#include "platform/forms/MousePointer.h"
#include "platform/forms/ToolTip.h"
#include "platform/gdi/Gdi.h"
#include "platform/win/Cursor.h"
#include "platform/win/Input.h"
#include "platform/win/Painting.h"
#include "platform/win/PostedCall.h"
#include "platform/win/Window.h"
#include "platform/win/WindowPosition.h"

namespace platform::forms {

// A device context of the container's window, kept until the message being handled ends.
struct WindowDcSlot {
    // Kept beside the DC because ReleaseDC needs the window the DC was taken from, and the
    // container may have another window by then.
    HWND hwnd = nullptr;
    HDC dc = nullptr;
};

namespace {

// Slots that lend out a window DC on this thread; GetDC and ReleaseDC must run on the same thread.
// The references are weak, so a container destroyed before the flush leaves an expired entry that
// flushWindowDrawing skips.
std::vector<std::weak_ptr<void>>& pendingWindowDcs() {
    thread_local std::vector<std::weak_ptr<void>> pending;
    return pending;
}

// Drawing taken during a message that a nested loop handles (a click in a modal dialog shown from
// another message's handler) would wait for the outer message to end: the loop shows it before it
// paints instead, as the desktop shows drawing on a window at once.
platform::PostedCall& flushBeforePainting() {
    thread_local platform::PostedCall call(platform::PostedCall::When::BeforePaint);
    return call;
}

// The one button a message is about. Messages not listed, WM_MOUSEMOVE among them, also give
// vbMiddleButton, so pointerMessage uses the result for presses and releases and takes the held
// buttons of a move from buttonsOf.
constexpr std::int16_t kButtonOf(UINT message) {
    switch (message) {
        case WM_LBUTTONDOWN:
        case WM_LBUTTONUP:
        case WM_LBUTTONDBLCLK: return vbLeftButton;
        case WM_RBUTTONDOWN:
        case WM_RBUTTONUP:
        case WM_RBUTTONDBLCLK: return vbRightButton;
        default: return vbMiddleButton;
    }
}

// The buttons held down, combined as bits: left and right together give vbLeftButton |
// vbRightButton. In a button-up message the released button is no longer in wParam, so 0 there
// means the last button was let go.
std::int16_t buttonsOf(WPARAM wParam) {
    std::int16_t buttons = 0;
    if (wParam & MK_LBUTTON) buttons |= vbLeftButton;
    if (wParam & MK_RBUTTON) buttons |= vbRightButton;
    if (wParam & MK_MBUTTON) buttons |= vbMiddleButton;
    return buttons;
}

// Right and bottom edges lie outside a rectangle, so rectangles that only touch do not intersect:
// with a from 0 to 10 and b from 10 to 20, b.left < a.right fails.
bool intersects(const RECT& a, const RECT& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// Draws inside `clip` only, for the length of the object; the earlier clip comes back after.
class ClipScope {
public:
    // GetClipRgn copies into a region that exists already, hence the empty one made here.
    ClipScope(HDC dc, const RECT& clip) : dc_(dc), saved_(CreateRectRgn(0, 0, 0, 0)) {
        hadClip_ = GetClipRgn(dc_, saved_) == 1;
        IntersectClipRect(dc_, clip.left, clip.top, clip.right, clip.bottom);
    }
    ~ClipScope() {
        // A null region removes clipping, which is the state to return to when GetClipRgn found
        // none. SelectClipRgn takes a copy, so saved_ is still ours to delete.
        SelectClipRgn(dc_, hadClip_ ? saved_ : nullptr);
        DeleteObject(saved_);
    }
    ClipScope(const ClipScope&) = delete;
    ClipScope& operator=(const ClipScope&) = delete;

private:
    HDC dc_;
    HRGN saved_;
    bool hadClip_ = false;
};

}  // namespace

// Releases the window DCs that drawingDc took during the message. A slot can be listed twice, when
// clientResized released its DC and drawingDc took another; the second entry then finds a null dc
// and does nothing. The slot itself lives on, and its null dc makes the next drawingDc take a new
// one.
void flushWindowDrawing() {
    // The posted call would only repeat what is done now.
    flushBeforePainting().cancel();
    // The list is moved out before the walk, and cleared because a moved-from vector has no
    // specified contents.
    auto pending = std::move(pendingWindowDcs());
    pendingWindowDcs().clear();
    for (const auto& weak : pending) {
        if (auto slot = std::static_pointer_cast<WindowDcSlot>(weak.lock())) {
            if (slot->dc) ReleaseDC(slot->hwnd, slot->dc);
            slot->dc = nullptr;
        }
    }
}

// An OLE_COLOR may name a system colour instead of an RGB value: 0x80000005 is the window
// background. When the translation fails, the low three bytes are taken as RGB.
COLORREF resolveColor(OLE_COLOR color) {
    COLORREF rgb = 0;
    if (FAILED(OleTranslateColor(color, nullptr, &rgb))) return color & 0xFFFFFF;
    return rgb;
}

// The slot exists for the container's whole life, so drawingDc and clientResized use it without a
// null check.
ControlContainer::ControlContainer() : windowDc_(std::make_shared<WindowDcSlot>()) {
    look_.font = newStdFont();
}

// Device contexts and the kept bitmap go first, then the adopted controls, which are destroyed
// while the container's other members still exist.
ControlContainer::~ControlContainer() {
    releaseSurfaceWindow();
    dropKeptDrawing();
    adopted_.clear();
}

// ---- Controls -------------------------------------------------------------------------------------

void ControlContainer::addControl(Control& control) {
    // controls_ holds plain pointers from back to front: paintLightweight walks it forward,
    // lightweightAt backward, so the last control is on top. Adding a control again leaves its
    // place unchanged.
    if (std::find(controls_.begin(), controls_.end(), &control) == controls_.end()) controls_.push_back(&control);
}

void ControlContainer::removeControl(Control& control) {
    std::erase(controls_, &control);
    // pointerMessage would otherwise go on using the control until the button is released.
    // pointerCaptured_ stays set, so the rest of the press goes to the container's own events.
    if (pointerTarget_ == &control) pointerTarget_ = nullptr;
}

// Changes the order in controls_ only; nothing is repainted here.
void ControlContainer::moveToFront(Control& control) {
    removeControl(control);
    controls_.push_back(&control);
}

// The first entry is painted first and asked last in hit tests, so it lies below its siblings.
void ControlContainer::moveToBack(Control& control) {
    removeControl(control);
    controls_.insert(controls_.begin(), &control);
}

// Gives the container ownership of a control that the design names and no member declares. The
// returned reference stays good when adopted_ grows, since the vector holds pointers to the
// controls.
Control& ControlContainer::adopt(std::unique_ptr<Control> control) {
    adopted_.push_back(std::move(control));
    return *adopted_.back();
}

void ControlContainer::dropAdopted() {
    // Controls inside adopted containers go first (they are adopted there).
    for (Control* control : controls_)
        if (ControlContainer* inner = control->asContainer()) inner->dropAdopted();
    while (!adopted_.empty()) adopted_.pop_back();
}

// An array registered under a name already present replaces the earlier slot, so findArray has one
// candidate for a name.
void ControlContainer::addArray(ArraySlot slot) {
    removeArray(slot.name);
    arrays_.push_back(std::move(slot));
}

void ControlContainer::removeArray(std::string_view name) {
    std::erase_if(arrays_, [&](const ArraySlot& slot) { return foldCase(slot.name) == foldCase(name); });
}

// Looks in this container alone; applyDesign asks the root separately. The pointer is into arrays_
// and holds until an array is added or removed.
const ControlContainer::ArraySlot* ControlContainer::findArray(std::string_view name) const {
    for (const ArraySlot& slot : arrays_)
        if (foldCase(slot.name) == foldCase(name)) return &slot;
    return nullptr;
}

// Searches depth first and returns the first match. Names compare without case, but the index must
// match exactly: -1 finds a control that is no array element and does not find element 0 of an
// array with that name.
Control* ControlContainer::findControl(std::string_view name, std::int16_t index) const {
    const std::string folded = foldCase(name);
    for (Control* control : controls_) {
        if (foldCase(control->Name()) == folded && control->Index() == index) return control;
        if (ControlContainer* inner = control->asContainer())
            if (Control* found = inner->findControl(name, index)) return found;
    }
    return nullptr;
}

// Each container control comes directly before its contents: A, a frame holding B and C, then D
// gives A, frame, B, C, D. The result is a copy, so a caller can walk it while the lists change.
std::vector<Control*> ControlContainer::allControls() const {
    std::vector<Control*> out;
    for (Control* control : controls_) {
        out.push_back(control);
        if (ControlContainer* inner = control->asContainer()) {
            const std::vector<Control*> nested = inner->allControls();
            out.insert(out.end(), nested.begin(), nested.end());
        }
    }
    return out;
}

std::vector<HostedControl*> ControlContainer::hostedControls() const {
    std::vector<HostedControl*> out;
    for (Control* control : allControls())
        if (auto* hosted = dynamic_cast<HostedControl*>(control)) out.push_back(hosted);
    return out;
}

// The root decides for everything inside it. The test for `this` gives the root its answer and
// ends the recursion. rootContainer is not const, hence the cast.
bool ControlContainer::userMode() const {
    ControlContainer& root = const_cast<ControlContainer*>(this)->rootContainer();
    return &root == this ? true : root.userMode();
}

// Finds or makes the control of each entry, places it in this container, sets its values, then
// does the same for the entries nested in it. Each control is moved to the front as its entry is
// finished, so the design order becomes the stacking order: entries A, B, C leave C on top.
void ControlContainer::applyDesign(const std::vector<ControlDesign>& designs) {
    ControlContainer& root = rootContainer();
    for (const ControlDesign& design : designs) {
        Control* control = nullptr;
        if (design.index >= 0) {
            // A form can declare an array as its own member while the design nests its elements in
            // a frame, so the root is asked when this container has no such array.
            // loadDesignElement returns an element that exists already instead of making a second
            // one.
            const ArraySlot* slot = findArray(design.name);
            if (slot == nullptr && &root != this) slot = root.findArray(design.name);
            if (slot) control = &slot->loadDesignElement(design.index);
        } else {
            // The search starts at the root, not here, because the control may be declared in
            // another container; it is moved below.
            control = root.findControl(design.name);
        }
        if (control == nullptr) {
            // Nothing declares this control, so it is made from the type the design gives. It gets
            // its index too when it is an element of an array that no member declares.
            control = &adopt(createDesignControl(design.type, *this, design.name));
            if (design.index >= 0) control->setIndex(design.index);
        } else if (!design.type.empty() && foldCase(control->typeName()) != foldCase(design.type)) {
            // A declared control has a fixed class, so a design of another type cannot be applied
            // to it. An entry without a type skips the check.
            raiseError(vberr::InvalidPropertyValue, {},
                       "The design gives " + design.name + " the type " + design.type + ", the form has a " +
                           control->typeName());
        }
        // The design says where a control sits: a control the form declares elsewhere (or an
        // element of a control array of the form) moves into the container the design nests it
        // in, before any window is made.
        if (&control->Container() != this && control->hWnd() == nullptr) control->setContainer(*this);
        // readDesignValue leaves a member alone when the design lacks its name, so without the
        // reset a second load would keep values set at run time.
        control->resetProperties();
        control->readProperties(design.properties);
        if (design.bag)
            if (auto* hosted = dynamic_cast<HostedControl*>(control)) hosted->setSavedProperties(*design.bag, true);
        // Nested entries are applied by the inner container, which becomes `this` for them. A menu
        // with items but no container of its own goes through applyMenuDesign.
        if (!design.controls.empty()) {
            if (ControlContainer* inner = control->asContainer()) inner->applyDesign(design.controls);
            else if (auto* menu = dynamic_cast<Menu*>(control)) applyMenuDesign(*menu, design.controls);
        }
        // Asks the control for its container: one that already has a window was not moved above
        // and may still sit elsewhere.
        control->Container().moveToFront(*control);
    }
}

void ControlContainer::loadDesign(const std::string& name, const std::function<void(const PropertyBag&)>& readOwn) {
    // Runs even when no design is found, so the controls start from their defaults in either case.
    for (Control* control : allControls()) control->resetProperties();
    const std::optional<FormDesign> design = findDesign(name);
    if (!design) return;
    // The container's scale and look are in place before its controls read their values. readOwn
    // lets the caller read the properties this class does not know.
    readContainerProperties(design->properties);
    readOwn(design->properties);
    applyDesign(design->controls);
}

// Works like applyDesign for menu items, but an item is made with its menu as parent while this
// container owns it. A parent is adopted before its items, and dropAdopted removes from the end,
// so items are destroyed before their menu.
void ControlContainer::applyMenuDesign(Menu& menu, const std::vector<ControlDesign>& items) {
    for (const ControlDesign& design : items) {
        Control* found = rootContainer().findControl(design.name, design.index);
        auto* item = dynamic_cast<Menu*>(found);
        if (found && !item) raiseError(vberr::InvalidPropertyValue, {}, "The menu item " + design.name + " is no menu");
        if (item == nullptr) {
            // The cast needs no check, as adopt returns the very Menu made here.
            item = static_cast<Menu*>(&adopt(std::make_unique<Menu>(menu, design.name)));
            if (design.index >= 0) item->setIndex(design.index);
        }
        item->resetProperties();
        item->readProperties(design.properties);
        if (!design.controls.empty()) applyMenuDesign(*item, design.controls);
    }
}

void ControlContainer::loadChildren() {
    // Copied first: a control made while loading (a user control's own) must not upset the walk.
    const std::vector<Control*> children = controls_;
    for (Control* control : children) control->containerLoaded();
}

void ControlContainer::unloadChildren() {
    // Walks a copy, as controls_ may change while controls unload, and takes the front control
    // first, the reverse of loadChildren.
    const std::vector<Control*> children = controls_;
    for (auto it = children.rbegin(); it != children.rend(); ++it) (*it)->containerUnloading();
    // Array elements go with the load: the design makes them again at the next one.
    const std::vector<ArraySlot> arrays = arrays_;
    // Array elements are destroyed here, so this comes after the walk above, which still calls
    // containerUnloading on them.
    for (const ArraySlot& slot : arrays) slot.unloadAll();
    pointerTarget_ = nullptr;
    pointerCaptured_ = false;
}

// A null area means the whole client area. Without a window there is nothing to do, as a new
// window is painted in full.
void ControlContainer::invalidateArea(const RECT* area) {
    if (hasWindow()) InvalidateRect(hwnd(), area, TRUE);
}

// ---- Scale ----------------------------------------------------------------------------------------

SIZE ControlContainer::clientPixels() const {
    // Without a window the size is 0 by 0, which makes ScaleWidth 0 in the fixed modes and the
    // unit 0 in a user scale.
    RECT client{};
    if (hasWindow() && GetClientRect(hwnd(), &client)) return SIZE{client.right, client.bottom};
    return SIZE{};
}

// Twips in one horizontal scale unit, the factor behind the X conversions below. A user scale
// spreads its width over the client area: 200 pixels are 3000 twips, so a ScaleWidth of 100 gives
// 30 twips per unit. A width of 0 gives 0, which the conversions from twips test before dividing.
double ControlContainer::scaleUnitTwipsX() const {
    if (scale_.mode != vbUser) return twipsPerUnit(scale_.mode, false);
    const double clientTwips = pixelsToTwips(clientPixels().cx);
    return scale_.width == 0 ? 0 : clientTwips / scale_.width;
}

// A negative height turns the axis upward. With 3000 twips of client height, ScaleHeight -100 and
// ScaleTop 100 the unit is -30, so yFromTwips gives 100 at the top and 3000 / -30 + 100 = 0 at the
// bottom.
double ControlContainer::scaleUnitTwipsY() const {
    if (scale_.mode != vbUser) return twipsPerUnit(scale_.mode, true);
    const double clientTwips = pixelsToTwips(clientPixels().cy);
    return scale_.height == 0 ? 0 : clientTwips / scale_.height;
}

void ControlContainer::setScaleMode(std::int16_t mode) {
    if (mode < vbUser || mode > vbHimetric) raiseError(vberr::InvalidPropertyValue);
    // Setting vbUser again must not reset the scale: setScaleWidth, setScaleHeight, setScaleLeft
    // and setScaleTop each pass through here and keep what the others set.
    if (mode == scale_.mode) return;
    if (mode == vbUser) {
        // A user scale starts as the scale in force.
        scale_.width = ScaleWidth();
        scale_.height = ScaleHeight();
        scale_.left = scale_.top = 0;
    }
    // Comes after the sizes are taken: once the mode is vbUser, ScaleWidth returns the stored
    // width instead of working it out from the client area.
    scale_.mode = mode;
    ambientChanged("ScaleUnits");
}

// Stored for a user scale, worked out from the client area for the fixed modes: a client 200
// pixels wide gives 200 in pixels and 3000 in twips.
float ControlContainer::ScaleWidth() const {
    if (scale_.mode == vbUser) return static_cast<float>(scale_.width);
    return static_cast<float>(pixelsToTwips(clientPixels().cx) / twipsPerUnit(scale_.mode, false));
}

float ControlContainer::ScaleHeight() const {
    if (scale_.mode == vbUser) return static_cast<float>(scale_.height);
    return static_cast<float>(pixelsToTwips(clientPixels().cy) / twipsPerUnit(scale_.mode, true));
}

// Setting one size turns the scale in force into a user scale and changes that size alone: 100 on
// a client of 3000 by 1500 twips, measured in twips, leaves a scale of 100 by 1500. Zero is
// refused because scaleUnitTwipsX divides by the width.
void ControlContainer::setScaleWidth(float width) {
    if (width == 0) raiseError(vberr::InvalidPropertyValue);
    setScaleMode(vbUser);
    scale_.width = width;
}

void ControlContainer::setScaleHeight(float height) {
    if (height == 0) raiseError(vberr::InvalidPropertyValue);
    setScaleMode(vbUser);
    scale_.height = height;
}

// An origin exists in a user scale only, so setting it switches to one with the current sizes.
void ControlContainer::setScaleLeft(float left) {
    setScaleMode(vbUser);
    scale_.left = left;
}

void ControlContainer::setScaleTop(float top) {
    setScaleMode(vbUser);
    scale_.top = top;
}

// Converts a width by way of twips, ignoring ScaleLeft: 2 inches in pixels are 2 * 1440 / 15 =
// 192. A negative mode stands for the scale in force. vbUser has a unit only while the container
// has a user scale; otherwise the unit is 0 and the call raises an error.
double ControlContainer::ScaleX(double width, std::int16_t fromScale, std::int16_t toScale) const {
    auto unit = [this](std::int16_t mode) {
        if (mode < 0) return scaleUnitTwipsX();
        if (mode == vbUser) return scale_.mode == vbUser ? scaleUnitTwipsX() : 0.0;
        return twipsPerUnit(mode, false);
    };
    const double from = unit(fromScale), to = unit(toScale);
    if (from == 0 || to == 0) raiseError(vberr::InvalidPropertyValue);
    return width * from / to;
}

// Kept apart from ScaleX because the vertical unit can differ from the horizontal one, in a user
// scale for example.
double ControlContainer::ScaleY(double height, std::int16_t fromScale, std::int16_t toScale) const {
    auto unit = [this](std::int16_t mode) {
        if (mode < 0) return scaleUnitTwipsY();
        if (mode == vbUser) return scale_.mode == vbUser ? scaleUnitTwipsY() : 0.0;
        return twipsPerUnit(mode, true);
    };
    const double from = unit(fromScale), to = unit(toScale);
    if (from == 0 || to == 0) raiseError(vberr::InvalidPropertyValue);
    return height * from / to;
}

// Positions take the origin off, sizes do not: with ScaleLeft 10 and 30 twips per unit, x = 15
// lies at 150 twips while a width of 15 is 450.
double ControlContainer::twipsFromX(double x) const { return (x - ScaleLeft()) * scaleUnitTwipsX(); }
double ControlContainer::twipsFromY(double y) const { return (y - ScaleTop()) * scaleUnitTwipsY(); }
double ControlContainer::twipsFromWidth(double width) const { return width * scaleUnitTwipsX(); }
double ControlContainer::twipsFromHeight(double height) const { return height * scaleUnitTwipsY(); }

// The reverse of twipsFromX. A unit of 0, as in a user scale without a window, gives 0 instead of
// a division by zero.
double ControlContainer::xFromTwips(double twips) const {
    const double unit = scaleUnitTwipsX();
    return unit == 0 ? 0 : twips / unit + ScaleLeft();
}
double ControlContainer::yFromTwips(double twips) const {
    const double unit = scaleUnitTwipsY();
    return unit == 0 ? 0 : twips / unit + ScaleTop();
}
double ControlContainer::widthFromTwips(double twips) const {
    const double unit = scaleUnitTwipsX();
    return unit == 0 ? 0 : twips / unit;
}
double ControlContainer::heightFromTwips(double twips) const {
    const double unit = scaleUnitTwipsY();
    return unit == 0 ? 0 : twips / unit;
}

// ---- Look -----------------------------------------------------------------------------------------

void ControlContainer::setBackColor(OLE_COLOR color) {
    look_.backColor = color;
    // The background is part of the kept bitmap, so a new colour needs it painted afresh, which
    // wipes the drawing made so far.
    if (surface_.memoryDc) Cls();
    invalidateArea(nullptr);
    ambientChanged("BackColor");
}

// Unlike a new background colour, this leaves the kept drawing as it is; what was drawn there
// keeps its colour.
void ControlContainer::setForeColor(OLE_COLOR color) {
    look_.foreColor = color;
    invalidateArea(nullptr);
    ambientChanged("ForeColor");
}

void ControlContainer::setFont(Ref<IFontDisp> font) {
    // Null is refused so that the look keeps a font; readContainerProperties puts in a standard
    // one for the same reason.
    if (!font) raiseError(vberr::InvalidPropertyValue);
    look_.font = std::move(font);
    invalidateArea(nullptr);
    ambientChanged("Font");
}

// Null takes the picture away, and paintBackground then fills with the colour alone.
void ControlContainer::setPicture(Ref<IPictureDisp> picture) {
    look_.picture = std::move(picture);
    if (surface_.memoryDc) Cls();
    invalidateArea(nullptr);
}

// Tells the user controls here and in inner containers that a value they may take from their
// container has changed. Before loading there is no notice.
void ControlContainer::ambientChanged(const std::string& name) {
    if (!isLoaded()) return;
    for (HostedControl* hosted : hostedControls()) hosted->ambientChanged(name);
}

void ControlContainer::resetContainerProperties(OLE_COLOR backColor, OLE_COLOR foreColor) {
    look_ = Look{backColor, foreColor, newStdFont(), {}};
    scale_ = Scale{};
    // The kept bitmap shows the old background, so it goes; a new one is made when next needed.
    dropKeptDrawing();
    surface_.autoRedraw = false;
}

// Writes the fields directly instead of through the setters, so that loading a design neither
// repaints nor sends ambient notices for each value.
void ControlContainer::readContainerProperties(const PropertyBag& properties) {
    readDesignValue(properties, "BackColor", look_.backColor);
    readDesignValue(properties, "ForeColor", look_.foreColor);
    readDesignValue(properties, "Font", look_.font);
    if (!look_.font) look_.font = newStdFont();
    readDesignValue(properties, "Picture", look_.picture);
    readDesignValue(properties, "AutoRedraw", surface_.autoRedraw);
    // Read into a local first, so a mode out of range raises the error before it reaches scale_.
    std::int16_t mode = scale_.mode;
    readDesignValue(properties, "ScaleMode", mode);
    if (mode < vbUser || mode > vbHimetric) raiseError(vberr::InvalidPropertyValue);
    scale_.mode = mode;
    // In the other modes the sizes follow from the client area, so the design's values for them
    // are not read.
    if (mode == vbUser) {
        readDesignValue(properties, "ScaleWidth", scale_.width);
        readDesignValue(properties, "ScaleHeight", scale_.height);
        readDesignValue(properties, "ScaleLeft", scale_.left);
        readDesignValue(properties, "ScaleTop", scale_.top);
    }
}

void ControlContainer::copyContainerPropertiesFrom(const ControlContainer& other) {
    look_ = other.look_;
    // The copy gets its own font object, so changing the size of one font does not change the
    // other. The picture is shared, and of the kept drawing only the AutoRedraw setting is taken
    // over.
    if (look_.font) look_.font = look_.font->Clone();
    scale_ = other.scale_;
    surface_.autoRedraw = other.surface_.autoRedraw;
}

// ---- Drawing surface ------------------------------------------------------------------------------

void ControlContainer::setAutoRedraw(bool keep) {
    if (keep == surface_.autoRedraw) return;
    surface_.autoRedraw = keep;
    if (!keep) dropKeptDrawing();
    invalidateArea(nullptr);
}

// Makes the kept bitmap cover the client area, at least 1 pixel each way. It grows and does not
// shrink, so drawing hidden by a smaller window is there when the window grows again: a bitmap of
// 300 by 200 with a client of 200 by 250 becomes 300 by 250.
void ControlContainer::ensureKeptDrawing() {
    const SIZE client = clientPixels();
    const SIZE wanted{std::max<LONG>(1, client.cx), std::max<LONG>(1, client.cy)};
    if (surface_.memoryDc && surface_.size.cx >= wanted.cx && surface_.size.cy >= wanted.cy) return;
    const SIZE size{std::max(wanted.cx, surface_.size.cx), std::max(wanted.cy, surface_.size.cy)};
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(nullptr, size.cx, size.cy);
    HBITMAP previous = SelectObject(dc, bitmap);
    paintBackground(dc, size);
    if (surface_.memoryDc) {
        // The drawing so far stays; the new part shows the background.
        BitBlt(dc, 0, 0, surface_.size.cx, surface_.size.cy, surface_.memoryDc, 0, 0, SRCCOPY);
        // Goes only after the old bitmap is copied. It also clears surface_, so the new handles
        // wait in locals until after this call.
        dropKeptDrawing();
    }
    surface_.memoryDc = dc;
    surface_.bitmap = bitmap;
    surface_.previous = previous;
    surface_.size = size;
}

void ControlContainer::dropKeptDrawing() {
    if (!surface_.memoryDc) return;
    // A bitmap cannot be deleted while it is selected into a DC, so the previous one goes back in
    // first.
    SelectObject(surface_.memoryDc, surface_.previous);
    DeleteObject(surface_.bitmap);
    DeleteDC(surface_.memoryDc);
    surface_.memoryDc = nullptr;
    surface_.bitmap = nullptr;
    surface_.previous = nullptr;
    surface_.size = SIZE{};
}

// Where drawing goes: the kept bitmap with AutoRedraw, else the window's own DC, or null without a
// window. Callers draw and then call drawingChanged, which brings a kept drawing to the screen.
HDC ControlContainer::drawingDc() {
    if (surface_.autoRedraw) {
        ensureKeptDrawing();
        return surface_.memoryDc;
    }
    if (!hasWindow()) return nullptr;
    // The handle is compared too, since a DC taken from an earlier window is of no use for the
    // present one.
    if (!windowDc_->dc || windowDc_->hwnd != hwnd()) {
        if (windowDc_->dc) ReleaseDC(windowDc_->hwnd, windowDc_->dc);
        windowDc_->hwnd = hwnd();
        windowDc_->dc = GetDC(hwnd());
        // Listing the slot lets flushWindowDrawing find it, whichever comes first: a direct call
        // or the posted one.
        pendingWindowDcs().push_back(std::static_pointer_cast<void>(windowDc_));
        flushBeforePainting().post(flushWindowDrawing);
    }
    return windowDc_->dc;
}

HDC ControlContainer::hDC() { return drawingDc(); }

void ControlContainer::drawingChanged() {
    // Drawing on the window DC goes to the window itself; a kept drawing shows only when paint()
    // copies it.
    if (surface_.autoRedraw) invalidateArea(nullptr);
}

// Without AutoRedraw the repaint alone clears the drawing, because paint() starts from the
// background.
void ControlContainer::Cls() {
    if (surface_.autoRedraw && surface_.memoryDc) paintBackground(surface_.memoryDc, surface_.size);
    invalidateArea(nullptr);
}

// Positions and sizes are in the container's scale. A missing target size means the picture's own
// size in pixels, and a missing source size reaches from the source position to the picture's far
// edge.
void ControlContainer::PaintPicture(const Ref<IPictureDisp>& picture, float x1, float y1, std::optional<float> width1,
                                    std::optional<float> height1, std::optional<float> x2, std::optional<float> y2,
                                    std::optional<float> width2, std::optional<float> height2) {
    if (!picture) raiseError(vberr::InvalidProcedureCall);
    HDC dc = drawingDc();
    if (dc == nullptr) return;
    const SIZE own = picture->pixelSize();
    const int x = twipsToPixels(twipsFromX(x1)), y = twipsToPixels(twipsFromY(y1));
    const int cx = width1 ? twipsToPixels(twipsFromWidth(*width1)) : own.cx;
    const int cy = height1 ? twipsToPixels(twipsFromHeight(*height1)) : own.cy;
    // The part of the picture, in HIMETRIC from its bottom edge upward.
    auto himetricX = [this](double units) { return himetricFromPixels(twipsFromWidth(units) / kTwipsPerPixel); };
    auto himetricY = [this](double units) { return himetricFromPixels(twipsFromHeight(units) / kTwipsPerPixel); };
    const LONG srcX = x2 ? himetricX(*x2) : 0;
    const LONG srcY = y2 ? himetricY(*y2) : 0;
    const LONG srcW = width2 ? himetricX(*width2) : picture->Width() - srcX;
    const LONG srcH = height2 ? himetricY(*height2) : picture->Height() - srcY;
    // HIMETRIC heights count up from the bottom, so the source starts at its top edge and runs
    // down by a negative height. With a height of 1000 and srcY of 200, srcH is 800: rendering
    // starts at 800 and ends at 0, leaving out the top 200.
    picture->Render(dc, x, y, cx, cy, srcX, picture->Height() - srcY, srcW, -srcH, nullptr);
    drawingChanged();
}

// A picture of its own at the size of the client area, which later drawing does not change.
// Without AutoRedraw nothing is kept, so it shows the background alone.
Ref<IPictureDisp> ControlContainer::PersistentImage() {
    const SIZE client = clientPixels();
    const SIZE size{std::max<LONG>(1, client.cx), std::max<LONG>(1, client.cy)};
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(nullptr, size.cx, size.cy);
    HBITMAP previous = SelectObject(dc, bitmap);
    if (surface_.autoRedraw) {
        ensureKeptDrawing();
        BitBlt(dc, 0, 0, size.cx, size.cy, surface_.memoryDc, 0, 0, SRCCOPY);
    } else {
        paintBackground(dc, size);
    }
    // The bitmap leaves the DC before the picture takes ownership of it.
    SelectObject(dc, previous);
    DeleteDC(dc);
    Ref<IPictureDisp> picture = pictureOwningBitmap(bitmap);
    if (!picture) raiseError(vberr::OutOfMemory);
    return picture;
}

void ControlContainer::Refresh() {
    if (!hasWindow()) return;
    // Drawing still held on window DCs is let go before the repaint, not after it.
    flushWindowDrawing();
    // RDW_UPDATENOW paints before the call returns, so a Paint handler runs inside Refresh; child
    // windows are repainted too.
    RedrawWindow(hwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
}

// The kept bitmap grows at once. The window DC is given back, so the next drawing takes one for
// the new size; its entry in the pending list then finds nothing to release.
void ControlContainer::clientResized() {
    if (surface_.autoRedraw && hasWindow()) ensureKeptDrawing();
    if (windowDc_->dc) {
        ReleaseDC(windowDc_->hwnd, windowDc_->dc);
        windowDc_->dc = nullptr;
    }
}

// Lets go of what is tied to the window and forgets a press in progress. The slot stays, empty,
// for a later window.
void ControlContainer::releaseSurfaceWindow() {
    if (windowDc_->dc) ReleaseDC(windowDc_->hwnd, windowDc_->dc);
    windowDc_->dc = nullptr;
    windowDc_->hwnd = nullptr;
    dropKeptDrawing();
    pointerTarget_ = nullptr;
    pointerCaptured_ = false;
}

// ---- Painting -------------------------------------------------------------------------------------

void ControlContainer::paintBackground(HDC dc, SIZE size) {
    HBRUSH brush = CreateSolidBrush(resolveColor(look_.backColor));
    const RECT all{0, 0, size.cx, size.cy};
    FillRect(dc, &all, brush);
    DeleteObject(brush);
    if (look_.picture && look_.picture->Type() != PICTYPE_NONE) {
        const SIZE px = look_.picture->pixelSize();
        look_.picture->Render(dc, 0, 0, px.cx, px.cy, 0, look_.picture->Height(), look_.picture->Width(),
                              -look_.picture->Height(), nullptr);
    }
}

// Draws the visible lightweight controls that touch `area`, back to front, so later ones cover
// earlier ones. It walks a copy because painting may change controls_.
void ControlContainer::paintLightweight(HDC dc, const RECT& area) {
    const std::vector<Control*> children = controls_;
    for (Control* control : children) {
        if (!control->isLightweight() || !control->Visible()) continue;
        const RECT bounds = control->paintBounds();
        if (!intersects(bounds, area)) continue;
        // Ends with each turn of the loop, so one control's clip does not narrow the next one's.
        ClipScope clip(dc, bounds);
        control->paint(dc);
    }
}

// Builds the picture from the bottom up: the kept drawing, or else background, face and Paint
// event, then the decoration and the lightweight controls. With AutoRedraw no Paint event is
// raised, as the bitmap already holds the drawing.
void ControlContainer::paint() {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd(), &ps);
    if (dc == nullptr) return;
    const SIZE client = clientPixels();
    if (surface_.autoRedraw) {
        ensureKeptDrawing();
        BitBlt(dc, 0, 0, client.cx, client.cy, surface_.memoryDc, 0, 0, SRCCOPY);
    } else {
        paintBackground(dc, client);
        paintFace(dc);
        raisePaint();
        // What the Paint event drew through hDC shows before the controls cover it.
        flushWindowDrawing();
    }
    // The frame's line and caption lie under the controls: a label placed over the line hides it.
    paintDecoration(dc);
    paintLightweight(dc, ps.rcPaint);
    EndPaint(hwnd(), &ps);
}

// ---- Pointer --------------------------------------------------------------------------------------

Control* ControlContainer::lightweightAt(POINT point) const {
    for (auto it = controls_.rbegin(); it != controls_.rend(); ++it) {
        Control* control = *it;
        if (control->isLightweight() && control->Visible() && control->Enabled() && control->mouseEvents() &&
            control->hitTest(point))
            return control;
    }
    return nullptr;
}

// Turns window messages into the events of a lightweight control or, with no control as target, of
// the container. The first press fixes the target until the last button is released: an image
// pressed, dragged off and released still gets onMouseUp, but no onClick, because hitTest fails at
// the end.
void ControlContainer::pointerMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    const POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    const bool down = message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN || message == WM_MBUTTONDOWN ||
                      message == WM_LBUTTONDBLCLK || message == WM_RBUTTONDBLCLK || message == WM_MBUTTONDBLCLK;
    const bool up = message == WM_LBUTTONUP || message == WM_RBUTTONUP || message == WM_MBUTTONUP;
    if (down) dismissToolTip();
    if (message == WM_MOUSEMOVE) {
        const Control* over = lightweightAt(point);
        pointerOverToolTip(hwnd(), over ? over->ToolTipText() : ownToolTipText());
    }
    // A second button pressed while the first is held keeps the first target. Capture brings the
    // moves and the release here even when the pointer leaves the window.
    if (down && !pointerCaptured_) {
        pointerTarget_ = lightweightAt(point);
        pointerCaptured_ = true;
        SetCapture(hwnd());
    }
    Control* target = pointerCaptured_ ? pointerTarget_ : lightweightAt(point);
    MouseEvents* events = target ? target->mouseEvents() : containerMouseEvents();
    const double twipsX = pixelsToTwips(point.x), twipsY = pixelsToTwips(point.y);
    // Relative to a control the distance is a size, so ScaleLeft plays no part: a control at 1500
    // twips with the pointer at pixel 120 (1800 twips) gets X = 300 in a twips scale. For the
    // container it is a position and includes ScaleLeft.
    const float x = static_cast<float>(target ? widthFromTwips(twipsX - target->leftTwips()) : xFromTwips(twipsX));
    const float y = static_cast<float>(target ? heightFromTwips(twipsY - target->topTwips()) : yFromTwips(twipsY));
    const std::int16_t shift = shiftState();
    const std::int16_t button = kButtonOf(message);

    if (up) {
        // Released over what was pressed: a click (left button, not the end of a double click).
        const bool over = target ? target->hitTest(point) : lightweightAt(point) == nullptr;
        // A double click arrives as down, up, double click, up. The flag set at the double click
        // keeps the second release from raising another onClick.
        const bool click = button == vbLeftButton && !doubleClicked_ && over;
        if (button == vbLeftButton) doubleClicked_ = false;
        // Capture ends with the last button and before the handlers run, so a dialog opened from
        // one finds the pointer free. `target` and `events` were read earlier and still name the
        // pressed control.
        if (buttonsOf(wParam) == 0) {
            pointerCaptured_ = false;
            pointerTarget_ = nullptr;
            ReleaseCapture();
        }
        if (events && events->onMouseUp) events->onMouseUp(button, shift, x, y);
        if (click && events && events->onClick) events->onClick();
        return;
    }
    if (!events) return;
    // The left double click raises onDblClick in place of onMouseDown; those of the other buttons
    // count as plain presses in the next branch.
    if (message == WM_LBUTTONDBLCLK) {
        doubleClicked_ = true;
        if (events->onDblClick) events->onDblClick();
    } else if (down) {
        if (events->onMouseDown) events->onMouseDown(button, shift, x, y);
    } else if (events->onMouseMove) {
        events->onMouseMove(buttonsOf(wParam), shift, x, y);
    }
}

// The frontmost control that lightweightAt finds decides when it has a pointer of its own; with
// vbDefault the container's pointer applies. The result tells handleMessage whether a cursor was
// set.
bool ControlContainer::setCursorFor(POINT client) {
    std::int16_t pointer = vbDefault;
    Ref<IPictureDisp> icon;
    if (Control* control = lightweightAt(client); control && control->MousePointer() != vbDefault) {
        pointer = control->MousePointer();
        icon = control->MouseIcon();
    } else {
        pointer = ownMousePointer();
        icon = ownMouseIcon();
    }
    return applyMousePointer(pointer, icon);
}

LRESULT ControlContainer::handleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_ERASEBKGND: return 1;  // WM_PAINT paints everything
        case WM_PAINT: paint(); return 0;
        case WM_MOUSEMOVE:
        case WM_LBUTTONDOWN:
        case WM_LBUTTONUP:
        case WM_LBUTTONDBLCLK:
        case WM_RBUTTONDOWN:
        case WM_RBUTTONUP:
        case WM_RBUTTONDBLCLK:
        case WM_MBUTTONDOWN:
        case WM_MBUTTONUP:
        case WM_MBUTTONDBLCLK: pointerMessage(message, wParam, lParam); return 0;
        case WM_CAPTURECHANGED:
            // Another window took the capture, so the release may not arrive here; the press is
            // forgotten. When the new capture window is this one, as after our own SetCapture, the
            // press goes on.
            if (reinterpret_cast<HWND>(lParam) != hwnd()) {
                pointerCaptured_ = false;
                pointerTarget_ = nullptr;
            }
            return 0;
        case WM_SETCURSOR:
            // Acts on the client area of this window alone; borders and child windows are left to
            // the base handler.
            if (reinterpret_cast<HWND>(wParam) == hwnd() && LOWORD(static_cast<std::uintptr_t>(lParam)) == HTCLIENT) {
                POINT cursor{};
                GetCursorPos(&cursor);
                ScreenToClient(hwnd(), &cursor);
                // A pointer set for the whole screen comes before those of the controls and the
                // container. TRUE ends the handling, so the cursor just set stays.
                if (screenMousePointerApplied() || setCursorFor(cursor)) return TRUE;
            }
            break;
        // Breaks instead of returning, so WindowHost sees the message as well.
        case WM_SIZE: clientResized(); break;
        case WM_MOUSELEAVE: pointerLeftToolTip(hwnd()); break;
        default: break;
    }
    return WindowHost::handleMessage(message, wParam, lParam);
}

}  // namespace platform::forms
