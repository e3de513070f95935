// The grid (see Grid.h): rows and columns, cells, selection, drawing, scrolling and input.
#include "platform/controls/Grid.h"

#include <algorithm>

#include "platform/forms/Drawing.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/ImageList.h"
#include "platform/runtime/VbError.h"
#include "platform/win/Input.h"
#include "platform/win/Painting.h"
#include "platform/win/ScrollBar.h"
#include "platform/win/SystemMetrics.h"
#include "platform/win/Window.h"
#include "platform/win/WindowPosition.h"

namespace platform {
namespace {

namespace drawing = forms::drawing;

constexpr COLORREF kBorder = RGB(0x70, 0x70, 0x70);
constexpr COLORREF kHeaderFace = RGB(0xF4, 0xF4, 0xF4);
// DT_VCENTER takes effect only together with DT_SINGLELINE, so the two must stay paired.
// CellTextFormat reports this value for a cell whose stored format is negative.
constexpr UINT kDefaultFormat = DT_LEFT | DT_VCENTER | DT_SINGLELINE;
// Pixels kept free on both sides of header and cell text; in a cell with an icon the left margin
// follows from the icon's width instead.
constexpr int kCellPadding = 3;
constexpr int kMinimumRowHeight = 18;  // a 16-pixel icon and a line above and below
constexpr int kWheelRows = 3;

// Marked noreturn because callers such as cell() index straight after their range check and rely
// on control not coming back from here.
[[noreturn]] void outside() { raiseError(vberr::SubscriptOutOfRange, {}, "No such cell of the grid"); }

}  // namespace

// Maps the late-bound names and ids to member functions. The ids come from gridid in the header,
// and an entry made with get has no setter, so a form can read RowCount or SelectedRow but not
// assign them.
const DispatchTable<Grid>& Grid::dispatchTable() {
    using T = DispatchTable<Grid>;
    // Built once, on the first call, and shared by every grid, so it must hold nothing that
    // belongs to a single instance.
    static const T table =
        T(std::string(kGridProgId))
            .property("Redraw", gridid::Redraw, &Grid::Redraw, &Grid::setRedraw)
            .property("ImageList", gridid::ImageList, &Grid::ImageList, &Grid::setImageList)
            .method("AddColumn", gridid::AddColumn, &Grid::AddColumn)
            .get("ColCount", gridid::ColCount, &Grid::ColCount)
            .get("ColKey", gridid::ColKey, &Grid::ColKey)
            .property("ColWidth", gridid::ColWidth, &Grid::ColWidth, &Grid::setColWidth)
            .property("ColHeader", gridid::ColHeader, &Grid::ColHeader, &Grid::setColHeader)
            .method("AddRow", gridid::AddRow, &Grid::AddRow)
            .method("RemoveRow", gridid::RemoveRow, &Grid::RemoveRow)
            .method("Clear", gridid::Clear, &Grid::Clear)
            .get("RowCount", gridid::RowCount, &Grid::RowCount)
            .property("CellText", gridid::CellText, &Grid::CellText, &Grid::setCellText)
            .property("CellIcon", gridid::CellIcon, &Grid::CellIcon, &Grid::setCellIcon)
            .property("CellBackColor", gridid::CellBackColor, &Grid::CellBackColor, &Grid::setCellBackColor)
            .property("CellTextFormat", gridid::CellTextFormat, &Grid::CellTextFormat, &Grid::setCellTextFormat)
            .get("SelectedRow", gridid::SelectedRow, &Grid::SelectedRow)
            .get("SelectedCol", gridid::SelectedCol, &Grid::SelectedCol)
            .method("SelectCell", gridid::SelectCell, &Grid::SelectCell)
            .property("HeaderVisible", gridid::HeaderVisible, &Grid::HeaderVisible, &Grid::setHeaderVisible)
            .property("BackColor", gridid::BackColor, &Grid::BackColor, &Grid::setBackColor)
            .property("ForeColor", gridid::ForeColor, &Grid::ForeColor, &Grid::setForeColor)
            .property("GridLineColor", gridid::GridLineColor, &Grid::GridLineColor, &Grid::setGridLineColor)
            .property("HighlightBackColor", gridid::HighlightBackColor, &Grid::HighlightBackColor,
                      &Grid::setHighlightBackColor)
            .property("HighlightForeColor", gridid::HighlightForeColor, &Grid::HighlightForeColor,
                      &Grid::setHighlightForeColor)
            .property("TopRow", gridid::TopRow, &Grid::TopRow, &Grid::setTopRow);
    return table;
}

Grid::Grid() : UserControlObject("Grid") {}

// ---- Columns and rows ---------------------------------------------------------------------------

void Grid::changed() {
    // With redraw off the data still changes at once and just the scroll bar and the painting
    // wait. This lets a form add many rows without a repaint for each; setRedraw(true) comes
    // through here again and catches up in one go.
    if (!redraw_) return;
    updateScrollBar();
    // No background erase is asked for, because UserControl_Paint fills the whole client area
    // itself; erasing first would add flicker.
    if (hWnd() != nullptr) InvalidateRect(hWnd(), nullptr, FALSE);
}

void Grid::setRedraw(bool redraw) {
    redraw_ = redraw;
    changed();
}

std::int32_t Grid::ImageList() const { return imageListNumber(images_); }

void Grid::setImageList(std::int32_t handle) {
    // The grid borrows this list and destroys it nowhere, so the owner must keep it alive for as
    // long as the grid may paint with it.
    images_ = imageListFromNumber(handle);
    changed();
}

// Columns are numbered from 1 for callers and from 0 in columns_, hence the col - 1 after each
// call of this check.
void Grid::checkColumn(std::int32_t col) const {
    if (col < 1 || col > ColCount()) outside();
}

std::int32_t Grid::AddColumn(const std::string& key, std::optional<std::int32_t> width,
                             std::optional<std::string> header) {
    // A missing or negative width is stored as -1, which marks a column that shares the leftover
    // space. A width of 0 is kept as it is and gives a column with no room.
    columns_.push_back({key, width && *width >= 0 ? *width : -1, header.value_or(std::string())});
    // Every row must hold exactly one cell per column, since cell() checks the column against
    // ColCount() and not against the row's own length. Existing rows therefore get an empty cell
    // here.
    for (auto& row : rows_) row.emplace_back();
    changed();
    return ColCount();
}

std::string Grid::ColKey(std::int32_t col) const {
    checkColumn(col);
    return columns_[static_cast<std::size_t>(col - 1)].key;
}

// Gives the stored setting, so a filling column answers -1 and not the pixels it currently takes
// up; those come from columnWidths().
std::int32_t Grid::ColWidth(std::int32_t col) const {
    checkColumn(col);
    return columns_[static_cast<std::size_t>(col - 1)].width;
}

void Grid::setColWidth(std::int32_t col, std::int32_t width) {
    checkColumn(col);
    columns_[static_cast<std::size_t>(col - 1)].width = width >= 0 ? width : -1;
    changed();
}

std::string Grid::ColHeader(std::int32_t col) const {
    checkColumn(col);
    return columns_[static_cast<std::size_t>(col - 1)].header;
}

void Grid::setColHeader(std::int32_t col, std::string header) {
    checkColumn(col);
    columns_[static_cast<std::size_t>(col - 1)].header = std::move(header);
    changed();
}

std::int32_t Grid::AddRow() {
    // Creates as many default cells as there are columns. A row added before the first column
    // starts out empty and gets its cells from AddColumn.
    rows_.emplace_back(columns_.size());
    changed();
    return RowCount();
}

void Grid::RemoveRow(std::int32_t row) {
    if (row < 1 || row > RowCount()) outside();
    // Must come before the scrolling below, which limits the top row by the new row count.
    rows_.erase(rows_.begin() + (row - 1));
    // The selection stays on its row, which moves up with the rows below the removed one.
    if (selectedRow_ == row) {
        // Row and column are cleared together, as 0 in either stands for no selection in
        // requestEdit. No SelectionChange is raised for this.
        selectedRow_ = 0;
        selectedCol_ = 0;
    } else if (selectedRow_ > row) {
        // With row 5 selected, removing row 3 makes the selection 4, which is the same row under
        // its new number.
        --selectedRow_;
    }
    // Done here and not left to changed(), which returns early while redraw is off and would leave
    // topRow_ beyond the shorter list.
    scrollTo(topRow_);
    changed();
}

// Columns, colours and the image list stay. The selection is dropped without a SelectionChange
// event, so a handler that mirrors the selection does not hear of it.
void Grid::Clear() {
    rows_.clear();
    selectedRow_ = 0;
    selectedCol_ = 0;
    topRow_ = 1;
    changed();
}

// The one place where a row and column pair is checked and turned into indexes; the cell
// properties and SelectCell rely on it to raise for a bad pair.
const Grid::Cell& Grid::cell(std::int32_t row, std::int32_t col) const {
    if (row < 1 || row > RowCount() || col < 1 || col > ColCount()) outside();
    return rows_[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(col - 1)];
}

Grid::Cell& Grid::cell(std::int32_t row, std::int32_t col) {
    // Reuses the checks of the const overload. Casting the const away is allowed because this
    // overload is called on a grid that is not const.
    return const_cast<Cell&>(static_cast<const Grid&>(*this).cell(row, col));
}

std::string Grid::CellText(std::int32_t row, std::int32_t col) const { return cell(row, col).text; }
void Grid::setCellText(std::int32_t row, std::int32_t col, std::string text) {
    cell(row, col).text = std::move(text);
    changed();
}

std::int32_t Grid::CellIcon(std::int32_t row, std::int32_t col) const { return cell(row, col).icon; }
void Grid::setCellIcon(std::int32_t row, std::int32_t col, std::int32_t icon) {
    // Negative values all become -1, no icon. Others go to ImageList_Draw unchanged and so count
    // from 0, whereas ImageListControl counts its images from 1: the image it calls 1 is icon 0
    // here.
    cell(row, col).icon = icon < 0 ? -1 : icon;
    changed();
}

std::int32_t Grid::CellBackColor(std::int32_t row, std::int32_t col) const { return cell(row, col).backColor; }
void Grid::setCellBackColor(std::int32_t row, std::int32_t col, std::int32_t color) {
    // Stored as given; painting takes a negative value to mean the grid's own face. Other values
    // are used directly as a COLORREF, without the resolveColor step that the grid-wide colours go
    // through.
    cell(row, col).backColor = color;
    changed();
}

std::int32_t Grid::CellTextFormat(std::int32_t row, std::int32_t col) const {
    const std::int32_t format = cell(row, col).format;
    // An unset cell reads as the default flags and not as -1, so a caller can combine the result
    // with further DT_ flags.
    return format < 0 ? static_cast<std::int32_t>(kDefaultFormat) : format;
}
void Grid::setCellTextFormat(std::int32_t row, std::int32_t col, std::int32_t format) {
    cell(row, col).format = format;
    changed();
}

void Grid::SelectCell(std::int32_t row, std::int32_t col) {
    // Needed because moveSelection clamps its arguments: without this check, row 99 of a 10-row
    // grid would quietly select row 10.
    cell(row, col);  // raises for a cell outside the grid
    moveSelection(row, col);
}

void Grid::setHeaderVisible(bool visible) {
    headerVisible_ = visible;
    changed();
}

void Grid::setBackColor(std::int32_t color) {
    colors_.back = static_cast<OLE_COLOR>(color);
    changed();
}
void Grid::setForeColor(std::int32_t color) {
    colors_.fore = static_cast<OLE_COLOR>(color);
    changed();
}
void Grid::setGridLineColor(std::int32_t color) {
    colors_.gridLine = static_cast<OLE_COLOR>(color);
    changed();
}
void Grid::setHighlightBackColor(std::int32_t color) {
    colors_.highlightBack = static_cast<OLE_COLOR>(color);
    changed();
}
void Grid::setHighlightForeColor(std::int32_t color) {
    colors_.highlightFore = static_cast<OLE_COLOR>(color);
    changed();
}

// Out-of-range numbers are clamped and raise nothing, so 0 shows the grid from row 1. The
// selection does not move.
void Grid::setTopRow(std::int32_t row) {
    scrollTo(row);
    changed();
}

// ---- Geometry -----------------------------------------------------------------------------------

int Grid::rowHeight() const {
    // "Ag" has both a tall letter and one that reaches below the baseline, so its height stands
    // for a full line of text. A text height of 13 gives max(18, 17) = 18, one of 20 gives 24.
    const int text = drawing::measureText("Ag", Font()->hFont(), DT_SINGLELINE, 32767).cy;
    return std::max(kMinimumRowHeight, text + 4);
}

int Grid::headerHeight() const { return headerVisible_ ? rowHeight() : 0; }

int Grid::visibleRows() const {
    if (hWnd() == nullptr) return 0;
    RECT client{};
    GetClientRect(hWnd(), &client);
    // One pixel goes to the top border. A client height of 200 with an 18-pixel header and
    // 18-pixel rows gives (200 - 1 - 18) / 18 = 10. The lower limit of 1 keeps paging moving in a
    // window too low for a whole row.
    return std::max(1, (client.bottom - 1 - headerHeight()) / rowHeight());
}

// Fixed columns are summed first, then what remains is split evenly among the filling ones. The
// result has one entry per column in the order of columns_, which painting and cellRect index by
// column.
std::vector<int> Grid::columnWidths() const {
    std::vector<int> widths;
    RECT client{};
    if (hWnd() != nullptr) GetClientRect(hWnd(), &client);
    int fixed = 0, filling = 0;
    for (const Column& c : columns_) {
        if (c.width >= 0) fixed += c.width;
        else ++filling;
    }
    // The 1 is the left border. In a client 301 wide with 100 fixed and two filling columns, rest
    // is 200 and each gets 100. When the fixed columns need more than there is, the filling ones
    // shrink to 0.
    const int rest = std::max(0, client.right - 1 - fixed);
    for (const Column& c : columns_) {
        // The division drops the remainder, so a few pixels at the right edge can stay uncovered.
        if (c.width >= 0) widths.push_back(c.width);
        else widths.push_back(filling > 0 ? rest / filling : 0);
    }
    return widths;
}

RECT Grid::cellRect(std::int32_t row, std::int32_t col) const {
    // The row is tested against the visible span and not against RowCount(), so a caller has to
    // stop at the last row itself, as the mouse and paint loops do.
    if (row < topRow_ || row >= topRow_ + visibleRows() || col < 1 || col > ColCount()) return RECT{};
    const std::vector<int> widths = columnWidths();
    int left = 1;
    for (std::int32_t c = 1; c < col; ++c) left += widths[static_cast<std::size_t>(c - 1)];
    // With header and rows 18 high and topRow_ 4, row 6 starts at 1 + 18 + 2 * 18 = 55. The result
    // moves with every scroll and must not be kept.
    const int top = 1 + headerHeight() + (row - topRow_) * rowHeight();
    return RECT{left, top, left + widths[static_cast<std::size_t>(col - 1)], top + rowHeight()};
}

// ---- Scrolling ----------------------------------------------------------------------------------

void Grid::scrollTo(std::int32_t topRow) {
    // The highest top row that still fills the face: 50 rows with 10 visible give 41. When all
    // rows fit, the maximum with 1 keeps the clamp's bounds in order.
    const std::int32_t last = std::max<std::int32_t>(1, RowCount() - visibleRows() + 1);
    // Sets the number and no more; the caller has to follow with changed() to move the scroll bar
    // and repaint.
    topRow_ = std::clamp<std::int32_t>(topRow, 1, last);
}

void Grid::ensureVisible(std::int32_t row) {
    if (row < 1) return;
    // Scrolls as little as possible: a row above the face becomes the first one shown, a row below
    // it the last. With 10 visible rows from row 1, going to row 15 makes row 6 the top.
    if (row < topRow_) scrollTo(row);
    else if (row >= topRow_ + visibleRows()) scrollTo(row - visibleRows() + 1);
}

void Grid::updateScrollBar() {
    if (hWnd() == nullptr) return;
    // Depends on the height alone, and a vertical bar takes away width, so showing or hiding the
    // bar cannot reverse this answer.
    const bool needed = RowCount() > visibleRows();
    const LONG_PTR style = GetWindowLongPtrW(hWnd(), GWL_STYLE);
    const bool shown = (style & WS_VSCROLL) != 0;
    if (needed != shown) {
        SetWindowLongPtrW(hWnd(), GWL_STYLE, needed ? style | WS_VSCROLL : style & ~static_cast<LONG_PTR>(WS_VSCROLL));
        // Windows caches the frame, so a changed style bit takes effect only after
        // SWP_FRAMECHANGED has the frame worked out anew. The other flags keep position, size and
        // order as they are.
        SetWindowPos(hWnd(), nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
    }
    // A taller window or fewer rows can leave topRow_ past the last useful position. It has to be
    // corrected before it is handed over as nPos, and also when no bar is needed.
    scrollTo(topRow_);
    if (!needed) return;
    SCROLLINFO info;
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    info.nMin = 1;
    // Windows lets the thumb go up to nMax - nPage + 1, the same limit scrollTo works out. With
    // nMin at 1 a thumb position is directly a row number.
    info.nMax = RowCount();
    info.nPage = static_cast<UINT>(visibleRows());
    info.nPos = topRow_;
    SetScrollInfo(hWnd(), SB_VERT, &info, TRUE);
}

// ---- Selection and edit requests ----------------------------------------------------------------

void Grid::moveSelection(std::int32_t row, std::int32_t col) {
    if (RowCount() == 0 || ColCount() == 0) return;
    // Clamping lets the keyboard code pass row - 1 or row + visibleRows() without checks of its
    // own; a step past an edge ends on the edge.
    row = std::clamp<std::int32_t>(row, 1, RowCount());
    col = std::clamp<std::int32_t>(col, 1, ColCount());
    ensureVisible(row);
    if (row == selectedRow_ && col == selectedCol_) {
        // The same cell raises no event, but ensureVisible may have scrolled it back into view, so
        // a repaint is still due.
        changed();
        return;
    }
    selectedRow_ = row;
    selectedCol_ = col;
    changed();
    // Raised last, when selection, scroll position and scroll bar are already up to date, so a
    // handler that reads SelectedRow sees the new cell and may change the grid itself.
    RaiseEvent(GridSelectionChange, forms::ByVal(row), forms::ByVal(col));
}

void Grid::requestEdit(std::int16_t keyAscii) {
    // Reads the selection afresh, so when a SelectionChange handler has cleared the rows during a
    // click, no request goes out for a cell that is gone.
    if (selectedRow_ < 1 || selectedCol_ < 1) return;
    bool cancel = false;
    RaiseEvent(GridRequestEdit, forms::ByVal(selectedRow_), forms::ByVal(selectedCol_), forms::ByVal(keyAscii), cancel);
}

// ---- Input --------------------------------------------------------------------------------------

void Grid::UserControl_MouseDown(std::int16_t Button, std::int16_t, float X, float Y) {
    if (Button != forms::vbLeftButton) return;
    const POINT point{static_cast<int>(X), static_cast<int>(Y)};
    for (std::int32_t row = topRow_; row <= RowCount() && row < topRow_ + visibleRows(); ++row)
        for (std::int32_t col = 1; col <= ColCount(); ++col) {
            const RECT r = cellRect(row, col);
            // Right and bottom edges are exclusive, so a pixel on the line between two cells
            // belongs to one of them. A press on the header or on blank space matches nothing and
            // leaves the selection alone.
            if (point.x >= r.left && point.x < r.right && point.y >= r.top && point.y < r.bottom) {
                moveSelection(row, col);
                // The order is part of the behaviour: SelectionChange comes first, then
                // RequestEdit for the newly selected cell.
                requestEdit(0);
                return;
            }
        }
}

// The second press of a double click comes as this event alone: it asks for the cell again.
void Grid::UserControl_DblClick() { requestEdit(0); }

void Grid::UserControl_KeyDown(std::int16_t& KeyCode, std::int16_t) {
    // With nothing selected the row counts as 0, so Down leads to row 1; the column starts at 1.
    const std::int32_t row = selectedRow_ > 0 ? selectedRow_ : 0;
    const std::int32_t col = selectedCol_ > 0 ? selectedCol_ : 1;
    switch (static_cast<UINT>(KeyCode)) {
        case VK_UP: moveSelection(row - 1, col); break;
        case VK_DOWN: moveSelection(row + 1, col); break;
        case VK_PRIOR: moveSelection(row - visibleRows(), col); break;
        case VK_NEXT: moveSelection(row + visibleRows(), col); break;
        case VK_HOME: moveSelection(1, col); break;
        case VK_END: moveSelection(RowCount(), col); break;
        // Left and Right keep the row, so with no selection it is raised from 0 to 1 here. At the
        // first or last column the clamp holds the selection in place.
        case VK_LEFT: moveSelection(std::max(row, 1), col - 1); break;
        case VK_RIGHT: moveSelection(std::max(row, 1), col + 1); break;
        default: return;
    }
}

void Grid::UserControl_KeyPress(std::int16_t& KeyAscii) {
    // Codes below 32 are control characters such as Enter, Escape and Backspace, which start no
    // edit. Space is 32 and does.
    if (KeyAscii >= 32) requestEdit(KeyAscii);
}

// Inside a dialog the arrow keys would otherwise move the focus between controls and not reach
// UserControl_KeyDown.
LRESULT Grid::dialogCode() const { return DLGC_WANTARROWS | DLGC_WANTCHARS; }

LRESULT Grid::handleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_VSCROLL: {
            switch (LOWORD(wParam)) {
                case SB_LINEUP: scrollTo(topRow_ - 1); break;
                case SB_LINEDOWN: scrollTo(topRow_ + 1); break;
                case SB_PAGEUP: scrollTo(topRow_ - visibleRows()); break;
                case SB_PAGEDOWN: scrollTo(topRow_ + visibleRows()); break;
                case SB_TOP: scrollTo(1); break;
                case SB_BOTTOM: scrollTo(RowCount()); break;
                case SB_THUMBPOSITION:
                case SB_THUMBTRACK: scrollTo(static_cast<std::int16_t>(HIWORD(wParam))); break;
                // Other codes, such as the end of a scroll, change nothing and need no repaint.
                default: return 0;
            }
            changed();
            return 0;
        }
        case WM_MOUSEWHEEL: {
            const int notches = GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA;
            // Turning the wheel away from the user gives a positive delta and scrolls up. A delta
            // of -240 is -2 notches and moves the top row down by 6; the selection stays where it
            // is.
            scrollTo(topRow_ - notches * kWheelRows);
            changed();
            return 0;
        }
        default: return UserControlObject::handleMessage(message, wParam, lParam);
    }
}

// ---- Life and saved settings --------------------------------------------------------------------

void Grid::UserControl_Initialize() { setScaleMode(forms::vbPixels); }

void Grid::UserControl_InitProperties() { setFont(Ambient().Font()); }

void Grid::UserControl_ReadProperties(PropertyBag& PropBag) {
    const Variant font = PropBag.ReadProperty("Font", Variant(Ref<IDispatch>(Ambient().Font())));
    // A saved value that is not a font is passed over and the current font stays.
    if (Ref<IFontDisp> f = font.toUnknown().query<IFontDisp>()) setFont(f);
    headerVisible_ = PropBag.ReadProperty("HeaderVisible", Variant(true)).toBool();
    // The defaults here must equal those in UserControl_WriteProperties, or a colour left at its
    // default would come back changed.
    colors_.back = static_cast<OLE_COLOR>(PropBag.ReadProperty("BackColor", Variant(std::int32_t{0xFFFFFF})).toLong());
    colors_.fore = static_cast<OLE_COLOR>(PropBag.ReadProperty("ForeColor", Variant(std::int32_t{0})).toLong());
    colors_.gridLine =
        static_cast<OLE_COLOR>(PropBag.ReadProperty("GridLineColor", Variant(std::int32_t{0xE0E0E0})).toLong());
    colors_.highlightBack =
        static_cast<OLE_COLOR>(PropBag.ReadProperty("HighlightBackColor", Variant(std::int32_t{0xE3D8CC})).toLong());
    colors_.highlightFore =
        static_cast<OLE_COLOR>(PropBag.ReadProperty("HighlightForeColor", Variant(std::int32_t{0x404040})).toLong());
}

void Grid::UserControl_WriteProperties(PropertyBag& PropBag) {
    PropBag.WriteProperty("Font", Variant(Ref<IDispatch>(Font())));
    PropBag.WriteProperty("HeaderVisible", Variant(headerVisible_), Variant(true));
    PropBag.WriteProperty("BackColor", Variant(static_cast<std::int32_t>(colors_.back)), Variant(std::int32_t{0xFFFFFF}));
    PropBag.WriteProperty("ForeColor", Variant(static_cast<std::int32_t>(colors_.fore)), Variant(std::int32_t{0}));
    PropBag.WriteProperty("GridLineColor", Variant(static_cast<std::int32_t>(colors_.gridLine)),
                          Variant(std::int32_t{0xE0E0E0}));
    PropBag.WriteProperty("HighlightBackColor", Variant(static_cast<std::int32_t>(colors_.highlightBack)),
                          Variant(std::int32_t{0xE3D8CC}));
    PropBag.WriteProperty("HighlightForeColor", Variant(static_cast<std::int32_t>(colors_.highlightFore)),
                          Variant(std::int32_t{0x404040}));
}

void Grid::UserControl_Resize() {
    updateScrollBar();
    // Resizing repaints even while redraw is off, since filling columns take new widths from the
    // client area.
    if (hWnd() != nullptr) InvalidateRect(hWnd(), nullptr, FALSE);
}

// ---- Drawing ------------------------------------------------------------------------------------

void Grid::UserControl_Paint() {
    HDC dc = hDC();
    if (dc == nullptr) return;
    RECT client{};
    GetClientRect(hWnd(), &client);
    const COLORREF back = forms::resolveColor(colors_.back);
    const COLORREF gridLine = forms::resolveColor(colors_.gridLine);
    drawing::fillRect(dc, client, back);
    HFONT font = Font()->hFont();
    const std::vector<int> widths = columnWidths();
    const int height = rowHeight();

    // Header row.
    if (headerVisible_) {
        int left = 1;
        for (std::size_t c = 0; c < columns_.size(); ++c) {
            const RECT r{left, 1, left + widths[c], 1 + height};
            drawing::fillRect(dc, r, kHeaderFace);
            // One pixel out to the left and top, so neighbouring frames overlap and share a single
            // grid line.
            drawing::frameRect(dc, RECT{r.left - 1, r.top - 1, r.right, r.bottom}, gridLine);
            drawing::drawText(dc, columns_[c].header, RECT{r.left + kCellPadding, r.top, r.right - kCellPadding, r.bottom},
                              DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX, font,
                              forms::resolveColor(colors_.fore));
            left += widths[c];
        }
    }

    // Rows.
    const std::int32_t last = std::min<std::int32_t>(RowCount(), topRow_ + visibleRows() - 1);
    for (std::int32_t row = topRow_; row <= last; ++row) {
        const bool selected = row == selectedRow_;
        for (std::int32_t col = 1; col <= ColCount(); ++col) {
            const Cell& c = cell(row, col);
            const RECT r = cellRect(row, col);
            // The highlight covers the whole selected row and wins over a cell's own colour.
            const COLORREF face = selected ? forms::resolveColor(colors_.highlightBack)
                                  : c.backColor >= 0 ? static_cast<COLORREF>(c.backColor)
                                                     : back;
            drawing::fillRect(dc, r, face);
            drawing::frameRect(dc, RECT{r.left - 1, r.top - 1, r.right, r.bottom}, gridLine);
            int textLeft = r.left + kCellPadding;
            if (c.icon >= 0 && images_ != nullptr) {
                int cx = 0, cy = 0;
                ImageList_GetIconSize(images_, &cx, &cy);
                // Centres the icon: in an 18-pixel row a 16-pixel icon starts 1 pixel down, and
                // its text starts 20 pixels from the cell's left edge.
                ImageList_Draw(images_, c.icon, dc, r.left + 2, r.top + (r.bottom - r.top - cy) / 2, ILD_TRANSPARENT);
                textLeft = r.left + 2 + cx + 2;
            }
            // DT_NOPREFIX shows an ampersand in the data as it is and not as an underline.
            const UINT format = static_cast<UINT>(CellTextFormat(row, col)) | DT_NOPREFIX;
            const COLORREF ink = selected ? forms::resolveColor(colors_.highlightFore) : forms::resolveColor(colors_.fore);
            drawing::drawText(dc, c.text, RECT{textLeft, r.top, r.right - kCellPadding, r.bottom}, format, font, ink);
        }
    }
    // Drawn last, because the frames of the first column and top row reach into the border's
    // pixels.
    drawing::frameRect(dc, client, kBorder);
}

}  // namespace platform
