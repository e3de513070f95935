// A device's log records: the binary form served at "/spilog.bin", the CSV lines of the text
// form ("/spilog.txt") and of the conversion, the record filter, and reading a line back.
//
// Binary record, little-endian, records back to back:
//   0 uint8 length (8 + 4 * count)   1 uint8 type (0 normal, 1 alarm)   2 int32 time (Unix seconds)
//   6 uint8 kind (0-2 sensors, 3 binary inputs, 4 binary outputs)       7 uint8 count
//   8 + 4k uint16 id, 10 + 4k int16 value
// CSV line: every field followed by ";", then CR LF; the time in the host's local time:
//   2011/03/14;08:05:09;0;1;2;101;235;102;-12;
//   date;time;type;kind;count;id;value;id;value;...
// Numbers are written and read without the locale (plain decimal).
//
// The filter: a record passes when it passes both its type test (rec_type 1 normal only, 2 alarm
// only, anything else all) and its group test (rec_group 1 sensors: kinds other than 3 and 4;
// 2 binaries: kinds other than 0-2; 3 inputs: kind 3; 4 outputs: kind 4; anything else all).
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

namespace ventrel {

constexpr int kQvpldHeaderBytes = 8;
constexpr int kQvpldValueBytes = 4;

struct QvpldFilter {
    int rec_type = 0;
    int rec_group = 0;
};

// Eight bytes of a text as one word, its first byte lowest: the log's searches look at words.
inline std::uint64_t qvpld_little_word(const char* at) {
    std::uint64_t word;
    std::memcpy(&word, at, sizeof word);
    if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
    return word;
}

// A bit for each byte of `word` that equals `byte`, byte i at bit i. The bytes are found exactly
// (the low seven bits are added apart from the high one, so nothing carries from byte to byte),
// and their high bits gathered into the top byte by one multiplication (each lands on a bit of
// its own, so nothing carries there either).
inline std::uint32_t qvpld_equal_bytes(std::uint64_t word, unsigned char byte) {
    constexpr std::uint64_t kLow = 0x7F7F7F7F7F7F7F7FULL;
    const std::uint64_t differ = word ^ (0x0101010101010101ULL * byte);
    const std::uint64_t equal = ~(((differ & kLow) + kLow) | differ | kLow);
    return static_cast<std::uint32_t>(((equal >> 7) * 0x0102040810204080ULL) >> 56);
}

// The first CR or LF in [from, end), or `end`. Eight bytes at a time: a log's lines are long,
// and every search over a log walks them.
const char* qvpld_line_end(const char* from, const char* end);

// The lines of a text split at runs of CR and LF, so empty lines are skipped. Every line has its
// length: a NUL is a byte of its line like any other.
class QvpldLines {
public:
    QvpldLines(const char* text, int length) : text_(text), length_(text != nullptr && length > 0 ? length : 0) {}
    // The next line (without its line end); false at the end.
    bool next(const char*& line, int& lineLength) {
        while (at_ < length_ && isEnd(text_[at_])) ++at_;
        if (at_ == length_) return false;
        const int start = at_;
        at_ = static_cast<int>(qvpld_line_end(text_ + start, text_ + length_) - text_);
        line = text_ + start;
        lineLength = at_ - start;
        return true;
    }

private:
    static bool isEnd(char c) { return c == '\r' || c == '\n'; }
    const char* text_;
    int length_;
    int at_ = 0;
};

// Walks a text log as its pieces arrive, the way QvpldRecordWalk walks records, so that a
// download knows at its end, without a second pass over a log of many megabytes, whether it is a
// whole text log and whether it already stands as the record filter writes a text it keeps whole.
// The bytes are looked at as wide as the processor compares them (QvPldTextScan.cpp): the walk
// costs about what copying the text costs.
class QvpldTextWalk {
public:
    // `data` holds `length` bytes: looks at the bytes that came since the last call (only at those;
    // the bytes before may have changed meanwhile).
    void advance(const char* data, std::int64_t length);

    // Where the LFs are among the bytes one call walks: bit k of lfs[w] for byte from + 64 * w + k.
    struct LineEnds {
        static constexpr int kWords = 128;
        std::int64_t from = 0;  // the first byte walked
        std::int64_t to = 0;    // the end of the bytes walked
        bool broken = false;    // whether these bytes keep the text from being plain (see Marks)
        std::uint64_t lfs[kWords];
    };
    // As advance, up to `length` or 64 * LineEnds::kWords bytes on, whichever comes first, and tells
    // where the LFs of those bytes are: the walk finds them anyway.
    void advance(const char* data, std::int64_t length, LineEnds& ends);
    // The bytes walked so far.
    std::int64_t walked() const { return next_; }
    // The bytes walked were moved `bytes` nearer the start of the data (further on for a count
    // below 0): the walk goes on after them there.
    void moveBack(std::int64_t bytes) { next_ -= bytes; }

    // Whether the `length` bytes walked are a whole text log: text, so no NUL byte anywhere, and
    // empty or ending with the LF of its last line.
    bool whole(std::int64_t length) const { return !nul_ && endsWithLf(length); }
    // Whether they are lines of at least one byte, none of them a CR or LF, each followed by CR LF:
    // what the filter writes for them when it keeps every record, byte for byte.
    bool plain(std::int64_t length) const { return !broken_ && endsWithLf(length); }

    // What the walk found in a stretch of the text.
    struct Marks {
        bool broken = false;  // a CR or LF that is not the CR LF after a line of its own
        bool nul = false;
    };

    // How many bytes the walk compares at once: 64, 32 or 16 on x86 as the processor has AVX-512,
    // AVX2 or only SSE2, 8 (a word) elsewhere. Tests narrow it to walk as the processors that lack
    // the wider compares do (0: as wide as this one has).
    static int width();
    static void narrowTo(int bytes);

private:
    bool endsWithLf(std::int64_t length) const { return length == 0 || last_ == '\n'; }
    // Whether the bytes walked by this call keep the text from being plain.
    bool walk(const char* data, std::int64_t length, std::uint64_t* lfs);

    std::int64_t next_ = 0;  // the first byte not yet looked at
    char last_ = 0;          // the last byte looked at
    bool broken_ = false;
    bool nul_ = false;
};

// True when the filter drops a record of this type and kind (each a single byte).
bool qvpld_filter_drops(const QvpldFilter& filter, std::uint8_t type, std::uint8_t kind);

// Walks binary records as their bytes arrive, the way the conversion walks the records it keeps
// (8 bytes of header, then 4 a value), so that a download knows whether its records end where
// its data ends without a second pass over them.
class QvpldRecordWalk {
public:
    // `data` holds `length` bytes, those of earlier calls unchanged: steps past every record
    // whose header has arrived.
    void advance(const unsigned char* data, std::int64_t length);
    // Whether the `length` bytes walked hold whole records and nothing more.
    bool whole(std::int64_t length) const { return next_ == length; }

private:
    std::int64_t next_ = 0;  // where the next record starts
};

// Whether binary records end where the data ends: false when a header or a value is cut short.
bool qvpld_records_whole(const unsigned char* data, int length);

// Whether a text is a whole text log: it holds no NUL byte (a log of text never does; binary
// records sent to a text request mostly do) and it is empty or its last byte is LF. A device ends
// its lines with CR LF (LF alone is taken too), so a last CR is a line cut before its LF.
bool qvpld_text_whole(const char* text, int length);

// The CSV area that binary records of `length` bytes never overflow, NUL included. A kept record's
// 8-byte header writes at most 34 characters ("yyyy/mm/dd;hh:mm:ss;", "255;" for each of type,
// kind and count, CR LF) and each 4-byte value at most 13 ("65535;-32768;"), so 4.25 characters a
// byte at worst: four times the data, as callers of the device's own library gave, cuts records
// whose numbers have three digits.
std::int64_t qvpld_csv_area(std::int64_t length);

// Binary records to CSV lines into `text` of `size` bytes (in: capacity, out: the text's length,
// the text NUL-terminated inside the area; a full area cuts the text and the rest of the records
// are still checked). 0, or -1 for a header or value cut short or a dropped record that does not
// move on (length byte 0). A kept record moves on by 8 + 4 * count whatever its length byte says;
// a dropped one by its length byte.
int qvpld_convert(const QvpldFilter& filter, const unsigned char* data, int length, char* text, int& size);

// Whether `filter` keeps every record, whatever the records are (rec_type and rec_group outside
// 1-2 and 1-4).
bool qvpld_filter_keeps_all(const QvpldFilter& filter);

// Filters a text log: lines (split at runs of CR and LF, so empty lines go) whose third and fourth
// ";"-separated fields (runs of ";" are one separator), read as decimal numbers, give the type
// and kind; a line with fewer fields keeps those of the line before (0 at first). Every kept
// line is written unchanged followed by CR LF into `out` (allocated here, NUL-terminated), which
// may be longer than the text when its lines end in LF alone. -1 when memory is lacking. A text
// that is plain (QvpldTextWalk) under a filter that keeps every record comes out as it went in;
// the lines of a plain text are found as fast as its LFs.
int qvpld_filter_text(const QvpldFilter& filter, const char* text, int length, std::unique_ptr<char[]>& out,
                      int& outLength);
// The room in which any text log of `length` bytes is filtered in place, its NUL included: every
// kept line gets CR LF, so lines ending in an LF (or a CR) alone grow by half at most, and a last
// line without a line end by two.
std::int64_t qvpld_filter_room(std::int64_t length);
// The same in place (QvpldTextFilter), in `text` of `capacity` bytes: the kept lines, each followed
// by CR LF, stand at its start with a NUL after them. Their length; -1 only when the capacity is
// below qvpld_filter_room(length) and the lines outgrow it (the text is then left part filtered).
// A plain text never grows: it needs a byte after its `length`, for the NUL.
int qvpld_filter_in_place(const QvpldFilter& filter, char* text, int length, std::int64_t capacity);

// The record filter run over a text log as its pieces arrive, in the download's own buffer, so a
// log of many megabytes costs no second pass. Each line is judged as soon as the walk finds its
// line end, its type and kind read from its first bytes while they are still in the cache, and
// the lines the filter keeps move down over the ones it drops, so the kept lines stand at the
// buffer's start, then the bytes of the line not yet whole, and the room after them takes the next
// piece. Where the text is plain (QvpldTextWalk), a stretch of it at a time, its lines are found
// by their LFs alone and never grow; a filter that keeps every record then only walks them. A
// stretch that is not plain is taken line by line by the rule, and the walk goes on as before
// after it: a line ending in an LF or a CR alone gains its CR or LF, and where no dropped line
// left room for that byte, the bytes after it move on by what the buffer offers (so one such line
// costs a move of one piece at most). Where the room runs out, the text is kept as it comes from
// that line on and filtered at its end (the lines before it are already written as the filter
// writes them).
class QvpldTextFilter {
public:
    explicit QvpldTextFilter(const QvpldFilter& filter = {});
    // `data` holds `length` bytes: the bytes this left there at the last call, then the ones that
    // came; `room` bytes after them may take what the lines gain. How many it leaves there now
    // (the bytes after them are free).
    std::int64_t advance(char* data, std::int64_t length, std::int64_t room);
    const QvpldTextWalk& walk() const { return walk_; }
    // After the last piece, `data` holding the `length` bytes the last advance left and `room`
    // bytes after them (at least 1, for the NUL): what qvpld_filter_text writes for the text that
    // came, NUL-ended, in `text` and `textLength`: at the start of `data` where the room took what
    // the lines gained, else in `spare` (allocated here). -1 when memory lacks for that: the text
    // then stands at the start of `data` as far as it was filtered, the rest after it as it came.
    int finish(char* data, std::int64_t length, std::int64_t room, std::unique_ptr<char[]>& spare, char*& text,
               int& textLength);
    // As finish, in `data` alone: false where the room did not take what the lines gained (the
    // lines judged then stand at the start of `data`, the rest after them as it came).
    bool finishInPlace(char* data, std::int64_t length, std::int64_t room, int& textLength);

private:
    void judgeLines(char* data, std::int64_t length, const QvpldTextWalk::LineEnds& ends);
    bool mendLines(char* data, std::int64_t& length, std::int64_t& to, std::int64_t& room, bool atEnd,
                   bool untilPlain);
    bool makeRoom(char* data, std::int64_t& length, std::int64_t& to, std::int64_t& room, std::int64_t& next,
                  std::int64_t need);
    // Whether the next stretch may go the plain way: no line waits for the byte after its line end.
    bool plainFromHere(std::int64_t from) const { return lineEnd_ < 0 && !(afterCr_ && line_ == from); }
    bool drops(std::uint8_t type, std::uint8_t kind) const {
        return (((drops_[type / 64] >> (type % 64)) | (drops_[4 + kind / 64] >> (kind % 64))) & 1) != 0;
    }

    QvpldTextWalk walk_;
    QvpldFilter filter_;
    bool dropping_;              // the filter may drop records
    bool inPlace_ = true;        // the lines are judged as they come
    std::int64_t line_ = 0;      // where the first line not judged starts
    std::int64_t lineEnd_ = -1;  // where that line ends (its first CR or LF) once found
    std::int64_t scan_ = 0;      // where the search for that end goes on (the bytes before hold none)
    bool afterCr_ = false;       // the byte before line_ was a CR that ended a line (an LF may follow)
    std::int64_t kept_ = 0;      // the length of the kept lines at the start of the data
    std::int64_t moved_ = 0;     // the bytes the lines' gains moved on so far
    std::uint8_t type_ = 0;      // those of the last line judged
    std::uint8_t kind_ = 0;
    std::uint64_t drops_[8] = {};  // a bit for each type the filter drops, then for each kind
};

// Reads one CSV line (without its CR LF) back: the text before the first ";" is the date, the
// text up to the next ";" the time; then each ";"-ended field by position: the type (1 when it
// is exactly "1", else 0), the group (1 for "3", 2 for "4", else 0: HalLogRecGroupT), the count
// (skipped), and from the fourth on decimal numbers stored in `numbers` until `maxCount` are
// stored. A last field without ";" is not read. The count of numbers stored.
int ParseCsvLine(const char* line, int length, std::string& date, std::string& time, int& type, int& group,
                 std::int32_t* numbers, int maxCount);

// The decimal number at the start of `field` as the log's readers take it: blanks skipped, an
// optional sign, the digits up to the first other character (none: 0); the value wraps at 32
// bits.
inline std::int32_t qvpld_decimal(const char* field, const char* end) {
    const char* at = field;
    while (at < end && (*at == ' ' || *at == '\t')) ++at;
    bool negative = false;
    if (at < end && (*at == '+' || *at == '-')) negative = *at++ == '-';
    std::uint32_t value = 0;
    for (; at < end && *at >= '0' && *at <= '9'; ++at) value = value * 10u + static_cast<std::uint32_t>(*at - '0');
    if (negative) value = 0u - value;
    return static_cast<std::int32_t>(value);
}

// The type and kind of a text log's line as the filter reads them: its third and fourth fields
// (runs of ";" separate them) within its first `length` bytes, each read with qvpld_decimal and
// taken as a byte; a field the line lacks leaves its value as it was. The bytes up to `textEnd`
// may be read past the line (never used), so the first fields are found a word at a time.
void qvpld_type_and_kind(const char* line, int length, const char* textEnd, std::uint8_t& type, std::uint8_t& kind);

}  // namespace ventrel
