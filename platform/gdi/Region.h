// A set of pixels made of rectangles (pixman regions), and the region object behind HRGN.
//
// Device contexts clip with regions; the window system (update and visible areas of windows)
// uses the same class. Rectangles are right- and bottom-exclusive, as everywhere on the platform.
#pragma once

#include <pixman.h>

#include <vector>

#include "platform/gdi/GdiObject.h"

namespace platform::gdi {

class Region {
public:
    Region();  // empty
    explicit Region(const RECT& rect);
    static Region fromRects(const RECT* rects, std::size_t count);
    Region(const Region& other);
    Region& operator=(const Region& other);
    ~Region();

    bool empty() const;
    RECT bounds() const;  // all zero when empty
    // NULLREGION, SIMPLEREGION (one rectangle) or COMPLEXREGION.
    int complexity() const;
    bool contains(int x, int y) const;
    bool intersects(const RECT& rect) const;
    bool operator==(const Region& other) const;

    void intersect(const Region& other);
    void unite(const Region& other);
    void subtract(const Region& other);
    void exclusiveOr(const Region& other);
    void offset(int dx, int dy);
    void clear();

    // The rectangles in bands from top to bottom, left to right within a band.
    std::vector<RECT> rects() const;
    const pixman_region32_t* raw() const { return &region_; }

private:
    pixman_region32_t region_;
};

// Returns `rect` with its edges ordered (left <= right, top <= bottom).
RECT normalized(RECT rect);
// The overlap of two rectangles; empty (all zero) when they do not overlap.
RECT intersection(const RECT& a, const RECT& b);
inline bool isEmpty(const RECT& r) {
    return r.right <= r.left || r.bottom <= r.top;
}

class RegionObject : public GdiObject {
public:
    static bool accepts(ObjectType type) { return type == ObjectType::Region; }
    RegionObject() : GdiObject(ObjectType::Region) {}
    explicit RegionObject(Region region) : GdiObject(ObjectType::Region), region(std::move(region)) {}
    Region region;
};

std::shared_ptr<RegionObject> findRegion(HRGN handle);

}  // namespace platform::gdi
