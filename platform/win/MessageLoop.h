// The message loop of a user-interface thread.
//
// Every thread that makes windows, timers or descriptor watchers has one loop, made on first
// use. It carries posted messages (in the order they were posted, from any thread), messages
// sent from other threads (handled inside the loop while the sender waits), watched sockets,
// timers and the quit request. A loop that has nothing to do sleeps in poll() until a post, a
// send, a socket, the display connection or the next timer wakes it. Nested loops stack on the
// same queue: DoEvents runs what is pending and returns; a modal loop or a wait such as an HTTP
// Download pumps with pumpUntil until its flag is set or its time is up; a WM_QUIT met inside a
// nested loop ends it and is posted again for the loop below. Time is the process clock
// (platform/base/Clock.h), so under a test's VirtualClock timers fire only as the test advances
// time (see AdvanceAndPump.h).
#pragma once

#include "platform/base/WinTypes.h"
#include "platform/win/Messages.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

namespace platform {

class DisplayConnection;

// The calling thread's loop.
class MessageLoop {
public:
    MessageLoop() = delete;

    // GetMessage, TranslateMessage, DispatchMessage until WM_QUIT; returns its exit code.
    static int run();

    // Runs everything that is pending now (sent messages, ready sockets, posted messages, timers
    // due when it began) and returns the number of messages dispatched. Re-entrant: a handler
    // may call it. A WM_QUIT ends it and stays queued for the loop below.
    static int doEvents();

    // Runs what a waiting loop (GetMessage) would run now, without waiting for more: as
    // doEvents, except that painting waits for its display frame (FramePacer.h) as it does in
    // the waiting loop. Returns the number of messages dispatched.
    static int runDue();

    // A nested wait: dispatches messages until done() is true (checked after each message) or
    // `limit` has passed on the process clock. A worker that sets what done() reads posts a
    // message too, so the loop wakes up to look.
    enum class WaitResult { Done, TimedOut, Quit };
    static WaitResult pumpUntil(const std::function<bool()>& done,
                                std::optional<std::chrono::milliseconds> limit = std::nullopt);

    // The earliest due time of this thread's timers (process clock, ms), if any runs.
    static std::optional<std::uint64_t> nextTimerDue();
    // When the next display frame may paint (process clock, ms), if the loop's last look found
    // painting that waits for it.
    static std::optional<std::uint64_t> nextFrameDue();

    // Connects a display backend's connection to this thread's loop (nullptr to disconnect).
    static void setDisplayConnection(DisplayConnection* display);
};

}  // namespace platform

// GetMessage: waits for the next message for `hwnd` (NULL: any window of this thread and thread
// messages; (HWND)-1: thread messages only) in the range first..last (0, 0: all). Returns 0 for
// WM_QUIT, -1 when hwnd is not a window of this thread, otherwise nonzero.
BOOL GetMessageA(MSG* msg, HWND hwnd, UINT first, UINT last);
BOOL GetMessageW(MSG* msg, HWND hwnd, UINT first, UINT last);

// PeekMessage: like GetMessage but returns FALSE at once when nothing matches. PM_REMOVE takes
// the message; WM_QUIT is found whatever the filter says.
constexpr UINT PM_NOREMOVE = 0x0000;
constexpr UINT PM_REMOVE = 0x0001;
constexpr UINT PM_NOYIELD = 0x0002;
BOOL PeekMessageA(MSG* msg, HWND hwnd, UINT first, UINT last, UINT removeFlags);
BOOL PeekMessageW(MSG* msg, HWND hwnd, UINT first, UINT last, UINT removeFlags);

// Keyboard translation: a key press (WM_KEYDOWN, WM_SYSKEYDOWN) posts one WM_CHAR (WM_SYSCHAR)
// per UTF-16 unit of the characters it types. TRUE for key messages.
BOOL TranslateMessage(const MSG* msg);

// Hands the message to its window's procedure (a WM_TIMER with a TIMERPROC or a callback timer
// to that instead) and returns the result; thread messages are not dispatched.
LRESULT DispatchMessageA(const MSG* msg);
LRESULT DispatchMessageW(const MSG* msg);

// Queues the message for the window's thread and returns at once. Safe from any thread;
// messages from one thread arrive in the order they were posted. NULL posts a thread message to
// the calling thread. FALSE for a stale handle or a thread that has ended.
BOOL PostMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
BOOL PostMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// Calls the window's procedure and returns its result. On the owner thread the call is direct.
// From another thread the message is handed to the owner's loop and the sender waits until it
// has been handled (meanwhile the sender handles messages sent to its own windows, so two
// threads sending to each other do not lock up). 0 at once, with ERROR_INVALID_WINDOW_HANDLE,
// for a stale handle, when the owner thread has ended, or when the window is destroyed while the
// sender waits.
LRESULT SendMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT SendMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// Asks the calling thread's loop to end: GetMessage returns 0 once the posted messages before
// it have been retrieved.
void PostQuitMessage(int exitCode);

inline BOOL GetMessage(MSG* msg, HWND hwnd, UINT first, UINT last) { return GetMessageW(msg, hwnd, first, last); }
inline BOOL PeekMessage(MSG* msg, HWND hwnd, UINT first, UINT last, UINT removeFlags) {
    return PeekMessageW(msg, hwnd, first, last, removeFlags);
}
inline LRESULT DispatchMessage(const MSG* msg) { return DispatchMessageW(msg); }
inline BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return PostMessageW(hwnd, message, wParam, lParam);
}
inline LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return SendMessageW(hwnd, message, wParam, lParam);
}

// "Let pending window messages run": the forms runtime's DoEvents.
inline void DoEvents() { platform::MessageLoop::doEvents(); }
