// Selection transfers on an X display, both ways, whole or in pieces (the ICCCM's INCR), for
// X11DataExchange: reading another program's clipboard or drag data, and serving the program's
// own clipboard.
//
// Receiving (SelectionReceiver): the owner of a selection is asked to convert it to a target
// into a property of our window, and the answer is read; an answer in pieces is read piece by
// piece, each one deleted to ask for the next, until the empty piece that ends it. The whole
// transfer has one deadline, looked at on every turn of the wait; only the transfer's own events
// are taken from the display's queue, so everything else (paints, input) stays for the message
// loop. An owner that let a transfer run out is not asked again for a short while, or until its
// window goes: a stalled program costs one deadline per action, not one per question.
//
// Serving (SelectionServer): bytes that fit one piece go into the requestor's property at once;
// larger ones are announced as INCR and handed out one piece each time the requestor deletes
// the property, driven by the PropertyNotify events the message loop passes on. A requestor that
// stops reading is given up after a while; nothing waits for it.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <list>
#include <optional>
#include <vector>

// Xlib's types, declared here so that its macros stay out of the includers.
struct _XDisplay;
union _XEvent;

namespace platform::display {

using XWindow = unsigned long;  // Xlib's Window, Atom and Time
using XAtom = unsigned long;
using XTime = unsigned long;

// Milliseconds of the monotonic clock: the peers are other processes, whatever clock the
// program's timers read.
std::uint64_t realMs();

class SelectionReceiver {
public:
    // Answers arrive in `property` of `window` (which must select PropertyChangeMask); `incr` is
    // the INCR atom; answers above `maxBytes` are refused.
    SelectionReceiver(_XDisplay* display, XWindow window, XAtom property, XAtom incr, std::size_t maxBytes)
        : display_(display), window_(window), property_(property), incr_(incr), maxBytes_(maxBytes) {}

    // The owner's answer for `target` within `wait`: the bytes (32-bit items as 4 little-endian
    // bytes each), or nothing when there is no owner, it refuses, is too slow or sends too much.
    std::optional<std::vector<std::uint8_t>> receive(XAtom selection, XAtom target, XTime time,
                                                     std::chrono::milliseconds wait);

    // How long an owner that let a transfer run out is left alone.
    static constexpr std::chrono::milliseconds kSilentOwnerPause{10000};

    // A DestroyNotify: true when it was the window of the owner left alone (whose number another
    // program may now get), which is asked again from now on.
    bool windowDestroyed(XWindow window);

private:
    // Whether `owner` is the owner left alone, and still is.
    bool leftAlone(XWindow owner);
    void leaveAlone(XWindow owner);
    void forgetSilentOwner();
    enum class Read { Value, Absent, Failed };
    // The property's whole value into `bytes` (deleted afterwards when `remove`).
    Read readProperty(std::vector<std::uint8_t>& bytes, XAtom& type, bool remove);
    std::optional<std::vector<std::uint8_t>> receivePieces(std::uint64_t deadline);

    _XDisplay* display_;
    XWindow window_;
    XAtom property_;
    XAtom incr_;
    std::size_t maxBytes_;
    XWindow silentOwner_ = 0;
    std::uint64_t silentUntil_ = 0;
};

class SelectionServer {
public:
    // Pieces of at most `pieceBytes`; a requestor that deletes no piece for `patience` is given
    // up.
    SelectionServer(_XDisplay* display, XAtom incr, std::size_t pieceBytes, std::chrono::milliseconds patience)
        : display_(display), incr_(incr), pieceBytes_(pieceBytes), patience_(patience) {}
    ~SelectionServer();
    SelectionServer(const SelectionServer&) = delete;
    SelectionServer& operator=(const SelectionServer&) = delete;

    // Puts `bytes` of `type` (8-bit items) into `property` of `requestor`: whole when they fit
    // one piece, else as the announcement of a transfer in pieces. Send the SelectionNotify
    // afterwards.
    void put(XWindow requestor, XAtom property, XAtom type, std::vector<std::uint8_t> bytes);
    // A PropertyNotify: the next piece when a requestor deleted the last one. True when the
    // event belonged to one of the transfers.
    bool propertyChanged(const _XEvent& event);
    // Transfers in pieces that are still running.
    std::size_t running() const { return outgoing_.size(); }

private:
    struct Outgoing {
        XWindow requestor;
        XAtom property;
        XAtom type;
        std::vector<std::uint8_t> bytes;
        std::size_t sent = 0;
        bool ended = false;  // the empty piece is out
        std::uint64_t lastActivity;
    };
    void sendNextPiece(Outgoing& transfer);
    void finish(std::list<Outgoing>::iterator transfer);
    void dropStale();

    _XDisplay* display_;
    XAtom incr_;
    std::size_t pieceBytes_;
    std::chrono::milliseconds patience_;
    std::list<Outgoing> outgoing_;
};

}  // namespace platform::display
