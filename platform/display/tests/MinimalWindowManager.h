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
// It asks nothing of the windows beyond that (no focus, no WM_STATE), and gives them back to the
// root window when it ends (its frames go with its connection; the windows are in its save-set).
#pragma once

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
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

private:
    Atom atom(const char* name) const { return XInternAtom(display_, name, False); }

    void serve() {
        Display* d = display_;
        const Window root = DefaultRootWindow(d);
        state_ = atom("_NET_WM_STATE");
        vertical_ = atom("_NET_WM_STATE_MAXIMIZED_VERT");
        horizontal_ = atom("_NET_WM_STATE_MAXIMIZED_HORZ");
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
            const Atom supported[] = {state_, vertical_, horizontal_, atom("_NET_SUPPORTING_WM_CHECK")};
            XChangeProperty(d, root, atom("_NET_SUPPORTED"), XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(supported), 4);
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
            case MapRequest:
                if (!frames_.count(event.xmaprequest.window) && !managed_.count(event.xmaprequest.window))
                    takeIn(event.xmaprequest.window);
                XMapWindow(d, event.xmaprequest.window);
                break;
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
                const bool known = managed_.count(e.window) != 0;
                const bool asksMaximised = e.message_type == state_ && e.data.l[0] != 0 &&
                                           (static_cast<Atom>(e.data.l[1]) == vertical_ ||
                                            static_cast<Atom>(e.data.l[2]) == vertical_);
                if (conduct_.takesRequests && known && asksMaximised) maximise(e.window);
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
        XChangeProperty(d, window, state_, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(states.data()), static_cast<int>(states.size()));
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
    Atom state_ = None, vertical_ = None, horizontal_ = None;
    Window check_ = 0;
    // The manager's thread alone uses these two.
    std::set<Window> managed_;
    std::map<Window, Window> frames_;  // each framed window's frame

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool started_ = false, running_ = false;
    std::set<Window> maximised_;
};

}  // namespace xtest
