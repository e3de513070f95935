// The automation object "Ventrel.HalLog" (HalLog.h).
#include "deviceaccess/HalLog.h"

#include <algorithm>
#include <cstdio>
#include <optional>

#include "deviceaccess/QvPldRecords.h"
#include "deviceaccess/VentrelTypeLibrary.h"
#include "platform/runtime/OleDate.h"
#include "platform/text/CodePage.h"

namespace ventrel {
namespace {

namespace dispid = hallog_dispid;
using zerakapi::makeHandler;

constexpr int kMaxNumbers = 100;

// "yyyy/mm/dd" and "hh:mm:ss" (the seconds may be left out) as an OLE date; nothing when the
// texts are no date and time. A text with a NUL in it is none, whatever comes before the NUL.
std::optional<double> dateOf(const std::string& date, const std::string& time) {
    if (date.find('\0') != std::string::npos || time.find('\0') != std::string::npos) return std::nullopt;
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    char end = 0;
    if (std::sscanf(date.c_str(), "%4d/%2d/%2d%c", &year, &month, &day, &end) != 3) return std::nullopt;
    const int fields = std::sscanf(time.c_str(), "%2d:%2d:%2d%c", &hour, &minute, &second, &end);
    if (fields != 2 && fields != 3) return std::nullopt;
    if (fields == 2) second = 0;
    if (year < 100 || month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 23 || minute < 0 ||
        minute > 59 || second < 0 || second > 59)
        return std::nullopt;
    return platform::DateSerial(year, month, day) + platform::TimeSerial(hour, minute, second);
}

}  // namespace

THalLogImpl::THalLogImpl(platform::ComModule* module)
    : moduleLock_(module != nullptr ? std::make_unique<platform::ComModule::Lock>(*module) : nullptr),
      log_(std::make_unique<zerakapi::THalLog>(this)) {
    log_->SetOnOpened(makeHandler(this, &THalLogImpl::HandleOpened));
    log_->SetOnClosed(makeHandler(this, &THalLogImpl::HandleClosed));
    log_->SetOnStarted(makeHandler(this, &THalLogImpl::HandleStarted));
    log_->SetOnConnected(makeHandler(this, &THalLogImpl::HandleConnected));
    log_->SetOnPieceRead(makeHandler(this, &THalLogImpl::HandlePieceRead));
    log_->SetOnDownloaded(makeHandler(this, &THalLogImpl::HandleDownloaded));
    log_->SetOnDeleted(makeHandler(this, &THalLogImpl::HandleDeleted));
    log_->SetOnSdkError(makeHandler(this, &THalLogImpl::HandleSdkError));
}

// The wrapper goes first (its delegates point here), then the sinks with the event source.
THalLogImpl::~THalLogImpl() { log_.reset(); }

const platform::DispatchTable<THalLogImpl>& THalLogImpl::dispatchTable() {
    static const auto table =
        platform::DispatchTable<THalLogImpl>("IHalLog", &typeLibrary)
            .method("Open", dispid::Open, &THalLogImpl::Open).params({{"RetVal"}})
            .method("Close", dispid::Close, &THalLogImpl::Close).params({{"RetVal"}})
            .method("Delete", dispid::Delete, &THalLogImpl::Delete).params({{"RetVal"}})
            .method("DeleteAll", dispid::DeleteAll, &THalLogImpl::DeleteAll).params({{"RetVal"}})
            .method("GetLogFile", dispid::GetLogFile, &THalLogImpl::GetLogFile).params({{"RetVal"}})
            .method("GetLastError", dispid::GetLastError, &THalLogImpl::GetLastError)
            .params({{"ASdkCode"}, {"ASysCode"}, {"ASdkDesc"}, {"ASysDesc"}, {"AGlobal"}})
            .method("GetStatus", dispid::GetStatus, &THalLogImpl::GetStatus).params({{"RetVal", "HalLogStatusT"}})
            .property("IP", dispid::IP, &THalLogImpl::IP, &THalLogImpl::setIP)
            .property("Port", dispid::Port, &THalLogImpl::Port, &THalLogImpl::setPort)
            .property("Csv", dispid::Csv, &THalLogImpl::Csv, &THalLogImpl::setCsv)
            .property("Username", dispid::Username, &THalLogImpl::Username, &THalLogImpl::setUsername)
            .property("Password", dispid::Password, &THalLogImpl::Password, &THalLogImpl::setPassword)
            .property("RecGroup", dispid::RecGroup, &THalLogImpl::RecGroup, &THalLogImpl::setRecGroup)
            .as("HalLogGroupT")
            .property("RecType", dispid::RecType, &THalLogImpl::RecType, &THalLogImpl::setRecType)
            .as("HalLogTypeT")
            .method("WriteToFile", dispid::WriteToFile, &THalLogImpl::WriteToFile)
            .params({{"AName"}, {"ASeek"}, {"RetVal"}})
            .method("ReadLnArray", dispid::ReadLnArray, &THalLogImpl::ReadLnArray).params({{"RetVal"}})
            .method("ConvertBin2Csv", dispid::ConvertBin2Csv, &THalLogImpl::ConvertBin2Csv).params({{"RetVal"}})
            .method("ResetLn", dispid::ResetLn, &THalLogImpl::ResetLn)
            .method("ReadLn", dispid::ReadLn, &THalLogImpl::ReadLn).params({{"AData"}, {"RetVal"}})
            .method("ReadLnStr", dispid::ReadLnStr, &THalLogImpl::ReadLnStr).params({{"RetVal"}})
            .method("ReadRecArray", dispid::ReadRecArray, &THalLogImpl::ReadRecArray)
            .params({{"ATime", "Date"}, {"AType", "HalLogRecTypeT"}, {"AGroup", "HalLogRecGroupT"}, {"RetVal"}})
            .method("LoadFromCsvFile", dispid::LoadFromCsvFile, &THalLogImpl::LoadFromCsvFile).params({{"AName"}, {"RetVal"}})
            .method("LoadFromBinFile", dispid::LoadFromBinFile, &THalLogImpl::LoadFromBinFile).params({{"AName"}, {"RetVal"}});
    return table;
}

// ---- properties and members ----------------------------------------------------------------

std::string THalLogImpl::IP() const { return platform::ansiToUtf8(log_->IP); }
void THalLogImpl::setIP(const std::string& value) { log_->IP = platform::utf8ToAnsi(value); }
std::string THalLogImpl::Username() const { return platform::ansiToUtf8(log_->Username); }
void THalLogImpl::setUsername(const std::string& value) { log_->Username = platform::utf8ToAnsi(value); }
std::string THalLogImpl::Password() const { return platform::ansiToUtf8(log_->Password); }
void THalLogImpl::setPassword(const std::string& value) { log_->Password = platform::utf8ToAnsi(value); }

void THalLogImpl::GetLastError(std::int32_t& ASdkCode, std::int32_t& ASysCode, std::string& ASdkDesc,
                               std::string& ASysDesc, std::int32_t AGlobal) {
    zerakapi::TSdkError error;
    log_->GetLastError(error, AGlobal);
    ASdkCode = error.SdkCode;
    ASysCode = error.SysCode;
    ASdkDesc = platform::ansiToUtf8(error.SdkDesc);
    ASysDesc = platform::ansiToUtf8(error.SysDesc);
}

// A download request that was made starts without a download: a device that fails it, or another
// device opened since, must never have the download before it appended to its file as its own;
// nor may the download of an earlier request whose notice had not been handled yet fill it later.
// A request refused changes nothing.
void THalLogImpl::forgetDownload(std::uint64_t request) {
    downloadRequest_ = request;
    lastCsv_ = 0;
    lastDownload_.reset();
    if (linesOfDownload_) walk(nullptr, -1, false);
}

void THalLogImpl::WriteToFile(const std::string& AName, std::int32_t& ASeek, std::int32_t& RetVal) {
    zerakapi::THalLogDownload download;
    if (lastDownload_) download = {lastCsv_, lastDownload_->data(), static_cast<std::int32_t>(lastDownload_->size())};
    RetVal = log_->WriteToFile(AName, download, ASeek);
}

void THalLogImpl::walk(const char* text, std::int32_t length, bool ofDownload,
                       std::shared_ptr<const std::vector<char>> owner) {
    linesOfDownload_ = ofDownload;
    lineOwner_ = std::move(owner);
    lineText_ = text;
    lineLength_ = length;
    lineStart_ = lineNext_ = 0;
}

void THalLogImpl::ConvertBin2Csv(std::int32_t& RetVal) {
    zerakapi::THalLogDownload download;
    if (lastDownload_) download = {lastCsv_, lastDownload_->data(), static_cast<std::int32_t>(lastDownload_->size())};
    const char* text = nullptr;
    RetVal = log_->ConvertBin2Csv(text, download);
    walk(text, RetVal, true);
}

// A file's lines are the script's own: the next download request leaves them.
void THalLogImpl::LoadFromCsvFile(const std::string& AName, std::int32_t& RetVal) {
    const char* text = nullptr;
    RetVal = log_->LoadFromCsvFile(text, AName);
    walk(text, RetVal, false);
}

void THalLogImpl::LoadFromBinFile(const std::string& AName, std::int32_t& RetVal) {
    const char* text = nullptr;
    RetVal = log_->LoadFromBinFile(text, AName);
    walk(text, RetVal, false);
}

// ---- the line readers ----------------------------------------------------------------------

bool THalLogImpl::takeLine(std::string& line) {
    line.clear();
    if (lineText_ == nullptr || lineLength_ < 0) return false;
    for (;;) {
        const std::int32_t length = zerakapi::THalLogCustom::NextLine(lineNext_, lineText_, lineLength_);
        if (length < 0) return false;  // a last line without a line end is no line
        if (length == 0) {
            lineStart_ = lineNext_;
            continue;
        }
        line.assign(lineText_ + lineStart_, static_cast<std::size_t>(length));
        lineStart_ = lineNext_;
        return true;
    }
}

void THalLogImpl::ReadLn(platform::Variant& AData, std::int32_t& RetVal) {
    std::string line;
    takeLine(line);
    AData = platform::ByteArray{0, std::vector<std::uint8_t>(line.begin(), line.end())};
    RetVal = static_cast<std::int32_t>(line.size());
}

void THalLogImpl::ReadLnArray(platform::Variant& RetVal) {
    std::int32_t length = 0;
    ReadLn(RetVal, length);
}

void THalLogImpl::ReadLnStr(std::string& RetVal) {
    std::string line;
    takeLine(line);
    RetVal = platform::ansiToUtf8(line);
}

void THalLogImpl::ReadRecArray(platform::Variant& ATime, std::int32_t& AType, std::int32_t& AGroup,
                               platform::Variant& RetVal) {
    std::string line;
    RetVal = platform::Variant();
    if (!takeLine(line)) return;
    std::string date, time;
    int type = 0, group = 0;
    std::int32_t numbers[kMaxNumbers];
    const int count = ParseCsvLine(line.data(), static_cast<int>(line.size()), date, time, type, group, numbers, kMaxNumbers);
    if (count < 1) return;
    const std::optional<double> when = dateOf(date, time);
    ATime = platform::Variant::date(when ? *when : platform::Now());
    AType = type;
    AGroup = group;
    // An array of Longs, as the interface describes it (a caller's VarType sees VT_ARRAY | VT_I4).
    RetVal = platform::LongArray{0, std::vector<std::int32_t>(numbers, numbers + count)};
}

// ---- events --------------------------------------------------------------------------------

// A sink may release the object inside its event: the object lives until the event is over.
void THalLogImpl::fire(DISPID event, std::int32_t first) {
    const platform::Ref<THalLogImpl> keepAlive(this);
    raiseEvent(event, first);
}

void THalLogImpl::fire(DISPID event, std::int32_t first, std::int32_t second) {
    const platform::Ref<THalLogImpl> keepAlive(this);
    raiseEvent(event, first, second);
}

void THalLogImpl::HandleOpened(zerakapi::TSdkSimpleEventArgs*) {
    fire(dispid::OnStatus, HALLOG_STATUS_EVENT_OPEN, log_->status());
}
void THalLogImpl::HandleClosed(zerakapi::TSdkSimpleEventArgs*) {
    fire(dispid::OnStatus, HALLOG_STATUS_EVENT_CLOSE, log_->status());
}
// The status a request set, or had when its connection was made, comes with its event: by the
// time the event runs, a quick device may have answered and the status be OPENED again. A
// download request's START comes only when the request was made, inside GetLogFile and before
// its download can arrive: the download before it goes then, before any sink hears of the request.
void THalLogImpl::HandleStarted(zerakapi::THalLogStatusEventArgs* args) {
    if (args->Status == HALLOG_STATUS_GET_CSV || args->Status == HALLOG_STATUS_GET_BIN)
        forgetDownload(log_->request());
    fire(dispid::OnStatus, HALLOG_STATUS_EVENT_START, args->Status);
}
void THalLogImpl::HandleConnected(zerakapi::THalLogStatusEventArgs* args) {
    fire(dispid::OnStatus, HALLOG_STATUS_EVENT_CONNECT, args->Status);
}
void THalLogImpl::HandlePieceRead(zerakapi::THalLogBufferEventArgs* args) { fire(dispid::OnRead, args->Length); }

// Only the latest GetLogFile's download becomes the last download; an earlier one's event, which
// came late, is still raised, unless a Close came between (THalLog drops it then).
void THalLogImpl::HandleDownloaded(zerakapi::THalLogBufferEventArgs* args) {
    if (args->Request == downloadRequest_) {
        const char* data = args->Data;
        const auto copy = std::make_shared<std::vector<char>>(data, data + std::max(args->Length, 0));
        lastCsv_ = args->Csv;
        lastDownload_ = copy;
        if (args->Csv != 0) walk(copy->data(), static_cast<std::int32_t>(copy->size()), true, copy);
    }
    fire(dispid::OnDownload, args->Csv, args->Length);
}

void THalLogImpl::HandleDeleted(zerakapi::THalLogStatusEventArgs* args) {
    fire(dispid::OnDelete, args->Status == HALLOG_STATUS_DELETE_ALL ? 1 : 0);
}

void THalLogImpl::HandleSdkError(zerakapi::TSdkErrorEventArgs* args) { fire(dispid::OnError, args->Code); }

}  // namespace ventrel
