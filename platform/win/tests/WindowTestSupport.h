// Test helpers for platform/win: a window class that records what its windows receive, and a
// thread that runs a loop of its own (the owner thread of cross-thread tests).
#pragma once

#include "platform/text/CodePage.h"
#include "platform/thread/Thread.h"
#include "platform/win/HiddenWindow.h"
#include "platform/win/MessageLoop.h"
#include "platform/win/Window.h"
#include "platform/win/WindowClass.h"

#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace testsupport {

inline std::string messageName(UINT message) {
    static const std::map<UINT, std::string> names = {
        {WM_NCCREATE, "NCCREATE"},   {WM_CREATE, "CREATE"},         {WM_DESTROY, "DESTROY"},
        {WM_NCDESTROY, "NCDESTROY"}, {WM_STYLECHANGING, "STYLECHANGING"}, {WM_STYLECHANGED, "STYLECHANGED"},
        {WM_TIMER, "TIMER"},         {WM_CLOSE, "CLOSE"},           {WM_COPYDATA, "COPYDATA"}};
    const auto it = names.find(message);
    if (it != names.end()) return it->second;
    if (message >= WM_USER && message < WM_APP) return "USER+" + std::to_string(message - WM_USER);
    return std::to_string(message);
}

// Windows of class "Recorder" log each message as "<title>:<message>"; `react` may answer a
// message instead of DefWindowProc.
class Recorder {
public:
    using Reaction = std::function<std::optional<LRESULT>(HWND, UINT, WPARAM, LPARAM)>;

    Recorder() {
        static std::once_flag once;
        std::call_once(once, [] {
            WNDCLASSW wc;
            wc.lpfnWndProc = &Recorder::procedure;
            wc.lpszClassName = u"Recorder";
            wc.cbWndExtra = 16;
            RegisterClassW(&wc);
        });
        std::lock_guard lock(mutex());
        current() = this;
    }
    ~Recorder() {
        std::lock_guard lock(mutex());
        current() = nullptr;
    }

    HWND create(const char* title, HWND parent = nullptr, DWORD style = 0, DWORD exStyle = 0) {
        const std::u16string wide = platform::utf8ToUtf16(title);
        return CreateWindowExW(exStyle, u"Recorder", wide.c_str(), style, 0, 0, 100, 50, parent, nullptr, nullptr,
                               nullptr);
    }

    // The log so far, keeping only the given messages (all when empty), and clears it.
    std::vector<std::string> take(std::set<UINT> only = {}) {
        std::lock_guard lock(mutex());
        std::vector<std::string> result;
        for (const auto& [hwnd, message] : log_)
            if (only.empty() || only.count(message)) result.push_back(names_[hwnd] + ":" + messageName(message));
        log_.clear();
        return result;
    }

    void setReaction(Reaction reaction) {
        std::lock_guard lock(mutex());
        reaction_ = std::move(reaction);
    }

private:
    static std::mutex& mutex() {
        static std::mutex m;
        return m;
    }
    static Recorder*& current() {
        static Recorder* r = nullptr;
        return r;
    }

    static LRESULT procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
        Reaction reaction;
        {
            std::lock_guard lock(mutex());
            Recorder* self = current();
            if (self) {
                if (message == WM_NCCREATE)
                    self->names_[hwnd] = platform::utf16ToUtf8(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpszName);
                self->log_.emplace_back(hwnd, message);
                reaction = self->reaction_;
            }
        }
        if (reaction)
            if (const auto answer = reaction(hwnd, message, wParam, lParam)) return *answer;
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }

    std::vector<std::pair<HWND, UINT>> log_;
    std::map<HWND, std::string> names_;
    Reaction reaction_;
};

// A thread with a loop of its own: `setup` runs on it first (making its windows), then it
// pumps messages until stop(). call() runs a function on it and waits.
class LoopThread {
public:
    explicit LoopThread(std::function<void()> setup = {}) {
        std::promise<HWND> ready;
        thread_.start([setup = std::move(setup), &ready] {
            platform::HiddenWindow control([](HWND, UINT message, WPARAM, LPARAM lParam) -> LRESULT {
                if (message == kRun) (*reinterpret_cast<std::function<void()>*>(lParam))();
                if (message == kQuit) PostQuitMessage(0);
                return 0;
            });
            if (setup) setup();
            ready.set_value(control.hwnd());
            platform::MessageLoop::run();
        });
        control_ = ready.get_future().get();
    }
    ~LoopThread() { stop(); }

    void call(std::function<void()> function) {
        SendMessageW(control_, kRun, 0, reinterpret_cast<LPARAM>(&function));
    }
    void stop() {
        if (!thread_.holdsThread()) return;
        PostMessageW(control_, kQuit, 0, 0);
        thread_.join();
    }
    DWORD id() const { return thread_.id(); }

private:
    static constexpr UINT kRun = WM_APP + 1;
    static constexpr UINT kQuit = WM_APP + 2;
    platform::Thread thread_;
    HWND control_ = nullptr;
};

}  // namespace testsupport
