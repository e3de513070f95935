// Standard cursors, the current cursor and DestroyCursor.
#include "platform/win/Cursor.h"

#include "platform/gdi/Gdi.h"
#include "platform/text/CodePage.h"
#include "platform/win/DisplayBackend.h"
#include "platform/win/PointerState.h"

#include <map>
#include <mutex>

namespace {

// The ids LoadCursorW accepts, the same as the IDC_ constants in Cursor.h. A new constant needs
// its id here too, or loading it gives null.
constexpr std::uintptr_t kStandardIds[] = {32512, 32513, 32514, 32515, 32516, 32642, 32643,
                                           32644, 32645, 32646, 32648, 32649, 32650, 32651};

// Two maps kept in step under the mutex: id to handle for loading, handle to id for DestroyCursor
// and the display backends.
struct StandardCursors {
    std::mutex mutex;
    std::map<std::uintptr_t, HCURSOR> byId;
    std::map<HCURSOR, std::uintptr_t> idOf;
};

// Allocated once and never freed, so cursor calls made while static objects are destroyed still
// find it.
StandardCursors& standard() {
    static StandardCursors* const cursors = new StandardCursors();
    return *cursors;
}

// A standard cursor is an icon object whose picture is empty (the desktop draws the shape); its
// id tells the display backend which shape to show.
HCURSOR makeStandardCursor() {
    HBITMAP mask = CreateBitmap(32, 64, 1, 1, nullptr);
    ICONINFO info;
    info.fIcon = FALSE;
    info.hbmMask = mask;
    HICON icon = CreateIconIndirect(&info);
    DeleteObject(mask);
    return reinterpret_cast<HCURSOR>(icon);
}

}  // namespace

HCURSOR LoadCursorW(HINSTANCE instance, const WCHAR* name) {
    // The pointer itself is the id. A value above 0xFFFF would be a real name, which is answered
    // with null.
    const auto id = reinterpret_cast<std::uintptr_t>(name);
    if (instance || id > 0xFFFF) return nullptr;
    bool known = false;
    for (std::uintptr_t standardId : kStandardIds) known = known || standardId == id;
    if (!known) return nullptr;
    auto& cursors = standard();
    // Held while the cursor is made, so two threads loading one id at once get the same handle.
    std::lock_guard lock(cursors.mutex);
    auto& cursor = cursors.byId[id];
    if (!cursor) {
        cursor = makeStandardCursor();
        cursors.idOf[cursor] = id;
    }
    return cursor;
}

HCURSOR LoadCursorA(HINSTANCE instance, const char* name) {
    // The cast is harmless because LoadCursorW looks at the pointer's value and does not read text
    // through it.
    return LoadCursorW(instance, reinterpret_cast<const WCHAR*>(name));
}

HCURSOR SetCursor(HCURSOR cursor) {
    const HCURSOR previous = platform::detail::exchangeCursor(cursor);
    // Setting the same cursor again does not reach the backend.
    if (previous != cursor) platform::displayBackend().cursorChanged(cursor);
    return previous;
}

HCURSOR GetCursor() { return platform::detail::currentCursor(); }

BOOL DestroyCursor(HCURSOR cursor) {
    // The maps keep handing this handle out, so it must stay alive. The caller still gets TRUE.
    if (platform::standardCursorIdOf(cursor) != 0) return TRUE;
    return DestroyIcon(reinterpret_cast<HICON>(cursor));
}

namespace platform {

std::uintptr_t standardCursorIdOf(HCURSOR cursor) {
    auto& cursors = standard();
    std::lock_guard lock(cursors.mutex);
    const auto it = cursors.idOf.find(cursor);
    return it == cursors.idOf.end() ? 0 : it->second;
}

}  // namespace platform
