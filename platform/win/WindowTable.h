// The process-wide table of windows and window classes (internal to platform/win).
//
// A window handle is an opaque number that is never handed out twice, so a stale handle is
// always recognised: it is simply not in the table. Every window belongs to the thread that
// created it (its loop gets the window's posted and sent messages). The table's one mutex guards
// the records and their fields; it is never held while a window procedure runs.
//
// The record also keeps what the window system acts on: position, size, z-order (the order of a
// parent's children; top-level windows in `topLevelOrder`), visibility and enabling (style
// bits), the back buffer of a top-level window, the invalid region waiting for WM_PAINT, the
// window shape, icons and window properties. Painting.cpp, WindowPosition.cpp, the input files
// and the display backends read and change them under the table's mutex.
#pragma once

#include "platform/base/WinTypes.h"
#include "platform/gdi/Region.h"
#include "platform/win/Messages.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace platform::gdi {
class Bitmap;
}

namespace platform::detail {

class ThreadLoop;

struct WindowClassRecord {
    ATOM atom = 0;
    std::string name;  // UTF-8, compared without regard to ASCII letter case
    HINSTANCE instance = nullptr;
    UINT style = 0;
    WNDPROC proc = nullptr;
    bool unicode = false;  // registered through the W functions
    int windowExtraBytes = 0;
    HICON icon = nullptr;
    HICON smallIcon = nullptr;
    HCURSOR cursor = nullptr;
    HBRUSH background = nullptr;
    int windowCount = 0;
};

// One standard scroll bar (ScrollBar.h).
struct ScrollBarState {
    int min = 0;
    int max = 0;
    UINT page = 0;
    int pos = 0;
};

struct Window {
    HWND handle = nullptr;
    DWORD threadId = 0;
    std::weak_ptr<ThreadLoop> loop;  // the owner thread's loop
    std::shared_ptr<WindowClassRecord> windowClass;

    WNDPROC proc = nullptr;
    bool unicode = false;  // the current procedure was set through the W functions
    LONG_PTR userData = 0;
    std::vector<unsigned char> extraBytes;  // cbWndExtra of the class, for GetWindowLongPtr(n >= 0)

    DWORD style = 0;
    DWORD exStyle = 0;
    UINT_PTR id = 0;  // a child window's identifier (the hMenu argument of CreateWindowEx)
    HINSTANCE instance = nullptr;
    std::string title;  // UTF-8

    // Relations: a child lies inside its parent; an owned top-level window goes with its owner.
    HWND parent = nullptr;
    HWND owner = nullptr;
    std::vector<HWND> children;  // top of the sibling order first
    bool messageOnly = false;    // created under HWND_MESSAGE: never shown, only receives messages
    RECT rect;                   // window rectangle in the parent's client coordinates (screen for top-level)

    bool destroying = false;  // DestroyWindow has begun; WM_NCDESTROY ends it

    // --- Window system (painting, input, display) ---
    std::shared_ptr<gdi::Bitmap> backBuffer;  // top-level windows: the pixels of the window and its children
    gdi::Region update;                       // invalid part of the client area, client coordinates
    bool eraseNeeded = false;                 // the next BeginPaint sends WM_ERASEBKGND
    bool frameNeeded = false;                 // the next BeginPaint sends WM_NCPAINT
    bool paintPending = false;                // counted in WindowTable::pendingPaints
    std::optional<gdi::Region> shape;         // SetWindowRgn, window coordinates
    HICON bigIcon = nullptr;
    HICON smallIcon = nullptr;
    RECT restoreRect;                         // a maximised or minimised window's rectangle before
    std::vector<std::pair<std::string, HANDLE>> props;  // SetProp, names compared without case
    HWND lastFocus = nullptr;                 // a top-level window's focus, given back on activation
    ScrollBarState scrollBars[2];             // SB_HORZ, SB_VERT (shown by WS_HSCROLL, WS_VSCROLL)
};

class WindowTable {
public:
    static WindowTable& instance();

    std::mutex mutex;  // guards everything below and every Window and class record

    // Changes (under the mutex) whenever a window leaves the table or its procedure or user
    // data changes, so a thread may keep what it looked up about a window (its loop, its
    // procedure, its user data) and use it without the mutex while the edition it read then is
    // still the current one.
    static inline std::atomic<std::uint64_t> edition{0};
    static void changed() { edition.fetch_add(1, std::memory_order_release); }

    // With the mutex held: the live window for `hwnd`, or nullptr for a stale or foreign value.
    Window* find(HWND hwnd);
    Window& add(std::unique_ptr<Window> window);  // gives it a new handle
    void remove(HWND hwnd);
    std::vector<HWND> windowsOfThread(DWORD threadId) const;

    std::unordered_map<std::uintptr_t, std::unique_ptr<Window>> windows;
    std::vector<std::shared_ptr<WindowClassRecord>> classes;
    std::vector<HWND> topLevelOrder;                  // shown and hidden top-level windows, topmost first
    std::unordered_map<DWORD, int> pendingPaints;     // per thread: windows with an invalid region
    ATOM nextAtom = 0xC000;  // registered class atoms use the platform's range 0xC000-0xFFFF

private:
    std::uintptr_t nextHandle_ = 0x10010;
};

// The current procedure of a window (null for a stale handle), read under the table's mutex.
WNDPROC windowProcedure(HWND hwnd);

// Calls the window's current procedure on the calling thread; 0 for a stale handle.
LRESULT callWindow(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// The same for a window that must belong to the calling thread; false (nothing called) for a
// stale handle or another thread's window.
bool callOwnWindow(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);

// What the calling thread last looked up about the window it dispatched to. A loop that
// dispatches many messages fetches it once and hands it to callOwnWindow with each: every look
// into a shared library's thread-local storage costs a call.
struct DispatchMemory;
DispatchMemory& dispatchMemory();
bool callOwnWindow(DispatchMemory& memory, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam,
                   LRESULT& result);

// A window's user data (GWLP_USERDATA) as the calling thread last dispatched a message to it,
// while that is still current (a procedure that finds its object there reads it without the
// table's mutex); false otherwise.
bool rememberedUserData(HWND hwnd, LONG_PTR& userData);

// The owner thread of a window and its loop; threadId 0 for a stale handle.
struct WindowOwner {
    DWORD threadId = 0;
    std::shared_ptr<ThreadLoop> loop;
};
WindowOwner windowOwner(HWND hwnd);

// Queues a message posted to the window `msg.hwnd` for the window's thread; false for a stale
// handle or a thread that has ended. The calling thread remembers the last window it posted
// to, so a stream of posts to one window (a worker handing results to its hidden window) takes
// neither the table's mutex nor a look-up: only the queue's lock.
bool postToWindowThread(const MSG& msg);

// The window and all its descendants, for message filters that name a window.
std::vector<HWND> windowAndDescendants(HWND hwnd);

// Replaces a window's procedure without changing whether it counts as a Unicode window (used
// by the subclassing chain, which stands in for the procedure it replaces). Returns the old one.
WNDPROC replaceProcedureKeepingCharset(HWND hwnd, WNDPROC proc);

// Forgets every window of a thread that has ended, without messages: its procedures cannot run
// any more. Their queued and pending messages went with the thread's loop.
void forgetWindowsOfThread(DWORD threadId);

struct ClassName;
// With the table's mutex held: the class of that name or atom registered by `instance`, or a
// global class (CS_GLOBALCLASS) of that name.
std::shared_ptr<WindowClassRecord> findClass(const ClassName& name, HINSTANCE instance);

// ASCII case-insensitive comparison, as class names are compared.
bool sameClassName(const std::string& a, const std::string& b);

}  // namespace platform::detail
