#include "platform/win/HiddenWindow.h"

#include "platform/win/Window.h"
#include "platform/win/WindowClass.h"
#include "platform/win/WindowTable.h"

#include <mutex>

namespace platform {
namespace {

constexpr char16_t kClassName[] = u"LantrixHiddenWindow";

void registerClassOnce(WNDPROC procedure) {
    static std::once_flag once;
    std::call_once(once, [&] {
        WNDCLASSW wc;
        wc.lpfnWndProc = procedure;
        wc.lpszClassName = kClassName;
        RegisterClassW(&wc);
    });
}

}  // namespace

HiddenWindow::HiddenWindow(Handler handler) : handler_(std::move(handler)) {
    registerClassOnce(&HiddenWindow::procedure);
    hwnd_ = CreateWindowExW(0, kClassName, u"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    if (hwnd_) SetWindowLongPtrW(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

HiddenWindow::~HiddenWindow() {
    if (!hwnd_) return;
    SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);  // the owner is going: its handler sees no more
    DestroyWindow(hwnd_);
}

LRESULT HiddenWindow::procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // Its owner as the dispatch just found it, without a look-up, for every message but the
    // first of a run.
    LONG_PTR owner = 0;
    if (!detail::rememberedUserData(hwnd, owner)) owner = GetWindowLongPtrW(hwnd, GWLP_USERDATA);
    auto* self = reinterpret_cast<HiddenWindow*>(owner);
    if (self && self->handler_) return self->handler_(hwnd, message, wParam, lParam);
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

}  // namespace platform
