// The discovery wrapper with events (TUdps.h).
#include "lansetup/TUdps.h"

#include "platform/win/Timers.h"

#include <cstdlib>
#include <cstring>

namespace zerakapi {

// Carries the engine's notifications from its worker thread to one shared window, where they are
// raised as events; the start or refusal of a request is raised directly on the calling thread.
// The window is a function-local static, made when the first constructor attaches its object. In
// each notification the base class acts first and the post follows, so the state is already set
// back when a handler runs.
SdkNotificationWindow& TUdps::notificationWindow() {
    static SdkNotificationWindow window("TUdpsWndClass", Kinds, &TUdps::HandleSdkMessage);
    return window;
}

TUdps::TUdps(void* owner) : TUdpsCustom(owner) { notificationWindow().attach(*this); }

TUdps::~TUdps() {
    // No notification may start for this object from here on; one running now ends first.
    qvudps_clr_ptr(this);
    // Detaching comes after the engine has let go of the pointer, so no callback can post for an
    // object that has left the window.
    notificationWindow().detach(*this);
}

// ---- Worker thread: the engine's notifications become posted messages ----

void TUdps::DoSearchDone() {
    // Refills the device list before the post, so an OnSearch handler can read the new devices.
    TUdpsCustom::DoSearchDone();
    notificationWindow().post(*this, SearchDone, nullptr);
}

void TUdps::DoSetupDone() {
    TUdpsCustom::DoSetupDone();
    notificationWindow().post(*this, SetupDone, nullptr);
}

void TUdps::postError(Notification kind, const qv_last_error& error) {
    // The message is handled later on another thread, so it carries its own heap copy instead of a
    // reference to the caller's record.
    auto* block = static_cast<qv_last_error*>(std::malloc(sizeof(qv_last_error)));
    if (block != nullptr) std::memcpy(block, &error, sizeof error);
    // Without memory the notification is lost; the state is ready all the same.
    if (block != nullptr) notificationWindow().post(*this, kind, block);
}

void TUdps::DoSearchError(const qv_last_error& error) {
    TUdpsCustom::DoSearchError(error);
    postError(SearchError, error);
}

void TUdps::DoSetupError(const qv_last_error& error) {
    TUdpsCustom::DoSetupError(error);
    postError(SetupError, error);
}

// ---- The window's thread: posted messages become events ----

void TUdps::HandleSdkMessage(TSdkObject* object, UINT message, const void* block) {
    auto& self = *static_cast<TUdps*>(object);
    // The subtraction is unsigned: WM_USER+2 gives 2 (SearchError), while a message below WM_USER
    // wraps to a huge value and ends in the default case.
    switch (message - WM_USER) {
        case SearchDone:
            // This blocks the window's thread, so its other messages wait as well; the object
            // itself has been ready since before the post.
            Sleep(kEventDelayMs);
            raiseEvent<TSdkSimpleEventArgs>(self.OnSearch_, &self);
            break;
        case SetupDone:
            Sleep(kEventDelayMs);
            raiseEvent<TSdkSimpleEventArgs>(self.OnSetup_, &self);
            break;
        case SearchError:
        case SetupError:
            if (block != nullptr) {
                const auto code = static_cast<std::uint8_t>(message - WM_USER == SearchError ? lorvik::UDPS_ERROR_SEARCH
                                                                                              : lorvik::UDPS_ERROR_SETUP);
                raiseEvent<TSdkErrorEventArgs>(self.OnError_, &self, code, *static_cast<const qv_last_error*>(block));
            }
            break;
        default:
            break;
    }
}

// ---- Requests: events raised on the calling thread ----

void TUdps::raiseRefusal(lorvik::UdpsErrorT code) {
    // With an empty slot the last-error record is not even read; the caller still gets -1.
    if (!OnError_) return;
    qv_last_error record{};
    qvudps_error(&record);
    raiseEvent<TSdkErrorEventArgs>(OnError_, this, static_cast<std::uint8_t>(code), record);
}

std::int32_t TUdps::Search() {
    const std::int32_t result = TUdpsCustom::Search();
    // Only -1 comes from the engine. A busy object (-2) raises no event, as no request was made
    // and the last error would belong to something else.
    if (result == -1) raiseRefusal(lorvik::UDPS_ERROR_SEARCH);
    if (result == 0) raiseEvent<TSdkSimpleEventArgs>(OnSearching_, this);
    return result;
}

std::int32_t TUdps::Setup(std::int32_t index, const TUdpsDevice& device) {
    // The base writes `device` into the engine's record before asking, so the values stay there
    // even after -1. SetupWithKeys ends in this override too and raises the same events.
    const std::int32_t result = TUdpsCustom::Setup(index, device);
    if (result == -1) raiseRefusal(lorvik::UDPS_ERROR_SETUP);
    if (result == 0) raiseEvent<TSdkSimpleEventArgs>(OnSetupRunning_, this);
    return result;
}

std::int32_t TUdps::SetDefault(std::int32_t index) {
    // The base calls the engine directly and not through Setup, so the events have to be raised
    // here as well.
    const std::int32_t result = TUdpsCustom::SetDefault(index);
    if (result == -1) raiseRefusal(lorvik::UDPS_ERROR_SETUP);
    if (result == 0) raiseEvent<TSdkSimpleEventArgs>(OnSetupRunning_, this);
    return result;
}

}  // namespace zerakapi
