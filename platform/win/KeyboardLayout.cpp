/*
 * Maps between virtual keys and the characters they type, and from virtual keys to scan codes.
 * charactersOfKey and keyForCharacter read the same two tables in opposite directions, so a change
 * to kOemKeys or kShiftedDigits reaches both at once. Letters and unshifted digits are computed
 * from the key number instead. Nothing is remembered between calls: the caller passes the key
 * states in.
 */
#include "platform/win/KeyboardLayout.h"

#include "platform/win/Input.h"

#include <string_view>

namespace platform::detail {
namespace {

struct OemKey {
    UINT virtualKey;
    char16_t plain;
    char16_t shifted;
};
constexpr OemKey kOemKeys[] = {
    {VK_OEM_1, u';', u':'},     {VK_OEM_PLUS, u'=', u'+'},   {VK_OEM_COMMA, u',', u'<'},
    {VK_OEM_MINUS, u'-', u'_'}, {VK_OEM_PERIOD, u'.', u'>'}, {VK_OEM_2, u'/', u'?'},
    {VK_OEM_3, u'`', u'~'},     {VK_OEM_4, u'[', u'{'},      {VK_OEM_5, u'\\', u'|'},
    {VK_OEM_6, u']', u'}'},     {VK_OEM_7, u'\'', u'"'},
};
// Indexed by the digit, so the character for 0 comes first: Shift+2 takes element 2, '@'.
constexpr std::u16string_view kShiftedDigits = u")!@#$%^&*(";

bool down(const std::array<BYTE, 256>& keys, UINT vk) { return (keys[vk] & 0x80) != 0; }

}  // namespace

std::u16string charactersOfKey(UINT vk, const std::array<BYTE, 256>& keys) {
    const bool shift = down(keys, VK_SHIFT);
    const bool ctrl = down(keys, VK_CONTROL);
    const bool alt = down(keys, VK_MENU);
    const bool caps = (keys[VK_CAPITAL] & 0x01) != 0;
    if (ctrl && alt) return {};
    if (vk >= 'A' && vk <= 'Z') {
        // Shift and Caps Lock play no part with Ctrl: Ctrl+C gives 67 - 65 + 1 = 3.
        if (ctrl) return std::u16string(1, static_cast<char16_t>(vk - 'A' + 1));
        // Caps Lock counts by its toggle bit 0x01, and Shift reverses it: both together type lower
        // case, where 'A' 65 becomes 97.
        const bool upper = shift != caps;
        return std::u16string(1, static_cast<char16_t>(upper ? vk : vk + 32));
    }
    // Remaining Ctrl combinations end here, so Ctrl+5 or Ctrl+Space types nothing instead of
    // falling through to the plain character.
    if (ctrl) {
        switch (vk) {
            case VK_RETURN: return u"\n";
            case VK_BACK: return std::u16string(1, char16_t{0x7F});
            case VK_ESCAPE: return std::u16string(1, char16_t{0x1B});
            case VK_OEM_4: return std::u16string(1, char16_t{0x1B});
            case VK_OEM_5: return std::u16string(1, char16_t{0x1C});
            case VK_OEM_6: return std::u16string(1, char16_t{0x1D});
            default: return {};
        }
    }
    if (vk >= '0' && vk <= '9') return std::u16string(1, shift ? kShiftedDigits[vk - '0'] : static_cast<char16_t>(vk));
    if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD0 + 9) return std::u16string(1, static_cast<char16_t>(u'0' + (vk - VK_NUMPAD0)));
    switch (vk) {
        case VK_SPACE: return u" ";
        case VK_RETURN: return u"\r";
        case VK_BACK: return u"\b";
        case VK_TAB: return u"\t";
        case VK_ESCAPE: return std::u16string(1, char16_t{0x1B});
        case VK_MULTIPLY: return u"*";
        case VK_ADD: return u"+";
        case VK_SUBTRACT: return u"-";
        case VK_DECIMAL: return u".";
        case VK_DIVIDE: return u"/";
    }
    for (const OemKey& key : kOemKeys)
        if (key.virtualKey == vk) return std::u16string(1, shift ? key.shifted : key.plain);
    return {};
}

// Assumes Caps Lock is off, since capitals come back with Shift. The digit row is tried before
// kOemKeys and the number pad is never chosen: '*' gives Shift+8, not VK_MULTIPLY.
std::optional<KeyStroke> keyForCharacter(char16_t c) {
    if (c >= u'a' && c <= u'z') return KeyStroke{static_cast<UINT>(c - 32), false};
    if (c >= u'A' && c <= u'Z') return KeyStroke{static_cast<UINT>(c), true};
    if (c >= u'0' && c <= u'9') return KeyStroke{static_cast<UINT>(c), false};
    const auto digit = kShiftedDigits.find(c);
    if (digit != std::u16string_view::npos) return KeyStroke{static_cast<UINT>('0' + digit), true};
    switch (c) {
        case u' ': return KeyStroke{VK_SPACE, false};
        case u'\r':
        case u'\n': return KeyStroke{VK_RETURN, false};
        case u'\t': return KeyStroke{VK_TAB, false};
        case u'\b': return KeyStroke{VK_BACK, false};
        case char16_t{0x1B}: return KeyStroke{VK_ESCAPE, false};
    }
    for (const OemKey& key : kOemKeys) {
        if (key.plain == c) return KeyStroke{key.virtualKey, false};
        if (key.shifted == c) return KeyStroke{key.virtualKey, true};
    }
    return std::nullopt;
}

UINT scanCodeOf(UINT vk) {
    // The scan codes of the usual PC keyboard for the keys the program names; others 0.
    switch (vk) {
        case VK_ESCAPE: return 0x01;
        case VK_BACK: return 0x0E;
        case VK_TAB: return 0x0F;
        case VK_RETURN: return 0x1C;
        case VK_CONTROL: return 0x1D;
        case VK_SHIFT: return 0x2A;
        case VK_MENU: return 0x38;
        case VK_SPACE: return 0x39;
        case VK_HOME: return 0x47;
        case VK_UP: return 0x48;
        case VK_PRIOR: return 0x49;
        case VK_LEFT: return 0x4B;
        case VK_RIGHT: return 0x4D;
        case VK_END: return 0x4F;
        case VK_DOWN: return 0x50;
        case VK_NEXT: return 0x51;
        case VK_INSERT: return 0x52;
        case VK_DELETE: return 0x53;
    }
    constexpr std::string_view row1 = "QWERTYUIOP", row2 = "ASDFGHJKL", row3 = "ZXCVBNM";
    if (vk >= '1' && vk <= '9') return 0x02 + (vk - '1');
    // 0 sits after 9 on the keyboard: 9 gives 0x0A and 0 gives 0x0B, so it needs its own line.
    if (vk == '0') return 0x0B;
    // Keys in a letter row have consecutive codes: S is at index 1 of row2, so it gives 0x1E + 1 =
    // 0x1F. The vk < 128 test keeps larger numbers from matching a letter once the cast to char
    // has cut them down.
    if (auto i = row1.find(static_cast<char>(vk)); vk < 128 && i != std::string_view::npos) return 0x10 + static_cast<UINT>(i);
    if (auto i = row2.find(static_cast<char>(vk)); vk < 128 && i != std::string_view::npos) return 0x1E + static_cast<UINT>(i);
    if (auto i = row3.find(static_cast<char>(vk)); vk < 128 && i != std::string_view::npos) return 0x2C + static_cast<UINT>(i);
    // Covers F1 (0x3B) to F10 (0x44); F11 and later fall through to 0.
    if (vk >= VK_F1 && vk < VK_F1 + 10) return 0x3B + (vk - VK_F1);
    return 0;
}

}  // namespace platform::detail
