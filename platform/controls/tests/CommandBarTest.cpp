// The command bar: one button set and one bar set shared by every bar, buttons shown in the order
// added, the icon drawn from the image list by index, clicks that carry the button (never for a
// separator), the redraw switch, docking along the form's edges, and controls of the form that
// the design puts on a bar.
#include "platform/controls/CommandBar.h"

#include <gtest/gtest.h>

#include "platform/display/TestDriver.h"
#include "platform/forms/ControlArray.h"
#include "platform/forms/Form.h"
#include "platform/forms/Label.h"
#include "platform/forms/tests/FormsTestSupport.h"
#include "platform/gdi/ImageList.h"
#include "platform/runtime/VbError.h"
#include "platform/win/Painting.h"

namespace platform {
namespace {

namespace driver = platform::display;
using formstest::FormsTest;
using formstest::middleOf;

// Two bars docked to opposite edges: Align 1 keeps bar 0 at the top, Align 2 keeps bar 1 at the
// bottom. The label is nested in the Controls of bar 1, so its Left and Top count from that bar
// and not from the form.
constexpr const char* kDesign = R"({
  "Properties": {"Width": 6000, "Height": 3000, "BackColor": 12632256},
  "Controls": [
    {"Name": "cmdBar", "Index": 0, "Type": "CmdBarLib.CommandBar",
     "Properties": {"Left": 0, "Top": 0, "Width": 6000, "Height": 435, "Align": 1}},
    {"Name": "cmdBar", "Index": 1, "Type": "CmdBarLib.CommandBar",
     "Properties": {"Left": 0, "Top": 2000, "Width": 6000, "Height": 345, "Align": 2},
     "Controls": [{"Name": "lblCount", "Type": "Label", "Properties": {"Left": 900, "Top": 75, "Width": 1500, "Height": 195, "Caption": "5 s"}}]}
  ]})";

class BarForm : public forms::Form {
public:
    // The fixture passes the same form name to design(), and the member names below match the
    // control names in kDesign.
    BarForm() : Form("frmBars") {}
    forms::ControlArray<CommandBar> cmdBar{*this, "cmdBar"};
    forms::Label lblCount{*this, "lblCount"};
};

Ref<IDispatch> dispatchOf(const Variant& value) { return value.toDispatch(); }

// Adds a button to the shared set through `bar`.
Ref<IDispatch> addButton(CommandBar& bar, const std::string& key, std::int32_t icon, Variant caption,
                         std::int32_t style) {
    // The set is reached through one bar but belongs to all of them. Callers pass -1 as the icon
    // for a button without a picture, and Variant::missing() as the caption for one without text.
    Ref<IDispatch> buttons = dispatchOf(getProperty(bar.object(), cmdbar::Buttons));
    return dispatchOf(callMethod(*buttons, cmdbar::Add, {key, icon, std::move(caption), style, std::string(), 0, 2}));
}

// The key fills both arguments, so a test can look the bar up again by this one string.
Ref<IDispatch> addBar(CommandBar& bar, const std::string& key) {
    Ref<IDispatch> bars = dispatchOf(getProperty(bar.object(), cmdbar::Bars));
    return dispatchOf(callMethod(*bars, cmdbar::Add, {key, key}));
}

// Being in the shared button set does not put a button on a bar. This adds the same button object
// to the bar's own list, whose order is the order on screen.
void show(Ref<IDispatch> bar, Ref<IDispatch> button) {
    Ref<IDispatch> list = dispatchOf(getProperty(*bar, cmdbar::BarButtons));
    callMethod(*list, cmdbar::Add, {Variant(button)});
}

std::string keyOf(IDispatch& button) { return getProperty(button, cmdbar::Key).toString(); }

class CommandBarTest : public FormsTest {
protected:
    // The design has to be known before Show creates the controls from it, and the pump lets the
    // windows settle before a test measures or clicks them.
    CommandBarTest() {
        design("frmBars", kDesign);
        form.Show();
        platform::pumpUntilIdle();
        // One red 16 x 16 icon at index 0 of an image list.
        icons = ImageList_Create(16, 16, ILC_COLOR32 | ILC_MASK, 1, 1);
        HBITMAP red = CreateCompatibleBitmap(nullptr, 16, 16);
        HDC dc = CreateCompatibleDC(nullptr);
        const HBITMAP old = SelectObject(dc, red);
        RECT all{0, 0, 16, 16};
        HBRUSH brush = CreateSolidBrush(RGB(255, 0, 0));
        FillRect(dc, &all, brush);
        DeleteObject(brush);
        // The bitmap leaves the DC before the DC is deleted and before the image list reads it,
        // since GDI lets a bitmap be selected into only one DC at a time.
        SelectObject(dc, old);
        DeleteDC(dc);
        // The image list copies the pixels, so the bitmap can be deleted straight afterwards.
        ImageList_Add(icons, red, nullptr);
        DeleteObject(red);
    }
    // A test may have unloaded the form already, hence the check. The image list goes last, so
    // that no loaded bar is left drawing from a destroyed list.
    ~CommandBarTest() override {
        if (form.isLoaded()) form.Unload();
        ImageList_Destroy(icons);
    }

    std::int32_t iconsNumber() const { return imageListNumber(icons); }

    // The toolbar "TOOL" with a separator, an icon button and a caption button; returns its bar.
    Ref<IDispatch> buildToolBar() {
        // Starting from an empty button set, this gives the separator, the icon button and the
        // caption button the positions 1, 2 and 3 in the shared set; a later test fetches
        // "TOOL:Text" as item 3.
        CommandBar& top = form.cmdBar(0);
        letProperty(top.object(), cmdbar::Icons, iconsNumber());
        Ref<IDispatch> bar = addBar(top, "TOOL");
        show(bar, addButton(top, "TOOL:SEP0", -1, std::string(), kCommandBarSeparator));
        show(bar, addButton(top, "TOOL:Icon", 0, Variant::missing(), kCommandBarButton));
        show(bar, addButton(top, "TOOL:Text", -1, std::string("Exit"), kCommandBarButton));
        // Plain values go through letProperty, objects such as this bar through setProperty. Until
        // this assignment the buttons belong to a bar that the control does not show.
        setProperty(top.object(), cmdbar::ShownBar, Variant(bar));
        platform::pumpUntilIdle();
        return bar;
    }

    // Asks for the layout afresh on each call, so the rectangle fits the present state. The result
    // is in the coordinates of the bar's window, as the driver's clicks expect. An unknown key
    // marks the test as failed and returns an empty rectangle, but does not stop the test.
    RECT slotOf(CommandBar& bar, const std::string& key) {
        for (const CommandBar::Slot& slot : bar.layout())
            if (slot.button->Key() == key) return slot.rect;
        ADD_FAILURE() << "no button " << key;
        return {};
    }

    BarForm form;
    HIMAGELIST icons = nullptr;
};

TEST_F(CommandBarTest, EveryBarSharesOneButtonSetAndOneBarSet) {
    CommandBar& top = form.cmdBar(0);
    CommandBar& bottom = form.cmdBar(1);
    addButton(top, "TOOLBAR:Conf", 0, Variant::missing(), kCommandBarButton);
    addButton(top, "STATUS:Sair", -1, std::string("Exit"), kCommandBarButton);
    addBar(top, "TOOLBAR");
    // Added through the other control on purpose: the lookups below each go through the bar that
    // did not do the adding.
    addBar(bottom, "STATUS");

    Ref<IDispatch> seenFromBottom = dispatchOf(getProperty(bottom.object(), cmdbar::Buttons));
    // Stops the test when the count is wrong, because the next two lines fetch items 1 and 2.
    // Positions count from 1.
    ASSERT_EQ(getProperty(*seenFromBottom, cmdbar::Count).toLong(), 2);
    EXPECT_EQ(keyOf(*dispatchOf(getProperty(*seenFromBottom, cmdbar::Item, {1}))), "TOOLBAR:Conf");
    EXPECT_EQ(keyOf(*dispatchOf(getProperty(*seenFromBottom, cmdbar::Item, {2}))), "STATUS:Sair");
    Ref<IDispatch> barsFromTop = dispatchOf(getProperty(top.object(), cmdbar::Bars));
    // Item takes a key as well as a position.
    EXPECT_EQ(keyOf(*dispatchOf(getProperty(*barsFromTop, cmdbar::Item, {std::string("STATUS")}))), "STATUS");
    try {
        getProperty(*barsFromTop, cmdbar::Item, {std::string("NONE")});
        // Reached only when the lookup raised nothing, so a silent result for an unknown key also
        // fails the test.
        ADD_FAILURE() << "a bar that was never added";
    } catch (const VbError& error) {
        EXPECT_EQ(error.number(), vberr::SubscriptOutOfRange);
    }

    // The sets go with the last bar: the next form starts from empty sets.
    form.Unload();
    form.Show();
    EXPECT_EQ(getProperty(*dispatchOf(getProperty(form.cmdBar(0).object(), cmdbar::Buttons)), cmdbar::Count).toLong(), 0);
}

TEST_F(CommandBarTest, ButtonsShowInTheOrderAddedWithTheirIconFromTheList) {
    buildToolBar();
    CommandBar& top = form.cmdBar(0);
    const std::vector<CommandBar::Slot> slots = top.layout();
    // The checks below index the vector up to 2, so a wrong size must end the test here.
    ASSERT_EQ(slots.size(), 3u);
    EXPECT_EQ(slots[0].button->Key(), "TOOL:SEP0");
    EXPECT_EQ(slots[1].button->Key(), "TOOL:Icon");
    EXPECT_EQ(slots[2].button->Key(), "TOOL:Text");
    EXPECT_LT(slots[0].rect.right, slots[1].rect.right);
    EXPECT_EQ(slots[1].rect.left, slots[0].rect.right) << "side by side";

    const driver::WindowPicture picture = driver::renderWindow(top.hWnd());
    // The whole icon is plain red, so the middle of the slot shows red even if the icon sits a few
    // pixels off centre.
    const POINT icon = middleOf(slots[1].rect);
    EXPECT_EQ(picture.at(icon.x, icon.y), RGB(255, 0, 0)) << "image 0 of the list";
    EXPECT_NE(picture.at(middleOf(slots[2].rect).x, 3), RGB(255, 0, 0));
}

TEST_F(CommandBarTest, AClickCarriesTheButtonWhoseKeyReadsBack) {
    buildToolBar();
    CommandBar& top = form.cmdBar(0);
    std::vector<std::string> clicked;
    // The handler is set on the control array, so it receives the index of the clicked bar first
    // and the button second. The recorded text joins both, as in "0 TOOL:Icon".
    form.cmdBar.on(&CommandBar::onButtonClick, [&](std::int16_t Index, Ref<IDispatch>& Control) {
        clicked.push_back(std::to_string(Index) + " " + keyOf(*Control));
    });
    driver::click(top.hWnd(), middleOf(slotOf(top, "TOOL:Icon")));
    // The separator is clicked between the two buttons, so a wrongly raised event would appear as
    // an extra entry in the middle of the list.
    driver::click(top.hWnd(), middleOf(slotOf(top, "TOOL:SEP0")));
    driver::click(top.hWnd(), middleOf(slotOf(top, "TOOL:Text")));
    EXPECT_EQ(clicked, (std::vector<std::string>{"0 TOOL:Icon", "0 TOOL:Text"})) << "no click for a separator";

    // Pressed on one button and released on another: no click. A disabled button takes none.
    clicked.clear();
    // The press and the release are sent separately here, because driver::click would do both at
    // one point.
    driver::moveMouse(top.hWnd(), middleOf(slotOf(top, "TOOL:Icon")));
    driver::pressButton();
    driver::moveMouse(top.hWnd(), middleOf(slotOf(top, "TOOL:Text")));
    driver::releaseButton();
    Ref<IDispatch> text = dispatchOf(getProperty(*dispatchOf(getProperty(top.object(), cmdbar::Buttons)), cmdbar::Item, {3}));
    letProperty(*text, cmdbar::Enabled, false);
    driver::click(top.hWnd(), middleOf(slotOf(top, "TOOL:Text")));
    // One check covers both cases: the list was cleared before the press that was dragged away,
    // and nothing may have been added since.
    EXPECT_TRUE(clicked.empty());
}

TEST_F(CommandBarTest, AClickThatUnloadsTheFormEndsQuietly) {
    buildToolBar();
    CommandBar& top = form.cmdBar(0);
    int clicks = 0;
    form.cmdBar.on(&CommandBar::onButtonClick, [&](std::int16_t, Ref<IDispatch>&) {
        ++clicks;
        // The form goes away while the bar is still handling the mouse message that raised the
        // event. After the click the test therefore asks only the counter and the form, and no
        // longer uses the bar.
        form.Unload();
    });
    driver::click(top.hWnd(), middleOf(slotOf(top, "TOOL:Text")));
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(form.isLoaded());
}

TEST_F(CommandBarTest, TheButtonUnderThePointerIsHotAndThePressedOnePressed) {
    buildToolBar();
    CommandBar& top = form.cmdBar(0);
    letProperty(top.object(), cmdbar::Flat, 1);
    const RECT text = slotOf(top, "TOOL:Text");
    // Two pixels inside the corner, to sample the button's face and not the letters of its
    // caption.
    const POINT inside{text.left + 2, text.top + 2};
    // The same pixel is read in three states, and the order matters: at rest, then with the
    // pointer over the button, then with the mouse button held down. The last check reads it once
    // more after the pointer has left, to show that neither state sticks.
    const COLORREF flat = driver::renderWindow(top.hWnd()).at(inside.x, inside.y);
    driver::moveMouse(top.hWnd(), middleOf(text));
    const COLORREF hot = driver::renderWindow(top.hWnd()).at(inside.x, inside.y);
    driver::pressButton();
    const COLORREF pressed = driver::renderWindow(top.hWnd()).at(inside.x, inside.y);
    driver::releaseButton();
    driver::moveMouseAway();
    EXPECT_NE(flat, hot);
    EXPECT_NE(hot, pressed);
    EXPECT_EQ(driver::renderWindow(top.hWnd()).at(inside.x, inside.y), flat) << "the pointer left";
}

TEST_F(CommandBarTest, NothingRepaintsWhileTheRedrawSwitchIsOff) {
    CommandBar& top = form.cmdBar(0);
    // Switched off before the toolbar is built, so adding the buttons and showing the bar both
    // happen without painting.
    letProperty(top.object(), cmdbar::Redraw, false);
    buildToolBar();
    // The layout follows the new buttons even while painting is off; only the picture lags behind.
    const RECT icon = slotOf(top, "TOOL:Icon");
    EXPECT_NE(driver::renderWindow(top.hWnd()).at(middleOf(icon).x, middleOf(icon).y), RGB(255, 0, 0))
        << "still the empty bar";
    // The test invalidates nothing itself, so the red pixel below shows that switching on is
    // enough to bring the picture up to date.
    letProperty(top.object(), cmdbar::Redraw, true);
    EXPECT_TRUE(getProperty(top.object(), cmdbar::Redraw).toBool());
    EXPECT_EQ(driver::renderWindow(top.hWnd()).at(middleOf(icon).x, middleOf(icon).y), RGB(255, 0, 0));
}

TEST_F(CommandBarTest, BarsStayDockedAndCarryTheControlsTheDesignPutsOnThem) {
    CommandBar& top = form.cmdBar(0);
    CommandBar& bottom = form.cmdBar(1);
    // Compares addresses: the container must be the very bar object from the control array, not
    // one like it.
    EXPECT_EQ(&form.lblCount.Container(), &bottom);
    form.Move(0, 0, 9000, 4500);
    platform::pumpUntilIdle();
    // The size given to Move is that of the whole form, so the expected places are worked out from
    // the inner size. The bottom bar keeps its designed height of 345 and must start that far
    // above the lower edge.
    const float inner = form.ScaleHeight();
    EXPECT_EQ(top.Top(), 0);
    EXPECT_EQ(top.Width(), form.ScaleWidth());
    EXPECT_EQ(bottom.Top(), inner - 345);
    EXPECT_EQ(bottom.Width(), form.ScaleWidth());
    EXPECT_EQ(form.lblCount.Top(), 75) << "the label rides on the bar";
    // The bar's face lies under the controls it carries: the label's ink shows, also after a
    // repaint of another part of the bar only.
    const RECT label = form.lblCount.pixelRect();
    // Counts dark pixels, those with a red part below 100, inside the label's rectangle. The
    // picture is taken from the bar's window, so the count drops to nothing if the bar paints over
    // its label.
    const auto inkOfLabel = [&] {
        const driver::WindowPicture picture = driver::renderWindow(bottom.hWnd());
        int ink = 0;
        for (int y = label.top; y < label.bottom; ++y)
            for (int x = label.left; x < label.right; ++x)
                if (GetRValue(picture.at(x, y)) < 100) ++ink;
        return ink;
    };
    EXPECT_GT(inkOfLabel(), 5);
    // This strip ends two pixels left of the label, so the repaint it causes does not include the
    // label itself.
    const RECT elsewhere{0, 0, label.left - 2, 5};
    InvalidateRect(bottom.hWnd(), &elsewhere, FALSE);
    const int ink = inkOfLabel();
    EXPECT_GT(ink, 5);
}

TEST_F(CommandBarTest, SubBarsAndMalformedCallsAreRefusedClearly) {
    CommandBar& top = form.cmdBar(0);
    Ref<IDispatch> parent = addButton(top, "A:B", -1, std::string("B"), kCommandBarButton);
    Ref<IDispatch> sub = addBar(top, "A:B");
    // The button and the bar may both be called "A:B", since buttons and bars are kept in separate
    // sets.
    setProperty(*parent, cmdbar::SubBar, Variant(sub));
    EXPECT_EQ(keyOf(*dispatchOf(getProperty(*parent, cmdbar::SubBar))), "A:B");

    Ref<IDispatch> buttons = dispatchOf(getProperty(top.object(), cmdbar::Buttons));
    // Turns a raised VbError into its number and gives 0 when the call succeeds, so a call that
    // should fail but does not shows up as 0.
    const auto numberOf = [](const std::function<void()>& call) {
        try {
            call();
        } catch (const VbError& error) {
            return error.number();
        }
        return 0;
    };
    EXPECT_EQ(numberOf([&] { callMethod(*buttons, cmdbar::Add, {std::string("X"), -1, std::string(), 7}); }),
              vberr::InvalidProcedureCall)
        << "a style that is neither button nor separator";
    // Positions start at 1, which makes 0 the nearest one out of range.
    EXPECT_EQ(numberOf([&] { getProperty(*buttons, cmdbar::Item, {0}); }), vberr::SubscriptOutOfRange);
    // Any error number will do here; the check is only that the assignment does not pass silently.
    EXPECT_NE(numberOf([&] { setProperty(top.object(), cmdbar::ShownBar, Variant(parent)); }), 0)
        << "a button is no bar";
}

}  // namespace
}  // namespace platform
