// X key symbols to the platform's virtual keys (US layout positions for punctuation).
#pragma once

#include "platform/base/WinTypes.h"

namespace platform::display {

// The virtual key of an unshifted key symbol; 0 for symbols without one.
UINT virtualKeyOfKeysym(unsigned long keysym);
bool isExtendedKeysym(unsigned long keysym);

}  // namespace platform::display
