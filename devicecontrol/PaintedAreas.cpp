// Pixel areas of the device control's pieces (see PaintedAreas.h).
#include "devicecontrol/PaintedAreas.h"

#include <algorithm>

#include "devicecontrol/DeviceDisplay.h"
#include "devicecontrol/ImageBank.h"

namespace dravik {

RECT pixelRect(const TwipRect& place) {
    return {toPixels(place.left), toPixels(place.top), toPixels(place.right()), toPixels(place.bottom())};
}

RECT pictureArea(const ImageBank& bank, BankPicture picture, const TwipRect& place) {
    if (bank.bitmap(picture) == nullptr) return {};
    const int size = bank.pixelSize(picture);
    const int left = toPixels(place.left);
    const int top = toPixels(place.top);
    return {left, top, left + size, top + size};
}

RECT armLineArea(const ArmLineView& view) {
    // The stroke is centred on the line and its ends are round: a pen's width around the
    // segment's box holds all of it.
    const int x1 = toPixels(view.line.x1), y1 = toPixels(view.line.y1);
    const int x2 = toPixels(view.line.x2), y2 = toPixels(view.line.y2);
    constexpr int margin = kArmLineWidthPixels;
    return {std::min(x1, x2) - margin, std::min(y1, y2) - margin, std::max(x1, x2) + margin + 1,
            std::max(y1, y2) + margin + 1};
}

RECT nameArea() {
    // The frame's one-pixel outline lies on its rectangle's edge pixels; the caption inside.
    return pixelRect(kNameFrameRect);
}

}  // namespace dravik
