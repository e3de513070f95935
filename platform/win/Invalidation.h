// Update regions and back buffers, with the window table's mutex held (internal to
// platform/win). Painting.cpp keeps them; WindowPosition.cpp invalidates what moving, sizing,
// showing and hiding uncover.
#pragma once

#include "platform/gdi/Region.h"
#include "platform/win/WindowTable.h"

#include <memory>

namespace platform::detail {

// Adds `clientArea` (client coordinates) to the window's update region, and the same part of
// every transparent window that lies over it.
void invalidateClient(WindowTable& table, Window& window, const gdi::Region& clientArea, bool erase);
// Invalidates whatever shows at `area` (buffer coordinates of the top-level window `top`): each
// visible window of its tree gets the part it paints there, frames included.
void invalidateBufferArea(WindowTable& table, Window& top, const gdi::Region& area, bool erase);
// The whole window, frame, client area and visible descendants.
void invalidateWholeWindow(WindowTable& table, Window& window);
void setPaintPending(WindowTable& table, Window& window);

// A top-level window's back buffer at the window's current size (kept pixels where the sizes
// overlap); made on first use.
std::shared_ptr<gdi::Bitmap> ensureBackBuffer(Window& top);

}  // namespace platform::detail
