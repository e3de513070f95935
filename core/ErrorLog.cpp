// The error log writer (see ErrorLog.h).
#include "core/ErrorLog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "core/modINI.h"
#include "platform/text/CodePage.h"
#include "platform/win/MessageLoop.h"

namespace lantrix {
namespace {

constexpr std::string_view kRecuo = "        ";  // the eight blanks before each line of an entry
constexpr std::string_view kFimDeLinha = "\r\n";

void appendLine(std::string& entry, std::string_view indent, std::string_view text) {
    entry += indent;
    entry += text;
    entry += kFimDeLinha;
}

// The log's file opened for appending; `created` tells whether this open made it.
int openForAppending(const std::string& path, bool& created) {
    created = false;
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd >= 0 || errno != ENOENT) return fd;
    const int made = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (made >= 0 || errno != EEXIST) {
        created = made >= 0;
        return made;
    }
    return ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);  // made by another meanwhile
}

// One write of the whole entry to a file opened for appending: the kernel places it at the end
// in one piece. Short writes go on from where they stopped. A write that fails (a full disk)
// leaves the log as it was: a file this made goes again, and what the entry left in a file that
// was there is cut off, unless something else was appended meanwhile.
bool appendToFile(const std::string& path, const std::string& bytes) {
    bool created = false;
    const int fd = openForAppending(path, created);
    if (fd < 0) return false;
    struct stat before{};
    const bool sized = ::fstat(fd, &before) == 0;
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t count = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) break;
        written += static_cast<std::size_t>(count);
    }
    const bool whole = written == bytes.size();
    struct stat after{};
    if (!whole && sized && ::fstat(fd, &after) == 0 && after.st_size == before.st_size + static_cast<off_t>(written)) {
        if (created) ::unlink(path.c_str());
        else if (written > 0 && ::ftruncate(fd, before.st_size) == 0) ::fsync(fd);
    }
    const bool closed = ::close(fd) == 0;
    return closed && whole;
}

}  // namespace

std::string errorLogPath() { return programFilePath("Errors.log"); }

std::string errorLogEntry(std::string_view dateTime, std::string_view extraLine, std::string_view operationLine,
                          std::string_view numberLine, std::string_view descriptionLine) {
    std::string entry = "ERROR   (";
    entry += dateTime;
    entry += ')';
    entry += kFimDeLinha;
    appendLine(entry, kRecuo, extraLine);
    appendLine(entry, kRecuo, operationLine);
    appendLine(entry, kRecuo, numberLine);
    appendLine(entry, kRecuo, descriptionLine);
    entry += kFimDeLinha;
    return entry;
}

bool SaveSettingError(std::int16_t /*kind: the reporter's only kind of entry*/, std::string_view dateTime,
                      std::string_view extraLine, std::string_view operationLine, std::string_view numberLine,
                      std::string_view descriptionLine) {
    try {
        const std::string entry = errorLogEntry(dateTime, extraLine, operationLine, numberLine, descriptionLine);
        return appendToFile(errorLogPath(), platform::utf8ToAnsi(entry));
    } catch (...) {
        return false;
    }
}

void GravarLogDeErro(std::int16_t kind, std::string_view dateTime, std::string_view extraLine,
                     std::string_view operationLine, std::string_view numberLine, std::string_view descriptionLine) {
    try {
        DoEvents();
        SaveSettingError(kind, dateTime, extraLine, operationLine, numberLine, descriptionLine);
        DoEvents();
    } catch (...) {
        // Writing the log reports nothing.
    }
}

}  // namespace lantrix
