// The handle table and the object calls that work on any kind of drawing object: DeleteObject,
// GetObject, GetObjectType and GetStockObject.
#include "platform/gdi/GdiObject.h"

#include <mutex>
#include <unordered_map>

#include "platform/gdi/Bitmap.h"
#include "platform/gdi/Font.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/PenBrush.h"

namespace platform::gdi {
namespace {

// Maps handle values to shared objects under one mutex, which is held just for table work and
// never while an object is used. registerObject issues a value, findObject hands out a shared_ptr
// that keeps the object alive even if its handle is deleted meanwhile, and unregisterObject drops
// the table's reference. The public calls below it look the handle up first, then decide by the
// object's type or pass the request to its describe.
struct HandleTable {
    std::mutex mutex;
    std::unordered_map<std::uintptr_t, std::shared_ptr<GdiObject>> objects;
    // Handle values start above the small integers that some calls accept in place of a
    // handle (a system colour index plus one as a brush) and are never reused.
    std::uintptr_t next = 0x10000;
    std::size_t stockCount = 0;
};

HandleTable& table() {
    // Never freed, so that handles deleted by static destructors at exit still find a working
    // mutex and map.
    static HandleTable* instance = new HandleTable;  // lives until the process ends
    return *instance;
}

}  // namespace

int GdiObject::describe(void*, int, bool) const {
    return 0;
}

std::uintptr_t registerObject(std::shared_ptr<GdiObject> object, bool stock) {
    if (!object) return 0;
    HandleTable& t = table();
    std::lock_guard lock(t.mutex);
    const std::uintptr_t handle = t.next;
    // The first handles are 0x10000, 0x10004 and 0x10008; deleting an object does not turn the
    // counter back.
    t.next += 4;
    object->handle_ = handle;
    object->stock_ = stock;
    if (stock) ++t.stockCount;
    t.objects.emplace(handle, std::move(object));
    return handle;
}

std::shared_ptr<GdiObject> findObject(const void* handle) {
    if (!handle) return nullptr;
    HandleTable& t = table();
    std::lock_guard lock(t.mutex);
    auto it = t.objects.find(reinterpret_cast<std::uintptr_t>(handle));
    return it == t.objects.end() ? nullptr : it->second;
}

bool unregisterObject(const void* handle) {
    // Must stay declared above the lock_guard: locals die in reverse order, so the mutex is
    // released first. A destructor that came back to this table would otherwise lock a mutex its
    // thread already holds.
    std::shared_ptr<GdiObject> released;  // destroyed outside the lock
    HandleTable& t = table();
    std::lock_guard lock(t.mutex);
    auto it = t.objects.find(reinterpret_cast<std::uintptr_t>(handle));
    if (it == t.objects.end() || it->second->isStock()) return false;
    released = std::move(it->second);
    t.objects.erase(it);
    return true;
}

std::size_t liveObjectCount() {
    HandleTable& t = table();
    std::lock_guard lock(t.mutex);
    // Cannot underflow, because stock objects are never erased and stay in both counts.
    return t.objects.size() - t.stockCount;
}

}  // namespace platform::gdi

using namespace platform::gdi;

BOOL DeleteObject(HGDIOBJ handle) {
    std::shared_ptr<GdiObject> object = findObject(handle);
    if (!object) return FALSE;
    // Reports success without deleting; unregisterObject would return false here.
    if (object->isStock()) return TRUE;
    switch (object->type()) {
        case ObjectType::Pen:
        case ObjectType::Brush:
        case ObjectType::Font:
        case ObjectType::Region:
            break;
        case ObjectType::Bitmap:
            if (std::static_pointer_cast<Bitmap>(object)->isSelected()) return FALSE;
            break;
        default:
            return FALSE;  // contexts and icons have their own calls
    }
    // FALSE here means that another thread removed the handle after the lookup above.
    return unregisterObject(handle) ? TRUE : FALSE;
}

HGDIOBJ GetStockObject(int index) {
    switch (index) {
        case WHITE_BRUSH:
        case LTGRAY_BRUSH:
        case GRAY_BRUSH:
        case DKGRAY_BRUSH:
        case BLACK_BRUSH:
        case NULL_BRUSH:
            return reinterpret_cast<HGDIOBJ>(stockBrush(index));
        case WHITE_PEN:
        case BLACK_PEN:
        case NULL_PEN:
            return reinterpret_cast<HGDIOBJ>(stockPen(index));
        case SYSTEM_FONT:
        case DEFAULT_GUI_FONT:
            return reinterpret_cast<HGDIOBJ>(stockFont(index));
        default:
            return nullptr;
    }
}

DWORD GetObjectType(HGDIOBJ handle) {
    std::shared_ptr<GdiObject> object = findObject(handle);
    // Icon has no OBJ_ number, so it is answered like an unknown handle; the other enumerators
    // equal their OBJ_ constants and need just a cast.
    if (!object || object->type() == ObjectType::Icon) return 0;
    return static_cast<DWORD>(object->type());
}

int GetObjectW(HGDIOBJ handle, int size, void* buffer) {
    std::shared_ptr<GdiObject> object = findObject(handle);
    // A null buffer is passed on, since it asks for the size needed.
    if (!object || size < 0) return 0;
    return object->describe(buffer, size, true);
}

int GetObjectA(HGDIOBJ handle, int size, void* buffer) {
    std::shared_ptr<GdiObject> object = findObject(handle);
    if (!object || size < 0) return 0;
    return object->describe(buffer, size, false);
}
