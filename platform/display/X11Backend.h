// The X11 display: each top-level window is an X window showing its back buffer.
//
// The backend opens one connection (XInitThreads first), hands its descriptor to the loop of
// the thread that makes the first top-level window, and turns X events into the window system's
// input: pointer motion, buttons and the wheel, keys (virtual keys from the key symbols, the
// typed text through the input method), the pointer leaving our windows, focus changes, moves
// and sizes made by the window manager, close requests, and exposure (answered from the back
// buffer, without WM_PAINT). Popup windows that are topmost or never activate (menus, tooltips)
// are override-redirect windows; what the window manager is told about the others (kind, owner,
// decorations, task-bar entry, place, maximised state), and what the program does when the
// window manager changes a window's state (a minimised modal window shows again), is in
// X11WindowManager.h. A window's
// changed pixels go to the server through memory shared with it (MIT-SHM, X11SharedImage.h)
// where the server offers that, else with XPutImage. Shapes use the X shape extension; cursors
// are the desktop's standard shapes or ARGB cursors made with XRender; the capture and
// ClipCursor grab the pointer. A window asked to map that the server does not show soon is asked
// again a few times (a window manager that was starting may have left the request unread), and a
// window manager that answers questions is asked one after the map until it answers, however long
// a busy machine holds its start back.
//
// A window manager may start after our windows showed: it announces itself on the root window
// (the MANAGER message of its WM_S<screen> selection), and the maximised windows it finds ask it
// again for their state, as they do when it takes each into its frame. Once it is done placing
// and sizing a window it took (it has answered a question asked after the window went into the
// frame), the window is told (kDesktopTookWindowMessage, platform/win/DesktopFrame.h), and the
// window that had the focus when it came asks it to be the active one, where it made none. The
// clipboard and drops from other programs go through X11DataExchange.h.
#pragma once

#include "platform/win/DisplayBackend.h"
#include "platform/win/DisplayConnection.h"

#include <memory>

namespace platform::display {

class X11Backend : public DisplayBackend, public DisplayConnection {
public:
    // Null when the display cannot be opened or shows no 24-bit true-colour visual.
    static std::unique_ptr<X11Backend> open(const char* displayName);
    ~X11Backend() override;

    const char* name() const override { return "x11"; }
    SIZE screenSize() const override;

    void windowCreated(HWND) override;
    void windowDestroyed(HWND) override;
    void windowShown(HWND, bool shown) override;
    void windowIconic(HWND, bool iconic) override;
    void windowMoved(HWND, const RECT& screenRect) override;
    void windowRestacked(HWND) override;
    void windowTitleChanged(HWND, const std::string& utf8) override;
    void windowIconsChanged(HWND) override;
    void windowShapeChanged(HWND) override;
    void windowActivated(HWND) override;
    void windowToFront(HWND) override;
    std::optional<RECT> desktopFrame(HWND) override;
    void present(HWND, const RECT& area) override;
    void cursorChanged(HCURSOR) override;
    void captureChanged(HWND) override;
    void clipChanged(const RECT*) override;
    void pointerMoved(POINT) override;

    int fd() const override;
    bool hasPendingEvents() override;
    void dispatchEvents() override;

    // The X window of a top-level window (0 when it has none), and whether the server shows it
    // (its MapNotify has come), for tests and screenshots.
    unsigned long xWindowOf(HWND hwnd) const;
    bool isMapped(HWND hwnd) const;
    // Whether windows are presented through shared memory (the server offers it and it was not
    // turned off); tests turn it off to compare with XPutImage. Returns whether it is used now.
    bool usesSharedMemory() const;
    bool useSharedMemory(bool on);

    struct State;

private:
    explicit X11Backend(std::unique_ptr<State> state);
    void regrab();  // with the state's mutex held
    void describeBeforeMapping(HWND hwnd);
    void startMapTimer();
    void armMapTimer();
    void awaitMap(HWND hwnd);
    void repeatUnansweredMaps();
    void awaitTakeOver(HWND hwnd);
    bool askAboutMaps();
    void mapsAnswered();
    void takeOverDone();
    void activateTakenWindow();
    bool repeatTakeOverQuestion();
    void windowManagerArrived();
    void keepOwnedWindowsAbove(HWND hwnd);
    void keepTitleBarInSight(HWND hwnd, const RECT& rect);
    void takeDesktopPlace(HWND hwnd, const RECT& rect);
    void takeShownPlace(HWND hwnd);
    void followDesktopState(HWND hwnd);
    std::unique_ptr<State> state_;
};

}  // namespace platform::display
