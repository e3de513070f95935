// The XML wrapper with events (TIoXml.h).
#include "deviceaccess/TIoXml.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace zerakapi {
namespace {

// Every block starts with the serial number of the request its notice belongs to.
struct StatusBlock {
    std::uint64_t request;
    std::uint8_t status;
};

struct ErrorBlock {
    std::uint64_t request;
    std::uint8_t code;
    qv_last_error record;
};

// The address and port of the module a document came through, taken when it arrived: by the
// time its event runs, the object may have been closed and opened on another device.
struct ModuleAddress {
    char ip[QVXML_IP_SIZE];
    std::int32_t port;
};

void takeAddress(int id, ModuleAddress& module) {
    if (qvxml_get_module(id, module.ip, &module.port) == 0) return;
    module.ip[0] = '\0';
    module.port = 0;
}

// A buffer over a document a notice brought, with the address of the module it came through.
template <class Buffer, class Record, class Counts>
Buffer noticeBuffer(const Record& record, const Counts& counts, const ModuleAddress& module) {
    Buffer buffer;
    buffer.record = &record;
    buffer.counts = &counts;
    static_assert(sizeof buffer.ip == sizeof module.ip);
    std::memcpy(buffer.ip, module.ip, sizeof buffer.ip);
    buffer.port = module.port;
    return buffer;
}

// A document as the engine held it when its callback ran: a later request empties or rewrites
// the engine's records before the window's thread may come to the notice.
struct ValuesBlock {
    std::uint64_t request;
    qvxml_values values;
    qvxml_values_counts counts;
    ModuleAddress module;
};

// While an event's handler runs, the item reads of its kind give the document it brought
// (`slot` points to it), and an outer event's again when it ends. A handler that destroyed the
// object leaves nothing to put back.
template <class Buffer>
class EventDocument {
public:
    EventDocument(const Buffer*& slot, const Buffer& document, const std::shared_ptr<int>& life)
        : slot_(slot), outer_(slot), life_(life) {
        slot = &document;
    }
    ~EventDocument() {
        if (!life_.expired()) slot_ = outer_;
    }
    EventDocument(const EventDocument&) = delete;
    EventDocument& operator=(const EventDocument&) = delete;

private:
    const Buffer*& slot_;
    const Buffer* const outer_;
    const std::weak_ptr<int> life_;
};

static_assert(offsetof(StatusBlock, request) == 0 && offsetof(ErrorBlock, request) == 0 &&
              offsetof(ValuesBlock, request) == 0);

}  // namespace

struct TIoXml::SetupBlock {
    std::uint64_t request;
    bool read;            // the engine held a setup
    std::uint8_t status;  // the request or change that ended
    qvxml_setup setup;
    qvxml_setup_counts counts;
    ModuleAddress module;
};

SdkNotificationWindow& TIoXml::notificationWindow() {
    static SdkNotificationWindow window("TIoXmlWndClass", Kinds, &TIoXml::HandleSdkMessage);
    return window;
}

TIoXml::TIoXml(void* owner) : TIoXmlCustom(owner) { notificationWindow().attach(*this); }

TIoXml::~TIoXml() {
    // The workers first: no callback may run into this object once its parts start to go.
    Shutdown();
    notificationWindow().detach(*this);
}

// ---- worker threads: the engine's callbacks become posted notices ---------------------------

void TIoXml::postStatus(Notice kind, std::uint64_t request, std::uint8_t status) {
    auto* block = static_cast<StatusBlock*>(std::malloc(sizeof(StatusBlock)));
    if (block == nullptr) return;  // without memory the notice is lost; the status is right
    block->request = request;
    block->status = status;
    notificationWindow().post(*this, kind, block);
}

void TIoXml::postError(IoXmlErrorT code, std::uint64_t request, const qv_last_error& record) {
    auto* block = static_cast<ErrorBlock*>(std::malloc(sizeof(ErrorBlock)));
    if (block == nullptr) return;
    block->request = request;
    block->code = static_cast<std::uint8_t>(code);
    std::memcpy(&block->record, &record, sizeof record);
    notificationWindow().post(*this, Failed, block);
}

void TIoXml::postModuleError(IoXmlErrorT code, std::uint64_t request, int id) {
    qv_last_error record{};
    qvxml_error(id, &record);
    postError(code, request, record);
}

// Each reads the request's serial number while the status is not OPENED: once it is, the caller
// may make the next request.
void TIoXml::DoConnected() {
    TIoXmlCustom::DoConnected();
    postStatus(Connected, Request.load(), Status.load());
}

// Each: the document copied as the engine holds it now, then the status back at OPENED, then the
// notice with the copy, or the module's error when the engine holds no document. Without memory
// for the copy the notice is lost; the status is right.
void TIoXml::DoValuesRead() {
    const std::uint64_t request = Request.load();
    auto* block = static_cast<ValuesBlock*>(std::malloc(sizeof(ValuesBlock)));
    const bool read = block != nullptr && qvxml_get_values_cache_copy(Id, &block->values, &block->counts) == 0;
    if (read) takeAddress(Id, block->module);
    TIoXmlCustom::DoValuesRead();
    if (read) {
        block->request = request;
        notificationWindow().post(*this, ValuesRead, block);
    } else if (block != nullptr) {
        std::free(block);
        postModuleError(IOXML_ERROR_GET_VALUES_XML, request, Id);
    }
}

TIoXml::SetupBlock* TIoXml::setupCopy() {
    static_assert(offsetof(SetupBlock, request) == 0);
    auto* block = static_cast<SetupBlock*>(std::malloc(sizeof(SetupBlock)));
    if (block != nullptr) {
        block->request = Request.load();
        block->status = Status.load();
        block->read = qvxml_get_setup_cache_copy(Id, &block->setup, &block->counts) == 0;
        if (block->read) takeAddress(Id, block->module);
    }
    return block;
}

// `failed`: the code of the error notice when the engine held no setup.
void TIoXml::postSetup(Notice kind, SetupBlock* block, IoXmlErrorT failed) {
    if (block == nullptr) return;
    if (block->read) {
        notificationWindow().post(*this, kind, block);
        return;
    }
    const std::uint64_t request = block->request;
    std::free(block);
    postModuleError(failed, request, Id);
}

void TIoXml::DoSetupRead() {
    SetupBlock* block = setupCopy();
    TIoXmlCustom::DoSetupRead();
    postSetup(SetupRead, block, IOXML_ERROR_GET_SETUP_XML);
}

// A POST answers with the device's setup.
void TIoXml::DoSetupSent() {
    SetupBlock* block = setupCopy();
    const std::uint8_t before = Status.load();
    TIoXmlCustom::DoSetupSent();
    const bool aChange = before >= IOXML_STATUS_SET_OUTPUT && before <= IOXML_STATUS_SET_CALIB;
    postSetup(SetupSent, block, aChange ? static_cast<IoXmlErrorT>(before) : IOXML_ERROR_SET_SETUP_XML);
}

void TIoXml::LookupEnded(std::int32_t result, bool lookupFailed, int lookupId, std::uint8_t status,
                         std::uint64_t request) {
    const auto code = static_cast<IoXmlErrorT>(status);  // the change's code is its status
    if (result == -2) {
        qv_last_error record{};
        qv_error_record_message(&record, "Invalid sensor ID", 0);
        postError(code, request, record);
    } else if (result == -1) {
        postModuleError(code, request, lookupFailed ? lookupId : Id);
    }
}

// ---- the window's thread: notices become events ---------------------------------------------

void TIoXml::HandleSdkMessage(TSdkObject* object, UINT message, const void* block) {
    auto& self = *static_cast<TIoXml*>(object);
    if (block == nullptr) return;
    // A request made before a Close: the client has left it, and may have opened another device
    // since, so nothing of it is raised, whether or not a request has been made after the Close.
    if (noticeRequest(block) <= self.closedRequest_) return;
    switch (static_cast<Notice>(message - WM_USER)) {
        case Connected:
            raiseEvent<TIoXmlStatusEventArgs>(self.OnConnected_, &self, static_cast<const StatusBlock*>(block)->status);
            break;
        // The document's copy is the notice's block, which lives until the event is over.
        case ValuesRead: {
            const auto* values = static_cast<const ValuesBlock*>(block);
            const auto buffer =
                noticeBuffer<TValuesXmlBuffer>(values->values, values->counts, values->module);
            const EventDocument<TValuesXmlBuffer> during(self.EventValues, buffer, self.life_);
            raiseEvent<TIoXmlValuesEventArgs>(self.OnValuesRead_, &self, buffer);
            break;
        }
        case SetupRead:
        case SetupSent: {
            const auto* setup = static_cast<const SetupBlock*>(block);
            const auto buffer = noticeBuffer<TSetupXmlBuffer>(setup->setup, setup->counts, setup->module);
            const EventDocument<TSetupXmlBuffer> during(self.EventSetup, buffer, self.life_);
            raiseEvent<TIoXmlSetupEventArgs>(message - WM_USER == SetupRead ? self.OnSetupRead_ : self.OnSetupSent_,
                                             &self, buffer, setup->status);
            break;
        }
        case Failed: {
            const auto* error = static_cast<const ErrorBlock*>(block);
            raiseEvent<TSdkErrorEventArgs>(self.OnSdkError_, &self, error->code, error->record);
            break;
        }
        default:
            break;
    }
}

// ---- operations: events raised on the caller's thread ---------------------------------------

std::int32_t TIoXml::raised(std::int32_t result, IoXmlStatusT started, IoXmlErrorT code, bool lookupRefusal) {
    if (result == 0) {
        raiseEvent<TIoXmlStatusEventArgs>(OnStarted_, this, static_cast<std::uint8_t>(started));
    } else if (result == -1 && OnSdkError_) {
        qv_last_error record{};
        qvxml_error(Id >= 1 ? Id : 0, &record);
        raiseEvent<TSdkErrorEventArgs>(OnSdkError_, this, static_cast<std::uint8_t>(code), record);
    } else if (result == -2 && lookupRefusal) {
        raiseEvent<TSdkErrorEventArgs>(OnSdkError_, this, static_cast<std::uint8_t>(code), LookupError);
    }
    return result;
}

std::int32_t TIoXml::Open() {
    const std::int32_t result = TIoXmlCustom::Open();
    if (result == 0) raiseEvent<TSdkSimpleEventArgs>(OnOpened_, this);
    if (result == -1 && OnSdkError_) {
        qv_last_error record{};
        qvxml_error(0, &record);
        raiseEvent<TSdkErrorEventArgs>(OnSdkError_, this, static_cast<std::uint8_t>(IOXML_ERROR_OPEN), record);
    }
    return result;
}

std::int32_t TIoXml::Close() {
    const int id = Id;
    const std::int32_t result = TIoXmlCustom::Close();
    if (result == 0) {
        closedRequest_ = request();
        raiseEvent<TSdkSimpleEventArgs>(OnClosed_, this);
    }
    if (result == -1 && OnSdkError_) {
        qv_last_error record{};
        qvxml_error(id >= 1 ? id : 0, &record);
        raiseEvent<TSdkErrorEventArgs>(OnSdkError_, this, static_cast<std::uint8_t>(IOXML_ERROR_CLOSE), record);
    }
    return result;
}

std::int32_t TIoXml::GetValuesXml() {
    return raised(TIoXmlCustom::GetValuesXml(), IOXML_STATUS_GET_VALUES_XML, IOXML_ERROR_GET_VALUES_XML);
}
std::int32_t TIoXml::GetSetupXml() {
    return raised(TIoXmlCustom::GetSetupXml(), IOXML_STATUS_GET_SETUP_XML, IOXML_ERROR_GET_SETUP_XML);
}
std::int32_t TIoXml::SendSetupXml(const std::string& text) {
    return raised(TIoXmlCustom::SendSetupXml(text), IOXML_STATUS_SET_SETUP_XML, IOXML_ERROR_SET_SETUP_XML);
}
std::int32_t TIoXml::LoadValuesXml(const std::string& text) {
    return raised(TIoXmlCustom::LoadValuesXml(text), IOXML_STATUS_GET_VALUES_XML, IOXML_ERROR_GET_VALUES_XML);
}
std::int32_t TIoXml::SetOutput(std::int32_t id, std::int32_t value) {
    return raised(TIoXmlCustom::SetOutput(id, value), IOXML_STATUS_SET_OUTPUT, IOXML_ERROR_SET_OUTPUT);
}
std::int32_t TIoXml::SetRange(std::int32_t id, float min, float max) {
    return raised(TIoXmlCustom::SetRange(id, min, max), IOXML_STATUS_SET_RANGE, IOXML_ERROR_SET_RANGE, true);
}
std::int32_t TIoXml::SetSensName(std::int32_t id, const std::string& name) {
    return raised(TIoXmlCustom::SetSensName(id, name), IOXML_STATUS_SET_NAME, IOXML_ERROR_SET_NAME, true);
}
std::int32_t TIoXml::SetCalib(std::int32_t id, float calib) {
    return raised(TIoXmlCustom::SetCalib(id, calib), IOXML_STATUS_SET_CALIB, IOXML_ERROR_SET_CALIB, true);
}

}  // namespace zerakapi
