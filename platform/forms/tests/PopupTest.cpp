// Popup menus and combo box lists: shown as popups above the form, chosen with the pointer or
// the keys while the code that opened them waits.
#include "platform/forms/ComboBox.h"
#include "platform/forms/Menu.h"

#include "FormsTestSupport.h"
#include "platform/forms/Form.h"
#include "platform/win/Input.h"
#include "platform/win/WindowPosition.h"

using namespace platform::forms;
using formstest::FormsTest;
using formstest::middleOf;
namespace driver = platform::display;

namespace {

class MenuForm : public Form {
public:
    MenuForm() : Form("frmMenus") {
        // Each handler notes its item, so the tests can compare the event raised with the item
        // PopupMenu returns. The separator has no handler.
        mnuShow.onClick = [this] { clicked.push_back("Show"); };
        mnuRemove.onClick = [this] { clicked.push_back("Remove"); };
        mnuWeb.onClick = [this] { clicked.push_back("Web"); };
    }
    // Declared before its items, which take it as their parent when they are constructed.
    Menu mnuGraph{*this, "mnuGraph"};
    Menu mnuShow{mnuGraph, "mnuShow"};
    Menu mnuRemove{mnuGraph, "mnuRemove"};
    Menu mnuLine{mnuGraph, "mnuLine"};
    Menu mnuWeb{mnuGraph, "mnuWeb"};
    ComboBox cboInterface{*this, "cboInterface"};
    std::vector<std::string> clicked;
};

// The top menu is invisible and has no caption, yet PopupMenu can still open its items. Row
// numbers in the tests follow the order here, with the separator counted as row 2.
constexpr const char* kMenuDesign = R"({
  "Properties": {"BorderStyle": 0, "Left": 1500, "Top": 1500, "ClientWidth": 4500, "ClientHeight": 3000},
  "Controls": [
    {"Name": "mnuGraph", "Type": "Menu", "Properties": {"Caption": "", "Visible": false},
     "Controls": [
       {"Name": "mnuShow", "Type": "Menu", "Properties": {"Caption": "&Show Graph"}},
       {"Name": "mnuRemove", "Type": "Menu", "Properties": {"Caption": "&Remove Graph", "Enabled": false}},
       {"Name": "mnuLine", "Type": "Menu", "Properties": {"Caption": "-"}},
       {"Name": "mnuWeb", "Type": "Menu", "Properties": {"Caption": "Open in the &Web Browser"}}]},
    {"Name": "cboInterface", "Type": "ComboBox", "Properties": {"Left": 300, "Top": 300, "Width": 2400, "Height": 315,
     "List": ["eth0", "lo", "wlan0"]}}
  ]})";

TEST_F(FormsTest, APopupMenuReturnsTheClickedItem) {
    design("frmMenus", kMenuDesign);
    MenuForm form;
    form.Show();
    EXPECT_EQ(form.mnuShow.Caption(), "&Show Graph");
    EXPECT_FALSE(form.mnuGraph.Visible());

    // Queued first because PopupMenu returns only when the menu has closed, so the click must come
    // from inside its wait.
    later([] {
        const std::optional<PopupView> popup = shownPopup();
        ASSERT_TRUE(popup);
        ASSERT_EQ(popup->rows.size(), 4u);
        driver::click(popup->window, middleOf(popup->rows[3]));
    });
    // The choice is reported twice, by the returned item and by its onClick.
    EXPECT_EQ(form.PopupMenu(form.mnuGraph, 0, 600, 300), &form.mnuWeb);
    EXPECT_EQ(form.clicked, (std::vector<std::string>{"Web"}));
    EXPECT_FALSE(shownPopup());

    // The menu opens at the point given, in the form's scale.
    POINT opened{};
    later([&] {
        RECT rect{};
        GetWindowRect(shownPopup()->window, &rect);
        opened = POINT{rect.left, rect.top};
        driver::pressKey(VK_ESCAPE);
    });
    // Escape gives a null result and raises no click, so the list still has its one entry.
    EXPECT_EQ(form.PopupMenu(form.mnuGraph, 0, 600, 300), nullptr);
    // The form lies at 1500 twips, which is 100 pixels, and has no border to add. The point
    // 600,300 in twips is 40,20 pixels from there.
    EXPECT_EQ(opened, (POINT{100 + 40, 100 + 20}));
    EXPECT_EQ(form.clicked.size(), 1u);
}

TEST_F(FormsTest, DisabledItemsAndOtherButtonsChooseNothing) {
    design("frmMenus", kMenuDesign);
    MenuForm form;
    form.Show();
    // A click on the disabled item leaves the menu open; a click outside closes it.
    later([] {
        const PopupView popup = *shownPopup();
        driver::click(popup.window, middleOf(popup.rows[1]));
        EXPECT_TRUE(shownPopup());
        driver::click(popup.window, middleOf(popup.rows[0]), driver::MouseButton::Right);  // not without the flag
        EXPECT_TRUE(shownPopup());
        // Coordinates are relative to the popup's window, so negative ones fall outside it.
        driver::click(popup.window, POINT{-20, -20});
    });
    EXPECT_EQ(form.PopupMenu(form.mnuGraph), nullptr);
    EXPECT_TRUE(form.clicked.empty());

    // With vbPopupMenuRightButton the right button chooses as well.
    later([] {
        const PopupView popup = *shownPopup();
        driver::click(popup.window, middleOf(popup.rows[0]), driver::MouseButton::Right);
    });
    EXPECT_EQ(form.PopupMenu(form.mnuGraph, vbPopupMenuRightButton), &form.mnuShow);

    // Keys: Down steps over the separator; Enter and the letters choose.
    later([] {
        // The three steps go to Show, to the disabled Remove, and past the separator to Web. A
        // disabled item can thus be reached by the keys, though it cannot be chosen.
        driver::pressKey(VK_DOWN);
        driver::pressKey(VK_DOWN);
        driver::pressKey(VK_DOWN);
        driver::pressKey(VK_RETURN);
    });
    EXPECT_EQ(form.PopupMenu(form.mnuGraph), &form.mnuWeb);
    // Enabled so that its letter can choose it; R is the letter marked in "&Remove Graph".
    form.mnuRemove.setEnabled(true);
    form.mnuShow.setVisible(false);
    later([] {
        EXPECT_EQ(shownPopup()->rows.size(), 3u);  // hidden items are not shown
        driver::pressKey('R');
    });
    EXPECT_EQ(form.PopupMenu(form.mnuGraph), &form.mnuRemove);
    // The list gathers the three choices of this test: right button, keys and letter.
    EXPECT_EQ(form.clicked, (std::vector<std::string>{"Show", "Web", "Remove"}));
}

TEST_F(FormsTest, AComboBoxListsItsItemsAndRaisesClickOnAChoice) {
    design("frmMenus", kMenuDesign);
    MenuForm form;
    form.Show();
    ComboBox& combo = form.cboInterface;
    int clicks = 0;
    combo.onClick = [&] { ++clicks; };
    EXPECT_EQ(combo.ListCount(), 3);
    EXPECT_EQ(combo.ListIndex(), -1);
    EXPECT_EQ(combo.Text(), "");
    // Setting the index from code raises onClick just as a choice by the user does.
    combo.setListIndex(1);
    EXPECT_EQ(combo.Text(), "lo");
    EXPECT_EQ(clicks, 1);
    combo.setListIndex(1);
    EXPECT_EQ(clicks, 1);  // no change, no click
    // Indexes count from 0, so with three items 3 is one past the last.
    EXPECT_THROW(combo.setListIndex(3), platform::VbError);

    // The list drops down below the box on a click and takes the choice.
    combo.onDropDown = [&] {
        // The handler runs before the list is on screen, so the check and the click are queued
        // until it is.
        later([&] {
            const PopupView list = *shownPopup();
            RECT rect{}, box{};
            GetWindowRect(list.window, &rect);
            GetWindowRect(combo.hwnd(), &box);
            EXPECT_EQ(rect.top, box.bottom);
            EXPECT_GE(rect.right - rect.left, box.right - box.left);
            driver::click(list.window, middleOf(list.rows[2]));
        });
    };
    driver::click(combo.hwnd(), POINT{5, 5});
    // The choice can be read at once because the click that opened the list returns only after it
    // has closed.
    EXPECT_EQ(combo.ListIndex(), 2);
    EXPECT_EQ(clicks, 2);
    // Removed so that a later drop-down would not queue another click on the list.
    combo.onDropDown = nullptr;

    // Up and Down choose without the list.
    driver::pressKey(VK_UP);
    EXPECT_EQ(combo.Text(), "lo");
    // Inserting in front shifts the others by one, so the chosen "lo" moves from index 1 to 2 and
    // stays chosen.
    combo.AddItem("br0", 0);
    EXPECT_EQ(combo.NewIndex(), 0);
    EXPECT_EQ(combo.ListIndex(), 2);  // still "lo"
    combo.setItemData(0, 42);
    EXPECT_EQ(combo.ItemData(0), 42);
    // Index 2 is the chosen item, and removing it leaves nothing chosen.
    combo.RemoveItem(2);
    EXPECT_EQ(combo.ListIndex(), -1);
    // From here on AddItem without an index places the item by its text, so "a0" goes before
    // "br0".
    combo.setSorted(true);
    combo.AddItem("a0");
    EXPECT_EQ(combo.List(0), "a0");
    combo.Clear();
    EXPECT_EQ(combo.ListCount(), 0);
    form.Unload();
}

}  // namespace
