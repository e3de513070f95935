// Where windows lie: frames, client areas, screen positions, visibility and the part of a
// top-level window's back buffer that a window may paint (internal to platform/win).
//
// Every function here is called with the window table's mutex held and calls no window
// procedure. Coordinates: a window's `rect` is in its parent's client coordinates (screen
// coordinates for a top-level window); "window coordinates" have (0, 0) at the window's top-left
// corner; "buffer coordinates" are window coordinates of the window's top-level window, the
// pixels of its back buffer.
//
// Clipping rule of this window system: a window never paints over its visible children or over
// visible siblings above it (as if every window had WS_CLIPCHILDREN and WS_CLIPSIBLINGS), except
// that a window with WS_EX_TRANSPARENT hides nothing: what lies under it shows through, and it
// paints after that. The opaque windows inside a transparent one hide what lies under them.
#pragma once

#include "platform/gdi/Region.h"
#include "platform/win/WindowTable.h"

namespace platform::detail {

struct FrameInsets {
    LONG left = 0, top = 0, right = 0, bottom = 0;
};

// The frame the window system draws around the client area: 1 pixel for WS_BORDER, 2 for
// WS_EX_CLIENTEDGE, 3 for a dialog or sizing frame of a child or popup, and inside those the
// standard scroll bars of WS_VSCROLL (right) and WS_HSCROLL (bottom). A top-level window with a
// caption gets its frame from the desktop's window manager, outside the window.
FrameInsets frameInsets(DWORD style, DWORD exStyle, bool child);
FrameInsets frameInsets(const Window& window);

SIZE windowSize(const Window& window);
// The client area in window coordinates.
RECT clientRectInWindow(const Window& window);

bool isChildWindow(const Window& window);
Window* parentOf(WindowTable& table, const Window& window);
Window& topLevelOf(WindowTable& table, Window& window);

// The window's top-left corner in its top-level window's coordinates, and on the screen.
POINT originInTopLevel(WindowTable& table, const Window& window);
POINT originOnScreen(WindowTable& table, const Window& window);
POINT clientOriginOnScreen(WindowTable& table, const Window& window);

// WS_VISIBLE on the window and on every ancestor.
bool isShownChain(WindowTable& table, const Window& window);

// The pixels of the top-level buffer that the window may paint now, in buffer coordinates: its
// client area (or whole window when `wholeWindow`), inside every ancestor's client area and
// shape, less the opaque visible children and the opaque visible siblings above it and above
// each ancestor, and the opaque visible windows inside the transparent ones among those.
gdi::Region paintableRegion(WindowTable& table, const Window& window, bool wholeWindow);

// Whether `window` has any visible transparent child, or any visible transparent sibling above
// it or above one of its ancestors (a cheap test before transparentWindowsOver's region work).
bool hasTransparentWindowsOver(WindowTable& table, const Window& window);

// The visible transparent windows that lie on top of `window` at `area` (buffer coordinates)
// and are painted after it, with the part of `area` each paints: its transparent children, the
// transparent siblings above it and above each of its ancestors, and the transparent windows
// inside those.
struct TransparentOver {
    Window* window;
    gdi::Region part;
};
std::vector<TransparentOver> transparentWindowsOver(WindowTable& table, const Window& window, const gdi::Region& area);

// The window's shape in window coordinates; its whole rectangle without one.
gdi::Region windowShape(const Window& window);

}  // namespace platform::detail
