// Fuzz target for the check that a device's text log is whole: any bytes as the text a download
// brought. The text is whole exactly when it is empty or its last byte is LF: a last CR is a line
// cut before its LF. A whole text goes on as the engine hands it on (filtered, every line it keeps
// ending in CR LF) and is appended to a log file by the log object; the file then ends with the
// text's last line, so the same download written again adds nothing (where that line is one the
// overlap search can find again: no NUL, shorter than the part of the file it reads back, and no
// earlier line the same).
#include <unistd.h>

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

using namespace ventrel;

namespace {

// A log file of this process's own, removed before each input.
const std::string& logFile() {
    static const std::string name =
        (std::filesystem::temp_directory_path() / ("fuzz_qvpld_text_whole-" + std::to_string(::getpid()) + ".csv")).string();
    return name;
}

std::string slurp(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Whether the overlap search can find the text's last line again at the file's end: it reads
// back one line of at most QVPLD_LINE_SIZE - 1 bytes, its CR LF included, as a C string, and
// takes the first line of the text equal to it.
bool lastLineFindable(const std::string& text) {
    const char* line;
    int length;
    std::string last;
    QvpldLines lines(text.data(), static_cast<int>(text.size()));
    while (lines.next(line, length)) last.assign(line, static_cast<std::size_t>(length));
    if (last.empty() || last.find('\0') != std::string::npos || last.size() + 2 > QVPLD_LINE_SIZE - 1) return false;
    int equal = 0;
    QvpldLines again(text.data(), static_cast<int>(text.size()));
    while (again.next(line, length)) equal += last.compare(0, std::string::npos, line, static_cast<std::size_t>(length)) == 0;
    return equal == 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 1 << 16) return 0;
    const auto* text = reinterpret_cast<const char*>(data);
    const int length = static_cast<int>(size);
    const bool whole = qvpld_text_whole(text, length);
    if (whole != (size == 0 || text[size - 1] == '\n')) __builtin_trap();
    if (!whole) return 0;

    std::unique_ptr<char[]> filtered;
    int filteredLength = 0;
    if (qvpld_filter_text({}, text, length, filtered, filteredLength) != 0) return 0;
    const std::string download(filtered.get(), static_cast<std::size_t>(filteredLength));
    if (!qvpld_text_whole(download.data(), filteredLength)) __builtin_trap();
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
