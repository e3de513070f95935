// Pens and brushes: the immutable drawing attributes that lines, shapes and fills take from the
// device context.
#pragma once

#include <memory>

#include "platform/gdi/GdiObject.h"

namespace platform::gdi {

class Pen : public GdiObject {
public:
    static bool accepts(ObjectType type) { return type == ObjectType::Pen; }
    Pen(int style, int width, COLORREF color);

    // PS_SOLID, PS_INSIDEFRAME or PS_NULL; the dashed styles are kept as PS_SOLID.
    int style() const { return style_; }
    int width() const { return width_; }  // at least 1
    COLORREF color() const { return color_; }
    bool isNull() const { return style_ == PS_NULL; }
    bool isInsideFrame() const { return style_ == PS_INSIDEFRAME; }

    int describe(void* buffer, int size, bool wide) const override;

private:
    int style_;
    int requestedStyle_;
    int width_;
    COLORREF color_;
};

class Brush : public GdiObject {
public:
    static bool accepts(ObjectType type) { return type == ObjectType::Brush; }
    Brush(bool hollow, COLORREF color) : GdiObject(ObjectType::Brush), hollow_(hollow), color_(color) {}

    bool isHollow() const { return hollow_; }
    COLORREF color() const { return color_; }

    int describe(void* buffer, int size, bool wide) const override;

private:
    bool hollow_;
    COLORREF color_;
};

HPEN stockPen(int index);
HBRUSH stockBrush(int index);
std::shared_ptr<Pen> findPen(HPEN handle);
// A brush handle, or a system colour index plus one as the platform's fill calls accept.
std::shared_ptr<Brush> findBrush(HBRUSH handle);

}  // namespace platform::gdi
