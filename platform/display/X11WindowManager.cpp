// The window manager's side of our top-level windows (see X11WindowManager.h).
#include "platform/display/X11WindowManager.h"

#include "platform/display/X11SelectionTransfer.h"
#include "platform/win/Window.h"
#include "platform/win/WindowPosition.h"

#include <poll.h>

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <vector>

namespace platform::display {
namespace {

// _NET_WM_STATE client message actions.
constexpr long kStateRemove = 0;
constexpr long kStateAdd = 1;
// The source of a request: a normal application.
constexpr long kSourceApplication = 1;
// How often a question the window manager has not answered yet is sent again.
constexpr std::uint64_t kRequestRepeatMs = 100;

// _MOTIF_WM_HINTS: which of functions and decorations the hints hold, and their bits.
constexpr long kMotifFunctions = 1;
constexpr long kMotifDecorations = 2;
constexpr long kFunctionResize = 2, kFunctionMove = 4, kFunctionMinimize = 8, kFunctionMaximize = 16,
               kFunctionClose = 32;
constexpr long kDecorationBorder = 2, kDecorationResizeHandle = 4, kDecorationTitle = 8, kDecorationMenu = 16,
               kDecorationMinimize = 32, kDecorationMaximize = 64;

// What a captioned window lets the operator do, by its style, as the window manager offers it.
std::vector<long> motifHintsOf(DWORD style) {
    long functions = kFunctionMove;
    long decorations = kDecorationBorder | kDecorationTitle;
    if (style & WS_SYSMENU) {
        functions |= kFunctionClose;
        decorations |= kDecorationMenu;
    }
    if (style & WS_THICKFRAME) {
        functions |= kFunctionResize;
        decorations |= kDecorationResizeHandle;
    }
    if (style & WS_MINIMIZEBOX) {
        functions |= kFunctionMinimize;
        decorations |= kDecorationMinimize;
    }
    if (style & WS_MAXIMIZEBOX) {
        functions |= kFunctionMaximize;
        decorations |= kDecorationMaximize;
    }
    return {kMotifFunctions | kMotifDecorations, functions, decorations, 0, 0};
}

}  // namespace

X11WindowManager::X11WindowManager(Display* display)
    : display_(display),
      root_(DefaultRootWindow(display)),
      supportingCheck_(atom("_NET_SUPPORTING_WM_CHECK")),
      supported_(atom("_NET_SUPPORTED")),
      netWmState_(atom("_NET_WM_STATE")),
      maximizedVert_(atom("_NET_WM_STATE_MAXIMIZED_VERT")),
      maximizedHorz_(atom("_NET_WM_STATE_MAXIMIZED_HORZ")),
      above_(atom("_NET_WM_STATE_ABOVE")),
      skipTaskbar_(atom("_NET_WM_STATE_SKIP_TASKBAR")),
      skipPager_(atom("_NET_WM_STATE_SKIP_PAGER")),
      modal_(atom("_NET_WM_STATE_MODAL")),
      windowType_(atom("_NET_WM_WINDOW_TYPE")),
      typeNormal_(atom("_NET_WM_WINDOW_TYPE_NORMAL")),
      typeDialog_(atom("_NET_WM_WINDOW_TYPE_DIALOG")),
      typeTooltip_(atom("_NET_WM_WINDOW_TYPE_TOOLTIP")),
      typePopupMenu_(atom("_NET_WM_WINDOW_TYPE_POPUP_MENU")),
      motifHints_(atom("_MOTIF_WM_HINTS")),
      userTime_(atom("_NET_WM_USER_TIME")),
      frameExtents_(atom("_NET_FRAME_EXTENTS")),
      requestFrameExtents_(atom("_NET_REQUEST_FRAME_EXTENTS")),
      workArea_(atom("_NET_WORKAREA")),
      activeWindow_(atom("_NET_ACTIVE_WINDOW")),
      clientList_(atom("_NET_CLIENT_LIST")) {}

Atom X11WindowManager::atom(const char* name) const { return XInternAtom(display_, name, False); }

std::optional<Window> X11WindowManager::windowProperty(Window window, Atom property) const {
    const std::vector<long> items = itemsOf(window, property, XA_WINDOW, 1);
    if (items.size() != 1) return std::nullopt;
    return static_cast<Window>(items.front());
}

std::vector<Atom> X11WindowManager::supportedHints() {
    // A window manager names its check window on the root and on the window itself; a stale
    // root property left by one that ended names a window that is gone (the error is ignored
    // and the read finds nothing).
    const auto check = windowProperty(root_, supportingCheck_);
    if (!check || windowProperty(*check, supportingCheck_) != check) return {};
    const std::vector<long> items = itemsOf(root_, supported_, XA_ATOM, 4096);
    return std::vector<Atom>(items.begin(), items.end());
}

bool X11WindowManager::maximises() {
    const std::vector<Atom> hints = supportedHints();
    const auto has = [&](Atom hint) { return std::find(hints.begin(), hints.end(), hint) != hints.end(); };
    return has(maximizedVert_) && has(maximizedHorz_);
}

bool X11WindowManager::foretellsFrames() {
    const std::vector<Atom> hints = supportedHints();
    return std::find(hints.begin(), hints.end(), requestFrameExtents_) != hints.end();
}

std::optional<RECT> X11WindowManager::frameExtents(Window xwindow, std::chrono::milliseconds wait) {
    // left, right, top, bottom: set by the window manager on the windows it frames, and on one
    // it does not manage yet when asked (_NET_REQUEST_FRAME_EXTENTS), answered in a moment.
    std::vector<long> extents = cardinals(xwindow, frameExtents_, 4);
    if (extents.empty() && foretellsFrames()) {
        const std::uint64_t start = realMs();
        const std::uint64_t deadline = start + static_cast<std::uint64_t>(wait.count());
        for (std::uint64_t nextRequest = start;;) {
            if (realMs() >= nextRequest) {
                requestFrame(xwindow);
                XFlush(display_);
                nextRequest += kRequestRepeatMs;
            }
            extents = cardinals(xwindow, frameExtents_, 4);  // a round trip: the answer, once made, is seen
            if (!extents.empty() || realMs() >= deadline) break;
            pollfd p{ConnectionNumber(display_), POLLIN, 0};
            ::poll(&p, 1, 5);
        }
    }
    if (extents.empty()) return std::nullopt;
    const auto side = [&](std::size_t i) { return static_cast<LONG>(std::clamp<long>(extents[i], 0, 4096)); };
    return RECT{side(0), side(2), side(1), side(3)};
}

void X11WindowManager::sendRequest(Window xwindow, Atom type, std::initializer_list<long> data) {
    XEvent request{};
    request.xclient.type = ClientMessage;
    request.xclient.window = xwindow;
    request.xclient.message_type = type;
    request.xclient.format = 32;
    std::copy(data.begin(), data.end(), request.xclient.data.l);
    XSendEvent(display_, root_, False, SubstructureRedirectMask | SubstructureNotifyMask, &request);
}

void X11WindowManager::requestFrame(Window xwindow) { sendRequest(xwindow, requestFrameExtents_, {}); }

std::pair<std::string, std::string> X11WindowManager::programClass() {
    std::string name = program_invocation_short_name ? program_invocation_short_name : "";
    if (name.empty()) name = "lantrix";
    std::string className = name;
    className[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(className[0])));
    return {name, className};
}

std::vector<long> X11WindowManager::cardinals(Window window, Atom property, long count) const {
    std::vector<long> values = itemsOf(window, property, XA_CARDINAL, count);
    if (values.size() < static_cast<std::size_t>(count)) values.clear();
    return values;
}

void X11WindowManager::describe(Window xwindow, const detail::TopLevelInfo& info, Window owner, bool menu,
                                bool withoutFocus) {
    auto [name, className] = programClass();
    XClassHint classHint{name.data(), className.data()};
    XSetClassHint(display_, xwindow, &classHint);

    Atom type = menu ? ((info.exStyle & WS_EX_TOPMOST) ? typeTooltip_ : typePopupMenu_)
                     : (info.owner ? typeDialog_ : typeNormal_);
    XChangeProperty(display_, xwindow, windowType_, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&type), 1);

    // The buttons and functions of the style; no caption: no decorations at all, and without a
    // sizing border no resizing or maximising either.
    std::vector<long> motif = motifHintsOf(info.style);
    if ((info.style & WS_CAPTION) != WS_CAPTION) {
        motif = keepsItsSize(info.style) ? std::vector<long>{kMotifFunctions | kMotifDecorations,
                                                            kFunctionMove | kFunctionMinimize | kFunctionClose, 0, 0, 0}
                                         : std::vector<long>{kMotifDecorations, 0, 0, 0, 0};
    }
    XChangeProperty(display_, xwindow, motifHints_, motifHints_, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(motif.data()), static_cast<int>(motif.size()));

    if (owner) {
        XSetTransientForHint(display_, xwindow, owner);
    } else {
        XDeleteProperty(display_, xwindow, XA_WM_TRANSIENT_FOR);
    }

    std::vector<Atom> states;
    if (info.exStyle & WS_EX_TOPMOST) states.push_back(above_);
    if ((info.exStyle & WS_EX_TOOLWINDOW) || (info.owner && !(info.exStyle & WS_EX_APPWINDOW))) {
        states.push_back(skipTaskbar_);
        states.push_back(skipPager_);
    }
    if (owner && info.owner && !IsWindowEnabled(info.owner)) states.push_back(modal_);
    // Written whether or not a window manager runs now: one that runs reads it as it maps the
    // window, one that starts later as it comes to manage the window (a manager that heeds no
    // request, only the state it reads, is maximised by nothing else).
    if ((info.style & WS_MAXIMIZE) && !menu) {
        states.push_back(maximizedVert_);
        states.push_back(maximizedHorz_);
    }
    if (states.empty()) {
        XDeleteProperty(display_, xwindow, netWmState_);
    } else {
        XChangeProperty(display_, xwindow, netWmState_, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(states.data()), static_cast<int>(states.size()));
    }

    // Input hint: the window manager gives the window the keyboard as it focuses it (twm gives
    // none to a window that does not ask), except to one that never takes it.
    XWMHints hints{};
    hints.flags = InputHint;
    hints.input = (info.exStyle & WS_EX_NOACTIVATE) ? False : True;
    XSetWMHints(display_, xwindow, &hints);

    if (withoutFocus) {
        long never = 0;
        XChangeProperty(display_, xwindow, userTime_, XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(&never), 1);
    } else {
        XDeleteProperty(display_, xwindow, userTime_);
    }

    placeHints(xwindow, info.style, info.rect);
}

bool X11WindowManager::keepsItsSize(DWORD style) { return !(style & (WS_THICKFRAME | WS_MAXIMIZEBOX | WS_MAXIMIZE)); }

void X11WindowManager::placeHints(Window xwindow, DWORD style, const RECT& rect) {
    // Where the program wants the window: its inside at this place (static gravity), not where
    // the window manager would put it.
    XSizeHints hints{};
    hints.flags = PPosition | USPosition | PSize | PWinGravity;
    hints.x = rect.left;
    hints.y = rect.top;
    hints.width = std::max<LONG>(rect.right - rect.left, 1);
    hints.height = std::max<LONG>(rect.bottom - rect.top, 1);
    hints.win_gravity = StaticGravity;
    // Only the program sizes a window without a sizing border.
    if (keepsItsSize(style)) {
        hints.flags |= PMinSize | PMaxSize;
        hints.min_width = hints.max_width = hints.width;
        hints.min_height = hints.max_height = hints.height;
    }
    XSetWMNormalHints(display_, xwindow, &hints);
}

void X11WindowManager::keepAboveOwner(Window owned, Window owner) {
    XSetTransientForHint(display_, owned, owner);
    XRaiseWindow(display_, owned);
}

std::optional<POINT> X11WindowManager::titleBarInSight(Window xwindow, const RECT& clientRect) {
    // left, right, top, bottom; a window without a frame (or not yet framed) has none.
    const std::vector<long> extents = cardinals(xwindow, frameExtents_, 4);
    if (extents.empty() || extents[2] <= 0) return std::nullopt;
    const std::vector<long> area = cardinals(root_, workArea_, 4);  // x, y, width, height
    const long top = area.empty() ? 0 : area[1];
    if (clientRect.top - extents[2] >= top) return std::nullopt;
    return POINT{clientRect.left, static_cast<LONG>(top + extents[2])};
}

void X11WindowManager::keepMaximisedState(Window xwindow, bool maximised) {
    const std::vector<long> items = itemsOf(xwindow, netWmState_, XA_ATOM, 64);
    std::vector<Atom> states(items.begin(), items.end());
    std::erase_if(states, [&](Atom state) { return state == maximizedVert_ || state == maximizedHorz_; });
    if (maximised) {
        states.push_back(maximizedVert_);
        states.push_back(maximizedHorz_);
    }
    XChangeProperty(display_, xwindow, netWmState_, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(states.data()), static_cast<int>(states.size()));
}

bool X11WindowManager::askAfterAllElse(Window probe) {
    if (!foretellsFrames()) return false;
    requestFrame(probe);
    return true;
}

void X11WindowManager::requestMaximised(Window xwindow, bool maximised) {
    sendRequest(xwindow, netWmState_,
                {maximised ? kStateAdd : kStateRemove, static_cast<long>(maximizedVert_),
                 static_cast<long>(maximizedHorz_), kSourceApplication});
}

bool X11WindowManager::hasActiveWindow() const {
    // One that a window manager ended before named may still be named: the window counts only
    // while this one manages it.
    const std::optional<Window> active = windowProperty(root_, activeWindow_);
    if (!active || *active == None) return false;
    const std::vector<long> managed = itemsOf(root_, clientList_, XA_WINDOW, 4096);
    return std::find(managed.begin(), managed.end(), static_cast<long>(*active)) != managed.end();
}

void X11WindowManager::requestActive(Window xwindow) {
    sendRequest(xwindow, activeWindow_, {kSourceApplication, CurrentTime});  // no user action of ours to name
}

bool X11WindowManager::isStateProperty(Atom property) const {
    return property == netWmState_ || property == atom("WM_STATE");
}

bool X11WindowManager::minimised(Window xwindow) {
    const Atom hidden = atom("_NET_WM_STATE_HIDDEN");
    const std::vector<Atom> hints = supportedHints();
    if (std::find(hints.begin(), hints.end(), hidden) != hints.end()) {
        const std::vector<long> states = itemsOf(xwindow, netWmState_, XA_ATOM, 64);
        return std::find(states.begin(), states.end(), static_cast<long>(hidden)) != states.end();
    }
    // WM_STATE: its state first (IconicState 3), then its icon window.
    const Atom wmState = atom("WM_STATE");
    const std::vector<long> state = itemsOf(xwindow, wmState, wmState, 2);
    return !state.empty() && state[0] == IconicState;
}

void X11WindowManager::showAgain(Window xwindow) { XMapRaised(display_, xwindow); }

std::vector<long> X11WindowManager::itemsOf(Window window, Atom property, Atom type, long most) const {
    Atom actualType = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<long> values;
    if (XGetWindowProperty(display_, window, property, 0, most, False, type, &actualType, &format, &items,
                           &after, &data) == Success &&
        data && actualType == type && format == 32) {
        const auto* longs = reinterpret_cast<const long*>(data);
        values.assign(longs, longs + items);
    }
    if (data) XFree(data);
    return values;
}

}  // namespace platform::display
