// The grid (class "GridLib.Grid"), our own: a user control that shows rows of cells under keyed
// columns, one row selected, with icons from an image list and per-cell colours.
//
// What a form asks of it (the search dialog's device list): columns added with a key, a width in
// pixels and a header text (a column added without a width fills what the others leave); rows
// appended, removed by number (from 1) or all at once while the columns stay; each cell's text,
// icon (an index into the attached image list, -1 none), background colour (-1: the grid's) and
// text format (DT_ flags: DT_LEFT | DT_VCENTER | DT_SINGLELINE unless set); the selected row and
// column; selecting a cell; the redraw switch; and two events:
//
//   RequestEdit(Row, Col, KeyAscii, Cancel)  the operator wants to change a cell: a left click
//                                            on it, also the second of a double click
//                                            (KeyAscii 0), Space or a typed character on
//                                            the selected cell; a handler that sets Cancel keeps
//                                            the cell as it is (the grid edits nothing itself)
//   SelectionChange(Row, Col)                another cell became the selected one, by the
//                                            pointer, the keyboard or SelectCell
//
// Look: a white face with a single-line border, optional header row, grid lines between rows
// and columns, the selected row in the highlight colours; the rows scroll with a vertical
// scroll bar (shown when they do not fit), the wheel and the keys Up, Down, Page Up, Page Down,
// Home and End, which move the selection. Members are called late-bound by the dispatch ids
// below (gridid). User-interface thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/ConnectionPoint.h"
#include "platform/com/DispatchTable.h"
#include "platform/forms/UserControl.h"

namespace platform {

inline constexpr std::string_view kGridProgId = "GridLib.Grid";

namespace gridid {
inline constexpr DISPID Redraw = 1;           // Boolean
inline constexpr DISPID ImageList = 2;        // 32-bit image list handle (imageListNumber)
inline constexpr DISPID AddColumn = 3;        // (key, width in pixels [-1: the rest], header) -> column
inline constexpr DISPID ColCount = 4;
inline constexpr DISPID ColKey = 5;           // (col)
inline constexpr DISPID ColWidth = 6;         // (col), pixels
inline constexpr DISPID ColHeader = 7;        // (col)
inline constexpr DISPID AddRow = 8;           // () -> the new row's number (the row count)
inline constexpr DISPID RemoveRow = 9;        // (row)
inline constexpr DISPID Clear = 10;           // every row goes, the columns stay
inline constexpr DISPID RowCount = 11;
inline constexpr DISPID CellText = 12;        // (row, col)
inline constexpr DISPID CellIcon = 13;        // (row, col): image index, -1 none
inline constexpr DISPID CellBackColor = 14;   // (row, col): COLORREF, -1 the grid's
inline constexpr DISPID CellTextFormat = 15;  // (row, col): DT_ flags
inline constexpr DISPID SelectedRow = 16;     // 0 when no row is selected
inline constexpr DISPID SelectedCol = 17;
inline constexpr DISPID SelectCell = 18;      // (row, col)
inline constexpr DISPID HeaderVisible = 19;   // Boolean
inline constexpr DISPID BackColor = 20;       // OLE colours of the face, text, grid lines and selection
inline constexpr DISPID ForeColor = 21;
inline constexpr DISPID GridLineColor = 22;
inline constexpr DISPID HighlightBackColor = 23;
inline constexpr DISPID HighlightForeColor = 24;
inline constexpr DISPID TopRow = 25;          // the first row shown (scrolling)
}  // namespace gridid

// The event interface.
struct __Grid {
    static constexpr IID iid = "{6F2B9A10-3C4D-4E5F-8A71-9B0C1D2E3F41}"_guid;
};
enum GridEvent : DISPID { GridRequestEdit = 1, GridSelectionChange = 2 };

class _Grid : public IDispatch {
public:
    static constexpr IID iid = "{6F2B9A10-3C4D-4E5F-8A71-9B0C1D2E3F40}"_guid;
    using Base = IDispatch;
};

class Grid final : public forms::UserControlObject<Grid, _Grid, EventSource<__Grid::iid>> {
public:
    static const DispatchTable<Grid>& dispatchTable();

    Grid();

    // ---- _Grid ----
    bool Redraw() const { return redraw_; }
    void setRedraw(bool redraw);
    std::int32_t ImageList() const;
    void setImageList(std::int32_t handle);
    std::int32_t AddColumn(const std::string& key, std::optional<std::int32_t> width, std::optional<std::string> header);
    std::int32_t ColCount() const { return static_cast<std::int32_t>(columns_.size()); }
    std::string ColKey(std::int32_t col) const;
    std::int32_t ColWidth(std::int32_t col) const;
    void setColWidth(std::int32_t col, std::int32_t width);
    std::string ColHeader(std::int32_t col) const;
    void setColHeader(std::int32_t col, std::string header);
    std::int32_t AddRow();
    void RemoveRow(std::int32_t row);
    void Clear();
    std::int32_t RowCount() const { return static_cast<std::int32_t>(rows_.size()); }
    std::string CellText(std::int32_t row, std::int32_t col) const;
    void setCellText(std::int32_t row, std::int32_t col, std::string text);
    std::int32_t CellIcon(std::int32_t row, std::int32_t col) const;
    void setCellIcon(std::int32_t row, std::int32_t col, std::int32_t icon);
    std::int32_t CellBackColor(std::int32_t row, std::int32_t col) const;
    void setCellBackColor(std::int32_t row, std::int32_t col, std::int32_t color);
    std::int32_t CellTextFormat(std::int32_t row, std::int32_t col) const;
    void setCellTextFormat(std::int32_t row, std::int32_t col, std::int32_t format);
    std::int32_t SelectedRow() const { return selectedRow_; }
    std::int32_t SelectedCol() const { return selectedCol_; }
    // Selects the cell and raises SelectionChange when the selection moved; raises 9 for a cell
    // outside the grid.
    void SelectCell(std::int32_t row, std::int32_t col);
    bool HeaderVisible() const { return headerVisible_; }
    void setHeaderVisible(bool visible);
    std::int32_t BackColor() const { return static_cast<std::int32_t>(colors_.back); }
    void setBackColor(std::int32_t color);
    std::int32_t ForeColor() const { return static_cast<std::int32_t>(colors_.fore); }
    void setForeColor(std::int32_t color);
    std::int32_t GridLineColor() const { return static_cast<std::int32_t>(colors_.gridLine); }
    void setGridLineColor(std::int32_t color);
    std::int32_t HighlightBackColor() const { return static_cast<std::int32_t>(colors_.highlightBack); }
    void setHighlightBackColor(std::int32_t color);
    std::int32_t HighlightForeColor() const { return static_cast<std::int32_t>(colors_.highlightFore); }
    void setHighlightForeColor(std::int32_t color);
    std::int32_t TopRow() const { return topRow_; }
    void setTopRow(std::int32_t row);

    // ---- Geometry, for tests and the pointer (client pixels) ----
    // The cell's rectangle; empty when the cell is scrolled out of view.
    RECT cellRect(std::int32_t row, std::int32_t col) const;
    int rowHeight() const;
    // How many rows the face shows whole.
    int visibleRows() const;

protected:
    void UserControl_Initialize() override;
    void UserControl_InitProperties() override;
    void UserControl_ReadProperties(PropertyBag& PropBag) override;
    void UserControl_WriteProperties(PropertyBag& PropBag) override;
    void UserControl_Paint() override;
    void UserControl_Resize() override;
    void UserControl_MouseDown(std::int16_t Button, std::int16_t Shift, float X, float Y) override;
    void UserControl_DblClick() override;
    void UserControl_KeyDown(std::int16_t& KeyCode, std::int16_t Shift) override;
    void UserControl_KeyPress(std::int16_t& KeyAscii) override;
    LRESULT dialogCode() const override;
    LRESULT handleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    struct Column {
        std::string key;
        std::int32_t width = -1;  // pixels; -1: what the other columns leave
        std::string header;
    };
    struct Cell {
        std::string text;
        std::int32_t icon = -1;
        std::int32_t backColor = -1;
        std::int32_t format = -1;  // -1: left, centred vertically, one line
    };
    struct Colors {
        OLE_COLOR back = 0xFFFFFF;
        OLE_COLOR fore = 0x000000;
        OLE_COLOR gridLine = 0xE0E0E0;
        OLE_COLOR highlightBack = 0xE3D8CC;
        OLE_COLOR highlightFore = 0x404040;
    };

    const Cell& cell(std::int32_t row, std::int32_t col) const;
    Cell& cell(std::int32_t row, std::int32_t col);
    void checkColumn(std::int32_t col) const;
    std::vector<int> columnWidths() const;
    int headerHeight() const;
    void changed();
    void updateScrollBar();
    void scrollTo(std::int32_t topRow);
    void ensureVisible(std::int32_t row);
    // Moves the selection (from the pointer or the keyboard) and raises SelectionChange.
    void moveSelection(std::int32_t row, std::int32_t col);
    void requestEdit(std::int16_t keyAscii);

    std::vector<Column> columns_;
    std::vector<std::vector<Cell>> rows_;
    HIMAGELIST images_ = nullptr;
    bool redraw_ = true;
    bool headerVisible_ = true;
    Colors colors_;
    std::int32_t selectedRow_ = 0;
    std::int32_t selectedCol_ = 0;
    std::int32_t topRow_ = 1;
};

}  // namespace platform
