// User controls hosted on forms: their life as the host drives it, events with arguments the
// host changes, saved properties, ambient and extender properties, control arrays of them, and
// the default, cancel and access-key roles.
#include "platform/forms/UserControl.h"

#include "FormsTestSupport.h"
#include "platform/com/ClassRegistry.h"
#include "platform/forms/ControlArray.h"
#include "platform/forms/Form.h"
#include "platform/forms/HostedControl.h"
#include "platform/forms/PictureBox.h"
#include "platform/forms/WindowHost.h"
#include "platform/gdi/Gdi.h"
#include "platform/win/Focus.h"
#include "platform/win/Input.h"
#include "platform/win/Painting.h"
#include "platform/win/WindowPosition.h"

using namespace platform::forms;
using platform::operator""_guid;
using formstest::FormsTest;
using platform::DispatchTable;
using platform::PropertyBag;
using platform::Variant;
namespace driver = platform::display;

namespace {

// ---- A small user control: a counter with a caption ----------------------------------------------

class ICounter : public platform::IDispatch {
public:
    static constexpr platform::IID iid = "{6E0C1D5A-2B3F-4C2D-9E11-0F4A6B7C8D01}"_guid;
    using Base = platform::IDispatch;
};
class ICounterEvents : public platform::IDispatch {
public:
    static constexpr platform::IID iid = "{6E0C1D5A-2B3F-4C2D-9E11-0F4A6B7C8D02}"_guid;
    using Base = platform::IDispatch;
};
constexpr platform::CLSID clsidCounter = "{6E0C1D5A-2B3F-4C2D-9E11-0F4A6B7C8D03}"_guid;

// Events: Changing(NewValue As Integer, by reference), Clicked(ByVal Button As Integer).
constexpr DISPID dispidChanging = 1;
constexpr DISPID dispidClicked = 2;

// What every counter went through, in order, across instances.
std::vector<std::string>& lifeLog() {
    // One log serves all counters of the process, so it outlives a test; the fixture clears it,
    // and tests clear it again before the steps they want to compare.
    static std::vector<std::string> log;
    return log;
}

// How many counter objects have been freed.
int& destroyedCounters() {
    // Nothing resets this count, so a test must compare it with a reading taken earlier.
    static int count = 0;
    return count;
}

// The control under test. The host reaches its members by name through dispatchTable, its events
// leave through RaiseEvent, and the UserControl_ overrides write the order of the host's calls to
// lifeLog.
class Counter final : public UserControlObject<Counter, ICounter, platform::EventSource<ICounterEvents::iid>> {
public:
    Counter() : UserControlObject("Counter") {}
    ~Counter() override { ++destroyedCounters(); }

    static const DispatchTable<Counter>& dispatchTable() {
        // Built once at the first call and shared by all counters. The names here are the ones the
        // tests pass to get, let and call.
        static const auto table = DispatchTable<Counter>("FormsTest.Counter")
                                      .property("Count", 1, &Counter::Count, &Counter::setCount)
                                      .property("Caption", 2, &Counter::Caption, &Counter::setCaption)
                                      .method("Bump", 3, &Counter::Bump)
                                      .method("Click", 4, &Counter::Click);
        return table;
    }

    std::int16_t Count() const { return count_; }
    void setCount(std::int16_t count) {
        count_ = count;
        // Announced after the field is set, so a host that reads Count in its handler gets the new
        // value.
        PropertyChanged("Count");
    }
    std::string Caption() const { return caption_; }
    void setCaption(std::string caption) {
        caption_ = std::move(caption);
        PropertyChanged("Caption");
    }
    // The host may change the new value in Changing; the control takes what it left.
    void Bump() {
        // A local copy goes out by reference, so count_ keeps its old value while handlers run.
        // With Count 5 the host sees 6; if it writes 10, count_ becomes 10.
        std::int16_t NewValue = static_cast<std::int16_t>(count_ + 1);
        RaiseEvent(dispidChanging, NewValue);
        // Touches the object after the handlers have run, so the object must still exist even if a
        // handler unloaded the form.
        count_ = NewValue;
    }
    // A by-value argument is the control's own, whatever the host does with it.
    void Click() {
        std::int16_t Button = 1;
        // ByVal keeps a handler's write away from Button: when the host sets the argument to 2,
        // lastButton_ still becomes 1.
        RaiseEvent(dispidClicked, ByVal(Button));
        lastButton_ = Button;
    }

    // Public so that tests can see what was left in Button after the event.
    std::int16_t lastButton_ = 0;
    // Kept per instance and apart from lifeLog, so a test can tell which counter got a key.
    std::vector<std::int16_t> accessKeysPressed;

protected:
    void UserControl_Initialize() override { lifeLog().push_back("Initialize"); }
    void UserControl_InitProperties() override {
        lifeLog().push_back("InitProperties");
        // Needs the ambient properties already in place; a new control's caption starts as its
        // name on the form.
        caption_ = Ambient().DisplayName();
    }
    void UserControl_ReadProperties(PropertyBag& PropBag) override {
        lifeLog().push_back("ReadProperties");
        // The defaults here must match those in UserControl_WriteProperties. A value equal to its
        // default is left out of the bag, so a different default here would load back another
        // value.
        count_ = PropBag.ReadProperty("Count", std::int16_t{0}).toInteger();
        caption_ = PropBag.ReadProperty("Caption", Ambient().DisplayName()).toString();
    }
    void UserControl_WriteProperties(PropertyBag& PropBag) override {
        lifeLog().push_back("WriteProperties");
        PropBag.WriteProperty("Count", count_, std::int16_t{0});
        // The default is the control's current name, not a fixed text, so a caption equal to that
        // name is not saved.
        PropBag.WriteProperty("Caption", caption_, Ambient().DisplayName());
    }
    void UserControl_Resize() override { lifeLog().push_back("Resize"); }
    void UserControl_Show() override { lifeLog().push_back("Show"); }
    void UserControl_Hide() override { lifeLog().push_back("Hide"); }
    void UserControl_Paint() override {
        lifeLog().push_back("Paint");
        // The whole control green, drawn on its own surface.
        HBRUSH brush = CreateSolidBrush(RGB(0, 255, 0));
        // Covers the whole client area in pixels, which lets the rendering test probe the
        // control's corners.
        const RECT all{0, 0, clientPixels().cx, clientPixels().cy};
        FillRect(hDC(), &all, brush);
        // The brush is made anew at each paint and belongs to this method, so leaving it undeleted
        // would leak one per paint.
        DeleteObject(brush);
    }
    void UserControl_AmbientChanged(const std::string& PropertyName) override {
        lifeLog().push_back("AmbientChanged:" + PropertyName);
    }
    void UserControl_Terminate() override { lifeLog().push_back("Terminate"); }
    void UserControl_AccessKeyPress(std::int16_t& KeyAscii) override { accessKeysPressed.push_back(KeyAscii); }

private:
    std::int16_t count_ = 0;
    std::string caption_;
};

// The host: a white form with one counter (and, in some tests, an array of them).
class HostForm : public Form {
public:
    HostForm() : Form("frmHost") {}
    HostedControl ctlCounter{*this, "ctlCounter", "FormsTest.Counter"};
    ControlArray<HostedControl> ctlArray{*this, "ctlArray", "FormsTest.Counter"};
    PictureBox picOther{*this, "picOther"};
};

// Positions are in twips, 15 to the pixel: ctlCounter lies at (10, 20) and is 100 by 50 pixels,
// picOther lies at (300, 100) and is 40 by 40. The array's element 0 starts hidden and its bag has
// no Caption, so that one falls back to its default.
constexpr const char* kHostDesign = R"({
  "Properties": {"BorderStyle": 0, "BackColor": 16777215, "Left": 0, "Top": 0, "ClientWidth": 6000, "ClientHeight": 3000},
  "Controls": [
    {"Name": "ctlCounter", "Type": "FormsTest.Counter",
     "Properties": {"Left": 150, "Top": 300, "Width": 1500, "Height": 750, "TabIndex": 0},
     "Bag": {"Count": 5, "Caption": "Five"}},
    {"Name": "ctlArray", "Index": 0, "Type": "FormsTest.Counter",
     "Properties": {"Left": 3000, "Top": 300, "Width": 600, "Height": 600, "Visible": false, "TabIndex": 2},
     "Bag": {"Count": 41}},
    {"Name": "picOther", "Type": "PictureBox", "Properties": {"Left": 4500, "Top": 1500, "Width": 600, "Height": 600,
     "TabIndex": 1}}
  ]})";

// Registers the counter class and sets the host design before a test body builds its form; a test
// may replace the design before it loads the form.
class UserControlTest : public FormsTest {
protected:
    UserControlTest() {
        // Drops what earlier tests left in the shared log.
        lifeLog().clear();
        registration = platform::ClassRegistry::process().registerClass(
            {clsidCounter, "FormsTest.Counter", "A counter", "Apartment",
             [] { return platform::unknownOf(platform::makeObject<Counter>()); }});
        design("frmHost", kHostDesign);
    }
    // The cast is unchecked: it holds just for hosts of class FormsTest.Counter, and the reference
    // must not be used once the form is unloaded and the control freed.
    Counter& counterOf(HostedControl& host) { return static_cast<Counter&>(host.control()); }

    // Kept as a member so the registration is held while the test body runs.
    platform::ClassRegistry::Registration registration;
};

TEST_F(UserControlTest, TheHostDrivesTheLifeOfItsControls) {
    HostForm form;
    form.Load();
    // Both counters come from saved properties; the array's template is hidden, so never shown.
    EXPECT_EQ(lifeLog(), (std::vector<std::string>{"Initialize", "ReadProperties", "Resize", "Show", "Initialize",
                                                    "ReadProperties", "Resize"}));
    lifeLog().clear();
    form.Show();
    platform::pumpUntilIdle();
    // Searches for Paint instead of comparing the whole log, so the test does not depend on how
    // often the control paints.
    EXPECT_NE(std::find(lifeLog().begin(), lifeLog().end(), "Paint"), lifeLog().end());
    // The control's window lies at its twip position and shows what it paints.
    const driver::WindowPicture picture = driver::renderWindow(form.hWnd());
    // The control covers x 10 to 109 and y 20 to 69. These two points are its first and last
    // pixels, and (110, 70) is the first one outside, in the form's white.
    EXPECT_EQ(picture.at(10, 20), RGB(0, 255, 0));
    EXPECT_EQ(picture.at(109, 69), RGB(0, 255, 0));
    EXPECT_EQ(picture.at(110, 70), RGB(255, 255, 255));

    lifeLog().clear();
    form.Unload();
    // The first Terminate is the array's element, which was never shown and so gets no Hide;
    // ctlCounter was visible and gets Hide before its Terminate.
    EXPECT_EQ(lifeLog(), (std::vector<std::string>{"Terminate", "Hide", "Terminate"}));
}

// A handler that hides a control and then yields (a long operation behind a button, as the
// search dialog's Update hides the frame its button sits in) while the control draws again
// through its surface (the button's hover tick): the hidden control draws nowhere.
TEST_F(UserControlTest, AControlHiddenDuringAHandlerDrawsNowhere) {
    HostForm form;
    form.Show();
    platform::pumpUntilIdle();
    const RECT all{0, 0, 40, 40};
    {
        // Stands for the message whose handler is running, so the pump below happens inside a
        // handler.
        const DispatchScope handler;
        FillRect(form.picOther.hDC(), &all, reinterpret_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
        form.picOther.setVisible(false);
        platform::pumpUntilIdle();
        // Draws again after the hide, in black, so a leak would show up as black, and gray would
        // mean the earlier drawing was left behind.
        FillRect(form.picOther.hDC(), &all, reinterpret_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    }
    platform::pumpUntilIdle();
    const driver::WindowPicture picture = driver::renderWindow(form.hWnd());
    // (310, 110) lies inside the 40 by 40 pixels that picOther held from (300, 100).
    EXPECT_EQ(picture.at(310, 110), RGB(255, 255, 255)) << "the form shows where the hidden control was";
    form.Unload();
}

TEST_F(UserControlTest, ANewInstanceInitialisesItsProperties) {
    // This entry has no Bag, and that is what leads to InitProperties in place of ReadProperties.
    // The design names no ctlArray element, so one counter alone writes to the log.
    design("frmHost", R"({"Controls": [{"Name": "ctlCounter", "Type": "FormsTest.Counter",
                           "Properties": {"Width": 600, "Height": 300}}]})");
    HostForm form;
    form.Load();
    EXPECT_EQ(lifeLog(), (std::vector<std::string>{"Initialize", "InitProperties", "Resize", "Show"}));
    // The caption is the ambient display name, which is the control's name on the form.
    EXPECT_EQ(form.ctlCounter.get("Caption").toString(), "ctlCounter");
    EXPECT_EQ(form.ctlCounter.get("Count").toInteger(), 0);
    form.Unload();
}

TEST_F(UserControlTest, AnEventArgumentTheHostChangesReachesTheControl) {
    HostForm form;
    form.Load();
    std::vector<std::int16_t> seen;
    form.ctlCounter.on(dispidChanging, [&](std::span<Variant> args) {
        seen.push_back(args[0].toInteger());
        args[0] = Variant(std::int16_t{10});  // the host overrides the new value
    });
    form.ctlCounter.call("Bump");
    // The saved Count is 5, so Bump offers 6; the handler's 10 is what the control then keeps.
    EXPECT_EQ(seen, (std::vector<std::int16_t>{6}));
    EXPECT_EQ(form.ctlCounter.get("Count").toInteger(), 10);

    // A by-value argument stays the control's.
    form.ctlCounter.on(dispidClicked, [](std::span<Variant> args) { args[0] = Variant(std::int16_t{2}); });
    form.ctlCounter.call("Click");
    // The handler wrote 2 into its argument, yet the control still has its own 1.
    EXPECT_EQ(counterOf(form.ctlCounter).lastButton_, 1);
    form.Unload();
}

// A host that unloads its form from a control's event takes the control down while the
// control's own code is still running: the object itself must live until that message is done.
TEST_F(UserControlTest, UnloadingTheFormFromAnEventKeepsTheControlUntilTheMessageEnds) {
    HostForm form;
    form.Load();
    form.ctlCounter.on(dispidChanging, [&](std::span<Variant>) { form.Unload(); });
    // The count runs on across tests, so only the difference from here means anything.
    const int freedBefore = destroyedCounters();
    {
        // While this scope is open the unloaded controls must not be freed, because Bump still
        // writes count_ after the event returns. They are freed when the scope closes.
        DispatchScope message;  // as when the event comes from the control's window
        form.ctlCounter.call("Bump");
        EXPECT_EQ(destroyedCounters(), freedBefore);
    }
    EXPECT_EQ(destroyedCounters(), freedBefore + 2);  // the counter and the array's template
}

TEST_F(UserControlTest, SavedPropertiesSurviveASaveAndALoad) {
    HostForm form;
    form.Load();
    // 7 differs from the default 0, so Count is written to the bag.
    form.ctlCounter.let("Count", Variant(std::int16_t{7}));
    form.ctlCounter.let("Caption", Variant("ctlCounter"));  // equal to its default: not saved
    const PropertyBag saved = form.ctlCounter.saveProperties();
    // The extents are the size in HIMETRIC: 1500 twips * 2540 / 1440 is 2645.8, rounded to 2646,
    // and 750 twips gives 1323.
    EXPECT_EQ(saved.toJson(), R"({"_ExtentX":2646,"_ExtentY":1323,"Count":7})");
    form.Unload();

    // The saved bag is what the next load reads, through its JSON form.
    form.ctlCounter.setSavedProperties(PropertyBag::fromJson(saved.toJson()));
    // With no entry for ctlCounter in the design, its values and size can come only from the bag
    // set above.
    design("frmHost", R"({"Controls": []})");
    form.Load();
    EXPECT_EQ(form.ctlCounter.get("Count").toInteger(), 7);
    EXPECT_EQ(form.ctlCounter.get("Caption").toString(), "ctlCounter");
    // The extent gave the size (2646 x 1323 HIMETRIC: 1500 x 750 twips).
    EXPECT_NEAR(form.ctlCounter.Width(), 1500, 1);
    EXPECT_NEAR(form.ctlCounter.Height(), 750, 1);
    form.Unload();

    // A bag without a key gives the default.
    form.ctlCounter.setSavedProperties(PropertyBag::fromJson(R"({"Caption": "Only"})"));
    form.Load();
    // The 7 of the earlier load does not linger: each load makes a new control, and this bag has
    // no Count.
    EXPECT_EQ(form.ctlCounter.get("Count").toInteger(), 0);
    EXPECT_EQ(form.ctlCounter.get("Caption").toString(), "Only");
    form.Unload();
}

TEST_F(UserControlTest, PropertyChangedReachesTheHost) {
    HostForm form;
    form.Load();
    std::vector<std::string> changed;
    // Attached after the load, so the list holds just the changes made by the two let calls below.
    form.ctlCounter.onPropertyChanged = [&](const std::string& name) { changed.push_back(name); };
    form.ctlCounter.let("Count", Variant(std::int16_t{3}));
    form.ctlCounter.let("Caption", Variant("Three"));
    // The names are the ones Counter hands to PropertyChanged, in the order of the calls.
    EXPECT_EQ(changed, (std::vector<std::string>{"Count", "Caption"}));
    form.Unload();
}

TEST_F(UserControlTest, AmbientPropertiesComeFromTheContainer) {
    HostForm form;
    form.Load();
    Counter& counter = counterOf(form.ctlCounter);
    const AmbientProperties ambient = counter.Ambient();
    EXPECT_TRUE(ambient.UserMode());
    // 16777215 is white, the BackColor that the design gives the form.
    EXPECT_EQ(ambient.BackColor(), 16777215u);
    EXPECT_EQ(ambient.ForeColor(), vbButtonText);
    EXPECT_EQ(ambient.DisplayName(), "ctlCounter");
    EXPECT_EQ(ambient.ScaleUnits(), "Twip");
    EXPECT_EQ(ambient.Font()->Name(), form.Font()->Name());
    EXPECT_FALSE(ambient.DisplayAsDefault());

    lifeLog().clear();
    // Each of these three setters changes a form property that its controls see as an ambient one.
    form.setBackColor(0x00FF00);
    form.setUserMode(false);
    form.setScaleMode(vbPixels);
    // Asks the control for Ambient() again, so the check does not rest on the object fetched
    // before the changes.
    EXPECT_EQ(counter.Ambient().BackColor(), 0x00FF00u);
    EXPECT_FALSE(counter.Ambient().UserMode());
    EXPECT_EQ(counter.Ambient().ScaleUnits(), "Pixel");
    // Both counters hear of each change.
    EXPECT_EQ(std::count(lifeLog().begin(), lifeLog().end(), "AmbientChanged:BackColor"), 2);
    EXPECT_EQ(std::count(lifeLog().begin(), lifeLog().end(), "AmbientChanged:UserMode"), 2);
    EXPECT_EQ(std::count(lifeLog().begin(), lifeLog().end(), "AmbientChanged:ScaleUnits"), 2);
    form.Unload();
}

TEST_F(UserControlTest, ExtenderPropertiesPlaceTheControl) {
    HostForm form;
    form.Show();
    Counter& counter = counterOf(form.ctlCounter);
    HostedControl& extender = counter.Extender();
    // Compares addresses: the extender is the form's own HostedControl and no copy, so changes
    // through either name are the same change.
    EXPECT_EQ(&extender, &form.ctlCounter);
    EXPECT_FLOAT_EQ(extender.Left(), 150);
    EXPECT_FLOAT_EQ(extender.Top(), 300);
    // -1 marks a control that is not an element of a control array.
    EXPECT_EQ(extender.Index(), -1);
    extender.Move(600, 450, 900, 600);
    RECT rect{};
    GetWindowRect(counter.hWnd(), &rect);
    // 600 and 450 twips are 40 and 30 pixels, and 900 by 600 twips are 60 by 40, so the right edge
    // is 100 and the bottom 70. Screen and form coordinates agree because the form has no border
    // and sits at 0, 0.
    EXPECT_EQ(rect, (RECT{40, 30, 100, 70}));
    EXPECT_FLOAT_EQ(counter.Width(), 900);
    extender.setTag("device");
    extender.setToolTipText("Counts");
    EXPECT_EQ(counter.Extender().Tag(), "device");
    EXPECT_EQ(counter.Extender().ToolTipText(), "Counts");
    // Resizes from the control's side; the extender must report the same new width.
    counter.Size(1500, 300);
    EXPECT_FLOAT_EQ(extender.Width(), 1500);
    lifeLog().clear();
    extender.setVisible(false);
    EXPECT_FALSE(IsWindowVisible(counter.hWnd()));
    extender.setVisible(true);
    // One event for each change of visibility, and no new Initialize: hiding keeps the control
    // alive.
    EXPECT_EQ(lifeLog(), (std::vector<std::string>{"Hide", "Show"}));
    form.Unload();
}

TEST_F(UserControlTest, ControlArraysOfUserControlsCopyTheTemplatesProperties) {
    HostForm form;
    form.Load();
    EXPECT_EQ(form.ctlArray(0).get("Count").toInteger(), 41);
    // Moves the template away from its saved 41, so the copy below shows whether the current or
    // the designed value is taken.
    form.ctlArray(0).let("Count", Variant(std::int16_t{28}));
    HostedControl& second = form.ctlArray.Load(3);
    EXPECT_EQ(second.Index(), 3);
    // A loaded element starts hidden, and the host has to show it.
    EXPECT_FALSE(second.Visible());
    EXPECT_EQ(second.get("Count").toInteger(), 28);  // the template's properties as it had them
    EXPECT_NEAR(second.Width(), 600, 1);
    // Index 3 is already in use, and index 2 was never loaded: both are errors, and a gap is not
    // filled on access.
    EXPECT_THROW(form.ctlArray.Load(3), platform::VbError);
    EXPECT_THROW(form.ctlArray(2), platform::VbError);

    std::vector<std::pair<std::int16_t, std::int16_t>> changes;
    // One handler serves the whole array, and Index tells it which element raised the event.
    form.ctlArray.on(dispidChanging, [&](std::int16_t Index, std::span<Variant> args) {
        changes.emplace_back(Index, args[0].toInteger());
    });
    second.call("Bump");
    form.ctlArray(0).call("Bump");
    // Both elements stood at 28, so each offers 29.
    EXPECT_EQ(changes, (std::vector<std::pair<std::int16_t, std::int16_t>>{{3, 29}, {0, 29}}));

    std::vector<std::int16_t> indexes;
    for (HostedControl& element : form.ctlArray) indexes.push_back(element.Index());
    // Iteration goes by the loaded elements and skips the gap between 0 and 3.
    EXPECT_EQ(indexes, (std::vector<std::int16_t>{0, 3}));
    lifeLog().clear();
    // The reference second names the element unloaded here, so nothing below uses it.
    form.ctlArray.Unload(3);
    // No Hide comes first, since this element was never shown.
    EXPECT_EQ(lifeLog(), (std::vector<std::string>{"Terminate"}));
    EXPECT_EQ(form.ctlArray.Count(), 1);
    form.Unload();
    EXPECT_EQ(form.ctlArray.Count(), 0);  // the design makes the elements again at the next load
}

TEST_F(UserControlTest, EnterEscAndAccessKeysReachTheirButtons) {
    HostForm form;
    form.Show();
    // The design hides this element; it is shown here so that it can take keys and the focus.
    form.ctlArray(0).setVisible(true);
    Counter& first = counterOf(form.ctlCounter);
    Counter& second = counterOf(form.ctlArray(0));
    first.setAccessKeys("K");
    form.ctlCounter.setDefault(true);
    form.ctlArray(0).setCancel(true);
    // Puts the focus on a control with no default role, so Enter falls to the form's default
    // control.
    form.picOther.SetFocus();
    EXPECT_TRUE(form.ctlCounter.displayAsDefault());

    driver::pressKey(VK_RETURN);
    driver::pressKey(VK_ESCAPE);
    driver::pressKey('K', driver::Alt);
    // Enter reaches the default control as 13 and Alt+K as a lower-case k, although the key was
    // set as K. Escape goes to the cancel control as 27.
    EXPECT_EQ(first.accessKeysPressed, (std::vector<std::int16_t>{13, 'k'}));
    EXPECT_EQ(second.accessKeysPressed, (std::vector<std::int16_t>{27}));
    // The access key gave its control the focus.
    EXPECT_EQ(GetFocus(), first.hWnd());

    // A control that takes the default role itself shows it while it has the focus.
    second.setDefaultCancel(true);
    form.ctlArray(0).SetFocus();
    platform::pumpUntilIdle();
    // The role moves with the focus: ctlCounter is still set as the form's default but stops
    // showing it while this control has the focus.
    EXPECT_TRUE(form.ctlArray(0).displayAsDefault());
    EXPECT_FALSE(form.ctlCounter.displayAsDefault());
    lifeLog().clear();
    driver::pressKey(VK_RETURN);
    // Enter now goes to the focused control, so 13 follows the 27 it got before.
    EXPECT_EQ(second.accessKeysPressed, (std::vector<std::int16_t>{27, 13}));
    form.picOther.SetFocus();
    platform::pumpUntilIdle();
    // Once the focus is on a control without the role, the form's default control shows it again.
    EXPECT_TRUE(form.ctlCounter.displayAsDefault());
    form.Unload();
}

TEST_F(UserControlTest, FocusEventsReachTheControlAndTheHost) {
    // Notes its focus events in a log of its own and has no event source, so what the host hears
    // comes from HostedControl alone.
    class FocusCounter final : public UserControlObject<FocusCounter, ICounter> {
    public:
        FocusCounter() : UserControlObject("FocusCounter") {}
        static const DispatchTable<FocusCounter>& dispatchTable() {
            // An empty table: this control offers the host no members by name.
            static const DispatchTable<FocusCounter> table("FormsTest.FocusCounter");
            return table;
        }
        std::vector<std::string> log;

    protected:
        void UserControl_EnterFocus() override { log.push_back("EnterFocus"); }
        void UserControl_GotFocus() override { log.push_back("GotFocus"); }
        void UserControl_LostFocus() override { log.push_back("LostFocus"); }
        void UserControl_ExitFocus() override { log.push_back("ExitFocus"); }
    };
    class FocusForm : public Form {
    public:
        FocusForm() : Form("frmFocus") {}
        // Passes a factory, so the class needs no entry in the registry.
        HostedControl ctlFocus{*this, "ctlFocus", "FocusCounter",
                               [] { return platform::unknownOf(platform::makeObject<FocusCounter>()); }};
        PictureBox picOther{*this, "picOther"};
    } form;
    // Set after the form is built but before Show, which is when the design is read.
    design("frmFocus", R"({"Properties": {"BorderStyle": 0}, "Controls": [
        {"Name": "ctlFocus", "Type": "FocusCounter", "Properties": {"Width": 600, "Height": 600}},
        {"Name": "picOther", "Type": "PictureBox", "Properties": {"Left": 900, "Width": 600, "Height": 600}}]})");
    form.Show();
    std::vector<std::string> host;
    form.ctlFocus.onGotFocus = [&] { host.push_back("GotFocus"); };
    form.ctlFocus.onLostFocus = [&] { host.push_back("LostFocus"); };
    // The control exists only after the form has loaded, so this must come after Show.
    auto& control = static_cast<FocusCounter&>(form.ctlFocus.control());
    form.ctlFocus.SetFocus();
    form.picOther.SetFocus();
    platform::pumpUntilIdle();
    // Enter comes before Got and Lost before Exit, so the outer pair encloses the inner one.
    EXPECT_EQ(control.log, (std::vector<std::string>{"EnterFocus", "GotFocus", "LostFocus", "ExitFocus"}));
    EXPECT_EQ(host, (std::vector<std::string>{"GotFocus", "LostFocus"}));
    form.Unload();
}

TEST_F(UserControlTest, AClassThatIsNoUserControlIsRefused) {
    // Registers a creatable object that is an event sink and no user control, and holds the
    // registration until the test ends.
    auto plain = platform::ClassRegistry::process().registerClass(
        {"{6E0C1D5A-2B3F-4C2D-9E11-0F4A6B7C8D04}"_guid, "FormsTest.Plain", "", "Apartment",
         [] { return platform::unknownOf(platform::makeObject<platform::EventSink>(ICounterEvents::iid)); }});
    class PlainForm : public Form {
    public:
        PlainForm() : Form("frmPlain") {}
        HostedControl ctlPlain{*this, "ctlPlain", "FormsTest.Plain"};
        HostedControl ctlMissing{*this, "ctlMissing", "FormsTest.Missing"};
    } form;
    design("frmPlain", R"({"Controls": [{"Name": "ctlMissing", "Type": "FormsTest.Missing"}]})");
    try {
        form.Load();
        // FAIL returns from the test and throws nothing, so the catch below sees errors from Load
        // alone.
        FAIL() << "a class that is no user control was hosted";
    } catch (const platform::VbError& error) {
        EXPECT_EQ(error.number(), platform::vberr::TypeMismatch);
    }
    // A load that throws must leave the form unloaded, not half loaded.
    EXPECT_FALSE(form.isLoaded());
}

}  // namespace
