// The combo box as a drop-down list (Style 2): a windowed control showing the chosen item, whose
// list drops down below it on a click (or Alt+Down, F4) to choose another; Up and Down choose
// the previous or next item without the list. Items carry a number each (ItemData). onClick runs
// whenever ListIndex changes, by the operator or by code, as the runtime does. With Sorted, items
// are kept in text order as they are added.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/forms/WindowedControl.h"

namespace platform::forms {

class ComboBox : public WindowedControl {
public:
    ComboBox(ControlContainer& container, std::string name);
    ~ComboBox() override;

    void AddItem(const std::string& item, std::optional<std::int16_t> index = std::nullopt);
    void RemoveItem(std::int16_t index);
    void Clear();
    std::string List(std::int16_t index) const;
    void setList(std::int16_t index, std::string item);
    std::int16_t ListCount() const { return static_cast<std::int16_t>(items_.size()); }
    std::int16_t ListIndex() const { return listIndex_; }
    // -1 chooses none; 380 outside the list.
    void setListIndex(std::int16_t index);
    // The chosen item's text ("" when none).
    std::string Text() const;
    std::int32_t ItemData(std::int16_t index) const;
    void setItemData(std::int16_t index, std::int32_t data);
    // The index of the item added last.
    std::int16_t NewIndex() const { return newIndex_; }
    std::int16_t Style() const { return props_.style; }
    bool Sorted() const { return props_.sorted; }
    void setSorted(bool sorted) { props_.sorted = sorted; }
    const Ref<IFontDisp>& Font() const { return props_.font; }
    void setFont(Ref<IFontDisp> font);
    OLE_COLOR BackColor() const { return props_.backColor; }
    void setBackColor(OLE_COLOR color);
    OLE_COLOR ForeColor() const { return props_.foreColor; }
    void setForeColor(OLE_COLOR color);
    // Opens the list now (as a click does) and waits until it closes.
    void dropDown();

    std::function<void()> onClick;
    std::function<void()> onDropDown;

    void resetProperties() override;
    void readProperties(const PropertyBag& properties) override;
    void copyPropertiesFrom(const Control& other) override;

protected:
    LRESULT handleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    struct Props {
        std::int16_t style = vbComboDropdownList;
        bool sorted = false;
        Ref<IFontDisp> font;
        OLE_COLOR backColor = 0x80000005;
        OLE_COLOR foreColor = 0x80000008;
    };
    struct Item {
        std::string text;
        std::int32_t data = 0;
    };
    void paintBox();
    void choose(std::int16_t index);
    void checkIndex(std::int16_t index) const;

    Props props_;
    std::vector<Item> items_;
    std::int16_t listIndex_ = -1;
    std::int16_t newIndex_ = -1;
};

}  // namespace platform::forms
