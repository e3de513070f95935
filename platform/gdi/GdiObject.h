// The handle table behind every drawing handle (HDC, HBITMAP, HPEN, HBRUSH, HFONT, HRGN, HICON).
//
// Each object is registered once and gets a handle value that is never reused, so a stale handle
// finds nothing and the call that received it fails. The table holds one reference; a device
// context holds its own references to what is selected into it, so an object deleted while
// selected lives on until the context lets it go. The table is guarded by a mutex; the objects
// themselves belong to one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/gdi/GdiTypes.h"

namespace platform::gdi {

enum class ObjectType : DWORD {
    Pen = OBJ_PEN,
    Brush = OBJ_BRUSH,
    DC = OBJ_DC,
    Font = OBJ_FONT,
    Bitmap = OBJ_BITMAP,
    Region = OBJ_REGION,
    MemDC = OBJ_MEMDC,
    Icon = 0x100,  // a user-interface object on the platform, kept in the same table here
};

class GdiObject {
public:
    explicit GdiObject(ObjectType type) : type_(type) {}
    virtual ~GdiObject() = default;
    GdiObject(const GdiObject&) = delete;
    GdiObject& operator=(const GdiObject&) = delete;

    ObjectType type() const { return type_; }
    // The handle value under which the object is registered (0 before registration).
    std::uintptr_t handle() const { return handle_; }
    bool isStock() const { return stock_; }

    // Writes the object's description for GetObject; returns the bytes written or needed.
    virtual int describe(void* buffer, int size, bool wide) const;

private:
    friend std::uintptr_t registerObject(std::shared_ptr<GdiObject>, bool);
    ObjectType type_;
    std::uintptr_t handle_ = 0;
    bool stock_ = false;
};

// Registers the object and returns its handle value. Stock objects are never deleted.
std::uintptr_t registerObject(std::shared_ptr<GdiObject> object, bool stock = false);
std::shared_ptr<GdiObject> findObject(const void* handle);
// Drops the table's reference; false for unknown handles and stock objects.
bool unregisterObject(const void* handle);
// Objects currently registered, stock objects excluded (leak checks in tests).
std::size_t liveObjectCount();

template <class T>
std::shared_ptr<T> find(const void* handle) {
    std::shared_ptr<GdiObject> object = findObject(handle);
    if (!object || !T::accepts(object->type())) return nullptr;
    return std::static_pointer_cast<T>(object);
}

template <class H>
H toHandle(std::uintptr_t value) {
    return reinterpret_cast<H>(value);
}

template <class H, class T>
H registerAs(std::shared_ptr<T> object, bool stock = false) {
    return toHandle<H>(registerObject(std::move(object), stock));
}

}  // namespace platform::gdi
