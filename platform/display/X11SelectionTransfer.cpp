// Selection transfers whole or in pieces, with one deadline a transfer (see X11SelectionTransfer.h).
#include "platform/display/X11SelectionTransfer.h"

#include <poll.h>

#include <algorithm>
#include <cstring>

#include "platform/base/ByteOrder.h"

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

PropertyValue::TransferPiece PropertyValue::take(int format, unsigned long count, unsigned long after,
                                                 const unsigned char* data) {
    if ((format != 8 && format != 16 && format != 32) || (count > 0 && !data)) return TransferPiece::Failed;
    const std::size_t itemBytes = static_cast<std::size_t>(format / 8);
    if (count > (maxBytes_ - bytes_.size()) / itemBytes) return TransferPiece::Failed;
    const std::size_t pieceBytes = count * itemBytes;
    // Only a reply of whole units leaves the rest at an offset GetProperty can name; one that
    // moves no further would be asked for again and again.
    if (after > 0 && (pieceBytes == 0 || pieceBytes % 4 != 0)) return TransferPiece::Failed;
    if (format == 32) {
        for (unsigned long i = 0; i < count; ++i) {
            long item = 0;
            std::memcpy(&item, data + i * sizeof item, sizeof item);
            putLe32(bytes_, static_cast<std::uint32_t>(item));
        }
    } else if (count > 0) {
        bytes_.insert(bytes_.end(), data, data + pieceBytes);
    }
    offset_ += static_cast<long>(pieceBytes / 4);
    return after == 0 ? TransferPiece::Whole : TransferPiece::More;
}

std::vector<XAtom> atomsOfItems(std::span<const std::uint8_t> items) {
    std::vector<XAtom> atoms;
    atoms.reserve(items.size() / 4);
    for (std::size_t i = 0; i + 4 <= items.size(); i += 4) atoms.push_back(readLe32(items, i));
    return atoms;
}

bool PiecedValue::announcement(std::span<const std::uint8_t> value) const {
    const std::uint64_t atLeast = value.size() >= 4 ? readLe32(value, 0) : 0;
    return atLeast <= maxBytes_;
}

PiecedValue::Piece PiecedValue::add(std::span<const std::uint8_t> piece) {
    if (piece.empty()) return Piece::Whole;  // the empty piece ends the transfer
    if (piece.size() > maxBytes_ - whole_.size()) return Piece::TooMuch;
    whole_.insert(whole_.end(), piece.begin(), piece.end());
    return Piece::More;
}

PropertyRead readWholeProperty(const std::function<bool(long offset, PropertyReply& reply)>& getReply,
                               std::size_t maxBytes, std::vector<std::uint8_t>& bytes, XAtom& type) {
    bytes.clear();
    type = None;
    PropertyValue value(maxBytes);
    using Piece = PropertyValue::TransferPiece;
    for (Piece piece = Piece::More; piece == Piece::More;) {
        PropertyReply reply;
        if (!getReply(value.offset(), reply)) return PropertyRead::Failed;
        if (reply.type == None) return PropertyRead::Absent;
        type = reply.type;
        piece = value.take(reply.format, reply.count, reply.after, reply.data);
        if (piece == Piece::Failed) return PropertyRead::Failed;
    }
    bytes = std::move(value.bytes());
    return PropertyRead::Value;
}

PropertyRead SelectionReceiver::readProperty(std::vector<std::uint8_t>& bytes, Atom& type, bool remove) {
    unsigned char* data = nullptr;
    const PropertyRead read = readWholeProperty(
        [&](long offset, PropertyReply& reply) {
            if (data) XFree(data);
            data = nullptr;
            const bool got = XGetWindowProperty(display_, window_, property_, offset, 1 << 20, False, AnyPropertyType,
                                                &reply.type, &reply.format, &reply.count, &reply.after,
                                                &data) == Success;
            reply.data = data;
            return got;
        },
        maxBytes_, bytes, type);
    if (data) XFree(data);
    if (read == PropertyRead::Value && remove) XDeleteProperty(display_, window_, property_);
    return read;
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
        if (readProperty(value, type, false) != PropertyRead::Value) {
            XDeleteProperty(display_, window_, property_);
            return std::nullopt;
        }
        if (type != incr_) {
            XDeleteProperty(display_, window_, property_);
            XFlush(display_);
            return value;
        }
        PiecedValue pieces(maxBytes_);
        if (!pieces.announcement(value)) {
            XDeleteProperty(display_, window_, property_);
            XFlush(display_);
            return std::nullopt;
        }
        bytes = receivePieces(pieces, deadline);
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

std::optional<std::vector<std::uint8_t>> SelectionReceiver::receivePieces(PiecedValue& pieces,
                                                                          std::uint64_t deadline) {
    // Deleting the announcement asks for the first piece. Notices queued before the deletion
    // (the announcement's own among them) are not pieces: only newer ones count.
    Awaited notice{PropertyNotify, window_, None, None, property_, PropertyNewValue, NextRequest(display_)};
    XDeleteProperty(display_, window_, property_);
    XFlush(display_);
    std::vector<std::uint8_t> bytes;
    XEvent event;
    while (awaitEvent(display_, notice, event, deadline)) {
        Atom type = None;
        const PropertyRead read = readProperty(bytes, type, true);
        XFlush(display_);
        if (read == PropertyRead::Failed) return std::nullopt;
        if (read == PropertyRead::Absent) continue;  // a notice of a piece already read
        switch (pieces.add(bytes)) {
            case PiecedValue::Piece::Whole: return std::move(pieces.whole());
            case PiecedValue::Piece::TooMuch: return std::nullopt;
            case PiecedValue::Piece::More: break;
        }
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
