// The automation object "Ventrel.HalLog" (coclass HalLog, interface IHalLog, events
// IHalLogEvents; HalLogInterface.h lists its members): a device's log for programs that call
// the library late-bound.
//
// It owns one THalLog and forwards its members to it; texts cross in the program's UTF-8 and are
// kept in the 8-bit code page, except file names, which are the platform's own (UTF-8) and are
// used as given. The THalLog events become IHalLogEvents events on at most five
// sinks, in connection order. The object keeps its own copy of the last download, so the line
// readers (ReadLn, ReadLnArray, ReadLnStr, ReadRecArray) walk text that belongs to it: the last
// text download, or the CSV of the last conversion or load. The last download, and the lines of it
// or of its conversion, belong to the latest GetLogFile that was made: each one empties them
// (before its START event) and only its own download fills them again (an earlier request's, whose
// event comes late, does not), so after a request that failed WriteToFile appends nothing and
// ConvertBin2Csv converts nothing (both as for an empty download). A GetLogFile refused (-2)
// changes nothing, Close keeps them, and the lines of a file the script loaded stay until it
// converts or loads again or a text download arrives. Nothing of a request made before a Close is
// raised after it (THalLog.h), so its download never becomes the last download. A sink may
// release the object inside an event.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "deviceaccess/HalLogInterface.h"
#include "deviceaccess/THalLog.h"
#include "platform/com/ComModule.h"
#include "platform/com/ConnectionPoint.h"
#include "platform/com/DispatchTable.h"

namespace ventrel {

class IHalLog : public platform::IDispatch {
public:
    static constexpr platform::IID iid = iidIHalLog;
    using Base = platform::IDispatch;

protected:
    ~IHalLog() = default;
};

class THalLogImpl final
    : public platform::DispatchObject<THalLogImpl, IHalLog, platform::EventSource<iidIHalLogEvents, 5>> {
public:
    // `module`: the library module the object keeps loaded (none in tests that use the class directly).
    explicit THalLogImpl(platform::ComModule* module = nullptr);
    ~THalLogImpl() override;

    static const platform::DispatchTable<THalLogImpl>& dispatchTable();

    void Open(std::int32_t& RetVal) { RetVal = log_->Open(); }
    void Close(std::int32_t& RetVal) { RetVal = log_->Close(); }
    void Delete(std::int32_t& RetVal) { RetVal = log_->Delete(); }
    void DeleteAll(std::int32_t& RetVal) { RetVal = log_->DeleteAll(); }
    void GetLogFile(std::int32_t& RetVal) { RetVal = log_->GetLogFile(); }
    void GetLastError(std::int32_t& ASdkCode, std::int32_t& ASysCode, std::string& ASdkDesc, std::string& ASysDesc,
                      std::int32_t AGlobal);
    void GetStatus(std::int32_t& RetVal) { RetVal = log_->status(); }

    std::string IP() const;
    void setIP(const std::string& value);
    std::int32_t Port() const { return log_->Port; }
    void setPort(std::int32_t value) { log_->Port = value; }
    std::int32_t Csv() const { return log_->Csv; }
    void setCsv(std::int32_t value) { log_->Csv = value; }
    std::string Username() const;
    void setUsername(const std::string& value);
    std::string Password() const;
    void setPassword(const std::string& value);
    std::int32_t RecGroup() const { return log_->RecGroup; }
    void setRecGroup(std::int32_t value) { log_->RecGroup = static_cast<std::uint8_t>(value); }
    std::int32_t RecType() const { return log_->RecType; }
    void setRecType(std::int32_t value) { log_->RecType = static_cast<std::uint8_t>(value); }

    void WriteToFile(const std::string& AName, std::int32_t& ASeek, std::int32_t& RetVal);
    void ConvertBin2Csv(std::int32_t& RetVal);
    void LoadFromCsvFile(const std::string& AName, std::int32_t& RetVal);
    void LoadFromBinFile(const std::string& AName, std::int32_t& RetVal);

    void ResetLn() { lineStart_ = lineNext_ = 0; }
    void ReadLn(platform::Variant& AData, std::int32_t& RetVal);
    void ReadLnArray(platform::Variant& RetVal);
    void ReadLnStr(std::string& RetVal);
    void ReadRecArray(platform::Variant& ATime, std::int32_t& AType, std::int32_t& AGroup, platform::Variant& RetVal);

    // The wrapper, for tests.
    zerakapi::THalLog& wrapper() { return *log_; }

private:
    // The next line of the line text (its bytes without the line end); false at the end. The
    // line is used up.
    bool takeLine(std::string& line);
    // The line text becomes `text` (or no lines when `length` is negative), read from its start;
    // `ofDownload`: it is the last download or its conversion; `owner` holds it when the object's
    // own copy of a download is walked.
    void walk(const char* text, std::int32_t length, bool ofDownload,
              std::shared_ptr<const std::vector<char>> owner = nullptr);
    // The download request `request` was made: no last download, and no lines of one.
    void forgetDownload(std::uint64_t request);

    void fire(DISPID event, std::int32_t first);
    void fire(DISPID event, std::int32_t first, std::int32_t second);
    void HandleOpened(zerakapi::TSdkSimpleEventArgs*);
    void HandleClosed(zerakapi::TSdkSimpleEventArgs*);
    void HandleStarted(zerakapi::THalLogStatusEventArgs* args);
    void HandleConnected(zerakapi::THalLogStatusEventArgs* args);
    void HandlePieceRead(zerakapi::THalLogBufferEventArgs* args);
    void HandleDownloaded(zerakapi::THalLogBufferEventArgs* args);
    void HandleDeleted(zerakapi::THalLogStatusEventArgs* args);
    void HandleSdkError(zerakapi::TSdkErrorEventArgs* args);

    std::unique_ptr<platform::ComModule::Lock> moduleLock_;
    std::uint64_t downloadRequest_ = 0;  // the latest GetLogFile made (THalLogCustom::request)
    std::int32_t lastCsv_ = 0;
    std::shared_ptr<const std::vector<char>> lastDownload_;  // the object's copy of the last download
    std::shared_ptr<const std::vector<char>> lineOwner_;     // keeps a downloaded line text alive
    bool linesOfDownload_ = false;  // the lines walk the last download or its conversion
    const char* lineText_ = nullptr;
    std::int32_t lineLength_ = -1;
    std::int32_t lineStart_ = 0;
    std::int32_t lineNext_ = 0;
    std::unique_ptr<zerakapi::THalLog> log_;
};

}  // namespace ventrel
