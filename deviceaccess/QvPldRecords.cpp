// Device-log records and their CSV lines (QvPldRecords.h).
#include "deviceaccess/QvPldRecords.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <new>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// The filter's own reading of fields 3 and 4, byte by byte over the line's work area.
void readTypeAndKind(const char* line, const char* end, std::uint8_t& type, std::uint8_t& kind) {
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
}

// A bit for each ";" among the 32 bytes at `at`, byte i at bit i.
std::uint32_t semicolonsOf32(const char* at) {
#if defined(__SSE2__)
    const __m128i semicolon = _mm_set1_epi8(';');
    const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 16));
    return static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(low, semicolon))) |
           static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(high, semicolon))) << 16;
#else
    return qvpld_equal_bytes(qvpld_little_word(at), ';') | qvpld_equal_bytes(qvpld_little_word(at + 8), ';') << 8 |
           qvpld_equal_bytes(qvpld_little_word(at + 16), ';') << 16 |
           qvpld_equal_bytes(qvpld_little_word(at + 24), ';') << 24;
#endif
}

// A field read with qvpld_decimal, taken as a byte; a field of one byte (a log's type and kind
// mostly are) is its digit or 0.
std::uint8_t fieldByte(const char* field, const char* end) {
    if (end - field == 1) {
        const auto digit = static_cast<unsigned char>(*field - '0');
        return digit <= 9 ? digit : 0;
    }
    return static_cast<std::uint8_t>(qvpld_decimal(field, end));
}

}  // namespace

// A log's lines start with "yyyy/mm/dd;hh:mm:ss;type;kind;": the fields are found among the first
// 32 bytes from a mask of their semicolons (a field starts at a byte that is no ";" after a ";" or
// the line's start, and ends at the next ";"). A line whose two fields do not both end there is
// read byte by byte.
void qvpld_type_and_kind(const char* line, int length, const char* textEnd, std::uint8_t& type, std::uint8_t& kind) {
    constexpr int kWindow = 32;
    const int seen = length < kWindow ? length : kWindow;
    std::uint32_t semicolons = 0;
    if (textEnd - line >= kWindow) {
        semicolons = semicolonsOf32(line);
    } else {
        for (int at = 0; at < seen; ++at) semicolons |= static_cast<std::uint32_t>(line[at] == ';') << at;
    }
    const std::uint32_t inside = seen == kWindow ? ~0u : (1u << seen) - 1;
    semicolons &= inside;
    std::uint32_t starts = ~semicolons & ((semicolons << 1) | 1u) & inside;
    starts &= starts - 1;  // fields 1 and 2 go
    starts &= starts - 1;
    // Where field `start` ends within the window: its next ";", or the work area's end when the
    // whole area is in the window; -1 when that lies beyond.
    const auto endOf = [&](int start) {
        const std::uint32_t after = semicolons >> start;
        if (after != 0) return start + std::countr_zero(after);
        return length <= kWindow ? length : -1;
    };
    const int third = starts != 0 ? std::countr_zero(starts) : -1;
    const std::uint32_t rest = starts & (starts - 1);
    const int fourth = rest != 0 ? std::countr_zero(rest) : -1;
    const int thirdEnd = third >= 0 ? endOf(third) : -1;
    const int fourthEnd = fourth >= 0 ? endOf(fourth) : -1;
    const bool known = length <= kWindow ? true : fourth >= 0 && fourthEnd >= 0;
    if (!known) {
        readTypeAndKind(line, line + length, type, kind);
        return;
    }
    if (third >= 0) type = fieldByte(line + third, line + thirdEnd);
    if (fourth >= 0) kind = fieldByte(line + fourth, line + fourthEnd);
}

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
    if (text == nullptr) return false;
    QvpldTextWalk walk;
    walk.advance(text, length);
    return walk.whole(length);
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

bool qvpld_filter_keeps_all(const QvpldFilter& filter) {
    return filter.rec_type != 1 && filter.rec_type != 2 && (filter.rec_group < 1 || filter.rec_group > 4);
}

namespace {

// Writes the lines of `text` that `filter` keeps (QvpldLines), each followed by CR LF, from
// `output` on, and returns the length written; `type` and `kind` go on from those of the line
// before the text.
std::size_t writeKeptLines(const QvpldFilter& filter, const char* text, std::int64_t length, char* output,
                           std::uint8_t& type, std::uint8_t& kind) {
    const bool keepsAll = qvpld_filter_keeps_all(filter);
    const char* const textEnd = text + length;
    std::size_t written = 0;
    QvpldLines lines(text, static_cast<int>(length));
    const char* line;
    int lineLength;
    while (lines.next(line, lineLength)) {
        if (!keepsAll) {
            qvpld_type_and_kind(line, lineLength < kLineWorkBytes ? lineLength : kLineWorkBytes, textEnd, type, kind);
            if (qvpld_filter_drops(filter, type, kind)) continue;
        }
        std::memcpy(output + written, line, static_cast<std::size_t>(lineLength));
        written += static_cast<std::size_t>(lineLength);
        output[written++] = '\r';
        output[written++] = '\n';
    }
    return written;
}

}  // namespace

QvpldTextFilter::QvpldTextFilter(const QvpldFilter& filter)
    : filter_(filter), dropping_(!qvpld_filter_keeps_all(filter)) {
    // A record is dropped for its type or for its kind, each on its own.
    for (int value = 0; value < 256; ++value) {
        const auto byte = static_cast<std::uint8_t>(value);
        const std::uint64_t bit = std::uint64_t{1} << (value % 64);
        if (qvpld_filter_drops({filter.rec_type, 0}, byte, 0)) drops_[value / 64] |= bit;
        if (qvpld_filter_drops({0, filter.rec_group}, 0, byte)) drops_[4 + value / 64] |= bit;
    }
}

std::int64_t QvpldTextFilter::advance(char* data, std::int64_t length, std::int64_t room) {
    // A stretch at a time, judged while it is in the cache: the plain way where the stretch is
    // plain and no line waits for its line end's next byte, else line by line up to where the
    // plain way can take over.
    QvpldTextWalk::LineEnds ends;
    while (inPlace_ && walk_.walked() < length) {
        walk_.advance(data, length, ends);
        if (ends.broken || !plainFromHere(ends.from)) {
            std::int64_t to = ends.to;
            const bool mended = mendLines(data, length, to, room, false, !ends.broken);
            ends.from += to - ends.to;  // the bytes moved on for a line's gain
            ends.to = to;
            if (!mended || ends.broken || lineEnd_ >= 0) continue;
        }
        judgeLines(data, length, ends);
    }
    walk_.advance(data, length);
    if (!inPlace_ || line_ == kept_) return length;
    // The line not yet whole follows the kept lines: the next piece lands in the cache, where the
    // last one was, rather than ever further on in memory not touched for long.
    const std::int64_t moved = line_ - kept_;
    std::memmove(data + kept_, data + line_, static_cast<std::size_t>(length - line_));
    walk_.moveBack(moved);
    if (lineEnd_ >= 0) lineEnd_ -= moved;
    scan_ = std::max(scan_, line_) - moved;
    line_ = kept_;
    return length - moved;
}

void QvpldTextFilter::judgeLines(char* data, std::int64_t length, const QvpldTextWalk::LineEnds& ends) {
    // Plain from line_ on: each LF ends a line of at least one byte, its CR right before the LF.
    // The LFs before line_ ended lines taken line by line.
    const std::int64_t from = ends.from;
    const auto words = static_cast<int>((ends.to - from + 63) / 64);
    const std::int64_t taken = std::max<std::int64_t>(0, line_ - from);
    const auto firstWord = static_cast<int>(taken / 64);
    const std::uint64_t firstLfs = ~std::uint64_t{0} << (taken % 64);
    const auto lfsOf = [&](int word) { return word == firstWord ? ends.lfs[word] & firstLfs : ends.lfs[word]; };
    if (!dropping_) {
        // Every line is kept as it stands: those up to the last LF move down at once (where a line
        // before left room).
        for (int word = words - 1; word >= firstWord; --word) {
            if (const std::uint64_t lfs = lfsOf(word); lfs != 0) {
                const std::int64_t end = from + 64 * word + 64 - std::countl_zero(lfs);
                if (kept_ != line_) std::memmove(data + kept_, data + line_, static_cast<std::size_t>(end - line_));
                kept_ += end - line_;
                line_ = end;
                afterCr_ = false;
                return;
            }
        }
        return;
    }
    // A device's line starts "yyyy/mm/dd;hh:mm:ss;t;k;": where its first semicolons are just
    // those, the type and kind are the bytes between them; any other line is read field by field.
    constexpr std::uint32_t kDeviceLine = 1u << 10 | 1u << 19 | 1u << 21 | 1u << 23;
    constexpr std::uint32_t kDeviceStart = (1u << 24) - 1;
    // Copied out: the lines moved could be any bytes, so the compiler would read them anew.
    const char* const readable = data + length;
    std::uint8_t type = type_, kind = kind_;
    std::int64_t line = line_;
    std::int64_t kept = kept_;
    std::int64_t keptFrom = line;  // the kept lines not moved yet start here
    const auto moveKept = [&](std::int64_t to) {
        if (keptFrom != kept) std::memmove(data + kept, data + keptFrom, static_cast<std::size_t>(to - keptFrom));
        kept += to - keptFrom;
    };
    for (int word = firstWord; word < words; ++word) {
        for (std::uint64_t lfs = lfsOf(word); lfs != 0; lfs &= lfs - 1) {
            const std::int64_t lf = from + 64 * word + std::countr_zero(lfs);
            const std::int64_t lineLength = lf - 1 - line;
            const char* const start = data + line;
            if (lineLength >= 24 && readable - start >= 32 && (semicolonsOf32(start) & kDeviceStart) == kDeviceLine) {
                type = fieldByte(start + 20, start + 21);
                kind = fieldByte(start + 22, start + 23);
            } else {
                qvpld_type_and_kind(start, static_cast<int>(std::min<std::int64_t>(lineLength, kLineWorkBytes)), readable,
                                    type, kind);
            }
            if (drops(type, kind)) {
                moveKept(line);
                keptFrom = lf + 1;
            }
            line = lf + 1;
        }
    }
    moveKept(line);
    if (line != line_) afterCr_ = false;
    line_ = line;
    kept_ = kept;
    type_ = type;
    kind_ = kind;
}

namespace {

bool isLineEnd(char c) { return c == '\r' || c == '\n'; }

}  // namespace

bool QvpldTextFilter::mendLines(char* data, std::int64_t& length, std::int64_t& to, std::int64_t& room, bool atEnd,
                                bool untilPlain) {
    // The lines from line_ on whose line end lies before `to` (the bytes walked), by the rule: each
    // kept one followed by CR LF, whatever its line end was, and a run of line ends taken as one.
    // At the text's end (atEnd) that end ends its last line. With untilPlain, only up to where a
    // line starts after a whole line end, from where the plain way goes on.
    for (;;) {
        if (lineEnd_ < 0) {
            if (line_ == to) return true;
            const char c = data[line_];
            if (isLineEnd(c)) {  // a line end with no line before it
                afterCr_ = c == '\r';
                ++line_;
                continue;
            }
            if (untilPlain) return true;
            const std::int64_t end = qvpld_line_end(data + std::max(scan_, line_), data + to) - data;
            if (end == to && !atEnd) {
                scan_ = to;
                return true;
            }
            lineEnd_ = end;
        }
        const std::int64_t end = lineEnd_;
        std::int64_t next = end;  // the first byte the line and its line end leave
        if (end < to) {
            next = end + 1;
            // The byte after a line end tells whether the line's CR LF takes more room than it had.
            if (next == to && !atEnd) return true;
            if (next < to && isLineEnd(data[next])) ++next;  // the LF written takes its place
            afterCr_ = data[next - 1] == '\r';
        }
        const std::int64_t lineLength = end - line_;
        if (dropping_) {
            qvpld_type_and_kind(data + line_, static_cast<int>(std::min<std::int64_t>(lineLength, kLineWorkBytes)),
                                data + length, type_, kind_);
        }
        if (!dropping_ || !drops(type_, kind_)) {
            // Where the lines before left no room for what this one gains, the bytes after it move on.
            const std::int64_t need = kept_ + lineLength + 2 - next;
            if (need > 0 && !makeRoom(data, length, to, room, next, need)) {
                inPlace_ = false;
                return false;
            }
            if (kept_ != line_) std::memmove(data + kept_, data + line_, static_cast<std::size_t>(lineLength));
            data[kept_ + lineLength] = '\r';
            data[kept_ + lineLength + 1] = '\n';
            kept_ += lineLength + 2;
        }
        line_ = next;
        lineEnd_ = -1;
    }
}

bool QvpldTextFilter::makeRoom(char* data, std::int64_t& length, std::int64_t& to, std::int64_t& room,
                               std::int64_t& next, std::int64_t need) {
    if (need > room) return false;
    // By as much as all moves before took, where the room has it: a text of many such lines moves
    // its bytes a few times, not once a line; the room left over goes back at the piece's end.
    const std::int64_t by = std::min(room, std::max(need, moved_));
    std::memmove(data + next + by, data + next, static_cast<std::size_t>(length - next));
    walk_.moveBack(-by);
    moved_ += by;
    length += by;
    to += by;
    room -= by;
    next += by;
    return true;
}

bool QvpldTextFilter::finishInPlace(char* data, std::int64_t length, std::int64_t room, int& textLength) {
    if (!inPlace_ || room < 1) return false;
    std::int64_t gain = room - 1;  // the NUL's byte stays
    std::int64_t to = length;
    if (!mendLines(data, length, to, gain, true, false)) return false;
    textLength = static_cast<int>(kept_);
    data[kept_] = '\0';
    return true;
}

int QvpldTextFilter::finish(char* data, std::int64_t length, std::int64_t room, std::unique_ptr<char[]>& spare,
                            char*& text, int& textLength) {
    text = data;
    if (finishInPlace(data, length, room, textLength)) return 0;
    // The lines from the first one not judged on may grow by their CR LF: LF-only lines by half at
    // most, a last line without a line end by two.
    const std::int64_t rest = length - line_;
    const auto spareRoom = static_cast<std::size_t>(kept_ + rest + rest / 2 + 4);
    spare.reset(new (std::nothrow) char[spareRoom]);
    if (!spare) {
        if (rest > 0 && kept_ != line_) std::memmove(data + kept_, data + line_, static_cast<std::size_t>(rest));
        textLength = static_cast<int>(kept_ + rest);
        data[textLength] = '\0';
        return -1;
    }
    if (kept_ > 0) std::memcpy(spare.get(), data, static_cast<std::size_t>(kept_));
    const std::size_t written =
        static_cast<std::size_t>(kept_) + writeKeptLines(filter_, data + line_, rest, spare.get() + kept_, type_, kind_);
    spare[written] = '\0';
    text = spare.get();
    textLength = static_cast<int>(written);
    return 0;
}

std::int64_t qvpld_filter_room(std::int64_t length) { return length + length / 2 + 4; }

int qvpld_filter_text(const QvpldFilter& filter, const char* text, int length, std::unique_ptr<char[]>& out,
                      int& outLength) {
    outLength = 0;
    if (text == nullptr || length < 0) length = 0;
    const std::int64_t room = qvpld_filter_room(length);
    std::unique_ptr<char[]> output(new (std::nothrow) char[static_cast<std::size_t>(room)]);
    if (!output) return -1;
    if (length > 0) std::memcpy(output.get(), text, static_cast<std::size_t>(length));
    // In the room any text takes (qvpld_filter_room) the filter in place never runs out of it (-1);
    // were it to, the answer would be -1, as when memory lacks, not a length.
    const int kept = qvpld_filter_in_place(filter, output.get(), length, room);
    if (kept < 0) return -1;
    out = std::move(output);
    outLength = kept;
    return 0;
}

int qvpld_filter_in_place(const QvpldFilter& filter, char* text, int length, std::int64_t capacity) {
    if (text == nullptr) return 0;
    if (length < 0) length = 0;
    QvpldTextFilter filtering(filter);
    const std::int64_t left = filtering.advance(text, length, std::max<std::int64_t>(0, capacity - 1 - length));
    int kept = 0;
    return filtering.finishInPlace(text, left, capacity - left, kept) ? kept : -1;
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
