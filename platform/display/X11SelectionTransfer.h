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
#include <functional>
#include <list>
#include <optional>
#include <span>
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

// A property's value as GetProperty hands it over, one reply after another, each reply's items
// after those before (32-bit items, which Xlib hands over as longs, as 4 little-endian bytes
// each), up to a most. What it takes is another program's.
class PropertyValue {
public:
    explicit PropertyValue(std::size_t maxBytes) : maxBytes_(maxBytes) {}

    // What a piece of the transfer (one reply) leaves: more to read, the whole value, or a failure.
    enum class TransferPiece { More, Whole, Failed };
    // One reply: `count` items of `format` bits at `data`, `after` bytes of the value behind them.
    // More: read on from offset(). Failed when the format is not 8, 16 or 32, the items would
    // pass the most, or a reply with more behind it does not end on a 32-bit unit.
    TransferPiece take(int format, unsigned long count, unsigned long after, const unsigned char* data);
    // Where the next reply starts, in 32-bit units (GetProperty's offset).
    long offset() const { return offset_; }
    std::vector<std::uint8_t>& bytes() { return bytes_; }

private:
    std::size_t maxBytes_;
    std::vector<std::uint8_t> bytes_;
    long offset_ = 0;
};

// One reply of GetProperty as Xlib hands it over.
struct PropertyReply {
    XAtom type = 0;  // None: the window has no such property
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    const unsigned char* data = nullptr;
};
enum class PropertyRead { Value, Absent, Failed };
// A property's whole value into `bytes` and its type into `type`, up to `maxBytes`:
// `getReply(offset, reply)` asks GetProperty for what stands from `offset` (32-bit units) on,
// false when the request fails; a reply's data stays valid until the next call.
PropertyRead readWholeProperty(const std::function<bool(long offset, PropertyReply& reply)>& getReply,
                               std::size_t maxBytes, std::vector<std::uint8_t>& bytes, XAtom& type);

// The atoms of a list of 32-bit items as PropertyValue holds them (TARGETS, XdndTypeList); a cut
// last item is left out.
std::vector<XAtom> atomsOfItems(std::span<const std::uint8_t> items);

// A transfer in pieces (INCR) as they arrive after its announcement: the pieces' bytes one after
// another until the empty piece that ends it, up to a most.
class PiecedValue {
public:
    explicit PiecedValue(std::size_t maxBytes) : maxBytes_(maxBytes) {}

    // The announcement's value, the least the whole will be: false when it is more than the most.
    bool announcement(std::span<const std::uint8_t> value) const;
    enum class Piece { More, Whole, TooMuch };
    Piece add(std::span<const std::uint8_t> piece);
    std::vector<std::uint8_t>& whole() { return whole_; }

private:
    std::size_t maxBytes_;
    std::vector<std::uint8_t> whole_;
};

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
    // The property's whole value into `bytes` (deleted afterwards when `remove`).
    PropertyRead readProperty(std::vector<std::uint8_t>& bytes, XAtom& type, bool remove);
    std::optional<std::vector<std::uint8_t>> receivePieces(PiecedValue& pieces, std::uint64_t deadline);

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
