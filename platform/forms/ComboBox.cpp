// Combo boxes (ComboBox.h).
#include "platform/forms/ComboBox.h"

#include <algorithm>

#include "platform/forms/ControlContainer.h"
#include "platform/forms/Drawing.h"
#include "platform/forms/PictureBox.h"
#include "platform/forms/PopupList.h"
#include "platform/forms/ToolTip.h"
#include "platform/gdi/Gdi.h"
#include "platform/win/Focus.h"
#include "platform/win/Input.h"
#include "platform/win/Painting.h"
#include "platform/win/Window.h"
#include "platform/win/WindowPosition.h"

namespace platform::forms {

namespace {
// Keeps a list of texts, each with a number, and one chosen index, and draws the chosen text
// beside an arrow button. Mouse and key input arrives in handleMessage, which opens the popup
// through dropDown or steps to a neighbour; both ways, and setListIndex, end in choose, which
// stores the index, repaints and runs onClick. An index of -1 means nothing is chosen, and adding
// or removing items shifts the index so that it stays on the same item. The font in props_ must
// not be null, because painting and copying use it unchecked.
constexpr int kButtonWidth = 17;
}

ComboBox::ComboBox(ControlContainer& container, std::string name)
    : WindowedControl(container, std::move(name), "ComboBox", WS_EX_CLIENTEDGE) {
    resetProperties();
}

// The window goes first, while the items and properties that its message handler reads still
// exist.
ComboBox::~ComboBox() { destroyHostWindow(); }

// For callers that index items_ straight afterwards, so -1 is refused here even though it is a
// valid ListIndex.
void ComboBox::checkIndex(std::int16_t index) const {
    if (index < 0 || index >= ListCount()) raiseError(vberr::InvalidPropertyValue, {}, "Invalid property array index");
}

void ComboBox::AddItem(const std::string& item, std::optional<std::int16_t> index) {
    // The count and indexes are 16-bit: 32767 items is the most ListCount can report, with 32766
    // as the last index.
    if (items_.size() >= 32767) raiseError(vberr::OutOfMemory);
    std::size_t at = items_.size();
    if (index) {
        // An index equal to the count is allowed and appends. A given index takes precedence over
        // Sorted.
        if (*index < 0 || *index > ListCount()) raiseError(vberr::InvalidProcedureCall);
        at = static_cast<std::size_t>(*index);
    } else if (props_.sorted) {
        // The search finds the first item greater than the new text, so a duplicate lands after
        // its equals: adding "b" to "a", "b", "c" gives position 2. It is a binary search, so it
        // relies on the items already being in order.
        at = static_cast<std::size_t>(
            std::upper_bound(items_.begin(), items_.end(), item, [](const std::string& text, const Item& i) {
                return text < i.text;
            }) -
            items_.begin());
    }
    items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(at), Item{item, 0});
    newIndex_ = static_cast<std::int16_t>(at);
    // Keeps the same item chosen when the new one goes in at or before it: with 2 chosen,
    // inserting at 1 makes it 3. With nothing chosen, -1 is below any position and stays.
    if (listIndex_ >= newIndex_) ++listIndex_;
    invalidate();
}

void ComboBox::RemoveItem(std::int16_t index) {
    checkIndex(index);
    items_.erase(items_.begin() + index);
    // Removing the chosen item leaves none chosen; removing an earlier one moves the index down
    // with its item, so 3 becomes 2 when item 1 goes.
    if (listIndex_ == index) listIndex_ = -1;
    else if (listIndex_ > index) --listIndex_;
    invalidate();
}

void ComboBox::Clear() {
    items_.clear();
    listIndex_ = -1;
    newIndex_ = -1;
    invalidate();
}

std::string ComboBox::List(std::int16_t index) const {
    // Unlike the other accessors, this answers an index outside the list with an empty string.
    // Text depends on that when ListIndex is -1.
    if (index < 0 || index >= ListCount()) return {};
    return items_[static_cast<std::size_t>(index)].text;
}

void ComboBox::setList(std::int16_t index, std::string item) {
    checkIndex(index);
    items_[static_cast<std::size_t>(index)].text = std::move(item);
    invalidate();
}

void ComboBox::setListIndex(std::int16_t index) {
    if (index < -1 || index >= ListCount()) raiseError(vberr::InvalidPropertyValue);
    choose(index);
}

void ComboBox::choose(std::int16_t index) {
    // Choosing the current item again does nothing, so onClick runs only for a real change.
    if (index == listIndex_) return;
    listIndex_ = index;
    invalidate();
    // Runs last, so a handler that reads ListIndex or Text gets the new choice.
    if (onClick) onClick();
}

std::string ComboBox::Text() const { return List(listIndex_); }

std::int32_t ComboBox::ItemData(std::int16_t index) const {
    checkIndex(index);
    return items_[static_cast<std::size_t>(index)].data;
}

void ComboBox::setItemData(std::int16_t index, std::int32_t data) {
    checkIndex(index);
    items_[static_cast<std::size_t>(index)].data = data;
}

void ComboBox::setFont(Ref<IFontDisp> font) {
    if (!font) raiseError(vberr::InvalidPropertyValue);
    props_.font = std::move(font);
    invalidate();
}

void ComboBox::setBackColor(OLE_COLOR color) {
    props_.backColor = color;
    invalidate();
}

void ComboBox::setForeColor(OLE_COLOR color) {
    props_.foreColor = color;
    invalidate();
}

void ComboBox::dropDown() {
    if (!hasWindow() || items_.empty()) return;
    // Runs before the rows are copied, so items that the handler adds still appear in this popup.
    if (onDropDown) onDropDown();
    std::vector<PopupRow> rows;
    // Rows are made in item order, one for each item, so the row number that comes back serves
    // directly as the list index.
    for (const Item& item : items_) rows.push_back(PopupRow{item.text, true, false, false});
    RECT window{};
    GetWindowRect(hwnd(), &window);
    PopupOptions options;
    // Screen coordinates from GetWindowRect: the popup starts at the control's lower left corner
    // and is at least as wide as the control.
    options.at = POINT{window.left, window.bottom};
    options.minWidth = window.right - window.left;
    options.accessKeys = false;
    options.selected = listIndex_;
    const int chosen = runPopup(rows, options);
    // A negative result means no row was picked and leaves the choice as it was.
    if (chosen >= 0) choose(static_cast<std::int16_t>(chosen));
}

void ComboBox::paintBox() {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd(), &ps);
    RECT client{};
    GetClientRect(hwnd(), &client);
    const bool focused = GetFocus() == hwnd();
    drawing::fillRect(dc, client, resolveColor(props_.backColor));
    RECT button{client.right - kButtonWidth, client.top, client.right, client.bottom};
    drawing::fillRect(dc, button, GetSysColor(COLOR_BTNFACE));
    RECT edge = button;
    DrawEdge(dc, &edge, EDGE_RAISED, BF_RECT);
    // The arrow: a small triangle of lines.
    const COLORREF arrowColor = isEnabledChain() ? GetSysColor(COLOR_BTNTEXT) : GetSysColor(COLOR_GRAYTEXT);
    HPEN pen = CreatePen(PS_SOLID, 1, arrowColor);
    HPEN old = SelectObject(dc, pen);
    const int cx = (button.left + button.right) / 2, cy = (button.top + button.bottom) / 2 - 1;
    for (int i = 0; i < 4; ++i) {
        MoveToEx(dc, cx - 3 + i, cy + i, nullptr);
        // LineTo leaves out its end point, so the four rows are 7, 5, 3 and 1 pixels wide and form
        // a triangle pointing down.
        LineTo(dc, cx + 4 - i, cy + i);
    }
    // The old pen goes back first, because a pen must not be deleted while it is selected into a
    // device context.
    SelectObject(dc, old);
    DeleteObject(pen);
    RECT text{client.left + 2, client.top + 1, button.left - 2, client.bottom - 1};
    if (focused) drawing::fillRect(dc, text, GetSysColor(COLOR_HIGHLIGHT));
    // Disabled takes precedence over focused, so a disabled box has grey text even if it holds the
    // focus.
    const COLORREF color = !isEnabledChain() ? GetSysColor(COLOR_GRAYTEXT)
                           : focused         ? GetSysColor(COLOR_HIGHLIGHTTEXT)
                                             : resolveColor(props_.foreColor);
    RECT inner{text.left + 2, text.top, text.right, text.bottom};
    drawing::drawText(dc, Text(), inner, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX, props_.font->hFont(), color);
    EndPaint(hwnd(), &ps);
}

LRESULT ComboBox::handleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        // Reports the background as erased, since paintBox fills the whole client area itself;
        // erasing first would only add flicker.
        case WM_ERASEBKGND: return 1;
        case WM_PAINT: paintBox(); return 0;
        // Without this, a dialog-style message loop would take the arrow keys to move between
        // controls.
        case WM_GETDLGCODE: return DLGC_WANTARROWS;
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
            // The highlight behind the text depends on the focus, so gaining or losing it needs a
            // repaint.
            InvalidateRect(hwnd(), nullptr, FALSE);
            raiseKeyEvents(*this, message, wParam);
            return 0;
        case WM_MOUSEMOVE: pointerOverToolTip(hwnd(), ToolTipText()); return 0;
        case WM_MOUSELEAVE: pointerLeftToolTip(hwnd()); return 0;
        case WM_LBUTTONDOWN:
            dismissToolTip();
            if (GetFocus() != hwnd()) ::SetFocus(hwnd());
            dropDown();
            return 0;
        case WM_SYSKEYDOWN:
            // With Alt held, Windows sends Down as a system key. Other Alt combinations go on to
            // the base handler.
            if (wParam == VK_DOWN) {
                dropDown();
                return 0;
            }
            break;
        case WM_KEYDOWN: {
            std::int16_t key = static_cast<std::int16_t>(wParam);
            if (onKeyDown) onKeyDown(key, 0);
            // VK_F1 + 3 is F4. Down from -1 chooses item 0, and the bounds tests stop both arrows
            // at the ends of the list without wrapping.
            if (key == static_cast<std::int16_t>(VK_F1 + 3)) dropDown();
            else if (key == static_cast<std::int16_t>(VK_DOWN) && listIndex_ + 1 < ListCount()) choose(listIndex_ + 1);
            else if (key == static_cast<std::int16_t>(VK_UP) && listIndex_ > 0) choose(listIndex_ - 1);
            return 0;
        }
        case WM_KEYUP:
        case WM_CHAR: raiseKeyEvents(*this, message, wParam); return 0;
        default: break;
    }
    return WindowHost::handleMessage(message, wParam, lParam);
}

void ComboBox::resetProperties() {
    Control::resetProperties();
    props_ = Props{};
    props_.font = newStdFont();
    items_.clear();
    listIndex_ = -1;
    newIndex_ = -1;
}

void ComboBox::readProperties(const PropertyBag& properties) {
    Control::readProperties(properties);
    readDesignValue(properties, "Style", props_.style);
    readDesignValue(properties, "Sorted", props_.sorted);
    readDesignValue(properties, "Font", props_.font);
    // A saved empty font would break the rule that the font is never null, so a standard one
    // replaces it.
    if (!props_.font) props_.font = newStdFont();
    readDesignValue(properties, "BackColor", props_.backColor);
    readDesignValue(properties, "ForeColor", props_.foreColor);
    if (properties.contains("List")) {
        const Variant list = properties.ReadProperty("List");
        // Items go through AddItem after Sorted has been read, so a sorted list is put in order as
        // it loads.
        if (const VariantArray* items = list.variantArray())
            for (const Variant& item : items->items) AddItem(item.toString());
    }
}

void ComboBox::copyPropertiesFrom(const Control& other) {
    Control::copyPropertiesFrom(other);
    const auto& combo = static_cast<const ComboBox&>(other);
    props_ = combo.props_;
    // Copying props_ shares the font object; the clone keeps later changes to one control's font
    // from reaching the other. The items are not copied.
    props_.font = props_.font->Clone();
}

}  // namespace platform::forms
