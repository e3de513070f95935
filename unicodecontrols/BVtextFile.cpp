// The text box's files (BVtext.h): LoadFile fills the box from a text file, recognising its
// encoding by its byte-order mark or trying UTF-8 when there is none; SaveFile writes the box's
// text in the encoding the caller names. The encodings themselves are TextFileCodec.
//
// Safety: a file is read with 64-bit sizes up to a limit (loadFileLimit), only what was really
// read is decoded, and only regular files are opened (a pipe or device never blocks the box). A
// save goes to a temporary file beside the target that replaces it only when it is complete, so
// a failed save never loses the old file; an encoding SaveFile does not know is refused before
// any file is touched. A read-only file is refused, as the desktop refuses to open it for
// writing, and so is an existing file when the caller asked not to overwrite: that save only
// ever makes a new file, in one step that fails should a file of that name appear meanwhile.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/controls/EditControl.h"
#include "platform/runtime/AtomicFile.h"
#include "platform/text/CodePage.h"
#include "unicodecontrols/BVtext.h"
#include "unicodecontrols/BVtextFile.h"

namespace tessary {

namespace {

std::uint64_t& limitSetting() {
    static std::uint64_t limit = kDefaultLoadFileLimit;
    return limit;
}

// The whole of a regular file, at most `limit` bytes long; nullopt when it cannot be opened or
// is larger. A read that ends early keeps what was read.
std::optional<std::vector<std::uint8_t>> readWholeFile(const std::string& path, std::uint64_t limit) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return std::nullopt;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || static_cast<std::uint64_t>(info.st_size) > limit) {
        ::close(fd);
        return std::nullopt;
    }
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(info.st_size));
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t got = ::read(fd, bytes.data() + done, bytes.size() - done);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        done += static_cast<std::size_t>(got);
    }
    ::close(fd);
    bytes.resize(done);
    return bytes;
}

}  // namespace

std::uint64_t loadFileLimit() { return limitSetting(); }
void setLoadFileLimit(std::uint64_t bytes) { limitSetting() = bytes; }

bool BVtext::LoadFile(const std::u16string& Filename, std::int32_t IfNoByteOrderMark) {
    if (Filename.empty()) return false;
    const auto bytes = readWholeFile(platform::utf16ToUtf8(Filename), loadFileLimit());
    if (!bytes) return false;
    std::u16string text;
    if (!bytes->empty()) {
        const auto decoded = decodeTextFile(*bytes, IfNoByteOrderMark, converters_);
        if (!decoded) return false;  // the converter the file needs is missing
        bom_ = decoded->bom;
        text = decoded->text;
    }
    TextBuffer = text;
    if (EditWindow) send(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    return true;
}

bool BVtext::SaveFile(const std::u16string& Filename, std::int32_t ByteOrderMark, bool OverwriteExisting) {
    if (Filename.empty() || Length() == 0) return false;
    if (!isKnownEncoding(ByteOrderMark)) return false;
    const std::string path = platform::utf16ToUtf8(Filename);
    if (platform::isReadOnlyFile(path)) return false;
    const auto bytes = encodeTextFile(Text(), ByteOrderMark, converters_);
    if (!bytes) return false;
    const bool saved =
        OverwriteExisting ? platform::replaceFileContent(path, *bytes) : platform::createFileContent(path, *bytes);
    if (!saved) return false;
    bom_ = ByteOrderMark;
    return true;
}

}  // namespace tessary
