// Fuzz target for the device log's text side: any bytes as a text log run through the record
// filter (the first byte picks it), and every line of the result read back as a CSV line. The
// filter writes byte for byte what its rule says (restated the plain way in TextLogRule.h); the
// text filtered in place comes out the same (a plain one in its own bytes), and so does the text
// as a download filters it while it arrives, in pieces that cut its lines anywhere (their size
// from the text's length), through walks of each width the processor has; a download that is no
// whole text log fails. The filtered text keeps only whole lines of the input, each ended by
// CR LF; reading a line never stores more numbers than asked for.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "deviceaccess/QvPldDownload.h"
#include "deviceaccess/QvPldRecords.h"
#include "deviceaccess/tests/TextDownload.h"
#include "deviceaccess/tests/TextLogRule.h"

using ventrel::QvpldFilter;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0 || size > 1 << 16) return 0;
    const QvpldFilter filter{data[0] & 3, (data[0] >> 2) & 7};
    const auto* text = reinterpret_cast<const char*>(data + 1);
    const int length = static_cast<int>(size - 1);
    std::unique_ptr<char[]> out;
    int outLength = -1;
    if (ventrel::qvpld_filter_text(filter, text, length, out, outLength) != 0) return 0;
    if (outLength < 0 || out[static_cast<std::size_t>(outLength)] != '\0') __builtin_trap();
    const std::string filtered(out.get(), static_cast<std::size_t>(outLength));
    if (outLength > 0 && filtered.compare(filtered.size() - 2, 2, "\r\n") != 0) __builtin_trap();
    const std::string input(text, static_cast<std::size_t>(length));
    if (filtered != ventrel::testing::textLogByRule(filter, input)) __builtin_trap();
    // One buffer for every download, as a worker keeps it.
    static ventrel::QvpldDownload download;
    static const bool started = download.start();
    if (!started) __builtin_trap();
    const bool whole = input.find('\0') == std::string::npos && (input.empty() || input.back() == '\n');
    const std::size_t piece = 1 + static_cast<std::size_t>(length) % 67;
    for (const int width : {64, 32, 16, 8}) {
        ventrel::QvpldTextWalk::narrowTo(width);
        for (const std::size_t pieces : {piece, input.size() + 1}) {
            const ventrel::testing::TextDownload got = ventrel::testing::downloadText(download, filter, input, pieces);
            if (got.code != (whole ? 0 : 11) || got.pieces != input) __builtin_trap();
            if (whole && (got.text != filtered || !got.endsWithNul)) __builtin_trap();
        }
    }
    ventrel::QvpldTextWalk::narrowTo(0);
    // In place: a plain text in its own bytes and a NUL, any text in the room the filter asks for.
    for (const std::int64_t capacity : {ventrel::qvpld_filter_room(length), std::int64_t{length} + 1}) {
        if (capacity == length + 1 && !ventrel::testing::plainTextLog(input)) continue;
        std::vector<char> inPlace(input.begin(), input.end());
        inPlace.resize(static_cast<std::size_t>(capacity), '#');
        const int kept = ventrel::qvpld_filter_in_place(filter, inPlace.data(), length, capacity);
        if (kept < 0 || std::string(inPlace.data(), static_cast<std::size_t>(kept)) != filtered ||
            inPlace[static_cast<std::size_t>(kept)] != '\0')
            __builtin_trap();
    }

    const int maxCount = data[0] >> 5;
    std::int32_t numbers[8];
    std::memset(numbers, 0x5a, sizeof numbers);
    ventrel::QvpldLines lines(filtered.data(), outLength);
    const char* line;
    int lineLength;
    while (lines.next(line, lineLength)) {
        if (input.find(std::string(line, static_cast<std::size_t>(lineLength))) == std::string::npos)
            __builtin_trap();  // a line that was not in the input
        std::string date, time;
        int type = -1, group = -1;
        const int count = ventrel::ParseCsvLine(line, lineLength, date, time, type, group, numbers, maxCount);
        if (count < 0 || count > maxCount || type < 0 || type > 1 || group < 0 || group > 2) __builtin_trap();
        for (int n = maxCount; n < 8; ++n)
            if (numbers[n] != 0x5a5a5a5a) __builtin_trap();  // nothing past the asked count
    }
    return 0;
}
