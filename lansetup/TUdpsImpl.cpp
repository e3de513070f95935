// The automation object "Lorvik.Udps" (TUdpsImpl.h).
#include "lansetup/TUdpsImpl.h"

#include "platform/text/CodePage.h"

namespace lorvik {

using zerakapi::makeHandler;

// Offers the discovery wrapper to late-bound callers: the dispatch table maps member names to
// methods, the methods forward to one TUdps, and its delegates come back through `fire` as events
// for the connected sinks. The calls are tied together by the cached description `device_`, which
// GetDevice fills, the property setters change and Setup sends. The handlers are set in the
// constructor, before any caller can start a request, so the first search already reports its
// events.
TUdpsImpl::TUdpsImpl(platform::ComModule* module)
    : moduleLock_(module != nullptr ? std::make_unique<platform::ComModule::Lock>(*module) : nullptr),
      udps_(std::make_unique<zerakapi::TUdps>(this)) {
    udps_->SetOnSearching(makeHandler(this, &TUdpsImpl::fireOnSearching));
    udps_->SetOnSearch(makeHandler(this, &TUdpsImpl::fireOnSearch));
    udps_->SetOnSetupRunning(makeHandler(this, &TUdpsImpl::fireOnSetupRunning));
    udps_->SetOnSetup(makeHandler(this, &TUdpsImpl::fireOnSetup));
    udps_->SetOnError(makeHandler(this, &TUdpsImpl::fireOnError));
}

// The wrapper goes first (its delegates point here), then the sinks with the event source.
TUdpsImpl::~TUdpsImpl() { udps_.reset(); }

const platform::DispatchTable<TUdpsImpl>& TUdpsImpl::dispatchTable() {
    // Built once, on the first call, and shared by all objects. Each params list names the
    // arguments of the method registered just before it, in the order of its signature. Members
    // added with `get` have no setter and are read-only to callers, such as MAC and DevType.
    static const auto table =
        platform::DispatchTable<TUdpsImpl>("Udps", &typeLibrary)
            .method("Search", dispid::Search, &TUdpsImpl::Search)
            .params({{"RetVal"}})
            .method("Setup", dispid::Setup, &TUdpsImpl::Setup)
            .params({{"i"}, {"RetVal"}})
            .method("SetDefault", dispid::SetDefault, &TUdpsImpl::SetDefault)
            .params({{"i"}, {"RetVal"}})
            .method("GetDevice", dispid::GetDevice, &TUdpsImpl::GetDevice)
            .params({{"i"}, {"RetVal"}})
            .method("GetLastError", dispid::GetLastError, &TUdpsImpl::GetLastError)
            .params({{"ASdkCode"}, {"ASysCode"}, {"ASdkDesc"}, {"ASysDesc"}})
            .get("Firmware", dispid::Firmware, &TUdpsImpl::Firmware)
            .property("Name", dispid::Name, &TUdpsImpl::Name, &TUdpsImpl::setName)
            .get("MAC", dispid::MAC, &TUdpsImpl::MAC)
            .property("Mask", dispid::Mask, &TUdpsImpl::Mask, &TUdpsImpl::setMask)
            .property("Gateway", dispid::Gateway, &TUdpsImpl::Gateway, &TUdpsImpl::setGateway)
            .property("FilterIP", dispid::FilterIP, &TUdpsImpl::FilterIP, &TUdpsImpl::setFilterIP)
            .property("FilterMask", dispid::FilterMask, &TUdpsImpl::FilterMask, &TUdpsImpl::setFilterMask)
            .property("NvtEnable", dispid::NvtEnable, &TUdpsImpl::NvtEnable, &TUdpsImpl::setNvtEnable)
            .property("TcpSetupEnable", dispid::TcpSetupEnable, &TUdpsImpl::TcpSetupEnable,
                      &TUdpsImpl::setTcpSetupEnable)
            .property("DhcpEnable", dispid::DhcpEnable, &TUdpsImpl::DhcpEnable, &TUdpsImpl::setDhcpEnable)
            .get("DhcpSupport", dispid::DhcpSupport, &TUdpsImpl::DhcpSupport)
            .get("DevType", dispid::DevType, &TUdpsImpl::DevType)
            .get("DevTypeNum", dispid::DevTypeNum, &TUdpsImpl::DevTypeNum)
            .property("TeaEnable", dispid::TeaEnable, &TUdpsImpl::TeaEnable, &TUdpsImpl::setTeaEnable)
            .property("Port", dispid::Port, &TUdpsImpl::Port, &TUdpsImpl::setPort)
            .property("IP", dispid::IP, &TUdpsImpl::IP, &TUdpsImpl::setIP)
            .method("GetCount", dispid::GetCount, &TUdpsImpl::GetCount)
            .params({{"RetVal"}})
            .method("GetStatus", dispid::GetStatus, &TUdpsImpl::GetStatus)
            .params({{"RetVal", "UdpsStatusT"}});
    return table;
}

std::string TUdpsImpl::shown(const std::string& text) { return platform::ansiToUtf8(text); }
// A character that the 8-bit code page lacks cannot survive the way in and out, so a property may
// read back differently from what was set.
std::string TUdpsImpl::stored(const std::string& text) { return platform::utf8ToAnsi(text); }

// OnSearching, or OnError after a refusal, fires inside this call, before RetVal is assigned.
void TUdpsImpl::Search(std::int32_t& RetVal) { RetVal = udps_->Search(); }
// Sends the whole cached description, not only the properties the caller changed, so GetDevice for
// the same index belongs before it. After GetDevice(0), Setup(1) would write the addresses of
// device 0 into the record of device 1; on a new object the address texts are empty, which the
// datagram builder refuses.
void TUdpsImpl::Setup(std::int32_t i, std::int32_t& RetVal) { RetVal = udps_->Setup(i, device_); }
// Uses the engine's record and not `device_`: property changes that no Setup has passed on are not
// sent.
void TUdpsImpl::SetDefault(std::int32_t i, std::int32_t& RetVal) { RetVal = udps_->SetDefault(i); }
// A refused call (-2 or -3) leaves `device_` as it was, so the properties go on showing the device
// read before; RetVal is the only sign of it.
void TUdpsImpl::GetDevice(std::int32_t i, std::int32_t& RetVal) { RetVal = udps_->GetDevice(i, device_); }
// Gives -2 while a search or setup of this object runs, which callers must tell apart from 0, no
// devices found.
void TUdpsImpl::GetCount(std::int32_t& RetVal) { RetVal = udps_->GetCount(); }
void TUdpsImpl::GetStatus(std::int32_t& RetVal) { RetVal = udps_->GetStatus(); }

void TUdpsImpl::GetLastError(std::int32_t& ASdkCode, std::int32_t& ASysCode, std::string& ASdkDesc,
                             std::string& ASysDesc) {
    zerakapi::TSdkError error;
    udps_->GetLastError(error);
    ASdkCode = error.SdkCode;
    ASysCode = error.SysCode;
    // The descriptions come in the 8-bit code page like the device texts and need the same
    // conversion; the codes pass unchanged.
    ASdkDesc = shown(error.SdkDesc);
    ASysDesc = shown(error.SysDesc);
}

// A sink may release the object inside its event: the object lives until the event is over.
void TUdpsImpl::fire(DISPID event, std::optional<std::int32_t> code) {
    const platform::Ref<TUdpsImpl> keepAlive(this);
    // Tests whether a code is present, not its value: a search error has code 0 and must still
    // reach the sinks as an argument.
    if (code) raiseEvent(event, *code);
    else raiseEvent(event);
}

void TUdpsImpl::fireOnSearching(zerakapi::TSdkSimpleEventArgs*) { fire(dispid::OnSearching); }
void TUdpsImpl::fireOnSearch(zerakapi::TSdkSimpleEventArgs*) { fire(dispid::OnSearch); }
void TUdpsImpl::fireOnSetupRunning(zerakapi::TSdkSimpleEventArgs*) { fire(dispid::OnSetupRunning); }
void TUdpsImpl::fireOnSetup(zerakapi::TSdkSimpleEventArgs*) { fire(dispid::OnSetup); }
// Sinks receive only the code, 0 for search or 1 for setup; the record that came with the event is
// not passed on, so a sink that wants the texts calls GetLastError.
void TUdpsImpl::fireOnError(zerakapi::TSdkErrorEventArgs* args) { fire(dispid::OnError, args->Code); }

}  // namespace lorvik
