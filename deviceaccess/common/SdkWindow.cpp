// Notification windows (SdkWindow.h).
#include "deviceaccess/common/SdkWindow.h"

#include <cstdlib>
#include <new>

#include "platform/win/MessageLoop.h"
#include "platform/win/Window.h"
#include "platform/win/WindowClass.h"

namespace zerakapi {

HWND CreateSdkWindow(HINSTANCE instance, const char* className, WNDPROC procedure) {
    WNDCLASSA existing{};
    const bool registered = GetClassInfoA(instance, className, &existing) != FALSE;
    // A class still tied to another procedure is dropped first, because RegisterClassA refuses a
    // name that is already registered under the same instance.
    if (registered && existing.lpfnWndProc != procedure) UnregisterClassA(className, instance);
    if (!registered || existing.lpfnWndProc != procedure) {
        WNDCLASSA wc{};
        wc.hInstance = instance;
        wc.lpfnWndProc = procedure != nullptr ? procedure : DefWindowProcA;
        wc.lpszClassName = className;
        RegisterClassA(&wc);
    }
    HWND window = CreateWindowExA(WS_EX_TOOLWINDOW, className, "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, instance,
                                  nullptr);
    // Sets the procedure on the window itself as well, so its messages reach `procedure` whatever
    // the class holds. A null `procedure` leaves the window with its class's own.
    if (window != nullptr && procedure != nullptr) {
        SetWindowLongPtrA(window, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(procedure));
    }
    return window;
}

BOOL DestroySdkWindow(HWND window) { return DestroyWindow(window); }

BOOL PostSdkMessage(HWND window, UINT message, void* object, void* block) {
    return PostMessageA(window, message, reinterpret_cast<WPARAM>(object), reinterpret_cast<LPARAM>(block));
}

// What travels in lParam: the wrapper's block and the serial number of the wrapper it was
// posted for, so a wrapper built later at the same address is not taken for it.
struct SdkNotificationWindow::Notice {
    std::uint64_t serial;
    void* block;
};

SdkNotificationWindow::SdkNotificationWindow(std::string className, UINT kinds, Dispatcher dispatcher)
    : className_(std::move(className)), kinds_(kinds), dispatcher_(dispatcher) {}

// Enters the wrapper under a fresh serial number, which starts at 1 and is not reused after a
// detach. The window belongs to the thread that attaches the first wrapper, so that thread has to
// pump its messages.
void SdkNotificationWindow::attach(TSdkObject& object) {
    std::lock_guard guard(lock_);
    live_[&object] = ++lastSerial_;
    if (live_.size() == 1 && window_ == nullptr) {
        window_ = CreateSdkWindow(nullptr, className_.c_str(), &SdkNotificationWindow::procedure);
        // Lets the static procedure find its family; until this is set, messages sent during
        // creation go to DefWindowProcA.
        if (window_ != nullptr) SetWindowLongPtrA(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
}

void SdkNotificationWindow::detach(TSdkObject& object) {
    std::lock_guard guard(lock_);
    live_.erase(&object);
    if (live_.empty() && window_ != nullptr) {
        // Has to run before the window is destroyed, since PeekMessageA filters by its handle.
        freeQueued();
        DestroySdkWindow(window_);
        window_ = nullptr;
    }
}

// The lock is held from the lookup through the posting, so a detach on another thread cannot
// remove the wrapper or the window in between. The wrapper's address serves just as a key here and
// is not dereferenced.
bool SdkNotificationWindow::post(TSdkObject& object, UINT kind, void* block) {
    Notice* notice = nullptr;
    {
        std::lock_guard guard(lock_);
        const auto it = live_.find(&object);
        if (kind < kinds_ && it != live_.end() && window_ != nullptr) {
            notice = new (std::nothrow) Notice{it->second, block};
            if (notice != nullptr &&
                PostSdkMessage(window_, WM_USER + kind, &object, notice) != FALSE) {
                return true;
            }
        }
    }
    // Reached on each failure: a kind out of range, a wrapper that is not attached, no window, no
    // memory or a refused post. `notice` may be null, which delete accepts.
    delete notice;
    std::free(block);
    return false;
}

HWND SdkNotificationWindow::window() const {
    std::lock_guard guard(lock_);
    return window_;
}

int SdkNotificationWindow::instances() const {
    std::lock_guard guard(lock_);
    return static_cast<int>(live_.size());
}

LRESULT SdkNotificationWindow::procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<SdkNotificationWindow*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    if (self == nullptr || message < WM_USER || message >= WM_USER + self->kinds_) {
        return DefWindowProcA(hwnd, message, wParam, lParam);
    }
    auto* notice = reinterpret_cast<Notice*>(lParam);
    auto* object = reinterpret_cast<TSdkObject*>(wParam);
    // Not a notification of ours (every post names its wrapper): answered and left alone.
    if (object == nullptr || notice == nullptr) return 0;
    // Notice and block are freed here whether deliver dispatched them or dropped them as stale, so
    // a dispatcher must not keep the block's address.
    self->deliver(object, notice, message);
    std::free(notice->block);
    delete notice;
    return 0;
}

// Compares serial numbers under the lock but calls the dispatcher after releasing it, so workers
// can go on posting while a handler runs.
void SdkNotificationWindow::deliver(TSdkObject* object, Notice* notice, UINT message) {
    {
        std::lock_guard guard(lock_);
        const auto it = live_.find(object);
        if (it == live_.end() || it->second != notice->serial) return;  // destroyed since the post
    }
    dispatcher_(object, message, notice->block);
}

// The window is going: notifications still queued for it would be dropped with their blocks.
void SdkNotificationWindow::freeQueued() {
    MSG msg;
    // The upper bound is inclusive: three kinds cover WM_USER to WM_USER + 2. Other messages stay
    // queued.
    while (PeekMessageA(&msg, window_, WM_USER, WM_USER + kinds_ - 1, PM_REMOVE) != FALSE) {
        auto* notice = reinterpret_cast<Notice*>(msg.lParam);
        if (notice == nullptr) continue;
        std::free(notice->block);
        delete notice;
    }
}

}  // namespace zerakapi
