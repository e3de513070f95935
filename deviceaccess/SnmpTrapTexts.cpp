// Reading net-snmp's printed identifier, value and address texts (SnmpTrapTexts.h).
#include "deviceaccess/SnmpTrapTexts.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace ventrel {
namespace {

// A decimal integer with an optional sign at the start of `text`, ending at the first
// non-digit; 0 without digits. Held at the ends of the 32-bit range.
std::int32_t leadingNumber(const char* text) {
    bool negative = false;
    // The sign is stepped over whichever it is, but only '-' makes the result negative.
    if (*text == '-' || *text == '+') negative = *text++ == '-';
    std::int64_t number = 0;
    // One above the largest positive value, 2147483648, so that its negation is exactly the lowest
    // 32-bit number.
    constexpr std::int64_t limit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
    for (; *text >= '0' && *text <= '9'; ++text) {
        number = number * 10 + (*text - '0');
        // Capping after every digit keeps the 64-bit product from overflowing, however long the
        // run of digits is.
        if (number > limit) number = limit;
    }
    if (negative) number = -number;
    // Only a positive number can still be one too high here: "2147483648" becomes 2147483647,
    // while "-2147483648" stays as it is.
    if (number > std::numeric_limits<std::int32_t>::max()) number = std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(number);
}

// Clearing first and copying at most size - 1 bytes leaves a NUL at the end; the source must not
// overlap the destination. An empty or reversed span gives an empty text.
void copySpan(char* destination, std::size_t size, const char* begin, const char* end) {
    std::memset(destination, 0, size);
    if (size == 0 || end <= begin) return;
    const std::size_t length = std::min<std::size_t>(static_cast<std::size_t>(end - begin), size - 1);
    std::memcpy(destination, begin, length);
}

}  // namespace

void copyField(char* destination, std::size_t size, const char* source) {
    copySpan(destination, size, source, source + std::strlen(source));
}

std::int32_t qvsnmp_oid_index(const char* oid) {
    const char* dot = std::strrchr(oid, '.');
    return dot == nullptr ? -1 : leadingNumber(dot + 1);
}

// A labelled value such as "INTEGER: alarm(3)" gives 0, because the text after the blank starts
// with a letter.
std::int32_t qvsnmp_value_number(const char* value) {
    const char* blank = std::strrchr(value, ' ');
    return blank == nullptr ? -1 : leadingNumber(blank + 1);
}

int qvsnmp_value_label(const char* value, char* destination, std::size_t size) {
    std::memset(destination, 0, size);
    const char* blank = std::strrchr(value, ' ');
    if (blank == nullptr) return -1;
    const char* begin = blank + 1;
    // Searching from `begin` ignores a parenthesis before the last blank.
    const char* parenthesis = std::strrchr(begin, '(');
    copySpan(destination, size, begin, parenthesis != nullptr ? parenthesis : begin + std::strlen(begin));
    return 0;
}

int qvsnmp_value_quoted(const char* value, char* destination, std::size_t size) {
    std::memset(destination, 0, size);
    const char* first = std::strchr(value, '"');
    const char* last = std::strrchr(value, '"');
    // A single quote is found by both searches, so the pointers are equal; two adjacent quotes
    // pass and give an empty text with 0.
    if (first == nullptr || last == first) return -1;
    copySpan(destination, size, first + 1, last);
    return 0;
}

bool qvsnmp_sender_from_text(const char* text, char* address, std::int32_t* port) {
    const char* open = std::strchr(text, '[');
    const char* close = std::strchr(text, ']');
    // Fifteen characters and the NUL fill the 16-byte address. The test precedes both writes, so a
    // refusal leaves the outputs untouched.
    if (open == nullptr || close == nullptr || close < open || close - open - 1 > 15) return false;
    copySpan(address, 16, open + 1, close);
    // The port follows "]:"; a text that ends at "]" has none.
    *port = close[1] == '\0' ? 0 : leadingNumber(close + 2);
    return true;
}

}  // namespace ventrel
