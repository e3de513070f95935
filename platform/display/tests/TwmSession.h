// twm managing a test's X server (XvfbServer.h): a window manager of the older conventions alone
// (WM_STATE, WM_CHANGE_STATE, WM_TRANSIENT_FOR; none of the _NET_ hints), for what a program must
// do without the help of openbox (OpenboxSession.h).
//
//     xtest::Twm wm(server.display());                // running() once twm answers requests
//     xtest::XClient look(server.display());
//     xtest::syncWithTwm(look);                       // twm has handled all requests so far
//
// twm reads the configuration the object writes (no server grab while it places or moves a
// window, transient windows framed too, a window that names no place of its own put anywhere
// without asking the operator, the X server's built-in fonts, alt and the left button move a
// window, itself rather than its outline, which would hold the server for the whole drag), not
// the user's own.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/display/tests/OpenboxSession.h"

namespace xtest {

// Waits until twm has handled every request made before the call: a window of ours made for the
// question is mapped, and twm, which takes requests in order, puts it into a frame
// (ReparentNotify). False when that did not happen within `limit` (twm is gone or busy).
inline bool syncWithTwm(const XClient& look, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    Display* display = look.display();
    XSetWindowAttributes attributes{};
    attributes.event_mask = StructureNotifyMask;
    const Window probe = XCreateWindow(display, look.root(), 0, 0, 1, 1, 0, CopyFromParent, InputOutput,
                                       CopyFromParent, CWEventMask, &attributes);
    XSizeHints hints{};
    hints.flags = USPosition | USSize;
    XSetWMNormalHints(display, probe, &hints);
    XMapWindow(display, probe);
    XFlush(display);
    const auto deadline = std::chrono::steady_clock::now() + limit;
    bool framed = false;
    while (!framed && std::chrono::steady_clock::now() < deadline) {
        XEvent event;
        while (XCheckTypedWindowEvent(display, probe, ReparentNotify, &event))
            framed |= event.xreparent.parent != look.root();
        if (framed) break;
        pollfd p{ConnectionNumber(display), POLLIN, 0};
        ::poll(&p, 1, 10);
        XEventsQueued(display, QueuedAfterReading);
    }
    XDestroyWindow(display, probe);
    XSync(display, False);
    XEvent drain;
    while (XCheckWindowEvent(display, probe, StructureNotifyMask, &drain)) {
    }
    return framed;
}

// twm managing the test's X server; ended with the object.
class Twm {
public:
    explicit Twm(const std::string& display)
        : config_(std::filesystem::temp_directory_path() / ("lantrix-twmrc-" + std::to_string(::getpid()))) {
        // The fonts the X server has built in; the left button with alt drags a window as in
        // twm's own configuration.
        std::ofstream(config_) << "NoGrabServer\nDecorateTransients\nRandomPlacement\n"
                                  "TitleFont \"fixed\"\nResizeFont \"fixed\"\nMenuFont \"fixed\"\n"
                                  "IconFont \"fixed\"\nIconManagerFont \"fixed\"\n"
                                  "OpaqueMove\nButton1 = m : window|icon|title : f.move\n";
        pid_ = spawn({"twm", "-f", config_.string()}, display);
        if (pid_ == 0) return;
        XClient look(display);
        // A window mapped before twm took over the screen is framed as it starts, one mapped
        // later once it reads the request: either way twm answers requests then.
        running_ = look.connected() && syncWithTwm(look);
    }
    ~Twm() {
        stop(pid_);
        std::error_code ignored;
        std::filesystem::remove(config_, ignored);
    }
    Twm(const Twm&) = delete;
    Twm& operator=(const Twm&) = delete;

    bool running() const { return running_; }
    pid_t pid() const { return pid_; }

private:
    std::filesystem::path config_;
    pid_t pid_ = 0;
    bool running_ = false;
};

}  // namespace xtest
