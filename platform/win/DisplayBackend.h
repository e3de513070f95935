// The seam between the window system (platform/win) and a display backend (platform/display).
//
// The window system keeps every window, its position, z-order, back buffer and input state
// itself; a backend only shows top-level windows somewhere and feeds input back. The headless
// backend shows nothing (the back buffers are the picture); the X11 backend makes an X window per
// top-level window, puts the back buffer on it and turns X events into input for the window
// system (WindowSystem.h). The window system tells the backend what changed through the
// calls below, always on the thread that owns the window and never with the window table
// locked; a backend reads what it needs with the queries of WindowSystem.h.
//
// The process has one backend, chosen on first use: headless when LANTRIX_HEADLESS=1 or no
// DISPLAY is set, else X11 (platform/display/BackendSelection.cpp).
#pragma once

#include "platform/base/WinTypes.h"

#include <optional>
#include <string>

namespace platform {

class DisplayBackend {
public:
    virtual ~DisplayBackend() = default;

    virtual const char* name() const = 0;
    // The screen's size in pixels (GetSystemMetrics, maximised windows).
    virtual SIZE screenSize() const = 0;

    // A top-level window that is not message-only was created or is going away.
    virtual void windowCreated(HWND) {}
    virtual void windowDestroyed(HWND) {}
    // Shown or hidden; minimised (iconic) or not.
    virtual void windowShown(HWND, bool /*shown*/) {}
    virtual void windowIconic(HWND, bool /*iconic*/) {}
    // New position or size (screen coordinates), z-order, title, icons or shape.
    virtual void windowMoved(HWND, const RECT& /*screenRect*/) {}
    virtual void windowRestacked(HWND) {}
    virtual void windowTitleChanged(HWND, const std::string& /*utf8*/) {}
    virtual void windowIconsChanged(HWND) {}
    virtual void windowShapeChanged(HWND) {}
    // The keyboard focus moves to this top-level window (null: to none of ours).
    virtual void windowActivated(HWND) {}
    // The desktop is asked to bring the top-level window before the operator: above the other
    // windows, with the keyboard, back in sight where it was minimised (a dialog the program waits
    // on, which the operator looks for by the window it holds still).
    virtual void windowToFront(HWND) {}

    // The frame (left, top, right and bottom thickness in pixels) that the desktop draws
    // outside a top-level window: as its window manager reports it, or for a window not shown
    // yet foretells it. Nothing where no window manager frames the window.
    virtual std::optional<RECT> desktopFrame(HWND) { return std::nullopt; }

    // Pixels of a top-level window's back buffer changed in `area` (buffer coordinates).
    virtual void present(HWND, const RECT& /*area*/) {}

    // The pointer's look, the top-level window that captures the mouse (null: none), the
    // rectangle the pointer is confined to (null: none), and a move of the pointer.
    virtual void cursorChanged(HCURSOR) {}
    virtual void captureChanged(HWND) {}
    virtual void clipChanged(const RECT*) {}
    virtual void pointerMoved(POINT) {}
};

// The process's backend, made on first use.
DisplayBackend& displayBackend();

namespace detail {
// Chooses and makes the backend; defined by platform/display.
DisplayBackend* createDisplayBackend();
}  // namespace detail

}  // namespace platform
