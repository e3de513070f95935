// The XML wrapper with events (TIoXml.h).
#include "deviceaccess/TIoXml.h"

#include <cstdlib>
#include <cstring>

namespace zerakapi {
namespace {

struct StatusBlock {
    std::uint8_t status;
};

struct ErrorBlock {
    std::uint8_t code;
    qv_last_error record;
};

}  // namespace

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

void TIoXml::postStatus(Notice kind, std::uint8_t status) {
    auto* block = static_cast<StatusBlock*>(std::malloc(sizeof(StatusBlock)));
    if (block == nullptr) return;  // without memory the notice is lost; the status is right
    block->status = status;
    notificationWindow().post(*this, kind, block);
}

void TIoXml::postError(IoXmlErrorT code, const qv_last_error& record) {
    auto* block = static_cast<ErrorBlock*>(std::malloc(sizeof(ErrorBlock)));
    if (block == nullptr) return;
    block->code = static_cast<std::uint8_t>(code);
    std::memcpy(&block->record, &record, sizeof record);
    notificationWindow().post(*this, Failed, block);
}

void TIoXml::postModuleError(IoXmlErrorT code, int id) {
    qv_last_error record{};
    qvxml_error(id, &record);
    postError(code, record);
}

void TIoXml::DoConnected() {
    TIoXmlCustom::DoConnected();
    postStatus(Connected, Status.load());
}

// Each: whether the engine holds the document, then the status back at OPENED, then the notice.
void TIoXml::DoValuesRead() {
    qvxml_values* values = nullptr;
    qvxml_values_counts* counts = nullptr;
    const bool read = qvxml_get_values_cache(Id, &values, &counts) == 0;
    TIoXmlCustom::DoValuesRead();
    if (read) postStatus(ValuesRead, IOXML_STATUS_GET_VALUES_XML);
    else postModuleError(IOXML_ERROR_GET_VALUES_XML, Id);
}

void TIoXml::DoSetupRead() {
    const std::uint8_t before = Status.load();
    qvxml_setup* setup = nullptr;
    qvxml_setup_counts* counts = nullptr;
    const bool read = qvxml_get_setup_cache(Id, &setup, &counts) == 0;
    TIoXmlCustom::DoSetupRead();
    if (read) postStatus(SetupRead, before);
    else postModuleError(IOXML_ERROR_GET_SETUP_XML, Id);
}

void TIoXml::DoSetupSent() {
    const std::uint8_t before = Status.load();
    qvxml_setup* setup = nullptr;
    qvxml_setup_counts* counts = nullptr;
    const bool read = qvxml_get_setup_cache(Id, &setup, &counts) == 0;
    TIoXmlCustom::DoSetupSent();
    if (read) {
        postStatus(SetupSent, before);
    } else {
        const bool aChange = before >= IOXML_STATUS_SET_OUTPUT && before <= IOXML_STATUS_SET_CALIB;
        postModuleError(aChange ? static_cast<IoXmlErrorT>(before) : IOXML_ERROR_SET_SETUP_XML, Id);
    }
}

void TIoXml::LookupEnded(std::int32_t result, bool lookupFailed, int lookupId, std::uint8_t status) {
    const auto code = static_cast<IoXmlErrorT>(status);  // the change's code is its status
    if (result == -2) {
        qv_last_error record{};
        qv_error_record_message(&record, "Invalid sensor ID", 0);
        postError(code, record);
    } else if (result == -1) {
        postModuleError(code, lookupFailed ? lookupId : Id);
    }
}

// ---- the window's thread: notices become events ---------------------------------------------

void TIoXml::HandleSdkMessage(TSdkObject* object, UINT message, const void* block) {
    auto& self = *static_cast<TIoXml*>(object);
    if (block == nullptr) return;
    switch (static_cast<Notice>(message - WM_USER)) {
        case Connected:
            raiseEvent<TIoXmlStatusEventArgs>(self.OnConnected_, &self, static_cast<const StatusBlock*>(block)->status);
            break;
        case ValuesRead: {
            const bool copied = self.copyValues(self.Id);
            TValuesXmlBuffer buffer = self.valuesBuffer();
            if (!copied) buffer.record = nullptr;
            raiseEvent<TIoXmlValuesEventArgs>(self.OnValuesRead_, &self, buffer);
            break;
        }
        case SetupRead:
        case SetupSent: {
            const bool copied = self.copySetup(self.Id);
            TSetupXmlBuffer buffer = self.setupBuffer();
            if (!copied) buffer.record = nullptr;
            raiseEvent<TIoXmlSetupEventArgs>(message - WM_USER == SetupRead ? self.OnSetupRead_ : self.OnSetupSent_,
                                             &self, buffer, static_cast<const StatusBlock*>(block)->status);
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

std::int32_t TIoXml::raised(std::int32_t result, IoXmlErrorT code, bool lookupRefusal) {
    if (result == 0) {
        raiseEvent<TSdkSimpleEventArgs>(OnStarted_, this);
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
    if (result == 0) raiseEvent<TSdkSimpleEventArgs>(OnClosed_, this);
    if (result == -1 && OnSdkError_) {
        qv_last_error record{};
        qvxml_error(id >= 1 ? id : 0, &record);
        raiseEvent<TSdkErrorEventArgs>(OnSdkError_, this, static_cast<std::uint8_t>(IOXML_ERROR_CLOSE), record);
    }
    return result;
}

std::int32_t TIoXml::GetValuesXml() { return raised(TIoXmlCustom::GetValuesXml(), IOXML_ERROR_GET_VALUES_XML); }
std::int32_t TIoXml::GetSetupXml() { return raised(TIoXmlCustom::GetSetupXml(), IOXML_ERROR_GET_SETUP_XML); }
std::int32_t TIoXml::SendSetupXml(const std::string& text) {
    return raised(TIoXmlCustom::SendSetupXml(text), IOXML_ERROR_SET_SETUP_XML);
}
std::int32_t TIoXml::LoadValuesXml(const std::string& text) {
    return raised(TIoXmlCustom::LoadValuesXml(text), IOXML_ERROR_GET_VALUES_XML);
}
std::int32_t TIoXml::SetOutput(std::int32_t id, std::int32_t value) {
    return raised(TIoXmlCustom::SetOutput(id, value), IOXML_ERROR_SET_OUTPUT);
}
std::int32_t TIoXml::SetRange(std::int32_t id, float min, float max) {
    return raised(TIoXmlCustom::SetRange(id, min, max), IOXML_ERROR_SET_RANGE, true);
}
std::int32_t TIoXml::SetSensName(std::int32_t id, const std::string& name) {
    return raised(TIoXmlCustom::SetSensName(id, name), IOXML_ERROR_SET_NAME, true);
}
std::int32_t TIoXml::SetCalib(std::int32_t id, float calib) {
    return raised(TIoXmlCustom::SetCalib(id, calib), IOXML_ERROR_SET_CALIB, true);
}

}  // namespace zerakapi
