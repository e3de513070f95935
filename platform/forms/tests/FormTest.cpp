// Forms: their life (load, show, hide, unload with QueryUnload), the Forms collection, owned and
// modal forms, the program's loop, and a form's window properties.
#include "platform/forms/Form.h"

#include <cstdlib>
#include <functional>
#include <utility>

#include "FormsTestSupport.h"
#include "platform/forms/Forms.h"
#include "platform/forms/MsgBox.h"
#include "platform/forms/Screen.h"
#include "platform/forms/Timer.h"
#include "platform/forms/Units.h"
#include "platform/win/Focus.h"
#include "platform/win/Window.h"
#include "platform/win/WindowPosition.h"

using namespace platform::forms;
using formstest::FormsTest;

namespace {

// A form that notes its events and can be told to refuse its unloading.
class EventForm : public Form {
public:
    explicit EventForm(std::string name = "frmEvents") : Form(std::move(name)) {}

    std::vector<std::string> log;
    std::vector<std::int16_t> unloadModes;
    // The two flags refuse at separate stages, so a test can stop an unload at the first question
    // or at the second one.
    bool refuseQuery = false;
    bool refuseUnload = false;

protected:
    void Form_Initialize() override { log.push_back("Initialize"); }
    // The count is read while Load is still running, so "Load:1" also proves that the form already
    // stands in the collection by then.
    void Form_Load() override { log.push_back("Load:" + std::to_string(Forms::Count())); }
    void Form_Activate() override { log.push_back("Activate"); }
    void Form_Resize() override { log.push_back("Resize"); }
    void Form_QueryUnload(std::int16_t& Cancel, std::int16_t UnloadMode) override {
        log.push_back("QueryUnload");
        // The mode is noted before the refusal, so a refused attempt leaves its entry too.
        unloadModes.push_back(UnloadMode);
        if (refuseQuery) Cancel = 1;
    }
    void Form_Unload(std::int16_t& Cancel) override {
        log.push_back("Unload");
        if (refuseUnload) Cancel = 1;
    }
};

TEST_F(FormsTest, LoadShowAndUnloadRaiseTheEventsInOrder) {
    EventForm form;
    form.Load();
    // The whole log is compared: a bare Load raises no Resize and no Activate, since those belong
    // to showing.
    EXPECT_EQ(form.log, (std::vector<std::string>{"Initialize", "Load:1"}));
    EXPECT_TRUE(form.isLoaded());
    EXPECT_FALSE(form.Visible());
    // The lookup succeeds with a name in capitals although the form is called "frmEvents", so case
    // does not matter.
    EXPECT_EQ(Forms::find("FRMEVENTS"), &form);

    form.log.clear();
    form.Show();
    platform::pumpUntilIdle();
    EXPECT_TRUE(form.Visible());
    // An assertion that ends the test here keeps the next line from reading an entry of an empty
    // log.
    ASSERT_GE(form.log.size(), 2u);
    EXPECT_EQ(form.log[0], "Resize");
    // Activate is searched for rather than expected at a fixed index; Resize alone is tied to its
    // place, the first.
    EXPECT_NE(std::find(form.log.begin(), form.log.end(), "Activate"), form.log.end());

    form.log.clear();
    EXPECT_TRUE(form.Unload());
    EXPECT_EQ(form.log, (std::vector<std::string>{"QueryUnload", "Unload"}));
    // A call from the program reports vbFormCode, and one unload asks exactly once.
    EXPECT_EQ(form.unloadModes, (std::vector<std::int16_t>{vbFormCode}));
    EXPECT_FALSE(form.isLoaded());
    EXPECT_EQ(Forms::Count(), 0);

    // A second load starts over, without a second Initialize.
    form.log.clear();
    // Show on an unloaded form loads it first, so no call of Load is needed here.
    form.Show();
    EXPECT_EQ(form.log.front(), "Load:1");
    form.Unload();
}

TEST_F(FormsTest, QueryUnloadOrUnloadCancelKeepsTheForm) {
    struct Case {
        const char* name;
        bool refuseQuery;
        bool refuseUnload;
    };
    // Each case raises one flag alone, so a refusal at either stage is shown to be enough without
    // the other.
    for (const Case& c : {Case{"QueryUnload sets Cancel", true, false}, Case{"Unload sets Cancel", false, true}}) {
        SCOPED_TRACE(c.name);
        EventForm form;
        form.Show();
        form.refuseQuery = c.refuseQuery;
        form.refuseUnload = c.refuseUnload;
        EXPECT_FALSE(form.Unload());
        EXPECT_TRUE(form.isLoaded());
        EXPECT_TRUE(form.Visible());
        EXPECT_EQ(Forms::Count(), 1);
        // With both refusals lifted the same form can go, which shows that a cancelled unload
        // leaves it fit for another try.
        form.refuseQuery = form.refuseUnload = false;
        EXPECT_TRUE(form.Unload());
    }
}

// The closing question of a main window: a message box whose answer decides.
class AskingForm : public Form {
public:
    AskingForm() : Form("frmAsking") {}
    bool ranAfterTheQuestion = false;

protected:
    void Form_QueryUnload(std::int16_t& Cancel, std::int16_t) override {
        // MsgBox waits inside the event, so the unload hangs on its answer. Cancel is touched for
        // vbNo alone; with vbYes it stays as it came and the form goes.
        if (MsgBox("Do you want to exit Borvane SNMP?", vbYesNo | vbQuestion, "Lantrix") == vbNo) Cancel = 1;
        ranAfterTheQuestion = true;
    }
};

TEST_F(FormsTest, ClosingTheWindowAsksAndNoKeepsTheForm) {
    AskingForm form;
    form.Show();
    // The answers are used in order: the first close gets vbNo and keeps the form, the second gets
    // vbYes and lets it go.
    MsgBoxHook hook({vbNo, vbYes});
    // A posted message does nothing until the pump runs, so the question comes up within
    // pumpUntilIdle.
    PostMessageW(form.hWnd(), WM_CLOSE, 0, 0);
    platform::pumpUntilIdle();
    EXPECT_TRUE(form.ranAfterTheQuestion);
    EXPECT_TRUE(form.isLoaded());
    ASSERT_EQ(hook.calls().size(), 1u);
    EXPECT_EQ(hook.calls()[0].prompt, "Do you want to exit Borvane SNMP?");
    EXPECT_EQ(hook.calls()[0].buttons, vbYesNo | vbQuestion);
    EXPECT_EQ(hook.calls()[0].title, "Lantrix");

    PostMessageW(form.hWnd(), WM_CLOSE, 0, 0);
    platform::pumpUntilIdle();
    EXPECT_FALSE(form.isLoaded());
    // The hook's list goes on growing, so 2 means one question for each close.
    EXPECT_EQ(hook.calls().size(), 2u);
}

TEST_F(FormsTest, TheCloseBoxUnloadsWithControlMenuMode) {
    EventForm form;
    form.Show();
    // SendMessageW returns after the window has handled the message, so the result can be checked
    // without pumping.
    SendMessageW(form.hWnd(), WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_FALSE(form.isLoaded());
    EXPECT_EQ(form.unloadModes, (std::vector<std::int16_t>{vbFormControlMenu}));
}

TEST_F(FormsTest, OwnedFormsUnloadFirstAndCanHoldTheirOwner) {
    EventForm owner("frmOwner"), owned("frmOwned");
    owner.Show();
    owned.Show(vbModeless, &owner);
    EXPECT_EQ(GetWindow(owned.hWnd(), GW_OWNER), owner.hWnd());

    owned.refuseQuery = true;
    // The owned form is asked first. Its refusal ends the attempt before the owner's own
    // QueryUnload, which is why the owner's list of modes is still empty while the owned form has
    // noted vbFormOwner.
    EXPECT_FALSE(owner.Unload());
    EXPECT_TRUE(owner.isLoaded());
    EXPECT_TRUE(owned.isLoaded());
    EXPECT_TRUE(owner.unloadModes.empty());
    EXPECT_EQ(owned.unloadModes, (std::vector<std::int16_t>{vbFormOwner}));

    owned.refuseQuery = false;
    // One call takes both forms down, so the count falls from 2 to 0.
    EXPECT_TRUE(owner.Unload());
    EXPECT_FALSE(owned.isLoaded());
    EXPECT_EQ(Forms::Count(), 0);
}

// A form that unloads itself from its timer: the program's loop ends with the last form.
class ClosingForm : public Form {
public:
    ClosingForm() : Form("frmClosing") {
        // The constructor's body runs after the members are built, so tmrClose exists here
        // although it is declared further down.
        tmrClose.onTimer = [this] { Unload(); };
    }
    Timer tmrClose{*this, "tmrClose"};

protected:
    // The interval is set in Load, so the 250 milliseconds belong to a loaded form.
    void Form_Load() override { tmrClose.setInterval(250); }
};

TEST_F(FormsTest, UnloadingTheLastFormEndsTheLoop) {
    ClosingForm form;
    EventForm other("frmOther");
    form.Show();
    other.Show();
    // This unload comes from the loop's first messages, well before the timer's 250 milliseconds.
    // One form is then still loaded, so the loop has to go on until the timer unloads that one as
    // well.
    later([&] { other.Unload(); });
    // The test is held inside runMessageLoop and cannot move the fixture's virtual clock itself,
    // so this object has to live across the call for the timer to come due.
    platform::AdvanceWhileIdle idle;
    EXPECT_EQ(runMessageLoop(), 0);
    EXPECT_EQ(Forms::Count(), 0);
    EXPECT_FALSE(form.isLoaded());
    EXPECT_EQ(runMessageLoop(), 0);  // nothing loaded: returns at once
}

TEST_F(FormsTest, EndTakesEveryFormDownWithoutEvents) {
    EventForm first("frmFirst"), second("frmSecond");
    first.Show();
    second.Show();
    // The events of showing are dropped, so anything found in the log afterwards would come from
    // End.
    first.log.clear();
    later([] { End(); });
    EXPECT_EQ(runMessageLoop(), 0);
    EXPECT_TRUE(hasEnded());
    EXPECT_EQ(Forms::Count(), 0);
    // Neither QueryUnload nor Unload was raised, so a form gets no chance to refuse End.
    EXPECT_TRUE(first.log.empty());
    EXPECT_TRUE(first.unloadModes.empty());
}

TEST_F(FormsTest, AModalFormReturnsWhenHiddenAndHoldsTheOthers) {
    EventForm main("frmMainWindow"), dialog("frmDialog");
    main.Show();
    bool mainWasDisabled = false;
    // The action must be queued before the modal Show, because that call does not return until the
    // dialog is hidden. The disabled state is noted in here too, as the main window is enabled
    // again by the time Show returns.
    later([&] {
        mainWasDisabled = !IsWindowEnabled(main.hWnd());
        EXPECT_TRUE(dialog.isModal());
        dialog.Hide();
    });
    dialog.Show(vbModal, &main);
    EXPECT_TRUE(mainWasDisabled);
    EXPECT_TRUE(IsWindowEnabled(main.hWnd()));
    // Hiding ends the modal wait but not the form's life: the dialog stays loaded and needs its
    // own Unload below.
    EXPECT_TRUE(dialog.isLoaded());
    EXPECT_FALSE(dialog.isModal());
    EXPECT_THROW(main.Show(vbModal), platform::VbError);  // already shown
    dialog.Unload();
    main.Unload();
}

TEST_F(FormsTest, ZOrderAndSetFocusBringAFormForward) {
    EventForm first("frmFirst"), second("frmSecond");
    first.Show();
    second.Show();
    // The form shown last is the active one, so the SetFocus that follows has a real change to
    // make.
    EXPECT_EQ(GetActiveWindow(), second.hWnd());
    first.SetFocus();
    EXPECT_EQ(GetActiveWindow(), first.hWnd());
    EXPECT_EQ(Screen::ActiveForm(), &first);
    first.ZOrder(vbSendToBack);
    second.ZOrder();
    second.Hide();
    EXPECT_THROW(second.SetFocus(), platform::VbError);  // a hidden form takes no focus
    first.Unload();
    second.Unload();
}

TEST_F(FormsTest, DesignGivesTheFormItsWindow) {
    design("frmDesigned", R"({"Properties": {"Caption": "Erro", "BorderStyle": 0, "Left": 1500, "Top": 750,
                              "ClientWidth": 6390, "ClientHeight": 2310, "KeyPreview": true, "BackColor": 16315891}})");
    EventForm form("frmDesigned");
    form.Show();
    RECT rect{};
    GetWindowRect(form.hWnd(), &rect);
    // Design measures are twips, 15 to a pixel: 1500 / 15 = 100, 750 / 15 = 50, 6390 / 15 = 426
    // and 2310 / 15 = 154. BorderStyle 0 adds no frame, so the window is as large as its client
    // area.
    EXPECT_EQ(rect, (RECT{100, 50, 100 + 426, 50 + 154}));
    EXPECT_FLOAT_EQ(form.ScaleWidth(), 6390);
    EXPECT_FLOAT_EQ(form.ScaleHeight(), 2310);
    EXPECT_EQ(form.Caption(), "Erro");
    EXPECT_TRUE(form.KeyPreview());
    EXPECT_EQ(form.BackColor(), 16315891u);
    form.setScaleMode(vbPixels);
    // The scale mode changes the unit and not the window: 6390 twips now read as 426 pixels.
    EXPECT_FLOAT_EQ(form.ScaleWidth(), 426);

    form.Move(0, 0, 3000, 1500);
    GetWindowRect(form.hWnd(), &rect);
    EXPECT_EQ(rect, (RECT{0, 0, 200, 100}));
    // Move and Height keep to twips although the scale mode is pixels: 3000 x 1500 gives a window
    // of 200 x 100, and Height still reads 1500.
    EXPECT_FLOAT_EQ(form.Height(), 1500);

    form.setWindowState(vbMaximized);
    EXPECT_EQ(form.WindowState(), vbMaximized);
    EXPECT_TRUE(IsZoomed(form.hWnd()));
    form.Unload();
}

// A form shown first centred over its owner (StartUpPosition 1) is centred with the size its
// Load gave it: a new height or width leaves its first place to StartUpPosition, a place given
// by the program does not. (Headless: a captioned window's frame is the window system's own.)
TEST_F(FormsTest, ANewSizeInLoadKeepsTheFormCentredOverItsOwner) {
    design("frmOwner", R"({"Properties": {"BorderStyle": 0, "Left": 1500, "Top": 1500, "Width": 6000, "Height": 4500}})");
    design("frmCentred", R"({"Properties": {"BorderStyle": 1, "StartUpPosition": 1, "Width": 3000, "Height": 1500}})");
    class CentredForm : public Form {
    public:
        explicit CentredForm(std::function<void(Form&)> onLoad) : Form("frmCentred"), onLoad_(std::move(onLoad)) {}

    protected:
        // The case's change is made during Load, before the form has its first place, so size and
        // StartUpPosition meet here.
        void Form_Load() override { onLoad_(*this); }

    private:
        std::function<void(Form&)> onLoad_;
    };
    struct Case {
        const char* name;
        std::function<void(Form&)> onLoad;
        // Left, top, right and bottom. A height of 3000 twips is 200 pixels, so the top is 250 -
        // 100 = 150; a width of 1500 is 100 pixels, so the left is 300 - 50 = 250. The whole
        // height counts 29 pixels that the measured rectangle leaves out, so it ends at the
        // design's 100.
        RECT expected;  // pixels
    };
    // The owner lies at 100,100, 400 x 300; a form 200 x h centred over it lies at 200, 250 - h / 2.
    const Case cases[] = {
        {"design size", [](Form&) {}, {200, 200, 400, 300}},
        {"new height", [](Form& f) { f.setHeight(3000); }, {200, 150, 400, 350}},
        {"new width", [](Form& f) { f.setWidth(1500); }, {250, 200, 350, 300}},
        {"whole height", [](Form& f) { f.setOuterHeight(1500 + 29 * 15); }, {200, 200, 400, 300}},
        {"moved", [](Form& f) { f.Move(0, 0); }, {0, 0, 200, 100}},
    };
    EventForm owner("frmOwner");
    owner.Show();
    for (const Case& c : cases) {
        // Each case needs a new form, since StartUpPosition is tested at a first show; the owner
        // stays the same.
        CentredForm form(c.onLoad);
        form.Show(vbModeless, &owner);
        RECT rect{};
        GetWindowRect(form.hWnd(), &rect);
        EXPECT_EQ(rect, c.expected) << c.name;
        form.Unload();
    }
    owner.Unload();
}

// A form centred over its owner at its first show stays centred over it while the owner takes
// its place (shown maximised after the form, as a dialog shown from the owner's Load is, then
// restored), until the program or the operator moves the form elsewhere.
TEST_F(FormsTest, AFormCentredOverItsOwnerFollowsItUntilMovedElsewhere) {
    design("frmOwner", R"({"Properties": {"BorderStyle": 0, "Left": 1500, "Top": 1500, "Width": 6000, "Height": 4500,
                          "WindowState": 2}})");
    design("frmCentred", R"({"Properties": {"BorderStyle": 1, "StartUpPosition": 1, "Width": 3000, "Height": 1500}})");
    Form owner("frmOwner"), form("frmCentred");
    // How far the form's centre lies from the owner's, in half pixels across and down.
    const auto offCentre = [&] {
        RECT o{}, f{};
        GetWindowRect(owner.hWnd(), &o);
        GetWindowRect(form.hWnd(), &f);
        // The sum of two opposite edges is twice the centre, which avoids halves: an owner from
        // 100 to 500 and a form from 200 to 400 both give 600, so the difference is 0.
        return std::pair<int, int>{(f.left + f.right) - (o.left + o.right), (f.top + f.bottom) - (o.top + o.bottom)};
    };
    const auto isCentred = [&] {
        const auto [across, down] = offCentre();
        // One half pixel is allowed, because an odd difference in size cannot be split evenly.
        return std::abs(across) <= 1 && std::abs(down) <= 1;
    };
    // The owner is loaded but not shown, so the form is first centred over the place it has before
    // it is maximised.
    owner.Load();
    form.Show(vbModeless, &owner);
    EXPECT_TRUE(isCentred()) << "over the owner's first place";
    owner.Show();
    ASSERT_TRUE(IsZoomed(owner.hWnd()));
    EXPECT_TRUE(isCentred()) << "over the maximised owner";
    // The window is restored directly and not through the form's WindowState, so following must
    // answer to the window's own change of place.
    ShowWindow(owner.hWnd(), SW_RESTORE);
    EXPECT_TRUE(isCentred()) << "over the restored owner";

    form.Move(0, 0);
    // Were the form still following, this would carry it to the middle of the maximised owner
    // instead of leaving it at 0, 0.
    ShowWindow(owner.hWnd(), SW_MAXIMIZE);
    RECT moved{};
    GetWindowRect(form.hWnd(), &moved);
    EXPECT_EQ(moved.left, 0) << "a form moved elsewhere stays";
    EXPECT_EQ(moved.top, 0);
    form.Unload();
    owner.Unload();
}

}  // namespace
