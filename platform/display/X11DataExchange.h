// The program's data exchange with other programs on an X display: the CLIPBOARD selection and
// file drops by the XDND protocol (the display backend's part of platform/shell).
//
// Clipboard: what the program puts on its clipboard (platform/shell/Clipboard.h) is offered as
// the CLIPBOARD selection, owned by a window of its own that is never shown: texts as
// UTF8_STRING, "text/plain;charset=utf-8", STRING and TEXT; pictures as "image/png" and
// "image/bmp"; file lists as "text/uri-list" and "x-special/gnome-copied-files". Content larger
// than kServedPiece goes out in pieces (INCR). While another program owns the selection, the
// clipboard's reads ask it for the same targets (any picture format the picture decoder reads;
// "image/png" also as it is, in the registered format "PNG") and wait for the answer, in pieces
// or not, up to kAnswerWait for the whole transfer; an answer above kMaxTransfer bytes is
// refused (X11SelectionTransfer.h).
//
// Drops: every top-level window says it takes XDND drops (version 5). A drag of another program
// that offers "text/uri-list" goes to the drop target under the pointer (platform/shell/
// DragDrop.h); the file names are fetched from the source when the target asks for them, and
// only local, absolute UTF-8 names without control characters are taken (DropFiles.h).
//
// Everything runs on the thread that dispatches the display's events.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/display/X11SelectionTransfer.h"
#include "platform/shell/Clipboard.h"

// Xlib's types, declared here so that its macros (None, Bool ...) stay out of the includers.
struct _XDisplay;
union _XEvent;

namespace platform::display {

// The most types of a drag's source that are looked at: a source lists its types by preference.
constexpr long kMaxDragTypes = 1024;

// The types in a drag source's XdndTypeList, from GetProperty's reply for its first
// kMaxDragTypes items; none when the list is not one of ATOM items.
std::vector<XAtom> dragTypesOf(XAtom type, int format, unsigned long count, unsigned long after,
                               const unsigned char* data);

class X11DataExchange final : public DesktopClipboard {
public:
    // The longest a transfer from another program may take, all its pieces included.
    static constexpr std::chrono::milliseconds kAnswerWait{3000};
    // The most a transfer from another program may bring (a quarter of the image library's
    // budget for one picture).
    static constexpr std::size_t kMaxTransfer = 128u * 1024 * 1024;
    // The largest piece of what the program serves (also bounded by the server's request size).
    static constexpr std::size_t kServedPiece = 256u * 1024;

    X11DataExchange(_XDisplay* display, XWindow root);
    ~X11DataExchange() override;
    X11DataExchange(const X11DataExchange&) = delete;
    X11DataExchange& operator=(const X11DataExchange&) = delete;

    // A top-level window of the program: it takes drops.
    void windowCreated(XWindow xwindow);
    // Selection and XDND events; true when the event was one of them (and is handled).
    bool handleEvent(const _XEvent& event);

    void publish(const ClipboardFormats& content) override;
    bool heldElsewhere() override;
    std::vector<UINT> offered() override;
    std::optional<std::vector<std::uint8_t>> fetch(UINT format) override;

    struct Atoms;
    class DropData;

private:
    // Asks the owner of `selection` for `target` and waits for the answer (None: no answer).
    std::optional<std::vector<std::uint8_t>> request(XAtom selection, XAtom target, XTime time);
    std::vector<XAtom> targetsOf(XAtom selection, XTime time);
    void answerRequest(const _XEvent& request);
    // The bytes of the published content in `target`; nothing when it has none.
    std::optional<std::vector<std::uint8_t>> convertOwn(XAtom target);
    std::vector<XAtom> ownTargets();
    void dndMessage(const _XEvent& message);

    _XDisplay* display_;
    XWindow root_;
    XWindow owner_;  // owns the CLIPBOARD selection and receives our requests' answers
    std::unique_ptr<Atoms> atoms_;
    UINT pngFormat_;
    std::unique_ptr<SelectionReceiver> receiver_;
    std::unique_ptr<SelectionServer> server_;
    ClipboardFormats published_;
    bool owning_ = false;
    std::shared_ptr<DropData> drag_;  // the XDND drag over our windows, while one runs
};

}  // namespace platform::display
