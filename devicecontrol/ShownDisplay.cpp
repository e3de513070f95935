// Comparing what a device control shows with what its window was last asked to show (see
// ShownDisplay.h).
#include "devicecontrol/ShownDisplay.h"

#include <algorithm>
#include <string_view>

#include "devicecontrol/PaintedAreas.h"
#include "platform/gdi/Region.h"

namespace dravik {
namespace {

// Both the sizing of items_ and the item comparison walk this list, so an arm left out here would
// have an empty list and would not be compared.
constexpr std::array kArms{Arm::Sensors, Arm::Inputs, Arm::Outputs};

// The enumerator's value is the index into items_, which has three entries, so the values must
// stay within 0 to 2.
std::size_t slot(Arm arm) { return static_cast<std::size_t>(arm); }

// Adds the smallest rectangle holding both (either may be empty), when there is one.
void addBoth(std::vector<RECT>& areas, const RECT& a, const RECT& b) {
    using platform::gdi::isEmpty;
    if (isEmpty(a) && isEmpty(b)) return;
    // An empty rectangle must not reach the min and max below: one of {0, 0, 0, 0} would stretch
    // the result to the control's top left corner.
    if (isEmpty(a)) areas.push_back(b);
    else if (isEmpty(b)) areas.push_back(a);
    else areas.push_back({std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                          std::max(a.bottom, b.bottom)});
}

// Coordinates count even when both lines are hidden, so moving a hidden line is still a change of
// layout.
bool sameLine(const ArmLineView& a, const ArmLineView& b) {
    return a.visible == b.visible && a.line.x1 == b.line.x1 && a.line.y1 == b.line.y1 && a.line.x2 == b.line.x2 &&
           a.line.y2 == b.line.y2;
}

}  // namespace

ShownDisplay::ShownDisplay(const DeviceDisplay& display, const ImageBank& bank) : bank_(bank) {
    // compareItems indexes these lists up to the arm's capacity without a check, so they need
    // their full size before the first update.
    for (Arm arm : kArms) items_[slot(arm)].resize(static_cast<std::size_t>(itemCapacity(arm)));
    // The returned changes are dropped; the call is made for its side effect of storing the
    // current look.
    update(display);
}

bool ShownDisplay::Layout::operator==(const Layout& other) const {
    if (width != other.width || height != other.height) return false;
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (!sameLine(lines[i], other.lines[i])) return false;
    return true;
}

ShownDisplay::Layout ShownDisplay::layoutOf(const DeviceDisplay& display) {
    return {display.widthTwips(),
            display.heightTwips(),
            {display.lineOutputs(), display.lineH1(), display.lineH2(), display.lineTemp(), display.lineInputs()}};
}

ShownDisplay::Changes ShownDisplay::update(const DeviceDisplay& display) {
    Changes changes;
    // Items and fixed parts are compared even when the layout has changed, because the comparison
    // also stores the new look. Skipping it would make the next update report old differences.
    for (Arm arm : kArms) compareItems(display, arm, changes.areas);
    compareFixedParts(display, changes.areas);
    Layout layout = layoutOf(display);
    if (!(layout == layout_)) {
        changes.whole = true;
        changes.areas.clear();
        layout_ = layout;
    }
    return changes;
}

void ShownDisplay::compareItems(const DeviceDisplay& display, Arm arm, std::vector<RECT>& areas) {
    std::vector<ItemLook>& shown = items_[slot(arm)];
    for (int k = 0; k < itemCapacity(arm); ++k) {
        ItemLook& before = shown[static_cast<std::size_t>(k)];
        // As drawn: a hidden item shows nothing, a caption without text no colour.
        const ItemView& view = display.item(arm, k);
        const BankPicture icon = view.visible ? view.picture : BankPicture::None;
        // This is a view into the item's text, not a copy; the text to keep is copied by the
        // assign below.
        const std::string_view caption = view.visible ? std::string_view(view.caption) : std::string_view();
        const COLORREF colour = caption.empty() ? 0 : view.captionColor;
        if (icon != before.icon) {
            const TwipRect place = itemIconRect(arm, k);
            // The old and the new picture may cover different parts of the place, so the area
            // takes in both: one to erase, one to paint.
            addBoth(areas, pictureArea(bank_, before.icon, place), pictureArea(bank_, icon, place));
            before.icon = icon;
        }
        if (caption != before.caption || colour != before.captionColor) {
            // The place depends on the arm and index alone, so it serves the old text and the new
            // one alike.
            areas.push_back(pixelRect(itemCaptionRect(arm, k)));
            before.caption.assign(caption);
            before.captionColor = colour;
        }
    }
}

void ShownDisplay::compareFixedParts(const DeviceDisplay& display, std::vector<RECT>& areas) {
    if (display.devicePicture() != devicePicture_) {
        addBoth(areas, pictureArea(bank_, devicePicture_, kDevicePictureRect),
                pictureArea(bank_, display.devicePicture(), kDevicePictureRect));
        devicePicture_ = display.devicePicture();
    }
    // Name and frame share one area, so a blinking frame repaints the name with it.
    if (display.nameCaption() != nameCaption_ || display.frameColor() != frameColor_) {
        areas.push_back(nameArea());
        nameCaption_ = display.nameCaption();
        frameColor_ = display.frameColor();
    }
}

}  // namespace dravik
