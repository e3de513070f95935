// The device-log wrapper with events (THalLog.h).
#include "deviceaccess/THalLog.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace zerakapi {
namespace {

// Every block starts with the serial number of the request its notice belongs to.
struct StatusBlock {
    std::uint64_t request;
    std::uint8_t status;
};

struct ErrorBlock {
    std::uint64_t request;
    qv_last_error error;
};

// The block of a download or piece notice: its header, then its bytes and a NUL.
struct BytesBlock {
    std::uint64_t request;
    std::int32_t csv;
    std::int32_t length;
    char* bytes() { return reinterpret_cast<char*>(this + 1); }
    const char* bytes() const { return reinterpret_cast<const char*>(this + 1); }
};

static_assert(offsetof(StatusBlock, request) == 0 && offsetof(ErrorBlock, request) == 0 &&
              offsetof(BytesBlock, request) == 0);

}  // namespace

SdkNotificationWindow& THalLog::notificationWindow() {
    static SdkNotificationWindow window("THalLogWndClass", Kinds, &THalLog::HandleSdkMessage);
    return window;
}

THalLog::THalLog(void* owner) : THalLogCustom(owner) { notificationWindow().attach(*this); }

THalLog::~THalLog() {
    // The worker first: no callback may run into this object once its parts start to go.
    Shutdown();
    notificationWindow().detach(*this);
}

// ---- worker thread: the module's callbacks become posted notices ----------------------------

void THalLog::postStatus(Notice kind, std::uint64_t request, std::uint8_t status) {
    auto* block = static_cast<StatusBlock*>(std::malloc(sizeof(StatusBlock)));
    if (block == nullptr) return;  // without memory the notice is lost; the status is right
    block->request = request;
    block->status = status;
    notificationWindow().post(*this, kind, block);
}

void THalLog::postError(Notice kind, std::uint64_t request, const qv_last_error& error) {
    auto* block = static_cast<ErrorBlock*>(std::malloc(sizeof(ErrorBlock)));
    if (block == nullptr) return;
    block->request = request;
    std::memcpy(&block->error, &error, sizeof error);
    notificationWindow().post(*this, kind, block);
}

// The bytes are copied: the engine's buffer is the worker's, and the next request reuses it.
void THalLog::postBytes(Notice kind, std::uint64_t request, std::int32_t csv, const char* data, int length) {
    if (length < 0 || (data == nullptr && length > 0)) length = 0;
    auto* block = static_cast<BytesBlock*>(std::malloc(sizeof(BytesBlock) + static_cast<std::size_t>(length) + 1));
    if (block == nullptr) return;
    block->request = request;
    block->csv = csv;
    block->length = length;
    if (length > 0) std::memcpy(block->bytes(), data, static_cast<std::size_t>(length));
    block->bytes()[length] = '\0';
    notificationWindow().post(*this, kind, block);
}

// Each reads the request's serial number while the status is not OPENED: once it is, the caller
// may make the next request.
void THalLog::DoConnected() {
    THalLogCustom::DoConnected();
    postStatus(Connected, Request.load(), Status.load());
}

void THalLog::DoConnectFailed(const qv_last_error& error) {
    const std::uint64_t request = Request.load();
    THalLogCustom::DoConnectFailed(error);
    postError(ConnectFailed, request, error);
}

void THalLog::DoPieceRead(const char* piece, int length) {
    THalLogCustom::DoPieceRead(piece, length);
    postBytes(PieceRead, Request.load(), RequestCsv.load(), piece, length);
}

// The status is back at OPENED before the event can run, so its handler may start the next
// request.
void THalLog::DoCsvRead(const char* data, int length) {
    const std::uint64_t request = Request.load();
    THalLogCustom::DoCsvRead(data, length);
    postBytes(Downloaded, request, 1, data, length);
}

void THalLog::DoBinRead(const char* data, int length) {
    const std::uint64_t request = Request.load();
    THalLogCustom::DoBinRead(data, length);
    postBytes(Downloaded, request, 0, data, length);
}

void THalLog::DoCsvFailed(const qv_last_error& error) {
    const std::uint64_t request = Request.load();
    THalLogCustom::DoCsvFailed(error);
    postError(CsvFailed, request, error);
}

void THalLog::DoBinFailed(const qv_last_error& error) {
    const std::uint64_t request = Request.load();
    THalLogCustom::DoBinFailed(error);
    postError(BinFailed, request, error);
}

void THalLog::DoDeleted() {
    const std::uint64_t request = Request.load();
    const std::uint8_t before = Status.load();
    THalLogCustom::DoDeleted();
    postStatus(Deleted, request, before);
}

void THalLog::DoAllDeleted() {
    const std::uint64_t request = Request.load();
    const std::uint8_t before = Status.load();
    THalLogCustom::DoAllDeleted();
    postStatus(Deleted, request, before);
}

void THalLog::DoDeleteFailed(const qv_last_error& error) {
    const std::uint64_t request = Request.load();
    THalLogCustom::DoDeleteFailed(error);
    postError(DeleteFailed, request, error);
}

void THalLog::DoDeleteAllFailed(const qv_last_error& error) {
    const std::uint64_t request = Request.load();
    THalLogCustom::DoDeleteAllFailed(error);
    postError(DeleteAllFailed, request, error);
}

// ---- the window's thread: notices become events ---------------------------------------------

void THalLog::HandleSdkMessage(TSdkObject* object, UINT message, const void* block) {
    auto& self = *static_cast<THalLog*>(object);
    if (block == nullptr) return;
    // A request made before a Close: the client has left it, and may have opened another device
    // since, so nothing of it is raised, whether or not a request has been made after the Close.
    const std::uint64_t request = noticeRequest(block);
    if (request <= self.closedRequest_) return;
    const auto kind = static_cast<Notice>(message - WM_USER);
    switch (kind) {
        case Connected:
            raiseEvent<THalLogStatusEventArgs>(self.OnConnected_, &self, static_cast<const StatusBlock*>(block)->status);
            break;
        case Deleted:
            raiseEvent<THalLogStatusEventArgs>(self.OnDeleted_, &self, static_cast<const StatusBlock*>(block)->status);
            break;
        case PieceRead:
        case Downloaded: {
            const auto* bytes = static_cast<const BytesBlock*>(block);
            raiseEvent<THalLogBufferEventArgs>(kind == PieceRead ? self.OnPieceRead_ : self.OnDownloaded_, &self,
                                               bytes->csv, bytes->bytes(), bytes->length, request);
            break;
        }
        case ConnectFailed:
        case CsvFailed:
        case BinFailed:
        case DeleteFailed:
        case DeleteAllFailed: {
            const HalLogErrorT code = kind == ConnectFailed ? HALLOG_ERROR_CONNECT
                                      : kind == CsvFailed   ? HALLOG_ERROR_GET_CSV
                                      : kind == BinFailed   ? HALLOG_ERROR_GET_BIN
                                      : kind == DeleteFailed ? HALLOG_ERROR_DELETE
                                                             : HALLOG_ERROR_DELETE_ALL;
            const qv_last_error& error = static_cast<const ErrorBlock*>(block)->error;
            raiseEvent<TSdkErrorEventArgs>(self.OnSdkError_, &self, code, error);
            break;
        }
        default:
            break;
    }
}

// ---- operations: events raised on the caller's thread ---------------------------------------

void THalLog::raiseError(HalLogErrorT code, bool global) {
    if (!OnSdkError_) return;
    qv_last_error record{};
    qvpld_error(global || Id < 1 ? 0 : Id, &record);
    raiseEvent<TSdkErrorEventArgs>(OnSdkError_, this, code, record);
}

std::int32_t THalLog::Open() {
    const std::int32_t result = THalLogCustom::Open();
    if (result == 0) raiseEvent<TSdkSimpleEventArgs>(OnOpened_, this);
    if (result == -1) raiseError(HALLOG_ERROR_OPEN, true);
    return result;
}

std::int32_t THalLog::Close() {
    const std::int32_t result = THalLogCustom::Close();
    if (result == 0) {
        closedRequest_ = request();
        raiseEvent<TSdkSimpleEventArgs>(OnClosed_, this);
    }
    if (result == -1) raiseError(HALLOG_ERROR_CLOSE, false);
    return result;
}

// OnStarted carries the status the request set: by the time the event runs, a quick device may
// already have answered and the status be OPENED again.
std::int32_t THalLog::GetLogFile() {
    const std::uint8_t started = Csv != 0 ? HALLOG_STATUS_GET_CSV : HALLOG_STATUS_GET_BIN;
    const std::int32_t result = THalLogCustom::GetLogFile();
    if (result == 0) raiseEvent<THalLogStatusEventArgs>(OnStarted_, this, started);
    return result;
}

std::int32_t THalLog::Delete() {
    const std::int32_t result = THalLogCustom::Delete();
    if (result == 0) raiseEvent<THalLogStatusEventArgs>(OnStarted_, this, std::uint8_t{HALLOG_STATUS_DELETE});
    return result;
}

std::int32_t THalLog::DeleteAll() {
    const std::int32_t result = THalLogCustom::DeleteAll();
    if (result == 0) raiseEvent<THalLogStatusEventArgs>(OnStarted_, this, std::uint8_t{HALLOG_STATUS_DELETE_ALL});
    return result;
}

std::int32_t THalLog::WriteToFile(const std::string& fileName, const THalLogDownload& download, std::int32_t& offset) {
    const std::int32_t result = THalLogCustom::WriteToFile(fileName, download, offset);
    if (result == -1) raiseError(HALLOG_ERROR_WRITE_TO_FILE, false);
    return result;
}

std::int32_t THalLog::ConvertBin2Csv(const char*& text, const THalLogDownload& download) {
    const std::int32_t result = THalLogCustom::ConvertBin2Csv(text, download);
    if (result == -1) raiseError(HALLOG_ERROR_CONV_BIN2CSV, false);
    return result;
}

}  // namespace zerakapi
