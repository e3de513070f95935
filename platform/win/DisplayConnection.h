// The seam between a thread's message loop and a display backend (platform/display).
//
// A backend that talks to a display server (X11) hands its connection to the loop of the
// user-interface thread with MessageLoop::setDisplayConnection. The loop then polls the
// connection's descriptor beside its wake-up descriptor, its watchers and its timer deadline,
// never sleeps while the backend already holds events it has read, and lets the backend turn
// what arrived into window messages (posted or sent to the windows concerned). A headless
// backend needs no connection.
#pragma once

namespace platform {

class DisplayConnection {
public:
    virtual ~DisplayConnection() = default;

    // The connection's descriptor, polled for reading; -1 when there is none.
    virtual int fd() const = 0;
    // Events already read from the descriptor and waiting in the backend's own buffer.
    virtual bool hasPendingEvents() = 0;
    // Reads what waits and turns it into window messages. Called on the loop's thread.
    virtual void dispatchEvents() = 0;
};

}  // namespace platform
