#include "platform/win/WindowGeometry.h"

#include "platform/win/SystemMetrics.h"
#include "platform/win/Window.h"

#include <algorithm>

namespace platform::detail {

FrameInsets frameInsets(DWORD style, DWORD exStyle, bool child) {
    LONG edge = 0;
    const bool caption = (style & WS_CAPTION) == WS_CAPTION;
    const bool popup = (style & WS_POPUP) != 0;
    if (!child && !popup && (caption || (style & WS_THICKFRAME))) {
        edge = 0;  // the window manager's frame lies outside the window
    } else if (style & (WS_DLGFRAME | WS_THICKFRAME)) {
        edge = 3;
    } else if (style & WS_BORDER) {
        edge = 1;
    }
    if (exStyle & WS_EX_CLIENTEDGE) edge += 2;
    // The standard scroll bars lie inside the border, along the right and bottom sides.
    const LONG vertical = (style & WS_VSCROLL) ? GetSystemMetrics(SM_CXVSCROLL) : 0;
    const LONG horizontal = (style & WS_HSCROLL) ? GetSystemMetrics(SM_CYHSCROLL) : 0;
    return FrameInsets{edge, edge, edge + vertical, edge + horizontal};
}

FrameInsets frameInsets(const Window& window) {
    return frameInsets(window.style, window.exStyle, isChildWindow(window));
}

SIZE windowSize(const Window& window) {
    return SIZE{std::max<LONG>(window.rect.right - window.rect.left, 0),
                std::max<LONG>(window.rect.bottom - window.rect.top, 0)};
}

RECT clientRectInWindow(const Window& window) {
    const SIZE size = windowSize(window);
    const FrameInsets f = frameInsets(window);
    RECT client{f.left, f.top, size.cx - f.right, size.cy - f.bottom};
    if (client.right < client.left) client.right = client.left;
    if (client.bottom < client.top) client.bottom = client.top;
    return client;
}

bool isChildWindow(const Window& window) { return window.parent != nullptr; }

Window* parentOf(WindowTable& table, const Window& window) {
    return window.parent ? table.find(window.parent) : nullptr;
}

Window& topLevelOf(WindowTable& table, Window& window) {
    Window* top = &window;
    while (Window* parent = parentOf(table, *top)) top = parent;
    return *top;
}

POINT originInTopLevel(WindowTable& table, const Window& window) {
    POINT origin{0, 0};
    const Window* current = &window;
    while (const Window* parent = parentOf(table, *current)) {
        const RECT client = clientRectInWindow(*parent);
        origin.x += current->rect.left + client.left;
        origin.y += current->rect.top + client.top;
        current = parent;
    }
    return origin;
}

POINT originOnScreen(WindowTable& table, const Window& window) {
    const Window* top = &window;
    while (const Window* parent = parentOf(table, *top)) top = parent;
    const POINT inTop = originInTopLevel(table, window);
    return POINT{top->rect.left + inTop.x, top->rect.top + inTop.y};
}

POINT clientOriginOnScreen(WindowTable& table, const Window& window) {
    const POINT origin = originOnScreen(table, window);
    const RECT client = clientRectInWindow(window);
    return POINT{origin.x + client.left, origin.y + client.top};
}

bool isShownChain(WindowTable& table, const Window& window) {
    for (const Window* w = &window; w; w = parentOf(table, *w))
        if (!(w->style & WS_VISIBLE)) return false;
    return true;
}

gdi::Region windowShape(const Window& window) {
    const SIZE size = windowSize(window);
    gdi::Region whole(RECT{0, 0, size.cx, size.cy});
    if (window.shape) whole.intersect(*window.shape);
    return whole;
}

namespace {

// Where the client area of `parent` starts in buffer coordinates: its children lie at their
// rectangles' corners from there.
POINT clientOriginInTopLevel(WindowTable& table, const Window& parent) {
    const POINT origin = originInTopLevel(table, parent);
    const RECT client = clientRectInWindow(parent);
    return POINT{origin.x + client.left, origin.y + client.top};
}

// The bounds of what a child of a parent whose client area starts at `at` covers (its shape
// lies inside its rectangle).
RECT childBounds(const Window& child, POINT at) {
    const SIZE size = windowSize(child);
    const LONG left = at.x + child.rect.left;
    const LONG top = at.y + child.rect.top;
    return RECT{left, top, left + size.cx, top + size.cy};
}

// Removes from `region` what the opaque shown children of `parent` among `children` cover, and
// the opaque windows inside its transparent children, which show over what lies under those.
// Region arithmetic is costly and a window has many siblings that lie elsewhere: a child whose
// bounds miss the region's bounds is passed over at the price of a rectangle test.
template <class Children>
void subtractChildren(WindowTable& table, const Window& parent, const Children& children, gdi::Region& region) {
    const POINT at = clientOriginInTopLevel(table, parent);
    RECT bounds = region.bounds();
    for (const HWND hwnd : children) {
        if (gdi::isEmpty(bounds)) return;
        const Window* child = table.find(hwnd);
        if (!child || !(child->style & WS_VISIBLE)) continue;
        const RECT covered = childBounds(*child, at);
        if (gdi::isEmpty(gdi::intersection(covered, bounds))) continue;
        if (child->exStyle & WS_EX_TRANSPARENT) {
            if (child->children.empty()) continue;
            // Its children show only inside its client area and shape.
            gdi::Region inside = windowShape(*child);
            inside.intersect(gdi::Region(clientRectInWindow(*child)));
            inside.offset(covered.left, covered.top);
            gdi::Region hidden = inside;
            subtractChildren(table, *child, child->children, hidden);
            inside.subtract(hidden);
            region.subtract(inside);
        } else {
            gdi::Region area = windowShape(*child);
            area.offset(covered.left, covered.top);
            region.subtract(area);
        }
        bounds = region.bounds();
    }
}

// The children of `parent` listed before `window` (children are listed topmost first).
struct SiblingsAbove {
    const std::vector<HWND>& all;
    HWND window;
    auto begin() const { return all.begin(); }
    auto end() const { return std::find(all.begin(), all.end(), window); }
};

// Removes what the opaque siblings above `window` cover.
void subtractSiblingsAbove(WindowTable& table, const Window& window, gdi::Region& region) {
    const Window* parent = parentOf(table, window);
    if (!parent) return;
    subtractChildren(table, *parent, SiblingsAbove{parent->children, window.handle}, region);
}

}  // namespace

gdi::Region paintableRegion(WindowTable& table, const Window& window, bool wholeWindow) {
    const POINT origin = originInTopLevel(table, window);
    gdi::Region region = windowShape(window);
    if (!wholeWindow) region.intersect(gdi::Region(clientRectInWindow(window)));
    region.offset(origin.x, origin.y);
    subtractChildren(table, window, window.children, region);
    subtractSiblingsAbove(table, window, region);
    for (const Window* ancestor = parentOf(table, window); ancestor && !region.empty();
         ancestor = parentOf(table, *ancestor)) {
        const POINT at = originInTopLevel(table, *ancestor);
        const RECT client = clientRectInWindow(*ancestor);
        const RECT clientBounds{at.x + client.left, at.y + client.top, at.x + client.right, at.y + client.bottom};
        const RECT bounds = region.bounds();
        // Inside the ancestor's client rectangle and without a shape, the cut changes nothing.
        if (ancestor->shape || !(gdi::intersection(bounds, clientBounds) == bounds)) {
            gdi::Region clip(client);
            clip.intersect(windowShape(*ancestor));
            clip.offset(at.x, at.y);
            region.intersect(clip);
        }
        subtractSiblingsAbove(table, *ancestor, region);
    }
    return region;
}

namespace {

bool isTransparentShown(const Window* window) {
    return window && (window->style & WS_VISIBLE) && (window->exStyle & WS_EX_TRANSPARENT);
}

// Adds the transparent shown windows among `windows` that lie at `area`, and those inside them,
// with the part of the area each paints. Inside an opaque window nothing lies at `area`: the
// window painting there does not paint under it.
template <class Windows>
void addTransparentAt(WindowTable& table, const Windows& windows, const gdi::Region& area,
                      std::vector<TransparentOver>& found) {
    const RECT areaBounds = area.bounds();
    for (const HWND hwnd : windows) {
        Window* w = table.find(hwnd);
        if (!isTransparentShown(w)) continue;
        const POINT origin = originInTopLevel(table, *w);
        const SIZE size = windowSize(*w);
        const RECT bounds{origin.x, origin.y, origin.x + size.cx, origin.y + size.cy};
        if (gdi::isEmpty(gdi::intersection(bounds, areaBounds))) continue;
        gdi::Region part = paintableRegion(table, *w, true);
        part.intersect(area);
        if (part.empty()) continue;
        found.push_back(TransparentOver{w, part});
        addTransparentAt(table, w->children, part, found);
    }
}

}  // namespace

bool hasTransparentWindowsOver(WindowTable& table, const Window& window) {
    const auto transparent = [&](HWND hwnd) { return isTransparentShown(table.find(hwnd)); };
    if (std::any_of(window.children.begin(), window.children.end(), transparent)) return true;
    for (const Window* w = &window; const Window* parent = parentOf(table, *w); w = parent) {
        const SiblingsAbove above{parent->children, w->handle};
        if (std::any_of(above.begin(), above.end(), transparent)) return true;
    }
    return false;
}

std::vector<TransparentOver> transparentWindowsOver(WindowTable& table, const Window& window, const gdi::Region& area) {
    std::vector<TransparentOver> found;
    if (area.empty()) return found;
    addTransparentAt(table, window.children, area, found);
    for (const Window* w = &window; const Window* parent = parentOf(table, *w); w = parent)
        addTransparentAt(table, SiblingsAbove{parent->children, w->handle}, area, found);
    return found;
}

}  // namespace platform::detail
