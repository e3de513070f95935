// What a change of the display repaints: the areas of the pieces whose drawing changed, one
// change after another on one control, and the whole control when the layout moves.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "DisplayFixture.h"
#include "devicecontrol/ImageBank.h"
#include "devicecontrol/PaintedAreas.h"
#include "devicecontrol/ShownDisplay.h"
#include "platform/win/AdvanceAndPump.h"

namespace dravik {
namespace {

using testing::input;
using testing::output;
using testing::sensor;

RECT icon(Arm arm, int k) { return pixelRect(itemIconRect(arm, k)); }
RECT caption(Arm arm, int k) { return pixelRect(itemCaptionRect(arm, k)); }
const RECT kDevicePicture = pixelRect(kDevicePictureRect);

std::vector<RECT> sorted(std::vector<RECT> areas) {
    std::sort(areas.begin(), areas.end(), [](const RECT& a, const RECT& b) {
        return std::tie(a.top, a.left, a.bottom, a.right) < std::tie(b.top, b.left, b.bottom, b.right);
    });
    return areas;
}

class ShownDisplayChanges : public testing::DisplayFixture {
protected:
    void SetUp() override {
        DisplayFixture::SetUp();
        display.setDeviceType(hwHalcyr);
        display.setStretchedArms(true);
        setCounts(2, 2, 3);
        show({sensor("T", 21), sensor("H", 50, Percent, 20, 80)}, {input("Porta", 0), input("Janela", 1)},
             {output("R0", 1), output("R1", 0), output("R2", 1)}, "Lab");
    }

    // ValueSet with the current record changed by `edit`.
    std::function<void()> values(std::function<void(hwdHalcyr&)> edit) {
        return [this, edit] {
            hwdHalcyr record = display.Values();
            edit(record);
            display.ValueSet(record);
        };
    }
};

TEST_F(ShownDisplayChanges, EachChangeRepaintsWhatItChanged) {
    ShownDisplay shown(display, ImageBank::shared());
    const auto tick = [] { platform::advanceAndPump(kBlinkInterval); };
    const struct {
        const char* what;
        std::function<void()> change;
        std::vector<RECT> areas;
        bool whole = false;
    } steps[] = {
        {"a sensor's value", values([](hwdHalcyr& r) { r.Sensors[0].Value = 22; }), {caption(Arm::Sensors, 0)}},
        {"the same values again", values([](hwdHalcyr&) {}), {}},
        {"an input switched on", values([](hwdHalcyr& r) { r.Inputs[0].Value = 1; }),
         {icon(Arm::Inputs, 0), caption(Arm::Inputs, 0)}},
        {"an output without reading", values([](hwdHalcyr& r) { r.Outputs[1].Value = kNoReading; }),
         {icon(Arm::Outputs, 1), caption(Arm::Outputs, 1)}},
        {"the device's name", values([](hwdHalcyr& r) { r.DeviceName = "Armazem"; }), {nameArea()}},
        {"a sensor above its maximum", values([](hwdHalcyr& r) { r.Sensors[1].Value = 90; }),
         {caption(Arm::Sensors, 1)}},
        // The alarm picture, the sensor's caption red.
        {"a blink tick", tick, {kDevicePicture, caption(Arm::Sensors, 1)}},
        // The normal picture, the frame red, the caption back to grey.
        {"the next blink tick", tick, {kDevicePicture, nameArea(), caption(Arm::Sensors, 1)}},
        {"the sensor back in range", values([](hwdHalcyr& r) { r.Sensors[1].Value = 60; }),
         {caption(Arm::Sensors, 1)}},
        // The blink ends: the frame back to grey.
        {"the tick after the alarm", tick, {nameArea()}},
        // A count written greys every output out until the next values; the new one shows
        // beside the last, so the arm keeps its length.
        {"an output shown beside the last",
         [this] { display.setNumOutputs(4); },
         {icon(Arm::Outputs, 0), caption(Arm::Outputs, 0), icon(Arm::Outputs, 2), caption(Arm::Outputs, 2),
          icon(Arm::Outputs, 3)}},
        // The reload of the written count: captions without reading show the name alone.
        {"that output hidden again",
         [this] { display.setNumOutputs(3); },
         {caption(Arm::Outputs, 0), caption(Arm::Outputs, 2), icon(Arm::Outputs, 3)}},
        {"the arms folded", [this] { display.setStretchedArms(false); }, {}, true},
        {"another device type", [this] { display.setDeviceType(hwVessik); }, {kDevicePicture}},
        {"more sensors while folded: all of them hidden", [this] { display.setNumSensors(6); }, {}},
        {"the arms stretched again", [this] { display.setStretchedArms(true); }, {}, true},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        const ShownDisplay::Changes changes = shown.update(display);
        EXPECT_EQ(changes.whole, step.whole);
        EXPECT_EQ(sorted(changes.areas), sorted(step.areas));
        EXPECT_TRUE(shown.update(display).areas.empty()) << "shown twice";
    }
}

}  // namespace
}  // namespace dravik
