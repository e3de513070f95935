// The window manager's side of our top-level windows (see X11WindowManager.h).
#include "platform/display/X11WindowManager.h"

#include "platform/win/Window.h"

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
      windowType_(atom("_NET_WM_WINDOW_TYPE")),
      typeNormal_(atom("_NET_WM_WINDOW_TYPE_NORMAL")),
      typeDialog_(atom("_NET_WM_WINDOW_TYPE_DIALOG")),
      typeTooltip_(atom("_NET_WM_WINDOW_TYPE_TOOLTIP")),
      typePopupMenu_(atom("_NET_WM_WINDOW_TYPE_POPUP_MENU")),
      motifHints_(atom("_MOTIF_WM_HINTS")) {}

Atom X11WindowManager::atom(const char* name) const { return XInternAtom(display_, name, False); }

std::optional<Window> X11WindowManager::windowProperty(Window window, Atom property) const {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::optional<Window> result;
    if (XGetWindowProperty(display_, window, property, 0, 1, False, XA_WINDOW, &type, &format, &count, &after,
                           &data) == Success &&
        data && type == XA_WINDOW && format == 32 && count == 1)
        result = static_cast<Window>(*reinterpret_cast<const unsigned long*>(data));
    if (data) XFree(data);
    return result;
}

bool X11WindowManager::maximises() {
    // A window manager names its check window on the root and on the window itself; a stale
    // root property left by one that ended names a window that is gone (the error is ignored
    // and the read finds nothing).
    const auto check = windowProperty(root_, supportingCheck_);
    if (!check || windowProperty(*check, supportingCheck_) != check) return false;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    bool vertical = false, horizontal = false;
    if (XGetWindowProperty(display_, root_, supported_, 0, 4096, False, XA_ATOM, &type, &format, &count, &after,
                           &data) == Success &&
        data && type == XA_ATOM && format == 32) {
        const auto* atoms = reinterpret_cast<const unsigned long*>(data);
        for (unsigned long i = 0; i < count; ++i) {
            vertical = vertical || atoms[i] == maximizedVert_;
            horizontal = horizontal || atoms[i] == maximizedHorz_;
        }
    }
    if (data) XFree(data);
    return vertical && horizontal;
}

std::pair<std::string, std::string> X11WindowManager::programClass() {
    std::string name = program_invocation_short_name ? program_invocation_short_name : "";
    if (name.empty()) name = "lantrix";
    std::string className = name;
    className[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(className[0])));
    return {name, className};
}

void X11WindowManager::describe(Window xwindow, const detail::TopLevelInfo& info, Window owner, bool menu) {
    auto [name, className] = programClass();
    XClassHint classHint{name.data(), className.data()};
    XSetClassHint(display_, xwindow, &classHint);

    Atom type = menu ? ((info.exStyle & WS_EX_TOPMOST) ? typeTooltip_ : typePopupMenu_)
                     : (info.owner ? typeDialog_ : typeNormal_);
    XChangeProperty(display_, xwindow, windowType_, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&type), 1);

    if ((info.style & WS_CAPTION) != WS_CAPTION) {
        // No caption: no decorations (flags: decorations; decorations: none).
        long motif[5] = {2, 0, 0, 0, 0};
        XChangeProperty(display_, xwindow, motifHints_, motifHints_, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(motif), 5);
    } else {
        XDeleteProperty(display_, xwindow, motifHints_);
    }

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
    const bool maximised = (info.style & WS_MAXIMIZE) && !menu && maximises();
    if (maximised) {
        states.push_back(maximizedVert_);
        states.push_back(maximizedHorz_);
    }
    if (states.empty()) {
        XDeleteProperty(display_, xwindow, netWmState_);
    } else {
        XChangeProperty(display_, xwindow, netWmState_, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(states.data()), static_cast<int>(states.size()));
    }

    // Where the program wants the window: its inside at this place (static gravity), not where
    // the window manager would put it.
    XSizeHints hints{};
    hints.flags = PPosition | USPosition | PSize | PWinGravity;
    hints.x = info.rect.left;
    hints.y = info.rect.top;
    hints.width = std::max<LONG>(info.rect.right - info.rect.left, 1);
    hints.height = std::max<LONG>(info.rect.bottom - info.rect.top, 1);
    hints.win_gravity = StaticGravity;
    XSetWMNormalHints(display_, xwindow, &hints);
}

void X11WindowManager::requestMaximised(Window xwindow, bool maximised) {
    XEvent request{};
    request.xclient.type = ClientMessage;
    request.xclient.window = xwindow;
    request.xclient.message_type = netWmState_;
    request.xclient.format = 32;
    request.xclient.data.l[0] = maximised ? kStateAdd : kStateRemove;
    request.xclient.data.l[1] = static_cast<long>(maximizedVert_);
    request.xclient.data.l[2] = static_cast<long>(maximizedHorz_);
    request.xclient.data.l[3] = kSourceApplication;
    XSendEvent(display_, root_, False, SubstructureRedirectMask | SubstructureNotifyMask, &request);
}

}  // namespace platform::display
