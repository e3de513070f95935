// Where each piece of a device control paints, in pixels from the control's top-left corner.
//
// The renderer passes over the pieces whose area misses what is being repainted, and the
// control invalidates the areas of the pieces a change touched: both read these, so a piece
// is never drawn outside the area that is invalidated for it.
#pragma once

#include "devicecontrol/ArmLayout.h"
#include "devicecontrol/BankPicture.h"
#include "platform/base/WinTypes.h"

namespace dravik {

struct ArmLineView;
class ImageBank;

// A place of the design layout in pixels.
RECT pixelRect(const TwipRect& place);
// A bank picture drawn at its own size with its top-left corner at the place's; empty when
// the bank has no such picture (nothing is drawn).
RECT pictureArea(const ImageBank& bank, BankPicture picture, const TwipRect& place);
// An arm line with its pen's width and round ends.
RECT armLineArea(const ArmLineView& view);
// The name's rounded frame with the caption inside it.
RECT nameArea();

}  // namespace dravik
