// A window manager for tests against a real X server (XvfbServer.h): openbox managing the test's
// Xvfb, and a test's own X connection beside the program's that looks at what the program's
// windows do there (their properties, where the window manager put them, whether anyone holds the
// pointer) and waits until the window manager has handled everything asked of it so far.
//
//     xtest::Xvfb server("1024x768x24");
//     xtest::Openbox wm(server.display());           // running() once openbox answers requests
//     ASSERT_TRUE(platform::display::useDisplay(server.display()));
//     xtest::XClient look(server.display());
//     look.syncWithWindowManager();                   // openbox has handled all requests so far
//
// Link X11 (X11::X11). Waits are for those programs (they start, answer a request) with a
// generous limit, never for the program's own timers. A request to the window manager is sent
// again every 100 ms until it is answered: openbox, while it starts, reads events that it then
// leaves unhandled until more reaches it.
#pragma once

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>

#include "platform/display/tests/XvfbServer.h"

namespace xtest {

// A test's own connection to the X server, beside the program's.
class XClient {
public:
    explicit XClient(const std::string& display) : display_(XOpenDisplay(display.c_str())) {
        if (display_) root_ = DefaultRootWindow(display_);
    }
    ~XClient() {
        if (display_) XCloseDisplay(display_);
    }
    XClient(const XClient&) = delete;
    XClient& operator=(const XClient&) = delete;

    bool connected() const { return display_ != nullptr; }
    Display* display() const { return display_; }
    Window root() const { return root_; }
    Atom atom(const char* name) const { return XInternAtom(display_, name, False); }

    // The window that a desktop-conventions window manager names on the root window, or 0.
    Window windowManagerCheck() const {
        const auto check = windowProperty(root_, "_NET_SUPPORTING_WM_CHECK");
        return check && windowProperty(*check, "_NET_SUPPORTING_WM_CHECK") == check ? *check : 0;
    }

    std::optional<Window> windowProperty(Window window, const char* name) const {
        const auto values = longs(window, name, XA_WINDOW);
        if (values.empty()) return std::nullopt;
        return static_cast<Window>(values.front());
    }
    // Whether the window manager lists `window` among those it manages (_NET_CLIENT_LIST).
    bool manages(Window window) const {
        const auto managed = longs(root_, "_NET_CLIENT_LIST", XA_WINDOW);
        return std::find(managed.begin(), managed.end(), static_cast<long>(window)) != managed.end();
    }
    // The atoms of an ATOM[] property, as names.
    std::vector<std::string> atomNames(Window window, const char* name) const {
        std::vector<std::string> names;
        for (const long value : longs(window, name, XA_ATOM)) {
            char* text = XGetAtomName(display_, static_cast<Atom>(value));
            if (text) {
                names.emplace_back(text);
                XFree(text);
            }
        }
        return names;
    }
    std::vector<long> longs(Window window, const char* name, Atom type) const {
        Atom actualType = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        std::vector<long> values;
        if (XGetWindowProperty(display_, window, atom(name), 0, 1024, False, type, &actualType, &format, &count,
                               &after, &data) == Success &&
            data && format == 32) {
            const long* items = reinterpret_cast<const long*>(data);
            values.assign(items, items + count);
        }
        if (data) XFree(data);
        return values;
    }
    // WM_CLASS as "name/class", empty when it is not set.
    std::string windowClass(Window window) const {
        XClassHint hint{};
        if (!XGetClassHint(display_, window, &hint)) return {};
        std::string text = std::string(hint.res_name ? hint.res_name : "") + "/" + (hint.res_class ? hint.res_class : "");
        if (hint.res_name) XFree(hint.res_name);
        if (hint.res_class) XFree(hint.res_class);
        return text;
    }
    Window transientFor(Window window) const {
        Window owner = 0;
        return XGetTransientForHint(display_, window, &owner) ? owner : 0;
    }
    bool overrideRedirect(Window window) const {
        XWindowAttributes attributes{};
        return XGetWindowAttributes(display_, window, &attributes) && attributes.override_redirect;
    }
    bool viewable(Window window) const {
        XWindowAttributes attributes{};
        return XGetWindowAttributes(display_, window, &attributes) && attributes.map_state == IsViewable;
    }
    // Where the window's inside lies on the screen: left, top, right, bottom.
    std::optional<std::vector<int>> screenRect(Window window) const {
        XWindowAttributes attributes{};
        if (!XGetWindowAttributes(display_, window, &attributes)) return std::nullopt;
        int x = 0, y = 0;
        Window child = 0;
        XTranslateCoordinates(display_, window, root_, 0, 0, &x, &y, &child);
        return std::vector<int>{x, y, x + attributes.width, y + attributes.height};
    }

    // Whether nobody holds the pointer: a grab of our own succeeds (and is let go at once).
    bool pointerFree() const {
        const int result = XGrabPointer(display_, root_, False, ButtonPressMask, GrabModeAsync, GrabModeAsync, None,
                                        None, CurrentTime);
        XUngrabPointer(display_, CurrentTime);
        XSync(display_, False);
        return result == GrabSuccess;
    }

    // Waits until the window manager has handled every request made before the call: it is asked
    // for the frame extents of a window of ours made for the question and answers in order, the
    // question sent again every 100 ms until the answer comes (an answer to a question of an
    // earlier call, about another window, says nothing). False when no answer came within `limit`
    // (the window manager is gone or busy).
    bool syncWithWindowManager(std::chrono::milliseconds limit = std::chrono::seconds(20)) const {
        XSetWindowAttributes attributes{};
        attributes.event_mask = PropertyChangeMask;
        const Window probe = XCreateWindow(display_, root_, 0, 0, 1, 1, 0, CopyFromParent, InputOnly, CopyFromParent,
                                           CWEventMask, &attributes);
        XSync(display_, False);
        XEvent request{};
        request.xclient.type = ClientMessage;
        request.xclient.window = probe;
        request.xclient.message_type = atom("_NET_REQUEST_FRAME_EXTENTS");
        request.xclient.format = 32;
        const Atom extents = atom("_NET_FRAME_EXTENTS");
        const auto deadline = std::chrono::steady_clock::now() + limit;
        auto nextRequest = std::chrono::steady_clock::now();
        bool answered = false;
        while (!answered && std::chrono::steady_clock::now() < deadline) {
            if (std::chrono::steady_clock::now() >= nextRequest) {
                XSendEvent(display_, root_, False, SubstructureRedirectMask | SubstructureNotifyMask, &request);
                XFlush(display_);
                nextRequest += kRequestRepeat;
            }
            XEvent event;
            while (XCheckTypedWindowEvent(display_, probe, PropertyNotify, &event))
                answered |= event.xproperty.atom == extents && event.xproperty.state == PropertyNewValue;
            if (answered) break;
            pollfd p{ConnectionNumber(display_), POLLIN, 0};
            ::poll(&p, 1, 10);
        }
        XDestroyWindow(display_, probe);
        XSync(display_, False);
        XEvent drain;
        while (XCheckTypedWindowEvent(display_, probe, PropertyNotify, &drain)) {
        }
        return answered;
    }

    // Waits until `holds()`, looking again whenever a property of `window` changes (such as the
    // root window's _NET_ACTIVE_WINDOW), not on a clock. False when it did not hold within
    // `limit`. `window` is watched from the first call on; a change before it is what `holds`
    // sees at once.
    bool waitUntil(Window window, const std::function<bool()>& holds,
                   std::chrono::milliseconds limit = std::chrono::seconds(20)) const {
        XWindowAttributes attributes{};
        XGetWindowAttributes(display_, window, &attributes);
        XSelectInput(display_, window, attributes.your_event_mask | PropertyChangeMask);
        XSync(display_, False);
        const auto deadline = std::chrono::steady_clock::now() + limit;
        for (;;) {
            if (holds()) return true;
            // A change that arrived while `holds` asked the server is in the queue already.
            XEvent event;
            bool changed = false;
            while (XCheckTypedWindowEvent(display_, window, PropertyNotify, &event)) changed = true;
            if (changed) continue;
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return false;
            pollfd p{ConnectionNumber(display_), POLLIN, 0};
            ::poll(&p, 1, static_cast<int>(left.count()));
            XEventsQueued(display_, QueuedAfterReading);
        }
    }

private:
    // How often a request that the window manager has not answered yet is sent again.
    static constexpr std::chrono::milliseconds kRequestRepeat{100};

    Display* display_ = nullptr;
    Window root_ = 0;
};

// The questions about windows' frames that the program sends (_NET_REQUEST_FRAME_EXTENTS to the
// root window, which every client that watches the root's substructure receives as well), seen
// from a connection of the test's own.
class FrameQuestions {
public:
    explicit FrameQuestions(const std::string& display) : watch_(display) {
        XSelectInput(watch_.display(), watch_.root(), SubstructureNotifyMask);
        XSync(watch_.display(), False);
    }
    // How many were sent about `window` (None: about any window) since the last call: all the
    // program sent so far (each reached the server before the program read an answer it asked
    // after it).
    int about(Window window) {
        XSync(watch_.display(), False);
        const Atom question = watch_.atom("_NET_REQUEST_FRAME_EXTENTS");
        int asked = 0;
        while (XPending(watch_.display()) > 0) {
            XEvent event;
            XNextEvent(watch_.display(), &event);
            asked += event.type == ClientMessage && event.xclient.message_type == question &&
                     (window == None || event.xclient.window == window);
        }
        return asked;
    }

private:
    XClient watch_;
};

// openbox managing the test's X server; ended with the object.
class Openbox {
public:
    explicit Openbox(const std::string& display) {
        pid_ = spawn({"openbox", "--sm-disable"}, display);
        if (pid_ == 0) return;
        XClient look(display);
        if (!look.connected()) return;
        // openbox names its check window on the root before its start-up ends: it is ready once
        // it answers a request from its event loop.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline && look.windowManagerCheck() == 0) {
            if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {  // it ended: no use waiting
                pid_ = 0;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        running_ = look.windowManagerCheck() != 0 && left.count() > 0 && look.syncWithWindowManager(left);
    }
    ~Openbox() { stop(pid_); }
    Openbox(const Openbox&) = delete;
    Openbox& operator=(const Openbox&) = delete;

    bool running() const { return running_; }
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = 0;
    bool running_ = false;
};

}  // namespace xtest
