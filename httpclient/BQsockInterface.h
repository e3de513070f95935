// The automation interface of the HTTP transfer library Nerith, for the programs that use it.
//
// A caller creates the object by name, hands over its callback object and calls one of the
// three request methods late-bound:
//
//     const auto http = platform::CreateObject(nerith::progIdBQsock);
//     platform::setProperty(*http, nerith::dispid::Callback, platform::Variant(myCallback));
//     platform::letProperty(*http, nerith::dispid::iIndex, 0);
//     const std::string xml =
//         platform::callMethod(*http, nerith::dispid::Download, {url, 80, 3000}).toString();
//
// The callback object answers the _BQsockEvents interface id (a platform::EventSink made with
// nerith::iidBQsockEvents does) and takes ErrorR, Downloaded and PostResponse by DISPID. The
// object holds a reference to it, so an owner that holds the object and is itself the callback
// sets Callback to Nothing when it closes. Header only: callers need not link the library.
#pragma once

#include <cstdint>

#include "platform/com/Guid.h"

namespace nerith {

using platform::operator""_guid;

inline constexpr platform::CLSID clsidBQsock = "{5388D9AA-4EC8-4BC8-AA04-8E0A141169E6}"_guid;
inline constexpr const char* progIdBQsock = "Nerith.BQsock";
inline constexpr platform::IID iidBQsock = "{EFB3DAA9-AA94-4645-9A4E-DA3BBC36133F}"_guid;
inline constexpr platform::IID iidBQsockEvents = "{2851D9AD-95B4-4D04-B055-341CE3F5C122}"_guid;
inline constexpr platform::Guid libidNerith = "{2E14B3C3-4326-4ADC-96A8-2A1D82D48940}"_guid;

namespace dispid {
// _BQsock, in slot order.
inline constexpr DISPID Callback = 0x68030000;       // property set by reference / get: the callback object
inline constexpr DISPID iIndex = 0x68030001;         // property let / get: Long, echoed in the callbacks
inline constexpr DISPID State = 0x68030002;          // property get: BQSState
inline constexpr DISPID StartDownload = 0x60030003;  // (URL, Port, TimeOut, SaveToString, SaveToFile, ID, [FilePath])
inline constexpr DISPID Download = 0x60030004;       // (URL, Port, TimeOut) -> the body text
inline constexpr DISPID SendPost = 0x60030005;       // (URL, Port, TimeOut, SaveToString, SaveToFile, sData, ID, [FilePath])

// _BQsockEvents.
inline constexpr DISPID ErrorR = 0x60030000;        // (iError, POST, ID, Index, [sDescription])
inline constexpr DISPID Downloaded = 0x60030001;    // (sData, sFilePath, sSize, sSizeUnit, sTransferRate, lElapsedTime, ID, Index)
inline constexpr DISPID PostResponse = 0x60030002;  // the same arguments as Downloaded
}  // namespace dispid

// The State property.
enum BQSState : std::int32_t {
    CLOSED = 0,
    OPENED = 1,
};

// The codes ErrorR reports. A transport error reports 3 followed by the Windows sockets number
// (10061, connection refused, gives 310061) with a six-line description.
namespace errorcode {
inline constexpr std::int32_t SetUp = 1001;
inline constexpr std::int32_t Connect = 1002;
inline constexpr std::int32_t ResetTransfer = 1003;
inline constexpr std::int32_t CloseSocket = 1004;
inline constexpr std::int32_t CloseIfOpen = 1005;
inline constexpr std::int32_t ServerClose = 1006;
inline constexpr std::int32_t SendRequest = 1007;
inline constexpr std::int32_t DataArrival = 1008;  // also: the answer's head never ended
inline constexpr std::int32_t DecodeBody = 1009;  // kept for the list: the body is decoded as it arrives (1008)
inline constexpr std::int32_t TimeOutHandler = 1010;
inline constexpr std::int32_t WriteFile = 1011;
inline constexpr std::int32_t TransportErrorHandler = 1012;
inline constexpr std::int32_t BuildPost = 1013;
inline constexpr std::int32_t EncodePost = 1014;
inline constexpr std::int32_t StartDownload = 2001;
inline constexpr std::int32_t BadUrl = 2002;  // not "http://" (any letter case), or control characters in it
inline constexpr std::int32_t NotFound = 2003;  // status 404, or SendPost failed
inline constexpr std::int32_t TimeOut = 4001;
inline constexpr std::int32_t TransportBase = 3;  // "3" & number
}  // namespace errorcode

}  // namespace nerith
