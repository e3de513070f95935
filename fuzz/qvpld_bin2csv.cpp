// Fuzz target for the device log's binary records to CSV lines: the first byte picks the record
// filter and the size of the output area, the rest are the records. The text stays inside its
// area and ends with a NUL there, the length reported is the text's, and an area of four times
// the data never cuts what well-formed data converts to (its text is the same as in a larger
// area).
#include <cstdint>
#include <cstring>
#include <vector>

#include "deviceaccess/QvPldRecords.h"

using ventrel::QvpldFilter;

namespace {

// Converts into an area of `capacity` bytes with a guard byte past it; the text, or a trap.
std::vector<char> convert(const QvpldFilter& filter, const unsigned char* data, int length, int capacity, int& result) {
    std::vector<char> area(static_cast<std::size_t>(capacity) + 1, '\x7f');
    int size = capacity;
    result = ventrel::qvpld_convert(filter, data, length, area.data(), size);
    if (area[static_cast<std::size_t>(capacity)] != '\x7f') __builtin_trap();
    if (size < 0 || (capacity > 0 && size >= capacity)) __builtin_trap();
    if (capacity > 0 && (area[static_cast<std::size_t>(size)] != '\0' || std::strlen(area.data()) != static_cast<std::size_t>(size)))
        __builtin_trap();
    area.resize(static_cast<std::size_t>(size));
    return area;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0 || size > 1 << 16) return 0;
    const QvpldFilter filter{data[0] & 3, (data[0] >> 2) & 7};
    const int length = static_cast<int>(size - 1);
    const unsigned char* records = data + 1;
    int small = 0, fourTimes = 0, large = 0;
    convert(filter, records, length, data[0] >> 5, small);
    const std::vector<char> text = convert(filter, records, length, 4 * length + 1, fourTimes);
    const std::vector<char> reference = convert(filter, records, length, 64 * length + 64, large);
    if (small != large || fourTimes != large) __builtin_trap();  // a full area changes no result
    // Four times the data is enough when the records kept have type, kind and count below 100
    // (walked as the conversion walks them: a dropped record by its length byte).
    bool small100 = true;
    for (int at = 0; at + 8 <= length;) {
        const std::uint8_t type = records[at + 1], kind = records[at + 6], count = records[at + 7];
        if (ventrel::qvpld_filter_drops(filter, type, kind)) {
            if (records[at] == 0) break;
            at += records[at];
            continue;
        }
        if (type >= 100 || kind >= 100 || count >= 100) small100 = false;
        at += 8 + 4 * count;
    }
    if (small100 && large == 0 && text != reference) __builtin_trap();
    return 0;
}
