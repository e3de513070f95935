// Arm layout and sizing: the design places, counts clamped, the lists sized to the counts, the
// arm lines and the control's size per arm configuration.
#include <gtest/gtest.h>

#include "DisplayFixture.h"

namespace dravik {
namespace {

using testing::input;
using testing::output;
using testing::sensor;

TEST(ArmLayout, DesignPlaces) {
    // Places are in twips. Sensors alternate between two columns, and the expected tops fit rows
    // 270 apart: sensor 40 is 20 rows below sensor 0, and 2280 + 20 * 270 = 7680.
    EXPECT_EQ(itemIconRect(Arm::Sensors, 0).top, 2280);
    EXPECT_EQ(itemIconRect(Arm::Sensors, 40).top, 7680);  // the lowest item
    EXPECT_EQ(itemIconRect(Arm::Sensors, 1).left, 2115);
    EXPECT_EQ(itemIconRect(Arm::Sensors, 1).top, 2400);
    // Input 27 is 13 rows below input 1: 2400 + 13 * 270 = 5910, and an icon height of 240 gives
    // 6150.
    EXPECT_EQ(itemIconRect(Arm::Inputs, 27).bottom(), 6150);
    EXPECT_EQ(itemIconRect(Arm::Outputs, 6).top, 90);
    EXPECT_EQ(itemIconRect(Arm::Outputs, 7).top, 90);
    // The caption places are not quite regular: inputs 1 and 3 share a column but differ by 15
    // twips, as outputs 3 and 5 do. A formula that evens them out would fail here.
    EXPECT_EQ(itemCaptionRect(Arm::Inputs, 1).left, 6225);
    EXPECT_EQ(itemCaptionRect(Arm::Inputs, 3).left, 6240);
    EXPECT_EQ(itemCaptionRect(Arm::Outputs, 3).left, 4275);
    EXPECT_EQ(itemCaptionRect(Arm::Outputs, 7).left, 4275);
    EXPECT_EQ(itemCaptionRect(Arm::Outputs, 5).left, 4260);
    EXPECT_EQ(itemCaptionRect(Arm::Sensors, 1).width, 2175);
    EXPECT_EQ(itemCaptionRect(Arm::Sensors, 2).top, 2580);
    // Item 0 has its caption aligned to the right and item 1 to the left, matching the two
    // columns.
    EXPECT_TRUE(captionRightAligned(0));
    EXPECT_FALSE(captionRightAligned(1));
}

class ArmSizing : public testing::DisplayFixture {};

TEST_F(ArmSizing, CountsAreClampedToTheirRanges) {
    // Each case names its setter through a member pointer, so one loop covers the three counts,
    // above and below their ranges.
    const struct {
        const char* name;
        void (DeviceDisplay::*set)(std::int16_t);
        std::int16_t written;
        std::int16_t stored;
    } cases[] = {
        {"50 sensors", &DeviceDisplay::setNumSensors, 50, 41},
        {"-3 sensors", &DeviceDisplay::setNumSensors, -3, 0},
        {"9 outputs", &DeviceDisplay::setNumOutputs, 9, 8},
        {"-1 outputs", &DeviceDisplay::setNumOutputs, -1, 0},
        {"29 inputs", &DeviceDisplay::setNumInputs, 29, 28},
        {"5 inputs", &DeviceDisplay::setNumInputs, 5, 5},
    };
    for (const auto& c : cases) {
        (display.*c.set)(c.written);
        // Picks the getter that belongs to the setter under test.
        const std::int16_t stored = c.set == &DeviceDisplay::setNumSensors ? display.NumSensors()
                                  : c.set == &DeviceDisplay::setNumInputs  ? display.NumInputs()
                                                                           : display.NumOutputs();
        EXPECT_EQ(stored, c.stored) << c.name;
    }
    // Every write is announced once, in order, even where the stored count stays as it was: a new
    // display already has 41 sensors, and writing 50 leaves it at 41.
    EXPECT_EQ(listener.changed, (std::vector<std::string>{"NumSensors", "NumSensors", "NumOutputs", "NumOutputs",
                                                          "NumInputs", "NumInputs"}));
    // An out-of-range count is corrected silently and not reported as an error.
    EXPECT_TRUE(listener.errors.empty());
}

TEST_F(ArmSizing, SavedCountsAreClampedAsTheWritersClampThem) {
    testing::RecordingListener savedListener;
    DeviceDisplay restored(savedListener);
    // The arguments are sensors, inputs and outputs, in that order.
    restored.readProperties(50, -3, 9);
    EXPECT_EQ(restored.NumSensors(), 41);
    EXPECT_EQ(restored.NumInputs(), 0);
    EXPECT_EQ(restored.NumOutputs(), 8);
    EXPECT_EQ(restored.Values().Sensors.size(), 41u);
    // The count is 0, yet the list keeps one entry, so the size of a list must not be taken for
    // the count.
    EXPECT_EQ(restored.Values().Inputs.size(), 1u);
    EXPECT_TRUE(savedListener.errors.empty());
}

TEST_F(ArmSizing, NewInstanceCounts) {
    EXPECT_EQ(display.NumSensors(), 41);
    EXPECT_EQ(display.NumInputs(), 28);
    EXPECT_EQ(display.NumOutputs(), 4);
    EXPECT_FALSE(display.stretchedArms());
    // A new control is folded, so it has the smallest size in spite of its 41 sensors and 28
    // inputs.
    EXPECT_EQ(display.widthTwips(), 5800);
    EXPECT_EQ(display.heightTwips(), 2460);
}

// One arm configuration and the control size expected for it, in twips. The name also becomes part
// of the test's name.
struct SizeCase {
    const char* name;
    std::int16_t sensors, inputs, outputs;
    bool stretched;
    int width, height;
};

class ArmSizes : public testing::DisplayFixture, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(ArmSizes, WidthAndHeight) {
    const SizeCase& c = GetParam();
    display.setStretchedArms(c.stretched);
    setCounts(c.sensors, c.inputs, c.outputs);
    EXPECT_EQ(display.widthTwips(), c.width);
    EXPECT_EQ(display.heightTwips(), c.height);
    // The listener must have heard of the size as well; the last announcement counts, because each
    // setter may cause one of its own.
    ASSERT_FALSE(listener.sizes.empty());
    EXPECT_EQ(listener.sizes.back().cx, c.width);
    EXPECT_EQ(listener.sizes.back().cy, c.height);
}

// The expected heights are the bottom of the lowest sensor or input icon plus 60, and at least
// 2460. Five sensors end with sensor 4 at 2280 + 2 * 270 = 2820, so 2820 + 240 + 60 = 3120; 28
// inputs give 6150 + 60 = 6210. The width depends on which sides are in use: 7890 from two inputs
// on, 5930 with one, 5925 with two outputs and no inputs, otherwise 5800.
INSTANTIATE_TEST_SUITE_P(
    Configurations, ArmSizes,
    ::testing::Values(SizeCase{"all items", 41, 28, 8, true, 7890, 7980},
                      SizeCase{"two inputs", 0, 2, 0, true, 7890, 2700},
                      SizeCase{"one input", 0, 1, 0, true, 5930, 2580},
                      SizeCase{"no inputs, two outputs", 0, 0, 2, true, 5925, 2460},
                      SizeCase{"no inputs, one output", 0, 0, 1, true, 5800, 2460},
                      SizeCase{"five sensors", 5, 1, 0, true, 5930, 3120},
                      SizeCase{"inputs longer than sensors", 2, 28, 0, true, 7890, 6210},
                      SizeCase{"nothing", 0, 0, 0, true, 5800, 2460},
                      SizeCase{"folded, all items", 41, 28, 8, false, 5800, 2460},
                      SizeCase{"folded, few items", 3, 1, 1, false, 5800, 2460}),
    [](const ::testing::TestParamInfo<SizeCase>& info) {
        // Test names may hold only letters, digits and underscores, so "no inputs, two outputs"
        // becomes no_inputs__two_outputs. The names must still differ after this replacement.
        std::string name = info.param.name;
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name;
    });

TEST_F(ArmSizing, ArmLinesFollowTheLastShownItem) {
    display.setStretchedArms(true);
    setCounts(5, 1, 8);
    EXPECT_TRUE(display.lineTemp().visible);
    EXPECT_TRUE(display.lineH1().visible);
    EXPECT_EQ(display.lineTemp().line.y1, 1590);
    // The line ends at the bottom of the last shown icon: sensor 4 has its top at 2820, and 2820 +
    // 240 = 3060. With one input, the input line ends at 2280 + 240 = 2520 in the same way.
    EXPECT_EQ(display.lineTemp().line.y2, 3060);
    EXPECT_TRUE(display.lineInputs().visible);
    EXPECT_TRUE(display.lineH2().visible);
    EXPECT_EQ(display.lineInputs().line.y2, 2520);
    EXPECT_TRUE(display.lineOutputs().visible);
    // The output arm grows upwards, so its upper end moves: 90 with eight outputs, the top of
    // output 7, and 900 with one.
    EXPECT_EQ(display.lineOutputs().line.y1, 90);
    EXPECT_EQ(display.lineOutputs().line.y2, 1590);
    for (int k = 0; k < kMaxSensors; ++k) EXPECT_EQ(display.item(Arm::Sensors, k).visible, k < 5) << k;

    display.setNumOutputs(1);
    EXPECT_EQ(display.lineOutputs().line.y1, 900);

    display.setNumSensors(0);
    EXPECT_FALSE(display.lineTemp().visible);
    EXPECT_FALSE(display.lineH1().visible);
    // Unlike the output line, the sensor line goes back to a short length when its arm is emptied.
    EXPECT_EQ(display.lineTemp().line.y2, 1680);
    EXPECT_EQ(display.Values().Sensors.size(), 1u);

    display.setNumOutputs(0);
    EXPECT_FALSE(display.lineOutputs().visible);
    EXPECT_EQ(display.lineOutputs().line.y1, 900);  // a folded output arm keeps its end
}

TEST_F(ArmSizing, LoweringACountKeepsTheRemainingRowsButResetsTheirValues) {
    display.setStretchedArms(true);
    setCounts(2, 2, 4);
    hwdHalcyr record = display.Values();
    for (int i = 0; i < 4; ++i) {
        // Only output 1 is locked, so the checks below can tell whether the lock stayed with its
        // own row.
        record.Outputs[i] = output("Relay" + std::to_string(i), 1, i == 1, AlarmOn);
        record.Outputs[i].ID = std::to_string(i + 1);
    }
    record.Sensors[0] = sensor("T", 21, Percent);
    record.Sensors[0].ID = "7";
    display.ValueSet(record);
    // Confirms the record was stored unchanged, so any later difference comes from lowering the
    // counts.
    EXPECT_EQ(display.Values(), record);

    // Rows 0 and 1 keep their ID, name, alarm setting and lock, while their values go back to no
    // reading.
    display.setNumOutputs(2);
    const hwdHalcyr after = display.Values();
    ASSERT_EQ(after.Outputs.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(after.Outputs[i].ID, record.Outputs[i].ID);
        EXPECT_EQ(after.Outputs[i].Name, record.Outputs[i].Name);
        EXPECT_EQ(after.Outputs[i].AlarmOnIN, AlarmOn);
        EXPECT_EQ(after.Outputs[i].Lock, i == 1);
        EXPECT_EQ(after.Outputs[i].Value, kNoReading);
    }
    // Outputs get the look of no reading; the captions wait for the next reload.
    EXPECT_EQ(display.item(Arm::Outputs, 0).picture, BankPicture::imgOutputGrey);
    EXPECT_EQ(display.item(Arm::Outputs, 0).captionColor, kNoReadingColor);
    EXPECT_EQ(display.item(Arm::Outputs, 0).caption, "Relay0 - ON");
    EXPECT_FALSE(display.item(Arm::Outputs, 1).lockedTag);
    // Items past the new count are hidden and also lose their picture.
    EXPECT_FALSE(display.item(Arm::Outputs, 2).visible);
    EXPECT_EQ(display.item(Arm::Outputs, 2).picture, BankPicture::None);

    // Sensors are reset to "no unit" without reading, and reloaded at once.
    display.setNumSensors(1);
    const hwdHalcyr sensors = display.Values();
    ASSERT_EQ(sensors.Sensors.size(), 1u);
    EXPECT_EQ(sensors.Sensors[0].ID, "7");
    // The sensor was stored with Percent above, so this shows that the unit is reset along with
    // the value, while the ID stays.
    EXPECT_EQ(sensors.Sensors[0].UnitID, Nounit);
    EXPECT_EQ(sensors.Sensors[0].Value, kNoReading);
    EXPECT_EQ(display.item(Arm::Sensors, 0).picture, BankPicture::imgNoUnitGrey);
    EXPECT_EQ(display.item(Arm::Sensors, 0).caption, "T  -999.9 ");
}

TEST_F(ArmSizing, FoldingTwiceRestoresTheSizeAndTheItems) {
    display.setStretchedArms(true);
    setCounts(7, 3, 2);
    show({sensor("T", 21)}, {input("Door", 1)}, {output("R", 0)});
    const int width = display.widthTwips();
    const int height = display.heightTwips();
    // Kept as a copy, because folding changes the display's own item.
    const ItemView sensor0 = display.item(Arm::Sensors, 0);

    display.setStretchedArms(false);
    EXPECT_EQ(display.widthTwips(), 5800);
    EXPECT_EQ(display.heightTwips(), 2460);
    EXPECT_FALSE(display.item(Arm::Sensors, 0).visible);
    EXPECT_FALSE(display.lineOutputs().visible);

    display.setStretchedArms(true);
    EXPECT_EQ(display.widthTwips(), width);
    EXPECT_EQ(display.heightTwips(), height);
    // Compares the whole item view, so its picture and caption must survive the folding along with
    // its visibility.
    EXPECT_EQ(display.item(Arm::Sensors, 0), sensor0);
}

TEST_F(ArmSizing, CountWrittenWhileFoldedShowsLater) {
    // A new display starts folded, so the count is stored now and has no visible effect until the
    // arms are stretched.
    setCounts(3, 0, 0);
    EXPECT_FALSE(display.item(Arm::Sensors, 0).visible);
    display.setStretchedArms(true);
    for (int k = 0; k < kMaxSensors; ++k) EXPECT_EQ(display.item(Arm::Sensors, k).visible, k < 3) << k;
}

}  // namespace
}  // namespace dravik
