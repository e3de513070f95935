// The error log writer (see ErrorLog.h).
#include "core/ErrorLog.h"

#include <fcntl.h>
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

// One write of the whole entry to a file opened for appending: the kernel places it at the end
// in one piece. Short writes (a full disk) go on from where they stopped.
bool appendToFile(const std::string& path, const std::string& bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t count = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) break;
        written += static_cast<std::size_t>(count);
    }
    const bool closed = ::close(fd) == 0;
    return closed && written == bytes.size();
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
