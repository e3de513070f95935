/*
 * Shows pixels through one memory segment that this process writes and the X server reads. `make`
 * builds image and segment, attaches both sides and undoes its steps when one fails; the
 * destructor detaches both sides again. Each `put` copies a rectangle into the segment, queues a
 * draw request and remembers the area, so that a later overlapping `put` first waits for the
 * server.
 */
#include "platform/display/X11SharedImage.h"

#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <cstring>

namespace platform::display {
namespace {

// Set by the error handler while an attachment is tried.
bool attachFailed = false;
int noteFailure(Display*, XErrorEvent*) {
    attachFailed = true;
    return 0;
}

}  // namespace

bool X11SharedImage::offered(Display* display) { return XShmQueryExtension(display) == True; }

std::unique_ptr<X11SharedImage> X11SharedImage::make(Display* display, Visual* visual, int width, int height) {
    if (width <= 0 || height <= 0 || !offered(display)) return nullptr;
    XShmSegmentInfo segment{};
    // No pixel memory exists yet: this call only settles the row length, from which the segment's
    // size follows.
    XImage* image = XShmCreateImage(display, visual, 24, ZPixmap, nullptr, &segment, static_cast<unsigned>(width),
                                    static_cast<unsigned>(height));
    if (!image) return nullptr;
    const std::size_t bytes = static_cast<std::size_t>(image->bytes_per_line) * static_cast<std::size_t>(height);
    segment.shmid = ::shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (segment.shmid < 0) {
        XDestroyImage(image);
        return nullptr;
    }
    segment.shmaddr = image->data = static_cast<char*>(::shmat(segment.shmid, nullptr, 0));
    segment.readOnly = True;
    if (segment.shmaddr == reinterpret_cast<char*>(-1)) {
        ::shmctl(segment.shmid, IPC_RMID, nullptr);
        image->data = nullptr;
        XDestroyImage(image);
        return nullptr;
    }
    // A server elsewhere cannot attach: the error says so, caught here and not reported.
    XSync(display, False);
    // The sync above has already delivered errors of earlier requests to the previous handler, so
    // they are not taken for a failed attach.
    attachFailed = false;
    const auto previous = XSetErrorHandler(noteFailure);
    const bool attached = XShmAttach(display, &segment) == True;
    // XShmAttach only queues its request; this round trip brings a refusal in while `noteFailure`
    // is still installed.
    XSync(display, False);
    XSetErrorHandler(previous);
    // The segment goes away once both sides have detached.
    ::shmctl(segment.shmid, IPC_RMID, nullptr);
    if (!attached || attachFailed) {
        ::shmdt(segment.shmaddr);
        image->data = nullptr;
        XDestroyImage(image);
        return nullptr;
    }
    return std::unique_ptr<X11SharedImage>(new X11SharedImage(display, image, segment));
}

X11SharedImage::~X11SharedImage() {
    XShmDetach(display_, &segment_);
    // Requests are handled in order, so draws still queued read the segment before the server lets
    // go of it.
    XSync(display_, False);
    image_->data = nullptr;
    XDestroyImage(image_);
    ::shmdt(segment_.shmaddr);
}

void X11SharedImage::put(Drawable drawable, GC gc, const std::uint32_t* pixels, int stride, int x, int y, int w, int h) {
    const auto overlaps = [&](const XRectangle& r) {
        // Edges that merely touch do not overlap: with r covering x 0 to 9 (width 10), a put at x
        // = 10 fails 10 < 0 + 10.
        return x < r.x + r.width && r.x < x + w && y < r.y + r.height && r.y < y + h;
    };
    if (std::any_of(outstanding_.begin(), outstanding_.end(), overlaps)) {
        XSync(display_, False);  // the server has read what it was given
        outstanding_.clear();
    }
    // Nothing is clipped here: the rectangle must lie within both the image and `pixels`.
    for (int row = y; row < y + h; ++row)
        std::memcpy(image_->data + static_cast<std::ptrdiff_t>(row) * image_->bytes_per_line + static_cast<std::ptrdiff_t>(x) * 4,
                    reinterpret_cast<const char*>(pixels) + static_cast<std::ptrdiff_t>(row) * stride +
                        static_cast<std::ptrdiff_t>(x) * 4,
                    static_cast<std::size_t>(w) * 4);
    // False asks for no completion event, which is why `outstanding_` and XSync track what has
    // been read.
    XShmPutImage(display_, drawable, gc, image_, x, y, x, y, static_cast<unsigned>(w), static_cast<unsigned>(h), False);
    outstanding_.push_back(XRectangle{static_cast<short>(x), static_cast<short>(y), static_cast<unsigned short>(w),
                                      static_cast<unsigned short>(h)});
}

}  // namespace platform::display
