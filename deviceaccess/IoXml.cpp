// The automation object "Ventrel.IoXml" (IoXml.h).
#include "deviceaccess/IoXml.h"

#include "deviceaccess/VentrelTypeLibrary.h"
#include "deviceaccess/XmlSensorDisplay.h"
#include "platform/text/CodePage.h"

namespace ventrel {
namespace {

namespace dispid = ioxml_dispid;
using ::zerakapi::makeHandler;

// The items of the document an event brought; -1 when it brought none, as CountItems tells.
template <class Buffer>
std::int32_t itemsOf(const Buffer& buffer) {
    // The test on record runs before the reader is built, so TValuesXml is never set on a buffer
    // without a document. -1 also keeps a missing document apart from a count of 0.
    return buffer.record != nullptr ? ::zerakapi::TValuesXml<Buffer>(buffer).ItemCount() : -1;
}

}  // namespace

// Members are initialised in the order the class declares them: the module lock is taken before
// the wrapper exists and, in reverse, released after the wrapper is gone. Without a module the
// lock pointer stays null.
TIoXmlImpl::TIoXmlImpl(platform::ComModule* module)
    : moduleLock_(module != nullptr ? std::make_unique<platform::ComModule::Lock>(*module) : nullptr),
      xml_(std::make_unique<::zerakapi::TIoXml>(this)) {
    // The eight engine events end in four automation events: opened, closed, started and connected
    // become OnStatus, the two setup events OnSetupXml, and the others OnValuesXml and OnError.
    xml_->SetOnOpened(makeHandler(this, &TIoXmlImpl::HandleOpened));
    xml_->SetOnClosed(makeHandler(this, &TIoXmlImpl::HandleClosed));
    xml_->SetOnStarted(makeHandler(this, &TIoXmlImpl::HandleStarted));
    xml_->SetOnConnected(makeHandler(this, &TIoXmlImpl::HandleConnected));
    xml_->SetOnValuesRead(makeHandler(this, &TIoXmlImpl::HandleValuesRead));
    xml_->SetOnSetupRead(makeHandler(this, &TIoXmlImpl::HandleSetupRead));
    xml_->SetOnSetupSent(makeHandler(this, &TIoXmlImpl::HandleSetupSent));
    xml_->SetOnSdkError(makeHandler(this, &TIoXmlImpl::HandleSdkError));
}

// The wrapper goes first (its delegates point here), then the sinks with the event source.
TIoXmlImpl::~TIoXmlImpl() { xml_.reset(); }

// Ties each name and DISPID to a member function for late-bound calls. The names given to params()
// stand in the order of the C++ parameters, so a changed signature in IoXml.h needs its entry here
// changed with it.
const platform::DispatchTable<TIoXmlImpl>& TIoXmlImpl::dispatchTable() {
    using platform::ParamNote;
    // Names and the types a signature cannot say (enumerations, the item record, the out texts).
    const std::vector<ParamNote> sensorParams = {{"i"},
                                                 {"AName", "String"},
                                                 {"ADevName", "String"},
                                                 {"AIP", "String"},
                                                 {"AMAC", "String"},
                                                 {"ASensor", "XmlSensorT"}};
    // The six shared parameters grow into two lists. This one has eight, for GetSensor, where
    // ASetup stands between ASensor and RetVal; withRetVal has seven, for GetValuesSensor and
    // GetSetupSensor, which fix that choice at 0 and 1.
    auto withSetup = sensorParams;
    withSetup.push_back({"ASetup"});
    withSetup.push_back({"RetVal"});
    auto withRetVal = sensorParams;
    withRetVal.push_back({"RetVal"});
    // Built by the first call and kept as a function static, so the reference returned stays valid
    // for later callers.
    static const auto table =
        platform::DispatchTable<TIoXmlImpl>("IIoXml", &typeLibrary)
            .method("Open", dispid::Open, &TIoXmlImpl::Open).params({{"RetVal"}})
            .method("Close", dispid::Close, &TIoXmlImpl::Close).params({{"RetVal"}})
            .method("GetValuesXml", dispid::GetValuesXml, &TIoXmlImpl::GetValuesXml).params({{"RetVal"}})
            .method("GetSetupXml", dispid::GetSetupXml, &TIoXmlImpl::GetSetupXml).params({{"RetVal"}})
            .method("SetOutput", dispid::SetOutput, &TIoXmlImpl::SetOutput).params({{"AId"}, {"AValue"}, {"RetVal"}})
            .method("SetRange", dispid::SetRange, &TIoXmlImpl::SetRange).params({{"AId"}, {"AMin"}, {"AMax"}, {"RetVal"}})
            .method("SetSensName", dispid::SetSensName, &TIoXmlImpl::SetSensName).params({{"AId"}, {"AName"}, {"RetVal"}})
            .method("GetLastError", dispid::GetLastError, &TIoXmlImpl::GetLastError)
            .params({{"ASdkCode"}, {"ASysCode"}, {"ASdkDesc"}, {"ASysDesc"}, {"AGlobal"}})
            .method("IsBinaryInput", dispid::IsBinaryInput, &TIoXmlImpl::IsBinaryInput)
            .params({{"AType", "XmlSensorTypeT"}, {"RetVal"}})
            .method("IsBinaryOutput", dispid::IsBinaryOutput, &TIoXmlImpl::IsBinaryOutput)
            .params({{"AType", "XmlSensorTypeT"}, {"RetVal"}})
            .method("IsAnalogInput", dispid::IsAnalogInput, &TIoXmlImpl::IsAnalogInput)
            .params({{"AType", "XmlSensorTypeT"}, {"RetVal"}})
            .property("IP", dispid::IP, &TIoXmlImpl::IP, &TIoXmlImpl::setIP)
            .property("Port", dispid::Port, &TIoXmlImpl::Port, &TIoXmlImpl::setPort)
            .property("Username", dispid::Username, &TIoXmlImpl::Username, &TIoXmlImpl::setUsername)
            .property("Password", dispid::Password, &TIoXmlImpl::Password, &TIoXmlImpl::setPassword)
            .property("OldVerSupport", dispid::OldVerSupport, &TIoXmlImpl::OldVerSupport, &TIoXmlImpl::setOldVerSupport)
            .method("GetValuesCount", dispid::GetValuesCount, &TIoXmlImpl::GetValuesCount).params({{"RetVal"}})
            .method("GetValuesSensor", dispid::GetValuesSensor, &TIoXmlImpl::GetValuesSensor).params(withRetVal)
            .method("XmlSensorEnumToStr", dispid::XmlSensorEnumToStr, &TIoXmlImpl::XmlSensorEnumToStr)
            .params({{"ASensor", "XmlSensorT"}, {"AField", "XmlSensorEnumToStrT"}, {"RetVal"}})
            .method("GetSetupCount", dispid::GetSetupCount, &TIoXmlImpl::GetSetupCount).params({{"RetVal"}})
            .method("GetSetupSensor", dispid::GetSetupSensor, &TIoXmlImpl::GetSetupSensor).params(withRetVal)
            .method("GetSensor", dispid::GetSensor, &TIoXmlImpl::GetSensor).params(withSetup)
            .method("GetCount", dispid::GetCount, &TIoXmlImpl::GetCount).params({{"ASetup"}, {"RetVal"}})
            .method("GetStatus", dispid::GetStatus, &TIoXmlImpl::GetStatus).params({{"RetVal", "IoXmlStatusT"}})
            .method("SetCalib", dispid::SetCalib, &TIoXmlImpl::SetCalib).params({{"AId"}, {"ACalib"}, {"RetVal"}});
    return table;
}

// The getters and setters convert in opposite directions around the wrapper's 8-bit fields. A
// character the code page lacks may therefore read back different from what was set.
std::string TIoXmlImpl::IP() const { return platform::ansiToUtf8(xml_->IP); }
void TIoXmlImpl::setIP(const std::string& value) { xml_->IP = platform::utf8ToAnsi(value); }
std::string TIoXmlImpl::Username() const { return platform::ansiToUtf8(xml_->Username); }
void TIoXmlImpl::setUsername(const std::string& value) { xml_->Username = platform::utf8ToAnsi(value); }
std::string TIoXmlImpl::Password() const { return platform::ansiToUtf8(xml_->Password); }
void TIoXmlImpl::setPassword(const std::string& value) { xml_->Password = platform::utf8ToAnsi(value); }

void TIoXmlImpl::GetLastError(std::int32_t& ASdkCode, std::int32_t& ASysCode, std::string& ASdkDesc,
                              std::string& ASysDesc, std::int32_t AGlobal) {
    ::zerakapi::TSdkError error;
    // The wrapper fills a local record first; its parts then go to the separate out parameters,
    // since the automation signature has no error record.
    xml_->GetLastError(error, AGlobal);
    ASdkCode = error.SdkCode;
    ASysCode = error.SysCode;
    // Both descriptions are converted from the code page, unlike the item texts in GetSensor.
    ASdkDesc = platform::ansiToUtf8(error.SdkDesc);
    ASysDesc = platform::ansiToUtf8(error.SysDesc);
}

void TIoXmlImpl::GetSensor(std::int32_t i, platform::Variant& AName, platform::Variant& ADevName, platform::Variant& AIP,
                           platform::Variant& AMAC, platform::Variant& ASensor, std::int32_t ASetup, std::int32_t& RetVal) {
    ::zerakapi::TXmlSensorEnum item;
    // GetValuesSensor and GetSetupSensor come through here too, with ASetup 0 or 1. The wrapper's
    // result goes to the caller unchanged, and any value but 0 leaves before the variants are
    // touched.
    RetVal = xml_->ReadItem(i, item, ASetup);
    if (RetVal != 0) return;
    // The engine keeps the device's texts as its document gave them, in UTF-8.
    AName = item.Name;
    ADevName = item.DevName;
    AIP = item.IP;
    AMAC = item.MAC;
    // Inside ventrel, zerakapi without leading colons means ventrel::zerakapi, which holds the
    // conversions; the engine's own types need ::zerakapi. The record made here has the type
    // XmlSensorEnumToStr takes, so a caller can pass an item back for its display texts.
    ASensor = platform::Variant::record(zerakapi::ToXmlSensorT(item));
}

void TIoXmlImpl::XmlSensorEnumToStr(const XmlSensorT& ASensor, std::int32_t AField, std::string& RetVal) {
    // The full qualification reaches the free function; the bare name would find this member
    // instead.
    RetVal = platform::ansiToUtf8(ventrel::zerakapi::XmlSensorEnumToStr(ASensor, AField));
}

// ---- events --------------------------------------------------------------------------------

// A sink may release the object inside its event: the object lives until the event is over.
void TIoXmlImpl::fire(DISPID event, std::int32_t first) {
    // If a sink drops the last outside reference, this one is the last left and the object goes
    // when fire returns. Handlers therefore call fire as their final step and must not use members
    // after it.
    const platform::Ref<TIoXmlImpl> keepAlive(this);
    raiseEvent(event, first);
}

// For the events with two values, OnStatus and OnSetupXml; they are passed in the order
// IoXmlInterface.h lists them.
void TIoXmlImpl::fire(DISPID event, std::int32_t first, std::int32_t second) {
    const platform::Ref<TIoXmlImpl> keepAlive(this);
    raiseEvent(event, first, second);
}

void TIoXmlImpl::HandleOpened(::zerakapi::TSdkSimpleEventArgs*) {
    // This event's arguments are unused, so the status is read from the wrapper. It is read before
    // fire begins, so every sink gets the same value even if one of them changes the status.
    fire(dispid::OnStatus, IOXML_STATUS_EVENT_OPEN, xml_->status());
}
void TIoXmlImpl::HandleClosed(::zerakapi::TSdkSimpleEventArgs*) {
    fire(dispid::OnStatus, IOXML_STATUS_EVENT_CLOSE, xml_->status());
}
// What the events tell comes with them: by the time one runs, the device may have answered its
// request, and a later request may be under way.
void TIoXmlImpl::HandleStarted(::zerakapi::TIoXmlStatusEventArgs* args) {
    fire(dispid::OnStatus, IOXML_STATUS_EVENT_START, args->Status);
}
void TIoXmlImpl::HandleConnected(::zerakapi::TIoXmlStatusEventArgs* args) {
    fire(dispid::OnStatus, IOXML_STATUS_EVENT_CONNECT, args->Status);
}
void TIoXmlImpl::HandleValuesRead(::zerakapi::TIoXmlValuesEventArgs* args) {
    // The count is taken from the event's own buffer; CountItems would ask the wrapper, which may
    // have moved on.
    fire(dispid::OnValuesXml, itemsOf(args->Buffer));
}
void TIoXmlImpl::HandleSetupRead(::zerakapi::TIoXmlSetupEventArgs* args) {
    // The status tells a sink which request ended. When the buffer holds no document, the sinks
    // still get the event, with a count of -1.
    fire(dispid::OnSetupXml, args->Status, itemsOf(args->Buffer));
}
// A finished change is reported just as a setup read is; only the status it carries tells the two
// apart.
void TIoXmlImpl::HandleSetupSent(::zerakapi::TIoXmlSetupEventArgs* args) { HandleSetupRead(args); }
// Only the code travels with the event; a sink that wants the descriptions calls GetLastError.
void TIoXmlImpl::HandleSdkError(::zerakapi::TSdkErrorEventArgs* args) { fire(dispid::OnError, args->Code); }

}  // namespace ventrel
