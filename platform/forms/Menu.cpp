// Menus and PopupMenu (Menu.h).
#include "platform/forms/Menu.h"

#include <algorithm>

#include "platform/forms/ControlContainer.h"
#include "platform/forms/PopupList.h"
#include "platform/win/Input.h"
#include "platform/win/WindowPosition.h"

namespace platform::forms {

// Links menus and their items into a two-way tree and shows one menu's items as a popup. An item
// built with a parent joins the end of that parent's list, so rows follow the order of
// construction. PopupMenu turns the visible items into rows, waits in runPopup, then maps the
// chosen row back to its item and runs its click handler.
Menu::Menu(ControlContainer& container, std::string name) : Control(container, std::move(name), "Menu") {}

Menu::Menu(Menu& parent, std::string name) : Control(parent.Container(), std::move(name), "Menu"), parent_(&parent) {
    parent.items_.push_back(this);
}

// Parent and item may die in either order: an item leaves its parent's list, and a parent clears
// its items' back pointers, which their own destructors would otherwise follow.
Menu::~Menu() {
    if (parent_) std::erase(parent_->items_, this);
    for (Menu* item : items_) item->parent_ = nullptr;
}

void Menu::resetProperties() {
    Control::resetProperties();
    props_ = Props{};
}

void Menu::readProperties(const PropertyBag& properties) {
    Control::readProperties(properties);
    readDesignValue(properties, "Caption", props_.caption);
    readDesignValue(properties, "Checked", props_.checked);
}

void Menu::copyPropertiesFrom(const Control& other) {
    Control::copyPropertiesFrom(other);
    props_ = static_cast<const Menu&>(other).props_;
}

Menu* ControlContainer::PopupMenu(Menu& menu, std::int16_t flags, std::optional<float> x, std::optional<float> y) {
    std::vector<Menu*> shown;
    std::vector<PopupRow> rows;
    for (Menu* item : menu.items()) {
        if (!item->Visible()) continue;
        // Filled in step with rows, because runPopup answers with a row index: with the second of
        // three items hidden, row 1 is the third item.
        shown.push_back(item);
        rows.push_back(PopupRow{item->Caption(), item->Enabled(), item->Checked(), item->Caption() == "-"});
    }
    PopupOptions options;
    if (x && y && hasWindow()) {
        POINT point{twipsToPixels(twipsFromX(*x)), twipsToPixels(twipsFromY(*y))};
        ClientToScreen(hwnd(), &point);
        options.at = point;
    } else {
        GetCursorPos(&options.at);
    }
    options.align = (flags & vbPopupMenuRightAlign) ? 8 : (flags & vbPopupMenuCenterAlign) ? 4 : 0;
    options.rightButton = (flags & vbPopupMenuRightButton) != 0;
    const int chosen = runPopup(rows, options);
    if (chosen < 0) return nullptr;
    Menu* item = shown[static_cast<std::size_t>(chosen)];
    if (item->onClick) item->onClick();
    return item;
}

}  // namespace platform::forms
