// Fuzz target for the check that a binary log holds whole records: any bytes as records, walked
// at once (qvpld_records_whole) and as a download walks them, piece by piece as they arrive
// (QvpldRecordWalk), the first byte giving the size of the pieces. Both must judge every length
// as the plain walk from record to record does (8 bytes of header, then 4 a value: whole exactly
// where a record ends), and the data is whole exactly when the conversion reads it to its end.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "deviceaccess/QvPldRecords.h"

using namespace ventrel;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0 || size > 1 << 16) return 0;
    const std::size_t piece = data[0] == 0 ? 1 : data[0];
    const unsigned char* records = data + 1;
    const auto length = static_cast<std::int64_t>(size - 1);

    // Where records end, read one after another.
    std::vector<bool> ends(static_cast<std::size_t>(length) + 1, false);
    for (std::int64_t at = 0; at <= length;) {
        ends[static_cast<std::size_t>(at)] = true;
        if (length - at < 8) break;
        at += 8 + 4 * records[at + 7];
    }

    // A download's buffer: what has not arrived yet is other bytes than will arrive, so a walk
    // that reads ahead of the data shows; the buffer ends where the data ends.
    std::vector<unsigned char> buffer(static_cast<std::size_t>(length));
    for (std::size_t i = 0; i < buffer.size(); ++i) buffer[i] = static_cast<unsigned char>(~records[i]);
    QvpldRecordWalk walk;
    for (std::int64_t at = 0; at < length;) {
        const std::int64_t from = at;
        at = at + static_cast<std::int64_t>(piece) < length ? at + static_cast<std::int64_t>(piece) : length;
        std::copy(records + from, records + at, buffer.begin() + from);
        walk.advance(buffer.data(), at);
        if (walk.whole(at) != ends[static_cast<std::size_t>(at)]) __builtin_trap();
    }
    const bool whole = qvpld_records_whole(buffer.data(), static_cast<int>(length));
    if (whole != ends[static_cast<std::size_t>(length)] || walk.whole(length) != whole) __builtin_trap();

    std::vector<char> text(static_cast<std::size_t>(qvpld_csv_area(length)));
    int written = static_cast<int>(text.size());
    if ((qvpld_convert({}, buffer.data(), static_cast<int>(length), text.data(), written) == 0) != whole) __builtin_trap();
    return 0;
}
