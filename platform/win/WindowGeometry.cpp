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

bool isOpaqueShown(const Window& window) {
    return (window.style & WS_VISIBLE) && !(window.exStyle & WS_EX_TRANSPARENT);
}

// The area a window covers in buffer coordinates (its shape moved to where it lies).
gdi::Region coveredArea(WindowTable& table, const Window& window) {
    gdi::Region area = windowShape(window);
    const POINT origin = originInTopLevel(table, window);
    area.offset(origin.x, origin.y);
    return area;
}

// Removes what the opaque siblings above `window` cover.
void subtractSiblingsAbove(WindowTable& table, const Window& window, gdi::Region& region) {
    const Window* parent = parentOf(table, window);
    if (!parent) return;
    for (HWND sibling : parent->children) {
        if (sibling == window.handle) break;  // children are listed topmost first
        const Window* above = table.find(sibling);
        if (above && isOpaqueShown(*above)) region.subtract(coveredArea(table, *above));
    }
}

}  // namespace

gdi::Region paintableRegion(WindowTable& table, const Window& window, bool wholeWindow) {
    const POINT origin = originInTopLevel(table, window);
    gdi::Region region = windowShape(window);
    if (!wholeWindow) region.intersect(gdi::Region(clientRectInWindow(window)));
    region.offset(origin.x, origin.y);
    for (HWND child : window.children) {
        const Window* c = table.find(child);
        if (c && isOpaqueShown(*c)) region.subtract(coveredArea(table, *c));
    }
    subtractSiblingsAbove(table, window, region);
    for (const Window* ancestor = parentOf(table, window); ancestor; ancestor = parentOf(table, *ancestor)) {
        const POINT at = originInTopLevel(table, *ancestor);
        gdi::Region client(clientRectInWindow(*ancestor));
        client.intersect(windowShape(*ancestor));
        client.offset(at.x, at.y);
        region.intersect(client);
        subtractSiblingsAbove(table, *ancestor, region);
    }
    return region;
}

std::vector<Window*> transparentWindowsOver(WindowTable& table, const Window& window, const gdi::Region& area) {
    std::vector<Window*> result;
    auto consider = [&](HWND hwnd) {
        Window* w = table.find(hwnd);
        if (!w || !(w->style & WS_VISIBLE) || !(w->exStyle & WS_EX_TRANSPARENT)) return;
        gdi::Region covered = coveredArea(table, *w);
        covered.intersect(area);
        if (!covered.empty()) result.push_back(w);
    };
    for (HWND child : window.children) consider(child);
    if (const Window* parent = parentOf(table, window)) {
        for (HWND sibling : parent->children) {
            if (sibling == window.handle) break;
            consider(sibling);
        }
    }
    return result;
}

}  // namespace platform::detail
