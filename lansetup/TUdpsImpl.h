// The automation object "Lorvik.Udps" (coclass Udps, interface IUdps, events IUdpsEvents):
// the LAN search and network setup of the vendor's devices for programs that call it
// late-bound (UdpsInterface.h lists its members). The search dialog is its client.
//
// It owns one TUdps and one device description that its properties read and write (texts
// converted between the program's UTF-8 and the records' 8-bit code page). GetDevice fills
// that description from a found device; Setup writes it back to one and sends it. The TUdps
// events become IUdpsEvents events on at most five sinks, in connection order.
#pragma once

#include "lansetup/TUdps.h"
#include "lansetup/UdpsInterface.h"

#include "platform/com/ComModule.h"
#include "platform/com/ConnectionPoint.h"
#include "platform/com/DispatchTable.h"
#include "platform/com/TypeInfo.h"

#include <memory>
#include <optional>
#include <string>

namespace lorvik {

// The library's type library: the class Udps, IUdps (from the object's dispatch table),
// IUdpsEvents and the enumerations UdpsErrorT and UdpsStatusT (LorvikTypeLibrary.cpp).
const platform::TypeLibrary& typeLibrary();

// The object's dispatch interface.
class IUdps : public platform::IDispatch {
public:
    static constexpr platform::IID iid = iidIUdps;
    using Base = platform::IDispatch;

protected:
    ~IUdps() = default;
};

class TUdpsImpl final : public platform::DispatchObject<TUdpsImpl, IUdps, platform::EventSource<iidIUdpsEvents, 5>> {
public:
    // `module`: the library module the object keeps loaded (none in tests that use the class directly).
    explicit TUdpsImpl(platform::ComModule* module = nullptr);
    ~TUdpsImpl() override;

    static const platform::DispatchTable<TUdpsImpl>& dispatchTable();

    void Search(std::int32_t& RetVal);
    void Setup(std::int32_t i, std::int32_t& RetVal);
    void SetDefault(std::int32_t i, std::int32_t& RetVal);
    void GetDevice(std::int32_t i, std::int32_t& RetVal);
    void GetLastError(std::int32_t& ASdkCode, std::int32_t& ASysCode, std::string& ASdkDesc, std::string& ASysDesc);
    void GetCount(std::int32_t& RetVal);
    void GetStatus(std::int32_t& RetVal);

    // The cached device description.
    std::string Firmware() const { return shown(device_.Firmware); }
    std::string Name() const { return shown(device_.Name); }
    void setName(const std::string& value) { device_.Name = stored(value); }
    std::string MAC() const { return shown(device_.MAC); }
    std::string Mask() const { return shown(device_.Mask); }
    void setMask(const std::string& value) { device_.Mask = stored(value); }
    std::string Gateway() const { return shown(device_.Gateway); }
    void setGateway(const std::string& value) { device_.Gateway = stored(value); }
    std::string FilterIP() const { return shown(device_.FilterIP); }
    void setFilterIP(const std::string& value) { device_.FilterIP = stored(value); }
    std::string FilterMask() const { return shown(device_.FilterMask); }
    void setFilterMask(const std::string& value) { device_.FilterMask = stored(value); }
    std::int32_t NvtEnable() const { return device_.NvtEnable; }
    void setNvtEnable(std::int32_t value) { device_.NvtEnable = value; }
    std::int32_t TcpSetupEnable() const { return device_.TcpSetupEnable; }
    void setTcpSetupEnable(std::int32_t value) { device_.TcpSetupEnable = value; }
    std::int32_t DhcpEnable() const { return device_.DhcpEnable; }
    void setDhcpEnable(std::int32_t value) { device_.DhcpEnable = value; }
    std::int32_t DhcpSupport() const { return device_.DhcpSupport; }
    std::string DevType() const { return shown(device_.DevType); }
    std::int32_t DevTypeNum() const { return device_.DevTypeNum; }
    std::int32_t TeaEnable() const { return device_.TeaEnable; }
    void setTeaEnable(std::int32_t value) { device_.TeaEnable = value; }
    std::int32_t Port() const { return device_.Port; }
    void setPort(std::int32_t value) { device_.Port = value; }
    std::string IP() const { return shown(device_.IP); }
    void setIP(const std::string& value) { device_.IP = stored(value); }

    // The wrapper, for tests.
    zerakapi::TUdps& wrapper() { return *udps_; }

private:
    // Texts cross the automation boundary in the program's UTF-8; the records hold the 8-bit
    // code page.
    static std::string shown(const std::string& text);
    static std::string stored(const std::string& text);

    void fire(DISPID event, std::optional<std::int32_t> code = std::nullopt);
    void fireOnSearching(zerakapi::TSdkSimpleEventArgs*);
    void fireOnSearch(zerakapi::TSdkSimpleEventArgs*);
    void fireOnSetupRunning(zerakapi::TSdkSimpleEventArgs*);
    void fireOnSetup(zerakapi::TSdkSimpleEventArgs*);
    void fireOnError(zerakapi::TSdkErrorEventArgs* args);

    std::unique_ptr<platform::ComModule::Lock> moduleLock_;
    zerakapi::TUdpsDevice device_;
    std::unique_ptr<zerakapi::TUdps> udps_;
};

}  // namespace lorvik
