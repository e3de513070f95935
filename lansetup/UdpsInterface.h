// The automation interface of the LAN discovery and setup library Lorvik, for the programs that
// use it: the object "Lorvik.Udps", its members by DISPID and its events.
//
//     const auto udps = platform::CreateObject(lorvik::progIdUdps);
//     const auto sink = platform::makeObject<platform::EventSink>(lorvik::iidIUdpsEvents);
//     sink->on(lorvik::dispid::OnSearch, [&](auto) { ... read GetCount, GetDevice, IP ... });
//     platform::EventConnection events(udps.get(), lorvik::iidIUdpsEvents, sink->identity());
//     platform::Variant retVal[] = {std::int32_t{0}};                 // by reference
//     platform::invoke(*udps, lorvik::dispid::Search, DISPATCH_METHOD, retVal);  // 0, -1 or -2
//
// Every method answers through its RetVal: 0 done or handed to the engine, -1 refused by the
// engine (OnError fires before the call returns), -2 the object is busy with its own search or
// setup, -3 an index outside 0 .. GetCount-1. OnSearch and OnSetup fire 200 ms after the
// engine finished, on the thread that made the first object, from its message loop. At most
// five sinks connect. Header only: callers need not link the library.
#pragma once

#include <cstdint>

#include "platform/com/Guid.h"

namespace lorvik {

using platform::operator""_guid;

inline constexpr platform::CLSID clsidUdps = "{5DA238B7-400E-43ED-867B-6A7BFCE055CD}"_guid;
inline constexpr const char* progIdUdps = "Lorvik.Udps";
inline constexpr platform::IID iidIUdps = "{DAB1060A-F0FE-4321-A828-131BD8DB61DD}"_guid;
inline constexpr platform::IID iidIUdpsEvents = "{0ACBCCE9-ABB7-4A12-8A4E-AFB41DDA13BD}"_guid;
inline constexpr platform::Guid libidLorvik = "{E8BD08C4-317C-4B20-881B-1EF1FF3D2E28}"_guid;
// The type library (version 1.0) and the identities of its two enumerations.
inline constexpr unsigned short typeLibraryMajor = 1;
inline constexpr unsigned short typeLibraryMinor = 0;
inline constexpr platform::Guid guidUdpsErrorT = "{97213EF9-06B3-4F8D-841B-A16728B3F7E2}"_guid;
inline constexpr platform::Guid guidUdpsStatusT = "{7AC578FA-8B49-4875-A6F5-E2B4425729BA}"_guid;

namespace dispid {
// IUdps.
inline constexpr DISPID Search = 2;          // (out RetVal)
inline constexpr DISPID Setup = 4;           // (i, out RetVal): the cached properties to device i
inline constexpr DISPID SetDefault = 22;     // (i, out RetVal): device i back to its defaults
inline constexpr DISPID GetDevice = 19;      // (i, out RetVal): device i into the cached properties
inline constexpr DISPID GetLastError = 3;    // (out ASdkCode, out ASysCode, out ASdkDesc, out ASysDesc)
inline constexpr DISPID Firmware = 23;       // get
inline constexpr DISPID Name = 24;           // get, let
inline constexpr DISPID MAC = 25;            // get
inline constexpr DISPID Mask = 27;           // get, let
inline constexpr DISPID Gateway = 28;        // get, let
inline constexpr DISPID FilterIP = 29;       // get, let
inline constexpr DISPID FilterMask = 30;     // get, let
inline constexpr DISPID NvtEnable = 31;      // get, let
inline constexpr DISPID TcpSetupEnable = 32; // get, let
inline constexpr DISPID DhcpEnable = 34;     // get, let
inline constexpr DISPID DhcpSupport = 35;    // get
inline constexpr DISPID DevType = 36;        // get
inline constexpr DISPID DevTypeNum = 37;     // get
inline constexpr DISPID TeaEnable = 5;       // get, let
inline constexpr DISPID Port = 6;            // get, let
inline constexpr DISPID IP = 7;              // get, let
inline constexpr DISPID GetCount = 8;        // (out RetVal): the count, -2 while busy
inline constexpr DISPID GetStatus = 9;       // (out RetVal): UdpsStatusT

// IUdpsEvents.
inline constexpr DISPID OnSearch = 1;
inline constexpr DISPID OnSearching = 2;
inline constexpr DISPID OnSetupRunning = 3;
inline constexpr DISPID OnSetup = 4;
inline constexpr DISPID OnError = 5;  // (Code as UdpsErrorT)
}  // namespace dispid

enum UdpsErrorT : std::int32_t {
    UDPS_ERROR_SEARCH = 0,
    UDPS_ERROR_SETUP = 1,
};

enum UdpsStatusT : std::int32_t {
    UDPS_STATUS_READY = 0,
    UDPS_STATUS_SEARCH = 1,
    UDPS_STATUS_SETUP = 2,
};

}  // namespace lorvik
