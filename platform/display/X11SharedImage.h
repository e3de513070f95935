// A window's pixels in memory shared with the X server (the MIT-SHM extension), so presenting a
// changed area costs a copy of its rows and one short request instead of sending the pixels
// over the connection.
//
// One image per top-level window at its back buffer's size; made again when the size changes.
// The server reads the shared pixels after the request, so pixels of an area put before are only
// written again once the server has answered a round trip (a put over such an area waits for
// that first; the areas of one frame lie apart and go without waiting). Where the server offers no MIT-SHM, or cannot attach the
// segment (a server on another machine), `make` gives nothing and the caller sends the pixels
// with XPutImage.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace platform::display {

class X11SharedImage {
public:
    // Whether the server of `display` offers shared-memory images at all.
    static bool offered(Display* display);
    // An image of `width` x `height` 24-bit pixels attached to the server, or null.
    static std::unique_ptr<X11SharedImage> make(Display* display, Visual* visual, int width, int height);
    ~X11SharedImage();
    X11SharedImage(const X11SharedImage&) = delete;
    X11SharedImage& operator=(const X11SharedImage&) = delete;

    int width() const { return image_->width; }
    int height() const { return image_->height; }

    // Copies the rectangle (x, y, w, h) of 32-bit pixels with `stride` bytes per row (the same
    // coordinates in both) and asks the server to draw it at the same place of `drawable`.
    void put(Drawable drawable, GC gc, const std::uint32_t* pixels, int stride, int x, int y, int w, int h);

private:
    // The image names its segment (XShmPutImage reads it there): this object's copy from now on.
    X11SharedImage(Display* display, XImage* image, XShmSegmentInfo segment)
        : display_(display), image_(image), segment_(segment) {
        image_->obdata = reinterpret_cast<char*>(&segment_);
    }
    Display* display_;
    XImage* image_;
    XShmSegmentInfo segment_;
    std::vector<XRectangle> outstanding_;  // put since the last round trip: maybe not read yet
};

}  // namespace platform::display
