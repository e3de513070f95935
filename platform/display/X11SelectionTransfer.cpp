// Selection transfers whole or in pieces, with one deadline a transfer (see X11SelectionTransfer.h).
#include "platform/display/X11SelectionTransfer.h"

#include <poll.h>

#include <algorithm>

// Xlib last: its macros (None, Bool, Status ...) must not meet the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace platform::display {

std::uint64_t realMs() {
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count());
}

namespace {

// What an event of one transfer looks like: the window, for SelectionNotify the selection and
// target, for PropertyNotify the property and its state; and no older than the request that
// started the wait (events queued before it belong to something else).
struct Awaited {
    int type;
    Window window;
    Atom selection;   // SelectionNotify
    Atom target;      // SelectionNotify
    Atom property;    // PropertyNotify
    int state;        // PropertyNotify
    unsigned long firstSerial;
};

Bool isAwaited(Display*, XEvent* e, XPointer arg) {
    const Awaited& a = *reinterpret_cast<const Awaited*>(arg);
    if (e->type != a.type || e->xany.serial < a.firstSerial) return False;
    if (a.type == SelectionNotify)
        return e->xselection.requestor == a.window && e->xselection.selection == a.selection &&
               e->xselection.target == a.target;
    return e->xproperty.window == a.window && e->xproperty.atom == a.property && e->xproperty.state == a.state;
}

// Takes the awaited event out of the queue, or gives up at `deadline`. The deadline is looked at
// on every turn, whatever else the connection brings; the other events stay queued, in order,
// for the message loop.
bool awaitEvent(Display* display, Awaited& awaited, XEvent& event, std::uint64_t deadline) {
    for (;;) {
        // Reads what the connection holds and looks through the whole queue.
        if (XCheckIfEvent(display, &event, isAwaited, reinterpret_cast<XPointer>(&awaited))) return true;
        const std::uint64_t now = realMs();
        if (now >= deadline) return false;
        // Nothing of ours yet: sleep until the connection brings more (or the deadline).
        pollfd p{ConnectionNumber(display), POLLIN, 0};
        ::poll(&p, 1, static_cast<int>(std::min<std::uint64_t>(deadline - now, 1000)));
    }
}

}  // namespace

// ---- Receiving ----------------------------------------------------------------------------------

SelectionReceiver::Read SelectionReceiver::readProperty(std::vector<std::uint8_t>& bytes, Atom& type, bool remove) {
    bytes.clear();
    type = None;
    long offset = 0;  // in 32-bit units, whatever the format
    for (;;) {
        Atom actualType = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display_, window_, property_, offset, 1 << 20, False, AnyPropertyType, &actualType,
                               &format, &count, &after, &data) != Success)
            return Read::Failed;
        if (actualType == None) {
            if (data) XFree(data);
            return Read::Absent;
        }
        type = actualType;
        const std::size_t unit = format == 32 ? sizeof(long) : static_cast<std::size_t>(format / 8);
        if (data && unit > 0) {
            const std::size_t itemBytes = format == 32 ? 4 : unit;
            if (count > (maxBytes_ - bytes.size()) / itemBytes) {
                XFree(data);
                return Read::Failed;
            }
            if (format == 32) {
                // 32-bit items arrive as longs.
                const auto* items = reinterpret_cast<const long*>(data);
                for (unsigned long i = 0; i < count; ++i) {
                    const auto v = static_cast<std::uint32_t>(items[i]);
                    for (int b = 0; b < 4; ++b) bytes.push_back(static_cast<std::uint8_t>(v >> (8 * b)));
                }
            } else {
                bytes.insert(bytes.end(), data, data + count * unit);
            }
        }
        if (data) XFree(data);
        offset += static_cast<long>(count * static_cast<unsigned long>(format / 8) / 4);
        if (after == 0) break;
        if (format == 0 || count == 0) return Read::Failed;  // a value that does not advance
    }
    if (remove) XDeleteProperty(display_, window_, property_);
    return Read::Value;
}

std::optional<std::vector<std::uint8_t>> SelectionReceiver::receive(Atom selection, Atom target, Time time,
                                                                    std::chrono::milliseconds wait) {
    const std::uint64_t deadline = realMs() + static_cast<std::uint64_t>(wait.count());
    const Window owner = XGetSelectionOwner(display_, selection);
    if (owner == None || leftAlone(owner)) return std::nullopt;

    XDeleteProperty(display_, window_, property_);
    Awaited answer{SelectionNotify, window_, selection, target, None, 0, NextRequest(display_)};
    XConvertSelection(display_, selection, target, property_, window_, time);
    XFlush(display_);
    XEvent event;
    std::optional<std::vector<std::uint8_t>> bytes;
    if (awaitEvent(display_, answer, event, deadline)) {
        if (event.xselection.property == None) return std::nullopt;  // refused
        std::vector<std::uint8_t> value;
        Atom type = None;
        if (readProperty(value, type, false) != Read::Value) {
            XDeleteProperty(display_, window_, property_);
            return std::nullopt;
        }
        if (type != incr_) {
            XDeleteProperty(display_, window_, property_);
            XFlush(display_);
            return value;
        }
        // The announcement's value is the least the whole will be.
        const std::uint64_t atLeast =
            value.size() >= 4 ? (value[0] | (value[1] << 8) | (value[2] << 16) | (std::uint64_t{value[3]} << 24)) : 0;
        if (atLeast > maxBytes_) {
            XDeleteProperty(display_, window_, property_);
            XFlush(display_);
            return std::nullopt;
        }
        bytes = receivePieces(deadline);
        if (bytes) return bytes;
    }
    // Out of time (or broken off): the owner is left alone for a while if it was too slow.
    if (realMs() >= deadline) leaveAlone(owner);
    XDeleteProperty(display_, window_, property_);
    XFlush(display_);
    return std::nullopt;
}

void SelectionReceiver::leaveAlone(Window owner) {
    if (silentOwner_ != owner) forgetSilentOwner();
    silentOwner_ = owner;
    silentUntil_ = realMs() + static_cast<std::uint64_t>(kSilentOwnerPause.count());
    // Its window's end is watched: the X server may give its number to the next program.
    XSelectInput(display_, owner, StructureNotifyMask);
}

void SelectionReceiver::forgetSilentOwner() {
    if (silentOwner_ == None) return;
    XSelectInput(display_, silentOwner_, NoEventMask);  // a window that is gone only gives an ignored error
    silentOwner_ = None;
}

bool SelectionReceiver::leftAlone(Window owner) {
    if (silentOwner_ == None) return false;
    XEvent gone;
    // The window's end may still wait in the queue, ahead of the loop.
    if (realMs() >= silentUntil_ || XCheckTypedWindowEvent(display_, silentOwner_, DestroyNotify, &gone)) {
        forgetSilentOwner();
        return false;
    }
    return owner == silentOwner_;
}

bool SelectionReceiver::windowDestroyed(Window window) {
    if (window == None || window != silentOwner_) return false;
    silentOwner_ = None;
    return true;
}

std::optional<std::vector<std::uint8_t>> SelectionReceiver::receivePieces(std::uint64_t deadline) {
    // Deleting the announcement asks for the first piece. Notices queued before the deletion
    // (the announcement's own among them) are not pieces: only newer ones count.
    Awaited piece{PropertyNotify, window_, None, None, property_, PropertyNewValue, NextRequest(display_)};
    XDeleteProperty(display_, window_, property_);
    XFlush(display_);
    std::vector<std::uint8_t> whole;
    std::vector<std::uint8_t> bytes;
    XEvent event;
    while (awaitEvent(display_, piece, event, deadline)) {
        Atom type = None;
        const Read read = readProperty(bytes, type, true);
        XFlush(display_);
        if (read == Read::Failed) return std::nullopt;
        if (read == Read::Absent) continue;  // a notice of a piece already read
        if (bytes.empty()) return whole;     // the empty piece ends the transfer
        if (bytes.size() > maxBytes_ - whole.size()) return std::nullopt;
        whole.insert(whole.end(), bytes.begin(), bytes.end());
    }
    return std::nullopt;
}

// ---- Serving ----------------------------------------------------------------------------------------

SelectionServer::~SelectionServer() {
    while (!outgoing_.empty()) finish(outgoing_.begin());
}

void SelectionServer::put(Window requestor, Atom property, Atom type, std::vector<std::uint8_t> bytes) {
    dropStale();
    // A new request into the same property replaces one that is still running there.
    for (auto it = outgoing_.begin(); it != outgoing_.end(); ++it)
        if (it->requestor == requestor && it->property == property) {
            finish(it);
            break;
        }
    if (bytes.size() <= pieceBytes_) {
        XChangeProperty(display_, requestor, property, type, 8, PropModeReplace, bytes.data(),
                        static_cast<int>(bytes.size()));
        return;
    }
    // In pieces: the requestor's deletions drive them, so its property changes are watched.
    XSelectInput(display_, requestor, PropertyChangeMask);
    long atLeast = static_cast<long>(std::min<std::size_t>(bytes.size(), 0x7FFFFFFF));
    XChangeProperty(display_, requestor, property, incr_, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&atLeast),
                    1);
    outgoing_.push_back(Outgoing{requestor, property, type, std::move(bytes), 0, false, realMs()});
}

bool SelectionServer::propertyChanged(const XEvent& event) {
    const XPropertyEvent& change = event.xproperty;
    const auto it = std::find_if(outgoing_.begin(), outgoing_.end(), [&](const Outgoing& o) {
        return o.requestor == change.window && o.property == change.atom;
    });
    if (it == outgoing_.end()) {
        dropStale();
        return false;
    }
    // Only a deletion asks for more; our own writes notify too.
    if (change.state == PropertyDelete) {
        if (it->ended) {
            finish(it);
        } else {
            sendNextPiece(*it);
        }
    }
    dropStale();
    return true;
}

void SelectionServer::sendNextPiece(Outgoing& transfer) {
    const std::size_t length = std::min(pieceBytes_, transfer.bytes.size() - transfer.sent);
    XChangeProperty(display_, transfer.requestor, transfer.property, transfer.type, 8, PropModeReplace,
                    transfer.bytes.data() + transfer.sent, static_cast<int>(length));
    transfer.sent += length;
    transfer.ended = length == 0;  // the empty piece says there is no more
    transfer.lastActivity = realMs();
    XFlush(display_);
}

void SelectionServer::finish(std::list<Outgoing>::iterator transfer) {
    const Window requestor = transfer->requestor;
    outgoing_.erase(transfer);
    const bool stillWatched = std::any_of(outgoing_.begin(), outgoing_.end(),
                                          [&](const Outgoing& o) { return o.requestor == requestor; });
    // The window is the other program's: a vanished one only gives an error that is ignored.
    if (!stillWatched) XSelectInput(display_, requestor, NoEventMask);
    XFlush(display_);
}

void SelectionServer::dropStale() {
    const std::uint64_t now = realMs();
    for (auto it = outgoing_.begin(); it != outgoing_.end();) {
        auto next = std::next(it);
        if (now - it->lastActivity > static_cast<std::uint64_t>(patience_.count())) finish(it);
        it = next;
    }
}

}  // namespace platform::display
