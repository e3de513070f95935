// The device-log wrapper (THalLogCustom.h).
#include "deviceaccess/THalLogCustom.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>

#include "deviceaccess/QvPldRecords.h"
#include "platform/runtime/AtomicFile.h"
#include "platform/runtime/RegularFile.h"

namespace zerakapi {
namespace {

// The first instance starts the engine, the last ends it.
WrapperFamily& family() {
    static WrapperFamily instance(&qvpld_init, &qvpld_uninit);
    return instance;
}

// The whole of a regular file in one buffer (NUL-terminated); its length, or -4 / -5 / -3 as the
// operations answer. A named pipe or a device is refused like a file that cannot be opened, so a
// load never waits for a writer that may never come.
std::int32_t readWholeFile(const std::string& name, std::vector<char>& bytes) {
    const int fd = platform::openRegularFile(name, O_RDONLY);
    if (fd < 0) return -4;
    std::int32_t result = 0;
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        result = -5;
    } else if (info.st_size > INT_MAX - 1) {
        result = -3;
    } else {
        const auto size = static_cast<std::size_t>(info.st_size);
        try {
            bytes.assign(size + 1, '\0');
        } catch (const std::bad_alloc&) {
            result = -3;
        }
        for (std::size_t done = 0; result == 0 && done < size;) {
            const ssize_t got = ::read(fd, bytes.data() + done, size - done);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) result = -5;  // the file shrank or could not be read
            else done += static_cast<std::size_t>(got);
        }
        if (result == 0) result = static_cast<std::int32_t>(size);
    }
    ::close(fd);
    return result;
}

// Appends `length` bytes to a regular file, creating it when missing; a failed append (a full
// disk, the process's file-size limit, an I/O error) leaves the file as it was (cut back to its
// old length, or removed when this append created it). 0, -4, -5. A named pipe or a device is
// refused (-4) rather than written into or waited on, and so is a file marked read-only, which
// root could open for writing.
std::int32_t appendToFile(const std::string& name, const char* text, std::size_t length) {
    if (platform::isReadOnlyFile(name)) return -4;
    // Past the file-size limit a write fails with EFBIG instead of ending the process half-way.
    platform::ignoreFileSizeLimitSignal();
    bool created = false;
    int fd = platform::openRegularFile(name, O_WRONLY | O_APPEND);
    if (fd < 0 && errno == ENOENT) {
        fd = platform::openRegularFile(name, O_WRONLY | O_APPEND | O_CREAT | O_EXCL);
        created = fd >= 0;
    }
    if (fd < 0) return -4;
    struct stat before {};
    if (::fstat(fd, &before) != 0) {
        ::close(fd);
        return -4;
    }
    bool written = true;
    for (std::size_t done = 0; done < length;) {
        const ssize_t now = ::write(fd, text + done, length - done);
        if (now < 0 && errno == EINTR) continue;
        if (now <= 0) {
            written = false;
            break;
        }
        done += static_cast<std::size_t>(now);
    }
    // A full disk may only show when the data is pushed out.
    if (written && ::fsync(fd) != 0 && errno != EINVAL) written = false;
    if (!written) {
        if (created) ::unlink(name.c_str());
        else if (::ftruncate(fd, before.st_size) == 0) ::fsync(fd);
    }
    ::close(fd);
    return written ? 0 : -5;
}

}  // namespace

// The engine's callbacks, through the object's link (WrapperLink.h).
struct THalLogCustom::Callbacks {
    static void with(void* user, auto call) { Link::with(user, call); }

    static void connect(int, void* user) {
        with(user, [](THalLogCustom& log) { log.DoConnected(); });
    }
    static void connectError(int, void* user, qv_last_error* error) {
        with(user, [error](THalLogCustom& log) { log.DoConnectFailed(*error); });
    }
    static void read(int, void* user, char* piece, int length) {
        with(user, [=](THalLogCustom& log) { log.DoPieceRead(piece, length); });
    }
    static void csv(int, void* user, char* text, int length) {
        with(user, [=](THalLogCustom& log) { log.DoCsvRead(text, length); });
    }
    static void bin(int, void* user, char* data, int length) {
        with(user, [=](THalLogCustom& log) { log.DoBinRead(data, length); });
    }
    static void del(int, void* user) {
        with(user, [](THalLogCustom& log) { log.DoDeleted(); });
    }
    static void delall(int, void* user) {
        with(user, [](THalLogCustom& log) { log.DoAllDeleted(); });
    }
    static void csvError(int, void* user, qv_last_error* error) {
        with(user, [error](THalLogCustom& log) { log.DoCsvFailed(*error); });
    }
    static void binError(int, void* user, qv_last_error* error) {
        with(user, [error](THalLogCustom& log) { log.DoBinFailed(*error); });
    }
    static void delError(int, void* user, qv_last_error* error) {
        with(user, [error](THalLogCustom& log) { log.DoDeleteFailed(*error); });
    }
    static void delallError(int, void* user, qv_last_error* error) {
        with(user, [error](THalLogCustom& log) { log.DoDeleteAllFailed(*error); });
    }
};

THalLogCustom::THalLogCustom(void* owner) : TSdkObject(owner), link_(new Link(this)) {
    family().enter();
}

THalLogCustom::~THalLogCustom() {
    Shutdown();
    family().leave();
}

int THalLogCustom::instances() { return family().instances(); }

void THalLogCustom::Shutdown() {
    if (link_ == nullptr) return;
    bool stopped = true;
    if (THalLogCustom::Close() != 0 && Id != -1) {
        stopped = qvpld_close(Id) == 0;
        Id = -1;
        Status = HALLOG_STATUS_CLOSED;
    }
    link_->cut();  // a callback running now ends first
    // A worker that would not end may still reach the link: it is left to it.
    if (stopped) delete link_;
    link_ = nullptr;
}

// ---- callback operations -------------------------------------------------------------------

void THalLogCustom::DoConnected() {}
void THalLogCustom::DoConnectFailed(const qv_last_error&) { Status = HALLOG_STATUS_OPENED; }
void THalLogCustom::DoCsvRead(const char*, int) { Status = HALLOG_STATUS_OPENED; }
void THalLogCustom::DoCsvFailed(const qv_last_error&) { Status = HALLOG_STATUS_OPENED; }
void THalLogCustom::DoBinRead(const char*, int) { Status = HALLOG_STATUS_OPENED; }
void THalLogCustom::DoBinFailed(const qv_last_error&) { Status = HALLOG_STATUS_OPENED; }
void THalLogCustom::DoPieceRead(const char*, int) {}
void THalLogCustom::DoDeleted() { Status = HALLOG_STATUS_OPENED; }
void THalLogCustom::DoDeleteFailed(const qv_last_error&) { Status = HALLOG_STATUS_OPENED; }
void THalLogCustom::DoAllDeleted() { Status = HALLOG_STATUS_OPENED; }
void THalLogCustom::DoDeleteAllFailed(const qv_last_error&) { Status = HALLOG_STATUS_OPENED; }

// ---- operations ----------------------------------------------------------------------------

std::int32_t THalLogCustom::Open() {
    if (Status != HALLOG_STATUS_CLOSED || link_ == nullptr) return -2;
    qvpld_settings settings;
    qvpld_clr_settings_struct(&settings);
    settings.ip = IP.c_str();
    settings.port = Port;
    // Both always given: every request of the module carries an authorization line, also for
    // empty texts.
    settings.user = Username.c_str();
    settings.password = Password.c_str();
    settings.rec_type = static_cast<std::int8_t>(RecType);
    settings.rec_group = static_cast<std::int8_t>(RecGroup);
    settings.user_data = link_;
    settings.callbacks = {&Callbacks::connect,  &Callbacks::connectError, &Callbacks::read,
                          &Callbacks::csv,      &Callbacks::bin,          &Callbacks::del,
                          &Callbacks::delall,   &Callbacks::csvError,     &Callbacks::binError,
                          &Callbacks::delError, &Callbacks::delallError};
    Id = qvpld_open(&settings);
    if (Id != -1) Status = HALLOG_STATUS_OPENED;
    return Id >= 1 ? 0 : -1;
}

std::int32_t THalLogCustom::Close() {
    if (Status == HALLOG_STATUS_CLOSED) return -2;
    const int result = qvpld_close(Id);
    if (result != -1) {
        Id = -1;
        Status = HALLOG_STATUS_CLOSED;
    }
    return result;
}

// The serial number and the status go first: the request's callback, which may come at once, reads
// the one and sets the other back. A request the engine refuses (its module no longer runs) brings
// no callback, so the object is OPENED again at once rather than waiting for an answer for ever.
std::int32_t THalLogCustom::startRequest(std::uint8_t status, int (*ask)(int)) {
    if (Status != HALLOG_STATUS_OPENED) return -2;
    ++Request;
    Status = status;
    const std::int32_t result = ask(Id);
    if (result == -1) Status = HALLOG_STATUS_OPENED;
    return result;
}

std::int32_t THalLogCustom::GetLogFile() {
    if (Status != HALLOG_STATUS_OPENED) return -2;
    const bool text = Csv != 0;
    RequestCsv = text ? 1 : 0;
    return text ? startRequest(HALLOG_STATUS_GET_CSV, qvpld_get_spilog_csv)
                : startRequest(HALLOG_STATUS_GET_BIN, qvpld_get_spilog_bin);
}

std::int32_t THalLogCustom::Delete() { return startRequest(HALLOG_STATUS_DELETE, qvpld_get_spilog_del); }

std::int32_t THalLogCustom::DeleteAll() { return startRequest(HALLOG_STATUS_DELETE_ALL, qvpld_get_spilog_delall); }

bool THalLogCustom::resize(std::vector<char>& buffer, std::size_t size) {
    try {
        buffer.assign(size, '\0');
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

std::int32_t THalLogCustom::convert(const char* data, std::int32_t length, std::vector<char>& out,
                                    std::int32_t& textLength) const {
    textLength = 0;
    const std::int64_t area = ventrel::qvpld_csv_area(length);
    if (length < 0 || area > INT_MAX) return -3;
    if (!resize(out, static_cast<std::size_t>(area))) return -3;
    int size = static_cast<int>(out.size());
    const auto* bytes = reinterpret_cast<const unsigned char*>(data);
    int result;
    if (Id >= 1) {
        result = qvpld_bin2csv(Id, bytes, length, out.data(), &size);
    } else {
        // No module: the object's own filter, as the next Open would give the module.
        const ventrel::QvpldFilter filter{static_cast<std::int8_t>(RecType), static_cast<std::int8_t>(RecGroup)};
        result = ventrel::qvpld_convert(filter, bytes, length, out.data(), size);
    }
    textLength = size;
    return result == 0 ? 0 : -1;
}

std::int32_t THalLogCustom::WriteToFile(const std::string& fileName, const THalLogDownload& download,
                                        std::int32_t& offset) {
    offset = 0;
    std::vector<char> work;
    const char* text = download.Data;
    std::int32_t length = download.Data != nullptr ? download.Length : 0;
    if (download.Csv == 0) {
        if (const std::int32_t result = convert(download.Data, length, work, length); result != 0) return result;
        text = work.data();
    }
    int seek = 0;
    if (qvpld_duplicate_seek(fileName.c_str(), nullptr, text, length, &seek) != 0) return -1;
    offset = seek;
    if (seek < length) return appendToFile(fileName, text + seek, static_cast<std::size_t>(length - seek));
    return 0;
}

std::int32_t THalLogCustom::ConvertBin2Csv(const char*& text, const THalLogDownload& download) {
    std::vector<char> converted;
    std::int32_t length = 0;
    const std::int32_t result = convert(download.Data, download.Data != nullptr ? download.Length : 0, converted, length);
    if (result != -3) CsvBuffer = std::move(converted);
    text = CsvBuffer.data();
    return result == 0 ? length : result;
}

std::int32_t THalLogCustom::LoadFromCsvFile(const char*& text, const std::string& fileName) {
    std::vector<char> bytes;
    const std::int32_t result = readWholeFile(fileName, bytes);
    if (result >= 0) CsvBuffer = std::move(bytes);
    text = CsvBuffer.data();
    return result;
}

std::int32_t THalLogCustom::LoadFromBinFile(const char*& text, const std::string& fileName) {
    std::vector<char> bytes;
    std::int32_t result = readWholeFile(fileName, bytes);
    if (result >= 0) {
        std::vector<char> converted;
        std::int32_t length = 0;
        result = convert(bytes.data(), result, converted, length);
        if (result != -3) CsvBuffer = std::move(converted);
        if (result == 0) result = length;
    }
    text = CsvBuffer.data();
    return result;
}

void THalLogCustom::GetLastError(TSdkError& error, std::int32_t global) const {
    qv_last_error record{};
    // Without an open module its own record is slot 0's, where opening failures go.
    qvpld_error(global != 0 || Id < 1 ? 0 : Id, &record);
    error.assign(record);
}

std::int32_t THalLogCustom::NextLine(std::int32_t& cursor, const char* text, std::int32_t length) {
    if (text == nullptr || cursor < 0) return -6;
    for (std::int32_t at = cursor; at < length; ++at) {
        if (text[at] != '\r' && text[at] != '\n') continue;
        if (at == cursor) {
            ++cursor;
            return 0;
        }
        const std::int32_t lineLength = at - cursor;
        cursor = at;
        return lineLength;
    }
    return -6;
}

}  // namespace zerakapi
