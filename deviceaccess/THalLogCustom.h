// The device-log wrapper of the vendor's class library: one qvpld_ module (QvPld.h) as an object.
//
// THalLogCustom keeps the device settings (IP, Port, Username, Password, the record filter
// RecType and RecGroup, and Csv: download the text log or the binary one), the module id and a
// status, and runs the operations: Open and Close, the requests GetLogFile, Delete and DeleteAll
// (one at a time: each needs the status OPENED, and the module's callbacks set it back), writing
// a download to a log file without repeating its lines, converting binary data and files to CSV,
// and loading log files. The first instance of the process starts the qvpld_ family, the last one
// ends it. THalLog (THalLog.h) adds the events.
//
// Results: 0 done or handed to the engine; -1 refused by the engine (or a conversion or overlap
// search that failed); -2 not allowed in the present status; -3 memory lacking; -4 a file that
// cannot be opened; -5 a read or write that failed. Use an object from one thread; the callback
// operations (Do...) run on the module's worker thread and touch only the status.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "deviceaccess/HalLogInterface.h"
#include "deviceaccess/QvPld.h"
#include "deviceaccess/WrapperLink.h"
#include "deviceaccess/common/SdkObject.h"

namespace zerakapi {

// The enumerations of the type information are the wrapper's too.
using namespace ventrel::hallog_enums;

// A download as the operations that use it see it: text (Csv 1) or binary records (Csv 0).
struct THalLogDownload {
    std::int32_t Csv = 0;
    const char* Data = nullptr;
    std::int32_t Length = 0;
};

class THalLogCustom : public TSdkObject {
public:
    explicit THalLogCustom(void* owner);
    virtual ~THalLogCustom();
    THalLogCustom(const THalLogCustom&) = delete;
    THalLogCustom& operator=(const THalLogCustom&) = delete;

    // ---- callback operations, on the module's worker thread ----
    virtual void DoConnected();
    virtual void DoConnectFailed(const qv_last_error& error);
    virtual void DoCsvRead(const char* data, int length);
    virtual void DoCsvFailed(const qv_last_error& error);
    virtual void DoBinRead(const char* data, int length);
    virtual void DoBinFailed(const qv_last_error& error);
    virtual void DoPieceRead(const char* piece, int length);
    virtual void DoDeleted();
    virtual void DoDeleteFailed(const qv_last_error& error);
    virtual void DoAllDeleted();
    virtual void DoDeleteAllFailed(const qv_last_error& error);

    // ---- operations ----
    virtual std::int32_t Open();
    virtual std::int32_t Close();
    virtual std::int32_t GetLogFile();
    virtual std::int32_t Delete();
    virtual std::int32_t DeleteAll();
    // Appends the part of the download that the file does not end with yet (a binary download
    // converted to CSV first); `offset` where that part began in the text. An append that fails
    // for any cause (a full disk, the process's file-size limit, an I/O error) returns -5 and
    // leaves the file as it was.
    virtual std::int32_t WriteToFile(const std::string& fileName, const THalLogDownload& download, std::int32_t& offset);
    // The download's CSV in CsvBuffer, handed out in `text`; the CSV length.
    virtual std::int32_t ConvertBin2Csv(const char*& text, const THalLogDownload& download);
    // The file's bytes in CsvBuffer, handed out in every case; the file's length.
    std::int32_t LoadFromCsvFile(const char*& text, const std::string& fileName);
    // The CSV of a file of binary records in CsvBuffer, handed out in every case; the CSV length.
    std::int32_t LoadFromBinFile(const char*& text, const std::string& fileName);
    // Slot 0's record (`global` nonzero: where opening failures go) or the module's.
    void GetLastError(TSdkError& error, std::int32_t global) const;

    // The line step of the line readers: from `cursor` to the next CR or LF within `length`.
    // -6 when the text ends first (the cursor stays); 0 when a CR or LF is right at the cursor
    // (the cursor passes it); otherwise the cursor moves onto the line end and the result is the
    // line's length.
    static std::int32_t NextLine(std::int32_t& cursor, const char* text, std::int32_t length);

    // The settings, read by Open (and Csv by GetLogFile).
    std::string IP = "192.168.1.99";
    std::int32_t Port = 80;
    std::int32_t Csv = 0;
    std::string Username;
    std::string Password;
    std::uint8_t RecGroup = HALLOG_GROUP_ALL;
    std::uint8_t RecType = HALLOG_TYPE_ALL;

    std::int32_t id() const { return Id; }
    HalLogStatusT status() const { return static_cast<HalLogStatusT>(Status.load()); }
    // The serial number of the latest request (GetLogFile, Delete or DeleteAll) handed to the
    // engine; 0 before the first.
    std::uint64_t request() const { return Request.load(); }

    // The family's instance count (for tests).
    static int instances();

protected:
    // Stops the module for good: closes it (twice when the first close fails) and cuts the
    // engine's callbacks off from this object. Derived classes call it first in their
    // destructors, so no callback runs into a half-destroyed object.
    void Shutdown();

    std::int32_t Id = -1;
    std::atomic<std::uint8_t> Status{HALLOG_STATUS_CLOSED};
    // The Csv setting of the request under way, taken when it was made: the worker reads this,
    // never the setting the caller's thread may be changing meanwhile.
    std::atomic<std::int32_t> RequestCsv{0};
    // Counts the requests; set before the status leaves OPENED, so the worker, reading it before
    // it sets the status back, always reads the serial number of the request it serves.
    std::atomic<std::uint64_t> Request{0};
    std::vector<char> CsvBuffer = std::vector<char>(1, '\0');

private:
    using Link = WrapperLink<THalLogCustom>;
    struct Callbacks;
    // Binary records to CSV in `out` (sized for the worst case): under the open module's filter,
    // or the object's own RecType and RecGroup while no module is open. -1 malformed, -3 memory.
    std::int32_t convert(const char* data, std::int32_t length, std::vector<char>& out, std::int32_t& textLength) const;
    static bool resize(std::vector<char>& buffer, std::size_t size);
    // Makes a request of the open module with `ask`, the object in `status` while it runs.
    std::int32_t startRequest(std::uint8_t status, int (*ask)(int));

    Link* link_;  // what the engine's callbacks reach this object through
};

}  // namespace zerakapi
