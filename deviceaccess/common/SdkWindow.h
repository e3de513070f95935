// Notification windows: how the engines' worker threads hand results to the thread that made a
// wrapper, and how the trap receiver hands a trap to its automation object.
//
// The window routines (CreateSdkWindow, DestroySdkWindow, PostSdkMessage) make and use a hidden
// tool window of a named class. SdkNotificationWindow is the one window a wrapper class shares
// among its instances (TIoXml, THalLog, TUdps):
//
//     SdkNotificationWindow& family();     // one per wrapper class, with its lock
//     TIoXml::TIoXml(...) { family().attach(*this); }        // the first instance makes the window
//     TIoXml::~TIoXml() { family().detach(*this); }          // the last destroys it
//     family().post(*this, kind, block);                      // on a worker thread
//
// A notification is WM_USER + kind with the wrapper in wParam and a block of bytes (allocated
// with std::malloc by the poster, freed with std::free by the framework) in lParam; the window's
// thread hands (wrapper, message, block) to the class's dispatcher, in the order of posting, and
// frees the block afterwards whether or not a handler was bound. A notification for a wrapper
// that has been destroyed meanwhile never reaches it (its block is freed), even when a new wrapper
// has taken its address; a block that cannot be posted is freed at once.
//
// Make and destroy the wrappers on the thread that runs the window's message loop; stop the
// engine's callbacks of a wrapper before destroying it.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

#include "deviceaccess/common/SdkObject.h"
#include "platform/base/WinTypes.h"
#include "platform/win/Messages.h"

namespace zerakapi {

// Registers the class `className` with `procedure` under `instance` when it is not registered
// with that procedure already, and makes a hidden tool window of it; null when that fails.
HWND CreateSdkWindow(HINSTANCE instance, const char* className, WNDPROC procedure);
BOOL DestroySdkWindow(HWND window);
// Posts WM message `message` with (object, block); nonzero when posted.
BOOL PostSdkMessage(HWND window, UINT message, void* object, void* block);

class SdkNotificationWindow {
public:
    // Runs on the window's thread for a notification of a live wrapper: raise the event of
    // `message - WM_USER` from `block`. The framework frees the block afterwards.
    using Dispatcher = void (*)(TSdkObject* object, UINT message, const void* block);

    SdkNotificationWindow(std::string className, UINT kinds, Dispatcher dispatcher);
    SdkNotificationWindow(const SdkNotificationWindow&) = delete;
    SdkNotificationWindow& operator=(const SdkNotificationWindow&) = delete;

    // The family lock: held around the instance count and the window's making and ending,
    // never while an event runs. Wrappers may take it for their own shared state.
    std::recursive_mutex& lock() { return lock_; }

    void attach(TSdkObject& object);
    void detach(TSdkObject& object);
    // From any thread; takes over `block` (std::malloc'd) in every case. False when not posted.
    bool post(TSdkObject& object, UINT kind, void* block);

    HWND window() const;
    int instances() const;

private:
    struct Notice;
    static LRESULT procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    void deliver(TSdkObject* object, Notice* notice, UINT message);
    void freeQueued();

    const std::string className_;
    const UINT kinds_;
    const Dispatcher dispatcher_;
    mutable std::recursive_mutex lock_;
    HWND window_ = nullptr;
    std::uint64_t lastSerial_ = 0;
    std::unordered_map<TSdkObject*, std::uint64_t> live_;  // wrapper -> its serial number
};

}  // namespace zerakapi
