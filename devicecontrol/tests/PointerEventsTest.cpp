// Pointer events: hit testing of the constituents, events only for live items, locked outputs,
// and the device picture's and name's events.
#include <gtest/gtest.h>

#include "DisplayFixture.h"
#include "devicecontrol/PointerEvents.h"

namespace dravik {
namespace {

using testing::input;
using testing::output;
using testing::sensor;

// Checks pointer handling in two separate halves. Most tests build a hit constituent by hand, pass
// it with an action to translatePointerEvent and compare the optional event that comes back; the
// last test goes the other way and gives constituentAt bare coordinates to see which constituent
// it finds. Both halves read the fixture's display, which SetUp fills with live items, items
// without a reading and one locked output. The indices used in the tests refer to positions in
// those lists, so reordering them changes what the tests prove.
class PointerEvents : public testing::DisplayFixture {
protected:
    void SetUp() override {
        DisplayFixture::SetUp();
        // The counts go in before the values, because writing a count greys items out until the
        // next values arrive. The order is sensors, inputs, outputs: with 3 sensors the indices 0
        // to 2 are shown and index 3 is hidden, which the hit test relies on.
        setCounts(3, 6, 4);
        // Folded arms hide their items, so the item rows of the hit test need the arms stretched.
        display.setStretchedArms(true);
        show({sensor("T", 20), sensor("U", kNoReading)},
             {input("A", 1), input("B", 0), input("C", kNoReading), input("D", 1), input("E", 0), input("F", 1)},
             {output("R0", 1), output("R1", kNoReading), output("R2", 0, true), output("R3", 1)});
    }

    // The event on item k's icon or caption.
    std::optional<RaisedEvent> onItem(ConstituentKind kind, Arm arm, int k, PointerAction action, std::int16_t button = 1) {
        // Any kind other than ItemIcon gets the caption's rectangle, so pass only the two item
        // kinds here.
        const TwipRect rect = kind == ConstituentKind::ItemIcon ? itemIconRect(arm, k) : itemCaptionRect(arm, k);
        // The values after the button are the shift state, x and y. The shift is 0 here and 2 in
        // onDevice, where a test checks that it comes through.
        return translatePointerEvent(display, {{kind, arm, k, rect}, action, button, 0, 30, 45});
    }
    std::optional<RaisedEvent> onDevice(ConstituentKind kind, PointerAction action, std::int16_t button = 1) {
        const TwipRect rect = kind == ConstituentKind::DevicePicture ? kDevicePictureRect : kNameCaptionRect;
        // The device picture and the name belong to no arm, so Arm::Sensors and index 0 are only
        // fillers.
        return translatePointerEvent(display, {{kind, Arm::Sensors, 0, rect}, action, button, 2, 120, 75});
    }
};

TEST_F(PointerEvents, RightReleaseOverALockedOutput) {
    // Output 2 is the one set up as locked. The click is still raised, with the lock reported in
    // the event, so the receiver can tell the two cases apart.
    const auto raised = onItem(ConstituentKind::ItemIcon, Arm::Outputs, 2, PointerAction::Release, 2);
    ASSERT_TRUE(raised);
    EXPECT_EQ(raised->event, HwDeviceEvent::ClickOutputs);
    EXPECT_EQ(raised->index, 2);
    EXPECT_EQ(raised->button, 2);
    EXPECT_TRUE(raised->locked);
    EXPECT_FLOAT_EQ(raised->x, 30);
    EXPECT_FLOAT_EQ(raised->y, 45);

    const auto unlocked = onItem(ConstituentKind::ItemIcon, Arm::Outputs, 3, PointerAction::Release);
    ASSERT_TRUE(unlocked);
    EXPECT_FALSE(unlocked->locked);
}

TEST_F(PointerEvents, ItemsWithoutReadingRaiseNothing) {
    EXPECT_FALSE(onItem(ConstituentKind::ItemIcon, Arm::Outputs, 1, PointerAction::Release));
    EXPECT_FALSE(onItem(ConstituentKind::ItemIcon, Arm::Outputs, 1, PointerAction::DoubleClick));
    // The caption is tried with a double click because a single click on a caption raises nothing
    // even for a live item, and so would prove nothing about the missing reading.
    EXPECT_FALSE(onItem(ConstituentKind::ItemCaption, Arm::Outputs, 1, PointerAction::DoubleClick));
    EXPECT_FALSE(onItem(ConstituentKind::ItemIcon, Arm::Inputs, 2, PointerAction::Release));
    // A sensor without reading keeps its dark caption and still reacts.
    const auto sensorEvent = onItem(ConstituentKind::ItemIcon, Arm::Sensors, 1, PointerAction::Release);
    ASSERT_TRUE(sensorEvent);
    EXPECT_EQ(sensorEvent->event, HwDeviceEvent::ClickSensors);
    EXPECT_EQ(sensorEvent->index, 1);
}

TEST_F(PointerEvents, WhichConstituentEventsRaiseWhat) {
    const struct {
        const char* name;
        ConstituentKind kind;
        Arm arm;
        int k;
        PointerAction action;
        // nullopt means that no event may be raised.
        std::optional<HwDeviceEvent> event;
    } cases[] = {
        {"double click on input caption 5", ConstituentKind::ItemCaption, Arm::Inputs, 5, PointerAction::DoubleClick,
         HwDeviceEvent::DblInputs},
        {"single click on input caption 5", ConstituentKind::ItemCaption, Arm::Inputs, 5, PointerAction::Release, std::nullopt},
        {"press on an input icon", ConstituentKind::ItemIcon, Arm::Inputs, 5, PointerAction::Press, std::nullopt},
        {"move over a sensor icon", ConstituentKind::ItemIcon, Arm::Sensors, 0, PointerAction::Move, std::nullopt},
        {"release on an input icon", ConstituentKind::ItemIcon, Arm::Inputs, 0, PointerAction::Release,
         HwDeviceEvent::ClickInputs},
        {"double click on a sensor icon", ConstituentKind::ItemIcon, Arm::Sensors, 0, PointerAction::DoubleClick,
         HwDeviceEvent::DblSensors},
        {"double click on a sensor caption", ConstituentKind::ItemCaption, Arm::Sensors, 0, PointerAction::DoubleClick,
         HwDeviceEvent::DblSensors},
        {"double click on an output caption", ConstituentKind::ItemCaption, Arm::Outputs, 0, PointerAction::DoubleClick,
         HwDeviceEvent::DblOutputs},
    };
    // Each row names an item that has a reading, so an expected nullopt comes from the pairing of
    // constituent and action, not from a dead item.
    for (const auto& c : cases) {
        const auto raised = onItem(c.kind, c.arm, c.k, c.action);
        // Stops the test on a mismatch, so that c.event surely holds a value where it is
        // dereferenced below.
        ASSERT_EQ(raised.has_value(), c.event.has_value()) << c.name;
        if (raised) {
            EXPECT_EQ(raised->event, *c.event) << c.name;
            EXPECT_EQ(raised->index, c.k) << c.name;
        }
    }
}

TEST_F(PointerEvents, DevicePictureAndNameEvents) {
    const struct {
        ConstituentKind kind;
        PointerAction action;
        HwDeviceEvent event;
    } cases[] = {
        {ConstituentKind::DevicePicture, PointerAction::Press, HwDeviceEvent::MouseDownMove},
        {ConstituentKind::DevicePicture, PointerAction::Move, HwDeviceEvent::MouseMoveMove},
        {ConstituentKind::DevicePicture, PointerAction::Release, HwDeviceEvent::MouseUpMove},
        {ConstituentKind::DevicePicture, PointerAction::DoubleClick, HwDeviceEvent::MouseDoubleClick},
        {ConstituentKind::NameCaption, PointerAction::Press, HwDeviceEvent::MouseDown},
        {ConstituentKind::NameCaption, PointerAction::Move, HwDeviceEvent::MouseMove},
        {ConstituentKind::NameCaption, PointerAction::Release, HwDeviceEvent::MouseUp},
        {ConstituentKind::NameCaption, PointerAction::DoubleClick, HwDeviceEvent::MouseDoubleClick},
    };
    for (const auto& c : cases) {
        const auto raised = onDevice(c.kind, c.action, 2);
        ASSERT_TRUE(raised);
        EXPECT_EQ(raised->event, c.event);
        // Both constituents raise the same MouseDoubleClick, and for it only the event itself is
        // checked, not the button, shift or position.
        if (c.event != HwDeviceEvent::MouseDoubleClick) {
            EXPECT_EQ(raised->button, 2);
            EXPECT_EQ(raised->shift, 2);
            EXPECT_FLOAT_EQ(raised->x, 120);
            EXPECT_FLOAT_EQ(raised->y, 75);
        }
    }
}

TEST_F(PointerEvents, HitTestFindsTheConstituentUnderThePointer) {
    const struct {
        const char* name;
        float x, y;
        std::optional<ConstituentKind> kind;
        // For rows that expect no item, the arm and index are fillers and are not compared.
        Arm arm;
        int index;
    } cases[] = {
        {"device picture", 3600, 1300, ConstituentKind::DevicePicture, Arm::Sensors, 0},
        {"name", 3000, 2000, ConstituentKind::NameCaption, Arm::Sensors, 0},
        {"sensor icon 1", 2120, 2410, ConstituentKind::ItemIcon, Arm::Sensors, 1},
        {"sensor caption 0", 100, 2350, ConstituentKind::ItemCaption, Arm::Sensors, 0},
        {"output icon 3", 4010, 650, ConstituentKind::ItemIcon, Arm::Outputs, 3},
        {"input caption 5 (k = 5)", 6300, 2990, ConstituentKind::ItemCaption, Arm::Inputs, 5},
        {"hidden sensor icon 3", 2120, 2680, std::nullopt, Arm::Sensors, 0},
        {"background", 10, 10, std::nullopt, Arm::Sensors, 0},
        {"arm line", 2040, 1590, std::nullopt, Arm::Sensors, 0},
    };
    for (const auto& c : cases) {
        // Sensor 1 has no reading and is still found. The hidden icon 3 is probed at the same x,
        // 2120, and must give no hit.
        const auto hit = constituentAt(display, c.x, c.y);
        ASSERT_EQ(hit.has_value(), c.kind.has_value()) << c.name;
        if (!hit) continue;
        EXPECT_EQ(hit->kind, *c.kind) << c.name;
        if (hit->kind == ConstituentKind::ItemIcon || hit->kind == ConstituentKind::ItemCaption) {
            EXPECT_EQ(hit->arm, c.arm) << c.name;
            EXPECT_EQ(hit->index, c.index) << c.name;
        }
    }
}

}  // namespace
}  // namespace dravik
