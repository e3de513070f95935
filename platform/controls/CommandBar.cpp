// The command bar (see CommandBar.h): the shared sets, the members, the layout, the drawing and
// the pointer.
#include "platform/controls/CommandBar.h"

#include <algorithm>

#include "platform/forms/Drawing.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/ImageList.h"
#include "platform/runtime/VbError.h"
#include "platform/win/Input.h"
#include "platform/win/Painting.h"
#include "platform/win/Subclass.h"
#include "platform/win/Window.h"

namespace platform {

// The sets every command bar of the process shows from, and the bars that show them.
class CommandBarShared {
public:
    // The flag true makes this list the set of all buttons, whose Add creates them; the list
    // inside a bar is made with false and only takes existing ones. Both objects keep a plain
    // pointer back to this one, which the destructor has to cut.
    CommandBarShared()
        : buttons(makeObject<CommandBarButtons>(*this, true)), bars(makeObject<CommandBarBars>(*this)) {}
    // The buttons are told first, while the set can still be walked. bars->forget() then also
    // reaches the button list inside each bar.
    ~CommandBarShared() {
        // Sub-bars and bar lists refer to each other's objects, and a caller may still hold one:
        // every object lets go of the others and of the sets.
        for (const Ref<CommandBarButton>& button : buttons->buttons()) button->forget();
        buttons->forget();
        bars->forget();
    }
    CommandBarShared(const CommandBarShared&) = delete;
    CommandBarShared& operator=(const CommandBarShared&) = delete;

    // Gives the running sets or starts new ones. Only a weak reference is kept here, so the
    // controls own the sets: when the last holder goes, the buttons and bars end with it, and the
    // next control starts from empty sets. The sets are kept per thread.
    static std::shared_ptr<CommandBarShared> current() {
        std::shared_ptr<CommandBarShared> shared = instance().lock();
        if (!shared) {
            shared = std::make_shared<CommandBarShared>();
            instance() = shared;
        }
        return shared;
    }

    void changed() const {
        // Works on a copy, so that a control joining or leaving the list during the loop cannot
        // invalidate the iteration.
        const std::vector<CommandBar*> shown = controls;
        for (CommandBar* control : shown) control->barChanged();
    }

    Ref<CommandBarButtons> buttons;
    Ref<CommandBarBars> bars;
    // Plain pointers without ownership: a CommandBar enters itself in its constructor and removes
    // itself in its destructor.
    std::vector<CommandBar*> controls;

private:
    static std::weak_ptr<CommandBarShared>& instance() {
        thread_local std::weak_ptr<CommandBarShared> shared;
        return shared;
    }
};

namespace {

namespace drawing = forms::drawing;

// Look of the bars and buttons.
constexpr COLORREF kToolBarTop = RGB(0xFA, 0xFA, 0xFB);
constexpr COLORREF kToolBarBottom = RGB(0xE1, 0xE4, 0xE8);
constexpr COLORREF kStatusBarTop = RGB(0xF2, 0xF2, 0xF2);
constexpr COLORREF kStatusBarBottom = RGB(0xE4, 0xE4, 0xE4);
constexpr COLORREF kEdgeLine = RGB(0xA0, 0xA0, 0xA0);
constexpr COLORREF kHotFill = RGB(0xBE, 0xE6, 0xFD);
constexpr COLORREF kPressedFill = RGB(0x98, 0xD1, 0xEF);
constexpr COLORREF kHotBorder = RGB(0x3C, 0x7F, 0xB1);
constexpr COLORREF kRaisedFill = RGB(0xF7, 0xF7, 0xF7);
constexpr COLORREF kRaisedBorder = RGB(0xA8, 0xA8, 0xA8);
constexpr COLORREF kSeparatorDark = RGB(0xB4, 0xB4, 0xB4);
constexpr COLORREF kSeparatorLight = RGB(0xFF, 0xFF, 0xFF);
constexpr COLORREF kDisabledText = RGB(0x9A, 0x9A, 0x9A);

// Sizes in pixels.
constexpr int kFirstLeft = 2;
constexpr int kSeparatorWidth = 6;
constexpr int kPadding = 4;
constexpr int kIconCaptionGap = 3;
constexpr int kMinimumButtonWidth = 22;
constexpr int kBarMargin = 1;

constexpr std::int16_t kAlignNone = 0;
constexpr std::int16_t kAlignTop = 1;
constexpr std::int16_t kAlignBottom = 2;

// Missing, Empty and Null all mean that the text was not given. They are caught before toString(),
// which raises error 94 for Null.
std::string optionalText(const Variant& value) {
    if (value.isMissing() || value.isEmpty() || value.isNull()) return {};
    return value.toString();
}

void gradient(HDC dc, const RECT& rect, COLORREF top, COLORREF bottom) {
    // GradientFill takes 16-bit colour channels, so each 8-bit one moves to the high byte: 0xFA
    // becomes 0xFA00. The two vertices are opposite corners of the rectangle, and the mesh entry
    // pairs them by index.
    TRIVERTEX vertices[2] = {
        {rect.left, rect.top, static_cast<COLOR16>(GetRValue(top) << 8), static_cast<COLOR16>(GetGValue(top) << 8),
         static_cast<COLOR16>(GetBValue(top) << 8), 0},
        {rect.right, rect.bottom, static_cast<COLOR16>(GetRValue(bottom) << 8),
         static_cast<COLOR16>(GetGValue(bottom) << 8), static_cast<COLOR16>(GetBValue(bottom) << 8), 0}};
    GRADIENT_RECT mesh{0, 1};
    GradientFill(dc, vertices, 2, &mesh, 1, GRADIENT_FILL_RECT_V);
}

// LineTo leaves out the end point, so a line drawn to x2 = client.cx ends on the last visible
// column.
void line(HDC dc, int x1, int y1, int x2, int y2, COLORREF color) {
    HPEN pen = CreatePen(PS_SOLID, 1, color);
    const HPEN previous = SelectObject(dc, pen);
    MoveToEx(dc, x1, y1, nullptr);
    LineTo(dc, x2, y2);
    // The pen must leave the DC before it is deleted, as GDI does not delete an object that is
    // still selected.
    SelectObject(dc, previous);
    DeleteObject(pen);
}

int iconWidth(HIMAGELIST list, int fallback) {
    int cx = 0, cy = 0;
    return ImageList_GetIconSize(list, &cx, &cy) ? cx : fallback;
}

}  // namespace

// ---- Buttons --------------------------------------------------------------------------------------

const DispatchTable<CommandBarButton>& CommandBarButton::dispatchTable() {
    using T = DispatchTable<CommandBarButton>;
    // Key, Style, Id and Priority have only a get: they are fixed when the button is added. SubBar
    // takes an object and so has a set instead of a let.
    static const T table =
        T("CmdBarLib.CommandBarButton")
            .get("Key", cmdbar::Key, &CommandBarButton::Key)
            .property("Caption", cmdbar::Caption, &CommandBarButton::Caption, &CommandBarButton::setCaption)
            .property("IconIndex", cmdbar::IconIndex, &CommandBarButton::IconIndex, &CommandBarButton::setIconIndex)
            .get("Style", cmdbar::Style, &CommandBarButton::Style)
            .property("Description", cmdbar::Description, &CommandBarButton::Description,
                      &CommandBarButton::setDescription)
            .property("Visible", cmdbar::Visible, &CommandBarButton::Visible, &CommandBarButton::setVisible)
            .property("Enabled", cmdbar::Enabled, &CommandBarButton::Enabled, &CommandBarButton::setEnabled)
            .get("SubBar", cmdbar::SubBar, &CommandBarButton::SubBar)
            .set("SubBar", cmdbar::SubBar, &CommandBarButton::setSubBar)
            .get("Id", cmdbar::Id, &CommandBarButton::Id)
            .get("Priority", cmdbar::Priority, &CommandBarButton::Priority);
    return table;
}

// Keeps the address of the sets without owning them; a button may outlive them in a caller's
// hands, which is why changed() tests the pointer.
CommandBarButton::CommandBarButton(CommandBarShared& shared, std::string key, std::int32_t icon, std::string caption,
                                   std::int32_t style, std::string description, std::int32_t id,
                                   std::int32_t priority)
    : shared_(&shared),
      key_(std::move(key)),
      icon_(icon),
      caption_(std::move(caption)),
      style_(style),
      description_(std::move(description)),
      id_(id),
      priority_(priority) {}

// Repaints every control on these sets, not just one, because the same button object can stand on
// several bars. Without the sets the new value is merely stored.
void CommandBarButton::changed() {
    if (shared_) shared_->changed();
}

namespace {
[[noreturn]] void refuseGone() {
    // For the Add of a list whose sets have ended: it would have nowhere to register the new
    // object and no control to tell.
    raiseError(vberr::ObjectRequired, {}, "The command bars that held this set are gone");
}
}  // namespace

void CommandBarButton::setCaption(std::string caption) {
    caption_ = std::move(caption);
    changed();
}

void CommandBarButton::setIconIndex(std::int32_t icon) {
    icon_ = icon;
    changed();
}

void CommandBarButton::setVisible(bool visible) {
    // An invisible button takes no room in layout(), so the ones after it move left at the next
    // painting.
    visible_ = visible;
    changed();
}

void CommandBarButton::setEnabled(bool enabled) {
    enabled_ = enabled;
    changed();
}

Ref<IDispatch> CommandBarButton::SubBar() const { return subBar_ ? Ref<IDispatch>(subBar_) : Ref<IDispatch>(); }

void CommandBarButton::setSubBar(Ref<IDispatch> bar) {
    // Nothing removes the sub-bar. Neither branch calls changed(), since the drawing does not
    // depend on it.
    if (!bar) {
        subBar_ = {};
        return;
    }
    // Checked before the assignment, so a refused object leaves the earlier sub-bar in place.
    Ref<CommandBarBar> ours = bar.query<CommandBarBar>();
    if (!ours) raiseError(vberr::TypeMismatch, {}, "A sub-bar must be a bar of the bar set");
    subBar_ = std::move(ours);
}

// ---- Button lists ---------------------------------------------------------------------------------

const DispatchTable<CommandBarButtons>& CommandBarButtons::dispatchTable() {
    using T = DispatchTable<CommandBarButtons>;
    static const T table = T("CmdBarLib.CommandBarButtons")
                               .get("Item", cmdbar::Item, &CommandBarButtons::Item)
                               .get("Count", cmdbar::Count, &CommandBarButtons::Count)
                               .method("Add", cmdbar::Add, [](CommandBarButtons& self, std::span<Variant> args) {
                                   return self.AddFrom(args);
                               });
    return table;
}

Ref<IDispatch> CommandBarButtons::Item(std::int32_t position) const {
    // Positions count from 1: with three buttons 1 to 3 are valid, and position 1 is index 0 in
    // the vector.
    if (position < 1 || position > Count()) raiseError(vberr::SubscriptOutOfRange);
    return Ref<IDispatch>(buttons_[static_cast<std::size_t>(position - 1)]);
}

// Adds in one of two ways. A bar's own list takes exactly one argument, an existing button, and
// shares that object. The set of all buttons takes up to seven values and creates a new one.
// Either way the controls repaint and the caller gets the button back.
Variant CommandBarButtons::AddFrom(std::span<Variant> args) {
    if (shared_ == nullptr) refuseGone();
    if (!isSet_) {
        // A bar's list shows a button of the set.
        if (args.size() != 1) throw detail::DispatchRefusal{DISP_E_BADPARAMCOUNT};
        // An argument that is no object already fails in toUnknown() with error 424; an object of
        // another class gives an empty reference and the mismatch below.
        Ref<CommandBarButton> button = args[0].toUnknown().query<CommandBarButton>();
        if (!button) raiseError(vberr::TypeMismatch, {}, "Only a button of the button set can be shown on a bar");
        buttons_.push_back(button);
        shared_->changed();
        return Variant(Ref<IDispatch>(button));
    }
    // key, icon, caption, style, description, id, priority: the key is required.
    if (args.empty() || args.size() > 7 || args[0].isMissing()) throw detail::DispatchRefusal{DISP_E_BADPARAMCOUNT};
    // An argument counts as left out when the list is too short or when it was skipped with a
    // missing value. With a key, a skipped icon and the caption "Save", the icon becomes -1, which
    // draws none, the style is a plain button, and id and priority are 0.
    const auto number = [&](std::size_t i, std::int32_t fallback) {
        return i < args.size() && !args[i].isMissing() ? args[i].toLong() : fallback;
    };
    const auto text = [&](std::size_t i) { return i < args.size() ? optionalText(args[i]) : std::string(); };
    const std::int32_t style = number(3, kCommandBarButton);
    // Checked before the button is made, so a refused style leaves the set unchanged.
    if (style != kCommandBarButton && style != kCommandBarSeparator)
        raiseError(vberr::InvalidProcedureCall, {}, "A button's style is 0 (button) or 1 (separator)");
    auto button = makeObject<CommandBarButton>(*shared_, args[0].toString(), number(1, -1), text(2), style, text(4),
                                               number(5, 0), number(6, 0));
    buttons_.push_back(button);
    shared_->changed();
    return Variant(Ref<IDispatch>(button));
}

// ---- Bars -----------------------------------------------------------------------------------------

const DispatchTable<CommandBarBar>& CommandBarBar::dispatchTable() {
    using T = DispatchTable<CommandBarBar>;
    static const T table = T("CmdBarLib.CommandBarBar")
                               .get("Key", cmdbar::Key, &CommandBarBar::Key)
                               .get("Title", cmdbar::Title, &CommandBarBar::Title)
                               .get("Buttons", cmdbar::BarButtons, &CommandBarBar::BarButtons);
    return table;
}

// The bar holds its own list but no pointer to the sets; it is the list that has to be told when
// they end.
CommandBarBar::CommandBarBar(CommandBarShared& shared, std::string key, std::string title)
    : key_(std::move(key)), title_(std::move(title)), buttons_(makeObject<CommandBarButtons>(shared, false)) {}

const DispatchTable<CommandBarBars>& CommandBarBars::dispatchTable() {
    using T = DispatchTable<CommandBarBars>;
    static const T table = T("CmdBarLib.CommandBarBars")
                               .get("Item", cmdbar::Item, &CommandBarBars::Item)
                               .get("Count", cmdbar::Count, &CommandBarBars::Count)
                               .method("Add", cmdbar::Add, &CommandBarBars::Add);
    return table;
}

// Text is taken as a key, even when it looks like a number: "2" looks for a bar with that key,
// while the number 2 gives the second bar. Keys are compared exactly, case included, and the first
// match answers if two bars share one.
Ref<IDispatch> CommandBarBars::Item(const Variant& keyOrPosition) const {
    if (keyOrPosition.isString()) {
        const std::string key = keyOrPosition.toString();
        for (const Ref<CommandBarBar>& bar : bars_)
            if (bar->Key() == key) return Ref<IDispatch>(bar);
        raiseError(vberr::SubscriptOutOfRange, {}, "No bar has the key " + key);
    }
    const std::int32_t position = keyOrPosition.toLong();
    if (position < 1 || position > Count()) raiseError(vberr::SubscriptOutOfRange);
    return Ref<IDispatch>(bars_[static_cast<std::size_t>(position - 1)]);
}

void CommandBarBars::forget() {
    // Comes before the clear, which may release the last reference to a bar. A bar that a caller
    // still holds then has a list that refuses Add.
    for (const Ref<CommandBarBar>& bar : bars_) bar->buttons().forget();
    bars_.clear();
    shared_ = nullptr;
}

Ref<IDispatch> CommandBarBars::Add(const std::string& key, const std::string& title) {
    // Needed before shared_ is dereferenced: forget() sets it to null while callers may still hold
    // this object.
    if (shared_ == nullptr) refuseGone();
    bars_.push_back(makeObject<CommandBarBar>(*shared_, key, title));
    shared_->changed();
    return Ref<IDispatch>(bars_.back());
}

// ---- The control's members ------------------------------------------------------------------------

const DispatchTable<CommandBarObject>& CommandBarObject::dispatchTable() {
    using T = DispatchTable<CommandBarObject>;
    using O = CommandBarObject;
    // ShownBar is registered with set, as an object is assigned. The members go to the forwarding
    // functions below and not to the control itself.
    static const T table = T(std::string(kCommandBarProgId))
                               .property("Redraw", cmdbar::Redraw, &O::Redraw, &O::setRedraw)
                               .property("Icons", cmdbar::Icons, &O::Icons, &O::setIcons)
                               .property("HotIcons", cmdbar::HotIcons, &O::HotIcons, &O::setHotIcons)
                               .property("ShowToolTips", cmdbar::ShowToolTips, &O::ShowToolTips, &O::setShowToolTips)
                               .property("Flat", cmdbar::Flat, &O::Flat, &O::setFlat)
                               .get("Buttons", cmdbar::Buttons, &O::Buttons)
                               .get("Bars", cmdbar::Bars, &O::Bars)
                               .get("ShownBar", cmdbar::ShownBar, &O::ShownBar)
                               .set("ShownBar", cmdbar::ShownBar, &O::setShownBar);
    return table;
}

CommandBar& CommandBarObject::bar() const {
    // The form that held the control has unloaded it: the object outlived it.
    if (bar_ == nullptr) raiseError(vberr::ObjectRequired, {}, "The command bar is no longer loaded");
    return *bar_;
}

// This and the members below reach the control only through bar(), so each of them raises the
// error for an unloaded control instead of following a null pointer.
bool CommandBarObject::Redraw() const { return bar().Redraw(); }
void CommandBarObject::setRedraw(bool redraw) { bar().setRedraw(redraw); }
std::int32_t CommandBarObject::Icons() const { return bar().Icons(); }
void CommandBarObject::setIcons(std::int32_t handle) { bar().setIcons(handle); }
std::int32_t CommandBarObject::HotIcons() const { return bar().HotIcons(); }
void CommandBarObject::setHotIcons(std::int32_t handle) { bar().setHotIcons(handle); }
std::int32_t CommandBarObject::ShowToolTips() const { return bar().ShowToolTips(); }
void CommandBarObject::setShowToolTips(std::int32_t value) { bar().setShowToolTips(value); }
std::int32_t CommandBarObject::Flat() const { return bar().Flat(); }
void CommandBarObject::setFlat(std::int32_t value) { bar().setFlat(value); }
Ref<IDispatch> CommandBarObject::Buttons() const { return bar().Buttons(); }
Ref<IDispatch> CommandBarObject::Bars() const { return bar().Bars(); }
Ref<IDispatch> CommandBarObject::ShownBar() const { return bar().ShownBar(); }
void CommandBarObject::setShownBar(Ref<IDispatch> shown) { bar().setShownBar(std::move(shown)); }

// ---- The control ----------------------------------------------------------------------------------

CommandBar::CommandBar(forms::ControlContainer& container, std::string name)
    : ContainerControl(container, std::move(name), std::string(kCommandBarProgId)),
      shared_(CommandBarShared::current()),
      object_(makeObject<CommandBarObject>(*this)) {
    resetContainerProperties(forms::vbButtonFace, forms::vbButtonText);
    // From here on a change to the shared sets reaches this control, so it stands last, when the
    // members are built.
    shared_->controls.push_back(this);
}

// The order matters. The alive flag goes first, for a message handler of this control that may
// still be running further up the stack. The container subclass must go because its callback uses
// this object. Detaching makes later calls through the object raise an error, and leaving the list
// stops barChanged() calls to a dead control.
CommandBar::~CommandBar() {
    *alive_ = false;
    containerUnloading();
    object_->detach();
    std::erase(shared_->controls, this);
}

void CommandBar::setRedraw(bool redraw) {
    const bool wasOff = !redraw_;
    redraw_ = redraw;
    // Changes made while Redraw was off asked for no repaint, so one is made up for here. Setting
    // True when it is already on repaints nothing.
    if (redraw_ && wasOff) barChanged();
}

std::int32_t CommandBar::Icons() const { return imageListNumber(icons_); }
void CommandBar::setIcons(std::int32_t handle) {
    // layout() takes the width of an icon from this list, so a new one can move the buttons as
    // well as change their pictures.
    icons_ = imageListFromNumber(handle);
    barChanged();
}

std::int32_t CommandBar::HotIcons() const { return imageListNumber(hotIcons_); }
void CommandBar::setHotIcons(std::int32_t handle) {
    // Changes only the picture of the button under the pointer; the room for it still comes from
    // the normal list.
    hotIcons_ = imageListFromNumber(handle);
    barChanged();
}

void CommandBar::setFlat(std::int32_t value) {
    flat_ = value;
    barChanged();
}

Ref<IDispatch> CommandBar::Buttons() const { return Ref<IDispatch>(shared_->buttons); }
Ref<IDispatch> CommandBar::Bars() const { return Ref<IDispatch>(shared_->bars); }
Ref<IDispatch> CommandBar::ShownBar() const { return shownBar_ ? Ref<IDispatch>(shownBar_) : Ref<IDispatch>(); }

void CommandBar::setShownBar(Ref<IDispatch> bar) {
    // The new bar is checked completely before any member changes, so a wrong object leaves the
    // shown bar and the pointer state alone.
    Ref<CommandBarBar> ours;
    if (bar) {
        ours = bar.query<CommandBarBar>();
        if (!ours) raiseError(vberr::TypeMismatch, {}, "A command bar shows a bar of its bar set");
    }
    shownBar_ = std::move(ours);
    // Both refer to buttons of the bar shown before. If pressed_ stayed, no button of the new bar
    // could be drawn hot until the mouse button came up.
    hot_ = {};
    pressed_ = {};
    barChanged();
}

void CommandBar::setAlign(std::int16_t align) {
    // Refuses other values before storing them, as the layout and the painting tell only top from
    // the rest.
    if (align != kAlignNone && align != kAlignTop && align != kAlignBottom) raiseError(vberr::InvalidPropertyValue);
    align_ = align;
    dock();
}

void CommandBar::barChanged() {
    // While Redraw is off the request is dropped, not queued; setRedraw() repaints when it is
    // turned on again.
    if (redraw_ && hasWindow()) invalidateArea(nullptr);
}

// Computes the rectangles of the visible buttons from left to right. Painting and hit testing both
// call it, which keeps what is drawn and what reacts in step. Nothing is cached, and the slots
// hold plain button pointers, so they are for use at once and not for keeping.
std::vector<CommandBar::Slot> CommandBar::layout() const {
    std::vector<Slot> slots;
    if (!shownBar_) return slots;
    const SIZE client = clientPixels();
    // Leaves one row for the edge line, which lies at the bottom of a top bar and at the top of
    // the others. With a client height of 30 a top bar's buttons run from 1 to 28, and those of
    // the others from 2 to 29.
    const int top = kBarMargin + (align_ == kAlignTop ? 0 : 1);
    const int bottom = client.cy - kBarMargin - (align_ == kAlignTop ? 1 : 0);
    HFONT font = Font()->hFont();
    const int icon = iconWidth(icons_, 16);
    int x = kFirstLeft;
    for (const Ref<CommandBarButton>& button : shownBar_->buttons().buttons()) {
        if (!button->Visible()) continue;
        int width = kSeparatorWidth;
        if (!button->isSeparator()) {
            const bool hasIcon = icons_ != nullptr && button->IconIndex() >= 0;
            const bool hasCaption = !button->Caption().empty();
            // Padding on both sides, then the icon, the gap and the caption as present. An icon of
            // 16 and a caption of 40 pixels give 8 + 16 + 3 + 40 = 67; a caption of 10 alone gives
            // 18 and is raised to the minimum of 22. The gap counts only between the two.
            width = 2 * kPadding;
            if (hasIcon) width += icon;
            if (hasIcon && hasCaption) width += kIconCaptionGap;
            if (hasCaption) width += drawing::measureText(button->Caption(), font, DT_SINGLELINE, 32767).cx;
            width = std::max(width, kMinimumButtonWidth);
        }
        slots.push_back({button.get(), RECT{x, top, x + width, bottom}});
        // Buttons touch without a space between them: the first starts at 2, and if it is 67 wide
        // the next starts at 69.
        x += width;
    }
    return slots;
}

void CommandBar::paintFace(HDC dc) {
    const SIZE client = clientPixels();
    const RECT all{0, 0, client.cx, client.cy};
    // A bar without alignment takes the second branch and looks like one docked at the bottom.
    if (align_ == kAlignTop) {
        gradient(dc, all, kToolBarTop, kToolBarBottom);
        line(dc, 0, client.cy - 1, client.cx, client.cy - 1, kEdgeLine);
    } else {
        gradient(dc, all, kStatusBarTop, kStatusBarBottom);
        line(dc, 0, 0, client.cx, 0, kEdgeLine);
    }
    HFONT font = Font()->hFont();
    for (const Slot& slot : layout()) {
        const CommandBarButton& button = *slot.button;
        const RECT& r = slot.rect;
        if (button.isSeparator()) {
            // A dark and a light line side by side give a groove. For a slot from 2 to 8 they
            // stand at x = 4 and x = 5.
            const int x = (r.left + r.right) / 2 - 1;
            line(dc, x, r.top + 3, x, r.bottom - 3, kSeparatorDark);
            line(dc, x + 1, r.top + 3, x + 1, r.bottom - 3, kSeparatorLight);
            continue;
        }
        const bool enabled = button.Enabled() && isEnabledChain();
        // The button looks pressed only while the pointer is still over it; dragging away draws it
        // normally, and coming back presses it again.
        const bool pressed = enabled && pressed_.get() == &button && hot_.get() == &button;
        // While one button is held down no other lights up. A pressed button counts as hot too,
        // which gives it the border and the hot icon.
        const bool hot = enabled && hot_.get() == &button && (pressed_ == nullptr || pressed);
        if (pressed || hot) {
            drawing::fillRect(dc, r, pressed ? kPressedFill : kHotFill);
            drawing::frameRect(dc, r, kHotBorder);
        } else if (flat_ == 0) {
            // Only a bar that is not flat draws a face around buttons at rest; on a flat one they
            // show just icon and caption.
            drawing::fillRect(dc, r, kRaisedFill);
            drawing::frameRect(dc, r, kRaisedBorder);
        }
        int x = r.left + kPadding;
        // Icon and caption move one pixel right and down together, so the button seems to sink.
        const int offset = pressed ? 1 : 0;
        if (icons_ != nullptr && button.IconIndex() >= 0) {
            HIMAGELIST list = hot && hotIcons_ != nullptr ? hotIcons_ : icons_;
            int cx = 0, cy = 0;
            // Asked of the list in use, since the hot list may have another size than the normal
            // one. The height centres the icon: in a slot from 1 to 28, one 16 high starts at 1 +
            // (27 - 16) / 2 = 6.
            ImageList_GetIconSize(list, &cx, &cy);
            const int y = r.top + (r.bottom - r.top - cy) / 2;
            ImageList_Draw(list, button.IconIndex(), dc, x + offset, y + offset,
                           enabled ? ILD_TRANSPARENT : ILD_TRANSPARENT | ILD_BLEND50);
            x += cx + kIconCaptionGap;
        }
        if (!button.Caption().empty()) {
            const COLORREF color = enabled ? forms::resolveColor(ForeColor()) : kDisabledText;
            drawing::drawText(dc, button.Caption(), RECT{x + offset, r.top + offset, r.right - kPadding + offset, r.bottom + offset},
                              DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX, font, color);
        }
    }
}

std::string CommandBar::ownToolTipText() const {
    // The control's own text serves when button tips are off or no button is under the pointer.
    // Otherwise the button's description is used, even if it is empty.
    if (showToolTips_ == 0 || !hot_) return ToolTipText();
    return hot_->Description();
}

// The right and bottom edges belong to no button, so a point on the border of two touching ones
// finds only the second. Separators and disabled buttons are returned as well; the callers sort
// them out.
CommandBarButton* CommandBar::buttonAt(POINT point) const {
    for (const Slot& slot : layout())
        if (point.x >= slot.rect.left && point.x < slot.rect.right && point.y >= slot.rect.top &&
            point.y < slot.rect.bottom)
            return slot.button;
    return nullptr;
}

void CommandBar::setHot(CommandBarButton* button) {
    // Mouse moves come in quick succession, and without this test each of them would repaint the
    // bar.
    if (hot_.get() == button) return;
    hot_ = Ref<CommandBarButton>(button);
    barChanged();
}

void CommandBar::pointerMoved(POINT point) {
    CommandBarButton* over = buttonAt(point);
    // A separator counts as empty space and so clears the hot button. A disabled button stays,
    // which lets its description show as a tip.
    if (over && over->isSeparator()) over = nullptr;
    setHot(over);
    if (over) {
        // Windows sends WM_MOUSELEAVE only on request and once per request, so it is asked for
        // again with each move. Without it the last button would stay lit after the pointer has
        // left.
        TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE, hwnd(), 0};
        TrackMouseEvent(&track);
    }
}

void CommandBar::pointerPressed(POINT point) {
    CommandBarButton* over = buttonAt(point);
    if (over == nullptr || over->isSeparator() || !over->Enabled()) return;
    pressed_ = Ref<CommandBarButton>(over);
    // The pressed look needs hot_ to be the same button, and a press may arrive without a move
    // before it. The explicit barChanged() is needed too, as setHot() returns early when the
    // button was already hot.
    setHot(over);
    barChanged();
}

// Ends a press and raises the click if it was completed. The result is false when the handler
// destroyed this control, after which no member may be touched.
bool CommandBar::pointerReleased(POINT point) {
    // Taken out of the member before the handler runs, so a message arriving meanwhile sees no
    // press in progress. The local reference also keeps the button alive throughout.
    Ref<CommandBarButton> pressed = std::move(pressed_);
    pressed_ = {};
    barChanged();
    // A click needs the release over the button that was pressed. Whether it is enabled is asked
    // again, since that may have changed while the mouse button was down.
    if (!pressed || buttonAt(point) != pressed.get() || !pressed->Enabled() || !isEnabledChain()) return true;
    if (!onButtonClick) return true;
    // The handler may unload the form and with it this control.
    const std::shared_ptr<bool> alive = alive_;
    Ref<IDispatch> control(pressed);
    onButtonClick(control);
    return *alive;
}

LRESULT CommandBar::handleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    // Meaningful only for the mouse messages. The macros keep the sign, so a point left of or
    // above the window comes out negative.
    const POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    switch (message) {
        case WM_MOUSEMOVE: pointerMoved(point); break;
        case WM_MOUSELEAVE:
            // During a press the hot button stays as it is; afterwards, leaving the window clears
            // it.
            if (!pressed_) setHot(nullptr);
            return 0;
        case WM_LBUTTONDOWN:
        // In a window that receives double clicks, the second press of two quick ones arrives as a
        // double click. Treated as a press, it lets each of the two give a click.
        case WM_LBUTTONDBLCLK: pointerPressed(point); break;
        case WM_LBUTTONUP: {
            // The container's side (capture, lightweight controls) first, then the click.
            const std::shared_ptr<bool> alive = alive_;
            // This call may run code that destroys the control, hence the flag held outside it.
            // The message must not reach the common call at the end, or the container would handle
            // the release twice.
            ContainerControl::handleMessage(message, wParam, lParam);
            if (*alive) pointerReleased(point);
            return 0;
        }
        case WM_SIZE: clientResized(); break;
        default: break;
    }
    return ContainerControl::handleMessage(message, wParam, lParam);
}

// ---- Docking and design ---------------------------------------------------------------------------

void CommandBar::dock() {
    // An unaligned bar keeps the bounds it was given, and before the container is loaded there is
    // no size to dock to.
    if (align_ == kAlignNone || !Container().isLoaded()) return;
    const SIZE outer = Container().clientPixels();
    const double width = forms::pixelsToTwips(outer.cx);
    // Both terms are in twips. At 15 twips to the pixel, a container 400 pixels high and a bar of
    // 450 twips give 6000 - 450 = 5550. The bar's height is kept and its width becomes the
    // container's.
    const double top = align_ == kAlignTop ? 0 : forms::pixelsToTwips(outer.cy) - heightTwips();
    setBoundsTwips(0, top, width, heightTwips());
}

void CommandBar::containerLoaded() {
    // The window test keeps a second call from adding another subclass to the container.
    if (hasWindow() || !Container().isLoaded()) return;
    // Runs before the base class loads the control, so that it starts with its docked bounds.
    dock();
    ContainerControl::containerLoaded();
    // The bar follows its container's size, as a docked bar does.
    subclassedContainer_ = Container().hwnd();
    // The callback captures this control and must not outlive it; containerUnloading() removes it
    // by the window and id stored here.
    containerSubclass_ = addSubclass(subclassedContainer_, [this](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
        // Docked before the container's own handler lays the rest out around the bar.
        if (message == WM_SIZE) dock();
        return DefSubclassProc(hwnd, message, wParam, lParam);
    });
}

// Undoes containerLoaded(). The destructor calls it as well, possibly after an unload, so the id
// goes back to 0 and the subclass is removed only once. The references are dropped because the
// pointer state means nothing without a window.
void CommandBar::containerUnloading() {
    if (containerSubclass_ != 0) removeSubclass(subclassedContainer_, containerSubclass_);
    containerSubclass_ = 0;
    subclassedContainer_ = nullptr;
    hot_ = {};
    pressed_ = {};
    ContainerControl::containerUnloading();
}

void CommandBar::resetProperties() {
    Control::resetProperties();
    resetContainerProperties(forms::vbButtonFace, forms::vbButtonText);
    // Set directly and not through setAlign(), so that a reset does not move the control.
    align_ = kAlignNone;
    style_ = 0;
}

void CommandBar::readProperties(const PropertyBag& properties) {
    Control::readProperties(properties);
    readContainerProperties(properties);
    // Read into a local and checked before align_ takes it, so a refused design value leaves the
    // alignment unchanged. Docking waits for containerLoaded().
    std::int16_t align = align_;
    forms::readDesignValue(properties, "Align", align);
    if (align != kAlignNone && align != kAlignTop && align != kAlignBottom) raiseError(vberr::InvalidPropertyValue);
    align_ = align;
    forms::readDesignValue(properties, "Style", style_);
}

void CommandBar::copyPropertiesFrom(const forms::Control& other) {
    Control::copyPropertiesFrom(other);
    // The cast is unchecked: the caller must pass another CommandBar.
    const auto& bar = static_cast<const CommandBar&>(other);
    copyContainerPropertiesFrom(bar);
    // Only the design values are copied. The shown bar, the icon lists and the pointer state stay
    // this control's own.
    align_ = bar.align_;
    style_ = bar.style_;
}

}  // namespace platform
