// The CLIPBOARD selection and XDND drops on an X display (see X11DataExchange.h).
#include "platform/display/X11DataExchange.h"

#include <algorithm>
#include <cstring>

#include "platform/com/PictureFile.h"
#include "platform/shell/DragDrop.h"
#include "platform/shell/DropFiles.h"
#include "platform/text/CodePage.h"

// Xlib last: its macros (None, Bool, Status ...) must not meet the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace platform::display {

// Trades data with other X programs by translating between their selection targets and the
// program's own clipboard formats, in both directions. What the program publishes is kept in
// published_ and converted when another client asks; what others hold is read by asking for their
// target list first and then for the best target on it. A drag uses the same reading path through
// DropData, with the XDND selection and the time stamp of the drag's own messages. The hidden
// window owner_ ties these together: it owns the clipboard, receives the answers and tells
// handleEvent which events belong here. The atoms are interned once and must exist before the
// receiver and the server are built from them.
struct X11DataExchange::Atoms {
    explicit Atoms(Display* d) {
        auto atom = [d](const char* name) { return XInternAtom(d, name, False); };
        clipboard = atom("CLIPBOARD");
        targets = atom("TARGETS");
        multiple = atom("MULTIPLE");
        incr = atom("INCR");
        utf8String = atom("UTF8_STRING");
        textPlainUtf8 = atom("text/plain;charset=utf-8");
        text = atom("TEXT");
        imagePng = atom("image/png");
        imageBmp = atom("image/bmp");
        imageJpeg = atom("image/jpeg");
        imageGif = atom("image/gif");
        uriList = atom("text/uri-list");
        gnomeCopied = atom("x-special/gnome-copied-files");
        transfer = atom("LANTRIX_TRANSFER");
        xdndAware = atom("XdndAware");
        xdndEnter = atom("XdndEnter");
        xdndPosition = atom("XdndPosition");
        xdndStatus = atom("XdndStatus");
        xdndLeave = atom("XdndLeave");
        xdndDrop = atom("XdndDrop");
        xdndFinished = atom("XdndFinished");
        xdndSelection = atom("XdndSelection");
        xdndTypeList = atom("XdndTypeList");
        xdndActionCopy = atom("XdndActionCopy");
    }
    Atom clipboard, targets, multiple, incr, utf8String, textPlainUtf8, text, imagePng, imageBmp, imageJpeg, imageGif,
        uriList, gnomeCopied, transfer, xdndAware, xdndEnter, xdndPosition, xdndStatus, xdndLeave, xdndDrop,
        xdndFinished, xdndSelection, xdndTypeList, xdndActionCopy;
};

namespace {

// A long, because Xlib takes the items of a format 32 property as longs, whatever their size on
// the wire.
constexpr long kXdndVersion = 5;

std::string asText(const std::vector<std::uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }
std::vector<std::uint8_t> asBytes(const std::string& text) { return std::vector<std::uint8_t>(text.begin(), text.end()); }

// A BMP file of a packed DIB: the 14-byte file header in front.
std::vector<std::uint8_t> bmpFileOf(const std::vector<std::uint8_t>& dib) {
    std::vector<std::uint8_t> file = {'B', 'M'};
    // Writes the low byte first, as BMP files need on any machine: 1078 (0x436) becomes 36 04 00
    // 00.
    auto put32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) file.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    // The size field counts the whole file: a 40-byte header with 16 bytes of pixels gives 14 + 56
    // = 70.
    put32(static_cast<std::uint32_t>(14 + dib.size()));
    // The two reserved 16-bit fields, written as one zero.
    put32(0);
    const std::uint32_t headerSize = dib.size() >= 4 ? dib[0] | (dib[1] << 8) | (dib[2] << 16) | (dib[3] << 24) : 40;
    put32(14 + headerSize);
    file.insert(file.end(), dib.begin(), dib.end());
    return file;
}

// Any picture the decoder reads, as a packed DIB.
std::optional<std::vector<std::uint8_t>> dibOfPictureFile(const std::vector<std::uint8_t>& file) {
    const picturefile::Format format = picturefile::detect(file);
    // Icon files and unrecognised bytes stop here and never reach decodeRaster.
    if (format == picturefile::Format::Unknown || format == picturefile::Format::Ico) return std::nullopt;
    // The decoder's message is dropped; a caller learns of a failure only through nullopt.
    std::string error;
    const std::optional<IconImage> image = picturefile::decodeRaster(file, format, &error);
    if (!image) return std::nullopt;
    return packedDibOf(*image);
}

}  // namespace

// ---- The data of an XDND drag ------------------------------------------------------------------

class X11DataExchange::DropData final : public DragData {
public:
    DropData(X11DataExchange& exchange, Window source, bool hasUriList)
        : exchange_(exchange), source_(source), hasUriList_(hasUriList) {}

    // File lists are the one format a drag can offer here; text or pictures dragged from another
    // program count as nothing.
    bool hasFormat(UINT format) override { return format == CF_HDROP && hasUriList_; }
    // Reads the names from the source on the first call and keeps them. The request carries the
    // current value of time, so the message handler must store the message's stamp before it lets
    // a drop target call this.
    std::vector<std::string> files() override {
        if (!hasUriList_) return {};
        if (!fetched_) {
            // Set before the request, so a source that failed to answer is not asked, and waited
            // for, a second time; the list then stays empty.
            fetched_ = true;
            if (const auto bytes = exchange_.request(exchange_.atoms_->xdndSelection, exchange_.atoms_->uriList, time))
                files_ = fileNamesFromUriList(asText(*bytes));
        }
        return files_;
    }

    Window source() const { return source_; }
    // CurrentTime until the first position message; after that the stamp of the latest position or
    // drop message.
    Time time = CurrentTime;
    // The place from the last position message. A drop message carries none, so the drop happens
    // at this point.
    POINT point{};
    // The target's answer to the last position, from which the status reply is made. The drop asks
    // the target anew and does not read this.
    DWORD effect = DROPEFFECT_NONE;

private:
    // Borrowed: files() makes its request through it, so the exchange must outlive this object.
    X11DataExchange& exchange_;
    // Messages are matched against this window, so that another source cannot steer the drag.
    Window source_;
    bool hasUriList_;
    bool fetched_ = false;
    std::vector<std::string> files_;
};

// ---- Life ----------------------------------------------------------------------------------------

X11DataExchange::X11DataExchange(Display* display, Window root)
    : display_(display), root_(root), atoms_(std::make_unique<Atoms>(display)), pngFormat_(pngClipboardFormat()) {
    XSetWindowAttributes attributes{};
    // Answers that come in pieces are announced as property changes on this window; without this
    // mask the server would not report them.
    attributes.event_mask = PropertyChangeMask;
    // An InputOnly window draws nothing but can own selections and carry properties. X demands
    // depth 0 and border width 0 for this class, else the call fails with BadMatch.
    owner_ = XCreateWindow(display_, root_, -10, -10, 1, 1, 0, CopyFromParent, InputOnly, CopyFromParent, CWEventMask,
                           &attributes);
    // Needs owner_ to exist, since answers are delivered into the transfer property on that
    // window.
    receiver_ = std::make_unique<SelectionReceiver>(display_, owner_, atoms_->transfer, atoms_->incr, kMaxTransfer);
    // A piece must fit one request to the server, with room for the request's own fields.
    long maxRequest = XExtendedMaxRequestSize(display_);
    // The extended size is 0 when the server lacks big requests; the core protocol's limit applies
    // then.
    if (maxRequest == 0) maxRequest = XMaxRequestSize(display_);
    // Xlib gives the limit in units of four bytes: 65535 units make 262140 bytes, less 1024 leaves
    // 261116 for one piece. The smaller of this and kServedPiece is used.
    const std::size_t requestBytes = static_cast<std::size_t>(maxRequest) * 4 - 1024;
    server_ = std::make_unique<SelectionServer>(display_, atoms_->incr, std::min(kServedPiece, requestBytes), kAnswerWait);
}

// The serving side goes first, while owner_ still exists. Destroying the window also makes the X
// server drop any selection it owns. The connection is borrowed and stays open.
X11DataExchange::~X11DataExchange() {
    server_.reset();
    XDestroyWindow(display_, owner_);
}

// Drag sources look for this property on the window under the pointer and read the protocol
// version from it; a window without it is offered no XDND drops.
void X11DataExchange::windowCreated(Window xwindow) {
    Atom version = kXdndVersion;
    XChangeProperty(display_, xwindow, atoms_->xdndAware, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&version), 1);
}

// True means the event belonged to the exchange and needs no further handling; false leaves it to
// the caller. Most cases decide by whether the event names owner_.
bool X11DataExchange::handleEvent(const XEvent& event) {
    switch (event.type) {
        case SelectionRequest:
            if (event.xselectionrequest.owner != owner_) return false;
            answerRequest(event);
            return true;
        case SelectionClear:
            if (event.xselectionclear.window != owner_) return false;
            // Losing another selection is swallowed without touching the clipboard's state.
            if (event.xselectionclear.selection == atoms_->clipboard) {
                // Ownership and content are cleared before the notice goes out; in the other
                // order, content published in response to the notice would be wiped again.
                owning_ = false;
                published_.clear();
                detail::desktopClipboardTaken();
            }
            return true;
        case SelectionNotify:
            // Answers to requests that have already given up.
            return event.xany.window == owner_;
        case PropertyNotify:
            // Pieces of answers that have already given up, and requestors reading pieces of ours.
            return event.xany.window == owner_ || server_->propertyChanged(event);
        case DestroyNotify:
            // The end of a selection owner that was left alone for being too slow.
            return receiver_->windowDestroyed(event.xdestroywindow.window);
        case ClientMessage: {
            const Atom type = event.xclient.message_type;
            // These four travel from source to target. XdndStatus and XdndFinished go the other
            // way, and this code acts only as a target, so they are left to the caller.
            if (type != atoms_->xdndEnter && type != atoms_->xdndPosition && type != atoms_->xdndLeave &&
                type != atoms_->xdndDrop)
                return false;
            dndMessage(event);
            return true;
        }
        default: return false;
    }
}

// ---- The program's clipboard offered to others ----------------------------------------------------

void X11DataExchange::publish(const ClipboardFormats& content) {
    // Stored before the claim, so the content is in place for the first request that follows it.
    published_ = content;
    XSetSelectionOwner(display_, atoms_->clipboard, owner_, CurrentTime);
    // XSetSelectionOwner reports no result, so the server is asked who owns the clipboard now. If
    // the claim did not hold, owning_ is false and answerRequest refuses clipboard requests.
    owning_ = XGetSelectionOwner(display_, atoms_->clipboard) == owner_;
    XFlush(display_);
}

// Must stay in step with convertOwn: a target listed here needs a conversion there. With nothing
// published the list still holds TARGETS itself.
std::vector<Atom> X11DataExchange::ownTargets() {
    std::vector<Atom> targets = {atoms_->targets};
    if (published_.contains(CF_UNICODETEXT) || published_.contains(CF_TEXT))
        targets.insert(targets.end(), {atoms_->utf8String, atoms_->textPlainUtf8, XA_STRING, atoms_->text});
    // A DIB can be served as both picture types because convertOwn encodes the PNG from it. With
    // only the PNG format published there is no DIB to build a BMP from, so PNG stands alone.
    if (published_.contains(CF_DIB)) targets.insert(targets.end(), {atoms_->imagePng, atoms_->imageBmp});
    else if (published_.contains(pngFormat_)) targets.push_back(atoms_->imagePng);
    if (published_.contains(CF_HDROP)) targets.insert(targets.end(), {atoms_->uriList, atoms_->gnomeCopied});
    return targets;
}

// Builds the bytes for one target from published_ at the time of the request. Nullopt makes
// answerRequest refuse, whether the format is absent or its picture cannot be read.
std::optional<std::vector<std::uint8_t>> X11DataExchange::convertOwn(Atom target) {
    const Atoms& a = *atoms_;
    if (target == a.utf8String || target == a.textPlainUtf8 || target == a.text || target == XA_STRING) {
        std::string text;
        // Unicode text wins over CF_TEXT, which may have lost characters to the ANSI code page.
        if (const auto it = published_.find(CF_UNICODETEXT); it != published_.end()) {
            text = utf8OfClipboardText(it->second);
        } else if (const auto ansi = published_.find(CF_TEXT); ansi != published_.end()) {
            const auto* chars = reinterpret_cast<const char*>(ansi->second.data());
            // The text ends at the first zero byte or at the end of the block, whichever comes
            // first: "abc", a zero and two stray bytes give three characters, and a block without
            // a zero is not read past its end.
            text = ansiToUtf8(std::string_view(chars, strnlen(chars, ansi->second.size())));
        } else {
            return std::nullopt;
        }
        // STRING means Latin-1 in the X conventions, so the UTF-8 text is converted, with near
        // equivalents for characters Latin-1 lacks. If that conversion fails, the ANSI form is
        // sent.
        if (target == XA_STRING) {
            const std::optional<std::string> latin = convertFromUtf8(text, "ISO-8859-1//TRANSLIT");
            return asBytes(latin.value_or(utf8ToAnsi(text)));
        }
        return asBytes(text);
    }
    // A published PNG goes out byte for byte. Without one, control falls through to the DIB
    // branch, which encodes a new PNG.
    if (target == a.imagePng)
        if (const auto png = published_.find(pngFormat_); png != published_.end()) return png->second;
    if (target == a.imagePng || target == a.imageBmp) {
        const auto it = published_.find(CF_DIB);
        if (it == published_.end()) return std::nullopt;
        if (target == a.imageBmp) return bmpFileOf(it->second);
        const std::optional<IconImage> image = imageOfPackedDib(it->second);
        if (!image) return std::nullopt;
        return picturefile::encodePng(*image);
    }
    if (target == a.uriList || target == a.gnomeCopied) {
        const auto it = published_.find(CF_HDROP);
        if (it == published_.end()) return std::nullopt;
        std::string list = uriListFromFileNames(dropFilesNames(it->second));
        if (target == a.gnomeCopied) {
            // "copy", then one URI a line, without the last line's end.
            std::string copied = "copy";
            for (std::size_t start = 0; start < list.size();) {
                const std::size_t end = list.find("\r\n", start);
                copied += "\n" + list.substr(start, end - start);
                start = end + 2;
            }
            return asBytes(copied);
        }
        return asBytes(list);
    }
    return std::nullopt;
}

// Replies to each request, refused or not, since the requestor waits for a SelectionNotify. The
// property is named in the reply only once data has been put there.
void X11DataExchange::answerRequest(const XEvent& event) {
    const XSelectionRequestEvent& request = event.xselectionrequest;
    XSelectionEvent reply{};
    reply.type = SelectionNotify;
    reply.display = display_;
    reply.requestor = request.requestor;
    reply.selection = request.selection;
    reply.target = request.target;
    reply.time = request.time;
    // None tells the requestor that the request was refused; the branches below replace it on
    // success.
    reply.property = None;
    // Old clients name no property: the target is the property then.
    const Atom property = request.property != None ? request.property : request.target;
    if (request.selection == atoms_->clipboard && owning_) {
        if (request.target == atoms_->targets) {
            std::vector<Atom> targets = ownTargets();
            // Format 32 data is passed as an array of longs, which is how Atom is stored, so the
            // vector can be handed over directly.
            XChangeProperty(display_, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<unsigned char*>(targets.data()), static_cast<int>(targets.size()));
            reply.property = property;
        } else if (request.target != atoms_->multiple) {
            if (std::optional<std::vector<std::uint8_t>> bytes = convertOwn(request.target)) {
                // TEXT lets the owner choose the encoding, so the property's type must name the
                // one used, UTF8_STRING. For the other targets the type is the target itself.
                const Atom type = request.target == atoms_->text ? atoms_->utf8String : request.target;
                // Whole, or announced for pieces that follow as the requestor reads them.
                server_->put(request.requestor, property, type, std::move(*bytes));
                reply.property = property;
            }
        }
    }
    // Sent after the property is written: the requestor reads the property as soon as this event
    // reaches it.
    XSendEvent(display_, request.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
    XFlush(display_);
}

// ---- Another program's clipboard ----------------------------------------------------------------

bool X11DataExchange::heldElsewhere() {
    // Asks the server rather than trusting owning_, which changes only when a SelectionClear has
    // been handled.
    const Window owner = XGetSelectionOwner(display_, atoms_->clipboard);
    return owner != None && owner != owner_;
}

// Waits at most kAnswerWait for the owner, and gives nullopt when no answer is had. Clipboard
// reads pass CurrentTime, drags the stamp of their last message.
std::optional<std::vector<std::uint8_t>> X11DataExchange::request(Atom selection, Atom target, Time time) {
    return receiver_->receive(selection, target, time, kAnswerWait);
}

// An owner that does not answer looks the same as one with nothing to offer: offered() then
// returns no formats and fetch() nullopt.
std::vector<Atom> X11DataExchange::targetsOf(Atom selection, Time time) {
    const std::optional<std::vector<std::uint8_t>> bytes = request(selection, atoms_->targets, time);
    if (!bytes) return {};
    return atomsOfItems(*bytes);
}

std::vector<UINT> X11DataExchange::offered() {
    const Atoms& a = *atoms_;
    std::vector<UINT> formats;
    const std::vector<Atom> targets = targetsOf(a.clipboard, CurrentTime);
    auto has = [&](std::initializer_list<Atom> any) {
        return std::any_of(any.begin(), any.end(),
                           [&](Atom t) { return std::find(targets.begin(), targets.end(), t) != targets.end(); });
    };
    // Any one text target is enough for both text formats, just as any one picture target below
    // gives both bitmap formats.
    if (has({a.utf8String, a.textPlainUtf8, XA_STRING, a.text})) formats.insert(formats.end(), {CF_UNICODETEXT, CF_TEXT});
    if (has({a.imagePng, a.imageBmp, a.imageJpeg, a.imageGif})) formats.insert(formats.end(), {CF_DIB, CF_BITMAP});
    if (has({a.imagePng})) formats.push_back(pngFormat_);
    if (has({a.uriList, a.gnomeCopied})) formats.push_back(CF_HDROP);
    return formats;
}

std::optional<std::vector<std::uint8_t>> X11DataExchange::fetch(UINT format) {
    const Atoms& a = *atoms_;
    // The list is asked for anew on each fetch, because the owner may have changed since offered()
    // ran.
    const std::vector<Atom> targets = targetsOf(a.clipboard, CurrentTime);
    auto offers = [&](Atom t) { return std::find(targets.begin(), targets.end(), t) != targets.end(); };
    if (format == CF_UNICODETEXT) {
        // UTF-8 targets come first as they keep all characters. A request that fails moves on to
        // the next target on offer, and at last to STRING.
        for (Atom t : {a.utf8String, a.textPlainUtf8, a.text})
            if (offers(t))
                if (auto bytes = request(a.clipboard, t, CurrentTime)) return clipboardText(asText(*bytes));
        // STRING bytes are Latin-1 and must be converted before they are handled as UTF-8; if the
        // conversion fails, the result is empty text, not nullopt.
        if (offers(XA_STRING))
            if (auto bytes = request(a.clipboard, XA_STRING, CurrentTime))
                return clipboardText(convertToUtf8(asText(*bytes), "ISO-8859-1").value_or(std::string()));
        return std::nullopt;
    }
    if (format == pngFormat_) {
        // The file as it is, for the program's own reader.
        if (offers(a.imagePng)) return request(a.clipboard, a.imagePng, CurrentTime);
        return std::nullopt;
    }
    if (format == CF_DIB) {
        // PNG is preferred. The next type is tried only when a request brings no bytes; once bytes
        // arrive, a picture that cannot be decoded ends the search with nullopt.
        for (Atom t : {a.imagePng, a.imageBmp, a.imageJpeg, a.imageGif})
            if (offers(t))
                if (auto bytes = request(a.clipboard, t, CurrentTime)) return dibOfPictureFile(*bytes);
        return std::nullopt;
    }
    if (format == CF_HDROP) {
        // The plain URI list is preferred, as the desktop's own form needs its first line cut off.
        if (offers(a.uriList))
            if (auto bytes = request(a.clipboard, a.uriList, CurrentTime))
                return dropFilesBlock(fileNamesFromUriList(asText(*bytes)));
        if (offers(a.gnomeCopied))
            if (auto bytes = request(a.clipboard, a.gnomeCopied, CurrentTime)) {
                // "copy" or "cut", then the URIs.
                const std::string text = asText(*bytes);
                const std::size_t firstLine = text.find('\n');
                if (firstLine != std::string::npos) return dropFilesBlock(fileNamesFromUriList(text.substr(firstLine + 1)));
            }
        return std::nullopt;
    }
    return std::nullopt;
}

// ---- XDND drops ---------------------------------------------------------------------------------

std::vector<XAtom> dragTypesOf(XAtom type, int format, unsigned long count, unsigned long after,
                               const unsigned char* data) {
    // A missing property comes back with type None and so ends here too, as an empty list.
    if (type != XA_ATOM || format != 32) return {};
    // The limit is in bytes, four for each 32-bit atom, and matches the kMaxDragTypes items that
    // dndMessage asks the server for.
    PropertyValue list(kMaxDragTypes * 4);
    if (list.take(format, count, after, data) == PropertyValue::TransferPiece::Failed) return {};
    return atomsOfItems(list.bytes());
}

// Runs the target's side of a drag: enter creates drag_, positions update it and are answered, and
// leave or drop ends it. One drag is tracked at a time.
void X11DataExchange::dndMessage(const XEvent& event) {
    const XClientMessageEvent& message = event.xclient;
    const Atoms& a = *atoms_;
    const Window target = message.window;
    const auto source = static_cast<Window>(message.data.l[0]);
    // Builds a reply to the source, with our window in the first field. The action belongs in the
    // fifth field of a status but in the third of a finished message; unset fields stay zero.
    auto send = [&](Atom type, long l1, long l4) {
        XEvent reply{};
        reply.xclient.type = ClientMessage;
        reply.xclient.display = display_;
        reply.xclient.window = source;
        reply.xclient.message_type = type;
        reply.xclient.format = 32;
        reply.xclient.data.l[0] = static_cast<long>(target);
        reply.xclient.data.l[1] = l1;
        if (type == a.xdndFinished) {
            reply.xclient.data.l[2] = l4;
        } else {
            reply.xclient.data.l[4] = l4;
        }
        XSendEvent(display_, source, False, NoEventMask, &reply);
        XFlush(display_);
    };

    if (message.message_type == a.xdndEnter) {
        std::vector<Atom> types;
        // Bit 0 of the second field says that the message's three type slots were not enough.
        if (message.data.l[1] & 1) {
            // More than three types: the source's list.
            Atom actualType = None;
            int format = 0;
            unsigned long count = 0, after = 0;
            unsigned char* data = nullptr;
            if (XGetWindowProperty(display_, source, a.xdndTypeList, 0, kMaxDragTypes, False, XA_ATOM, &actualType,
                                   &format, &count, &after, &data) == Success)
                types = dragTypesOf(actualType, format, count, after, data);
            // Xlib allocates the buffer, so it is freed here after dragTypesOf has taken the atoms
            // out.
            if (data) XFree(data);
        } else {
            // Up to three types stand in the message itself, with None in unused slots.
            for (int i = 2; i <= 4; ++i)
                if (message.data.l[i] != None) types.push_back(static_cast<Atom>(message.data.l[i]));
        }
        const bool uris = std::find(types.begin(), types.end(), a.uriList) != types.end();
        // A source that vanished may have sent no leave, so the old drag is ended for its target
        // before the new one replaces it.
        if (drag_) detail::desktopDragLeave(*drag_);
        drag_ = std::make_shared<DropData>(*this, source, uris);
        return;
    }
    // Positions, leaves and drops count only after an enter from the same source; others are
    // ignored without a reply.
    if (!drag_ || drag_->source() != source) return;
    if (message.message_type == a.xdndPosition) {
        // The root position is packed with x in the upper 16 bits and y in the lower: 0x012C00C8
        // gives x = 300, y = 200.
        const auto packed = static_cast<unsigned long>(message.data.l[2]);
        drag_->point = POINT{static_cast<LONG>((packed >> 16) & 0xFFFF), static_cast<LONG>(packed & 0xFFFF)};
        // Stored before the target is asked, because it may call files(), which sends this stamp
        // with its request.
        drag_->time = static_cast<Time>(message.data.l[3]);
        // Without a file list the target is not consulted and the drag is refused.
        drag_->effect = drag_->hasFormat(CF_HDROP) ? detail::desktopDragOver(*drag_, drag_->point, DROPEFFECT_COPY)
                                                   : DROPEFFECT_NONE;
        const bool accept = drag_->effect != DROPEFFECT_NONE;
        // Accepted or not, keep the positions coming (bit 1): the target under the pointer changes.
        send(a.xdndStatus, (accept ? 1 : 0) | 2, accept ? static_cast<long>(a.xdndActionCopy) : None);
    } else if (message.message_type == a.xdndLeave) {
        detail::desktopDragLeave(*drag_);
        drag_.reset();
    } else if (message.message_type == a.xdndDrop) {
        // Taken out of drag_ before the target runs, so an enter handled meanwhile starts afresh
        // and does not meet this finished drag; the local pointer keeps the data alive until the
        // reply is sent.
        std::shared_ptr<DropData> drop = std::move(drag_);
        drop->time = static_cast<Time>(message.data.l[2]);
        const DWORD effect = drop->hasFormat(CF_HDROP) ? detail::desktopDrop(*drop, drop->point, DROPEFFECT_COPY)
                                                       : DROPEFFECT_NONE;
        // Sent for refused drops as well, since the source waits for it. It must follow
        // desktopDrop: the source may discard its data once told, and files() may not have read it
        // before then.
        send(a.xdndFinished, effect != DROPEFFECT_NONE ? 1 : 0,
             effect != DROPEFFECT_NONE ? static_cast<long>(a.xdndActionCopy) : None);
    }
}

}  // namespace platform::display
