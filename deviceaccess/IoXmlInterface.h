// The automation interface of Ventrel's XML object "Ventrel.IoXml": its identities, its members
// by DISPID, its events and the enumerations of its type information (the item record
// XmlSensorT and its enumerations are in XmlSensorTypes.h).
//
//     const auto xml = platform::CreateObject(ventrel::progIdIoXml);
//     const auto sink = platform::makeObject<platform::EventSink>(ventrel::iidIIoXmlEvents);
//     sink->on(ventrel::ioxml_dispid::OnValuesXml, [&](auto args) { ... GetValuesSensor ... });
//     platform::EventConnection events(xml.get(), ventrel::iidIIoXmlEvents, sink->identity());
//     platform::letProperty(*xml, ventrel::ioxml_dispid::IP, std::string("192.168.1.99"));
//     platform::Variant retVal[] = {std::int32_t{0}};
//     platform::invoke(*xml, ventrel::ioxml_dispid::Open, DISPATCH_METHOD, retVal);  // 0, -1, -2, -3
//
// Methods answer through RetVal: 0 done or handed to the engine, -1 refused by the engine (its
// reason in GetLastError), -2 not allowed in the present status (or a lookup of old firmware that
// could not start), -3 Open's wait gave up or an item index outside the items. The outcome of a
// request arrives later as an event, on the thread that made the first XML object, from its
// message loop. At most five sinks connect. Header only: callers need not link the library.
#pragma once

#include <cstdint>

#include "platform/com/Guid.h"

namespace ventrel {

using platform::operator""_guid;

inline constexpr platform::CLSID clsidIoXml = "{A24090D2-7FC4-43CC-BD5B-3180D4D52843}"_guid;
inline constexpr const char* progIdIoXml = "Ventrel.IoXml";
inline constexpr platform::IID iidIIoXml = "{35CFADB1-8B33-4FC1-8294-5A56FB638233}"_guid;
inline constexpr platform::IID iidIIoXmlEvents = "{6C116A25-2C31-4665-BD99-8C8742607A05}"_guid;

namespace ioxml_dispid {
// IIoXml.
inline constexpr DISPID Open = 1;                // (out RetVal)
inline constexpr DISPID Close = 2;               // (out RetVal)
inline constexpr DISPID GetValuesXml = 3;        // (out RetVal)
inline constexpr DISPID GetSetupXml = 4;         // (out RetVal)
inline constexpr DISPID SetOutput = 5;           // (AId, AValue, out RetVal)
inline constexpr DISPID SetRange = 6;            // (AId, AMin, AMax, out RetVal)
inline constexpr DISPID SetSensName = 7;         // (AId, AName, out RetVal)
inline constexpr DISPID GetValuesSensor = 8;     // (i, out AName, out ADevName, out AIP, out AMAC, out ASensor, out RetVal)
inline constexpr DISPID GetLastError = 9;        // (out ASdkCode, out ASysCode, out ASdkDesc, out ASysDesc, AGlobal)
inline constexpr DISPID IsBinaryInput = 10;      // (AType, out RetVal)
inline constexpr DISPID IsBinaryOutput = 11;     // (AType, out RetVal)
inline constexpr DISPID IsAnalogInput = 12;      // (AType, out RetVal)
inline constexpr DISPID SetCalib = 13;           // (AId, ACalib, out RetVal)
inline constexpr DISPID IP = 14;                 // get, let
inline constexpr DISPID XmlSensorEnumToStr = 15; // (ASensor, AField, out RetVal)
inline constexpr DISPID GetSensor = 16;          // (i, out AName, out ADevName, out AIP, out AMAC, out ASensor, ASetup, out RetVal)
inline constexpr DISPID GetSetupCount = 17;      // (out RetVal)
inline constexpr DISPID Port = 18;               // get, let
inline constexpr DISPID Username = 19;           // get, let
inline constexpr DISPID Password = 20;           // get, let
inline constexpr DISPID OldVerSupport = 21;      // get, let
inline constexpr DISPID GetValuesCount = 22;     // (out RetVal)
inline constexpr DISPID GetSetupSensor = 23;     // as GetValuesSensor
inline constexpr DISPID GetCount = 24;           // (ASetup, out RetVal)
inline constexpr DISPID GetStatus = 26;          // (out RetVal as IoXmlStatusT)

// IIoXmlEvents.
inline constexpr DISPID OnStatus = 1;     // (AStatusEvent as IoXmlStatusEventT, AStatus as IoXmlStatusT)
inline constexpr DISPID OnValuesXml = 3;  // (ACount): the items of the values document
inline constexpr DISPID OnSetupXml = 4;   // (AStatus, ACount): the request or change that ended, the setup's items
inline constexpr DISPID OnError = 6;      // (ACode as IoXmlErrorT)
}  // namespace ioxml_dispid

// The enumerations (an inline namespace, so a wrapper can take them all with one using).
inline namespace ioxml_enums {

enum IoXmlStatusT : std::int32_t {
    IOXML_STATUS_CLOSED = 0,
    IOXML_STATUS_OPENED = 1,
    IOXML_STATUS_GET_VALUES_XML = 2,
    IOXML_STATUS_GET_SETUP_XML = 3,
    IOXML_STATUS_SET_SETUP_XML = 4,
    IOXML_STATUS_SET_OUTPUT = 5,
    IOXML_STATUS_SET_RANGE = 6,
    IOXML_STATUS_SET_NAME = 7,
    IOXML_STATUS_SET_CALIB = 8,
};

enum IoXmlErrorT : std::int32_t {
    IOXML_ERROR_OPEN = 0,
    IOXML_ERROR_CLOSE = 1,
    IOXML_ERROR_GET_VALUES_XML = 2,
    IOXML_ERROR_GET_SETUP_XML = 3,
    IOXML_ERROR_SET_SETUP_XML = 4,
    IOXML_ERROR_SET_OUTPUT = 5,
    IOXML_ERROR_SET_RANGE = 6,
    IOXML_ERROR_SET_NAME = 7,
    IOXML_ERROR_SET_CALIB = 8,
};

enum IoXmlStatusEventT : std::int32_t {
    IOXML_STATUS_EVENT_OPEN = 0,
    IOXML_STATUS_EVENT_CLOSE = 1,
    IOXML_STATUS_EVENT_START = 2,
    IOXML_STATUS_EVENT_CONNECT = 3,
};

}  // namespace ioxml_enums
}  // namespace ventrel
