// The control on a form, as the device canvas hosts it: properties by dispatch id with their
// side effects, saved counts, the record in a Variant, the events with their arguments from real
// pointer input, the hand pointer, the drawing in its window, and the library that registers the
// class by name.
#include <gtest/gtest.h>

#include <functional>

#include "DisplayFixture.h"
#include "devicecontrol/DeviceRenderer.h"
#include "devicecontrol/HwDevice.h"
#include "devicecontrol/ImageBank.h"
#include "platform/com/ClassRegistry.h"
#include "platform/com/TypeInfo.h"
#include "platform/forms/ControlArray.h"
#include "platform/forms/Form.h"
#include "platform/forms/HostedControl.h"
#include "platform/forms/tests/FormsTestSupport.h"
#include "platform/gdi/Gdi.h"
#include "platform/runtime/VbError.h"
#include "platform/win/Cursor.h"
#include "platform/win/Painting.h"

namespace dravik {
namespace {

namespace driver = platform::display;
using platform::Variant;
using platform::forms::HostedControl;
using testing::output;
using testing::sensor;

// The device canvas: a white form with one device control.
class CanvasForm : public platform::forms::Form {
public:
    CanvasForm() : Form("frmCanvas") {}
    // The name must match the "Name" in the design text, because that is how the designed
    // properties and the saved counts reach this control. The program id selects the class, which
    // the fixture registers with the process.
    HostedControl iDevice{*this, "iDevice", std::string(kHwDeviceProgId)};
};

// The control has no "Bag" entry here, so it starts as a new instance and gets port 80. With a bag
// it counts as restored and its port stays 0. The client area of 9000 twips a side is 600 pixels,
// which leaves room for the largest size tested below, 5925 by 7980 twips.
constexpr const char* kNewControl = R"({
  "Properties": {"BorderStyle": 0, "BackColor": 16777215, "Left": 0, "Top": 0, "ClientWidth": 9000, "ClientHeight": 9000},
  "Controls": [{"Name": "iDevice", "Type": "BorvaneHwDevices.hwDevice", "Properties": {"Left": 0, "Top": 0}}]})";

// The arguments are copied out of the span the handler receives, since a span owns nothing and the
// tests read the values long after the event has returned.
struct RecordedEvent {
    HwDeviceEvent event;
    std::vector<Variant> args;
};

// Hosts one real control in a form and records its events. The constructor registers the class,
// stores the design and attaches the handlers, but leaves the form unloaded, so a test can replace
// the design or read events raised during loading. A test calls load() or showItems() before it
// touches the control.
class HostedDevice : public formstest::FormsTest {
protected:
    HostedDevice() {
        registration = platform::ClassRegistry::process().registerClass(
            {kHwDeviceClsid, std::string(kHwDeviceProgId), "hwDevice Control", "Apartment",
             [] { return platform::unknownOf(platform::makeObject<hwDevice>()); }});
        design("frmCanvas", kNewControl);
        // The cast works because the HwDeviceEvent values are the dispatch ids of the events, 1
        // (Error) to 14 (MouseDoubleClick). The type information test at the end lists the same
        // numbers. An event with a new id needs this bound raised, or it would go unrecorded.
        for (int id = 1; id <= 14; ++id)
            form.iDevice.on(id, [this, id](std::span<Variant> args) {
                events.push_back({static_cast<HwDeviceEvent>(id), std::vector<Variant>(args.begin(), args.end())});
            });
    }
    // The form is unloaded while all members still exist. The events vector is declared after the
    // form and is therefore destroyed before it, so an event raised by a later unload would be
    // pushed into a dead vector.
    ~HostedDevice() override { form.Unload(); }

    // The cast holds because the factory registered in the constructor makes hwDevice objects in
    // this process. It gives the tests the model behind the control, which the dispatch interface
    // does not expose.
    hwDevice& control() { return static_cast<hwDevice&>(form.iDevice.control()); }
    platform::IDispatch& dispatch() { return form.iDevice.object(); }

    void load() {
        form.Load();
        form.Show();
        platform::pumpUntilIdle();
    }

    // The canvas's set-up of a device: one sensor, one input, three outputs (the second locked,
    // the third without reading), arms stretched.
    void showItems() {
        load();
        form.iDevice.let("DeviceType", Variant(std::int32_t(hwHalcyr)));
        form.iDevice.let("stretchedArms", Variant(true));
        form.iDevice.let("NumSensors", Variant(std::int16_t(1)));
        form.iDevice.let("NumInputs", Variant(std::int16_t(1)));
        form.iDevice.let("NumOutputs", Variant(std::int16_t(3)));
        // Starting from the control's own record keeps the fields not set here, such as the list
        // of inputs, as the control filled them.
        hwdHalcyr record = form.iDevice.get("Values").toRecord<hwdHalcyr>();
        record.DeviceName = "Lab";
        record.Sensors = {sensor("T", 21)};
        record.Outputs = {output("R0", 1), output("R1", 0, true), output("R2", kNoReading)};
        form.iDevice.let("ValueSet", Variant::record(record));
        // Painting now empties the window's update region, so a test can tell what its own change
        // invalidated. Clearing the events afterwards drops whatever the set-up raised, and the
        // tests can count from zero.
        platform::pumpUntilPainted();
        events.clear();
    }

    // The events raised, without pointer moves.
    std::vector<HwDeviceEvent> kindsWithoutMoves() const {
        // Moves are left out because their number depends on how the driver steps the pointer,
        // while the order of presses, releases and double clicks is fixed and can be compared as a
        // whole list.
        std::vector<HwDeviceEvent> kinds;
        for (const RecordedEvent& e : events)
            if (e.event != HwDeviceEvent::MouseMove && e.event != HwDeviceEvent::MouseMoveMove) kinds.push_back(e.event);
        return kinds;
    }
    // The kind must already have been recorded, because the search result is dereferenced as it
    // is; callers compare the whole sequence first. The reference points into the events vector,
    // so it holds only until the next event is added or the vector is cleared.
    const RecordedEvent& first(HwDeviceEvent kind) const {
        return *std::find_if(events.begin(), events.end(), [kind](const RecordedEvent& e) { return e.event == kind; });
    }

    // A point of the control's window at (x, y) twips of the control.
    static POINT at(float x, float y) { return {static_cast<LONG>(x / 15), static_cast<LONG>(y / 15)}; }
    // Takes twips and gives window pixels, at 15 twips to the pixel with the fraction cut off. For
    // example, (3600, 1305) twips becomes pixel (240, 87).
    static POINT middleOf(const TwipRect& r) { return at(r.left + r.width / 2.0f, r.top + r.height / 2.0f); }

    // Declared before the form so that it is destroyed after it: the class stays registered for as
    // long as the form can hold a control of it.
    platform::ClassRegistry::Registration registration;
    CanvasForm form;
    std::vector<RecordedEvent> events;
};

TEST_F(HostedDevice, MembersAnswerTheirDispatchIds) {
    load();
    // The ids are written out as numbers instead of taken from the dispid constants, so that a
    // change to a constant fails here. A host that stored an id would otherwise call the wrong
    // member.
    const struct {
        const char* name;
        DISPID id;
    } members[] = {
        {"DisabledIconWhenNoSensors", 0x68030023}, {"InactiveSensorAlarm", 0x68030022}, {"DeviceType", 0x68030021},
        {"stretchedArms", 0x68030020},             {"DeviceIP", 0x6803001F},            {"DeviceMAC", 0x6803001E},
        {"GDevicesPos", 0x6803001D},               {"Values", 0x6803001C},              {"ValueSet", 0x6803001B},
        {"NumSensors", 0x6803001A},                {"NumInputs", 0x68030019},           {"NumOutputs", 0x68030018},
        {"DevicePort", 0x68030024},
    };
    for (const auto& m : members) EXPECT_EQ(platform::dispIdOfName(dispatch(), m.name), m.id) << m.name;
}

TEST_F(HostedDevice, StoredPropertiesComeBack) {
    load();
    // Written and read by id, without the name lookup the other tests go through. The port differs
    // from the 80 a new control starts with, so a write that was ignored would show.
    platform::letProperty(dispatch(), dispid::DeviceIP, Variant("127.0.0.2"));
    platform::letProperty(dispatch(), dispid::DeviceMAC, Variant("00:20:4A:00:00:01"));
    platform::letProperty(dispatch(), dispid::GDevicesPos, Variant(std::int32_t(3)));
    platform::letProperty(dispatch(), dispid::DevicePort, Variant(std::int32_t(8080)));
    EXPECT_EQ(platform::getProperty(dispatch(), dispid::DeviceIP).toString(), "127.0.0.2");
    EXPECT_EQ(platform::getProperty(dispatch(), dispid::DeviceMAC).toString(), "00:20:4A:00:00:01");
    EXPECT_EQ(platform::getProperty(dispatch(), dispid::GDevicesPos).toLong(), 3);
    EXPECT_EQ(platform::getProperty(dispatch(), dispid::DevicePort).toLong(), 8080);
}

TEST_F(HostedDevice, ANewControlStartsWithItsDefaultsAndSavesItsCounts) {
    load();
    EXPECT_EQ(form.iDevice.get("DevicePort").toLong(), 80);
    EXPECT_EQ(form.iDevice.get("NumSensors").toInteger(), 41);
    EXPECT_EQ(form.iDevice.get("NumInputs").toInteger(), 28);
    EXPECT_EQ(form.iDevice.get("NumOutputs").toInteger(), 4);
    EXPECT_FALSE(form.iDevice.get("stretchedArms").toBool());
    // The arms start folded, and the folded size does not depend on the counts: the same 5800 by
    // 2460 twips comes back below with 41 sensors, no inputs and 8 outputs.
    EXPECT_FLOAT_EQ(form.iDevice.Width(), 5800);
    EXPECT_FLOAT_EQ(form.iDevice.Height(), 2460);
    platform::PropertyBag saved = form.iDevice.saveProperties();
    EXPECT_EQ(saved.ReadProperty("NumSensors").toInteger(), 41);
    EXPECT_EQ(saved.ReadProperty("NumInputs").toInteger(), 28);
    EXPECT_EQ(saved.ReadProperty("NumOutputs").toInteger(), 4);

    // Zero is the value that saving treats as the default, although a new control starts with 28
    // inputs. The starting value is therefore written to the bag and zero is not.
    form.iDevice.let("NumInputs", Variant(std::int16_t(0)));  // the default is left out
    EXPECT_FALSE(form.iDevice.saveProperties().contains("NumInputs"));
}

TEST_F(HostedDevice, SavedCountsAreClampedAndThePortStaysZero) {
    // This replaces the design stored by the constructor and must come before load(), which builds
    // the control from it. The counts lie outside their ranges on purpose: 50 sensors become 41,
    // -3 inputs become 0 and 9 outputs become 8.
    design("frmCanvas", R"({"Controls": [{"Name": "iDevice", "Type": "BorvaneHwDevices.hwDevice",
        "Properties": {"Left": 0, "Top": 0}, "Bag": {"NumSensors": 50, "NumInputs": -3, "NumOutputs": 9}}]})");
    load();
    EXPECT_EQ(form.iDevice.get("NumSensors").toInteger(), 41);
    EXPECT_EQ(form.iDevice.get("NumInputs").toInteger(), 0);
    EXPECT_EQ(form.iDevice.get("NumOutputs").toInteger(), 8);
    // The bag makes this a restored instance, which does not get the port 80 of a new one.
    EXPECT_EQ(form.iDevice.get("DevicePort").toLong(), 0);
    // The record's list follows the clamped count and not the saved 50. The handlers were attached
    // before loading, so the empty event list also shows that clamping raised no Error.
    EXPECT_EQ(form.iDevice.get("Values").toRecord<hwdHalcyr>().Sensors.size(), 41u);
    EXPECT_TRUE(events.empty());
}

TEST_F(HostedDevice, CountWritersClampMarkTheSavedPropertyAndResize) {
    load();
    std::vector<std::string> changed;
    form.iDevice.onPropertyChanged = [&](const std::string& name) { changed.push_back(name); };
    form.iDevice.let("NumSensors", Variant(std::int16_t(50)));
    form.iDevice.let("NumInputs", Variant(std::int16_t(-3)));
    form.iDevice.let("NumOutputs", Variant(std::int16_t(9)));
    EXPECT_EQ(form.iDevice.get("NumSensors").toInteger(), 41);
    EXPECT_EQ(form.iDevice.get("NumInputs").toInteger(), 0);
    EXPECT_EQ(form.iDevice.get("NumOutputs").toInteger(), 8);
    // Each write names its property once, even though the value was clamped, so the host knows
    // that the saved state has to be written again.
    EXPECT_EQ(changed, (std::vector<std::string>{"NumSensors", "NumInputs", "NumOutputs"}));

    form.iDevice.let("stretchedArms", Variant(true));
    // Folding and stretching resize the hosted control at once. With the arms out, 41 sensors make
    // it 7980 twips or 532 pixels high, and folding returns it to 2460 while the counts stay as
    // they are.
    EXPECT_FLOAT_EQ(form.iDevice.Width(), 5925);  // no inputs, outputs up to 7
    EXPECT_FLOAT_EQ(form.iDevice.Height(), 7980);
    form.iDevice.let("stretchedArms", Variant(false));
    EXPECT_FLOAT_EQ(form.iDevice.Width(), 5800);
    EXPECT_FLOAT_EQ(form.iDevice.Height(), 2460);
}

TEST_F(HostedDevice, ValueSetTakesARecordAndValuesGivesItBack) {
    showItems();
    // The edited fields are ones the drawing tests do not look at, such as the hysteresis and the
    // OID position. Comparing whole records shows that they are carried through the Variant and
    // the control without loss.
    hwdHalcyr record = form.iDevice.get("Values").toRecord<hwdHalcyr>();
    record.DeviceIP = "127.0.0.9";
    record.Mac = "00:20:4A:00:00:09";
    record.Sensors[0].Hysteresis = 0.5;
    record.Sensors[0].OIDpos = 7;
    form.iDevice.let("ValueSet", Variant::record(record));
    EXPECT_EQ(form.iDevice.get("Values").toRecord<hwdHalcyr>(), record);
}

TEST_F(HostedDevice, ValueSetWithoutARecordFailsAndChangesNothing) {
    showItems();
    // Both are copies, so they keep the old state whatever the failing write does to the control.
    const hwdHalcyr before = control().Values();
    const ItemView output0 = control().display().item(Arm::Outputs, 0);
    try {
        form.iDevice.let("ValueSet", Variant("not a record"));
        FAIL() << "ValueSet took a string";
    } catch (const platform::VbError& error) {
        EXPECT_EQ(error.number(), platform::vberr::TypeMismatch);
    }
    // The record, the output as it is shown and the events are checked separately, because a write
    // that gave up half way could leave one of them changed and the others not.
    EXPECT_EQ(control().Values(), before);
    EXPECT_EQ(control().display().item(Arm::Outputs, 0), output0);
    EXPECT_TRUE(events.empty());
}

TEST_F(HostedDevice, ARecordLongerThanTheItemsRaisesError) {
    showItems();
    hwdHalcyr record = control().Values();
    // Nine outputs are one more than the 8 the control can hold. Unlike a value of the wrong type,
    // which throws out of the property write, this is reported through the Error event and the
    // write returns normally.
    record.Outputs.resize(9, output("X", 1));
    form.iDevice.let("ValueSet", Variant::record(record));
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].event, HwDeviceEvent::Error);
    EXPECT_EQ(events[0].args[0].toString(), "[Subscript out of range] in 'CarregarNovasDefenicoes_Outputs()");
}

// Pixels of the control's window that differ from its drawing made directly.
int pixelsDifferingFromTheDrawing(HWND window, const DeviceDisplay& display) {
    // Captures what the window shows and draws the same model straight into a bitmap of that size.
    // A wrong window size is reported by the two expectations, and the pixels are still compared
    // over the window's own area.
    const driver::WindowPicture shown = driver::renderWindow(window);
    EXPECT_EQ(shown.width, toPixels(display.widthTwips()));
    EXPECT_EQ(shown.height, toPixels(display.heightTwips()));
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(nullptr, shown.width, shown.height);
    HBITMAP previous = SelectObject(dc, bitmap);
    drawDevice(dc, display, ImageBank::shared());
    int differing = 0;
    // Pixels must be equal, with no tolerance as for the stored picture, because both sides are
    // drawn on the same machine with the same fonts.
    for (int y = 0; y < shown.height; ++y)
        for (int x = 0; x < shown.width; ++x)
            if (shown.at(x, y) != GetPixel(dc, x, y)) ++differing;
    // The bitmap has to be selected out of the context before it is deleted, since GDI does not
    // delete a bitmap that a context still holds.
    SelectObject(dc, previous);
    DeleteObject(bitmap);
    DeleteDC(dc);
    return differing;
}

TEST_F(HostedDevice, TheWindowShowsTheDrawingAndFollowsTheBlink) {
    showItems();
    EXPECT_EQ(pixelsDifferingFromTheDrawing(form.iDevice.hWnd(), control().display()), 0);

    hwdHalcyr record = control().Values();
    // The helper gives a sensor the range 10 to 30, so 99 puts it in alarm. The picture changes at
    // the next blink tick, which comes when the test advances the clock.
    record.Sensors[0].Value = 99;
    form.iDevice.let("ValueSet", Variant::record(record));
    platform::advanceAndPump(kBlinkInterval);
    // Without this check the comparison below could pass with no alarm at all, because the window
    // and the direct drawing would agree on the normal picture too.
    ASSERT_EQ(control().display().devicePicture(), BankPicture::imgHalcyrAlarm);
    EXPECT_EQ(pixelsDifferingFromTheDrawing(form.iDevice.hWnd(), control().display()), 0);
}

TEST_F(HostedDevice, AValueChangeInvalidatesOnlyTheChangedCaption) {
    showItems();
    const HWND window = form.iDevice.hWnd();
    // The region checked below is exact only if nothing was waiting to be painted beforehand.
    ASSERT_FALSE(GetUpdateRect(window, nullptr, FALSE));
    hwdHalcyr record = control().Values();
    // 22.5 lies inside the range of 10 to 30, so no alarm starts and the caption's text is the one
    // thing that changes on the screen.
    record.Sensors[0].Value = 22.5;
    form.iDevice.let("ValueSet", Variant::record(record));

    // GetUpdateRgn fills a region that already exists, hence the empty one. SIMPLEREGION means a
    // single rectangle, so an additional invalidated part elsewhere would already fail here,
    // before the comparison with the caption's rectangle.
    HRGN update = CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(GetUpdateRgn(window, update, FALSE), SIMPLEREGION);
    const TwipRect caption = itemCaptionRect(Arm::Sensors, 0);
    HRGN expected = CreateRectRgn(toPixels(caption.left), toPixels(caption.top), toPixels(caption.right()),
                                  toPixels(caption.bottom()));
    EXPECT_TRUE(EqualRgn(update, expected));
    DeleteObject(expected);
    DeleteObject(update);

    // The same values again change nothing that shows.
    platform::pumpUntilPainted();
    // Writing an unchanged record must not cause painting, since a host may send the same readings
    // again and again. The pending update was painted first, so any region found now comes from
    // this write.
    form.iDevice.let("ValueSet", Variant::record(record));
    EXPECT_FALSE(GetUpdateRect(window, nullptr, FALSE));
}

TEST_F(HostedDevice, RepaintingTheChangedPartsLeavesTheSamePixelsAsAFullDrawing) {
    showItems();
    const HWND window = form.iDevice.hWnd();
    // Turns an edit of the record into a step that can run later. The edit is captured by value
    // because the argument is gone by the time the step runs, and the record is read at that
    // moment, so each step builds on the ones before it.
    const auto values = [this](std::function<void(hwdHalcyr&)> edit) {
        return [this, edit] {
            hwdHalcyr record = control().Values();
            edit(record);
            form.iDevice.let("ValueSet", Variant::record(record));
        };
    };
    const auto tick = [] { platform::advanceAndPump(kBlinkInterval); };
    // One change after another on the same window, which repaints only what each invalidates.
    const struct {
        const char* what;
        std::function<void()> change;
    } changes[] = {
        {"a sensor's value", values([](hwdHalcyr& r) { r.Sensors[0].Value = 22.5; })},
        {"a longer value", values([](hwdHalcyr& r) { r.Sensors[0].Value = -1234.75; })},
        {"the sensor above its maximum", values([](hwdHalcyr& r) { r.Sensors[0].Value = 99; })},
        {"a blink tick: alarm picture, caption red", tick},
        {"the next tick: frame red, caption grey", tick},
        {"the sensor below its minimum", values([](hwdHalcyr& r) { r.Sensors[0].Value = 2; })},
        {"a tick: caption blue", tick},
        {"an output switched off", values([](hwdHalcyr& r) { r.Outputs[0].Value = 0; })},
        {"an output without reading", values([](hwdHalcyr& r) { r.Outputs[1].Value = kNoReading; })},
        {"the device's name", values([](hwdHalcyr& r) { r.DeviceName = "Armazem Norte"; })},
        {"a shorter name", values([](hwdHalcyr& r) { r.DeviceName = "A"; })},
        {"an output shown beside the last", [this] { form.iDevice.let("NumOutputs", Variant(std::int16_t(4))); }},
        {"that output hidden", [this] { form.iDevice.let("NumOutputs", Variant(std::int16_t(3))); }},
        {"the sensor back in range", values([](hwdHalcyr& r) { r.Sensors[0].Value = 20; })},
        {"the blink ending", [] { platform::advanceAndPump(3 * kBlinkInterval); }},
        {"another device type", [this] { form.iDevice.let("DeviceType", Variant(std::int32_t(hwVessik))); }},
        {"a second sensor: a longer arm and a taller control",
         [this] { form.iDevice.let("NumSensors", Variant(std::int16_t(2))); }},
        {"values for both sensors", values([](hwdHalcyr& r) { r.Sensors = {sensor("T", 21), sensor("U", 25, Percent)}; })},
    };
    for (const auto& step : changes) {
        SCOPED_TRACE(step.what);
        step.change();
        // A part that changed without being invalidated keeps its old pixels and is counted here.
        // This is why short text follows long, as with the name "A" after "Armazem Norte": the
        // rest of the old caption must be cleared as well.
        EXPECT_EQ(pixelsDifferingFromTheDrawing(window, control().display()), 0);
    }
}

TEST_F(HostedDevice, PressingAndDoubleClickingThePictureAndTheName) {
    showItems();
    const HWND window = form.iDevice.hWnd();
    // The drag starts on the picture and ends 300 twips to the left and above. A press on the
    // picture raises the events whose names end in "Move", while a press on the name raises plain
    // MouseDown and MouseUp.
    driver::drag(window, at(3600, 1305), at(3300, 1005), driver::MouseButton::Left, 2);
    EXPECT_EQ(kindsWithoutMoves(), (std::vector<HwDeviceEvent>{HwDeviceEvent::MouseDownMove, HwDeviceEvent::MouseUpMove}));
    const RecordedEvent& down = first(HwDeviceEvent::MouseDownMove);
    EXPECT_EQ(down.args[0].toInteger(), 1);
    // Places are in twips from the corner of the picture, which lies at (3585, 1215): the press at
    // (3600, 1305) gives 15 and 90.
    EXPECT_FLOAT_EQ(down.args[2].toSingle(), 15);
    EXPECT_FLOAT_EQ(down.args[3].toSingle(), 90);
    // Moves off the picture with the button held still go to it, with places relative to it.
    EXPECT_EQ(events.back().event, HwDeviceEvent::MouseUpMove);
    // The release at 3300 is 285 twips left of the picture's edge at 3585, hence the negative X.
    EXPECT_FLOAT_EQ(events.back().args[2].toSingle(), -285);
    EXPECT_EQ(events[events.size() - 2].event, HwDeviceEvent::MouseMoveMove);
    EXPECT_EQ(events[events.size() - 2].args[0].toInteger(), 1);

    clock.advance(std::chrono::seconds(2));  // the next press makes no double click with the drag
    events.clear();
    driver::doubleClick(window, at(3600, 1305));
    // The second press raises MouseDoubleClick in place of another MouseDownMove, but its release
    // is still reported, so two releases go with one press.
    EXPECT_EQ(kindsWithoutMoves(), (std::vector<HwDeviceEvent>{HwDeviceEvent::MouseDownMove, HwDeviceEvent::MouseUpMove,
                                                               HwDeviceEvent::MouseDoubleClick, HwDeviceEvent::MouseUpMove}));
    EXPECT_TRUE(first(HwDeviceEvent::MouseDoubleClick).args.empty());

    clock.advance(std::chrono::seconds(2));
    events.clear();
    // This point lies on the name, whose left edge is at 2745 twips, so X is 255. The right button
    // is reported as 2 and the left one as 1.
    driver::click(window, at(3000, 2010), driver::MouseButton::Right);
    EXPECT_EQ(kindsWithoutMoves(), (std::vector<HwDeviceEvent>{HwDeviceEvent::MouseDown, HwDeviceEvent::MouseUp}));
    EXPECT_EQ(first(HwDeviceEvent::MouseDown).args[0].toInteger(), 2);
    EXPECT_FLOAT_EQ(first(HwDeviceEvent::MouseDown).args[2].toSingle(), 255);

    clock.advance(std::chrono::seconds(2));
    events.clear();
    driver::doubleClick(window, at(3000, 2010));
    EXPECT_EQ(kindsWithoutMoves(), (std::vector<HwDeviceEvent>{HwDeviceEvent::MouseDown, HwDeviceEvent::MouseUp,
                                                               HwDeviceEvent::MouseDoubleClick, HwDeviceEvent::MouseUp}));
}

TEST_F(HostedDevice, ItemClicksOnlyForLiveItemsWithTheirLock) {
    showItems();
    const HWND window = form.iDevice.hWnd();
    driver::click(window, middleOf(itemIconRect(Arm::Outputs, 1)), driver::MouseButton::Right);
    // The pause keeps two presses from being taken together as a double click.
    clock.advance(std::chrono::seconds(2));
    driver::click(window, middleOf(itemIconRect(Arm::Outputs, 2)));  // no reading
    clock.advance(std::chrono::seconds(2));
    driver::doubleClick(window, middleOf(itemIconRect(Arm::Outputs, 2)));
    // The list is counted without filtering, so the two attempts on the output without reading
    // must raise nothing at all, and items add no press, release or move events of their own.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].event, HwDeviceEvent::ClickOutputs);
    ASSERT_EQ(events[0].args.size(), 6u);
    EXPECT_EQ(events[0].args[0].toInteger(), 1);
    EXPECT_EQ(events[0].args[1].toInteger(), 2);
    // The output's lock is passed between Shift and X. ClickSensors and ClickInputs have no such
    // argument, so there the position comes one place earlier. The locked output still reports its
    // click and leaves the reaction to the host.
    EXPECT_TRUE(events[0].args[3].toBool());
    EXPECT_FLOAT_EQ(events[0].args[4].toSingle(), 120);
    EXPECT_FLOAT_EQ(events[0].args[5].toSingle(), 120);

    clock.advance(std::chrono::seconds(2));
    events.clear();
    // The caption reacts as part of its item. The first press of the double click adds no
    // ClickSensors, so a host sees a single event.
    driver::doubleClick(window, middleOf(itemCaptionRect(Arm::Sensors, 0)));
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].event, HwDeviceEvent::DblSensors);
    EXPECT_EQ(events[0].args[0].toInteger(), 0);
}

TEST_F(HostedDevice, TheHandPointsAtWhatReacts) {
    showItems();
    const HWND window = form.iDevice.hWnd();
    const HCURSOR hand = ImageBank::shared().handCursor();
    // A missing cursor would make the comparisons below meaningless, as GetCursor can return null
    // too.
    ASSERT_NE(hand, nullptr);
    driver::moveMouse(window, middleOf(itemIconRect(Arm::Outputs, 0)));
    EXPECT_EQ(GetCursor(), hand);
    // Moving to an empty corner between the checks proves that the hand is taken away again, so
    // the next check cannot pass on a cursor left over from the last one.
    driver::moveMouse(window, at(20, 20));
    EXPECT_NE(GetCursor(), hand);
    driver::moveMouse(window, middleOf(kDevicePictureRect));
    EXPECT_EQ(GetCursor(), hand);
    driver::moveMouse(window, middleOf(itemIconRect(Arm::Outputs, 2)));  // no reading
    EXPECT_NE(GetCursor(), hand);
}

// The canvas's array of device controls: element 0 is a hidden template with saved counts;
// elements loaded from it read its counts and start as restored instances (port 0).
class CanvasArrayForm : public platform::forms::Form {
public:
    CanvasArrayForm() : Form("frmCanvasArray") {}
    platform::forms::ControlArray<HostedControl> iDevice{*this, "iDevice", std::string(kHwDeviceProgId)};
};

TEST_F(HostedDevice, ElementsLoadedFromTheCanvasTemplate) {
    design("frmCanvasArray", R"({"Controls": [{"Name": "iDevice", "Index": 0, "Type": "BorvaneHwDevices.hwDevice",
        "Properties": {"Left": -2550, "Top": -1110, "Width": 5895, "Height": 4395, "Visible": false},
        "Bag": {"NumSensors": 41, "NumInputs": 28, "NumOutputs": 4}}]})");
    // This form is separate from the fixture's own, which stays unloaded here; the test needs the
    // fixture for the registered class and the design store.
    CanvasArrayForm canvas;
    canvas.Load();
    canvas.iDevice.Load(1);
    HostedControl& device = canvas.iDevice(1);
    EXPECT_EQ(device.get("NumSensors").toInteger(), 41);
    EXPECT_EQ(device.get("NumInputs").toInteger(), 28);
    EXPECT_EQ(device.get("NumOutputs").toInteger(), 4);
    EXPECT_EQ(device.get("DevicePort").toLong(), 0);

    // What the canvas sets on a new device control.
    device.let("DeviceType", Variant(std::int32_t(hwTarvos)));
    device.let("DeviceMAC", Variant("00:20:4A:00:00:02"));
    device.let("DevicePort", Variant(std::int32_t(80)));
    device.let("DeviceIP", Variant("127.0.0.3"));
    device.let("DisabledIconWhenNoSensors", Variant(true));
    device.let("stretchedArms", Variant(true));
    device.let("NumInputs", Variant(std::int16_t(0)));
    device.let("NumOutputs", Variant(std::int16_t(0)));
    device.let("NumSensors", Variant(std::int16_t(0)));
    // Read after the counts are set, so that the record has the lists belonging to them, and
    // written back with the name alone changed.
    hwdHalcyr record = device.get("Values").toRecord<hwdHalcyr>();
    record.DeviceName = "Tarvos 2";
    device.let("InactiveSensorAlarm", Variant(false));
    device.let("ValueSet", Variant::record(record));
    const hwDevice& control = static_cast<const hwDevice&>(device.control());
    // No sensors together with DisabledIconWhenNoSensors selects the disabled picture of the
    // chosen device type.
    EXPECT_EQ(control.display().devicePicture(), BankPicture::imgTarvosDisabled);
    EXPECT_EQ(control.display().nameCaption(), "Tarvos 2");
    // The arms are stretched, but with no items the size stays that of a folded control. The
    // template's 5895 by 4395 twips do not carry over.
    EXPECT_FLOAT_EQ(device.Width(), 5800);
    EXPECT_FLOAT_EQ(device.Height(), 2460);
    canvas.Unload();
}

TEST(DravikLibrary, RegistersTheControlByItsClassName) {
    // Registers the library file instead of a factory, so the control comes out of the built
    // library. The fixture is not used because it would register the same class id itself.
    platform::ClassRegistry::process().registerServer(
        {.clsid = kHwDeviceClsid, .progId = std::string(kHwDeviceProgId), .file = DRAVIK_LIBRARY_FILE});
    const platform::Ref<platform::IDispatch> control = platform::CreateObject(kHwDeviceProgId);
    ASSERT_TRUE(control);
    EXPECT_TRUE(control.query<platform::forms::IUserControl>());
    EXPECT_EQ(platform::getProperty(*control, dispid::Values).recordName(), hwdHalcyr::recordName);
    const hwdHalcyr record = platform::getProperty(*control, dispid::Values).toRecord<hwdHalcyr>();
    // No form has initialised or restored this instance, so its record holds a single sensor.
    EXPECT_EQ(record.Sensors.size(), 1u);
    EXPECT_TRUE(platform::CreateObject(kClsMainProgId));
    platform::ClassRegistry::process().unregisterServer(kHwDeviceClsid);
}

// The library's type information as a late-bound host reads it from a control made by name.
TEST(DravikLibrary, DescribesItsClassesEnumerationsAndRecords) {
    platform::ClassRegistry::process().registerServer(
        {.clsid = kHwDeviceClsid, .progId = std::string(kHwDeviceProgId), .file = DRAVIK_LIBRARY_FILE});
    const platform::Ref<platform::IDispatch> control = platform::CreateObject(kHwDeviceProgId);
    // The registration is needed just to create the object. It is removed at once because the
    // registry is shared by the whole process, and an early return from a failed assertion would
    // otherwise leave it behind for later tests.
    platform::ClassRegistry::process().unregisterServer(kHwDeviceClsid);
    const platform::TypeInfo* iface = platform::typeInfoOf(*control);
    ASSERT_NE(iface, nullptr);
    EXPECT_EQ(iface->name(), "_hwDevice");

    // _hwDevice in slot order: every property has a get and a let, Values only a get, ValueSet
    // only a let.
    const std::vector<std::string> properties = {
        "DisabledIconWhenNoSensors 0x68030023 gl Boolean", "InactiveSensorAlarm 0x68030022 gl Boolean",
        "DeviceType 0x68030021 gl pHwDevType",             "stretchedArms 0x68030020 gl Boolean",
        "DeviceIP 0x6803001f gl String",                   "DeviceMAC 0x6803001e gl String",
        "GDevicesPos 0x6803001d gl Long",                  "Values 0x6803001c g hwdHalcyr",
        "ValueSet 0x6803001b l Variant",                   "NumSensors 0x6803001a gl Integer",
        "NumInputs 0x68030019 gl Integer",                 "NumOutputs 0x68030018 gl Integer",
        "DevicePort 0x68030024 gl Long"};
    std::vector<std::string> listed;
    for (const platform::FuncDesc& f : iface->funcs()) {
        char id[16];
        std::snprintf(id, sizeof id, "%#x", static_cast<unsigned>(f.memid));
        const std::string kind = f.invkind == INVOKE_PROPERTYGET ? "g" : "l";
        // A let that directly follows its get is folded into the same entry: "DeviceType
        // 0x68030021 g pHwDevType" becomes "... gl pHwDevType", keeping the id and type of the
        // get. The space after the name stops a name from matching a longer one that begins with
        // it. ValueSet has no get and stays "l".
        if (!listed.empty() && listed.back().starts_with(f.name + " ") && kind == "l") {
            listed.back().replace(listed.back().find(" g ") + 1, 1, "gl");
            continue;
        }
        listed.push_back(f.name + " " + id + " " + kind + " " + f.type);
    }
    EXPECT_EQ(listed, properties);

    const platform::TypeLibrary& library = iface->containingLibrary();
    EXPECT_EQ(library.name(), "BorvaneHwDevices");
    const platform::TypeLibrary* registered = nullptr;
    ASSERT_EQ(LoadRegTypeLib(*platform::Guid::parse(kTypeLibraryId), 1, 0, 0, &registered), S_OK);
    // The addresses are compared, so the library found by its registered id must be the very
    // object the control's interface belongs to, not an equal copy.
    EXPECT_EQ(registered, &library);

    const platform::TypeInfo* events = library.classOf(*iface)->defaultInterface(true);
    ASSERT_NE(events, nullptr);
    std::vector<std::string> eventLines;
    for (const platform::FuncDesc& e : events->funcs()) {
        std::string line = std::to_string(e.memid) + " " + e.name;
        // An ampersand marks a parameter passed by reference. MouseDown and MouseDownMove take
        // theirs by value, unlike the other pointer events, and handlers have to be declared to
        // match.
        for (const platform::ParamDesc& p : e.params) line += " " + p.name + (p.byRef() ? "&" : "");
        eventLines.push_back(line);
    }
    EXPECT_EQ(eventLines, (std::vector<std::string>{"1 Error sErrMsg&",
                                                    "2 DblSensors IndexTemp&",
                                                    "3 DblOutputs IndexOutput& Locked&",
                                                    "4 DblInputs IndexInput&",
                                                    "5 ClickSensors IndexS& Button& Shift& X& Y&",
                                                    "6 ClickOutputs IndexS& Button& Shift& Locked& X& Y&",
                                                    "7 ClickInputs IndexS& Button& Shift& X& Y&",
                                                    "8 MouseDown Button Shift X Y",
                                                    "9 MouseMove Button& Shift& X& Y&",
                                                    "10 MouseUp Button& Shift& X& Y&",
                                                    "11 MouseDownMove Button Shift X Y",
                                                    "12 MouseMoveMove Button& Shift& X& Y&",
                                                    "13 MouseUpMove Button& Shift& X& Y&",
                                                    "14 MouseDoubleClick"}));

    const platform::TypeInfo* clsMain = library.find("clsMain");
    ASSERT_NE(clsMain, nullptr);
    EXPECT_EQ(clsMain->guid(), kClsMainClsid);
    EXPECT_TRUE(clsMain->defaultInterface()->funcs().empty()) << "a public class without members";

    const std::pair<const char*, std::vector<std::pair<std::string, std::int32_t>>> enumerations[] = {
        {"pTypeUnits",
         {{"Celsius", 0}, {"Fahrenheit", 1}, {"Kelvin", 2}, {"Percent", 3}, {"Volt", 4}, {"Miliamper", 5},
          {"Nounit", 6}, {"Pulse", 7}, {"Switch", 8}, {"DewPoint", 9}, {"Pressure", 11}}},
        {"pTypeAlarms", {{"NoAlarm", 0}, {"AlarmOff", 1}, {"AlarmOn", 2}}},
        {"pHwDevType", {{"hwHalcyr", 1}, {"hwTarvos", 2}, {"hwVessik", 3}}},
    };
    for (const auto& [name, members] : enumerations) {
        SCOPED_TRACE(name);
        std::vector<std::pair<std::string, std::int32_t>> found;
        for (const platform::VarDesc& v : library.find(name)->vars()) found.emplace_back(v.name, v.value);
        EXPECT_EQ(found, members);
    }
    // The order of the fields is part of the check, because it fixes the layout of a record. Max
    // comes before Min here, while the sensor() helper takes the minimum first. Parentheses after
    // a type mark an array.
    const std::pair<const char*, std::string> records[] = {
        {"hwdSensors", "ID:String BorvaneID:String Name:String Value:Double UnitID:pTypeUnits Max:Double Min:Double "
                       "Hysteresis:Double OIDpos:Integer"},
        {"hwdInputs", "ID:String BorvaneID:String Name:String Value:Double UnitID:pTypeUnits AlarmOnIN:pTypeAlarms "
                      "OIDpos:Integer"},
        {"hwdOutputs", "ID:String BorvaneID:String Name:String Value:Double UnitID:pTypeUnits AlarmOnIN:pTypeAlarms "
                       "OIDpos:Integer Lock:Boolean"},
        {"hwdHalcyr", "DeviceIP:String Mac:String DeviceName:String Sensors:hwdSensors() Inputs:hwdInputs() "
                      "Outputs:hwdOutputs()"},
    };
    for (const auto& [name, fields] : records) {
        SCOPED_TRACE(name);
        std::string found;
        for (const platform::VarDesc& v : library.find(name)->vars()) found += (found.empty() ? "" : " ") + v.name + ":" + v.type;
        EXPECT_EQ(found, fields);
    }
}

}  // namespace
}  // namespace dravik
