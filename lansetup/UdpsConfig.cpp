// Parsing of the protocol's configured values.
#include "lansetup/UdpsConfig.h"

namespace lorvik {

bool parseKeyText(std::string_view text, TeaKeyWords& words) {
    TeaKeyWords parsed{};
    int digits = 0;
    for (const char c : text) {
        if (c == ' ' || c == '\t') continue;
        int value;
        if (c >= '0' && c <= '9')
            value = c - '0';
        else if (c >= 'a' && c <= 'f')
            value = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            value = c - 'A' + 10;
        else
            return false;
        if (digits == 32) return false;
        auto& word = parsed[static_cast<std::size_t>(digits / 8)];
        word = (word << 4) | static_cast<std::uint32_t>(value);
        ++digits;
    }
    if (digits != 32) return false;
    words = parsed;
    return true;
}

}  // namespace lorvik
