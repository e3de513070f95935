/*
 * Looks up window records and hands messages to their procedures or loops. The free functions that
 * consult the table lock its mutex and copy out what they need, and they release it before a
 * window procedure or a loop's post runs. find, add, remove and windowsOfThread take no lock
 * themselves, so the caller must hold it. Two thread-local memories, one for dispatching and one
 * for posting, let a thread skip the lock while the table's edition stays the same; removing a
 * window or replacing its procedure moves the edition on.
 */
#include "platform/win/WindowTable.h"

#include "platform/thread/Thread.h"
#include "platform/win/ThreadLoop.h"

#include <algorithm>
#include <cctype>
#include <utility>

namespace platform::detail {

WindowTable& WindowTable::instance() {
    // Never destroyed: threads that end during process exit still find it.
    static WindowTable* table = new WindowTable();
    return *table;
}

Window* WindowTable::find(HWND hwnd) {
    const auto it = windows.find(reinterpret_cast<std::uintptr_t>(hwnd));
    return it == windows.end() ? nullptr : it->second.get();
}

Window& WindowTable::add(std::unique_ptr<Window> window) {
    // The first window gets 0x10010, the next 0x10012.
    const std::uintptr_t value = nextHandle_;
    nextHandle_ += 2;  // even numbers, never reused
    window->handle = reinterpret_cast<HWND>(value);
    // The record lives on the heap, so this reference survives the move and later rehashing, until
    // the window is removed.
    Window& added = *window;
    windows.emplace(value, std::move(window));
    return added;
}

void WindowTable::remove(HWND hwnd) {
    // One edition serves the whole table, so memories of other windows go stale as well and are
    // looked up again.
    changed();
    // Must come before the erase: the flag and the thread are read from the record, and a missed
    // decrement would leave the thread's count too high.
    if (Window* window = find(hwnd); window && window->paintPending) --pendingPaints[window->threadId];
    std::erase(topLevelOrder, hwnd);
    windows.erase(reinterpret_cast<std::uintptr_t>(hwnd));
}

// A copy in no particular order, so the caller may remove windows while walking it.
std::vector<HWND> WindowTable::windowsOfThread(DWORD threadId) const {
    std::vector<HWND> result;
    for (const auto& [value, window] : windows)
        if (window->threadId == threadId) result.push_back(window->handle);
    return result;
}

WNDPROC windowProcedure(HWND hwnd) {
    auto& table = WindowTable::instance();
    std::lock_guard lock(table.mutex);
    const Window* window = table.find(hwnd);
    return window ? window->proc : nullptr;
}

// The procedure runs after windowProcedure has released the mutex, so it can use the table itself;
// std::mutex cannot be locked twice by one thread.
LRESULT callWindow(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    const WNDPROC proc = windowProcedure(hwnd);
    return proc ? proc(hwnd, message, wParam, lParam) : 0;
}

// What the calling thread last looked up about one window, and the table's edition then.
struct DispatchMemory {
    HWND hwnd = nullptr;
    std::uint64_t edition = 0;
    WNDPROC proc = nullptr;  // a window of this thread: its procedure
    LONG_PTR userData = 0;
};

namespace {

thread_local DispatchMemory lastDispatched;

// Plain values, so that reading them needs no initialisation check; the loop is kept alive by
// PostedLoopKeeper.
struct PostMemory {
    HWND hwnd = nullptr;
    std::uint64_t edition = 0;
    ThreadLoop* loop = nullptr;
    bool threadEnding = false;  // the keeper is gone: remember nothing more
};
thread_local PostMemory lastPostedTo;

// Owns the loop behind the raw pointer in lastPostedTo. At thread end the destructor body clears
// that pointer before the member lets the loop go.
struct PostedLoopKeeper {
    std::shared_ptr<ThreadLoop> loop;
    ~PostedLoopKeeper() { lastPostedTo = PostMemory{nullptr, 0, nullptr, true}; }
};
thread_local PostedLoopKeeper postedLoopKeeper;

}  // namespace

DispatchMemory& dispatchMemory() { return lastDispatched; }

bool callOwnWindow(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    return callOwnWindow(lastDispatched, hwnd, message, wParam, lParam, result);
}

bool callOwnWindow(DispatchMemory& memory, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam,
                   LRESULT& result) {
    // The null test matters: an unused memory holds a null handle and edition 0, which would match
    // a table still at edition 0 and call a null procedure.
    if (hwnd == nullptr || memory.hwnd != hwnd || memory.edition != WindowTable::edition.load(std::memory_order_acquire)) {
        auto& table = WindowTable::instance();
        std::lock_guard lock(table.mutex);
        const Window* window = table.find(hwnd);
        if (!window || window->threadId != GetCurrentThreadId()) return false;
        memory = DispatchMemory{hwnd, WindowTable::edition.load(std::memory_order_relaxed), window->proc, window->userData};
    }
    // The procedure may destroy windows and so change the memory: call a copy.
    const WNDPROC proc = memory.proc;
    result = proc(hwnd, message, wParam, lParam);
    return true;
}

bool rememberedUserData(HWND hwnd, LONG_PTR& userData) {
    const DispatchMemory& memory = lastDispatched;
    if (hwnd == nullptr || memory.hwnd != hwnd ||
        memory.edition != WindowTable::edition.load(std::memory_order_acquire))
        return false;
    userData = memory.userData;
    return true;
}

WindowOwner windowOwner(HWND hwnd) {
    auto& table = WindowTable::instance();
    std::lock_guard lock(table.mutex);
    const Window* window = table.find(hwnd);
    if (!window) return {};
    return {window->threadId, window->loop.lock()};
}

// A null handle skips the memory, is not found in the table and gives false.
bool postToWindowThread(const MSG& msg) {
    PostMemory& memory = lastPostedTo;
    if (msg.hwnd != nullptr && memory.hwnd == msg.hwnd &&
        memory.edition == WindowTable::edition.load(std::memory_order_acquire))
        return memory.loop->post(msg);
    std::shared_ptr<ThreadLoop> loop;
    std::uint64_t edition = 0;
    {
        auto& table = WindowTable::instance();
        std::lock_guard lock(table.mutex);
        const Window* window = table.find(msg.hwnd);
        if (!window) return false;
        loop = window->loop.lock();
        edition = WindowTable::edition.load(std::memory_order_relaxed);
    }
    if (!loop) return false;
    // Once the keeper is destroyed it must not be assigned to; the local pointer then keeps the
    // loop alive for this one post.
    if (!memory.threadEnding) {
        postedLoopKeeper.loop = loop;
        memory = PostMemory{msg.hwnd, edition, loop.get(), false};
    }
    return loop->post(msg);
}

std::vector<HWND> windowAndDescendants(HWND hwnd) {
    auto& table = WindowTable::instance();
    std::lock_guard lock(table.mutex);
    std::vector<HWND> result;
    if (!table.find(hwnd)) return result;
    result.push_back(hwnd);
    // Walks by index because the insert may reallocate the vector. If A has children B and C, and
    // B has D, the result is A, B, C, D.
    for (std::size_t i = 0; i < result.size(); ++i) {
        const Window* window = table.find(result[i]);
        if (window) result.insert(result.end(), window->children.begin(), window->children.end());
    }
    return result;
}

WNDPROC replaceProcedureKeepingCharset(HWND hwnd, WNDPROC proc) {
    auto& table = WindowTable::instance();
    std::lock_guard lock(table.mutex);
    Window* window = table.find(hwnd);
    if (!window) return nullptr;
    // Makes threads that remember the old procedure look it up again.
    table.changed();
    return std::exchange(window->proc, proc);
}

void forgetWindowsOfThread(DWORD threadId) {
    auto& table = WindowTable::instance();
    std::lock_guard lock(table.mutex);
    for (HWND hwnd : table.windowsOfThread(threadId)) {
        Window* window = table.find(hwnd);
        // remove() touches neither the class count nor the parent's child list, so both are put
        // right here first. The parent may already have gone in an earlier round; find then gives
        // null.
        --window->windowClass->windowCount;
        if (Window* parent = table.find(window->parent)) std::erase(parent->children, hwnd);
        table.remove(hwnd);
    }
}

bool sameClassName(const std::string& a, const std::string& b) {
    // Passing both ends makes lengths count: "Edit" equals "EDIT" but not "Edit2". The unsigned
    // char parameters keep bytes above 0x7F valid for tolower.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](unsigned char x, unsigned char y) {
        return std::tolower(x) == std::tolower(y);
    });
}

}  // namespace platform::detail
