// Drawing a device control: what DeviceDisplay holds, painted in the design's z-order onto a
// device context whose origin is the control's top-left corner (1 pixel = 15 twips).
//
// Who calls it: hwDevice when its window paints; tests render a control into a bitmap.
#pragma once

#include "platform/base/WinTypes.h"

namespace dravik {

class DeviceDisplay;
class ImageBank;

// The control's background (the system window colour), the arm lines, the name frame and
// caption, the device picture and every visible item with its caption. Pieces whose area
// (PaintedAreas.h) lies outside the context's clip are passed over, so repainting a changed
// value draws little more than that value.
void drawDevice(HDC hdc, const DeviceDisplay& display, const ImageBank& bank);

}  // namespace dravik
