// The automation interface of Ventrel's device-log object "Ventrel.HalLog": its identities, its
// members by DISPID, its events and the enumerations of its type information.
//
//     const auto log = platform::CreateObject(ventrel::progIdHalLog);
//     const auto sink = platform::makeObject<platform::EventSink>(ventrel::iidIHalLogEvents);
//     sink->on(ventrel::hallog_dispid::OnDownload, [&](auto args) { ... ReadLn ... });
//     platform::EventConnection events(log.get(), ventrel::iidIHalLogEvents, sink->identity());
//     platform::letProperty(*log, ventrel::hallog_dispid::IP, std::string("192.168.1.99"));
//     platform::Variant retVal[] = {std::int32_t{0}};
//     platform::invoke(*log, ventrel::hallog_dispid::Open, DISPATCH_METHOD, retVal);  // 0, -1, -2
//
// Methods answer through RetVal: 0 done or handed to the engine, -1 refused by the engine, -2 not
// allowed in the present status, -3 memory lacking, -4 a file that cannot be opened, -5 a read or
// write that failed (the conversions and loads answer a length instead of 0). The outcome of a
// request arrives later as an event, on the thread that made the first device-log object, from
// its message loop. At most five sinks connect. Header only: callers need not link the library.
#pragma once

#include <cstdint>

#include "platform/com/Guid.h"

namespace ventrel {

using platform::operator""_guid;

inline constexpr platform::CLSID clsidHalLog = "{34994B15-652D-4E09-972B-E28EAD97E3F9}"_guid;
inline constexpr const char* progIdHalLog = "Ventrel.HalLog";
inline constexpr platform::IID iidIHalLog = "{2C99EA40-97F9-4AB9-999C-872367F02FCC}"_guid;
inline constexpr platform::IID iidIHalLogEvents = "{6AB6A3EF-C56A-4C4C-B19F-CB4DB13E2552}"_guid;

namespace hallog_dispid {
// IHalLog.
inline constexpr DISPID Open = 1;             // (out RetVal)
inline constexpr DISPID Close = 2;            // (out RetVal)
inline constexpr DISPID Delete = 3;           // (out RetVal)
inline constexpr DISPID DeleteAll = 4;        // (out RetVal)
inline constexpr DISPID GetLogFile = 5;       // (out RetVal): the text log when Csv is nonzero
inline constexpr DISPID GetLastError = 6;     // (out ASdkCode, out ASysCode, out ASdkDesc, out ASysDesc, AGlobal)
inline constexpr DISPID GetStatus = 7;        // (out RetVal as HalLogStatusT)
inline constexpr DISPID IP = 8;               // get, let
inline constexpr DISPID Port = 9;             // get, let
inline constexpr DISPID Csv = 10;             // get, let
inline constexpr DISPID Username = 11;        // get, let
inline constexpr DISPID Password = 12;        // get, let
inline constexpr DISPID RecGroup = 13;        // get, let (HalLogGroupT)
inline constexpr DISPID RecType = 14;         // get, let (HalLogTypeT)
inline constexpr DISPID WriteToFile = 15;     // (AName, out ASeek, out RetVal)
inline constexpr DISPID ReadLnArray = 16;     // (out RetVal): the next line as bytes
inline constexpr DISPID ConvertBin2Csv = 17;  // (out RetVal): the CSV length
inline constexpr DISPID ResetLn = 18;         // (): the lines start again
inline constexpr DISPID ReadLn = 19;          // (out AData, out RetVal): the line's bytes and length
inline constexpr DISPID ReadLnStr = 20;       // (out RetVal): the next line as a string
inline constexpr DISPID ReadRecArray = 21;    // (out ATime, out AType, out AGroup, out RetVal)
inline constexpr DISPID LoadFromCsvFile = 22; // (AName, out RetVal)
inline constexpr DISPID LoadFromBinFile = 23; // (AName, out RetVal)

// IHalLogEvents.
inline constexpr DISPID OnStatus = 1;    // (AStatusEvent as HalLogStatusEventT, AStatus as HalLogStatusT)
inline constexpr DISPID OnRead = 2;      // (ASize): a piece of the answer arrived
inline constexpr DISPID OnDownload = 3;  // (ACsv, ACount): 1 text, 0 binary; its length in bytes
inline constexpr DISPID OnDelete = 4;    // (AAll): 1 after a delete-all
inline constexpr DISPID OnError = 5;     // (ACode as HalLogErrorT)
}  // namespace hallog_dispid

// The enumerations (an inline namespace, so a wrapper can take them all with one using).
inline namespace hallog_enums {

enum HalLogGroupT : std::int32_t {
    HALLOG_GROUP_ALL = 0,
    HALLOG_GROUP_SENSORS = 1,
    HALLOG_GROUP_BINARIES = 2,
    HALLOG_GROUP_INPUTS = 3,
    HALLOG_GROUP_OUTPUTS = 4,
};

enum HalLogTypeT : std::int32_t { HALLOG_TYPE_ALL = 0, HALLOG_TYPE_NORMAL = 1, HALLOG_TYPE_ALARM = 2 };

enum HalLogStatusEventT : std::int32_t {
    HALLOG_STATUS_EVENT_OPEN = 0,
    HALLOG_STATUS_EVENT_CLOSE = 1,
    HALLOG_STATUS_EVENT_START = 2,
    HALLOG_STATUS_EVENT_CONNECT = 3,
};

enum HalLogStatusT : std::int32_t {
    HALLOG_STATUS_CLOSED = 0,
    HALLOG_STATUS_OPENED = 1,
    HALLOG_STATUS_GET_CSV = 2,
    HALLOG_STATUS_GET_BIN = 3,
    HALLOG_STATUS_DELETE = 4,
    HALLOG_STATUS_DELETE_ALL = 5,
};

enum HalLogErrorT : std::int32_t {
    HALLOG_ERROR_OPEN = 0,
    HALLOG_ERROR_CLOSE = 1,
    HALLOG_ERROR_GET_CSV = 2,
    HALLOG_ERROR_GET_BIN = 3,
    HALLOG_ERROR_WRITE_TO_FILE = 4,
    HALLOG_ERROR_DELETE = 5,
    HALLOG_ERROR_DELETE_ALL = 6,
    HALLOG_ERROR_CONNECT = 7,
    HALLOG_ERROR_CONV_BIN2CSV = 8,
};

enum HalLogRecTypeT : std::int32_t { HALLOG_REC_TYPE_NORMAL = 0, HALLOG_REC_TYPE_ALARM = 1 };

enum HalLogRecGroupT : std::int32_t {
    HALLOG_REC_GROUP_SENSOR = 0,
    HALLOG_REC_GROUP_INPUT = 1,
    HALLOG_REC_GROUP_OUTPUT = 2,
};

}  // namespace hallog_enums
}  // namespace ventrel
