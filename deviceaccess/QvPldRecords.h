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

#include <cstdint>
#include <memory>
#include <string>

namespace ventrel {

constexpr int kQvpldHeaderBytes = 8;
constexpr int kQvpldValueBytes = 4;

struct QvpldFilter {
    int rec_type = 0;
    int rec_group = 0;
};

// The lines of a text split at runs of CR and LF, so empty lines are skipped.
class QvpldLines {
public:
    QvpldLines(const char* text, int length) : text_(text), length_(text != nullptr && length > 0 ? length : 0) {}
    // The next line (without its line end); false at the end.
    bool next(const char*& line, int& lineLength) {
        while (at_ < length_ && isEnd(text_[at_])) ++at_;
        if (at_ == length_) return false;
        const int start = at_;
        while (at_ < length_ && !isEnd(text_[at_])) ++at_;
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

// Whether a text log's last line is whole: the text is empty or its last byte is LF. A device
// ends its lines with CR LF (LF alone is taken too), so a last CR is a line cut before its LF,
// and binary records sent to a text request end anywhere.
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

// Filters a text log: lines (split at runs of CR and LF, so empty lines go) whose third and fourth
// ";"-separated fields (runs of ";" are one separator), read as decimal numbers, give the type
// and kind; a line with fewer fields keeps those of the line before (0 at first). Every kept
// line is written unchanged followed by CR LF into `out` (allocated here, NUL-terminated), which
// may be longer than the text when its lines end in LF alone. -1 when memory is lacking.
int qvpld_filter_text(const QvpldFilter& filter, const char* text, int length, std::unique_ptr<char[]>& out,
                      int& outLength);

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
std::int32_t qvpld_decimal(const char* field, const char* end);

}  // namespace ventrel
