// Fuzz target for the device log's binary records to CSV lines: the first byte picks the record
// filter and the size of the output area, the rest are the records. The text stays inside its
// area and ends with a NUL there, the length reported is the text's, and the worst-case area
// (qvpld_csv_area) never cuts what the records convert to: its text is the same as in a far
// larger area, records whose numbers have three digits included.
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
    int small = 0, worst = 0, large = 0;
    convert(filter, records, length, data[0] >> 5, small);
    const int area = static_cast<int>(ventrel::qvpld_csv_area(length));
    const std::vector<char> text = convert(filter, records, length, area, worst);
    const std::vector<char> reference = convert(filter, records, length, 64 * length + 64, large);
    if (small != large || worst != large) __builtin_trap();  // a full area changes no result
    if (text != reference) __builtin_trap();
    return 0;
}
