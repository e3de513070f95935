// The runtime's window class and the dispatch scope (WindowHost.h).
#include "platform/forms/WindowHost.h"

#include <mutex>
#include <vector>

#include "platform/forms/HostedControl.h"
#include "platform/text/CodePage.h"
#include "platform/win/Window.h"
#include "platform/win/WindowClass.h"

namespace platform::forms {

namespace {

// Routes messages of the runtime's window class to the WindowHost that owns the window, and runs
// deferred work when the outermost message ends. The host's pointer travels through the creation
// parameter into the window's extra bytes, where the procedure finds it for later messages.
// Dispatch depth and the deferred actions are kept per thread.
constexpr const char16_t* kClassName = u"LantrixFormsWindow";

struct DispatchState {
    int depth = 0;
    std::vector<std::function<void()>> atEnd;
};

DispatchState& dispatchState() {
    thread_local DispatchState state;
    return state;
}


void registerClass(WNDPROC procedure) {
    static std::once_flag once;
    std::call_once(once, [procedure] {
        WNDCLASSW wc;
        wc.style = CS_DBLCLKS | CS_GLOBALCLASS;
        wc.lpfnWndProc = procedure;
        // Room for the WindowHost pointer, which the procedure reads and writes at offset 0.
        wc.cbWndExtra = sizeof(LONG_PTR);
        wc.lpszClassName = kClassName;
        RegisterClassW(&wc);
    });
}

}  // namespace

DispatchScope::DispatchScope() { ++dispatchState().depth; }

DispatchScope::~DispatchScope() {
    DispatchState& state = dispatchState();
    if (--state.depth > 0) return;
    // Actions may open scopes of their own and add further actions; run until none is left.
    ++state.depth;
    flushWindowDrawing();
    while (!state.atEnd.empty()) {
        std::vector<std::function<void()>> actions;
        // An action may add to atEnd while this batch runs; swapping first keeps the loop's vector
        // unchanged.
        actions.swap(state.atEnd);
        for (auto& action : actions) action();
        flushWindowDrawing();
    }
    updateFocusState();
    --state.depth;
}

void DispatchScope::atEnd(std::function<void()> action) {
    DispatchState& state = dispatchState();
    if (state.depth == 0) {
        action();
        return;
    }
    state.atEnd.push_back(std::move(action));
}

WindowHost::~WindowHost() { destroyHostWindow(); }

HWND WindowHost::createHostWindow(DWORD exStyle, DWORD style, const RECT& rect, HWND parent,
                                  const std::string& title) {
    destroyHostWindow();
    registerClass(&WindowHost::procedure);
    const std::u16string wide = utf8ToUtf16(title);
    // The result is not needed: WM_NCCREATE sets hwnd_ during this call, and WM_NCDESTROY clears
    // it again if creation fails later.
    CreateWindowExW(exStyle, kClassName, wide.c_str(), style, rect.left, rect.top, rect.right - rect.left,
                    rect.bottom - rect.top, parent, nullptr, nullptr, this);
    return hwnd_;
}

void WindowHost::destroyHostWindow() {
    if (hwnd_ != nullptr && IsWindow(hwnd_)) DestroyWindow(hwnd_);
    hwnd_ = nullptr;
}

LRESULT WindowHost::handleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcW(hwnd_, message, wParam, lParam);
}

LRESULT WindowHost::procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    WindowHost* self = nullptr;
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        self = static_cast<WindowHost*>(create->lpCreateParams);
        SetWindowLongPtrW(hwnd, 0, reinterpret_cast<LONG_PTR>(self));
        if (self) self->hwnd_ = hwnd;
    } else {
        self = reinterpret_cast<WindowHost*>(GetWindowLongPtrW(hwnd, 0));
    }
    // Some messages arrive before WM_NCCREATE has stored the pointer.
    if (self == nullptr) return DefWindowProcW(hwnd, message, wParam, lParam);
    if (message == WM_NCDESTROY) {
        SetWindowLongPtrW(hwnd, 0, 0);
        const LRESULT result = DefWindowProcW(hwnd, message, wParam, lParam);
        if (self->hwnd_ == hwnd) {
            self->hwnd_ = nullptr;
            // Nothing of `self` is touched after this call; the result was taken beforehand.
            self->windowDestroyed();
        }
        return result;
    }
    DispatchScope scope;
    return self->handleMessage(message, wParam, lParam);
}

}  // namespace platform::forms
