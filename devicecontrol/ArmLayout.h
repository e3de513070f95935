// The fixed design layout of the device control, in twips from its top-left corner.
//
// Every possible item (41 sensors, 28 inputs, 8 outputs) has its icon and caption at a fixed
// place; code never moves an item, it only shows or hides it and stretches the arm lines (the
// sizing steps in ArmSizing.cpp). The renderer and the pointer hit test read the same places.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "platform/base/WinTypes.h"

namespace dravik {

enum class Arm { Sensors, Inputs, Outputs };

inline constexpr int kMaxSensors = 41;
inline constexpr int kMaxInputs = 28;
inline constexpr int kMaxOutputs = 8;

constexpr int itemCapacity(Arm arm) {
    return arm == Arm::Sensors ? kMaxSensors : arm == Arm::Inputs ? kMaxInputs : kMaxOutputs;
}

struct TwipRect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;

    constexpr int right() const { return left + width; }
    constexpr int bottom() const { return top + height; }
    constexpr bool contains(float x, float y) const { return x >= left && x < right() && y >= top && y < bottom(); }
};

struct TwipLine {
    int x1 = 0;
    int y1 = 0;
    int x2 = 0;
    int y2 = 0;
};

// Screen pixels at 96 dots per inch.
inline constexpr int kTwipsPerPixel = 15;
constexpr int toPixels(int twips) { return twips / kTwipsPerPixel; }

inline constexpr int kItemIconSize = 240;
inline constexpr int kItemCaptionHeight = 195;

// Fixed parts.
inline constexpr TwipRect kDevicePictureRect{3585, 1215, 720, 720};  // imgDispositivo
inline constexpr TwipRect kNameCaptionRect{2745, 1950, 2445, 225};   // lblNomeDispositivo
inline constexpr TwipRect kNameFrameRect{2715, 1920, 2505, 285};     // shpNomeD
inline constexpr TwipLine kLineOutputs{3945, 30, 3945, 1590};
inline constexpr TwipLine kLineH1{3960, 1590, 2040, 1590};
inline constexpr TwipLine kLineH2{3960, 1590, 5880, 1590};
inline constexpr TwipLine kLineTemp{2040, 1590, 2040, 7920};
inline constexpr TwipLine kLineInputs{5880, 1590, 5880, 6150};
inline constexpr int kArmLineWidthPixels = 3;
// Where LineTemp and LineInputs end while their arm is folded.
inline constexpr int kFoldedArmEnd = 1680;

// Item k's icon (240 x 240) and caption (195 high). Even items sit left of their arm line with
// a right-aligned caption; odd items right of it with a left-aligned caption. Sensors and inputs
// fall in pairs, the odd item a little lower; both outputs of a pair sit on one level, and the
// pairs climb towards the top.
constexpr TwipRect itemIconRect(Arm arm, int k) {
    const int m = k / 2;
    const bool odd = k % 2 != 0;
    switch (arm) {
        case Arm::Sensors:
            return odd ? TwipRect{2115, 2400 + 270 * m, kItemIconSize, kItemIconSize}
                       : TwipRect{1740, 2280 + 270 * m, kItemIconSize, kItemIconSize};
        case Arm::Inputs:
            return odd ? TwipRect{5955, 2400 + 270 * m, kItemIconSize, kItemIconSize}
                       : TwipRect{5580, 2280 + 270 * m, kItemIconSize, kItemIconSize};
        case Arm::Outputs:
            return odd ? TwipRect{4005, 900 - 270 * m, kItemIconSize, kItemIconSize}
                       : TwipRect{3660, 900 - 270 * m, kItemIconSize, kItemIconSize};
    }
    return {};
}
constexpr TwipRect itemCaptionRect(Arm arm, int k) {
    const int m = k / 2;
    const bool odd = k % 2 != 0;
    switch (arm) {
        case Arm::Sensors:
            return odd ? TwipRect{2400, 2430 + 270 * m, 2175, kItemCaptionHeight}
                       : TwipRect{30, 2310 + 270 * m, 1665, kItemCaptionHeight};
        case Arm::Inputs:
            if (!odd) return {3870, 2310 + 270 * m, 1665, kItemCaptionHeight};
            return {k == 1 ? 6225 : 6240, 2430 + 270 * m, 1665, kItemCaptionHeight};
        case Arm::Outputs:
            if (!odd) return {1950, 930 - 270 * m, 1665, kItemCaptionHeight};
            return {k == 3 || k == 7 ? 4275 : 4260, 930 - 270 * m, 1665, kItemCaptionHeight};
    }
    return {};
}
constexpr bool captionRightAligned(int k) { return k % 2 == 0; }

// The design size of a control and the smallest size the sizing step gives.
inline constexpr int kMinWidth = 5800;
inline constexpr int kMinHeight = 2400;

// The smallest rectangle that holds all a control draws (its picture, its name in its frame and,
// with its arms stretched, the first `sensors`, `inputs` and `outputs` items with their arm
// lines), in twips from its top-left corner. The rest of the control's window is see-through, so
// a host keeps controls apart by this rectangle, not by the window.
constexpr TwipRect shownArea(bool stretchedArms, int sensors, int inputs, int outputs) {
    int left = kNameFrameRect.left, top = kDevicePictureRect.top;
    int right = kNameFrameRect.right(), bottom = kNameFrameRect.bottom();
    const auto take = [&](const TwipRect& r) {
        left = r.left < left ? r.left : left;
        top = r.top < top ? r.top : top;
        right = r.right() > right ? r.right() : right;
        bottom = r.bottom() > bottom ? r.bottom() : bottom;
    };
    if (stretchedArms) {
        for (const Arm arm : {Arm::Sensors, Arm::Inputs, Arm::Outputs}) {
            const int count = arm == Arm::Sensors ? sensors : arm == Arm::Inputs ? inputs : outputs;
            for (int k = 0; k < count && k < itemCapacity(arm); ++k) {
                take(itemIconRect(arm, k));
                take(itemCaptionRect(arm, k));
            }
        }
        // The arm lines run between the items and the picture, inside what these hold, but their
        // strokes stand out of the lines' ends by half a pen.
        constexpr int halfPen = (kArmLineWidthPixels + 1) / 2 * kTwipsPerPixel;
        if (sensors > 0 || inputs > 0) bottom += halfPen;
        if (outputs > 0) top -= halfPen;
    }
    return {left, top, right - left, bottom - top};
}

}  // namespace dravik
