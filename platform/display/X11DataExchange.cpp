// The CLIPBOARD selection and XDND drops on an X display (see X11DataExchange.h).
#include "platform/display/X11DataExchange.h"

#include <poll.h>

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

constexpr long kXdndVersion = 5;

std::string asText(const std::vector<std::uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }
std::vector<std::uint8_t> asBytes(const std::string& text) { return std::vector<std::uint8_t>(text.begin(), text.end()); }

// A BMP file of a packed DIB: the 14-byte file header in front.
std::vector<std::uint8_t> bmpFileOf(const std::vector<std::uint8_t>& dib) {
    std::vector<std::uint8_t> file = {'B', 'M'};
    auto put32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) file.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    put32(static_cast<std::uint32_t>(14 + dib.size()));
    put32(0);
    const std::uint32_t headerSize = dib.size() >= 4 ? dib[0] | (dib[1] << 8) | (dib[2] << 16) | (dib[3] << 24) : 40;
    put32(14 + headerSize);
    file.insert(file.end(), dib.begin(), dib.end());
    return file;
}

// Any picture the decoder reads, as a packed DIB.
std::optional<std::vector<std::uint8_t>> dibOfPictureFile(const std::vector<std::uint8_t>& file) {
    const picturefile::Format format = picturefile::detect(file);
    if (format == picturefile::Format::Unknown || format == picturefile::Format::Ico) return std::nullopt;
    std::string error;
    const std::optional<IconImage> image = picturefile::decodeRaster(file, format, &error);
    if (!image) return std::nullopt;
    return packedDibOf(*image);
}

// Real milliseconds: the answer comes from another process, whatever clock the program reads.
std::uint64_t realMs() {
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count());
}

// Waits until the connection has something to read or the deadline has passed.
bool waitReadable(Display* display, std::uint64_t deadline) {
    if (XPending(display) > 0) return true;
    const std::uint64_t now = realMs();
    if (now >= deadline) return false;
    pollfd p{ConnectionNumber(display), POLLIN, 0};
    const int timeout = static_cast<int>(std::min<std::uint64_t>(deadline - now, 100));
    ::poll(&p, 1, timeout);
    return XPending(display) > 0;
}

}  // namespace

// ---- The data of an XDND drag ------------------------------------------------------------------

class X11DataExchange::DropData final : public DragData {
public:
    DropData(X11DataExchange& exchange, Window source, bool hasUriList)
        : exchange_(exchange), source_(source), hasUriList_(hasUriList) {}

    bool hasFormat(UINT format) override { return format == CF_HDROP && hasUriList_; }
    std::vector<std::string> files() override {
        if (!hasUriList_) return {};
        if (!fetched_) {
            fetched_ = true;
            if (const auto bytes = exchange_.request(exchange_.atoms_->xdndSelection, exchange_.atoms_->uriList, time))
                files_ = fileNamesFromUriList(asText(*bytes));
        }
        return files_;
    }

    Window source() const { return source_; }
    Time time = CurrentTime;
    POINT point{};
    DWORD effect = DROPEFFECT_NONE;

private:
    X11DataExchange& exchange_;
    Window source_;
    bool hasUriList_;
    bool fetched_ = false;
    std::vector<std::string> files_;
};

// ---- Life ----------------------------------------------------------------------------------------

X11DataExchange::X11DataExchange(Display* display, Window root)
    : display_(display), root_(root), atoms_(std::make_unique<Atoms>(display)) {
    XSetWindowAttributes attributes{};
    attributes.event_mask = PropertyChangeMask;
    owner_ = XCreateWindow(display_, root_, -10, -10, 1, 1, 0, CopyFromParent, InputOnly, CopyFromParent, CWEventMask,
                           &attributes);
}

X11DataExchange::~X11DataExchange() { XDestroyWindow(display_, owner_); }

void X11DataExchange::windowCreated(Window xwindow) {
    Atom version = kXdndVersion;
    XChangeProperty(display_, xwindow, atoms_->xdndAware, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&version), 1);
}

bool X11DataExchange::handleEvent(const XEvent& event) {
    switch (event.type) {
        case SelectionRequest:
            if (event.xselectionrequest.owner != owner_) return false;
            answerRequest(event);
            return true;
        case SelectionClear:
            if (event.xselectionclear.window != owner_) return false;
            if (event.xselectionclear.selection == atoms_->clipboard) {
                owning_ = false;
                published_.clear();
                detail::desktopClipboardTaken();
            }
            return true;
        case SelectionNotify:
        case PropertyNotify:
            // Answers to requests that have already given up.
            return event.xany.window == owner_;
        case ClientMessage: {
            const Atom type = event.xclient.message_type;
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
    published_ = content;
    XSetSelectionOwner(display_, atoms_->clipboard, owner_, CurrentTime);
    owning_ = XGetSelectionOwner(display_, atoms_->clipboard) == owner_;
    XFlush(display_);
}

std::vector<Atom> X11DataExchange::ownTargets() {
    std::vector<Atom> targets = {atoms_->targets};
    if (published_.contains(CF_UNICODETEXT) || published_.contains(CF_TEXT))
        targets.insert(targets.end(), {atoms_->utf8String, atoms_->textPlainUtf8, XA_STRING, atoms_->text});
    if (published_.contains(CF_DIB)) targets.insert(targets.end(), {atoms_->imagePng, atoms_->imageBmp});
    if (published_.contains(CF_HDROP)) targets.insert(targets.end(), {atoms_->uriList, atoms_->gnomeCopied});
    return targets;
}

std::optional<std::vector<std::uint8_t>> X11DataExchange::convertOwn(Atom target) {
    const Atoms& a = *atoms_;
    if (target == a.utf8String || target == a.textPlainUtf8 || target == a.text || target == XA_STRING) {
        std::string text;
        if (const auto it = published_.find(CF_UNICODETEXT); it != published_.end()) {
            text = utf8OfClipboardText(it->second);
        } else if (const auto ansi = published_.find(CF_TEXT); ansi != published_.end()) {
            const auto* chars = reinterpret_cast<const char*>(ansi->second.data());
            text = ansiToUtf8(std::string_view(chars, strnlen(chars, ansi->second.size())));
        } else {
            return std::nullopt;
        }
        if (target == XA_STRING) {
            const std::optional<std::string> latin = convertFromUtf8(text, "ISO-8859-1//TRANSLIT");
            return asBytes(latin.value_or(utf8ToAnsi(text)));
        }
        return asBytes(text);
    }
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

void X11DataExchange::answerRequest(const XEvent& event) {
    const XSelectionRequestEvent& request = event.xselectionrequest;
    XSelectionEvent reply{};
    reply.type = SelectionNotify;
    reply.display = display_;
    reply.requestor = request.requestor;
    reply.selection = request.selection;
    reply.target = request.target;
    reply.time = request.time;
    reply.property = None;
    // Old clients name no property: the target is the property then.
    const Atom property = request.property != None ? request.property : request.target;
    if (request.selection == atoms_->clipboard && owning_) {
        if (request.target == atoms_->targets) {
            std::vector<Atom> targets = ownTargets();
            XChangeProperty(display_, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<unsigned char*>(targets.data()), static_cast<int>(targets.size()));
            reply.property = property;
        } else if (request.target != atoms_->multiple) {
            const std::optional<std::vector<std::uint8_t>> bytes = convertOwn(request.target);
            // What does not fit one request is refused rather than sent in pieces.
            long maxBytes = XExtendedMaxRequestSize(display_);
            if (maxBytes == 0) maxBytes = XMaxRequestSize(display_);
            maxBytes = maxBytes * 4 - 1024;
            if (bytes && static_cast<long>(bytes->size()) <= maxBytes) {
                const Atom type = request.target == atoms_->text ? atoms_->utf8String : request.target;
                XChangeProperty(display_, request.requestor, property, type, 8, PropModeReplace, bytes->data(),
                                static_cast<int>(bytes->size()));
                reply.property = property;
            }
        }
    }
    XSendEvent(display_, request.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
    XFlush(display_);
}

// ---- Another program's clipboard ----------------------------------------------------------------

bool X11DataExchange::heldElsewhere() {
    const Window owner = XGetSelectionOwner(display_, atoms_->clipboard);
    return owner != None && owner != owner_;
}

std::optional<std::vector<std::uint8_t>> X11DataExchange::request(Atom selection, Atom target, Time time) {
    XDeleteProperty(display_, owner_, atoms_->transfer);
    XConvertSelection(display_, selection, target, atoms_->transfer, owner_, time);
    XFlush(display_);
    const std::uint64_t deadline = realMs() + kAnswerWait.count();
    const Window owner = owner_;
    auto selectionNotify = [](Display*, XEvent* e, XPointer arg) -> Bool {
        return e->type == SelectionNotify && e->xselection.requestor == *reinterpret_cast<Window*>(arg);
    };
    XEvent event;
    for (;;) {
        if (XCheckIfEvent(display_, &event, selectionNotify, reinterpret_cast<XPointer>(const_cast<Window*>(&owner))))
            break;
        if (!waitReadable(display_, deadline) && realMs() >= deadline) return std::nullopt;
    }
    if (event.xselection.property == None) return std::nullopt;

    auto readProperty = [&](Atom& type, bool remove) -> std::optional<std::vector<std::uint8_t>> {
        std::vector<std::uint8_t> bytes;
        long offset = 0;
        for (;;) {
            Atom actualType = None;
            int format = 0;
            unsigned long count = 0, after = 0;
            unsigned char* data = nullptr;
            if (XGetWindowProperty(display_, owner_, atoms_->transfer, offset, 1 << 20, False, AnyPropertyType,
                                   &actualType, &format, &count, &after, &data) != Success)
                return std::nullopt;
            type = actualType;
            const std::size_t unit = format == 32 ? sizeof(long) : static_cast<std::size_t>(format / 8);
            if (data && unit > 0) {
                if (bytes.size() + count * unit > kMaxTransfer) {
                    XFree(data);
                    return std::nullopt;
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
            offset += static_cast<long>(count * unit / 4);
            if (after == 0) break;
        }
        if (remove) XDeleteProperty(display_, owner_, atoms_->transfer);
        return bytes;
    };

    Atom type = None;
    std::optional<std::vector<std::uint8_t>> bytes = readProperty(type, false);
    if (!bytes) return std::nullopt;
    if (type != atoms_->incr) {
        XDeleteProperty(display_, owner_, atoms_->transfer);
        XFlush(display_);
        return bytes;
    }
    // In pieces: each new value of the property is the next piece; an empty one ends it.
    XDeleteProperty(display_, owner_, atoms_->transfer);
    XFlush(display_);
    std::vector<std::uint8_t> whole;
    auto newValue = [](Display*, XEvent* e, XPointer arg) -> Bool {
        const auto* watched = reinterpret_cast<const std::pair<Window, Atom>*>(arg);
        return e->type == PropertyNotify && e->xproperty.window == watched->first &&
               e->xproperty.atom == watched->second && e->xproperty.state == PropertyNewValue;
    };
    std::pair<Window, Atom> watched{owner_, atoms_->transfer};
    for (;;) {
        const std::uint64_t pieceDeadline = realMs() + kAnswerWait.count();
        bool got = false;
        while (!(got = XCheckIfEvent(display_, &event, newValue, reinterpret_cast<XPointer>(&watched))))
            if (!waitReadable(display_, pieceDeadline) && realMs() >= pieceDeadline) break;
        if (!got) return std::nullopt;
        std::optional<std::vector<std::uint8_t>> piece = readProperty(type, true);
        XFlush(display_);
        if (!piece) return std::nullopt;
        if (piece->empty()) return whole;
        if (whole.size() + piece->size() > kMaxTransfer) return std::nullopt;
        whole.insert(whole.end(), piece->begin(), piece->end());
    }
}

std::vector<Atom> X11DataExchange::targetsOf(Atom selection, Time time) {
    std::vector<Atom> targets;
    const std::optional<std::vector<std::uint8_t>> bytes = request(selection, atoms_->targets, time);
    if (!bytes) return targets;
    for (std::size_t i = 0; i + 4 <= bytes->size(); i += 4)
        targets.push_back(static_cast<Atom>((*bytes)[i] | ((*bytes)[i + 1] << 8) | ((*bytes)[i + 2] << 16) |
                                            (static_cast<std::uint32_t>((*bytes)[i + 3]) << 24)));
    return targets;
}

std::vector<UINT> X11DataExchange::offered() {
    const Atoms& a = *atoms_;
    std::vector<UINT> formats;
    const std::vector<Atom> targets = targetsOf(a.clipboard, CurrentTime);
    auto has = [&](std::initializer_list<Atom> any) {
        return std::any_of(any.begin(), any.end(),
                           [&](Atom t) { return std::find(targets.begin(), targets.end(), t) != targets.end(); });
    };
    if (has({a.utf8String, a.textPlainUtf8, XA_STRING, a.text})) formats.insert(formats.end(), {CF_UNICODETEXT, CF_TEXT});
    if (has({a.imagePng, a.imageBmp, a.imageJpeg, a.imageGif})) formats.insert(formats.end(), {CF_DIB, CF_BITMAP});
    if (has({a.uriList, a.gnomeCopied})) formats.push_back(CF_HDROP);
    return formats;
}

std::optional<std::vector<std::uint8_t>> X11DataExchange::fetch(UINT format) {
    const Atoms& a = *atoms_;
    const std::vector<Atom> targets = targetsOf(a.clipboard, CurrentTime);
    auto offers = [&](Atom t) { return std::find(targets.begin(), targets.end(), t) != targets.end(); };
    if (format == CF_UNICODETEXT) {
        for (Atom t : {a.utf8String, a.textPlainUtf8, a.text})
            if (offers(t))
                if (auto bytes = request(a.clipboard, t, CurrentTime)) return clipboardText(asText(*bytes));
        if (offers(XA_STRING))
            if (auto bytes = request(a.clipboard, XA_STRING, CurrentTime))
                return clipboardText(convertToUtf8(asText(*bytes), "ISO-8859-1").value_or(std::string()));
        return std::nullopt;
    }
    if (format == CF_DIB) {
        for (Atom t : {a.imagePng, a.imageBmp, a.imageJpeg, a.imageGif})
            if (offers(t))
                if (auto bytes = request(a.clipboard, t, CurrentTime)) return dibOfPictureFile(*bytes);
        return std::nullopt;
    }
    if (format == CF_HDROP) {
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

void X11DataExchange::dndMessage(const XEvent& event) {
    const XClientMessageEvent& message = event.xclient;
    const Atoms& a = *atoms_;
    const Window target = message.window;
    const auto source = static_cast<Window>(message.data.l[0]);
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
        if (message.data.l[1] & 1) {
            // More than three types: the source's list.
            Atom actualType = None;
            int format = 0;
            unsigned long count = 0, after = 0;
            unsigned char* data = nullptr;
            if (XGetWindowProperty(display_, source, a.xdndTypeList, 0, 1024, False, XA_ATOM, &actualType, &format,
                                   &count, &after, &data) == Success &&
                data != nullptr && format == 32) {
                const auto* atoms = reinterpret_cast<const Atom*>(data);
                types.assign(atoms, atoms + count);
            }
            if (data) XFree(data);
        } else {
            for (int i = 2; i <= 4; ++i)
                if (message.data.l[i] != None) types.push_back(static_cast<Atom>(message.data.l[i]));
        }
        const bool uris = std::find(types.begin(), types.end(), a.uriList) != types.end();
        if (drag_) detail::desktopDragLeave(*drag_);
        drag_ = std::make_shared<DropData>(*this, source, uris);
        return;
    }
    if (!drag_ || drag_->source() != source) return;
    if (message.message_type == a.xdndPosition) {
        const auto packed = static_cast<unsigned long>(message.data.l[2]);
        drag_->point = POINT{static_cast<LONG>((packed >> 16) & 0xFFFF), static_cast<LONG>(packed & 0xFFFF)};
        drag_->time = static_cast<Time>(message.data.l[3]);
        drag_->effect = drag_->hasFormat(CF_HDROP) ? detail::desktopDragOver(*drag_, drag_->point, DROPEFFECT_COPY)
                                                   : DROPEFFECT_NONE;
        const bool accept = drag_->effect != DROPEFFECT_NONE;
        // Accepted or not, keep the positions coming (bit 1): the target under the pointer changes.
        send(a.xdndStatus, (accept ? 1 : 0) | 2, accept ? static_cast<long>(a.xdndActionCopy) : None);
    } else if (message.message_type == a.xdndLeave) {
        detail::desktopDragLeave(*drag_);
        drag_.reset();
    } else if (message.message_type == a.xdndDrop) {
        std::shared_ptr<DropData> drop = std::move(drag_);
        drop->time = static_cast<Time>(message.data.l[2]);
        const DWORD effect = drop->hasFormat(CF_HDROP) ? detail::desktopDrop(*drop, drop->point, DROPEFFECT_COPY)
                                                       : DROPEFFECT_NONE;
        send(a.xdndFinished, effect != DROPEFFECT_NONE ? 1 : 0,
             effect != DROPEFFECT_NONE ? static_cast<long>(a.xdndActionCopy) : None);
    }
}

}  // namespace platform::display
