// The redraw's layers, the drawing primitives and the frame the bodies share (see
// ButtonPainter.h); the looks are in Bodies*.cpp.
#include "buttoncontrol/ButtonPainter.h"

#include <algorithm>
#include <cmath>

#include "buttoncontrol/ColorArithmetic.h"
#include "platform/gdi/Gdi.h"
#include "platform/runtime/VbError.h"

namespace plexor {

// Composes one redraw on the memory context: drawLayers() paints six layers from back to front,
// and the button layer picks a released or pushed body by isPushed() and the Appearance. A body
// gets its state colour, fills the model's colour matrix and draws through band(), the frame
// helpers and the GDI primitives. The primitives count finished steps in step_, which reporting()
// resets before a body and uses to name the step that failed.
std::int32_t roundHalfEven(double value) { return static_cast<std::int32_t>(std::nearbyint(value)); }

std::string failureReportText(const char* procedure, std::int32_t number, const std::string& description,
                              std::int32_t step) {
    return std::string(procedure) + "-" + std::to_string(number) + " - " + description + " - line:" +
           std::to_string(step);
}

// p_, s_ and c_ refer into the model, which must outlive the painter, while W_ and H_ are copies
// and do not follow a later resize.
ButtonPainter::ButtonPainter(HDC memDC, ButtonModel& model, Report report)
    : m_MemDC(memDC),
      m_(model),
      p_(model.props),
      s_(model.state),
      c_(model.m_Colors),
      W_(model.state.m_Width),
      H_(model.state.m_Height),
      report_(std::move(report)) {}

void ButtonPainter::drawLayers() {
    // A layer that fails is abandoned where it failed; the next one runs.
    const auto layer = [](const auto& draw) {
        // An error that gets this far is dropped without a message; the button bodies have already
        // reported theirs through reporting().
        try {
            draw();
        } catch (...) {
        }
    };
    // The background fills the whole area, so it must come first or it would erase the other
    // layers.
    layer([this] { mDraw_Background(); });
    layer([this] { mDraw_Button(); });
    layer([this] { mDraw_Picture(); });
    layer([this] { mDraw_DropDown(); });
    layer([this] { mDraw_Caption(); });
    layer([this] { mDraw_Focus(); });
}

void ButtonPainter::reporting(const char* procedure, const std::function<void()>& body) {
    step_ = 0;
    try {
        body();
    } catch (...) {
        // After two finished primitives step_ is 2, so a failure in the third, or on the way to
        // it, is reported as step 3.
        const platform::VbError error = platform::currentError();
        // The failing step is the one after the last primitive that ran.
        if (report_) report_(failureReportText(procedure, error.number(), error.description(), step_ + 1));
    }
}

// ---- Layers 1 and 2 ---------------------------------------------------------------------------

void ButtonPainter::mDraw_Background() {
    // cornerPixels() later sets the outermost corners back to this same colour, which makes a
    // frame look rounded.
    mGdi_Rectangle(0, 0, W_, H_, 1, c_.TransparentColor, c_.TransparentColor, 0);
}

void ButtonPainter::mDraw_Button() {
    if (p_.m_Appearance == kShaped) return;
    // The XP, Explorer XP and Gradient bodies are not passed this flag.
    const bool border = eventConditionHolds(p_.m_BorderDrawEvent, s_);
    if (isPushed(m_)) mDraw_ButtonPushed(border);
    else mDraw_ButtonNormal(border);
}

std::int32_t ButtonPainter::stateColorNormal() const {
    if (!m_.enabled) return c_.BackColorDisabled;
    if (s_.m_MouseOver) return c_.BackColorOver;
    if (s_.m_HasFocus) return c_.BackColorFocus;
    return c_.BackColor;
}

// mDraw_Button() comes here only when isPushed() holds, so an enabled button drawn through it gets
// BackColorDown even while hovered or focused.
std::int32_t ButtonPainter::stateColorPushed() const {
    if (!m_.enabled) return c_.BackColorDisabled;
    if (s_.m_MouseDown) return c_.BackColorDown;
    if (p_.m_ToggleValue && p_.m_AppearanceMode == kToggleMode) return c_.BackColorDown;
    if (s_.m_MouseOver) return c_.BackColorOver;
    if (s_.m_HasFocus) return c_.BackColorFocus;
    return c_.BackColor;
}

void ButtonPainter::mDraw_ButtonNormal(bool border) {
    reporting("mDraw_ButtonNormal", [&] {
        const std::int32_t state = stateColorNormal();
        switch (p_.m_Appearance) {
            case k3d: normal3d(border, state); break;
            case kFlat: normalFlat(border, state); break;
            case kWindowsXp: normalXp(state); break;
            case kExplorerXp: normalExplorer(state); break;
            case kOffice2003: normalOffice2003(border, state); break;
            case kOffice2007: normalOffice2007(border, state); break;
            case kVistaSunrise: normalSunrise(border, state); break;
            case kVistaSunset: normalSunset(border, state); break;
            case kGradient: normalGradient(state); break;
            default: break;  // Shaped and unknown looks have no body
        }
    });
}

void ButtonPainter::mDraw_ButtonPushed(bool border) {
    reporting("mDraw_ButtonPushed", [&] {
        const std::int32_t state = stateColorPushed();
        switch (p_.m_Appearance) {
            case k3d: pushed3d(border, state); break;
            case kFlat: pushedFlat(border, state); break;
            case kWindowsXp: pushedXp(state); break;
            case kExplorerXp: pushedExplorer(state); break;
            case kOffice2003: pushedOffice2003(border, state); break;
            case kOffice2007: pushedOffice2007(border, state); break;
            case kVistaSunrise: pushedSunrise(border, state); break;
            case kVistaSunset: pushedSunset(border, state); break;
            case kGradient: pushedGradient(state); break;
            default: break;
        }
    });
}

// ---- Shared rules of the bodies ---------------------------------------------------------------

std::int32_t ButtonPainter::M(std::int64_t i) const {
    const ColorMatrix& matrix = m_.m_ColorMatrix;
    // For an empty matrix the upper bound below would be -1, under the lower bound of 0, which
    // std::clamp does not allow.
    if (matrix.empty()) return 0;
    // An index past the entries of a small button's band reads the nearest entry, so that the
    // band draws instead of failing inside the paint.
    const std::int64_t last = static_cast<std::int64_t>(matrix.size()) - 1;
    // With 20 entries, index 22 reads entry 19 and index -1 reads entry 0.
    return matrix[static_cast<std::size_t>(std::clamp<std::int64_t>(i, 0, last))];
}

void ButtonPainter::band(double k, std::int32_t divisor, std::int32_t first, std::int32_t last, std::int32_t x1,
                         std::int32_t x2, const std::function<std::int32_t(std::int32_t)>& row,
                         const std::function<double(double, std::int32_t)>& index) {
    // A divisor of 0 (a button too small for the band) draws the band empty.
    if (divisor == 0) return;
    // Keeping the step in double could push a product close to a half to its other side and change
    // the entry a row reads.
    const float step = static_cast<float>(k / static_cast<double>(divisor));
    for (std::int32_t t = first; t <= last; ++t) {
        const std::int32_t y = row(t);
        // A row covers x1 to x2 - 1, as LineTo leaves out the end point. With a step of 1.5, t = 1
        // gives 1.5 and reads entry 2, while t = 3 gives 4.5 and reads entry 4.
        mGdi_Line(x1, y, x2, y, 1, M(roundHalfEven(index(static_cast<double>(step), t))));
    }
}

// Cuts each corner by giving the outermost pixel TransparentColor and its diagonal inner neighbour
// the given colour. The sides are separate because pushedXp() sets its right corners later.
void ButtonPainter::cornerPixels(std::int32_t inner, bool left, bool right) {
    if (left) {
        setPixel(1, 1, inner);
        setPixel(1, H_ - 2, inner);
    }
    if (right) {
        setPixel(W_ - 2, 1, inner);
        setPixel(W_ - 2, H_ - 2, inner);
    }
    if (left) {
        setPixel(0, 0, c_.TransparentColor);
        setPixel(0, H_ - 1, c_.TransparentColor);
    }
    if (right) {
        setPixel(W_ - 1, 0, c_.TransparentColor);
        setPixel(W_ - 1, H_ - 1, c_.TransparentColor);
    }
}

void ButtonPainter::roundedFrame(std::int32_t color) {
    // The frame comes first, since it would paint over the outermost corner pixels.
    mGdi_FrameRect(0, 0, W_, H_, color);
    cornerPixels(color, true, true);
}

// ---- Primitives -------------------------------------------------------------------------------

void ButtonPainter::mGdi_Line(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2,
                              std::int16_t penWidth, std::int32_t color) {
    HPEN pen = CreatePen(PS_SOLID, penWidth, asColorRef(color));
    HPEN previous = SelectObject(m_MemDC, pen);
    MoveToEx(m_MemDC, x1, y1, nullptr);
    LineTo(m_MemDC, x2, y2);
    // The old pen goes back before the delete, because GDI does not delete a pen that is still
    // selected into a context.
    SelectObject(m_MemDC, previous);
    DeleteObject(pen);
    ++step_;
}

void ButtonPainter::mGdi_Rectangle(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2,
                                   std::int16_t penWidth, std::int32_t penColor, std::int32_t fillColor,
                                   std::int16_t roundness) {
    // PS_INSIDEFRAME keeps a pen wider than one pixel within the rectangle instead of centring it
    // on the edge.
    HPEN pen = CreatePen(PS_INSIDEFRAME, penWidth, asColorRef(penColor));
    HBRUSH brush = CreateSolidBrush(asColorRef(fillColor));
    HPEN previousPen = SelectObject(m_MemDC, pen);
    HBRUSH previousBrush = SelectObject(m_MemDC, brush);
    if (roundness == 0) Rectangle(m_MemDC, x1, y1, x2, y2);
    else RoundRect(m_MemDC, x1, y1, x2, y2, roundness, roundness);
    SelectObject(m_MemDC, previousPen);
    SelectObject(m_MemDC, previousBrush);
    DeleteObject(brush);
    DeleteObject(pen);
    ++step_;
}

void ButtonPainter::mGdi_FrameRect(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2,
                                   std::int32_t color) {
    HBRUSH brush = CreateSolidBrush(asColorRef(color));
    const RECT rect{x1, y1, x2, y2};
    // Paints only a one-pixel edge, so a band drawn earlier stays visible inside it.
    FrameRect(m_MemDC, &rect, brush);
    DeleteObject(brush);
    ++step_;
}

void ButtonPainter::setPixel(std::int32_t x, std::int32_t y, std::int32_t color) {
    SetPixelV(m_MemDC, x, y, asColorRef(color));
    ++step_;
}

void ButtonPainter::mColor_MatrixInit(std::int32_t color, std::int32_t kind) {
    try {
        // ToggleValue counts here in any mode, while isPushed() also asks for Toggle Mode.
        const MatrixConditions conditions{m_.m_ThemeIndex, s_.m_MouseDown || p_.m_ToggleValue, p_.m_GradientType};
        fillColorMatrix(m_.m_ColorMatrix, color, kind, conditions);
    } catch (...) {
        // The error ends here and does not reach reporting(), so the calling body carries on; the
        // step is given as 1.
        const platform::VbError error = platform::currentError();
        if (report_) report_(failureReportText("mColor_MatrixInit", error.number(), error.description(), 1));
    }
}

}  // namespace plexor
