// The overlap search of the device-log family: how much of a new download the end of a log file
// already holds, so that appending the rest repeats no line (QvPld.h).
//
// A device serves its whole log every time; after a download the file ends with the log's last
// line of that moment. The new text is walked line by line; the first line equal to the file's
// last line marks where the new part begins. Only the file's end is read (at most 10,239 bytes),
// and only of a regular file: a named pipe or a device counts as a file that cannot be opened.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "deviceaccess/QvPldEngine.h"
#include "platform/runtime/RegularFile.h"

namespace ventrel {
namespace {

constexpr long kScanBytes = QVPLD_LINE_SIZE - 1;

bool isLineEnd(char c) { return c == '\r' || c == '\n'; }

// The log file for reading, when it is a regular file: a named pipe would block the caller.
std::FILE* openLogFile(const char* fileName) {
    const int fd = platform::openRegularFile(fileName, O_RDONLY);
    if (fd < 0) return nullptr;
    std::FILE* file = ::fdopen(fd, "rb");
    if (file == nullptr) ::close(fd);
    return file;
}

class File {
public:
    explicit File(std::FILE* file) : file_(file) {}
    ~File() {
        if (file_ != nullptr) std::fclose(file_);
    }
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    std::FILE* get() const { return file_; }

private:
    std::FILE* file_;
};

// The file's last line without its line end, into `line` (QVPLD_LINE_SIZE bytes) with its
// `length`: every byte of it counts, a NUL too. 0; -1 when the file cannot be opened (error 6 in
// slot 0) or holds no line.
int lastLine(const char* fileName, char* line, std::size_t& length) {
    length = 0;
    File file(openLogFile(fileName));
    if (file.get() == nullptr) {
        qvpld_record_error(0, QV_ERR_FILE_OPEN);
        return -1;
    }
    if (std::fseek(file.get(), 0, SEEK_END) != 0) return -1;
    const long size = std::ftell(file.get());
    if (size <= 0) return -1;
    // The file's end, as far back as the scan below may reach: its last two bytes and the scan's
    // steps before them.
    char tail[kScanBytes + 2];
    const long from = size > kScanBytes + 2 ? size - (kScanBytes + 2) : 0;
    if (std::fseek(file.get(), from, SEEK_SET) != 0) return -1;
    const long read = static_cast<long>(std::fread(tail, 1, static_cast<std::size_t>(size - from), file.get()));
    if (read <= 0) return -1;
    // Back from the end: the last two bytes are the last line's own CR LF; from the third byte
    // before the end on, a CR or LF ends the scan. The line starts after it, or at the file's
    // start, or where the scan's steps ran out.
    long start = 0;
    for (long at = read - 3; at >= 0; --at) {
        start = at;
        if (isLineEnd(tail[at])) {
            start = at + 1;
            break;
        }
    }
    // The line runs to its LF (a line at most the area's size less one), which goes with the
    // other line-end bytes at its end (CR LF, LF, or none on a last line that has none).
    const long room = static_cast<long>(QVPLD_LINE_SIZE) - 1;
    long end = start;
    while (end < read && end - start < room && tail[end] != '\n') ++end;
    if (end < read && end - start < room) ++end;  // the LF itself
    while (end > start && isLineEnd(tail[end - 1])) --end;
    length = static_cast<std::size_t>(end - start);
    std::memcpy(line, tail + start, length);
    line[length] = '\0';
    return 0;
}

}  // namespace
}  // namespace ventrel

using namespace ventrel;

extern "C" int qvpld_duplicate_seek(const char* file_name, const char* last_line, const char* text, int length,
                                    int* offset) {
    if (offset != nullptr) *offset = 0;
    if (file_name == nullptr && last_line == nullptr) {
        errno = 0;
        qvpld_record_error(0, QV_ERR_UNKNOWN_VALUE);
        return -1;
    }
    if (offset == nullptr || (text == nullptr && length > 0) || length < 0) {
        errno = 0;
        qvpld_record_error(0, QV_ERR_POINTER_NULL);
        return -1;
    }
    std::unique_ptr<char[]> area;
    const char* wanted = last_line;
    // A line the caller gives is a C string; the file's has its length.
    std::size_t wantedLength = last_line != nullptr ? std::strlen(last_line) : 0;
    if (wanted == nullptr) {
        area.reset(new (std::nothrow) char[QVPLD_LINE_SIZE]);
        if (!area) {
            errno = ENOMEM;
            qvpld_record_error(0, QV_ERR_MEMORY);
            return -1;
        }
        if (lastLine(file_name, area.get(), wantedLength) != 0) return 0;
        wanted = area.get();
    }
    if (wantedLength == 0) return 0;
    // Lines of the new text, split at runs of CR and LF; each counts with the two bytes of its
    // CR LF.
    long long sum = 0;
    QvpldLines lines(text, length);
    const char* line;
    int lineLength;
    while (lines.next(line, lineLength)) {
        sum += static_cast<long long>(lineLength) + 2;
        if (static_cast<std::size_t>(lineLength) == wantedLength && std::memcmp(line, wanted, wantedLength) == 0) {
            *offset = static_cast<int>(sum < length ? sum : length);
            break;
        }
    }
    return 0;
}
