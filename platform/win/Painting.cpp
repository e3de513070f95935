// Update regions, WM_PAINT, BeginPaint and EndPaint, window device contexts and back buffers.
#include "platform/win/Painting.h"

#include "platform/gdi/Bitmap.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/Gdi.h"
#include "platform/thread/LastError.h"
#include "platform/thread/Thread.h"
#include "platform/win/DisplayBackend.h"
#include "platform/win/Invalidation.h"
#include "platform/win/MessageFilter.h"
#include "platform/win/MessageLoop.h"
#include "platform/win/ThreadLoop.h"
#include "platform/win/Timers.h"
#include "platform/win/Window.h"
#include "platform/win/WindowGeometry.h"
#include "platform/win/WindowSystem.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

using platform::gdi::Region;

namespace platform::detail {

// Recomputes whether the window needs painting and moves its thread's count only when the answer
// changes, so a window counts once however often it is invalidated. Call it with the table locked
// after every change to update or frameNeeded; otherwise takePaintMessage, which trusts the count,
// misses the window or searches in vain. eraseNeeded alone does not make a window pending.
void setPaintPending(WindowTable& table, Window& window) {
    const bool pending = !window.update.empty() || window.frameNeeded;
    if (pending == window.paintPending) return;
    window.paintPending = pending;
    table.pendingPaints[window.threadId] += pending ? 1 : -1;
}

namespace {

// Clips the area to the client rectangle before adding it: with a 100 by 50 client area,
// (80,40)-(120,60) adds (80,40)-(100,50). The erase and frame flags are only ever raised here, so
// an earlier request survives a later call without them.
void addUpdate(WindowTable& table, Window& window, const Region& clientArea, bool erase, bool frame) {
    if (window.messageOnly) return;
    Region area = clientArea;
    const RECT client = clientRectInWindow(window);
    area.intersect(Region(RECT{0, 0, client.right - client.left, client.bottom - client.top}));
    if (!area.empty()) {
        window.update.unite(area);
        // An area that lies wholly outside the client area asks for no erasing, while a frame
        // request below counts even then.
        if (erase) window.eraseNeeded = true;
    }
    if (frame) window.frameNeeded = true;
    setPaintPending(table, window);
}

// The buffer area a window paints, moved to its client coordinates.
Region bufferToClient(WindowTable& table, const Window& window, Region area) {
    const POINT origin = originInTopLevel(table, window);
    const RECT client = clientRectInWindow(window);
    // With the window at (10,20) in the buffer and its client area 2 right and 3 down from there,
    // buffer point (12,23) becomes client point (0,0).
    area.offset(-(origin.x + client.left), -(origin.y + client.top));
    return area;
}

Region clientToBuffer(WindowTable& table, const Window& window, Region area) {
    const POINT origin = originInTopLevel(table, window);
    const RECT client = clientRectInWindow(window);
    area.offset(origin.x + client.left, origin.y + client.top);
    return area;
}

void invalidateTransparentOver(WindowTable& table, const Window& window, const Region& bufferArea, bool erase) {
    for (const auto& [over, part] : transparentWindowsOver(table, window, bufferArea)) {
        Region clientPart = part;
        clientPart.intersect(paintableRegion(table, *over, false));
        // If clipping to the client area took something away, the part also touched the
        // transparent window's border, so its frame has to be drawn again too.
        const bool frame = !(clientPart == part);
        addUpdate(table, *over, bufferToClient(table, *over, clientPart), erase, frame);
    }
}

// What painting `update` (client coordinates), and the frame when `frame`, covers of the
// window's top-level buffer.
Region areaPainted(WindowTable& table, const Window& window, const Region& update, bool frame) {
    Region area = clientToBuffer(table, window, update);
    area.intersect(paintableRegion(table, window, false));
    if (frame) {
        // The border is what the whole window may paint less what its client area may paint.
        Region border = paintableRegion(table, window, true);
        border.subtract(paintableRegion(table, window, false));
        area.unite(border);
    }
    return area;
}

}  // namespace

// Marks part of the client area for painting, together with the transparent windows above it,
// whose pixels the repaint would overwrite. The table must be locked, and the caller wakes the
// owning thread if that is needed.
void invalidateClient(WindowTable& table, Window& window, const Region& clientArea, bool erase) {
    if (window.messageOnly) return;
    if (window.exStyle & WS_EX_TRANSPARENT) {
        // What lies under a transparent window paints first, then the window itself.
        Region area = clientToBuffer(table, window, clientArea);
        area.intersect(paintableRegion(table, window, false));
        // Starting from the top-level window reaches everything that shares these pixels, the
        // transparent window included, so no separate pass over the windows above is needed.
        invalidateBufferArea(table, topLevelOf(table, window), area, erase);
        return;
    }
    addUpdate(table, window, clientArea, erase, false);
    // Most windows have no transparent window over them: their region is not needed then.
    if (!hasTransparentWindowsOver(table, window)) return;
    invalidateTransparentOver(table, window, areaPainted(table, window, clientArea, false), erase);
}

// Spreads a changed buffer area over the tree below `top`: each window gets the part it paints
// itself, in its own client coordinates, and a frame request where its border is touched.
void invalidateBufferArea(WindowTable& table, Window& top, const Region& area, bool erase) {
    if (area.empty()) return;  // a hidden window moved or sized: nothing shows differently
    const RECT areaBounds = area.bounds();
    // An explicit stack replaces recursion. The order of the visit does not matter, because
    // firstToPaint decides the painting order later.
    std::vector<Window*> pending{&top};
    while (!pending.empty()) {
        Window* window = pending.back();
        pending.pop_back();
        // A hidden child drops out with everything inside it. `top` itself is exempt, so a hidden
        // top-level window still collects its update region.
        if (window != &top && !(window->style & WS_VISIBLE)) continue;
        // A window and everything inside it paint within its rectangle: one whose rectangle
        // misses the area is passed over whole at the price of a rectangle test.
        const POINT origin = originInTopLevel(table, *window);
        const SIZE size = windowSize(*window);
        if (gdi::isEmpty(gdi::intersection(RECT{origin.x, origin.y, origin.x + size.cx, origin.y + size.cy}, areaBounds)))
            continue;
        Region whole = paintableRegion(table, *window, true);
        whole.intersect(area);
        if (!whole.empty()) {
            Region client = whole;
            client.intersect(paintableRegion(table, *window, false));
            // `client` is the part of the hit inside the client area; if it differs from `whole`,
            // the rest fell on the border and the frame is requested.
            addUpdate(table, *window, bufferToClient(table, *window, client), erase, !(client == whole));
        }
        // The children are visited even when this window's own paintable region was not hit, since
        // the area may lie entirely on them.
        for (HWND child : window->children)
            if (Window* c = table.find(child)) pending.push_back(c);
    }
}

void invalidateWholeWindow(WindowTable& table, Window& window) {
    const SIZE size = windowSize(window);
    Region area(RECT{0, 0, size.cx, size.cy});
    const POINT origin = originInTopLevel(table, window);
    area.offset(origin.x, origin.y);
    invalidateBufferArea(table, topLevelOf(table, window), area, true);
    // Set directly because the walk above passes over a hidden child window, which would otherwise
    // lose the request for its frame.
    window.frameNeeded = true;
    setPaintPending(table, window);
}

// Returns the bitmap the whole window tree draws into, replacing it when the top-level window's
// size has changed. Call it with the table locked. The result can be null if no buffer was ever
// made.
std::shared_ptr<gdi::Bitmap> ensureBackBuffer(Window& top) {
    const SIZE size = windowSize(top);
    // The limits keep the bitmap valid for odd sizes: a window of 0 by 0 gets a buffer of 1 by 1.
    const int width = std::clamp<int>(size.cx, 1, gdi::Bitmap::kMaxSide);
    const int height = std::clamp<int>(size.cy, 1, gdi::Bitmap::kMaxSide);
    auto& old = top.backBuffer;
    if (old && old->width() == width && old->height() == height) return old;
    auto buffer = gdi::Bitmap::create(width, height, false);
    // When no new bitmap can be made the old one stays in use, so its size may differ from the
    // window's.
    if (!buffer) return old;
    if (old) {
        gdi::PixelAccess from(*old, false);
        gdi::PixelAccess to(*buffer, true);
        // Only the common top left part is carried over, at 4 bytes a pixel. Going from 200 by 100
        // to 150 by 120 copies 100 rows of 600 bytes.
        const int w = std::min(width, old->width());
        for (int y = 0; y < std::min(height, old->height()); ++y)
            std::memcpy(buffer->row(y), old->row(y), static_cast<std::size_t>(w) * 4);
    }
    // Whoever still holds the old pointer keeps that bitmap alive, but it is no longer the one the
    // window shows.
    top.backBuffer = buffer;
    return buffer;
}

std::shared_ptr<gdi::Bitmap> backBufferOf(HWND topLevel) {
    auto& table = WindowTable::instance();
    std::lock_guard lock(table.mutex);
    Window* window = table.find(topLevel);
    // Child windows have no buffer of their own; they draw into that of their top-level window.
    if (!window || window->parent || window->messageOnly) return nullptr;
    return ensureBackBuffer(*window);
}

namespace {

// The first window of the tree, parents before children and lower siblings before higher ones,
// that needs painting and passes `accept`.
template <class Accept>
Window* firstToPaint(WindowTable& table, Window& root, Accept accept) {
    // The root's own visibility is not tested here, so callers that care check it first. A root
    // that `accept` turns down does not end the search: its children are still tried.
    if (root.paintPending && accept(root)) return &root;
    // The children are stored from the highest to the lowest, so walking backwards lets a higher
    // sibling paint later, over the lower one.
    for (auto it = root.children.rbegin(); it != root.children.rend(); ++it) {
        Window* child = table.find(*it);
        if (!child || !(child->style & WS_VISIBLE)) continue;
        if (Window* found = firstToPaint(table, *child, accept)) return found;
    }
    return nullptr;
}

void presentArea(HWND hwnd, RECT area);
void presentLater(HWND hwnd, RECT area);

// What windows painted from the loop and the screen does not show yet, by top-level window:
// the loop shows it once it has painted everything that waited (showPaintedNow), so a window
// whose controls paint one after another goes to the screen once a turn, not once a control.
struct PaintedArea {
    HWND top = nullptr;
    std::vector<RECT> areas;  // buffer coordinates; none inside another
};
// Each thread collects what its own windows painted, so no lock is needed, and showPaintedNow must
// run on the thread that painted.
thread_local std::vector<PaintedArea> paintedNotShown;

std::function<void(HWND, const RECT&)> presentListener;

// Whether a window that needs painting waits for the next frame, `painted` being the windows
// painted in the frame under way: it is one of them, or what it would repaint lies under one of
// them that is transparent (repainting it now would show the frame without what lies over it).
bool waitsForNextFrame(WindowTable& table, const Window& window, const std::vector<HWND>& painted) {
    if (painted.empty()) return false;
    const auto isPainted = [&](HWND hwnd) { return std::find(painted.begin(), painted.end(), hwnd) != painted.end(); };
    if (isPainted(window.handle)) return true;
    // This cheap test comes first because working out the regions below is needed only when
    // something transparent lies above.
    if (!hasTransparentWindowsOver(table, window)) return false;
    const auto over = transparentWindowsOver(table, window, areaPainted(table, window, window.update, window.frameNeeded));
    return std::any_of(over.begin(), over.end(), [&](const TransparentOver& o) { return isPainted(o.window->handle); });
}

}  // namespace

// Makes a WM_PAINT on demand instead of taking one from a queue. The update region is left as it
// is, so the same window is found again until BeginPaint or a validation clears it. A null `skip`
// means no window has to wait for the next frame.
bool takePaintMessage(DWORD threadId, const MessageFilter& filter, MSG& out, const std::vector<HWND>* skip) {
    HWND found = nullptr;
    {
        auto& table = WindowTable::instance();
        std::lock_guard lock(table.mutex);
        const auto count = table.pendingPaints.find(threadId);
        // The usual case of nothing to paint ends here without walking any window tree.
        if (count == table.pendingPaints.end() || count->second <= 0) return false;
        for (HWND hwnd : table.topLevelOrder) {
            Window* top = table.find(hwnd);
            // Hidden and minimized windows keep their pending state and their place in the count,
            // so a count above zero does not promise that a window is found.
            if (!top || top->threadId != threadId || !(top->style & WS_VISIBLE) || (top->style & WS_MINIMIZE)) continue;
            Window* window = firstToPaint(table, *top, [&](const Window& w) {
                return filter.accepts(w.handle, WM_PAINT) && !(skip && waitsForNextFrame(table, w, *skip));
            });
            if (window) {
                found = window->handle;
                break;
            }
        }
    }
    if (!found) return false;
    out = MSG{};
    out.hwnd = found;
    out.message = WM_PAINT;
    out.time = GetTickCount();
    return true;
}

// Paints the window and everything inside it without going through the message queue. Each round
// searches the tree afresh, because a handler may destroy windows or invalidate others, for
// example when BeginPaint marks the transparent windows above.
void paintNow(HWND hwnd) {
    // Bounded: a window whose WM_PAINT does not validate is validated here.
    for (int round = 0; round < 10000; ++round) {
        HWND next = nullptr;
        {
            auto& table = WindowTable::instance();
            std::lock_guard lock(table.mutex);
            Window* root = table.find(hwnd);
            if (!root) break;
            Window* window = firstToPaint(table, *root, [](const Window&) { return true; });
            if (!window) break;
            next = window->handle;
        }
        // Sent with the table unlocked, since the window procedure calls BeginPaint, which takes
        // the same lock.
        SendMessageW(next, WM_PAINT, 0, 0);
        auto& table = WindowTable::instance();
        std::lock_guard lock(table.mutex);
        // The window is looked up again because its handler may have destroyed it. If it is still
        // pending, it is cleared here so that the next round moves on to another window.
        if (Window* window = table.find(next); window && window->paintPending) {
            window->update.clear();
            window->frameNeeded = false;
            setPaintPending(table, *window);
        }
    }
    showPaintedNow();
}

bool showPaintedNow() {
    if (paintedNotShown.empty()) return false;
    // The list is emptied before anything is presented, so whatever the backend or the listener
    // causes to be recorded meanwhile starts a new list and does not disturb this loop.
    for (const PaintedArea& painted : std::exchange(paintedNotShown, {}))
        for (const RECT& area : painted.areas) presentArea(painted.top, area);
    return true;
}

bool paintedWaitsToBeShown() { return !paintedNotShown.empty(); }

void setPresentListener(std::function<void(HWND, const RECT&)> listener) { presentListener = std::move(listener); }

// Presents the complete buffer area at once, past the collected list. Child windows are ignored,
// and presentArea drops hidden and message-only ones.
void presentAll(HWND topLevel) {
    RECT area;
    {
        auto& table = WindowTable::instance();
        std::lock_guard lock(table.mutex);
        Window* window = table.find(topLevel);
        if (!window || window->parent) return;
        const SIZE size = windowSize(*window);
        area = RECT{0, 0, size.cx, size.cy};
    }
    presentArea(topLevel, area);
}

namespace {

// Records a painted area under its top-level window for the next showPaintedNow on this thread.
// `hwnd` may be any window of the tree; the area is in buffer coordinates.
void presentLater(HWND hwnd, RECT area) {
    HWND top = nullptr;
    {
        auto& table = WindowTable::instance();
        std::lock_guard lock(table.mutex);
        Window* window = table.find(hwnd);
        if (!window || window->messageOnly) return;
        top = topLevelOf(table, *window).handle;
    }
    auto entry = std::find_if(paintedNotShown.begin(), paintedNotShown.end(),
                              [&](const PaintedArea& p) { return p.top == top; });
    if (entry == paintedNotShown.end()) entry = paintedNotShown.insert(paintedNotShown.end(), PaintedArea{top, {}});
    auto& areas = entry->areas;
    // A rectangle lies inside another when their intersection is the rectangle itself.
    const auto inside = [](const RECT& inner, const RECT& outer) { return gdi::intersection(inner, outer) == inner; };
    if (std::any_of(areas.begin(), areas.end(), [&](const RECT& r) { return inside(area, r); })) return;
    // With (0,0)-(50,50) and (60,0)-(70,10) recorded, adding (0,0)-(100,20) removes the second,
    // which it covers, and keeps the first, which reaches further down. Areas may therefore
    // overlap, but none contains another.
    std::erase_if(areas, [&](const RECT& r) { return inside(r, area); });
    areas.push_back(area);
}

// Tells the backend that a part of the top-level window's buffer changed (hwnd: any window of
// the tree; area in buffer coordinates).
void presentArea(HWND hwnd, RECT area) {
    HWND top = nullptr;
    {
        auto& table = WindowTable::instance();
        std::lock_guard lock(table.mutex);
        Window* window = table.find(hwnd);
        // The window may have been destroyed between painting and showing; there is nothing to
        // present then.
        if (!window || window->messageOnly) return;
        Window& topLevel = topLevelOf(table, *window);
        if (!(topLevel.style & WS_VISIBLE)) return;
        top = topLevel.handle;
        const SIZE size = windowSize(topLevel);
        // The window may have shrunk since it painted: (0,0)-(200,100) recorded for a window that
        // is now 150 by 80 becomes (0,0)-(150,80).
        area = gdi::intersection(area, RECT{0, 0, size.cx, size.cy});
    }
    if (gdi::isEmpty(area)) return;
    // The backend and the listener are called after the lock is released, so they may ask about
    // windows themselves.
    displayBackend().present(top, area);
    if (presentListener) presentListener(top, area);
}

// With the table locked: a context painting the window's client area (or whole window) into its
// top-level buffer, clipped to what of it shows and, when given, to `only` (client coordinates).
HDC windowContext(WindowTable& table, Window& window, bool wholeWindow, const Region* only) {
    Window& top = topLevelOf(table, window);
    if (window.messageOnly) return nullptr;
    auto buffer = ensureBackBuffer(top);
    if (!buffer) return nullptr;
    POINT origin = originInTopLevel(table, window);
    SIZE extent = windowSize(window);
    // `origin` and `extent` describe the whole window up to here; for a client context they move
    // in to the client area, so that (0,0) is its top left corner.
    if (!wholeWindow) {
        const RECT client = clientRectInWindow(window);
        origin.x += client.left;
        origin.y += client.top;
        extent = SIZE{client.right - client.left, client.bottom - client.top};
    }
    // A window that does not show (hidden, or inside a hidden parent) draws nowhere.
    Region visible = isShownChain(table, window) ? paintableRegion(table, window, wholeWindow) : Region();
    // The limit comes in client coordinates and has to be moved to the buffer before the two
    // regions can be intersected.
    if (only) visible.intersect(clientToBuffer(table, window, *only));
    return gdi::createSurfaceDC(buffer, origin, extent, &visible);
}

// The window's area in buffer coordinates (client area or whole window).
RECT bufferBounds(WindowTable& table, Window& window, bool wholeWindow) {
    // This is a bounding box, so it may take in spots that other windows cover. Presenting those
    // merely shows the buffer as it stands.
    return paintableRegion(table, window, wholeWindow).bounds();
}

Window* findOrFail(WindowTable& table, HWND hwnd) {
    Window* window = table.find(hwnd);
    if (!window) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return window;
}

// Wakes the window's thread when another thread invalidated it.
void wakeOwner(HWND hwnd) {
    const WindowOwner owner = windowOwner(hwnd);
    // The calling thread needs no wake-up: it is running this code, not sleeping in its loop.
    if (owner.loop && owner.threadId != GetCurrentThreadId()) owner.loop->wake();
}

// Shared by InvalidateRect, InvalidateRgn and RedrawWindow. A null `area` stands for the whole
// client area.
BOOL invalidate(HWND hwnd, const Region* area, bool erase) {
    if (!hwnd) {
        std::vector<HWND> all;
        {
            auto& table = WindowTable::instance();
            std::lock_guard lock(table.mutex);
            all = table.topLevelOrder;
            // Without a window, every top-level window is redrawn completely, frame and background
            // included, whatever `area` and `erase` say.
            for (HWND top : all)
                if (Window* window = table.find(top)) invalidateWholeWindow(table, *window);
        }
        // The wake-ups wait until the lock is released, which is why the handles were copied.
        for (HWND top : all) wakeOwner(top);
        return TRUE;
    }
    {
        auto& table = WindowTable::instance();
        std::lock_guard lock(table.mutex);
        Window* window = findOrFail(table, hwnd);
        if (!window) return FALSE;
        const RECT client = clientRectInWindow(*window);
        Region whole(RECT{0, 0, client.right - client.left, client.bottom - client.top});
        if (area) whole.intersect(*area);
        invalidateClient(table, *window, whole, erase);
    }
    wakeOwner(hwnd);
    return TRUE;
}

// Removes an area, or everything, from the update region. A needed frame is left alone, so the
// window can stay pending after a full validation.
BOOL validate(HWND hwnd, const Region* area) {
    auto& table = WindowTable::instance();
    std::lock_guard lock(table.mutex);
    Window* window = findOrFail(table, hwnd);
    if (!window) return FALSE;
    if (area) {
        // The erase request stays, because it also covers the rest of the update region.
        window->update.subtract(*area);
    } else {
        window->update.clear();
        window->eraseNeeded = false;
    }
    setPaintPending(table, *window);
    return TRUE;
}

// Returns a copy, so later changes to the region object do not reach the caller. No value means an
// unknown handle, which differs from a region that is empty.
std::optional<Region> regionOf(HRGN handle) {
    const auto object = gdi::findRegion(handle);
    if (!object) return std::nullopt;
    return object->region;
}

// Erases the pending background now (GetUpdateRect and GetUpdateRgn with erase).
void eraseNow(HWND hwnd) {
    HDC hdc = nullptr;
    {
        auto& table = WindowTable::instance();
        std::lock_guard lock(table.mutex);
        Window* window = table.find(hwnd);
        if (!window || !window->eraseNeeded || window->update.empty()) return;
        // Cleared before the message goes out, so neither the handler's own calls nor the next
        // BeginPaint erase the same background twice. The update region stays, as the window still
        // has to paint.
        window->eraseNeeded = false;
        hdc = windowContext(table, *window, false, &window->update);
    }
    if (!hdc) return;
    SendMessageW(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(hdc), 0);
    DeleteDC(hdc);
}

}  // namespace

}  // namespace platform::detail

using namespace platform::detail;

BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase) {
    if (!rect) return invalidate(hwnd, nullptr, erase != FALSE);
    const Region area(platform::gdi::normalized(*rect));
    return invalidate(hwnd, &area, erase != FALSE);
}

BOOL InvalidateRgn(HWND hwnd, HRGN region, BOOL erase) {
    if (!region) return invalidate(hwnd, nullptr, erase != FALSE);
    const auto area = regionOf(region);
    if (!area) return FALSE;
    return invalidate(hwnd, &*area, erase != FALSE);
}

BOOL ValidateRect(HWND hwnd, const RECT* rect) {
    if (!rect) return validate(hwnd, nullptr);
    const Region area(platform::gdi::normalized(*rect));
    return validate(hwnd, &area);
}

BOOL ValidateRgn(HWND hwnd, HRGN region) {
    if (!region) return validate(hwnd, nullptr);
    const auto area = regionOf(region);
    return area ? validate(hwnd, &*area) : FALSE;
}

BOOL GetUpdateRect(HWND hwnd, RECT* rect, BOOL erase) {
    // This must come before the lock is taken: eraseNow locks the table itself and sends a message
    // to the window.
    if (erase) eraseNow(hwnd);
    auto& table = WindowTable::instance();
    std::lock_guard lock(table.mutex);
    Window* window = findOrFail(table, hwnd);
    if (!window) return FALSE;
    if (rect) *rect = window->update.bounds();
    return window->update.empty() ? FALSE : TRUE;
}

int GetUpdateRgn(HWND hwnd, HRGN region, BOOL erase) {
    if (erase) eraseNow(hwnd);
    const auto object = platform::gdi::findRegion(region);
    auto& table = WindowTable::instance();
    std::lock_guard lock(table.mutex);
    Window* window = findOrFail(table, hwnd);
    if (!window || !object) return ERROR;
    // The caller's region object receives a copy; asking does not validate anything.
    object->region = window->update;
    return object->region.complexity();
}

// Sends WM_PAINT straight to the window, ahead of posted messages and without waiting for a
// display frame. Only this window paints, not its children.
BOOL UpdateWindow(HWND hwnd) {
    {
        auto& table = WindowTable::instance();
        std::lock_guard lock(table.mutex);
        Window* window = findOrFail(table, hwnd);
        if (!window) return FALSE;
        // Having nothing to paint, or not being shown, counts as success. The update region of a
        // hidden window is kept for later.
        if (!window->paintPending || !isShownChain(table, *window)) return TRUE;
    }
    SendMessageW(hwnd, WM_PAINT, 0, 0);
    showPaintedNow();  // what is painted at once is shown at once
    return TRUE;
}

// Carries out the flags in a fixed order: invalidate, validate, then paint. When both a region and
// a rectangle are given, the region wins.
BOOL RedrawWindow(HWND hwnd, const RECT* rect, HRGN region, UINT flags) {
    std::optional<Region> area;
    if (region) {
        area = regionOf(region);
        if (!area) return FALSE;
    } else if (rect) {
        area = Region(platform::gdi::normalized(*rect));
    }
    std::vector<HWND> targets{hwnd};
    // The loops below start at index 1 and rely on the window itself being the first entry.
    if (flags & RDW_ALLCHILDREN) targets = windowAndDescendants(hwnd);
    if (flags & RDW_INVALIDATE) {
        invalidate(hwnd, area ? &*area : nullptr, (flags & RDW_ERASE) != 0);
        // The given area is in the coordinates of `hwnd` and means nothing to its descendants, so
        // they are invalidated whole.
        for (std::size_t i = 1; i < targets.size(); ++i) invalidate(targets[i], nullptr, (flags & RDW_ERASE) != 0);
        // The frame flag counts only together with RDW_INVALIDATE and applies to `hwnd` itself.
        if (flags & RDW_FRAME) {
            auto& table = WindowTable::instance();
            std::lock_guard lock(table.mutex);
            if (Window* window = table.find(hwnd)) {
                window->frameNeeded = true;
                setPaintPending(table, *window);
            }
        }
    }
    if (flags & RDW_VALIDATE) {
        validate(hwnd, area ? &*area : nullptr);
        for (std::size_t i = 1; i < targets.size(); ++i) validate(targets[i], nullptr);
    }
    // A request to erase now is met by a full paint, which erases on the way.
    if (flags & (RDW_UPDATENOW | RDW_ERASENOW)) {
        if (flags & RDW_ALLCHILDREN) {
            paintNow(hwnd);
        } else {
            UpdateWindow(hwnd);
        }
    }
    return TRUE;
}

// Takes over the window's pending work, has the frame and background drawn, and returns a context
// clipped to the update region. The lock is held in two separate stretches, because the messages
// in between run the window's own code.
HDC BeginPaint(HWND hwnd, PAINTSTRUCT* paint) {
    if (!paint) return nullptr;
    *paint = PAINTSTRUCT{};
    Region update;
    bool frame = false;
    bool erase = false;
    {
        auto& table = WindowTable::instance();
        std::lock_guard lock(table.mutex);
        Window* window = findOrFail(table, hwnd);
        if (!window) return nullptr;
        update = window->update;
        frame = window->frameNeeded;
        erase = window->eraseNeeded;
        // Cleared before any message is sent, so whatever the handlers invalidate counts as new
        // work and brings another WM_PAINT.
        window->update.clear();
        window->frameNeeded = false;
        window->eraseNeeded = false;
        setPaintPending(table, *window);
        // What the window paints now covers the transparent windows over it there, whatever
        // painted them before: they paint again after it.
        if (hasTransparentWindowsOver(table, *window) && isShownChain(table, *window))
            invalidateTransparentOver(table, *window, areaPainted(table, *window, update, frame), erase);
    }
    // The value 1 in wParam stands for the entire frame. The frame is drawn before the client
    // context exists.
    if (frame) SendMessageW(hwnd, WM_NCPAINT, 1, 0);
    HDC hdc = nullptr;
    {
        auto& table = WindowTable::instance();
        std::lock_guard lock(table.mutex);
        // Looked up again because the WM_NCPAINT handler may have destroyed the window.
        Window* window = findOrFail(table, hwnd);
        if (!window) return nullptr;
        hdc = windowContext(table, *window, false, &update);
    }
    if (!hdc) return nullptr;
    if (erase && !update.empty()) {
        // A handler that returns 0 has not erased, so fErase becomes TRUE and tells the painter to
        // fill the background itself.
        paint->fErase = SendMessageW(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(hdc), 0) ? FALSE : TRUE;
    }
    paint->hdc = hdc;
    // When only the frame needed painting this rectangle is empty, yet the caller still gets a
    // context, one that draws nowhere.
    paint->rcPaint = update.bounds();
    paint->fRestore = frame ? TRUE : FALSE;  // reserved for the system: EndPaint shows the frame too
    return hdc;
}

// Ends the painting and only records the changed area; the loop, UpdateWindow or paintNow brings
// it to the screen.
BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* paint) {
    if (!paint || !paint->hdc) return FALSE;
    DeleteDC(paint->hdc);
    // What changed goes to the screen: the part the context was clipped to (the update region's
    // bounds), or the whole visible window when WM_NCPAINT drew the frame too.
    RECT area{};
    {
        auto& table = WindowTable::instance();
        std::lock_guard lock(table.mutex);
        if (Window* window = table.find(hwnd)) {
            // With the client area at (12,23) in the buffer, an rcPaint of (0,0)-(50,20) becomes
            // (12,23)-(62,43), cut to the bounds of what the window may paint. If the window is
            // gone, the area stays empty and nothing is recorded.
            area = bufferBounds(table, *window, paint->fRestore != FALSE);
            if (!paint->fRestore)
                area = platform::gdi::intersection(area, clientToBuffer(table, *window, Region(paint->rcPaint)).bounds());
        }
    }
    if (!platform::gdi::isEmpty(area)) presentLater(hwnd, area);
    return TRUE;
}

HDC GetDC(HWND hwnd) {
    if (!hwnd) {
        // Contexts for the screen all share one pixel, made on first use; they serve callers that
        // need some context rather than a place to draw.
        static const std::shared_ptr<platform::gdi::Bitmap> screenPixel = platform::gdi::Bitmap::create(1, 1, false);
        return platform::gdi::createSurfaceDC(screenPixel, POINT{0, 0}, SIZE{1, 1});
    }
    auto& table = WindowTable::instance();
    std::lock_guard lock(table.mutex);
    Window* window = findOrFail(table, hwnd);
    // Unlike BeginPaint, this does not limit drawing to the update region and leaves the pending
    // paint in place.
    return window ? windowContext(table, *window, false, nullptr) : nullptr;
}

HDC GetWindowDC(HWND hwnd) {
    if (!hwnd) return GetDC(nullptr);
    auto& table = WindowTable::instance();
    std::lock_guard lock(table.mutex);
    Window* window = findOrFail(table, hwnd);
    return window ? windowContext(table, *window, true, nullptr) : nullptr;
}

int ReleaseDC(HWND hwnd, HDC hdc) {
    if (!hdc || !DeleteDC(hdc)) return 0;
    // A context for the screen has no window whose buffer would need showing.
    if (!hwnd) return 1;
    RECT area{};
    {
        auto& table = WindowTable::instance();
        std::lock_guard lock(table.mutex);
        // Nothing recorded what was drawn, or whether the context came from GetDC or GetWindowDC,
        // so the whole window counts as changed.
        if (Window* window = table.find(hwnd)) area = bufferBounds(table, *window, true);
    }
    presentLater(hwnd, area);  // with the frame's painting
    return 1;
}
