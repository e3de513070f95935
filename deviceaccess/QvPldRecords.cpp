// Device-log records and their CSV lines (QvPldRecords.h).
#include "deviceaccess/QvPldRecords.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <new>
#include <string_view>

namespace ventrel {
namespace {

constexpr std::uint8_t kKindInputs = 3;
constexpr std::uint8_t kKindOutputs = 4;
// The filter's work area for one line: only the first fields are read, so a longer line is read
// up to here and still written whole.
constexpr int kLineWorkBytes = 10239;

// Appends to a fixed area, always leaving a NUL inside it; a full area cuts what comes and takes
// nothing more.
class BoundedText {
public:
    BoundedText(char* area, int capacity) : area_(area), capacity_(capacity) {
        if (capacity_ > 0) area_[0] = '\0';
    }
    void append(const char* text) {
        if (capacity_ <= 0 || full_) return;
        const int room = capacity_ - 1 - length_;
        const int size = static_cast<int>(std::strlen(text));
        const int taken = size < room ? size : room;
        std::memcpy(area_ + length_, text, static_cast<std::size_t>(taken));
        length_ += taken;
        area_[length_] = '\0';
        if (taken < size) full_ = true;
    }
    template <class... Args>
    void format(const char* pattern, Args... args) {
        char piece[64];
        std::snprintf(piece, sizeof piece, pattern, args...);
        append(piece);
    }
    int length() const { return length_; }

private:
    char* area_;
    int capacity_;
    int length_ = 0;
    bool full_ = false;
};

std::uint16_t readU16(const unsigned char* at) {
    return static_cast<std::uint16_t>(at[0] | (at[1] << 8));
}

std::int32_t readI32(const unsigned char* at) {
    const std::uint32_t value = static_cast<std::uint32_t>(at[0]) | (static_cast<std::uint32_t>(at[1]) << 8) |
                                (static_cast<std::uint32_t>(at[2]) << 16) | (static_cast<std::uint32_t>(at[3]) << 24);
    return static_cast<std::int32_t>(value);
}

// "yyyy/mm/dd;hh:mm:ss" of a record's time in the host's local time. A time the host cannot
// convert is written as the zero date, so the line keeps its fields.
void formatTime(std::int32_t seconds, char* out, std::size_t size) {
    const std::time_t time = seconds;
    std::tm local{};
    if (localtime_r(&time, &local) == nullptr || std::strftime(out, size, "%Y/%m/%d;%H:%M:%S", &local) == 0)
        std::snprintf(out, size, "0000/00/00;00:00:00");
}

}  // namespace

bool qvpld_filter_drops(const QvpldFilter& filter, std::uint8_t type, std::uint8_t kind) {
    if (filter.rec_type == 1 && type != 0) return true;
    if (filter.rec_type == 2 && type != 1) return true;
    switch (filter.rec_group) {
        case 1: return kind == kKindInputs || kind == kKindOutputs;
        case 2: return kind <= 2;
        case 3: return kind != kKindInputs;
        case 4: return kind != kKindOutputs;
        default: return false;
    }
}

void QvpldRecordWalk::advance(const unsigned char* data, std::int64_t length) {
    // One record after another, each start read from the one before, waits on every load in
    // turn: a log of millions of records then costs more than copying it. A device's records
    // mostly have the count of the one before, so a run of them is checked ahead at once (loads
    // that wait for nothing); the first count that differs ends the run, and the walk goes on
    // record by record from the run's start. Where every count of the run is the same, the walk
    // one by one would step over exactly those records.
    constexpr int kRun = 16;
    std::int64_t next = next_;
    while (length - next >= kQvpldHeaderBytes) {
        const unsigned char count = data[next + 7];
        const std::int64_t size = kQvpldHeaderBytes + kQvpldValueBytes * count;
        next += size;
        while (length - next >= (kRun - 1) * size + kQvpldHeaderBytes) {
            const unsigned char* counts = data + next + 7;
            unsigned differ = 0;
#pragma GCC unroll 16  // a loop of a few instructions each turn: its counter would cost as much
            for (int k = 0; k < kRun; ++k) differ |= static_cast<unsigned>(counts[k * size] ^ count);
            if (differ != 0) break;
            next += kRun * size;
        }
    }
    next_ = next;
}

bool qvpld_records_whole(const unsigned char* data, int length) {
    if (length <= 0) return true;
    if (data == nullptr) return false;
    QvpldRecordWalk walk;
    walk.advance(data, length);
    return walk.whole(length);
}

bool qvpld_text_whole(const char* text, int length) {
    if (length <= 0) return true;
    return text != nullptr && text[length - 1] == '\n';
}

std::int64_t qvpld_csv_area(std::int64_t length) { return length > 0 ? (17 * length + 3) / 4 + 1 : 1; }

int qvpld_convert(const QvpldFilter& filter, const unsigned char* data, int length, char* text, int& size) {
    BoundedText out(text, size);
    size = 0;
    if (data == nullptr && length > 0) return -1;
    int position = 0;
    int lastStart = -1;
    int result = 0;
    while (position < length) {
        if (position == lastStart) {  // a dropped record whose length byte is 0
            result = -1;
            break;
        }
        lastStart = position;
        if (length - position < kQvpldHeaderBytes) {
            result = -1;
            break;
        }
        const unsigned char* header = data + position;
        const std::uint8_t recordLength = header[0];
        const std::uint8_t type = header[1];
        const std::int32_t time = readI32(header + 2);
        const std::uint8_t kind = header[6];
        const std::uint8_t count = header[7];
        position += kQvpldHeaderBytes;
        if (qvpld_filter_drops(filter, type, kind)) {
            position = lastStart + recordLength;
            continue;
        }
        char timeText[256];
        formatTime(time, timeText, sizeof timeText);
        out.append(timeText);
        out.format(";%i;", static_cast<int>(type));
        out.format("%i;%i;", static_cast<int>(kind), static_cast<int>(count));
        for (int k = 0; k < count; ++k) {
            if (length - position < kQvpldValueBytes) {
                size = out.length();
                return -1;
            }
            const std::uint16_t id = readU16(data + position);
            const auto value = static_cast<std::int16_t>(readU16(data + position + 2));
            position += kQvpldValueBytes;
            out.format("%i;%i;", static_cast<int>(id), static_cast<int>(value));
        }
        out.append("\r\n");
    }
    size = out.length();
    return result;
}

std::int32_t qvpld_decimal(const char* field, const char* end) {
    const char* at = field;
    while (at < end && (*at == ' ' || *at == '\t')) ++at;
    bool negative = false;
    if (at < end && (*at == '+' || *at == '-')) negative = *at++ == '-';
    std::uint32_t value = 0;
    for (; at < end && *at >= '0' && *at <= '9'; ++at) value = value * 10u + static_cast<std::uint32_t>(*at - '0');
    if (negative) value = 0u - value;
    return static_cast<std::int32_t>(value);
}

int qvpld_filter_text(const QvpldFilter& filter, const char* text, int length, std::unique_ptr<char[]>& out,
                      int& outLength) {
    outLength = 0;
    if (text == nullptr || length < 0) length = 0;
    // Every kept line gets CR LF: LF-only lines grow by half at most, a last line without a line
    // end by two.
    const std::size_t room = static_cast<std::size_t>(length) + static_cast<std::size_t>(length) / 2 + 4;
    std::unique_ptr<char[]> output(new (std::nothrow) char[room]);
    if (!output) return -1;
    std::size_t written = 0;
    std::uint8_t type = 0, kind = 0;
    QvpldLines lines(text, length);
    const char* line;
    int lineLength;
    while (lines.next(line, lineLength)) {
        // Fields 3 and 4, separated by runs of ";", within the line's work area.
        const char* end = line + (lineLength < kLineWorkBytes ? lineLength : kLineWorkBytes);
        int field = 0;
        for (const char* cursor = line; cursor < end && field < 4;) {
            while (cursor < end && *cursor == ';') ++cursor;
            if (cursor == end) break;
            const char* fieldEnd = cursor;
            while (fieldEnd < end && *fieldEnd != ';') ++fieldEnd;
            ++field;
            if (field == 3) type = static_cast<std::uint8_t>(qvpld_decimal(cursor, fieldEnd));
            if (field == 4) kind = static_cast<std::uint8_t>(qvpld_decimal(cursor, fieldEnd));
            cursor = fieldEnd;
        }
        if (qvpld_filter_drops(filter, type, kind)) continue;
        std::memcpy(output.get() + written, line, static_cast<std::size_t>(lineLength));
        written += static_cast<std::size_t>(lineLength);
        output[written++] = '\r';
        output[written++] = '\n';
    }
    output[written] = '\0';
    out = std::move(output);
    outLength = static_cast<int>(written);
    return 0;
}

int ParseCsvLine(const char* line, int length, std::string& date, std::string& time, int& type, int& group,
                 std::int32_t* numbers, int maxCount) {
    date.clear();
    time.clear();
    type = 0;
    group = 0;
    if (line == nullptr || length <= 0) return 0;
    const char* end = line + length;
    const char* firstSemicolon = static_cast<const char*>(std::memchr(line, ';', static_cast<std::size_t>(length)));
    if (firstSemicolon == nullptr) return 0;
    date.assign(line, firstSemicolon);
    const char* timeStart = firstSemicolon + 1;
    const char* secondSemicolon =
        static_cast<const char*>(std::memchr(timeStart, ';', static_cast<std::size_t>(end - timeStart)));
    if (secondSemicolon == nullptr) return 0;
    time.assign(timeStart, secondSemicolon);
    int fields = 0;
    int stored = 0;
    for (const char* cursor = secondSemicolon + 1; cursor < end;) {
        const char* fieldEnd = static_cast<const char*>(std::memchr(cursor, ';', static_cast<std::size_t>(end - cursor)));
        if (fieldEnd == nullptr) break;  // a last field without ";" is not read
        const std::string_view field(cursor, static_cast<std::size_t>(fieldEnd - cursor));
        ++fields;
        if (fields == 1) {
            type = field == "1" ? 1 : 0;
        } else if (fields == 2) {
            group = field == "3" ? 1 : field == "4" ? 2 : 0;
        } else if (fields >= 4) {
            if (stored >= maxCount || numbers == nullptr) break;
            numbers[stored++] = qvpld_decimal(cursor, fieldEnd);
        }
        cursor = fieldEnd + 1;
    }
    return stored;
}

}  // namespace ventrel
