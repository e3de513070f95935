// The automation object "Ventrel.IoXml" (coclass IoXml, interface IIoXml, events IIoXmlEvents;
// IoXmlInterface.h lists its members): a device's values and setup documents, and changes of its
// outputs and sensors, for programs that call the library late-bound.
//
// It owns one TIoXml and forwards every member to it. Texts cross in the program's UTF-8; the
// address, user and password are kept in the 8-bit code page, and the items' texts (sensor and
// device names, addresses, MAC texts) are handed out as the engine keeps them, in the UTF-8 of
// the device's document, never converted a second time. Items
// are handed out as the record XmlSensorT. The TIoXml events become IIoXmlEvents events on at
// most five sinks, in connection order; a sink may release the object inside an event.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "deviceaccess/IoXmlInterface.h"
#include "deviceaccess/TIoXml.h"
#include "deviceaccess/XmlSensorTypes.h"
#include "platform/com/ComModule.h"
#include "platform/com/ConnectionPoint.h"
#include "platform/com/DispatchTable.h"

namespace ventrel {

class IIoXml : public platform::IDispatch {
public:
    static constexpr platform::IID iid = iidIIoXml;
    using Base = platform::IDispatch;

protected:
    ~IIoXml() = default;
};

class TIoXmlImpl final
    : public platform::DispatchObject<TIoXmlImpl, IIoXml, platform::EventSource<iidIIoXmlEvents, 5>> {
public:
    // `module`: the library module the object keeps loaded (none in tests that use the class directly).
    explicit TIoXmlImpl(platform::ComModule* module = nullptr);
    ~TIoXmlImpl() override;

    static const platform::DispatchTable<TIoXmlImpl>& dispatchTable();

    void Open(std::int32_t& RetVal) { RetVal = xml_->Open(); }
    void Close(std::int32_t& RetVal) { RetVal = xml_->Close(); }
    void GetValuesXml(std::int32_t& RetVal) { RetVal = xml_->GetValuesXml(); }
    void GetSetupXml(std::int32_t& RetVal) { RetVal = xml_->GetSetupXml(); }
    void SetOutput(std::int32_t AId, std::int32_t AValue, std::int32_t& RetVal) { RetVal = xml_->SetOutput(AId, AValue); }
    void SetRange(std::int32_t AId, float AMin, float AMax, std::int32_t& RetVal) { RetVal = xml_->SetRange(AId, AMin, AMax); }
    void SetSensName(std::int32_t AId, const std::string& AName, std::int32_t& RetVal) {
        RetVal = xml_->SetSensName(AId, AName);
    }
    void SetCalib(std::int32_t AId, float ACalib, std::int32_t& RetVal) { RetVal = xml_->SetCalib(AId, ACalib); }
    void GetLastError(std::int32_t& ASdkCode, std::int32_t& ASysCode, std::string& ASdkDesc, std::string& ASysDesc,
                      std::int32_t AGlobal);
    void IsBinaryInput(std::int32_t AType, std::int32_t& RetVal) { RetVal = ::zerakapi::TIoXmlCustom::IsBinaryInput(AType); }
    void IsBinaryOutput(std::int32_t AType, std::int32_t& RetVal) { RetVal = ::zerakapi::TIoXmlCustom::IsBinaryOutput(AType); }
    void IsAnalogInput(std::int32_t AType, std::int32_t& RetVal) { RetVal = ::zerakapi::TIoXmlCustom::IsAnalogInput(AType); }

    std::string IP() const;
    void setIP(const std::string& value);
    std::int32_t Port() const { return xml_->Port; }
    void setPort(std::int32_t value) { xml_->Port = value; }
    std::string Username() const;
    void setUsername(const std::string& value);
    std::string Password() const;
    void setPassword(const std::string& value);
    std::int32_t OldVerSupport() const { return xml_->OldVerSupport; }
    void setOldVerSupport(std::int32_t value) { xml_->OldVerSupport = value; }

    void GetValuesCount(std::int32_t& RetVal) { RetVal = xml_->CountItems(0); }
    void GetSetupCount(std::int32_t& RetVal) { RetVal = xml_->CountItems(1); }
    void GetCount(std::int32_t ASetup, std::int32_t& RetVal) { RetVal = xml_->CountItems(ASetup); }
    // Item i; the out parameters are written only when RetVal is 0.
    void GetSensor(std::int32_t i, platform::Variant& AName, platform::Variant& ADevName, platform::Variant& AIP,
                   platform::Variant& AMAC, platform::Variant& ASensor, std::int32_t ASetup, std::int32_t& RetVal);
    void GetValuesSensor(std::int32_t i, platform::Variant& AName, platform::Variant& ADevName, platform::Variant& AIP,
                         platform::Variant& AMAC, platform::Variant& ASensor, std::int32_t& RetVal) {
        GetSensor(i, AName, ADevName, AIP, AMAC, ASensor, 0, RetVal);
    }
    void GetSetupSensor(std::int32_t i, platform::Variant& AName, platform::Variant& ADevName, platform::Variant& AIP,
                        platform::Variant& AMAC, platform::Variant& ASensor, std::int32_t& RetVal) {
        GetSensor(i, AName, ADevName, AIP, AMAC, ASensor, 1, RetVal);
    }
    void XmlSensorEnumToStr(const XmlSensorT& ASensor, std::int32_t AField, std::string& RetVal);
    void GetStatus(std::int32_t& RetVal) { RetVal = xml_->status(); }

    // The wrapper, for tests.
    ::zerakapi::TIoXml& wrapper() { return *xml_; }

private:
    void fire(DISPID event, std::int32_t first);
    void fire(DISPID event, std::int32_t first, std::int32_t second);
    void HandleOpened(::zerakapi::TSdkSimpleEventArgs*);
    void HandleClosed(::zerakapi::TSdkSimpleEventArgs*);
    void HandleStarted(::zerakapi::TIoXmlStatusEventArgs* args);
    void HandleConnected(::zerakapi::TIoXmlStatusEventArgs* args);
    void HandleValuesRead(::zerakapi::TIoXmlValuesEventArgs* args);
    void HandleSetupRead(::zerakapi::TIoXmlSetupEventArgs* args);
    void HandleSetupSent(::zerakapi::TIoXmlSetupEventArgs* args);
    void HandleSdkError(::zerakapi::TSdkErrorEventArgs* args);

    std::unique_ptr<platform::ComModule::Lock> moduleLock_;
    std::unique_ptr<::zerakapi::TIoXml> xml_;
};

}  // namespace ventrel
