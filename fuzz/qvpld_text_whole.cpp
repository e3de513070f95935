// Fuzz target for the check that a device's text log is whole: any bytes as the text a download
// brought, walked as a download walks it, in pieces the first byte picks and with compares of each
// width the processor has. The text is whole exactly when it holds no NUL and is empty or its
// last byte is LF (a last CR is a line cut before its LF); it is plain exactly when the filter
// that keeps every record writes it unchanged. A whole text goes on as the engine hands it on
// (filtered, every line it keeps ending in CR LF) and is appended to a log file by the log
// object; the file then ends with the text's last line, so the same download written again adds
// nothing (where that line is one the overlap search can find again: shorter than the part of the
// file it reads back, and no earlier line the same).
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "deviceaccess/QvPld.h"
#include "deviceaccess/QvPldRecords.h"
#include "deviceaccess/THalLogCustom.h"
#include "deviceaccess/tests/TextLogRule.h"
#include "platform/runtime/tests/TempFolder.h"

using namespace ventrel;

namespace {

// A log file of this process's own, removed before each input.
const std::string& logFile() {
    static const std::string name = platform::testing::processTempFile("log.csv");
    return name;
}

std::string slurp(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Whether the overlap search can find the text's last line again at the file's end: it reads
// back one line of at most QVPLD_LINE_SIZE - 1 bytes, its CR LF included, and takes the first line
// of the text equal to it.
bool lastLineFindable(const std::string& text) {
    const char* line;
    int length;
    std::string last;
    QvpldLines lines(text.data(), static_cast<int>(text.size()));
    while (lines.next(line, length)) last.assign(line, static_cast<std::size_t>(length));
    if (last.empty() || last.size() + 2 > QVPLD_LINE_SIZE - 1) return false;
    int equal = 0;
    QvpldLines again(text.data(), static_cast<int>(text.size()));
    while (again.next(line, length)) equal += last.compare(0, std::string::npos, line, static_cast<std::size_t>(length)) == 0;
    return equal == 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0 || size > 1 << 16) return 0;
    const std::size_t piece = 1 + data[0];
    const std::string input(reinterpret_cast<const char*>(data + 1), size - 1);
    const auto* text = input.data();
    const int length = static_cast<int>(input.size());
    const bool whole = input.find('\0') == std::string::npos && (input.empty() || input.back() == '\n');
    const bool plain = ventrel::testing::plainTextLog(input);
    if (qvpld_text_whole(text, length) != whole) __builtin_trap();
    for (const int width : {64, 32, 16, 8}) {
        QvpldTextWalk::narrowTo(width);
        QvpldTextWalk walk;
        for (std::size_t at = 0; at < input.size();) {
            at = std::min(input.size(), at + piece);
            walk.advance(text, static_cast<std::int64_t>(at));
        }
        if (walk.whole(length) != whole || walk.plain(length) != plain) __builtin_trap();
    }
    QvpldTextWalk::narrowTo(0);
    if (!whole) return 0;

    std::unique_ptr<char[]> filtered;
    int filteredLength = 0;
    if (qvpld_filter_text({}, text, length, filtered, filteredLength) != 0) return 0;
    const std::string download(filtered.get(), static_cast<std::size_t>(filteredLength));
    if (download != ventrel::testing::textLogByRule({}, input) || !qvpld_text_whole(download.data(), filteredLength)) __builtin_trap();
    if (!lastLineFindable(download)) return 0;

    static zerakapi::THalLogCustom log(nullptr);
    const zerakapi::THalLogDownload written{1, download.data(), filteredLength};
    std::remove(logFile().c_str());
    std::int32_t offset = -1;
    if (log.WriteToFile(logFile(), written, offset) != 0 || offset != 0) __builtin_trap();
    if (log.WriteToFile(logFile(), written, offset) != 0 || offset != filteredLength) __builtin_trap();
    if (slurp(logFile()) != download) __builtin_trap();
    std::remove(logFile().c_str());
    return 0;
}
