// What the X11 backend tells the window manager about a top-level window, and what it asks of it.
//
// A window manager decides, when a window is mapped, how to frame it and where to put it; it
// reads the window's properties then. So every time one of our windows is about to be mapped,
// its properties are written afresh from what the window system knows at that moment (an owner
// or a position set after the window was made is therefore seen):
// - WM_CLASS: the program's name and class, so the desktop can group and name its windows;
// - _NET_WM_WINDOW_TYPE: menus and tooltips as such (they are override-redirect and placed by
//   the program alone), owned windows as dialogs, others as normal windows;
// - WM_TRANSIENT_FOR the owner, so owned windows (drop-down panels, dialogs) stay above it; an
//   owner shown after its owned windows has them raised above it again once the window manager
//   manages it (keepAboveOwner), as a dialog opened while its owner was still loading;
// - no decorations for windows without a caption, and for captioned ones only the buttons and
//   functions their style has (_MOTIF_WM_HINTS): a message box offers neither minimising nor
//   maximising (openbox draws the minimise and maximise buttons all the same: the box leaves its
//   title room, and a minimised modal window shows again at once, as below);
// - _NET_WM_STATE: above for topmost windows, no task-bar or pager entry for tool windows and
//   owned windows that are not app windows, maximised for a window shown maximised (also while
//   no window manager runs: see below), modal for a window whose owner is disabled (a modal
//   dialog: the window manager keeps it above its owner and gives it the focus when the owner
//   is chosen);
// - WM_HINTS: the window takes the keyboard from the window manager (input), except one that
//   never activates: twm gives the keyboard to no window that does not say so, not even as the
//   pointer enters it;
// - _NET_WM_USER_TIME 0 for a window shown while a window it owns is the active one, so the
//   window manager maps it without taking the focus from that dialog;
// - WM_NORMAL_HINTS: the program's position and size with static gravity, so a position given
//   by the program (or reported back by us) is where the window's inside goes, not its frame.
//   Without static gravity, each position we echoed back would move the framed window down by
//   its title bar, one request after another. A window without a sizing border that cannot be
//   maximised keeps the size the program gives it: that size is its minimum and maximum (written
//   again before the program resizes it), and it offers no resizing or maximising, also without
//   a caption (_MOTIF_WM_HINTS functions).
//
// A window that the window manager frames keeps its title bar in sight: when it is put (by the
// program or by the window manager restoring it from maximised) where its frame, as the
// _NET_FRAME_EXTENTS it reports say, would reach above the screen's work area, it is moved down
// until the frame's top edge lies on the work area's top (titleBarInSight).
//
// What the frame takes on each side is the window manager's to say (frameExtents): a program
// that sizes a window by its whole height asks before the window first shows, and the window
// manager foretells the frame (_NET_REQUEST_FRAME_EXTENTS). The question is sent again while the
// answer is awaited: a window manager that is still starting may leave what it read then unread
// until more comes (openbox does), and each new request gets it going.
//
// A window the window manager minimised on its own (its minimise button, a pager's request, or
// with its owner or its transients as openbox minimises a window's whole family) is minimised as
// the window manager says it: hidden (_NET_WM_STATE_HIDDEN) where the manager names that state,
// else iconic (WM_STATE). Window managers also call iconic a window on another desktop or rolled up
// into its title bar, which the operator put there and is in sight there or a desktop away: asked
// to map it, openbox does nothing, but a manager that follows ICCCM to the letter takes the map of
// an iconic window as the request for its normal state, and would unshade it or fetch it to this
// desktop. A minimised window asked to map again is shown again (a manager takes the map of an
// iconic window as the request to restore it: openbox then restores the whole family, twm the
// window and its transients). A request to minimise one of our windows (WM_CHANGE_STATE) goes to
// the root window, where the program sees it too.
//
// Maximising is the window manager's when one runs that supports it (_NET_SUPPORTING_WM_CHECK
// and _NET_WM_STATE_MAXIMIZED_VERT/HORZ in _NET_SUPPORTED): the window asks for the state and
// takes the size it is given (its work area less its frame), so nothing of it lies under a
// panel or off the screen. Without one, the window system sizes a maximised window to the
// screen itself, and the window's _NET_WM_STATE says maximised all the same (written before
// it maps, and kept by keepMaximisedState while no window manager maximises): a window manager
// that starts later reads it as it comes to manage the window. One that reads no state then but
// takes requests is asked again (requestMaximised) as it announces itself and as it frames the
// window: the conventions leave a manager free to heed either the state or the requests, and a
// manager need neither announce itself nor frame windows. The answer is read from the root
// window each time it matters, so a window manager started or ended while the program runs is
// followed.
//
// The active window is the window manager's to choose. One that starts after the program gives
// none of the windows it takes over the focus (openbox gives it to a window of its own): the
// window that had it asks to be the active one (requestActive, as the application), unless the
// manager names one it manages as active (a name left by a manager that ended counts for nothing).
#pragma once

#include "platform/win/WindowSystem.h"

#include <X11/Xlib.h>

#include <chrono>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

namespace platform::display {

class X11WindowManager {
public:
    explicit X11WindowManager(Display* display);

    // Whether a window manager that maximises windows manages the screen now.
    bool maximises();

    // The frame the window manager draws around a window (left, top, right, bottom in pixels):
    // as it reports it for a window it frames, or, asked for one it does not manage yet, as it
    // foretells it, the answer awaited for at most `wait`. Nothing when no window manager
    // answers in that time, or none runs: its report (the window's _NET_FRAME_EXTENTS) may
    // still come, from one that answers late or starts later.
    std::optional<RECT> frameExtents(Window xwindow, std::chrono::milliseconds wait);
    // The property in which the window manager reports a window's frame.
    Atom frameExtentsProperty() const { return frameExtents_; }

    // Writes the properties above on a window that is not mapped; `owner` is the owner's X
    // window (0: none), `menu` tells an override-redirect popup, and `withoutFocus` a window that
    // must not take the focus when it is mapped.
    void describe(Window xwindow, const detail::TopLevelInfo& info, Window owner, bool menu, bool withoutFocus = false);

    // Writes WM_NORMAL_HINTS for a window of `style` at `rect` (screen pixels): part of describe,
    // and again when the program resizes a window that keeps its size.
    void placeHints(Window xwindow, DWORD style, const RECT& rect);
    // Whether a window of `style` keeps the size the program gives it (see above).
    static bool keepsItsSize(DWORD style);

    // Raises a mapped owned window above its owner, which the window manager has just come to
    // manage, telling it the owner again.
    void keepAboveOwner(Window owned, Window owner);

    // Where the inside of a framed window at `clientRect` (screen pixels) must go so that its
    // title bar lies in the work area; nothing when it does already.
    std::optional<POINT> titleBarInSight(Window xwindow, const RECT& clientRect);

    // Asks the window manager to maximise a mapped window, or to end its maximised state.
    void requestMaximised(Window xwindow, bool maximised);

    // Whether the window manager names one of the windows it manages as the active one
    // (_NET_ACTIVE_WINDOW on the root window; none does when it gave no window the focus).
    bool hasActiveWindow() const;
    // Asks the window manager to make a window it manages the active one, as the application's
    // own request (_NET_ACTIVE_WINDOW, source 1).
    void requestActive(Window xwindow);
    // Sets or clears the maximised state in the _NET_WM_STATE of a mapped window that no window
    // manager maximises now, for one that comes to manage it later (it reads the property then).
    void keepMaximisedState(Window xwindow, bool maximised);

    // Asks the window manager a question that it answers only after all it was asked before:
    // the frame of `probe`, a window of ours that it never manages (its answer is the probe's
    // _NET_FRAME_EXTENTS). False when no window manager runs that answers such questions.
    bool askAfterAllElse(Window probe);

    // Whether a change of `property` on a window may tell of a change of its state (WM_STATE,
    // _NET_WM_STATE), and whether the window manager keeps the window minimised now (see above).
    bool isStateProperty(Atom property) const;
    bool minimised(Window xwindow);
    // Asks the window manager to show a minimised window again, above the others.
    void showAgain(Window xwindow);

    // The WM_CLASS name and class written on every window: the program's file name and the same
    // with a capital first letter ("Lantrix" and "Lantrix" for the program, "x11_tests" and
    // "X11_tests" for a test).
    static std::pair<std::string, std::string> programClass();

private:
    Atom atom(const char* name) const;
    // The hints the running window manager supports (_NET_SUPPORTED); none when none runs.
    std::vector<Atom> supportedHints();
    // Whether the running window manager foretells frames (_NET_REQUEST_FRAME_EXTENTS).
    bool foretellsFrames();
    void requestFrame(Window xwindow);
    // A request about `xwindow` to the window manager: a client message of `type` to the root.
    void sendRequest(Window xwindow, Atom type, std::initializer_list<long> data);
    std::optional<Window> windowProperty(Window window, Atom property) const;

    // The first `count` CARDINALs of a property; none when it holds fewer.
    std::vector<long> cardinals(Window window, Atom property, long count) const;
    // The 32-bit items of a property of `type`, as many as it holds up to `most`.
    std::vector<long> itemsOf(Window window, Atom property, Atom type, long most) const;

    Display* display_;
    Window root_;
    Atom supportingCheck_, supported_, netWmState_, maximizedVert_, maximizedHorz_, above_, skipTaskbar_,
        skipPager_, modal_, windowType_, typeNormal_, typeDialog_, typeTooltip_, typePopupMenu_, motifHints_,
        userTime_, frameExtents_, requestFrameExtents_, workArea_, activeWindow_, clientList_;
};

}  // namespace platform::display
