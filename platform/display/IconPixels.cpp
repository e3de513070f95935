// Icon pixels for the X11 backend (see IconPixels.h), read by the drawing layer.
#include "platform/display/IconPixels.h"

#include "platform/gdi/IconPixels.h"

namespace platform::display {

std::optional<IconPixels> iconPixels(HICON icon) {
    const std::optional<gdi::Picture> picture = gdi::readIcon(icon);
    if (!picture || picture->width <= 0 || picture->height <= 0) return std::nullopt;
    return IconPixels{picture->width, picture->height, picture->hotspotX, picture->hotspotY,
                      gdi::straightArgb(*picture)};
}

}  // namespace platform::display
