// Arm layout and sizing: which items show, the arm lines stretched to the last shown item, the
// record's lists sized to the counts, and the control's size.
//
// The count steps (Configurar*) run when a count changes and at set-up; the arm steps
// (Configurar*_Arms) when stretchedArms changes; EscalonarTamDoComp after each of them. Items
// never move; icon Tags (alarm states) are never touched here.
#include "devicecontrol/DeviceDisplay.h"

#include <algorithm>

#include "platform/runtime/VbError.h"

namespace dravik {
namespace {

// A count above 0 keeps that many rows (new ones zeroed); 0 leaves one zeroed row.
template <class Row>
void resizeList(std::vector<Row>& rows, std::int16_t count) {
    if (count < 0) platform::raiseError(platform::vberr::SubscriptOutOfRange);
    if (count == 0) rows.assign(1, Row{});
    else rows.resize(static_cast<std::size_t>(count));
}

// A hidden item above the count: no picture, no pointer.
void clearItem(ItemView& view) {
    view.visible = false;
    view.picture = BankPicture::None;
    view.handPointer = false;
}

}  // namespace

// Shows the items below `count` when the arms are stretched, hides the others, and gives the
// top of the last item below the count (or -1 when the count is 0).
void DeviceDisplay::showArmItems(Arm arm, std::int16_t count, int* lastTop) {
    *lastTop = -1;
    std::span<ItemView> list = itemList(arm);
    for (int k = 0; k < static_cast<int>(list.size()); ++k) {
        if (k < count) {
            list[static_cast<std::size_t>(k)].visible = stretchedArms_;
            *lastTop = itemIconRect(arm, k).top;
        } else {
            list[static_cast<std::size_t>(k)].visible = false;
        }
    }
}

// A falling arm (sensors on the left, inputs on the right) runs down to the bottom of its last
// shown item, with its link from the junction; folded or empty it is hidden and ends short.
void DeviceDisplay::stretchFallingArm(ArmLineView& arm, ArmLineView& link, int lastTop) {
    if (lastTop >= 0 && stretchedArms_) {
        arm.line.y2 = lastTop + kItemIconSize;
        link.visible = true;
        arm.visible = true;
    } else {
        link.visible = false;
        arm.visible = false;
        arm.line.y2 = kFoldedArmEnd;
    }
}

void DeviceDisplay::stretchSensorArm(int lastTop) {
    stretchFallingArm(lineTemp_, lineH1_, lastTop);
}

void DeviceDisplay::stretchInputArm(int lastTop) {
    stretchFallingArm(lineInputs_, lineH2_, lastTop);
}

void DeviceDisplay::stretchOutputArm(int lastTop) {
    // The output arm rises to the top of the highest shown output; folded it keeps its end.
    if (lastTop >= 0 && stretchedArms_) {
        lineOutputs_.line.y1 = lastTop;
        lineOutputs_.visible = true;
    } else {
        lineOutputs_.visible = false;
    }
}

void DeviceDisplay::ConfigurarTemp(std::int16_t count) {
    reportingStep("ConfigurarTemp", [this, count] {
        resizeList(record_.Sensors, count);
        const std::size_t reset = std::min<std::size_t>(std::max<int>(numSensors_, 0), record_.Sensors.size());
        for (std::size_t i = 0; i < reset; ++i) {
            record_.Sensors[i].UnitID = Nounit;
            record_.Sensors[i].Value = kNoReading;
        }
        int lastTop = -1;
        showArmItems(Arm::Sensors, count, &lastTop);
        // The reload below gives the sensors below the count their pictures and pointers.
        for (ItemView& view : sensors_) {
            view.picture = BankPicture::None;
            view.handPointer = false;
        }
        stretchSensorArm(lastTop);
        CarregarNovasDefenicoes();
    });
}

// Inputs and outputs: rows below the count lose their reading and their items take the look of
// an item without reading; items above the count are cleared and greyed out. No reload: the
// captions and alarm states wait for the next one.
template <class Row, class Look>
void DeviceDisplay::configureSwitchArm(Arm arm, std::vector<Row>& rows, std::int16_t count, Look look) {
    resizeList(rows, count);
    const std::size_t reset = std::min<std::size_t>(std::max<int>(count, 0), rows.size());
    for (std::size_t i = 0; i < reset; ++i) rows[i].Value = kNoReading;
    int lastTop = -1;
    showArmItems(arm, count, &lastTop);
    std::span<ItemView> list = itemList(arm);
    for (std::size_t k = 0; k < list.size(); ++k) {
        if (k < reset) {
            look(list[k], rows[k]);
        } else {
            clearItem(list[k]);
            list[k].lockedTag = false;
            list[k].captionColor = kNoReadingColor;
        }
    }
    if (arm == Arm::Inputs) stretchInputArm(lastTop);
    else stretchOutputArm(lastTop);
}

void DeviceDisplay::ConfigurarInputs(std::int16_t count) {
    reportingStep("ConfigurarInputs", [this, count] {
        configureSwitchArm(Arm::Inputs, record_.Inputs, count, applyInputLook);
    });
}

void DeviceDisplay::ConfigurarOutputs(std::int16_t count) {
    reportingStep("ConfigurarOutputs", [this, count] {
        configureSwitchArm(Arm::Outputs, record_.Outputs, count, applyOutputLook);
    });
}

void DeviceDisplay::ConfigurarTemp_Arms(std::int16_t count) {
    reportingStep("ConfigurarTemp_Arms", [this, count] {
        int lastTop = -1;
        showArmItems(Arm::Sensors, count, &lastTop);
        stretchSensorArm(lastTop);
    });
}

void DeviceDisplay::ConfigurarInputs_Arms(std::int16_t count) {
    reportingStep("ConfigurarInputs_Arms", [this, count] {
        int lastTop = -1;
        showArmItems(Arm::Inputs, count, &lastTop);
        stretchInputArm(lastTop);
    });
}

void DeviceDisplay::ConfigurarOutputs_Arms(std::int16_t count) {
    reportingStep("ConfigurarOutputs_Arms", [this, count] {
        int lastTop = -1;
        showArmItems(Arm::Outputs, count, &lastTop);
        stretchOutputArm(lastTop);
    });
}

void DeviceDisplay::EscalonarTamDoComp() {
    reportingStep("EscalonarTamDoComp", [this] {
        int right = 4200;
        if (inputs_[1].visible) right = itemCaptionRect(Arm::Inputs, 1).right();
        else if (lineH2_.visible) right = lineH2_.line.x2 + 50;
        else if (outputs_[1].visible) right = itemCaptionRect(Arm::Outputs, 1).right();

        int lower = lineTemp_.visible ? lineTemp_.line.y2 : 0;
        if (lineInputs_.visible && lineInputs_.line.y2 > lower) lower = lineInputs_.line.y2;

        width_ = std::max(right, kMinWidth);
        height_ = std::max(lower, kMinHeight) + 60;
        listener_.resizeControl(width_, height_);
    });
}

}  // namespace dravik
