// Menus: a form's menus and their items, and PopupMenu, which shows a menu's items as a context
// menu.
//
//     Menu mnuGraph{*this, "mnuGraph"};                          // a menu of the form (hidden:
//     Menu mnuAddRemGrafico{mnuGraph, "mnuAddRemGrafico"};       // one only shown as a popup)
//     mnuAddRemGrafico.onClick = [this] { mnuAddRemGrafico_Click(); };
//     PopupMenu(mnuGraph);                                       // in a form's code
//
// PopupMenu shows the visible items of the menu at a point of the container (the pointer when
// none is given; vbPopupMenuCenterAlign and vbPopupMenuRightAlign put the point at the menu's
// middle or right edge) and waits, running the message loop, until the operator chooses an item
// (a click with the left button, or the right one too with vbPopupMenuRightButton; Enter; the
// item's "&" letter) or closes the menu (Esc, a click elsewhere). The chosen item's onClick runs
// before PopupMenu returns; the result is that item (null when none was chosen). Disabled items
// show grey and cannot be chosen; a caption "-" is a separator. The program's windows are not
// drawn with a menu bar.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/forms/Control.h"

namespace platform::forms {

class Menu : public Control {
public:
    // A menu of the form (or user control).
    Menu(ControlContainer& container, std::string name);
    // An item of `parent`.
    Menu(Menu& parent, std::string name);
    ~Menu() override;

    const std::string& Caption() const { return props_.caption; }
    void setCaption(std::string caption) { props_.caption = std::move(caption); }
    bool Checked() const { return props_.checked; }
    void setChecked(bool checked) { props_.checked = checked; }
    Menu* ParentMenu() const { return parent_; }
    const std::vector<Menu*>& items() const { return items_; }

    std::function<void()> onClick;

    void resetProperties() override;
    void readProperties(const PropertyBag& properties) override;
    void copyPropertiesFrom(const Control& other) override;

protected:
    void boundsChanged() override {}
    void visibilityChanged() override {}
    void enabledChanged() override {}

private:
    struct Props {
        std::string caption;
        bool checked = false;
    };
    Props props_;
    Menu* parent_ = nullptr;
    std::vector<Menu*> items_;
};

// What a test sees of the popup menu or list that is open: its window and the rectangles of its
// rows (client coordinates of that window), in order.
struct PopupView {
    HWND window = nullptr;
    std::vector<RECT> rows;
};
std::optional<PopupView> shownPopup();

}  // namespace platform::forms
