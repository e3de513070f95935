// Device-log records: the binary form to CSV lines with the record filter, the text-log filter and
// reading a line back; tables of named cases, then random records checked against an independent
// converter written in python3 (tests/data/spilog_reference.py) under two time zones.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "deviceaccess/QvPld.h"
#include "deviceaccess/QvPldRecords.h"
#include "deviceaccess/tests/SpilogTestSupport.h"
#include "deviceaccess/tests/TextLogRule.h"
#include "tools/devsim/testing/ChildProcess.h"

namespace ventrel::testing {
namespace {

constexpr const char* kUtc = "UTC0";
// Five hours behind UTC, four in summer time (second Sunday of March to first Sunday of November):
// a zone whose offset changes, written out so no zone database is needed.
constexpr const char* kEastern = "EST5EDT,M3.2.0,M11.1.0";

std::string convert(const Bytes& data, QvpldFilter filter = {}, int* result = nullptr, int capacity = -1) {
    const int size = capacity >= 0 ? capacity : static_cast<int>(qvpld_csv_area(static_cast<int>(data.size())));
    std::vector<char> text(static_cast<std::size_t>(size) + 1, '#');
    int length = size;
    const int r = qvpld_convert(filter, data.data(), static_cast<int>(data.size()), text.data(), length);
    if (result != nullptr) *result = r;
    if (size > 0) {
        EXPECT_EQ(text[static_cast<std::size_t>(length)], '\0') << "the text ends inside the area";
    }
    EXPECT_EQ(text[static_cast<std::size_t>(size)], '#') << "nothing written past the area";
    return std::string(text.data(), static_cast<std::size_t>(length));
}

TEST(SpilogRecords, RecordsBecomeCsvLines) {
    const ScopedTimeZone zone(kUtc);
    struct Case {
        const char* name;
        Bytes data;
        std::string csv;
    };
    const Case cases[] = {
        {"a normal sensor record with two values", record(0, 1300089909, 1, {{101, 235}, {102, -12}}),
         "2011/03/14;08:05:09;0;1;2;101;235;102;-12;\r\n"},
        {"an alarm of the inputs without values at the epoch", record(1, 0, 3, {}), "1970/01/01;00:00:00;1;3;0;\r\n"},
        {"the largest id and a value of all ones", record(0, 60, 4, {{0xFFFF, -1}}),
         "1970/01/01;00:01:00;0;4;1;65535;-1;\r\n"},
        {"the extremes of a value", record(0, 0, 0, {{1, -32768}, {2, 32767}}),
         "1970/01/01;00:00:00;0;0;2;1;-32768;2;32767;\r\n"},
        {"a time before 1970", record(0, -86400, 2, {}), "1969/12/31;00:00:00;0;2;0;\r\n"},
        {"the last second a 32-bit time holds", record(0, 2147483647, 2, {}), "2038/01/19;03:14:07;0;2;0;\r\n"},
        {"type and kind of three digits: 34 characters of 8 bytes", record(255, -2147483647 - 1, 255, {}),
         "1901/12/13;20:45:52;255;255;0;\r\n"},
        {"records follow one another", join({record(0, 1, 0, {{1, 1}}), record(1, 2, 4, {{3, 0}})}),
         "1970/01/01;00:00:01;0;0;1;1;1;\r\n1970/01/01;00:00:02;1;4;1;3;0;\r\n"},
        {"no data", {}, ""},
    };
    for (const Case& c : cases) {
        int result = -2;
        EXPECT_EQ(convert(c.data, {}, &result), c.csv) << c.name;
        EXPECT_EQ(result, 0) << c.name;
    }
}

TEST(SpilogRecords, TheTimeIsTheHostsLocalTime) {
    const ScopedTimeZone zone(kEastern);
    // 2011-03-14 08:05:09 UTC, the day after the change to summer time.
    EXPECT_EQ(convert(record(0, 1300089909, 1, {})), "2011/03/14;04:05:09;0;1;0;\r\n");
    // 2011-01-01 00:00:00 UTC, in winter time.
    EXPECT_EQ(convert(record(0, 1293840000, 1, {})), "2010/12/31;19:00:00;0;1;0;\r\n");
}

TEST(SpilogRecords, TheFilterKeepsTypesAndGroups) {
    const ScopedTimeZone zone(kUtc);
    // One record of every type and kind pair that matters, each with its kind as its time.
    Bytes log;
    for (std::uint8_t type : {0, 1})
        for (std::uint8_t kind : {0, 1, 2, 3, 4, 7}) log = join({log, record(type, kind, kind, {})});
    auto kept = [&](QvpldFilter filter) {
        int result = -2;
        const std::string csv = convert(log, filter, &result);
        EXPECT_EQ(result, 0);
        // "type kind" of each line: its third and fourth fields.
        std::string summary;
        for (std::size_t start = 0, end; (end = csv.find("\r\n", start)) != std::string::npos; start = end + 2) {
            const std::size_t typeAt = csv.find(';', csv.find(';', start) + 1) + 1;
            summary += csv.substr(typeAt, 1) + csv.substr(typeAt + 2, 1) + " ";
        }
        return summary;
    };
    struct Case {
        const char* name;
        QvpldFilter filter;
        std::string kept;  // "type kind" of each record kept
    };
    const Case cases[] = {
        {"no filter", {0, 0}, "00 01 02 03 04 07 10 11 12 13 14 17 "},
        {"normal records only", {1, 0}, "00 01 02 03 04 07 "},
        {"alarm records only", {2, 0}, "10 11 12 13 14 17 "},
        {"sensors: every kind but inputs and outputs", {0, 1}, "00 01 02 07 10 11 12 17 "},
        {"binaries: every kind but the sensors'", {0, 2}, "03 04 07 13 14 17 "},
        {"inputs", {0, 3}, "03 13 "},
        {"outputs", {0, 4}, "04 14 "},
        {"alarms of the outputs", {2, 4}, "14 "},
        {"unknown filter values keep everything", {7, 9}, "00 01 02 03 04 07 10 11 12 13 14 17 "},
        {"negative filter values keep everything", {-1, -1}, "00 01 02 03 04 07 10 11 12 13 14 17 "},
    };
    for (const Case& c : cases) EXPECT_EQ(kept(c.filter), c.kept) << c.name;
}

TEST(SpilogRecords, MalformedDataEndsTheConversion) {
    const ScopedTimeZone zone(kUtc);
    struct Case {
        const char* name;
        Bytes data;
        QvpldFilter filter;
        int result;
        std::string csv;  // what stays in the area
    };
    Bytes dropped = record(0, 0, 0, {{1, 1}, {2, 2}, {3, 3}});  // 20 bytes, but its length byte says 20 ...
    dropped[7] = 9;                                                  // ... while its count says 9
    Bytes zeroLength = record(0, 0, 0, {});
    zeroLength[0] = 0;
    Bytes lyingLength = record(0, 0, 1, {{5, 6}});
    lyingLength[0] = 200;  // a kept record moves on by its count, not its length byte
    Bytes cut = record(0, 0, 1, {{7, 8}, {9, 10}});
    cut.resize(cut.size() - 2);
    const Case cases[] = {
        {"data of five bytes", Bytes(5, 0), {}, -1, ""},
        {"a header cut after a whole record", join({record(0, 0, 1, {}), Bytes(3, 0)}), {}, -1,
         "1970/01/01;00:00:00;0;1;0;\r\n"},
        {"a value cut short leaves the line begun", cut, {}, -1, "1970/01/01;00:00:00;0;1;2;7;8;"},
        {"a dropped record is skipped by its length byte", join({dropped, record(0, 5, 3, {})}), {0, 3}, 0,
         "1970/01/01;00:00:05;0;3;0;\r\n"},
        {"a dropped record whose length byte is 0 does not move on", zeroLength, {0, 3}, -1, ""},
        {"a kept record whose length byte lies", join({lyingLength, record(0, 1, 1, {})}), {}, 0,
         "1970/01/01;00:00:00;0;1;1;5;6;\r\n1970/01/01;00:00:01;0;1;0;\r\n"},
    };
    for (const Case& c : cases) {
        int result = -2;
        EXPECT_EQ(convert(c.data, c.filter, &result), c.csv) << c.name;
        EXPECT_EQ(result, c.result) << c.name;
    }
}

TEST(SpilogRecords, AFullAreaCutsTheTextAndTheRestIsStillChecked) {
    const ScopedTimeZone zone(kUtc);
    const Bytes log = join({record(0, 0, 1, {{1, 2}}), record(0, 0, 1, {{3, 4}})});
    int result = -2;
    EXPECT_EQ(convert(log, {}, &result, 11), "1970/01/01") << "ten characters and the NUL";
    EXPECT_EQ(result, 0) << "well-formed data";
    EXPECT_EQ(convert(join({log, Bytes(2, 0)}), {}, &result, 11), "1970/01/01");
    EXPECT_EQ(result, -1) << "the bad end is found beyond the full area";
    EXPECT_EQ(convert(log, {}, &result, 0), "");
    EXPECT_EQ(result, 0) << "an area of no bytes takes nothing";
    // The exported form, with the area its callers give.
    const Bytes many = join({record(1, 99, 4, {{0xFFFF, -32768}, {0xFFFF, -32768}}), record(99, -1, 99, {})});
    std::vector<char> text(static_cast<std::size_t>(qvpld_csv_area(static_cast<int>(many.size()))));
    int size = static_cast<int>(text.size());
    ASSERT_EQ(qvpld_bin2csv(0, many.data(), static_cast<int>(many.size()), text.data(), &size), 0);
    EXPECT_EQ(std::string(text.data(), static_cast<std::size_t>(size)),
              "1970/01/01;00:01:39;1;4;2;65535;-32768;65535;-32768;\r\n1969/12/31;23:59:59;99;99;0;\r\n");
    EXPECT_EQ(qvpld_bin2csv(100, many.data(), static_cast<int>(many.size()), text.data(), &size), -1) << "no such slot";
    EXPECT_EQ(qvpld_bin2csv(0, many.data(), -1, text.data(), &size), -1);
}

// The worst-case area holds every record whole; four times the data, as the device's own library
// gave, lost the last lines of logs whose numbers have three digits.
TEST(SpilogRecords, TheAreaHoldsTheLongestRecordsWhole) {
    const ScopedTimeZone zone(kUtc);
    Bytes typeAndKind255;
    for (int n = 0; n < 1000; ++n) typeAndKind255 = join({typeAndKind255, record(255, -2147483647 - 1, 255, {})});
    Bytes largestValues;
    for (int n = 0; n < 50; ++n)
        largestValues = join({largestValues, record(255, -2147483647 - 1, 255, {{0xFFFF, -32768}, {0xFFFF, -32768}})});
    const struct {
        const char* name;
        Bytes data;
        std::size_t lines;
        bool fourTimesCuts;
    } cases[] = {
        {"1,000 records of type and kind 255", typeAndKind255, 1000, true},
        {"the largest numbers in every field", largestValues, 50, false},
        {"one record", record(255, -1, 255, {}), 1, true},
    };
    for (const auto& c : cases) {
        int result = -2;
        const std::string whole = convert(c.data, {}, &result, 64 * static_cast<int>(c.data.size()));
        ASSERT_EQ(result, 0) << c.name;
        EXPECT_EQ(static_cast<std::size_t>(std::count(whole.begin(), whole.end(), '\n')), c.lines) << c.name;
        EXPECT_EQ(convert(c.data), whole) << c.name << ": the worst-case area cuts nothing";
        const std::string fourTimes = convert(c.data, {}, &result, 4 * static_cast<int>(c.data.size()));
        EXPECT_EQ(fourTimes.size() < whole.size(), c.fourTimesCuts) << c.name << ": four times the data";
    }
}

TEST(SpilogRecords, RecordsAreWholeWhenTheDataEndsWithARecord) {
    const Bytes two = join({record(0, 1, 1, {{1, 2}, {3, 4}}), record(1, 2, 3, {})});
    EXPECT_TRUE(qvpld_records_whole(two.data(), static_cast<int>(two.size())));
    EXPECT_TRUE(qvpld_records_whole(two.data(), 0)) << "no records";
    for (const int cut : {1, 7, 8, 12, 15, 17, 23})
        EXPECT_FALSE(qvpld_records_whole(two.data(), cut)) << "cut after " << cut << " bytes";
}

// Records of `count` values each, `n` of them; the ones named in `other` have `otherCount`. All
// their other bytes are 0, so that a count read at a wrong place often looks like the right one.
Bytes recordsOf(int n, int count, const std::vector<int>& other = {}, int otherCount = 0) {
    Bytes all;
    for (int r = 0; r < n; ++r) {
        const bool odd = std::find(other.begin(), other.end(), r) != other.end();
        all = join({all, record(0, 0, 0, std::vector<std::pair<int, int>>(static_cast<std::size_t>(odd ? otherCount : count), {0, 0}))});
    }
    return all;
}

// The walk that a download makes as its pieces arrive, over long runs of records of one length
// and runs broken by a record of another, cut anywhere and split into pieces of any size: the
// data is whole exactly when the conversion reads it to its end without a cut record.
TEST(SpilogRecords, RecordsWalkedAsTheyArriveAreWholeWhereTheConversionIs) {
    const struct {
        const char* name;
        Bytes data;
    } cases[] = {
        {"40 records of two values", recordsOf(40, 2)},
        {"40 records without values", recordsOf(40, 0)},
        {"a record of one value among records without values", recordsOf(40, 0, {1}, 1)},
        {"a record of one value first, then records without values", recordsOf(40, 0, {0}, 1)},
        {"a longer record inside a run", recordsOf(40, 2, {17}, 3)},
        {"a shorter record at the run's last place", recordsOf(40, 2, {16}, 1)},
        {"a longer record right after the first", recordsOf(40, 1, {1}, 2)},
        {"every other record longer", recordsOf(40, 1, {1, 3, 5, 7, 9, 11, 13, 15, 17, 19}, 3)},
        {"a count whose run would pass the end", recordsOf(20, 2, {19}, 255)},
        {"records of 255 values", recordsOf(4, 255, {2}, 254)},
    };
    for (const auto& c : cases) {
        const int size = static_cast<int>(c.data.size());
        for (int cut = 0; cut <= size; ++cut) {
            const Bytes data(c.data.begin(), c.data.begin() + cut);
            int converted = -2;
            convert(data, {}, &converted);
            const bool whole = converted == 0;
            ASSERT_EQ(qvpld_records_whole(data.data(), cut), whole) << c.name << ", cut after " << cut;
            for (const int piece : {1, 7, 16, 1000}) {
                QvpldRecordWalk walk;
                for (int at = 0; at < cut; at += piece) walk.advance(data.data(), std::min(cut, at + piece));
                ASSERT_EQ(walk.whole(cut), whole) << c.name << ", cut after " << cut << ", pieces of " << piece;
            }
        }
    }
}

// A text log is whole when its last line has its line end, which ends in LF (a last CR is a
// line end cut before its LF, wherever the text's other lines end), and when it is text: a NUL
// anywhere makes it none.
TEST(SpilogRecords, ATextLogIsWholeWhenItsLastLineEndsAndItHoldsNoNul) {
    using namespace std::string_literals;
    const struct {
        std::string text;
        bool whole;
    } cases[] = {
        {"", true},
        {"2011/03/14;08:05:09;0;1;0;\r\n", true},
        {"a;\nb;\n", true},
        {"\n", true},
        {"a;\rb;\r", false},
        {"2011/03/14;08:05:09;0;1;0;\r", false},
        {"\r", false},
        {"a;\r\nb;", false},
        {"a;\r\nb;\r", false},
        {"a;\nb;\r", false},
        {"2011/03/1", false},
        {"2011/03/14;08:05:09;0;\0;0;\r\n"s, false},
        {"a;\r\n\0\r\n"s, false},
        {"\0\n"s, false},
        {"a;\r\nb;\0\n"s, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(qvpld_text_whole(c.text.data(), static_cast<int>(c.text.size())), c.whole)
            << ::testing::PrintToString(c.text);
}

// Texts of lines and line ends as devices write them, and as they should not: mostly lines of
// one to 70 bytes with CR LF after them, now and then an empty line, an LF or a CR alone, or a
// NUL, a semicolon, a tab; so a text of many lines is plain or broken in one place only.
std::string randomText(std::mt19937& random, std::size_t length) {
    static const std::string kOdd[] = {"\r\n", "\n", "\r", std::string(1, '\0'), ";", "\t", "\n\r"};
    std::uniform_int_distribution<int> pick(0, 6), coin(0, 19), run(1, 70);
    std::string text;
    while (text.size() < length) {
        if (coin(random) > 0) text += std::string(static_cast<std::size_t>(run(random)), 'x') + "\r\n";
        else text += kOdd[pick(random)];
    }
    text.resize(length);
    return text;
}

// The walk of a download, however its pieces come and however wide the processor compares, tells
// a whole text log (no NUL, the last byte LF) and a plain one (what the filter that keeps every
// record writes for it is the text itself) exactly as the texts are.
TEST(SpilogRecords, TheTextWalkTellsWholeAndPlainTextsWhateverThePieces) {
    std::mt19937 random(57);
    struct Narrowed {
        ~Narrowed() { QvpldTextWalk::narrowTo(0); }
    } restore;
    const int widest = QvpldTextWalk::width();
    for (const int width : {64, 32, 16, 8}) {
        QvpldTextWalk::narrowTo(width);
        if (QvpldTextWalk::width() > width || (width > widest && QvpldTextWalk::width() != widest)) continue;
        SCOPED_TRACE("compares of " + std::to_string(QvpldTextWalk::width()) + " bytes");
        for (int round = 0; round < 1000; ++round) {
            const std::string text = randomText(random, static_cast<std::size_t>(random() % 1500));
            const auto length = static_cast<std::int64_t>(text.size());
            const bool whole = text.find('\0') == std::string::npos && (text.empty() || text.back() == '\n');
            const bool plain = plainTextLog(text);
            QvpldTextWalk walk;
            for (std::int64_t at = 0; at < length;) {
                at = std::min<std::int64_t>(length, at + 1 + static_cast<std::int64_t>(random() % 150));
                walk.advance(text.data(), at);
            }
            ASSERT_EQ(walk.whole(length), whole) << ::testing::PrintToString(text);
            ASSERT_EQ(walk.plain(length), plain) << ::testing::PrintToString(text);
        }
    }
}

std::string filterText(const std::string& text, QvpldFilter filter) {
    std::unique_ptr<char[]> out;
    int length = -1;
    EXPECT_EQ(qvpld_filter_text(filter, text.data(), static_cast<int>(text.size()), out, length), 0);
    if (!out || length < 0) return {};  // refused: the failure above says so
    EXPECT_EQ(out[static_cast<std::size_t>(length)], '\0');
    return std::string(out.get(), static_cast<std::size_t>(length));
}

TEST(SpilogRecords, TheTextLogIsFilteredLineByLine) {
    struct Case {
        const char* name;
        std::string text;
        QvpldFilter filter;
        std::string kept;
    };
    const std::string sensor = "2011/03/14;08:05:09;0;1;1;101;235;";
    const std::string input = "2011/03/14;08:05:10;1;3;1;1;1;";
    const std::string output = "2011/03/14;08:05:11;0;4;1;151;0;";
    const Case cases[] = {
        {"every line kept gets CR LF", sensor + "\r\n" + input + "\r\n", {}, sensor + "\r\n" + input + "\r\n"},
        {"empty lines and LF-only ends", "\n\n" + sensor + "\n\r\n\n" + input + "\n", {},
         sensor + "\r\n" + input + "\r\n"},
        {"an LF alone after the first line", sensor + "\n" + input + "\r\n", {}, sensor + "\r\n" + input + "\r\n"},
        {"a CR alone after the first line", sensor + "\r" + input + "\r\n" + output + "\r\n", {0, 3},
         input + "\r\n"},
        {"a last line without a line end", sensor + "\r\n" + output, {}, sensor + "\r\n" + output + "\r\n"},
        {"the inputs", sensor + "\r\n" + input + "\r\n" + output + "\r\n", {0, 3}, input + "\r\n"},
        {"the alarms", sensor + "\r\n" + input + "\r\n" + output + "\r\n", {2, 0}, input + "\r\n"},
        {"runs of semicolons are one separator", ";;2011/03/14;;08:05:09;;;1;;3;1;\r\n", {2, 3},
         ";;2011/03/14;;08:05:09;;;1;;3;1;\r\n"},
        {"a short line keeps the type and kind of the line before", input + "\r\nnote;x\r\n" + sensor + "\r\n",
         {0, 3}, input + "\r\nnote;x\r\n"},
        {"nothing", "", {}, ""},
        {"only line ends", "\r\n\n\r", {}, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(filterText(c.text, c.filter), c.kept) << c.name;
    // A line longer than the work area is read there and kept whole.
    const std::string longLine = input + std::string(20000, '7') + ";";
    EXPECT_EQ(filterText(longLine + "\r\n", {0, 3}), longLine + "\r\n");
    EXPECT_EQ(filterText(longLine + "\r\n", {0, 4}), "");
    // In place, lines that end in an LF alone need room for their CR; without it the filter says so.
    std::string tight = "a\nb\nc\n#";
    EXPECT_EQ(qvpld_filter_in_place({}, tight.data(), 6, 7), -1);
    std::string roomy = "a\nb\nc\n";
    roomy.resize(static_cast<std::size_t>(qvpld_filter_room(6)), '#');
    ASSERT_EQ(qvpld_filter_in_place({}, roomy.data(), 6, qvpld_filter_room(6)), 9);
    EXPECT_EQ(roomy.substr(0, 10), std::string("a\r\nb\r\nc\r\n\0", 10));
}

TEST(SpilogRecords, ACsvLineIsReadBack) {
    struct Case {
        const char* name;
        std::string line;
        std::string date, time;
        int type, group;
        std::vector<std::int32_t> numbers;
    };
    const Case cases[] = {
        {"an alarm of the outputs", "2011/03/14;08:05:09;1;4;2;101;235;102;-12;", "2011/03/14", "08:05:09", 1, 2,
         {101, 235, 102, -12}},
        {"a last field without its semicolon is not read", "2011/03/14;08:05:09;1;4;2;101;235;102;-12",
         "2011/03/14", "08:05:09", 1, 2, {101, 235, 102}},
        {"the inputs of a normal record", "2011/03/14;08:05:09;0;3;1;1;0;", "2011/03/14", "08:05:09", 0, 1, {1, 0}},
        {"sensor kinds are group 0", "2011/03/14;08:05:09;0;2;1;5;-7;", "2011/03/14", "08:05:09", 0, 0, {5, -7}},
        {"only the text 1 is an alarm", "d;t;01;3;0;", "d", "t", 0, 1, {}},
        {"no values", "2011/03/14;08:05:09;1;3;0;", "2011/03/14", "08:05:09", 1, 1, {}},
        {"no semicolon", "2011/03/14", "", "", 0, 0, {}},
        {"one semicolon", "2011/03/14;08:05:09", "2011/03/14", "", 0, 0, {}},
        {"empty fields count", "d;t;;;;9;", "d", "t", 0, 0, {9}},
        {"numbers read as far as they go", "d;t;1;4;1; 12x;-;+5;", "d", "t", 1, 2, {12, 0, 5}},
    };
    for (const Case& c : cases) {
        std::string date = "?", time = "?";
        int type = -1, group = -1;
        std::int32_t numbers[100] = {};
        const int count = ParseCsvLine(c.line.data(), static_cast<int>(c.line.size()), date, time, type, group, numbers, 100);
        EXPECT_EQ(date, c.date) << c.name;
        EXPECT_EQ(time, c.time) << c.name;
        EXPECT_EQ(type, c.type) << c.name;
        EXPECT_EQ(group, c.group) << c.name;
        EXPECT_EQ(std::vector<std::int32_t>(numbers, numbers + std::max(count, 0)), c.numbers) << c.name;
    }
    // Reading stops at the maximum count.
    std::string date, time;
    int type, group;
    std::int32_t two[2];
    const std::string line = "d;t;0;1;3;1;2;3;4;5;6;";
    EXPECT_EQ(ParseCsvLine(line.data(), static_cast<int>(line.size()), date, time, type, group, two, 2), 2);
    EXPECT_EQ(two[0], 1);
    EXPECT_EQ(two[1], 2);
}

// ---- against the independent converter -----------------------------------------------------

std::string reference(const std::vector<std::string>& arguments, const std::string& input, const char* zone) {
    std::vector<std::string> command = {"python3", std::string(LANTRIX_TEST_DATA) + "/spilog_reference.py"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    const auto run = devsim::testing::runProgram(command, input, std::chrono::seconds(60), {std::string("TZ=") + zone});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    return run.out;
}

// Random records as a device might send them, and some it would not: any type, kinds around the
// known ones, times over the whole 32-bit range, length bytes that disagree now and then, and a
// cut end in some logs.
Bytes randomLog(std::mt19937& random, bool cutEnd) {
    std::uniform_int_distribution<int> byte(0, 255), count(0, 12), coin(0, 9);
    std::uniform_int_distribution<std::int32_t> time(INT32_MIN, INT32_MAX);
    std::uniform_int_distribution<int> word(0, 0xFFFF);
    Bytes log;
    const int records = count(random) * 3;
    for (int r = 0; r < records; ++r) {
        const auto type = static_cast<std::uint8_t>(coin(random) == 0 ? byte(random) : coin(random) % 2);
        const auto kind = static_cast<std::uint8_t>(coin(random) == 0 ? byte(random) : coin(random) % 6);
        std::vector<std::pair<int, int>> values;
        for (int n = count(random); n > 0; --n) values.emplace_back(word(random), static_cast<std::int16_t>(word(random)));
        Bytes one = record(type, time(random), kind, values);
        if (coin(random) == 0) one[0] = static_cast<std::uint8_t>(8 + 4 * (byte(random) % 13));  // a lying length byte
        log = join({log, one});
    }
    if (cutEnd && !log.empty()) log.resize(log.size() - 1 - static_cast<std::size_t>(coin(random) % 4));
    return log;
}

// A job of the reference's convert and filter modes: the filter and the input.
std::string job(QvpldFilter filter, const std::string& input) {
    return std::to_string(filter.rec_type) + " " + std::to_string(filter.rec_group) + " " +
           std::to_string(input.size()) + "\n" + input;
}

// What our side gives for one job, in the reference's answer form.
std::string answer(int result, const std::string& text) {
    return std::to_string(result) + " " + std::to_string(text.size()) + "\n" + text;
}

TEST(SpilogRecords, RandomLogsConvertAsTheReferenceConvertsThem) {
    std::mt19937 random(20110314);
    for (const char* zone : {kUtc, kEastern}) {
        const ScopedTimeZone scoped(zone);
        std::string jobs, ours;
        for (int round = 0; round < 24; ++round) {
            const Bytes log = randomLog(random, round % 3 == 2);
            const QvpldFilter filter{round % 4, round % 6};
            int result = -2;
            const std::string csv = convert(log, filter, &result);
            ours += answer(result, csv);
            jobs += job(filter, std::string(log.begin(), log.end()));
        }
        EXPECT_EQ(ours, reference({"convert"}, jobs, zone)) << zone;
    }
}

// Lines that the filter must read field by field, as a device might send them or not: fields
// in runs of semicolons, blanks and signs before the numbers, numbers past a byte, fields longer
// than the first 32 bytes of a line, lines of fewer than four fields, NUL bytes inside fields.
std::string oddLines(std::mt19937& random) {
    std::uniform_int_distribution<int> pick(0, 9), length(0, 40);
    const auto field = [&] {
        switch (pick(random)) {
            case 0: return std::string(static_cast<std::size_t>(length(random)), '7');
            case 1: return std::string(" -3");
            case 2: return std::string("+4x");
            case 3: return std::string("259");
            case 4: return std::string(";;");
            case 5: return std::string("1\0" "2", 3);
            case 6: return std::string(static_cast<std::size_t>(length(random)), 'd');
            default: return std::to_string(pick(random) % 5);
        }
    };
    std::string text;
    for (int line = 0; line < 30; ++line) {
        const int fields = pick(random) % 7;
        for (int n = 0; n < fields; ++n) text += field() + (pick(random) == 0 ? ";;" : ";");
        text += pick(random) == 0 ? "\n" : "\r\n";
    }
    return text;
}

// The filter writes what the reference writes for every setting of both its tests (types 0-3,
// groups 0-5): for plain texts (what devices send: CR LF after every line), which the filter
// finds its lines in by their LFs; for texts with their line ends mixed up and empty lines
// between; and for lines whose fields are odd. Filtered in place it writes the same: a plain
// text in its own bytes and a NUL, any text in the room qvpld_filter_room gives.
TEST(SpilogRecords, TextLogsFilterAsTheReferenceFiltersThem) {
    std::mt19937 random(42);
    const ScopedTimeZone zone(kUtc);
    std::string jobs, ours;
    for (int round = 0; round < 10; ++round) {
        // The CSV of random records: plain, then with some of its line ends of one other kind
        // (so nothing else makes the text less than plain), then odd lines.
        const std::string plain = convert(randomLog(random, false));
        std::string mixed = plain;
        static const char* const kEnds[] = {"\n\n", "\r\n\r\r\n", "\r\n\r\n", "\n", "\r"};
        const std::string end = kEnds[round % 5];
        for (std::size_t at = 0; (at = mixed.find("\r\n", at)) != std::string::npos;) {
            if (random() % 3 == 0) {
                mixed.replace(at, 2, end);
                at += end.size();
            } else {
                at += 2;
            }
        }
        for (const std::string& text : {plain, mixed, oddLines(random)}) {
            for (int setting = 0; setting < 24; ++setting) {
                const QvpldFilter filter{setting % 4, setting / 4};
                const std::string filtered = filterText(text, filter);
                ours += answer(0, filtered);
                jobs += job(filter, text);
                const auto length = static_cast<std::int64_t>(text.size());
                for (const std::int64_t capacity : {qvpld_filter_room(length), length + 1}) {
                    if (capacity == length + 1 && !plainTextLog(text)) continue;
                    std::vector<char> inPlace(text.begin(), text.end());
                    inPlace.resize(static_cast<std::size_t>(capacity), '#');
                    const int kept = qvpld_filter_in_place(filter, inPlace.data(), static_cast<int>(length), capacity);
                    ASSERT_GE(kept, 0) << "filtered in place in " << capacity << " bytes";
                    EXPECT_EQ(std::string(inPlace.data(), static_cast<std::size_t>(kept)), filtered)
                        << "filtered in place in " << capacity << " bytes";
                    EXPECT_EQ(inPlace[static_cast<std::size_t>(kept)], '\0');
                }
            }
        }
    }
    EXPECT_EQ(ours, reference({"filter"}, jobs, kUtc));
}

TEST(SpilogRecords, EveryConvertedLineReadsBackAsTheReferenceReadsIt) {
    std::mt19937 random(7);
    for (const char* zone : {kUtc, kEastern}) {
        const ScopedTimeZone scoped(zone);
        std::string lines;
        std::string ours;
        for (int round = 0; round < 6; ++round) {
            const std::string csv = convert(randomLog(random, false));
            for (std::size_t start = 0, end; (end = csv.find("\r\n", start)) != std::string::npos; start = end + 2) {
                const std::string line = csv.substr(start, end - start);
                lines += line + "\n";
                std::string date, time;
                int type, group;
                std::int32_t numbers[100];
                const int count = ParseCsvLine(line.data(), static_cast<int>(line.size()), date, time, type, group, numbers, 100);
                ours += date + "|" + time + "|" + std::to_string(type) + "|" + std::to_string(group) + "|";
                for (int n = 0; n < count; ++n) ours += (n > 0 ? "," : "") + std::to_string(numbers[n]);
                ours += "\n";
            }
        }
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(ours, reference({"parse"}, lines, zone)) << zone;
    }
}

}  // namespace
}  // namespace ventrel::testing
