// Regions on pixman, and the region calls (CreateRectRgn, CombineRgn, ExtCreateRegion...).
#include "platform/gdi/Region.h"

#include <algorithm>
#include <cstring>

#include "platform/gdi/Gdi.h"

namespace platform::gdi {
namespace {

// pixman boxes and RECTs hold the same signed 32-bit edges; boxes are passed whole, so no
// width is ever computed (and cannot overflow).
pixman_box32_t toBox(const RECT& r) {
    return pixman_box32_t{r.left, r.top, r.right, r.bottom};
}

RECT toRect(const pixman_box32_t& b) {
    return RECT{b.x1, b.y1, b.x2, b.y2};
}

}  // namespace

Region::Region() {
    pixman_region32_init(&region_);
}

// Edges may come in either order. A rectangle without area becomes the empty region: (10, 5, 4, 5)
// is ordered to (4, 5, 10, 5), has no height, and is not handed to pixman as a box.
Region::Region(const RECT& rect) {
    const RECT r = normalized(rect);
    if (isEmpty(r)) {
        pixman_region32_init(&region_);
    } else {
        pixman_box32_t box = toBox(r);
        pixman_region32_init_rects(&region_, &box, 1);
    }
}

// Builds the union of the rectangles: pixman sorts them and merges overlaps and duplicates, so the
// input may come in any order. Rectangles without area are left out, and a count of zero gives the
// empty region.
Region Region::fromRects(const RECT* rects, std::size_t count) {
    Region result;
    std::vector<pixman_box32_t> boxes;
    boxes.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const RECT r = normalized(rects[i]);
        if (!isEmpty(r)) boxes.push_back(toBox(r));
    }
    // init_rects writes over the region without releasing it, so the state set up by the default
    // constructor is finished first.
    pixman_region32_fini(&result.region_);
    pixman_region32_init_rects(&result.region_, boxes.data(), static_cast<int>(boxes.size()));
    return result;
}

// pixman_region32_copy reuses or frees the storage its target already has, so region_ must be
// initialised before it. A memberwise copy would share the box storage and have two destructors
// free it.
Region::Region(const Region& other) {
    pixman_region32_init(&region_);
    pixman_region32_copy(&region_, &other.region_);
}

Region& Region::operator=(const Region& other) {
    if (this != &other) pixman_region32_copy(&region_, &other.region_);
    return *this;
}

Region::~Region() {
    pixman_region32_fini(&region_);
}

bool Region::empty() const {
    return !pixman_region32_not_empty(&region_);
}

RECT Region::bounds() const {
    // pixman can keep a position in the extents of an empty region, so the zero rectangle is
    // returned explicitly.
    if (empty()) return RECT{};
    return toRect(*pixman_region32_extents(&region_));
}

// Counts pixman's boxes, not the rectangles that went in: two that share a full edge merge into
// one and give SIMPLEREGION, while an L shape needs two boxes and gives COMPLEXREGION.
int Region::complexity() const {
    const int n = pixman_region32_n_rects(&region_);
    return n == 0 ? NULLREGION : n == 1 ? SIMPLEREGION : COMPLEXREGION;
}

bool Region::contains(int x, int y) const {
    return pixman_region32_contains_point(&region_, x, y, nullptr);
}

bool Region::intersects(const RECT& rect) const {
    const RECT r = normalized(rect);
    if (isEmpty(r)) return false;
    pixman_box32_t box = toBox(r);
    return pixman_region32_contains_rectangle(&region_, &box) != PIXMAN_REGION_OUT;
}

bool Region::operator==(const Region& other) const {
    return pixman_region32_equal(&region_, &other.region_);
}

void Region::intersect(const Region& other) {
    pixman_region32_intersect(&region_, &region_, &other.region_);
}

void Region::unite(const Region& other) {
    pixman_region32_union(&region_, &region_, &other.region_);
}

void Region::subtract(const Region& other) {
    pixman_region32_subtract(&region_, &region_, &other.region_);
}

// Computed as (A or B) minus (A and B). The overlap must be taken first, since unite changes this
// region. Example: x ranges 0..10 and 5..15 overlap in 5..10; the union 0..15 less that leaves
// 0..5 and 10..15.
void Region::exclusiveOr(const Region& other) {
    Region both(*this);
    both.intersect(other);
    unite(other);
    subtract(both);
}

void Region::offset(int dx, int dy) {
    pixman_region32_translate(&region_, dx, dy);
}

void Region::clear() {
    pixman_region32_clear(&region_);
}

std::vector<RECT> Region::rects() const {
    int n = 0;
    const pixman_box32_t* boxes = pixman_region32_rectangles(&region_, &n);
    std::vector<RECT> out;
    out.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) out.push_back(toRect(boxes[i]));
    return out;
}

RECT normalized(RECT r) {
    if (r.left > r.right) std::swap(r.left, r.right);
    if (r.top > r.bottom) std::swap(r.top, r.bottom);
    return r;
}

RECT intersection(const RECT& a, const RECT& b) {
    RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
           std::min(a.bottom, b.bottom)};
    // Rectangles that lie apart or just touch leave crossed or equal edges: 0..10 and 10..20 give
    // left 10 and right 10. Those become the zero rectangle.
    return isEmpty(r) ? RECT{} : r;
}

std::shared_ptr<RegionObject> findRegion(HRGN handle) {
    return find<RegionObject>(handle);
}

}  // namespace platform::gdi

using namespace platform::gdi;

HRGN CreateRectRgn(int left, int top, int right, int bottom) {
    return registerAs<HRGN>(std::make_shared<RegionObject>(Region(RECT{left, top, right, bottom})));
}

HRGN CreateRectRgnIndirect(const RECT* rect) {
    if (!rect) return nullptr;
    return CreateRectRgn(rect->left, rect->top, rect->right, rect->bottom);
}

HRGN ExtCreateRegion(const void* xform, DWORD size, const RGNDATA* data) {
    // Transforms are not supported, so a non-null xform is refused. Checking size here also keeps
    // the unsigned subtraction below from wrapping.
    if (xform || !data || size < sizeof(RGNDATAHEADER)) return nullptr;
    RGNDATAHEADER header;
    std::memcpy(static_cast<void*>(&header), data, sizeof header);
    if (header.dwSize != sizeof(RGNDATAHEADER) || header.iType != RDH_RECTANGLES) return nullptr;
    // The rectangles must lie inside the `size` bytes the caller gave.
    const std::uint64_t available = (size - sizeof(RGNDATAHEADER)) / sizeof(RECT);
    // Tested before the vector is allocated, so an excessive count costs no memory. With a 32-byte
    // header and 16-byte rectangles, size 80 leaves room for (80 - 32) / 16 = 3, and a count of 4
    // is refused.
    if (header.nCount > available) return nullptr;
    std::vector<RECT> rects(header.nCount);
    if (header.nCount > 0) {
        std::memcpy(rects.data(), reinterpret_cast<const std::uint8_t*>(data) + sizeof(RGNDATAHEADER),
                    rects.size() * sizeof(RECT));
    }
    return registerAs<HRGN>(std::make_shared<RegionObject>(Region::fromRects(rects.data(), rects.size())));
}

DWORD GetRegionData(HRGN handle, DWORD size, RGNDATA* data) {
    std::shared_ptr<RegionObject> region = findRegion(handle);
    if (!region) return 0;
    const std::vector<RECT> rects = region->region.rects();
    const std::uint64_t needed = sizeof(RGNDATAHEADER) + rects.size() * sizeof(RECT);
    if (needed > 0xFFFFFFFFull) return 0;
    // The size query and a successful copy both return the needed size, so a caller tells them
    // apart by the size it passed. Two rectangles need 32 + 2 * 16 = 64 bytes; with size 48
    // nothing is written and 64 is returned.
    if (!data || size < needed) return static_cast<DWORD>(needed);
    RGNDATAHEADER header;
    header.dwSize = sizeof(RGNDATAHEADER);
    header.iType = RDH_RECTANGLES;
    header.nCount = static_cast<DWORD>(rects.size());
    header.nRgnSize = static_cast<DWORD>(rects.size() * sizeof(RECT));
    header.rcBound = region->region.bounds();
    std::memcpy(static_cast<void*>(data), &header, sizeof header);
    if (!rects.empty()) {
        std::memcpy(reinterpret_cast<std::uint8_t*>(data) + sizeof(RGNDATAHEADER), rects.data(),
                    rects.size() * sizeof(RECT));
    }
    return static_cast<DWORD>(needed);
}

int CombineRgn(HRGN dest, HRGN src1, HRGN src2, int mode) {
    std::shared_ptr<RegionObject> d = findRegion(dest);
    std::shared_ptr<RegionObject> a = findRegion(src1);
    if (!d || !a) return ERROR;
    // Copying uses src1 alone, so src2 is not looked up and may be null in this mode.
    if (mode == RGN_COPY) {
        d->region = a->region;
        return d->region.complexity();
    }
    std::shared_ptr<RegionObject> b = findRegion(src2);
    if (!b) return ERROR;
    // Working on a copy lets dest be the same region as src1 or src2, and leaves dest as it was
    // when the mode is unknown.
    Region result = a->region;
    switch (mode) {
        case RGN_AND:
            result.intersect(b->region);
            break;
        case RGN_OR:
            result.unite(b->region);
            break;
        case RGN_XOR:
            result.exclusiveOr(b->region);
            break;
        case RGN_DIFF:
            result.subtract(b->region);
            break;
        default:
            return ERROR;
    }
    d->region = result;
    return d->region.complexity();
}

int OffsetRgn(HRGN handle, int dx, int dy) {
    std::shared_ptr<RegionObject> region = findRegion(handle);
    if (!region) return ERROR;
    region->region.offset(dx, dy);
    return region->region.complexity();
}

int GetRgnBox(HRGN handle, RECT* box) {
    std::shared_ptr<RegionObject> region = findRegion(handle);
    if (!region || !box) return ERROR;
    *box = region->region.bounds();
    return region->region.complexity();
}

BOOL PtInRegion(HRGN handle, int x, int y) {
    std::shared_ptr<RegionObject> region = findRegion(handle);
    return region && region->region.contains(x, y) ? TRUE : FALSE;
}

BOOL RectInRegion(HRGN handle, const RECT* rect) {
    std::shared_ptr<RegionObject> region = findRegion(handle);
    return region && rect && region->region.intersects(*rect) ? TRUE : FALSE;
}

BOOL EqualRgn(HRGN a, HRGN b) {
    std::shared_ptr<RegionObject> ra = findRegion(a);
    std::shared_ptr<RegionObject> rb = findRegion(b);
    if (!ra || !rb) return ERROR;
    return ra->region == rb->region ? TRUE : FALSE;
}

BOOL SetRectRgn(HRGN handle, int left, int top, int right, int bottom) {
    std::shared_ptr<RegionObject> region = findRegion(handle);
    if (!region) return FALSE;
    // The object behind the handle stays the same and only its contents change, so the handle
    // remains valid.
    region->region = Region(RECT{left, top, right, bottom});
    return TRUE;
}
