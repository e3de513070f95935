// Pens, brushes and their stock objects.
#include "platform/gdi/PenBrush.h"

#include <array>
#include <cstring>
#include <mutex>

#include "platform/gdi/Gdi.h"

namespace platform::gdi {
namespace {

// The system colour brushes, one per index (created on first use, never deleted).
constexpr int kSystemColorCount = 31;

}  // namespace

// Dashed styles draw as PS_SOLID, but requestedStyle_ keeps the caller's value so that describe
// can report it. A width below 1 becomes 1, and the mask drops the colour's top byte. A PS_DASH
// pen of width 0 thus draws as a solid one-pixel line.
Pen::Pen(int style, int width, COLORREF color)
    : GdiObject(ObjectType::Pen),
      style_(style == PS_NULL || style == PS_INSIDEFRAME ? style : PS_SOLID),
      requestedStyle_(style),
      width_(width < 1 ? 1 : width),
      color_(color & 0x00FFFFFF) {}

// A null buffer asks for the size needed; a buffer that is too small gets 0 and stays untouched.
// The style reported is the requested one, while the width is the one already raised to at least
// 1.
int Pen::describe(void* buffer, int size, bool) const {
    if (!buffer) return sizeof(LOGPEN);
    if (size < static_cast<int>(sizeof(LOGPEN))) return 0;
    LOGPEN pen;
    pen.lopnStyle = static_cast<UINT>(requestedStyle_);
    pen.lopnWidth = POINT{width_, 0};
    pen.lopnColor = color_;
    std::memcpy(buffer, &pen, sizeof pen);
    return sizeof(LOGPEN);
}

// Follows the same size rules as Pen::describe.
int Brush::describe(void* buffer, int size, bool) const {
    if (!buffer) return sizeof(LOGBRUSH);
    if (size < static_cast<int>(sizeof(LOGBRUSH))) return 0;
    LOGBRUSH brush;
    brush.lbStyle = hollow_ ? BS_NULL : BS_SOLID;
    brush.lbColor = color_;
    std::memcpy(buffer, &brush, sizeof brush);
    return sizeof(LOGBRUSH);
}

HPEN stockPen(int index) {
    // Built once, on the first call. The order must match the stock indices from WHITE_PEN to
    // NULL_PEN, because the index minus WHITE_PEN selects the entry.
    static const std::array<HPEN, 3> pens = {
        registerAs<HPEN>(std::make_shared<Pen>(PS_SOLID, 1, RGB(255, 255, 255)), true),
        registerAs<HPEN>(std::make_shared<Pen>(PS_SOLID, 1, RGB(0, 0, 0)), true),
        registerAs<HPEN>(std::make_shared<Pen>(PS_NULL, 1, 0), true),
    };
    return index >= WHITE_PEN && index <= NULL_PEN ? pens[static_cast<std::size_t>(index - WHITE_PEN)]
                                                   : nullptr;
}

HBRUSH stockBrush(int index) {
    static const std::array<HBRUSH, 6> brushes = {
        registerAs<HBRUSH>(std::make_shared<Brush>(false, RGB(255, 255, 255)), true),
        registerAs<HBRUSH>(std::make_shared<Brush>(false, RGB(192, 192, 192)), true),
        registerAs<HBRUSH>(std::make_shared<Brush>(false, RGB(128, 128, 128)), true),
        registerAs<HBRUSH>(std::make_shared<Brush>(false, RGB(64, 64, 64)), true),
        registerAs<HBRUSH>(std::make_shared<Brush>(false, RGB(0, 0, 0)), true),
        registerAs<HBRUSH>(std::make_shared<Brush>(true, 0), true),
    };
    // WHITE_BRUSH is 0, so the index selects the entry without an offset; the array must keep the
    // order of the stock indices.
    return index >= WHITE_BRUSH && index <= NULL_BRUSH ? brushes[static_cast<std::size_t>(index)] : nullptr;
}

std::shared_ptr<Pen> findPen(HPEN handle) {
    return find<Pen>(handle);
}

std::shared_ptr<Brush> findBrush(HBRUSH handle) {
    const auto value = reinterpret_cast<std::uintptr_t>(handle);
    // Values 1 to 31 are read as a colour index plus one before any handle lookup: 6 gives the
    // brush of system colour 5. Null falls outside the range and goes to the plain lookup.
    if (value >= 1 && value <= kSystemColorCount)
        return find<Brush>(GetSysColorBrush(static_cast<int>(value - 1)));
    return find<Brush>(handle);
}

}  // namespace platform::gdi

using namespace platform::gdi;

HPEN CreatePen(int style, int width, COLORREF color) {
    if (style < PS_SOLID || style > PS_INSIDEFRAME) return nullptr;
    return registerAs<HPEN>(std::make_shared<Pen>(style, width, color));
}

HBRUSH CreateSolidBrush(COLORREF color) {
    return registerAs<HBRUSH>(std::make_shared<Brush>(false, color & 0x00FFFFFF));
}

HBRUSH GetSysColorBrush(int index) {
    static std::mutex mutex;
    static std::array<HBRUSH, kSystemColorCount> brushes{};
    // The range is checked before the lock, since it needs no shared state.
    if (index < 0 || index >= kSystemColorCount) return nullptr;
    std::lock_guard lock(mutex);
    // A reference, so that a newly made brush lands in the table and later calls return the same
    // handle. The lock keeps two threads from both creating it. The colour is read only at
    // creation and stays fixed from then on.
    HBRUSH& brush = brushes[static_cast<std::size_t>(index)];
    if (!brush) brush = registerAs<HBRUSH>(std::make_shared<Brush>(false, GetSysColor(index)), true);
    return brush;
}
