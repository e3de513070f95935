// The fixed design layout of the device control, in twips from its top-left corner.
//
// Every possible item (41 sensors, 28 inputs, 8 outputs) has its icon and caption at a fixed
// place; code never moves an item, it only shows or hides it and stretches the arm lines (the
// sizing steps in ArmSizing.cpp). The renderer and the pointer hit test read the same places.
#pragma once

#include <cstdint>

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

    int right() const { return left + width; }
    int bottom() const { return top + height; }
    bool contains(float x, float y) const { return x >= left && x < right() && y >= top && y < bottom(); }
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
// a right-aligned caption; odd items right of it with a left-aligned caption.
TwipRect itemIconRect(Arm arm, int k);
TwipRect itemCaptionRect(Arm arm, int k);
constexpr bool captionRightAligned(int k) { return k % 2 == 0; }

// The design size of a control and the smallest size the sizing step gives.
inline constexpr int kMinWidth = 5800;
inline constexpr int kMinHeight = 2400;

}  // namespace dravik
