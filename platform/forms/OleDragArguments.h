// The Button, Shift, X and Y arguments of the OLE drag events that user controls and property
// pages raise, from what the platform's drag reports (MK_ keys, a screen point).
#pragma once

#include <cstdint>

#include "platform/base/WinTypes.h"

namespace platform::forms {

class ControlContainer;

std::int16_t oleDragButtons(DWORD keys);
// Shift and Ctrl from the keys, Alt as it is held now.
std::int16_t oleDragShift(DWORD keys);
// The screen point in `container`'s scale, from its client area's top-left corner.
void oleDragPosition(const ControlContainer& container, POINT screen, float& X, float& Y);

}  // namespace platform::forms
