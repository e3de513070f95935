// The control as its host drives it: properties by dispatch id with their side effects, the
// saved counts, the record in a Variant, the events with their arguments, and the library that
// registers the class by name.
#include <gtest/gtest.h>

#include "DisplayFixture.h"
#include "devicecontrol/HwDevice.h"
#include "platform/com/ClassRegistry.h"
#include "platform/runtime/VbError.h"

namespace dravik {
namespace {

using platform::Variant;
using testing::output;
using testing::sensor;

// A host's sink that records every event with its arguments.
struct RecordedEvent {
    HwDeviceEvent event;
    std::vector<Variant> args;
};

class HwDeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        control->InitProperties();
        sink = platform::makeObject<platform::EventSink>(__hwDevice::iid);
        for (int id = 1; id <= 14; ++id)
            sink->on(id, [this, id](std::span<Variant> args) {
                events.push_back({static_cast<HwDeviceEvent>(id), std::vector<Variant>(args.begin(), args.end())});
            });
        connection = platform::EventConnection(control->identity(), __hwDevice::iid, sink->identity());
        ASSERT_TRUE(connection.connected());
    }

    platform::IDispatch& dispatch() { return *control; }

    // A stretched control with one sensor, one input and two outputs (the second locked).
    void showItems() {
        platform::letProperty(dispatch(), dispid::DeviceType, Variant(std::int32_t(hwHalcyr)));
        platform::letProperty(dispatch(), dispid::stretchedArms, Variant(true));
        platform::letProperty(dispatch(), dispid::NumSensors, Variant(std::int16_t(1)));
        platform::letProperty(dispatch(), dispid::NumInputs, Variant(std::int16_t(1)));
        platform::letProperty(dispatch(), dispid::NumOutputs, Variant(std::int16_t(3)));
        hwdHalcyr record = platform::getProperty(dispatch(), dispid::Values).toRecord<hwdHalcyr>();
        record.DeviceName = "Lab";
        record.Sensors = {sensor("T", 21)};
        record.Outputs = {output("R0", 1), output("R1", 0, true), output("R2", kNoReading)};
        platform::letProperty(dispatch(), dispid::ValueSet, Variant::record(record));
        events.clear();
    }

    platform::VirtualClock clock;
    platform::Ref<hwDevice> control = platform::makeObject<hwDevice>();
    platform::Ref<platform::EventSink> sink;
    platform::EventConnection connection;
    std::vector<RecordedEvent> events;
};

TEST_F(HwDeviceTest, MembersAnswerTheirDispatchIds) {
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

TEST_F(HwDeviceTest, StoredPropertiesComeBack) {
    platform::letProperty(dispatch(), dispid::DeviceIP, Variant("127.0.0.2"));
    platform::letProperty(dispatch(), dispid::DeviceMAC, Variant("00:20:4A:00:00:01"));
    platform::letProperty(dispatch(), dispid::GDevicesPos, Variant(std::int32_t(3)));
    platform::letProperty(dispatch(), dispid::DevicePort, Variant(std::int32_t(8080)));
    EXPECT_EQ(platform::getProperty(dispatch(), dispid::DeviceIP).toString(), "127.0.0.2");
    EXPECT_EQ(platform::getProperty(dispatch(), dispid::DeviceMAC).toString(), "00:20:4A:00:00:01");
    EXPECT_EQ(platform::getProperty(dispatch(), dispid::GDevicesPos).toLong(), 3);
    EXPECT_EQ(platform::getProperty(dispatch(), dispid::DevicePort).toLong(), 8080);
}

TEST_F(HwDeviceTest, NewAndRestoredInstances) {
    EXPECT_EQ(platform::getProperty(dispatch(), dispid::DevicePort).toLong(), 80);
    const HwDeviceSavedCounts saved = control->WriteProperties();
    EXPECT_EQ(saved.NumSensors, 41);
    EXPECT_EQ(saved.NumInputs, 28);
    EXPECT_EQ(saved.NumOutputs, 4);

    auto restored = platform::makeObject<hwDevice>();
    restored->ReadProperties({50, -3, 9});
    EXPECT_EQ(platform::getProperty(*restored, dispid::DevicePort).toLong(), 0);
    EXPECT_EQ(platform::getProperty(*restored, dispid::NumSensors).toInteger(), 41);
    EXPECT_EQ(platform::getProperty(*restored, dispid::NumInputs).toInteger(), 0);
    EXPECT_EQ(platform::getProperty(*restored, dispid::NumOutputs).toInteger(), 8);
    EXPECT_FALSE(platform::getProperty(*restored, dispid::stretchedArms).toBool());
}

TEST_F(HwDeviceTest, CountWritersClampAndMarkTheSavedProperty) {
    struct Site : HwDeviceSite {
        void PropertyChanged(std::string_view name) override { changed.emplace_back(name); }
        void resize(int w, int h) override { size = {w, h}; }
        void refresh() override { ++refreshes; }
        std::vector<std::string> changed;
        SIZE size{};
        int refreshes = 0;
    } site;
    control->setSite(&site);
    platform::letProperty(dispatch(), dispid::NumSensors, Variant(std::int16_t(50)));
    platform::letProperty(dispatch(), dispid::NumInputs, Variant(std::int16_t(-3)));
    EXPECT_EQ(platform::getProperty(dispatch(), dispid::NumSensors).toInteger(), 41);
    EXPECT_EQ(platform::getProperty(dispatch(), dispid::NumInputs).toInteger(), 0);
    EXPECT_EQ(site.changed, (std::vector<std::string>{"NumSensors", "NumInputs"}));
    EXPECT_EQ(site.size.cx, 5800);
    EXPECT_EQ(site.size.cy, 2460);
    EXPECT_GT(site.refreshes, 0);
    control->setSite(nullptr);
}

TEST_F(HwDeviceTest, ValueSetTakesARecordAndValuesGivesItBack) {
    showItems();
    hwdHalcyr record = platform::getProperty(dispatch(), dispid::Values).toRecord<hwdHalcyr>();
    record.DeviceIP = "127.0.0.9";
    record.Mac = "00:20:4A:00:00:09";
    record.Sensors[0].Hysteresis = 0.5;
    record.Sensors[0].OIDpos = 7;
    platform::letProperty(dispatch(), dispid::ValueSet, Variant::record(record));
    EXPECT_EQ(platform::getProperty(dispatch(), dispid::Values).toRecord<hwdHalcyr>(), record);
}

TEST_F(HwDeviceTest, ValueSetWithoutARecordFailsAndChangesNothing) {
    showItems();
    const hwdHalcyr before = control->Values();
    const ItemView output0 = control->display().item(Arm::Outputs, 0);
    try {
        platform::letProperty(dispatch(), dispid::ValueSet, Variant("not a record"));
        FAIL() << "ValueSet took a string";
    } catch (const platform::VbError& error) {
        EXPECT_EQ(error.number(), platform::vberr::TypeMismatch);
    }
    EXPECT_EQ(control->Values(), before);
    EXPECT_EQ(control->display().item(Arm::Outputs, 0), output0);
    EXPECT_TRUE(events.empty());
}

TEST_F(HwDeviceTest, ARecordLongerThanTheItemsRaisesError) {
    showItems();
    hwdHalcyr record = control->Values();
    record.Outputs.resize(9, output("X", 1));
    platform::letProperty(dispatch(), dispid::ValueSet, Variant::record(record));
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].event, HwDeviceEvent::Error);
    EXPECT_EQ(events[0].args[0].toString(), "[Subscript out of range] in 'CarregarNovasDefenicoes_Outputs()");
}

TEST_F(HwDeviceTest, PointerOnTheDevicePictureAndTheName) {
    showItems();
    // Device picture at 3585, 1215; name at 2745, 1950.
    control->pointerInput(PointerAction::Press, 1, 0, 3600, 1300);
    control->pointerInput(PointerAction::Move, 1, 0, 3400, 1100);  // dragged off the picture
    control->pointerInput(PointerAction::Release, 1, 0, 3400, 1100);
    control->pointerInput(PointerAction::DoubleClick, 1, 0, 3000, 2000);
    control->pointerInput(PointerAction::Release, 1, 0, 3000, 2000);
    ASSERT_EQ(events.size(), 5u);
    EXPECT_EQ(events[0].event, HwDeviceEvent::MouseDownMove);
    EXPECT_EQ(events[0].args[0].toInteger(), 1);
    EXPECT_EQ(events[0].args[1].toInteger(), 0);
    EXPECT_FLOAT_EQ(events[0].args[2].toSingle(), 15);
    EXPECT_FLOAT_EQ(events[0].args[3].toSingle(), 85);
    EXPECT_EQ(events[1].event, HwDeviceEvent::MouseMoveMove);
    EXPECT_FLOAT_EQ(events[1].args[2].toSingle(), -185);
    EXPECT_EQ(events[2].event, HwDeviceEvent::MouseUpMove);
    EXPECT_EQ(events[3].event, HwDeviceEvent::MouseDoubleClick);
    EXPECT_TRUE(events[3].args.empty());
    EXPECT_EQ(events[4].event, HwDeviceEvent::MouseUp);
    EXPECT_FLOAT_EQ(events[4].args[2].toSingle(), 255);
}

TEST_F(HwDeviceTest, ItemClicksCarryTheirArguments) {
    showItems();
    // Output 1 (locked) has its icon at 4005, 900; output 2 has no reading.
    control->pointerInput(PointerAction::Press, 2, 1, 4010, 910);
    control->pointerInput(PointerAction::Release, 2, 1, 4010, 910);
    const TwipRect output2 = itemIconRect(Arm::Outputs, 2);
    control->pointerInput(PointerAction::Press, 1, 0, output2.left + 5.0f, output2.top + 5.0f);
    control->pointerInput(PointerAction::Release, 1, 0, output2.left + 5.0f, output2.top + 5.0f);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].event, HwDeviceEvent::ClickOutputs);
    ASSERT_EQ(events[0].args.size(), 6u);
    EXPECT_EQ(events[0].args[0].toInteger(), 1);
    EXPECT_EQ(events[0].args[1].toInteger(), 2);
    EXPECT_EQ(events[0].args[2].toInteger(), 1);
    EXPECT_TRUE(events[0].args[3].toBool());
    EXPECT_FLOAT_EQ(events[0].args[4].toSingle(), 5);
    EXPECT_FLOAT_EQ(events[0].args[5].toSingle(), 10);

    // A double click on sensor 0's caption.
    const TwipRect caption = itemCaptionRect(Arm::Sensors, 0);
    control->pointerInput(PointerAction::DoubleClick, 1, 0, caption.left + 100.0f, caption.top + 10.0f);
    control->pointerInput(PointerAction::Release, 1, 0, caption.left + 100.0f, caption.top + 10.0f);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].event, HwDeviceEvent::DblSensors);
    EXPECT_EQ(events[1].args[0].toInteger(), 0);
}

TEST_F(HwDeviceTest, HandPointerOverLiveItemsThePictureAndTheName) {
    showItems();
    EXPECT_TRUE(control->handPointerAt(3600, 1300));
    EXPECT_TRUE(control->handPointerAt(3000, 2000));
    EXPECT_TRUE(control->handPointerAt(4010, 910));  // output 1
    const TwipRect output2 = itemIconRect(Arm::Outputs, 2);
    EXPECT_FALSE(control->handPointerAt(output2.left + 5.0f, output2.top + 5.0f));  // no reading
    EXPECT_FALSE(control->handPointerAt(10, 10));
}

TEST(DravikLibrary, RegistersTheControlByItsClassName) {
    platform::ClassRegistry::process().registerServer(
        {.clsid = kHwDeviceClsid, .progId = std::string(kHwDeviceProgId), .file = DRAVIK_LIBRARY_FILE});
    const platform::Ref<platform::IDispatch> control = platform::CreateObject(kHwDeviceProgId);
    ASSERT_TRUE(control);
    EXPECT_EQ(platform::getProperty(*control, dispid::NumOutputs).toInteger(), 0);
    EXPECT_EQ(platform::getProperty(*control, dispid::Values).recordName(), hwdHalcyr::recordName);
    const hwdHalcyr record = platform::getProperty(*control, dispid::Values).toRecord<hwdHalcyr>();
    EXPECT_EQ(record.Sensors.size(), 1u);
    EXPECT_TRUE(platform::CreateObject(kClsMainProgId));
    platform::ClassRegistry::process().unregisterServer(kHwDeviceClsid);
}

}  // namespace
}  // namespace dravik
