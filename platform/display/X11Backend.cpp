#include "platform/display/X11Backend.h"

#include "platform/display/IconPixels.h"
#include "platform/display/X11DataExchange.h"
#include "platform/display/X11Keys.h"
#include "platform/display/X11SelectionTransfer.h"
#include "platform/display/X11SharedImage.h"
#include "platform/display/X11WindowManager.h"
#include "platform/gdi/Bitmap.h"
#include "platform/gdi/Region.h"
#include "platform/text/CodePage.h"
#include "platform/thread/Thread.h"
#include "platform/win/Cursor.h"
#include "platform/win/DesktopFrame.h"
#include "platform/win/FdWatcher.h"
#include "platform/win/Focus.h"
#include "platform/win/Input.h"
#include "platform/win/MessageLoop.h"
#include "platform/win/Timers.h"
#include "platform/win/Window.h"
#include "platform/win/WindowPosition.h"
#include "platform/win/WindowSystem.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/extensions/Xrender.h>
#include <X11/extensions/shape.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

using platform::detail::RawInput;

namespace platform::display {

struct X11Backend::State {
    Display* display = nullptr;
    int screen = 0;
    Window root = 0;
    Visual* visual = nullptr;
    GC gc = nullptr;
    XIM inputMethod = nullptr;
    DWORD loopThread = 0;  // the thread whose loop polls the connection

    std::recursive_mutex mutex;  // guards the maps below
    struct TopLevel {
        Window xwindow = 0;
        XIC inputContext = nullptr;
        bool mapped = false;        // the server shows it (MapNotify came)
        bool mapRequested = false;  // we asked for it to be shown and not hidden since
        bool reparented = false;    // inside a window manager's frame, as of the events read so far
        // Where the server (or the window manager) last said the window is: the window system
        // is told, and a move to that very place is not asked back.
        std::optional<RECT> desktopRect;
        // The size the hints of a window that keeps its size hold (X11WindowManager::placeHints).
        SIZE hintedSize{};
        // When the window was last asked to be mapped while its MapNotify is awaited (0: none
        // is), and how often it was asked again; whether the question about the maps asked so far
        // (mapProbe) was asked since this map.
        std::uint64_t mapAskedAt = 0;
        int mapRepeats = 0;
        bool mapQuestioned = false;
        // A layout of the window took a guess of its frame: the window manager's answer is
        // awaited, and no question about it waits for it again.
        bool frameAwaited = false;
        // A window manager has put the window into its frame and has yet to answer the question
        // asked after that (takeOverProbe): until it does, it may still be placing and sizing it.
        bool takeOverAwaited = false;
        // A request to minimise the window came (WM_CHANGE_STATE, sent to the root window by a
        // pager or the operator's desktop) and its state has not changed since.
        bool minimiseAsked = false;
    };
    std::map<HWND, TopLevel> windows;
    std::map<Window, HWND> byXWindow;
    std::map<std::uintptr_t, Cursor> standardCursors;
    std::map<HCURSOR, Cursor> pictureCursors;
    Cursor current = None;
    Window clipWindow = 0;
    std::optional<RECT> clip;
    HWND captureTop = nullptr;
    std::unique_ptr<X11DataExchange> exchange;  // clipboard and drops
    // Presenting through shared memory where the server offers it; each top-level window's
    // image (made on its first present). Under the mutex.
    bool sharedMemory = false;
    std::map<HWND, std::unique_ptr<X11SharedImage>> sharedImages;

    std::optional<X11WindowManager> windowManager;
    // Wakes the loop's thread to ask again for maps that went unanswered (real time: the window
    // manager is another process, whatever clock the program's timers read).
    int mapTimer = -1;
    FdWatcher mapTimerWatch;
    // The window whose frame the window manager is asked for when it has taken one of ours: it
    // answers after it is done with what it does as it takes a window (made on first use). When
    // the question was last sent while an answer is awaited (0: none is), and how often since.
    // The loop's thread alone uses these.
    Window takeOverProbe = 0;
    std::uint64_t takeOverAskedAt = 0;
    int takeOverRepeats = 0;
    // The window asked about while maps are awaited: the window manager answers after it has
    // handled the maps asked before (made on first use). When the question was last sent while
    // its answer is awaited (0: none is), and how often since. The loop's thread alone uses these.
    Window mapProbe = 0;
    std::uint64_t mapQuestionAskedAt = 0;
    int mapQuestionRepeats = 0;
    // The program's active window when a window manager announced itself, until that manager has
    // taken windows over (activateTakenWindow). The loop's thread alone uses it.
    HWND activeAtArrival = nullptr;
    Atom wmProtocols, wmDelete, wmChangeState, netWmName, utf8String, netWmIcon, manager, windowManagerSelection;

    Atom atom(const char* name) { return XInternAtom(display, name, False); }

    HWND hwndOf(Window xwindow) {
        std::lock_guard lock(mutex);
        const auto it = byXWindow.find(xwindow);
        return it == byXWindow.end() ? nullptr : it->second;
    }
    Window xwindowOf(HWND hwnd) {
        std::lock_guard lock(mutex);
        const auto it = windows.find(hwnd);
        return it == windows.end() ? 0 : it->second.xwindow;
    }
};

namespace {

int ignoreErrors(Display*, XErrorEvent*) { return 0; }

SIZE sizeOf(const RECT& r) { return SIZE{r.right - r.left, r.bottom - r.top}; }
// A window manager that was starting when a map request came may leave it unread until more
// reaches it (openbox 3.6 does), and on a busy machine its start may take many seconds: a window
// whose MapNotify has not come is asked again every kMapRepeatMs, at most kMapRepeats times (a
// window manager may also keep a window unmapped on purpose; the repeats cost it nothing then).
// A window manager that answers questions is asked one after the maps, again every kMapRepeatMs
// and, after kMapRepeats times, every kSlowRepeatMs until it answers: each question that reaches
// it gets it to handle what it left unread, and its answer says that it has handled the maps. One
// that answers no questions is asked nothing once the repeats are done.
constexpr std::uint64_t kMapRepeatMs = 100;
constexpr int kMapRepeats = 20;
constexpr std::uint64_t kSlowRepeatMs = 1000;
// How long the first question about a window's frame waits for the window manager's answer (it
// answers at once; one that hangs holds the program no longer than this). An answer that comes
// later still reaches the window's layout, and later questions about the window do not wait.
constexpr std::chrono::milliseconds kFrameAnswerWait{500};

// Menus and tooltips: popups that stay above everything or never take the focus.
bool isMenuKind(const detail::TopLevelInfo& info) {
    return (info.style & WS_POPUP) && (info.style & WS_CAPTION) != WS_CAPTION &&
           (info.exStyle & (WS_EX_TOPMOST | WS_EX_NOACTIVATE));
}

// A window that the program waits for: a modal dialog, shown and taking input while its owner is
// held still.
bool waitedFor(HWND hwnd) {
    const HWND owner = GetWindow(hwnd, GW_OWNER);
    return owner && !IsWindowEnabled(owner) && IsWindowEnabled(hwnd) && IsWindowVisible(hwnd) && !IsIconic(hwnd);
}

std::uintptr_t fontCursorShape(std::uintptr_t id) {
    switch (id) {
        case 32513: return XC_xterm;
        case 32514: return XC_watch;
        case 32515: return XC_crosshair;
        case 32516: return XC_sb_up_arrow;
        case 32642: return XC_bottom_right_corner;
        case 32643: return XC_bottom_left_corner;
        case 32644: return XC_sb_h_double_arrow;
        case 32645: return XC_sb_v_double_arrow;
        case 32646: return XC_fleur;
        case 32648: return XC_X_cursor;
        case 32649: return XC_hand2;
        case 32650: return XC_watch;
        case 32651: return XC_question_arrow;
    }
    return XC_left_ptr;
}

// A window of ours that the window manager never manages, asked about in questions it answers
// only after all it was asked before (X11WindowManager::askAfterAllElse).
Window makeProbe(Display* display, Window root) {
    XSetWindowAttributes attributes{};
    attributes.event_mask = PropertyChangeMask;
    return XCreateWindow(display, root, -10, -10, 1, 1, 0, CopyFromParent, InputOnly, CopyFromParent, CWEventMask,
                         &attributes);
}

}  // namespace

std::unique_ptr<X11Backend> X11Backend::open(const char* displayName) {
    XInitThreads();
    auto state = std::make_unique<State>();
    state->display = XOpenDisplay(displayName);
    if (!state->display) return nullptr;
    XSetErrorHandler(ignoreErrors);  // windows may go away under a request; nothing to report
    Display* d = state->display;
    state->screen = DefaultScreen(d);
    state->root = RootWindow(d, state->screen);
    state->visual = DefaultVisual(d, state->screen);
    if (DefaultDepth(d, state->screen) != 24 || state->visual->c_class != TrueColor ||
        state->visual->red_mask != 0xFF0000 || ImageByteOrder(d) != LSBFirst) {
        XCloseDisplay(d);
        return nullptr;
    }
    state->gc = XCreateGC(d, state->root, 0, nullptr);
    Bool detectable = False;
    XkbSetDetectableAutoRepeat(d, True, &detectable);
    XSetLocaleModifiers("");
    state->inputMethod = XOpenIM(d, nullptr, nullptr, nullptr);
    state->wmProtocols = state->atom("WM_PROTOCOLS");
    state->wmDelete = state->atom("WM_DELETE_WINDOW");
    state->wmChangeState = state->atom("WM_CHANGE_STATE");
    state->netWmName = state->atom("_NET_WM_NAME");
    state->utf8String = state->atom("UTF8_STRING");
    state->netWmIcon = state->atom("_NET_WM_ICON");
    state->manager = state->atom("MANAGER");
    state->windowManagerSelection = state->atom(("WM_S" + std::to_string(state->screen)).c_str());
    // A window manager that starts announces itself on the root window (MANAGER): sent for
    // StructureNotify by the conventions, for SubstructureNotify by openbox.
    XWindowAttributes rootAttributes{};
    XGetWindowAttributes(d, state->root, &rootAttributes);
    XSelectInput(d, state->root,
                 rootAttributes.your_event_mask | StructureNotifyMask | SubstructureNotifyMask);
    state->windowManager.emplace(d);
    state->sharedMemory = X11SharedImage::offered(d);
    state->exchange = std::make_unique<X11DataExchange>(d, state->root);
    platform::setDesktopClipboard(state->exchange.get());
    return std::unique_ptr<X11Backend>(new X11Backend(std::move(state)));
}

X11Backend::X11Backend(std::unique_ptr<State> state) : state_(std::move(state)) {}

X11Backend::~X11Backend() {
    state_->mapTimerWatch.stop();
    if (state_->takeOverProbe) XDestroyWindow(state_->display, state_->takeOverProbe);
    if (state_->mapProbe) XDestroyWindow(state_->display, state_->mapProbe);
    if (state_->mapTimer >= 0) ::close(state_->mapTimer);
    platform::setDesktopClipboard(nullptr);
    state_->sharedImages.clear();
    state_->exchange.reset();
    if (state_->inputMethod) XCloseIM(state_->inputMethod);
    if (state_->gc) XFreeGC(state_->display, state_->gc);
    XCloseDisplay(state_->display);
}

SIZE X11Backend::screenSize() const {
    return SIZE{DisplayWidth(state_->display, state_->screen), DisplayHeight(state_->display, state_->screen)};
}

unsigned long X11Backend::xWindowOf(HWND hwnd) const { return state_->xwindowOf(hwnd); }

bool X11Backend::useSharedMemory(bool on) {
    std::lock_guard lock(state_->mutex);
    state_->sharedImages.clear();
    state_->sharedMemory = on && X11SharedImage::offered(state_->display);
    return state_->sharedMemory;
}

bool X11Backend::usesSharedMemory() const {
    std::lock_guard lock(state_->mutex);
    return state_->sharedMemory;
}

bool X11Backend::isMapped(HWND hwnd) const {
    std::lock_guard lock(state_->mutex);
    const auto it = state_->windows.find(hwnd);
    return it != state_->windows.end() && it->second.mapped;
}

void X11Backend::windowCreated(HWND hwnd) {
    const auto info = detail::topLevelInfo(hwnd);
    if (!info) return;
    State& s = *state_;
    const bool menu = isMenuKind(*info);
    XSetWindowAttributes attributes{};
    attributes.background_pixmap = None;
    attributes.bit_gravity = NorthWestGravity;
    attributes.override_redirect = menu ? True : False;
    attributes.event_mask = ExposureMask | StructureNotifyMask | ButtonPressMask | ButtonReleaseMask |
                            PointerMotionMask | KeyPressMask | KeyReleaseMask | EnterWindowMask | LeaveWindowMask |
                            FocusChangeMask | PropertyChangeMask;
    const int width = std::max<LONG>(info->rect.right - info->rect.left, 1);
    const int height = std::max<LONG>(info->rect.bottom - info->rect.top, 1);
    Window xwindow = XCreateWindow(s.display, s.root, info->rect.left, info->rect.top, static_cast<unsigned>(width),
                                   static_cast<unsigned>(height), 0, 24, InputOutput, s.visual,
                                   CWBackPixmap | CWBitGravity | CWOverrideRedirect | CWEventMask, &attributes);
    XSetWMProtocols(s.display, xwindow, &s.wmDelete, 1);
    s.windowManager->describe(xwindow, *info, info->owner ? s.xwindowOf(info->owner) : 0, menu);
    XIC inputContext = nullptr;
    if (s.inputMethod)
        inputContext = XCreateIC(s.inputMethod, XNInputStyle, XIMPreeditNothing | XIMStatusNothing, XNClientWindow,
                                 xwindow, XNFocusWindow, xwindow, nullptr);
    {
        std::lock_guard lock(s.mutex);
        State::TopLevel top;
        top.xwindow = xwindow;
        top.inputContext = inputContext;
        top.hintedSize = sizeOf(info->rect);
        s.windows[hwnd] = top;
        s.byXWindow[xwindow] = hwnd;
    }
    if (s.current != None) XDefineCursor(s.display, xwindow, s.current);
    s.exchange->windowCreated(xwindow);
    windowTitleChanged(hwnd, info->title);
    if (info->bigIcon || info->smallIcon) windowIconsChanged(hwnd);
    if (info->hasShape) windowShapeChanged(hwnd);
    XFlush(s.display);
}

void X11Backend::windowDestroyed(HWND hwnd) {
    State& s = *state_;
    State::TopLevel top;
    {
        std::lock_guard lock(s.mutex);
        const auto it = s.windows.find(hwnd);
        if (it == s.windows.end()) return;
        top = it->second;
        s.byXWindow.erase(top.xwindow);
        s.windows.erase(it);
        if (s.captureTop == hwnd) s.captureTop = nullptr;
    }
    if (top.inputContext) XDestroyIC(top.inputContext);
    {
        std::lock_guard lock(s.mutex);
        s.sharedImages.erase(hwnd);
    }
    XDestroyWindow(s.display, top.xwindow);
    XFlush(s.display);
}

void X11Backend::windowShown(HWND hwnd, bool shown) {
    State& s = *state_;
    const Window xwindow = s.xwindowOf(hwnd);
    if (!xwindow) return;
    if (shown) {
        // The loop of the thread that shows the first window serves the connection (helper
        // windows that other threads make and never show do not count).
        if (!s.loopThread) {
            s.loopThread = GetCurrentThreadId();
            MessageLoop::setDisplayConnection(this);
            startMapTimer();
        }
        describeBeforeMapping(hwnd);
        XMapRaised(s.display, xwindow);
        awaitMap(hwnd);
        detail::presentAll(hwnd);
    } else {
        {
            std::lock_guard lock(s.mutex);
            if (auto it = s.windows.find(hwnd); it != s.windows.end()) {
                it->second.mapRequested = false;
                it->second.mapAskedAt = 0;
            }
        }
        XUnmapWindow(s.display, xwindow);
    }
    XFlush(s.display);
}

// The timer that wakes the loop's thread for maps that went unanswered (repeatUnansweredMaps).
void X11Backend::startMapTimer() {
    State& s = *state_;
    s.mapTimer = ::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    if (s.mapTimer < 0) return;
    s.mapTimerWatch = FdWatcher(s.mapTimer, FdReadable, [this](unsigned) { repeatUnansweredMaps(); });
}

void X11Backend::armMapTimer() {
    const State& s = *state_;
    if (s.mapTimer < 0) return;
    itimerspec due{};
    due.it_value.tv_nsec = static_cast<long>(kMapRepeatMs) * 1000000;
    ::timerfd_settime(s.mapTimer, 0, &due, nullptr);
}

// The window has just been asked to map: its MapNotify is awaited.
void X11Backend::awaitMap(HWND hwnd) {
    State& s = *state_;
    {
        std::lock_guard lock(s.mutex);
        const auto it = s.windows.find(hwnd);
        if (it == s.windows.end()) return;
        it->second.mapAskedAt = realMs();
        it->second.mapRepeats = 0;
        it->second.mapQuestioned = false;
    }
    armMapTimer();
}

// Windows asked to map a while ago that the server does not show yet are asked again (a request
// that reaches the window manager also gets it to handle what it left unread).
void X11Backend::repeatUnansweredMaps() {
    State& s = *state_;
    std::uint64_t expired = 0;
    [[maybe_unused]] const ssize_t taken = ::read(s.mapTimer, &expired, sizeof expired);  // the timer's count
    std::vector<Window> again;
    bool awaiting = false;
    {
        std::lock_guard lock(s.mutex);
        const std::uint64_t now = realMs();
        for (auto& [hwnd, top] : s.windows) {
            if (!top.mapAskedAt) continue;
            if (top.mapped) {
                top.mapAskedAt = 0;
                continue;
            }
            awaiting = true;
            if (top.mapRepeats >= kMapRepeats || now - top.mapAskedAt < kMapRepeatMs) continue;
            top.mapAskedAt = now;
            ++top.mapRepeats;
            again.push_back(top.xwindow);
        }
    }
    for (const Window xwindow : again) XMapWindow(s.display, xwindow);
    if (awaiting) awaiting = askAboutMaps();
    if (repeatTakeOverQuestion()) awaiting = true;
    XFlush(s.display);
    if (awaiting) armMapTimer();
}

// Maps are awaited: the window manager is asked the question that it answers after them (the
// maps asked since the last question wait for the next one), or asked it again. Whether maps are
// still awaited: without a window manager that answers, those asked again kMapRepeats times are
// not.
bool X11Backend::askAboutMaps() {
    State& s = *state_;
    const std::uint64_t now = realMs();
    if (s.mapQuestionAskedAt &&
        now - s.mapQuestionAskedAt < (s.mapQuestionRepeats < kMapRepeats ? kMapRepeatMs : kSlowRepeatMs))
        return true;
    if (!s.mapProbe) s.mapProbe = makeProbe(s.display, s.root);
    const bool asked = s.windowManager->askAfterAllElse(s.mapProbe);
    std::lock_guard lock(s.mutex);
    bool awaiting = false;
    for (auto& [hwnd, top] : s.windows) {
        if (!top.mapAskedAt) continue;
        if (!asked && top.mapRepeats >= kMapRepeats) {
            top.mapAskedAt = 0;
            continue;
        }
        awaiting = true;
        if (asked && !s.mapQuestionAskedAt) top.mapQuestioned = true;
    }
    if (!asked) {
        s.mapQuestionAskedAt = 0;
        return awaiting;
    }
    s.mapQuestionRepeats = s.mapQuestionAskedAt ? s.mapQuestionRepeats + 1 : 0;
    s.mapQuestionAskedAt = now;
    return awaiting;
}

// The window manager answered the question about the maps: it has handled those asked before,
// and a window it did not show it keeps unmapped on purpose (it is not asked again).
void X11Backend::mapsAnswered() {
    State& s = *state_;
    s.mapQuestionAskedAt = 0;
    bool awaiting = false;
    {
        std::lock_guard lock(s.mutex);
        for (auto& [hwnd, top] : s.windows) {
            if (top.mapAskedAt && std::exchange(top.mapQuestioned, false)) top.mapAskedAt = 0;
            if (top.mapAskedAt) awaiting = true;
        }
    }
    if (awaiting) armMapTimer();
}

// A window manager has put `hwnd` into its frame. What it does as it takes a window (placing,
// sizing, maximising it) is done once it answers a question asked now: then the window is told
// (kDesktopTookWindowMessage), at once where no window manager answers such questions.
void X11Backend::awaitTakeOver(HWND hwnd) {
    State& s = *state_;
    Window xwindow = 0;
    {
        std::lock_guard lock(s.mutex);
        const auto it = s.windows.find(hwnd);
        if (it == s.windows.end()) return;
        it->second.takeOverAwaited = true;
        xwindow = it->second.xwindow;
    }
    // A maximised window is asked maximised once more, before the question: a window manager
    // that read no state as it took the window has it maximised by the answer (one that did not
    // announce itself, which is not asked as it arrives, is asked here only).
    if (IsZoomed(hwnd) && !IsIconic(hwnd)) s.windowManager->requestMaximised(xwindow, true);
    // A question still unanswered serves: its answer, read after this event, was made after the
    // window manager put the window into the frame, and so after all it does as it takes it.
    if (s.takeOverAskedAt) return;
    if (!s.takeOverProbe) s.takeOverProbe = makeProbe(s.display, s.root);
    if (!s.windowManager->askAfterAllElse(s.takeOverProbe)) {
        takeOverDone();
        return;
    }
    s.takeOverAskedAt = realMs();
    s.takeOverRepeats = 0;
    XFlush(s.display);
    armMapTimer();
}

// The window manager answered the question about the probe: the windows it took before are
// where and as it put them.
void X11Backend::takeOverDone() {
    State& s = *state_;
    s.takeOverAskedAt = 0;
    std::vector<HWND> taken;
    {
        std::lock_guard lock(s.mutex);
        for (auto& [hwnd, top] : s.windows)
            if (std::exchange(top.takeOverAwaited, false)) taken.push_back(hwnd);
    }
    for (const HWND hwnd : taken) PostMessageW(hwnd, kDesktopTookWindowMessage, 0, 0);
    activateTakenWindow();
}

// A window manager that starts after the program gives none of the windows it takes the focus
// (openbox, as it starts, gives it to a window of its own): the window that had it, the dialog
// the program waits on or else the main window, asks to be the active one once the manager has
// taken it. Nothing is asked while the manager names an active window, ours or another's.
void X11Backend::activateTakenWindow() {
    State& s = *state_;
    const HWND atArrival = std::exchange(s.activeAtArrival, nullptr);
    const HWND active = GetActiveWindow() ? GetActiveWindow() : atArrival;
    const Window xwindow = s.xwindowOf(active);
    if (!xwindow || s.windowManager->hasActiveWindow()) return;
    s.windowManager->requestActive(xwindow);
    XFlush(s.display);
}

// The question about the probe is sent again while its answer is awaited (a window manager that
// is starting may leave it unread), a few times; then the windows are told all the same.
// Whether it is still awaited.
bool X11Backend::repeatTakeOverQuestion() {
    State& s = *state_;
    if (!s.takeOverAskedAt) return false;
    const std::uint64_t now = realMs();
    if (now - s.takeOverAskedAt < kMapRepeatMs) return true;
    if (s.takeOverRepeats < kMapRepeats && s.windowManager->askAfterAllElse(s.takeOverProbe)) {
        s.takeOverAskedAt = now;
        ++s.takeOverRepeats;
        return true;
    }
    takeOverDone();
    return false;
}

// A window manager has started: it is asked again for the maximised state of the maximised
// windows it finds shown (one that reads no state as it takes a window maximises them then; one
// that frames no window is asked here only), and the window that has the focus now gets it back
// once the manager has taken it.
void X11Backend::windowManagerArrived() {
    State& s = *state_;
    s.activeAtArrival = GetActiveWindow();
    std::vector<std::pair<HWND, Window>> shown;
    {
        std::lock_guard lock(s.mutex);
        for (const auto& [hwnd, top] : s.windows)
            if (top.mapRequested) shown.emplace_back(hwnd, top.xwindow);
    }
    for (const auto& [hwnd, xwindow] : shown)
        if (IsZoomed(hwnd) && !IsIconic(hwnd)) s.windowManager->requestMaximised(xwindow, true);
    XFlush(s.display);
}

// A window manager reads a window's properties when it is mapped: write them from what the
// window system knows now (an owner or a place set since the window was made).
void X11Backend::describeBeforeMapping(HWND hwnd) {
    State& s = *state_;
    Window xwindow = 0;
    {
        std::lock_guard lock(s.mutex);
        const auto it = s.windows.find(hwnd);
        if (it == s.windows.end() || it->second.mapRequested) return;
        it->second.mapRequested = true;
        xwindow = it->second.xwindow;
    }
    const auto info = detail::topLevelInfo(hwnd);
    if (!info) return;
    // Shown while a window it owns is the active one: the window manager leaves the focus there.
    const HWND active = GetActiveWindow();
    const bool withoutFocus = active && active != hwnd && GetWindow(active, GW_OWNER) == hwnd;
    s.windowManager->describe(xwindow, *info, info->owner ? s.xwindowOf(info->owner) : 0, isMenuKind(*info),
                              withoutFocus);
    std::lock_guard lock(s.mutex);
    if (auto it = s.windows.find(hwnd); it != s.windows.end()) it->second.hintedSize = sizeOf(info->rect);
}

// The window manager has come to manage `hwnd`: windows it owns that were shown before it go
// above it again (they were managed while their owner was not, so nothing tied them to it).
void X11Backend::keepOwnedWindowsAbove(HWND hwnd) {
    State& s = *state_;
    const Window owner = s.xwindowOf(hwnd);
    for (const HWND other : detail::topLevelWindows()) {
        if (other == hwnd || GetWindow(other, GW_OWNER) != hwnd || !isMapped(other)) continue;
        s.windowManager->keepAboveOwner(s.xwindowOf(other), owner);
    }
}

// A framed window put where its title bar would lie above the screen (restored from maximised
// to the place it was first given, say) is moved down so that the title bar shows.
void X11Backend::keepTitleBarInSight(HWND hwnd, const RECT& rect) {
    State& s = *state_;
    const auto info = detail::topLevelInfo(hwnd);
    const Window xwindow = s.xwindowOf(hwnd);
    if (!info || !xwindow || (info->style & WS_CAPTION) != WS_CAPTION) return;
    if (const auto place = s.windowManager->titleBarInSight(xwindow, rect)) {
        XMoveWindow(s.display, xwindow, place->x, place->y);
        XFlush(s.display);
    }
}

// The server or the window manager says where the window is: the window system is told.
void X11Backend::takeDesktopPlace(HWND hwnd, const RECT& rect) {
    State& s = *state_;
    {
        std::lock_guard lock(s.mutex);
        if (auto it = s.windows.find(hwnd); it != s.windows.end()) it->second.desktopRect = rect;
    }
    detail::desktopMovedWindow(hwnd, rect);
}

// Where a window that shows outside a frame is, as the server says now.
void X11Backend::takeShownPlace(HWND hwnd) {
    State& s = *state_;
    const Window xwindow = s.xwindowOf(hwnd);
    Window root = 0, child = 0;
    int x = 0, y = 0;
    unsigned width = 0, height = 0, border = 0, depth = 0;
    if (!xwindow || !XGetGeometry(s.display, xwindow, &root, &x, &y, &width, &height, &border, &depth)) return;
    XTranslateCoordinates(s.display, xwindow, s.root, 0, 0, &x, &y, &child);
    takeDesktopPlace(hwnd, RECT{x, y, x + static_cast<LONG>(width), y + static_cast<LONG>(height)});
}

// The window manager changed the window's state (minimised it, say): what the program placed by
// the window (a tooltip) is told. A modal window that the program waits for (its owner held
// still) and that the window manager minimised alone shows again at once: hidden, it would leave
// a blocked program with no way back in sight. Alone: asked for itself (a request that names it,
// which openbox carries out on the window's whole family, owner too), or while its owner stays in
// sight (twm's minimise button minimises it alone). Minimised with its owner (the owner's
// minimise, which openbox and twm carry out on the owner's dialogs too), the two stay minimised
// together, and the window manager brings the dialog back with the owner.
//
// It shows again by the one map request the conventions make the request to restore a window
// (ICCCM), sent once the report of the state has been read: by then the window manager, which
// sends the report and the unmap together, has unmapped the window, and it reads the request at
// once. (The later reports of the same minimise find the request on its way: openbox reports the
// window hidden, then iconic; the request was made for the first.)
void X11Backend::followDesktopState(HWND hwnd) {
    State& s = *state_;
    detail::desktopChangedState(hwnd);
    const Window xwindow = s.xwindowOf(hwnd);
    bool asked = false;
    {
        std::lock_guard lock(s.mutex);
        const auto it = s.windows.find(hwnd);
        if (it == s.windows.end() || !it->second.mapRequested) return;
        asked = std::exchange(it->second.minimiseAsked, false);
    }
    if (!xwindow || !waitedFor(hwnd) || !s.windowManager->minimised(xwindow)) return;
    if (!asked && s.windowManager->minimised(s.xwindowOf(GetWindow(hwnd, GW_OWNER)))) return;
    s.windowManager->showAgain(xwindow);
    XFlush(s.display);
}

std::optional<RECT> X11Backend::desktopFrame(HWND hwnd) {
    State& s = *state_;
    Window xwindow = 0;
    bool awaited = false;
    {
        std::lock_guard lock(s.mutex);
        const auto it = s.windows.find(hwnd);
        if (it == s.windows.end()) return std::nullopt;
        xwindow = it->second.xwindow;
        awaited = it->second.frameAwaited;
    }
    const auto frame =
        s.windowManager->frameExtents(xwindow, awaited ? std::chrono::milliseconds(0) : kFrameAnswerWait);
    // The caller lays the window out by a guess: the answer, once it comes, says so to the window
    // (the PropertyNotify of _NET_FRAME_EXTENTS), also from a window manager that starts later.
    if (!frame) {
        std::lock_guard lock(s.mutex);
        if (auto it = s.windows.find(hwnd); it != s.windows.end()) it->second.frameAwaited = true;
    }
    return frame;
}

void X11Backend::windowIconic(HWND hwnd, bool iconic) {
    State& s = *state_;
    const Window xwindow = s.xwindowOf(hwnd);
    if (!xwindow) return;
    if (iconic) {
        {
            std::lock_guard lock(s.mutex);
            if (auto it = s.windows.find(hwnd); it != s.windows.end()) it->second.mapAskedAt = 0;
        }
        XIconifyWindow(s.display, xwindow, s.screen);
    } else {
        // Restored or maximised: a window manager that maximises windows is asked for the state
        // of a window it already manages (one about to be mapped carries it in its properties);
        // without one, the shown window's properties say it for one that comes later.
        bool requested = false;
        {
            std::lock_guard lock(s.mutex);
            const auto it = s.windows.find(hwnd);
            requested = it != s.windows.end() && it->second.mapRequested;
        }
        if (requested) {
            if (s.windowManager->maximises())
                s.windowManager->requestMaximised(xwindow, IsZoomed(hwnd));
            else
                s.windowManager->keepMaximisedState(xwindow, IsZoomed(hwnd));
        }
        describeBeforeMapping(hwnd);
        XMapRaised(s.display, xwindow);
        if (!isMapped(hwnd)) awaitMap(hwnd);
    }
    XFlush(s.display);
}

void X11Backend::windowMoved(HWND hwnd, const RECT& r) {
    State& s = *state_;
    Window xwindow = 0;
    {
        std::lock_guard lock(s.mutex);
        const auto it = s.windows.find(hwnd);
        if (it == s.windows.end()) return;
        xwindow = it->second.xwindow;
        // The window system taking up where the desktop put the window: nothing to ask. (Asking
        // it back would answer a late report with a move, and the next report with another.)
        if (it->second.desktopRect == r) return;
    }
    // A maximised window's place and size are the window manager's, when one maximises.
    if (IsZoomed(hwnd) && s.windowManager->maximises()) return;
    bool sized = false;
    {
        // Where it ends up is known again with the report of this request.
        std::lock_guard lock(s.mutex);
        if (auto it = s.windows.find(hwnd); it != s.windows.end()) {
            it->second.desktopRect.reset();
            sized = std::exchange(it->second.hintedSize, sizeOf(r)) != sizeOf(r);
        }
    }
    // A window that keeps its size tells the window manager its new size first: the window
    // manager holds it to the size its hints allow.
    if (sized)
        if (const auto info = detail::topLevelInfo(hwnd); info && X11WindowManager::keepsItsSize(info->style))
            s.windowManager->placeHints(xwindow, info->style, r);
    XMoveResizeWindow(s.display, xwindow, r.left, r.top, static_cast<unsigned>(std::max<LONG>(r.right - r.left, 1)),
                      static_cast<unsigned>(std::max<LONG>(r.bottom - r.top, 1)));
    detail::presentAll(hwnd);
    XFlush(s.display);
}

void X11Backend::windowRestacked(HWND) {
    State& s = *state_;
    std::vector<Window> order;
    for (HWND hwnd : detail::topLevelWindows())
        if (Window xwindow = s.xwindowOf(hwnd)) order.push_back(xwindow);
    if (!order.empty()) XRestackWindows(s.display, order.data(), static_cast<int>(order.size()));
    XFlush(s.display);
}

void X11Backend::windowTitleChanged(HWND hwnd, const std::string& utf8) {
    State& s = *state_;
    const Window xwindow = s.xwindowOf(hwnd);
    if (!xwindow) return;
    XChangeProperty(s.display, xwindow, s.netWmName, s.utf8String, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(utf8.data()), static_cast<int>(utf8.size()));
    const std::string latin = platform::utf8ToAnsi(utf8);
    XStoreName(s.display, xwindow, latin.c_str());
    XFlush(s.display);
}

void X11Backend::windowIconsChanged(HWND hwnd) {
    State& s = *state_;
    const Window xwindow = s.xwindowOf(hwnd);
    const auto info = detail::topLevelInfo(hwnd);
    if (!xwindow || !info) return;
    // _NET_WM_ICON: for each icon its width, height and ARGB pixels, as longs.
    std::vector<unsigned long> data;
    for (HICON icon : {info->bigIcon, info->smallIcon}) {
        const auto pixels = iconPixels(icon);
        if (!pixels) continue;
        data.push_back(static_cast<unsigned long>(pixels->width));
        data.push_back(static_cast<unsigned long>(pixels->height));
        data.insert(data.end(), pixels->argb.begin(), pixels->argb.end());
    }
    if (data.empty()) {
        XDeleteProperty(s.display, xwindow, s.netWmIcon);
    } else {
        XChangeProperty(s.display, xwindow, s.netWmIcon, XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(data.data()), static_cast<int>(data.size()));
    }
    XFlush(s.display);
}

void X11Backend::windowShapeChanged(HWND hwnd) {
    State& s = *state_;
    const Window xwindow = s.xwindowOf(hwnd);
    const auto info = detail::topLevelInfo(hwnd);
    if (!xwindow || !info) return;
    if (!info->hasShape) {
        XShapeCombineMask(s.display, xwindow, ShapeBounding, 0, 0, None, ShapeSet);
    } else {
        std::vector<XRectangle> rects;
        for (const RECT& r : detail::windowShapeRects(hwnd))
            rects.push_back(XRectangle{static_cast<short>(r.left), static_cast<short>(r.top),
                                       static_cast<unsigned short>(r.right - r.left),
                                       static_cast<unsigned short>(r.bottom - r.top)});
        XShapeCombineRectangles(s.display, xwindow, ShapeBounding, 0, 0, rects.data(), static_cast<int>(rects.size()),
                                ShapeSet, YXBanded);
    }
    XFlush(s.display);
}

void X11Backend::windowActivated(HWND hwnd) {
    State& s = *state_;
    std::lock_guard lock(s.mutex);
    const auto it = s.windows.find(hwnd);
    if (it == s.windows.end() || !it->second.mapped) return;
    XSetInputFocus(s.display, it->second.xwindow, RevertToParent, CurrentTime);
    XFlush(s.display);
}

// By the requests that every window manager takes (ICCCM): a window that the window manager put
// away (minimised, with its owner or alone) is asked to be mapped again, which asks the manager to
// restore it, its owners first, which bring their dialogs back with them (openbox and twm do); the
// window is raised above the others. The keyboard is the active window's, which it takes once the
// server shows it.
void X11Backend::windowToFront(HWND hwnd) {
    State& s = *state_;
    const Window xwindow = s.xwindowOf(hwnd);
    if (!xwindow) return;
    std::vector<HWND> family;  // owners first
    for (HWND window = hwnd; window; window = GetWindow(window, GW_OWNER)) family.insert(family.begin(), window);
    std::vector<Window> putAway;  // those shown by the program that the window manager unmapped
    {
        std::lock_guard lock(s.mutex);
        for (const HWND window : family)
            if (const auto it = s.windows.find(window);
                it != s.windows.end() && it->second.mapRequested && !it->second.mapped)
                putAway.push_back(it->second.xwindow);
    }
    for (const Window window : putAway) XMapWindow(s.display, window);
    XRaiseWindow(s.display, xwindow);
    XFlush(s.display);
}

void X11Backend::present(HWND hwnd, const RECT& area) {
    State& s = *state_;
    const Window xwindow = s.xwindowOf(hwnd);
    const auto buffer = detail::backBufferOf(hwnd);
    if (!xwindow || !buffer) return;
    const RECT r = gdi::intersection(area, RECT{0, 0, buffer->width(), buffer->height()});
    if (gdi::isEmpty(r)) return;
    gdi::PixelAccess access(*buffer, false);
    std::lock_guard lock(s.mutex);  // windows of other threads present too
    if (s.sharedMemory) {
        auto& shared = s.sharedImages[hwnd];
        if (!shared || shared->width() != buffer->width() || shared->height() != buffer->height())
            shared = X11SharedImage::make(s.display, s.visual, buffer->width(), buffer->height());
        if (shared) {
            shared->put(xwindow, s.gc, buffer->row(0), static_cast<int>(buffer->stride()), r.left, r.top,
                        r.right - r.left, r.bottom - r.top);
            return;
        }
        s.sharedMemory = false;  // the server cannot attach our memory: send the pixels from now on
        s.sharedImages.clear();
    }
    XImage* image = XCreateImage(s.display, s.visual, 24, ZPixmap, 0, reinterpret_cast<char*>(buffer->row(0)),
                                 static_cast<unsigned>(buffer->width()), static_cast<unsigned>(buffer->height()), 32,
                                 static_cast<int>(buffer->stride()));
    if (!image) return;
    XPutImage(s.display, xwindow, s.gc, image, r.left, r.top, r.left, r.top, static_cast<unsigned>(r.right - r.left),
              static_cast<unsigned>(r.bottom - r.top));
    image->data = nullptr;  // the pixels belong to the back buffer
    XDestroyImage(image);
}

void X11Backend::cursorChanged(HCURSOR cursor) {
    State& s = *state_;
    Cursor xcursor = None;
    if (cursor) {
        std::lock_guard lock(s.mutex);
        if (const std::uintptr_t id = platform::standardCursorIdOf(cursor)) {
            Cursor& standard = s.standardCursors[id];
            if (!standard) standard = XCreateFontCursor(s.display, static_cast<unsigned>(fontCursorShape(id)));
            xcursor = standard;
        } else if (const auto it = s.pictureCursors.find(cursor); it != s.pictureCursors.end()) {
            xcursor = it->second;
        } else if (const auto pixels = iconPixels(reinterpret_cast<HICON>(cursor))) {
            // An ARGB cursor: premultiplied pixels on a 32-bit pixmap, made a cursor by XRender.
            std::vector<std::uint32_t> premultiplied(pixels->argb.size());
            for (std::size_t i = 0; i < premultiplied.size(); ++i) {
                const std::uint32_t p = pixels->argb[i], a = p >> 24;
                auto scale = [a](std::uint32_t c) { return (c * a + 127) / 255; };
                premultiplied[i] = (a << 24) | (scale((p >> 16) & 0xFF) << 16) | (scale((p >> 8) & 0xFF) << 8) |
                                   scale(p & 0xFF);
            }
            XRenderPictFormat* format = XRenderFindStandardFormat(s.display, PictStandardARGB32);
            if (format) {
                Pixmap pixmap = XCreatePixmap(s.display, s.root, static_cast<unsigned>(pixels->width),
                                              static_cast<unsigned>(pixels->height), 32);
                XImage* image = XCreateImage(s.display, nullptr, 32, ZPixmap, 0,
                                             reinterpret_cast<char*>(premultiplied.data()),
                                             static_cast<unsigned>(pixels->width),
                                             static_cast<unsigned>(pixels->height), 32, pixels->width * 4);
                GC gc = XCreateGC(s.display, pixmap, 0, nullptr);
                XPutImage(s.display, pixmap, gc, image, 0, 0, 0, 0, static_cast<unsigned>(pixels->width),
                          static_cast<unsigned>(pixels->height));
                image->data = nullptr;
                XDestroyImage(image);
                XFreeGC(s.display, gc);
                Picture picture = XRenderCreatePicture(s.display, pixmap, format, 0, nullptr);
                xcursor = XRenderCreateCursor(s.display, picture, static_cast<unsigned>(pixels->hotspotX),
                                              static_cast<unsigned>(pixels->hotspotY));
                XRenderFreePicture(s.display, picture);
                XFreePixmap(s.display, pixmap);
                s.pictureCursors[cursor] = xcursor;
            }
        }
    }
    std::lock_guard lock(s.mutex);
    if (xcursor == s.current) return;
    s.current = xcursor;
    for (const auto& [hwnd, top] : s.windows) XDefineCursor(s.display, top.xwindow, xcursor);
    XFlush(s.display);
}

namespace {
constexpr unsigned kPointerEvents = ButtonPressMask | ButtonReleaseMask | PointerMotionMask | EnterWindowMask |
                                    LeaveWindowMask;
}

// The capture and the confinement share one pointer grab: on the capturing window (or, for a
// confinement alone, any window of ours), confined to an input-only window over the clip
// rectangle when there is one.
void X11Backend::captureChanged(HWND top) {
    State& s = *state_;
    std::lock_guard lock(s.mutex);
    s.captureTop = top;
    regrab();
}

void X11Backend::clipChanged(const RECT* rect) {
    State& s = *state_;
    std::lock_guard lock(s.mutex);
    s.clip = rect ? std::optional<RECT>(*rect) : std::nullopt;
    regrab();
}

void X11Backend::regrab() {
    State& s = *state_;
    if (s.clip) {
        const RECT& r = *s.clip;
        const unsigned w = static_cast<unsigned>(std::max<LONG>(r.right - r.left, 1));
        const unsigned h = static_cast<unsigned>(std::max<LONG>(r.bottom - r.top, 1));
        if (!s.clipWindow) {
            XSetWindowAttributes attributes{};
            attributes.override_redirect = True;
            s.clipWindow = XCreateWindow(s.display, s.root, r.left, r.top, w, h, 0, 0, InputOnly, CopyFromParent,
                                         CWOverrideRedirect, &attributes);
        } else {
            XMoveResizeWindow(s.display, s.clipWindow, r.left, r.top, w, h);
        }
        XMapWindow(s.display, s.clipWindow);
        XLowerWindow(s.display, s.clipWindow);
    } else if (s.clipWindow) {
        XDestroyWindow(s.display, s.clipWindow);
        s.clipWindow = 0;
    }
    Window grabWindow = 0;
    if (const auto it = s.windows.find(s.captureTop); it != s.windows.end()) grabWindow = it->second.xwindow;
    if (!grabWindow && s.clip)
        for (const auto& [hwnd, top] : s.windows)
            if (top.mapped) grabWindow = top.xwindow;
    if (grabWindow) {
        XGrabPointer(s.display, grabWindow, True, kPointerEvents, GrabModeAsync, GrabModeAsync,
                     s.clip ? s.clipWindow : None, None, CurrentTime);
    } else {
        XUngrabPointer(s.display, CurrentTime);
    }
    XFlush(s.display);
}

void X11Backend::pointerMoved(POINT at) {
    State& s = *state_;
    XWarpPointer(s.display, None, s.root, 0, 0, 0, 0, at.x, at.y);
    XFlush(s.display);
}

int X11Backend::fd() const { return ConnectionNumber(state_->display); }

bool X11Backend::hasPendingEvents() { return XPending(state_->display) > 0; }  // also sends what waits

void X11Backend::dispatchEvents() {
    State& s = *state_;
    while (XPending(s.display) > 0) {
        XEvent event;
        XNextEvent(s.display, &event);
        if (XFilterEvent(&event, None)) continue;  // taken by the input method
        if (s.exchange->handleEvent(event)) continue;  // selections and drops
        if (event.type == ClientMessage && event.xclient.window == s.root &&
            event.xclient.message_type == s.manager &&
            static_cast<Atom>(event.xclient.data.l[1]) == s.windowManagerSelection) {
            windowManagerArrived();
            continue;
        }
        // The window manager's answer to a question about a probe.
        const auto answers = [&](Window probe) {
            return probe && event.type == PropertyNotify && event.xproperty.window == probe &&
                   event.xproperty.atom == s.windowManager->frameExtentsProperty() &&
                   event.xproperty.state == PropertyNewValue;
        };
        if (answers(s.mapProbe)) {
            if (s.mapQuestionAskedAt) mapsAnswered();
            continue;
        }
        if (answers(s.takeOverProbe)) {
            if (s.takeOverAskedAt) takeOverDone();
            continue;
        }
        const HWND hwnd = s.hwndOf(event.xany.window);
        if (!hwnd) continue;
        RawInput input;
        input.time = GetTickCount();
        switch (event.type) {
            case Expose: {
                const XExposeEvent& e = event.xexpose;
                present(hwnd, RECT{e.x, e.y, e.x + e.width, e.y + e.height});
                break;
            }
            case MapNotify:
            case UnmapNotify: {
                bool framed = false;
                {
                    std::lock_guard lock(s.mutex);
                    if (auto it = s.windows.find(hwnd); it != s.windows.end()) {
                        it->second.mapped = event.type == MapNotify;
                        if (event.type == MapNotify) it->second.mapAskedAt = 0;
                        framed = it->second.reparented;
                    }
                }
                // The reports of a window not shown yet were not taken (ConfigureNotify): one
                // that shows outside a frame is where the server says it is now (a window manager
                // that frames no window may have moved it before it showed it).
                if (event.type == MapNotify && !framed) takeShownPlace(hwnd);
                if (event.type == MapNotify) keepOwnedWindowsAbove(hwnd);
                // The keyboard follows the active window once the server shows it.
                if (event.type == MapNotify && GetActiveWindow() == hwnd) windowActivated(hwnd);
                break;
            }
            case ReparentNotify: {
                const bool framed = event.xreparent.parent != s.root;
                {
                    std::lock_guard lock(s.mutex);
                    if (auto it = s.windows.find(hwnd); it != s.windows.end()) it->second.reparented = framed;
                }
                if (framed) awaitTakeOver(hwnd);
                break;
            }
            case ConfigureNotify: {
                // A report from the window manager (synthetic) and one of a window whose parent
                // was the root when it was made give screen coordinates. A window in a frame is
                // reported relative to the frame: where it is on the screen is asked now. (The
                // parent is followed in event order: a report made before the window went into
                // a frame is read as it was made, not against a frame that may not have moved
                // to its place yet.)
                const XConfigureEvent& e = event.xconfigure;
                bool reparented = false, managed = false;
                {
                    std::lock_guard lock(s.mutex);
                    if (auto it = s.windows.find(hwnd); it != s.windows.end()) {
                        reparented = it->second.reparented;
                        managed = reparented || it->second.mapped;
                    }
                }
                // Until the window is in a frame or shown (in event order) no window manager
                // manages it, and no report moves or sizes it, read before its show or after (a
                // report can wait behind the show). Asked for the frame (frameExtents), a window
                // manager reports where it would put the window, and may even move it there (for
                // a moment: the program's next request puts it back); the server's other reports
                // restate places the program asked for, perhaps ones it has left since.
                if (!managed) break;
                int x = e.x, y = e.y;
                if (!e.send_event && reparented) {
                    Window child;
                    XTranslateCoordinates(s.display, e.window, s.root, 0, 0, &x, &y, &child);
                }
                const RECT rect{x, y, x + e.width, y + e.height};
                takeDesktopPlace(hwnd, rect);
                if (reparented) keepTitleBarInSight(hwnd, rect);
                break;
            }
            case PropertyNotify: {
                if (s.windowManager->isStateProperty(event.xproperty.atom)) {
                    followDesktopState(hwnd);
                    break;
                }
                // The window manager's report of a frame that a layout had to guess: the window
                // takes its size again by it.
                if (event.xproperty.atom != s.windowManager->frameExtentsProperty() ||
                    event.xproperty.state != PropertyNewValue)
                    break;
                bool awaited = false;
                {
                    std::lock_guard lock(s.mutex);
                    if (auto it = s.windows.find(hwnd); it != s.windows.end()) {
                        awaited = it->second.frameAwaited;
                        it->second.frameAwaited = false;
                    }
                }
                if (awaited) PostMessageW(hwnd, kDesktopFrameKnownMessage, 0, 0);
                break;
            }
            case MotionNotify:
                input.kind = RawInput::Kind::MouseMove;
                input.point = POINT{event.xmotion.x_root, event.xmotion.y_root};
                detail::queueInputFor(hwnd, input);
                break;
            case ButtonPress:
            case ButtonRelease: {
                const XButtonEvent& e = event.xbutton;
                input.point = POINT{e.x_root, e.y_root};
                const bool press = event.type == ButtonPress;
                if (e.button >= 4 && e.button <= 7) {
                    if (!press) break;
                    input.kind = e.button <= 5 ? RawInput::Kind::Wheel : RawInput::Kind::HorizontalWheel;
                    input.wheelDelta = (e.button == 4 || e.button == 7) ? WHEEL_DELTA : -WHEEL_DELTA;
                } else {
                    input.kind = press ? RawInput::Kind::ButtonDown : RawInput::Kind::ButtonUp;
                    input.button = e.button == 1 ? RawInput::Left : e.button == 3 ? RawInput::Right : RawInput::Middle;
                }
                detail::queueInputFor(hwnd, input);
                break;
            }
            case KeyPress:
            case KeyRelease: {
                XKeyEvent& e = event.xkey;
                const KeySym unshifted = XLookupKeysym(&e, 0);
                input.kind = event.type == KeyPress ? RawInput::Kind::KeyDown : RawInput::Kind::KeyUp;
                input.virtualKey = virtualKeyOfKeysym(unshifted);
                input.extendedKey = isExtendedKeysym(unshifted);
                input.scanCode = e.keycode >= 8 ? e.keycode - 8 : 0;
                if (event.type == KeyPress) {
                    char text[64] = {};
                    KeySym sym = 0;
                    int length = 0;
                    XIC inputContext = nullptr;
                    {
                        std::lock_guard lock(s.mutex);
                        if (auto it = s.windows.find(hwnd); it != s.windows.end()) inputContext = it->second.inputContext;
                    }
                    if (inputContext) {
                        Status status = 0;
                        length = Xutf8LookupString(inputContext, &e, text, sizeof text - 1, &sym, &status);
                        if (status != XLookupChars && status != XLookupBoth) length = 0;
                    } else {
                        length = XLookupString(&e, text, sizeof text - 1, &sym, nullptr);
                        if (length > 0) {
                            const std::string latin(text, static_cast<std::size_t>(length));
                            const std::string utf8 = platform::ansiToUtf8(latin);
                            length = static_cast<int>(std::min(utf8.size(), sizeof text - 1));
                            std::copy_n(utf8.begin(), length, text);
                        }
                    }
                    if (length > 0) input.text = platform::utf8ToUtf16(std::string(text, static_cast<std::size_t>(length)));
                    if (!input.virtualKey && !input.text.empty()) input.virtualKey = VK_PACKET;
                }
                if (input.virtualKey) detail::queueInputFor(hwnd, input);
                break;
            }
            case LeaveNotify:
                if (event.xcrossing.mode == NotifyNormal && event.xcrossing.detail != NotifyInferior) {
                    input.kind = RawInput::Kind::PointerLeft;
                    detail::queueInputFor(hwnd, input);
                }
                break;
            case FocusIn:
            case FocusOut:
                if (event.xfocus.detail != NotifyInferior && event.xfocus.detail != NotifyPointer)
                    detail::desktopActivated(hwnd, event.type == FocusIn);
                break;
            case ClientMessage:
                if (event.xclient.message_type == s.wmProtocols &&
                    static_cast<Atom>(event.xclient.data.l[0]) == s.wmDelete)
                    detail::desktopCloseRequested(hwnd);
                // A request to minimise one of our windows, as the window manager receives it
                // (sent to the root window, whose substructure we watch too).
                if (event.xclient.message_type == s.wmChangeState && event.xclient.data.l[0] == IconicState) {
                    std::lock_guard lock(s.mutex);
                    if (auto it = s.windows.find(hwnd); it != s.windows.end()) it->second.minimiseAsked = true;
                }
                break;
        }
    }
}

}  // namespace platform::display
