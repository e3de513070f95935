// A window manager of the test's own, for the ways real ones differ (XvfbServer.h): on a thread
// of its own it takes over the screen of the test's X server, takes in the windows it finds shown
// and those shown later, and maximises a window only the ways its conduct says: by the
// _NET_WM_STATE it reads as it takes the window in, or by the _NET_WM_STATE requests it is sent
// (the desktop conventions leave a manager free to heed either). It puts each window into a frame
// of its own (a title strip above it) or leaves it where it is, and it announces itself (the
// WM_S<screen> selection and its MANAGER message) or, as older managers, does not.
//
//     xtest::MinimalWindowManager wm(display, {.readsState = true, .frames = true});
//     ASSERT_TRUE(wm.running());
//     xtest::waitFor([&] { return wm.maximised(xwindow); });
//
// It asks nothing of the windows beyond that (no focus, no WM_STATE) unless it keeps their states
// (.keepsStates): then each window it manages has its WM_STATE and its desktop (_NET_WM_DESKTOP,
// of two), and it names the states it keeps in _NET_SUPPORTED. As a pager or the operator asks it
// (requests to the root window), it minimises a window (WM_CHANGE_STATE: unmapped, hidden in its
// _NET_WM_STATE, then iconic), rolls one up into its title bar (_NET_WM_STATE_SHADED: unmapped,
// shaded, iconic) or sends one to the other desktop (_NET_WM_DESKTOP: unmapped, iconic), and
// unshades it or fetches it back; and as ICCCM has it, a window that asks to be mapped (a map of
// an iconic window is the request for its normal state) is shown here and now: its normal state,
// neither hidden nor shaded, on the current desktop. It counts the map requests each window made.
// sync() waits until it has handled all that a connection asked before.
//
// It gives the windows back to the root window when it ends (its frames go with its connection;
// the windows are in its save-set).
#pragma once

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace xtest {

class MinimalWindowManager {
public:
    struct Conduct {
        bool readsState = false;     // maximises a window whose _NET_WM_STATE says so as it takes it in
        bool takesRequests = false;  // maximises a window it manages when asked to
        bool frames = false;         // puts each window into a frame of its own
        bool announces = false;      // owns WM_S<screen> and says so (MANAGER) once it runs
        bool keepsStates = false;    // keeps WM_STATE, minimises, shades and has two desktops (above)
    };
    // The frame's title strip above the window.
    static constexpr int kTitle = 16;

    MinimalWindowManager(const std::string& display, Conduct conduct) : conduct_(conduct) {
        display_ = XOpenDisplay(display.c_str());
        if (!display_ || ::pipe(stop_) != 0) return;
        thread_ = std::thread([this] { serve(); });
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return started_; });
    }
    ~MinimalWindowManager() {
        if (thread_.joinable()) {
            const char end = 0;
            [[maybe_unused]] const ssize_t written = ::write(stop_[1], &end, 1);
            thread_.join();
        }
        if (stop_[0] >= 0) ::close(stop_[0]), ::close(stop_[1]);
        if (display_) XCloseDisplay(display_);
    }
    MinimalWindowManager(const MinimalWindowManager&) = delete;
    MinimalWindowManager& operator=(const MinimalWindowManager&) = delete;

    // Whether it holds the screen (no other window manager did).
    bool running() const {
        std::lock_guard lock(mutex_);
        return running_;
    }
    // Whether it has maximised `window`: sized it to the screen (less the title strip when it
    // frames windows) and said so in the window's _NET_WM_STATE.
    bool maximised(Window window) const {
        std::lock_guard lock(mutex_);
        return maximised_.count(window) != 0;
    }
    // How many map requests `window` made that reached it (the first, as it was taken in, too).
    int mapRequests(Window window) const {
        std::lock_guard lock(mutex_);
        const auto it = mapRequests_.find(window);
        return it == mapRequests_.end() ? 0 : it->second;
    }
    // Waits (at most 20 s) until it has handled everything that `from`, a connection of the
    // test's, asked of it before: a request of no meaning sent on that connection after the rest,
    // which the X server hands it after them. False when it did not come to it (it is not running).
    bool sync(Display* from) {
        long asked = 0;
        {
            std::lock_guard lock(mutex_);
            asked = ++syncsAsked_;
        }
        XEvent request{};
        request.xclient.type = ClientMessage;
        request.xclient.window = DefaultRootWindow(from);
        request.xclient.message_type = XInternAtom(from, kSyncMessage, False);
        request.xclient.format = 32;
        request.xclient.data.l[0] = asked;
        XSendEvent(from, DefaultRootWindow(from), False, SubstructureRedirectMask, &request);
        XFlush(from);
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(20), [&] { return syncsHandled_ >= asked; });
    }

private:
    static constexpr const char* kSyncMessage = "_XTEST_MINIMAL_WM_SYNC";
    static constexpr long kDesktops = 2;

    Atom atom(const char* name) const { return XInternAtom(display_, name, False); }

    void serve() {
        Display* d = display_;
        const Window root = DefaultRootWindow(d);
        state_ = atom("_NET_WM_STATE");
        vertical_ = atom("_NET_WM_STATE_MAXIMIZED_VERT");
        horizontal_ = atom("_NET_WM_STATE_MAXIMIZED_HORZ");
        hidden_ = atom("_NET_WM_STATE_HIDDEN");
        shaded_ = atom("_NET_WM_STATE_SHADED");
        wmState_ = atom("WM_STATE");
        desktop_ = atom("_NET_WM_DESKTOP");
        XSelectInput(d, root, SubstructureRedirectMask | SubstructureNotifyMask);
        XSync(d, False);
        XWindowAttributes rootAttributes{};
        XGetWindowAttributes(d, root, &rootAttributes);
        const bool holds = (rootAttributes.your_event_mask & SubstructureRedirectMask) != 0;
        if (holds) {
            // What it supports, named on a window of its own as the desktop conventions have it.
            check_ = XCreateSimpleWindow(d, root, -10, -10, 1, 1, 0, 0, 0);
            for (const Window named : {root, check_})
                XChangeProperty(d, named, atom("_NET_SUPPORTING_WM_CHECK"), XA_WINDOW, 32, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(&check_), 1);
            std::vector<Atom> supported = {state_, vertical_, horizontal_, atom("_NET_SUPPORTING_WM_CHECK")};
            if (conduct_.keepsStates) {
                const Atom desktops = atom("_NET_NUMBER_OF_DESKTOPS"), current = atom("_NET_CURRENT_DESKTOP");
                supported.insert(supported.end(), {hidden_, shaded_, desktop_, desktops, current});
                setCardinal(root, desktops, kDesktops);
                setCardinal(root, current, 0);
            }
            XChangeProperty(d, root, atom("_NET_SUPPORTED"), XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(supported.data()),
                            static_cast<int>(supported.size()));
            Window parent = 0, rootOf = 0, *children = nullptr;
            unsigned count = 0;
            if (XQueryTree(d, root, &rootOf, &parent, &children, &count)) {
                for (unsigned i = 0; i < count; ++i) {
                    XWindowAttributes attributes{};
                    if (children[i] != check_ && XGetWindowAttributes(d, children[i], &attributes) &&
                        !attributes.override_redirect && attributes.map_state == IsViewable)
                        takeIn(children[i]);
                }
                if (children) XFree(children);
            }
            if (conduct_.announces) announce();
            XSync(d, False);
        }
        {
            std::lock_guard lock(mutex_);
            running_ = holds;
            started_ = true;
        }
        changed_.notify_all();
        for (;;) {
            while (XPending(d) > 0) {
                XEvent event;
                XNextEvent(d, &event);
                handle(event);
            }
            XFlush(d);
            pollfd p[2] = {{ConnectionNumber(d), POLLIN, 0}, {stop_[0], POLLIN, 0}};
            ::poll(p, 2, -1);
            if (p[1].revents) return;
        }
    }

    void announce() {
        Display* d = display_;
        const Window root = DefaultRootWindow(d);
        const Atom selection = atom(("WM_S" + std::to_string(DefaultScreen(d))).c_str());
        XSetSelectionOwner(d, selection, check_, CurrentTime);
        XEvent manager{};
        manager.xclient.type = ClientMessage;
        manager.xclient.window = root;
        manager.xclient.message_type = atom("MANAGER");
        manager.xclient.format = 32;
        manager.xclient.data.l[0] = CurrentTime;
        manager.xclient.data.l[1] = static_cast<long>(selection);
        manager.xclient.data.l[2] = static_cast<long>(check_);
        XSendEvent(d, root, False, StructureNotifyMask, &manager);
    }

    void handle(const XEvent& event) {
        Display* d = display_;
        switch (event.type) {
            case MapRequest: {
                const Window window = event.xmaprequest.window;
                if (!frames_.count(window) && !managed_.count(window))
                    takeIn(window);
                else if (conduct_.keepsStates)
                    bringBack(window);
                XMapWindow(d, window);
                std::lock_guard lock(mutex_);
                ++mapRequests_[window];
                break;
            }
            case ConfigureRequest: {
                const XConfigureRequestEvent& e = event.xconfigurerequest;
                if (maximised(e.window)) {
                    tellPlace(e.window);  // it stays as it is
                } else if (const auto frame = frames_.find(e.window); frame != frames_.end()) {
                    XMoveResizeWindow(d, frame->second, e.x, e.y - kTitle, static_cast<unsigned>(e.width),
                                      static_cast<unsigned>(e.height + kTitle));
                    XResizeWindow(d, e.window, static_cast<unsigned>(e.width), static_cast<unsigned>(e.height));
                    tellPlace(e.window);
                } else {
                    XWindowChanges changes{};
                    changes.x = e.x, changes.y = e.y, changes.width = e.width, changes.height = e.height;
                    XConfigureWindow(d, e.window, e.value_mask & (CWX | CWY | CWWidth | CWHeight), &changes);
                }
                break;
            }
            case ClientMessage: {
                const XClientMessageEvent& e = event.xclient;
                if (e.message_type == atom(kSyncMessage)) {
                    {
                        std::lock_guard lock(mutex_);
                        syncsHandled_ = std::max(syncsHandled_, e.data.l[0]);
                    }
                    changed_.notify_all();
                    break;
                }
                const bool known = managed_.count(e.window) != 0;
                const bool asksMaximised = e.message_type == state_ && e.data.l[0] != 0 &&
                                           (static_cast<Atom>(e.data.l[1]) == vertical_ ||
                                            static_cast<Atom>(e.data.l[2]) == vertical_);
                if (conduct_.takesRequests && known && asksMaximised) maximise(e.window);
                if (conduct_.keepsStates && known) changeState(e);
                break;
            }
            case DestroyNotify:
                if (const auto frame = frames_.find(event.xdestroywindow.window); frame != frames_.end()) {
                    XDestroyWindow(d, frame->second);
                    frames_.erase(frame);
                }
                managed_.erase(event.xdestroywindow.window);
                break;
        }
    }

    // Takes a window in: into a frame of its own when it frames windows, maximised when it reads
    // the state and the window's _NET_WM_STATE says so.
    void takeIn(Window window) {
        Display* d = display_;
        managed_.insert(window);
        XAddToSaveSet(d, window);
        if (conduct_.frames) {
            XWindowAttributes attributes{};
            XGetWindowAttributes(d, window, &attributes);
            const Window frame = XCreateSimpleWindow(d, DefaultRootWindow(d), attributes.x, attributes.y - kTitle,
                                                     static_cast<unsigned>(attributes.width),
                                                     static_cast<unsigned>(attributes.height + kTitle), 0, 0,
                                                     0x808080);
            XSelectInput(d, frame, SubstructureRedirectMask | SubstructureNotifyMask);
            XReparentWindow(d, window, frame, 0, kTitle);
            XMapWindow(d, frame);
            frames_[window] = frame;
        }
        if (conduct_.readsState) {
            const std::vector<Atom> states = statesOf(window);
            if (std::count(states.begin(), states.end(), vertical_) && std::count(states.begin(), states.end(), horizontal_))
                maximise(window);
        }
        if (conduct_.keepsStates) {
            setCardinal(window, desktop_, 0);
            setWmState(window, NormalState);
        }
    }

    // A request from a pager or the operator to minimise, shade or unshade a window, or to send it
    // to a desktop.
    void changeState(const XClientMessageEvent& e) {
        const auto names = [&](Atom state) {
            return static_cast<Atom>(e.data.l[1]) == state || static_cast<Atom>(e.data.l[2]) == state;
        };
        if (e.message_type == atom("WM_CHANGE_STATE") && e.data.l[0] == IconicState) {
            putAway(e.window, hidden_);
        } else if (e.message_type == state_ && names(shaded_)) {
            if (e.data.l[0] == 0)
                show(e.window);
            else
                putAway(e.window, shaded_);
        } else if (e.message_type == desktop_ && e.data.l[0] >= 0 && e.data.l[0] < kDesktops) {
            setCardinal(e.window, desktop_, e.data.l[0]);
            if (e.data.l[0] == 0)
                show(e.window);
            else
                putAway(e.window, None);
        }
    }

    // Out of sight, as the window managers put a window away: unmapped, marked in its
    // _NET_WM_STATE (as `mark` says, None: not at all), then iconic.
    void putAway(Window window, Atom mark) {
        XUnmapWindow(display_, window);
        if (mark != None) {
            std::vector<Atom> states = statesOf(window);
            if (!std::count(states.begin(), states.end(), mark)) states.push_back(mark);
            setStates(window, states);
        }
        setWmState(window, IconicState);
    }

    // In sight again here and now, as asked.
    void show(Window window) {
        bringBack(window);
        XMapWindow(display_, window);
    }
    // The state of a window that is to be in sight: normal, neither hidden nor shaded, on the
    // current desktop.
    void bringBack(Window window) {
        std::vector<Atom> states = statesOf(window);
        std::erase_if(states, [&](Atom state) { return state == hidden_ || state == shaded_; });
        setStates(window, states);
        setCardinal(window, desktop_, 0);
        setWmState(window, NormalState);
    }

    void setWmState(Window window, long state) {
        const long items[] = {state, None};  // the state and the icon window
        XChangeProperty(display_, window, wmState_, wmState_, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(items), 2);
    }
    void setCardinal(Window window, Atom property, long value) {
        XChangeProperty(display_, window, property, XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&value), 1);
    }
    void setStates(Window window, const std::vector<Atom>& states) {
        XChangeProperty(display_, window, state_, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(states.data()), static_cast<int>(states.size()));
    }

    void maximise(Window window) {
        Display* d = display_;
        const int width = DisplayWidth(d, DefaultScreen(d)), height = DisplayHeight(d, DefaultScreen(d));
        if (const auto frame = frames_.find(window); frame != frames_.end()) {
            XMoveResizeWindow(d, frame->second, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height));
            XResizeWindow(d, window, static_cast<unsigned>(width), static_cast<unsigned>(height - kTitle));
        } else {
            XMoveResizeWindow(d, window, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height));
        }
        std::vector<Atom> states = statesOf(window);
        for (const Atom state : {vertical_, horizontal_})
            if (!std::count(states.begin(), states.end(), state)) states.push_back(state);
        setStates(window, states);
        tellPlace(window);
        std::lock_guard lock(mutex_);
        maximised_.insert(window);
    }

    // Tells a framed window where its inside lies on the screen (a synthetic ConfigureNotify, as
    // the conventions ask of a manager that moves or keeps a framed window).
    void tellPlace(Window window) {
        Display* d = display_;
        XWindowAttributes attributes{};
        if (!XGetWindowAttributes(d, window, &attributes)) return;
        int x = 0, y = 0;
        Window child = 0;
        XTranslateCoordinates(d, window, DefaultRootWindow(d), 0, 0, &x, &y, &child);
        XEvent notify{};
        notify.xconfigure.type = ConfigureNotify;
        notify.xconfigure.event = window;
        notify.xconfigure.window = window;
        notify.xconfigure.x = x;
        notify.xconfigure.y = y;
        notify.xconfigure.width = attributes.width;
        notify.xconfigure.height = attributes.height;
        XSendEvent(d, window, False, StructureNotifyMask, &notify);
    }

    std::vector<Atom> statesOf(Window window) const {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        std::vector<Atom> states;
        if (XGetWindowProperty(display_, window, state_, 0, 64, False, XA_ATOM, &type, &format, &count, &after,
                               &data) == Success &&
            data && format == 32) {
            const auto* items = reinterpret_cast<const long*>(data);
            states.assign(items, items + count);
        }
        if (data) XFree(data);
        return states;
    }

    const Conduct conduct_;
    Display* display_ = nullptr;
    int stop_[2] = {-1, -1};
    std::thread thread_;
    Atom state_ = None, vertical_ = None, horizontal_ = None, hidden_ = None, shaded_ = None, wmState_ = None,
         desktop_ = None;
    Window check_ = 0;
    // The manager's thread alone uses these two.
    std::set<Window> managed_;
    std::map<Window, Window> frames_;  // each framed window's frame

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool started_ = false, running_ = false;
    std::set<Window> maximised_;
    std::map<Window, int> mapRequests_;
    long syncsAsked_ = 0, syncsHandled_ = 0;
};

}  // namespace xtest
