// The grid GridLib.Grid, the image-list control ImlLib.ImageList and the time picker
// MSComCtl2.DTPicker on a form, driven as the search dialog drives them and as an operator does:
// columns and rows, cell texts, icons and colours, selection and edit requests by pointer and
// keys, scrolling; keyed images from saved settings; a time of day shown, stepped and typed.
#include <gtest/gtest.h>

#include <vector>

#include "platform/controls/Grid.h"
#include "platform/controls/ImageListControl.h"
#include "platform/controls/TimePicker.h"
#include "platform/display/TestDriver.h"
#include "platform/forms/Form.h"
#include "platform/forms/HostedControl.h"
#include "platform/forms/tests/FormsTestSupport.h"
#include "platform/gdi/ImageList.h"
#include "platform/runtime/OleDate.h"
#include "platform/runtime/VbError.h"
#include "platform/runtime/tests/TempFolder.h"
#include "platform/win/Input.h"
#include "platform/win/ScrollBar.h"
#include "platform/win/Window.h"
#include "platform/win/WindowPosition.h"

namespace platform {
namespace {

namespace driver = platform::display;
using formstest::FormsTest;
using formstest::middleOf;
using forms::HostedControl;

// Each call of the returned factory makes a new T and hands it over as an unknown pointer. T is
// named only here, so it has to be the type the fixture later casts that control to.
template <class T>
HostedControl::Factory factoryOf() {
    return HostedControl::Factory([] { return unknownOf(makeObject<T>()); });
}

// The name frmControls is the one the fixture registers its design under. The form is constructed
// as a fixture member, before the design is registered, and Show comes only after that.
class ControlsForm : public forms::Form {
public:
    ControlsForm() : Form("frmControls") {}
    HostedControl grdList{*this, "grdList", std::string(kGridProgId), factoryOf<Grid>()};
    HostedControl ilsIcons{*this, "ilsIcons", std::string(kImageListProgId), factoryOf<ImageListControl>()};
    HostedControl dtpTime{*this, "dtpTime", std::string(kTimePickerProgId), factoryOf<TimePicker>()};
};

class SearchControlsTest : public FormsTest {
protected:
    SearchControlsTest() {
        // The image list holds a red image keyed "UNCHECK" and a blue one keyed "CHECK".
        design("frmControls", testing::readFile(std::string(LANTRIX_TEST_DATA) + "/frmControls.json"));
        form.Show();
        pumpUntilIdle();
        // Redraw is off while the columns go in and has to be turned on again before anything is
        // rendered. The columns count from 1: SELECT is 1, IP is 2 and NAME is 3.
        grid().setRedraw(false);
        grid().AddColumn("SELECT", 20, std::string());
        grid().AddColumn("IP", 100, std::string("IP"));
        // Without a width, the column reports -1 from ColWidth.
        grid().AddColumn("NAME", std::nullopt, std::string("Name"));
        grid().setRedraw(true);
        grid().setImageList(ils().hImageList());
        // The handlers are attached after the setup, so the log holds only what a test itself
        // causes. Arguments 0 and 1 are the row and the column.
        form.grdList.on(GridSelectionChange, [this](std::span<Variant> a) {
            events.push_back("select " + std::to_string(a[0].toLong()) + "," + std::to_string(a[1].toLong()));
        });
        // Argument 2 is the key that asked for the edit: 0 for a pointer click, 32 for the space
        // bar. Argument 3 is written through the span, so the answer goes into the event's own
        // argument.
        form.grdList.on(GridRequestEdit, [this](std::span<Variant> a) {
            events.push_back("edit " + std::to_string(a[0].toLong()) + "," + std::to_string(a[1].toLong()) + " key " +
                             std::to_string(a[2].toInteger()));
            a[3] = Variant(true);
        });
    }
    ~SearchControlsTest() override {
        if (form.isLoaded()) form.Unload();
    }

    // These casts are unchecked. They hold because each member's factory makes exactly this type,
    // so changing a factory above means changing its cast here.
    Grid& grid() { return static_cast<Grid&>(form.grdList.control()); }
    ImageListControl& ils() { return static_cast<ImageListControl&>(form.ilsIcons.control()); }
    TimePicker& picker() { return static_cast<TimePicker&>(form.dtpTime.control()); }

    // Fills columns 2 and 3 and leaves the SELECT column without text. The texts count from 1 on
    // every call, whatever row AddRow returns, so they match the row numbers only in a grid that
    // was empty.
    void addRows(int count) {
        for (int i = 1; i <= count; ++i) {
            const std::int32_t row = grid().AddRow();
            grid().setCellText(row, 2, "10.0.0." + std::to_string(i));
            grid().setCellText(row, 3, "Device " + std::to_string(i));
        }
    }

    ControlsForm form;
    std::vector<std::string> events;
};

TEST_F(SearchControlsTest, TheGridKeepsColumnsRowsAndCells) {
    EXPECT_EQ(grid().ColCount(), 3);
    EXPECT_EQ(grid().ColKey(1), "SELECT");
    EXPECT_EQ(grid().ColWidth(3), -1) << "the last column takes what the others leave";
    addRows(3);
    EXPECT_EQ(grid().RowCount(), 3);
    EXPECT_EQ(grid().CellText(2, 3), "Device 2");
    grid().RemoveRow(2);
    EXPECT_EQ(grid().CellText(2, 3), "Device 3") << "later rows move up";
    grid().Clear();
    EXPECT_EQ(grid().RowCount(), 0);
    EXPECT_EQ(grid().ColCount(), 3) << "the columns stay";

    // Cells outside the grid are refused as out of range, late-bound as well.
    for (auto [row, col] : {std::pair{1, 1}, std::pair{0, 1}}) {
        try {
            // After Clear, row 1 is out of range although column 1 still exists; row 0 is below
            // the first row at any time.
            getProperty(form.grdList.object(), gridid::CellText, {Variant(row), Variant(col)});
            ADD_FAILURE() << row << "," << col;
        } catch (const VbError& error) {
            EXPECT_EQ(error.number(), vberr::SubscriptOutOfRange);
        }
    }
}

TEST_F(SearchControlsTest, ACellShowsItsIconItsColourAndTheSelection) {
    addRows(2);
    // Rows and columns count from 1, but the icon counts from 0, so 0 is the red image.
    grid().setCellIcon(1, 1, 0);
    grid().setCellBackColor(2, 3, RGB(248, 210, 200));
    pumpUntilIdle();
    driver::WindowPicture picture = driver::renderWindow(form.grdList.hWnd());
    const RECT icon = grid().cellRect(1, 1);
    EXPECT_EQ(picture.at(icon.left + 5, (icon.top + icon.bottom) / 2), RGB(255, 0, 0)) << "image 0 of the list";
    const RECT coloured = grid().cellRect(2, 3);
    // The pixel lies 3 in from the right edge and 2 below the top, where the background is
    // expected and not the text Device 2.
    EXPECT_EQ(picture.at(coloured.right - 3, coloured.top + 2), RGB(248, 210, 200));

    grid().SelectCell(2, 3);
    picture = driver::renderWindow(form.grdList.hWnd());
    // The same pixel as before, so the highlight must replace the cell's own colour.
    EXPECT_EQ(picture.at(coloured.right - 3, coloured.top + 2), RGB(0xCC, 0xD8, 0xE3)) << "the highlight colour";
    EXPECT_EQ(events, std::vector<std::string>{"select 2,3"});
}

TEST_F(SearchControlsTest, TheOperatorSelectsAndAsksToEditByPointerAndKeys) {
    addRows(3);
    driver::click(form.grdList.hWnd(), middleOf(grid().cellRect(2, 1)));
    EXPECT_EQ(events, (std::vector<std::string>{"select 2,1", "edit 2,1 key 0"}));
    events.clear();
    // One millisecond past the double-click time makes the next click a single one. The click
    // after that follows without an advance and so counts as quick.
    VirtualClock::advance(std::chrono::milliseconds(GetDoubleClickTime() + 1));
    driver::click(form.grdList.hWnd(), middleOf(grid().cellRect(2, 1)));
    EXPECT_EQ(events, std::vector<std::string>{"edit 2,1 key 0"}) << "the same cell: no selection change";
    events.clear();
    driver::click(form.grdList.hWnd(), middleOf(grid().cellRect(2, 1)));
    EXPECT_EQ(events, std::vector<std::string>{"edit 2,1 key 0"}) << "a quick second click asks again";
    events.clear();
    driver::pressKey(VK_DOWN);
    driver::pressKey(VK_SPACE);
    driver::pressKey(VK_HOME);
    // Down only selects; the space bar, code 32, asks to edit without a new selection.
    EXPECT_EQ(events, (std::vector<std::string>{"select 3,1", "edit 3,1 key 32", "select 1,1"}));
    EXPECT_EQ(grid().SelectedRow(), 1);
}

TEST_F(SearchControlsTest, RowsThatDoNotFitScroll) {
    addRows(30);
    pumpUntilIdle();
    ASSERT_LT(grid().visibleRows(), 30);
    EXPECT_NE(GetWindowLongPtrW(form.grdList.hWnd(), GWL_STYLE) & WS_VSCROLL, 0) << "a scroll bar shows";
    grid().SelectCell(30, 2);
    // With 10 visible rows, for example, the top row would be 21, showing rows 21 to 30. The wheel
    // notch below would then take it to 18.
    EXPECT_EQ(grid().TopRow(), 30 - grid().visibleRows() + 1) << "the selected row is brought into view";
    form.grdList.SetFocus();
    driver::moveMouse(form.grdList.hWnd(), middleOf(grid().cellRect(grid().TopRow(), 2)));
    driver::turnWheel(WHEEL_DELTA);
    EXPECT_EQ(grid().TopRow(), 30 - grid().visibleRows() + 1 - 3);
    grid().Clear();
    pumpUntilIdle();
    EXPECT_EQ(GetWindowLongPtrW(form.grdList.hWnd(), GWL_STYLE) & WS_VSCROLL, 0);
}

TEST_F(SearchControlsTest, TheImageListKeepsItsKeyedImages) {
    EXPECT_EQ(ils().Count(), 2);
    // Keys give indexes from 1, with 0 for an unknown key, so CHECK is 2 here but would be icon 1
    // in a cell.
    EXPECT_EQ(ils().IndexOfKey("CHECK"), 2);
    EXPECT_EQ(ils().IndexOfKey("NONE"), 0);
    EXPECT_EQ(ImageList_GetImageCount(imageListFromNumber(ils().hImageList())), 2);
    int cx = 0, cy = 0;
    ImageList_GetIconSize(imageListFromNumber(ils().hImageList()), &cx, &cy);
    EXPECT_EQ(cx, 16);
    EXPECT_FALSE(IsWindowVisible(form.ilsIcons.hWnd())) << "nothing to see at run time";
    try {
        ils().Add({}, std::string("EMPTY"));
        ADD_FAILURE() << "an empty picture";
    } catch (const VbError& error) {
        EXPECT_EQ(error.number(), 481);
    }
}

TEST_F(SearchControlsTest, TheTimePickerShowsStepsAndTakesTypedTimes) {
    int changes = 0;
    form.dtpTime.on(DTPickerChange, [&](auto) { ++changes; });
    letProperty(form.dtpTime.object(), dtpid::Value, Variant::date(TimeSerial(0, 0, 5)));
    EXPECT_EQ(picker().text(), "0:00:05");
    form.dtpTime.SetFocus();
    // Editing starts at the hours, so two steps right reach the seconds.
    driver::pressKey(VK_RIGHT);
    driver::pressKey(VK_RIGHT);
    driver::pressKey(VK_UP);
    EXPECT_EQ(picker().text(), "0:00:06");
    driver::pressKey(VK_LEFT);
    driver::typeText("45");
    EXPECT_EQ(picker().text(), "0:45:06");
    EXPECT_EQ(picker().currentField(), TimePicker::Seconds) << "two digits move on";
    // A second digit would make at least 70, past 59, so the 7 is complete at once as 07.
    driver::typeText("7");
    EXPECT_EQ(picker().text(), "0:45:07") << "no two-digit second starts with 7";
    // Two steps left reach the hours only if the 7 left the seconds current. Down then turns 0
    // into 23 and leaves the minutes alone.
    driver::pressKey(VK_LEFT);
    driver::pressKey(VK_LEFT);
    driver::pressKey(VK_DOWN);
    EXPECT_EQ(picker().text(), "23:45:07") << "hours wrap";
    EXPECT_EQ(getProperty(form.dtpTime.object(), dtpid::Value).toDate(), TimeSerial(23, 45, 7));
    // Up, 4, 5, 7 and Down are five keys that alter the time. The bound is a lower one, so a
    // change reported for setting Value passes too.
    EXPECT_GE(changes, 5);

    // The hours are still current, so one step up wraps 23 back to 0.
    driver::click(form.dtpTime.hWnd(), middleOf(picker().spinRect(true)));
    EXPECT_EQ(picker().text(), "0:45:07") << "the spin button steps the current field";

    // Outside the day of the zero date: refused.
    try {
        // The 0.5 alone would be noon; the whole 1 adds a day.
        letProperty(form.dtpTime.object(), dtpid::Value, Variant::date(1.5));
        ADD_FAILURE() << "a value with a date";
    } catch (const VbError& error) {
        EXPECT_EQ(error.number(), vberr::InvalidPropertyValue);
    }
}

}  // namespace
}  // namespace platform
