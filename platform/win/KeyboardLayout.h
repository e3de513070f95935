// The keyboard layout that keys without their own text follow (internal to platform/win and the
// test driver): the US layout. TranslateMessage uses it for key presses whose characters the
// display did not report, and the test driver to find the key that types a character.
#pragma once

#include "platform/base/WinTypes.h"

#include <array>
#include <optional>
#include <string>

namespace platform::detail {

// The characters a key types with the given key states (Shift, Ctrl, Caps Lock).
std::u16string charactersOfKey(UINT virtualKey, const std::array<BYTE, 256>& keys);

struct KeyStroke {
    UINT virtualKey = 0;
    bool shift = false;
};
// The key (and whether Shift goes with it) that types the character on the US layout; none for
// characters without a key there.
std::optional<KeyStroke> keyForCharacter(char16_t unit);

// A scan code for a virtual key (lParam bits 16-23 of key messages).
UINT scanCodeOf(UINT virtualKey);

}  // namespace platform::detail
