// Shapes and lines (Shape.h, Line.h).
#include "platform/forms/Line.h"
#include "platform/forms/Shape.h"

#include <algorithm>
#include <cmath>

#include "platform/forms/ControlContainer.h"
#include "platform/gdi/Gdi.h"

namespace platform::forms {

namespace {

// Draws shapes and lines on the device context given to paint. Setters store into props_ and
// invalidate, and those with a limited range check the value first, so an error leaves the old one
// in place. A Shape is drawn from its pixel rectangle alone. A Line works the other way round: its
// two ends, kept in twips, are the source, and its bounds are derived from them whenever an end is
// set or the design is read. The border checks serve both controls.
void checkBorderStyle(std::int16_t style) {
    if (style < vbBSTransparent || style > vbBSInsideSolid) raiseError(vberr::InvalidPropertyValue);
}

// Both limits are allowed; 0 raises an error, as does a negative width.
void checkBorderWidth(std::int16_t width) {
    if (width < 1 || width > 8192) raiseError(vberr::InvalidPropertyValue);
}

}  // namespace

// ---- Shape ---------------------------------------------------------------------------------------

Shape::Shape(ControlContainer& container, std::string name) : Control(container, std::move(name), "Shape") {}

// The range test relies on the shape constants running without a gap from vbShapeRectangle to
// vbShapeRoundedSquare.
void Shape::setShapeKind(std::int16_t shape) {
    if (shape < vbShapeRectangle || shape > vbShapeRoundedSquare) raiseError(vberr::InvalidPropertyValue);
    props_.shape = shape;
    invalidate();
}
void Shape::setBackStyle(std::int16_t style) {
    if (style != vbTransparent && style != vbOpaque) raiseError(vberr::InvalidPropertyValue);
    props_.backStyle = style;
    invalidate();
}
void Shape::setBackColor(OLE_COLOR color) {
    props_.backColor = color;
    invalidate();
}
void Shape::setBorderColor(OLE_COLOR color) {
    props_.borderColor = color;
    invalidate();
}
void Shape::setBorderStyle(std::int16_t style) {
    checkBorderStyle(style);
    props_.borderStyle = style;
    invalidate();
}
void Shape::setBorderWidth(std::int16_t width) {
    checkBorderWidth(width);
    props_.borderWidth = width;
    invalidate();
}
void Shape::setFillColor(OLE_COLOR color) {
    props_.fillColor = color;
    invalidate();
}
// Solid and transparent are the only fills paint knows, so other styles are refused here.
void Shape::setFillStyle(std::int16_t style) {
    if (style != vbFSSolid && style != vbFSTransparent) raiseError(vberr::InvalidPropertyValue);
    props_.fillStyle = style;
    invalidate();
}

void Shape::paint(HDC dc) {
    RECT r = pixelRect();
    const bool square = props_.shape == vbShapeSquare || props_.shape == vbShapeCircle ||
                        props_.shape == vbShapeRoundedSquare;
    if (square) {
        // The square kinds use the shorter side and are centred along the longer one: 100 by 60 at
        // (10, 20) becomes 60 by 60 at (30, 20).
        const int side = std::min(r.right - r.left, r.bottom - r.top);
        const int x = r.left + (r.right - r.left - side) / 2, y = r.top + (r.bottom - r.top - side) / 2;
        r = RECT{x, y, x + side, y + side};
    }
    // PS_INSIDEFRAME draws a thick border inward, so the shape stays within its rectangle. That is
    // why setBorderWidth needs one invalidate here, while Line needs two.
    HPEN pen = props_.borderStyle == vbBSTransparent
                   ? CreatePen(PS_NULL, 0, 0)
                   : CreatePen(PS_INSIDEFRAME, props_.borderWidth, resolveColor(props_.borderColor));
    HBRUSH brush = nullptr;
    // A solid fill wins over an opaque background; with neither, brush stays null and what lies
    // behind shows through.
    if (props_.fillStyle == vbFSSolid) brush = CreateSolidBrush(resolveColor(props_.fillColor));
    else if (props_.backStyle == vbOpaque) brush = CreateSolidBrush(resolveColor(props_.backColor));
    // Without a border the fill covers the whole shape (a null pen leaves the last row and
    // column to the outline).
    if (props_.borderStyle == vbBSTransparent) {
        ++r.right;
        ++r.bottom;
    }
    HPEN oldPen = SelectObject(dc, pen);
    // The null brush has to be selected explicitly, because a device context starts with a white
    // one that would fill the shape.
    HBRUSH oldBrush = SelectObject(dc, brush ? brush : reinterpret_cast<HBRUSH>(GetStockObject(NULL_BRUSH)));
    switch (props_.shape) {
        case vbShapeOval:
        case vbShapeCircle: Ellipse(dc, r.left, r.top, r.right, r.bottom); break;
        case vbShapeRoundedRectangle:
        case vbShapeRoundedSquare: {
            // A quarter of the shorter side, but at least 2: 100 by 60 gives 15, while a side of 6
            // gives 1 and is raised to 2.
            const int corner = std::max(2, static_cast<int>(std::min(r.right - r.left, r.bottom - r.top)) / 4);
            RoundRect(dc, r.left, r.top, r.right, r.bottom, corner, corner);
            break;
        }
        default: Rectangle(dc, r.left, r.top, r.right, r.bottom); break;
    }
    // The old objects go back first, since GDI doesn't delete a pen or brush that is still
    // selected. Only a brush created here is deleted, not the stock one.
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    DeleteObject(pen);
    if (brush) DeleteObject(brush);
}

void Shape::resetProperties() {
    Control::resetProperties();
    props_ = Props{};
}

void Shape::readProperties(const PropertyBag& properties) {
    Control::readProperties(properties);
    readDesignValue(properties, "Shape", props_.shape);
    readDesignValue(properties, "BackStyle", props_.backStyle);
    readDesignValue(properties, "BackColor", props_.backColor);
    readDesignValue(properties, "BorderColor", props_.borderColor);
    readDesignValue(properties, "BorderStyle", props_.borderStyle);
    readDesignValue(properties, "BorderWidth", props_.borderWidth);
    readDesignValue(properties, "FillColor", props_.fillColor);
    readDesignValue(properties, "FillStyle", props_.fillStyle);
    // The design values were written straight into props_, past the setters, so the border limits
    // are checked here.
    checkBorderStyle(props_.borderStyle);
    checkBorderWidth(props_.borderWidth);
}

void Shape::copyPropertiesFrom(const Control& other) {
    Control::copyPropertiesFrom(other);
    // The cast isn't checked: the caller must pass another Shape.
    props_ = static_cast<const Shape&>(other).props_;
}

// ---- Line ----------------------------------------------------------------------------------------

Line::Line(ControlContainer& container, std::string name) : Control(container, std::move(name), "Line") {}

// Converted at each read, so after a change of the container's scale the same line reports its
// ends in the new units without moving.
float Line::X1() const { return static_cast<float>(Container().xFromTwips(props_.x1)); }
float Line::Y1() const { return static_cast<float>(Container().yFromTwips(props_.y1)); }
float Line::X2() const { return static_cast<float>(Container().xFromTwips(props_.x2)); }
float Line::Y2() const { return static_cast<float>(Container().yFromTwips(props_.y2)); }

void Line::setX1(float x) {
    // Marks the old position for repainting before the end moves; endsChanged marks the new one.
    // Without this call, traces of the old line could remain.
    invalidate();
    props_.x1 = Container().twipsFromX(x);
    endsChanged();
}
void Line::setY1(float y) {
    invalidate();
    props_.y1 = Container().twipsFromY(y);
    endsChanged();
}
void Line::setX2(float x) {
    invalidate();
    props_.x2 = Container().twipsFromX(x);
    endsChanged();
}
void Line::setY2(float y) {
    invalidate();
    props_.y2 = Container().twipsFromY(y);
    endsChanged();
}

// Derives the bounds from the ends, in whichever order they lie: (300, 900) and (1500, 100) give
// left 300, top 100, width 1200, height 800. The bounds don't tell which diagonal the line
// follows, so paint goes by the ends. A horizontal line has height 0.
void Line::endsChanged() {
    setBoundsTwips(std::min(props_.x1, props_.x2), std::min(props_.y1, props_.y2), std::abs(props_.x2 - props_.x1),
                   std::abs(props_.y2 - props_.y1));
    invalidate();
}

void Line::setBorderColor(OLE_COLOR color) {
    props_.borderColor = color;
    invalidate();
}
void Line::setBorderStyle(std::int16_t style) {
    checkBorderStyle(style);
    props_.borderStyle = style;
    invalidate();
}
void Line::setBorderWidth(std::int16_t width) {
    checkBorderWidth(width);
    // Invalidated on both sides of the change, because paintBounds depends on the width: going
    // from 9 to 1, only the first call covers the edges of the thick line.
    invalidate();
    props_.borderWidth = width;
    invalidate();
}

// The pen is centred on the line, so half its width falls outside the bounds. Width 5 gives a
// reach of 3, turning 10..50 into 7..54. Even a horizontal line of width 1, with height 0, gets an
// area three pixels high.
RECT Line::paintBounds() const {
    const RECT r = pixelRect();
    const int reach = props_.borderWidth / 2 + 1;
    return RECT{r.left - reach, r.top - reach, r.right + reach + 1, r.bottom + reach + 1};
}

void Line::paint(HDC dc) {
    if (props_.borderStyle == vbBSTransparent) return;
    HPEN pen = CreatePen(PS_SOLID, props_.borderWidth, resolveColor(props_.borderColor));
    HPEN old = SelectObject(dc, pen);
    MoveToEx(dc, twipsToPixels(props_.x1), twipsToPixels(props_.y1), nullptr);
    LineTo(dc, twipsToPixels(props_.x2), twipsToPixels(props_.y2));
    SelectObject(dc, old);
    DeleteObject(pen);
}

void Line::resetProperties() {
    Control::resetProperties();
    props_ = Props{};
}

void Line::readProperties(const PropertyBag& properties) {
    Control::readProperties(properties);
    ControlContainer& container = Container();
    // An end missing from the design keeps its current value. The container's scale must be set
    // before its lines are read, since the conversion uses it.
    auto readEnd = [&](const char* name, double& twips, bool vertical) {
        if (!properties.contains(name)) return;
        const double value = properties.ReadProperty(name).toDouble();
        // Design values are twips unless the container has another scale.
        twips = container.ScaleMode() == vbTwips ? value
                : vertical                       ? container.twipsFromY(value)
                                                 : container.twipsFromX(value);
    };
    readEnd("X1", props_.x1, false);
    readEnd("Y1", props_.y1, true);
    readEnd("X2", props_.x2, false);
    readEnd("Y2", props_.y2, true);
    readDesignValue(properties, "BorderColor", props_.borderColor);
    readDesignValue(properties, "BorderStyle", props_.borderStyle);
    readDesignValue(properties, "BorderWidth", props_.borderWidth);
    checkBorderStyle(props_.borderStyle);
    checkBorderWidth(props_.borderWidth);
    // Done last, so that the bounds follow the ends just read and replace whatever the base class
    // put there.
    common_.left = std::min(props_.x1, props_.x2);
    common_.top = std::min(props_.y1, props_.y2);
    common_.width = std::abs(props_.x2 - props_.x1);
    common_.height = std::abs(props_.y2 - props_.y1);
}

void Line::copyPropertiesFrom(const Control& other) {
    Control::copyPropertiesFrom(other);
    // As with Shape, other must really be a Line.
    props_ = static_cast<const Line&>(other).props_;
}

}  // namespace platform::forms
