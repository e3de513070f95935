// The bodies of the Vista Sunrise and Vista Sunset looks: a gradient inset by two pixels with
// light inner lines and a rounded frame (Sunrise), and a full-width gradient with a full frame
// or only top and bottom lines (Sunset). Part of ButtonPainter.
#include "buttoncontrol/ButtonPainter.h"
#include "buttoncontrol/ColorArithmetic.h"

namespace plexor {

namespace {

// Draws the pressed and released faces of the two looks. Each face fills the shared colour matrix
// with mColor_MatrixInit(), lays the gradient with band(), and then draws frame, inner lines and
// separator over it. M() and band() read the latest fill, so a face in two colours must draw its
// first part before it fills for the second.
constexpr std::int32_t kFocusRing = RGB(72, 216, 251);
constexpr std::int32_t kInnerTop = RGB(252, 252, 252);
constexpr std::int32_t kInnerBottom = RGB(243, 243, 243);
constexpr std::int32_t kInnerSide = RGB(246, 246, 246);

double rising(double step, std::int32_t y) { return step * y; }
std::int32_t sunriseRow(std::int32_t y) { return y + 2; }
std::int32_t sunsetRow(std::int32_t y) { return y + 1; }

}  // namespace

// ---- Vista Sunrise ----------------------------------------------------------------------------

void ButtonPainter::sunriseFrame(std::int32_t frameColor) { roundedFrame(frameColor); }

// LineTo leaves out the end point, so these lines stop at W_ - 3 and H_ - 3 and spare the pixel at
// (1, 1) and its three counterparts, which belong to the frame's corners.
void ButtonPainter::sunriseLightLines() {
    mGdi_Line(2, 1, W_ - 2, 1, 1, kInnerTop);
    mGdi_Line(2, H_ - 2, W_ - 2, H_ - 2, 1, kInnerBottom);
    mGdi_Line(W_ - 2, 2, W_ - 2, H_ - 2, 1, kInnerSide);
    mGdi_Line(1, 2, 1, H_ - 2, 1, kInnerSide);
}

// With W_ 100, a DropDownWidth of 16 and a BorderWidth of 1 the two lines stand side by side at x
// = 84 and x = 85.
void ButtonPainter::sunriseSeparator(std::int32_t frameColor, std::int32_t lightColor) {
    if (p_.m_AppearanceMode != kDropDownMode) return;
    const std::int32_t BW = p_.m_BorderWidth, DDW = p_.m_DropDownWidth;
    const auto pen = static_cast<std::int16_t>(BW);
    mGdi_Line(W_ - DDW, BW, W_ - DDW, H_ - BW, pen, frameColor);
    mGdi_Line(W_ - DDW + BW, BW, W_ - DDW + BW, H_ - BW, pen, lightColor);
}

void ButtonPainter::normalSunrise(bool border, std::int32_t state) {
    const bool hovered = s_.m_MouseOver;
    mColor_MatrixInit(state, hovered ? 9 : 8);
    // With H_ 23 the step is 16 / 20 = 0.8, and rows 2 to 22 run from entry 0 to entry 16. Row 22
    // is also the frame's, so the frame must come later.
    band(16, H_ - 3, 0, H_ - 3, 2, W_ - 2, sunriseRow, rising);
    if (!border) return;
    if (hovered) {
        const std::int32_t frame = mColor_Offset(state, -130, -103, -76);
        sunriseFrame(frame);
        sunriseLightLines();
        sunriseSeparator(frame, M(7));
        return;
    }
    std::int32_t frame = c_.BorderColor;
    if (s_.m_HasFocus) {
        // The ring replaces the light lines and passes through the inner corner pixels, so
        // sunriseFrame() has to follow it to recolour them.
        mGdi_FrameRect(1, 1, W_ - 1, H_ - 1, kFocusRing);
        frame = mColor_Offset(c_.BackColorOver, -130, -103, -76);
    } else {
        sunriseLightLines();
    }
    sunriseFrame(frame);
    sunriseSeparator(frame, M(7));
}

void ButtonPainter::pushedSunrise(bool border, std::int32_t state) {
    const std::int32_t DDW = p_.m_DropDownWidth;
    if (s_.m_DropDownHit) {
        mColor_MatrixInit(c_.BackColorOver, 9);
        band(16, H_ - 3, 0, H_ - 3, 2, W_ - DDW - 1, sunriseRow, rising);
        // This fill replaces the hover colours, so the main part must already be drawn; M(15)
        // below reads the BackColorDown entries.
        mColor_MatrixInit(c_.BackColorDown, 10);
        band(15, H_ - 2, 0, H_ - 2, W_ - DDW, W_ - 1, sunriseRow, rising);
        if (!border) return;
        const std::int32_t frame = mColor_Offset(state, -130, -103, -76);
        sunriseFrame(frame);
        mGdi_Line(2, 1, W_ - 2 - DDW, 1, 1, kInnerTop);
        mGdi_Line(W_ - DDW + 1, 1, W_ - 2, 1, 1, mColor_Offset(c_.BackColorDown, 6, -33, -53));
        mGdi_Line(2, H_ - 2, W_ - 2 - DDW, H_ - 2, 1, kInnerBottom);
        mGdi_Line(W_ - 2, 2, W_ - 2, H_ - 2, 1, mColor_Offset(c_.BackColorDown, 2, -23, -36));
        mGdi_Line(1, 2, 1, H_ - 2, 1, kInnerSide);
        sunriseSeparator(frame, M(15));
        return;
    }
    // For an enabled toggled button state is BackColorDown, so under the cursor only the gradient
    // turns to BackColorOver; the frame and edge lines still derive from the pressed colour.
    if (p_.m_AppearanceMode == kToggleMode && p_.m_ToggleValue && s_.m_MouseOver) mColor_MatrixInit(c_.BackColorOver, 9);
    else mColor_MatrixInit(state, 10);
    band(15, H_ - 2, 0, H_ - 2, 2, W_ - 2, sunriseRow, rising);
    if (!border) return;
    const std::int32_t frame = mColor_Offset(state, -108, -111, -100);
    sunriseFrame(frame);
    mGdi_Line(2, 1, W_ - 2, 1, 1, mColor_Offset(state, 6, -33, -53));
    mGdi_Line(W_ - 2, 2, W_ - 2, H_ - 2, 1, mColor_Offset(state, 2, -23, -36));
    mGdi_Line(1, 2, 1, H_ - 2, 1, mColor_Offset(state, 2, -23, -36));
    sunriseSeparator(frame, M(15));
}

// ---- Vista Sunset -----------------------------------------------------------------------------

void ButtonPainter::normalSunset(bool border, std::int32_t state) {
    const bool hovered = s_.m_MouseOver;
    if (hovered) mColor_MatrixInit(c_.BackColorOver, 4);
    else mColor_MatrixInit(state, 7);
    // With H_ 22 the step is 1.5: row 1 reads entry 0, row 2 entry 2 (1.5 rounded to even) and row
    // 21 entry 30. Row 0 is left to the border or top line.
    band(30, H_ - 2, 0, H_ - 2, 0, W_, sunsetRow, rising);
    if (border) {
        mGdi_FrameRect(0, 0, W_, H_, c_.BorderColor);
    } else {
        mGdi_Line(0, 0, W_, 0, 1, c_.BorderColor);
        mGdi_Line(0, H_ - 1, W_, H_ - 1, 1, c_.BorderColor);
    }
    if (hovered && p_.m_AppearanceMode == kDropDownMode)
        mGdi_Line(W_ - p_.m_DropDownWidth, 1, W_ - p_.m_DropDownWidth, H_ - 2, static_cast<std::int16_t>(p_.m_BorderWidth),
                  c_.BorderColor);
}

void ButtonPainter::pushedSunset(bool border, std::int32_t state) {
    (void)state;  // the pressed Sunset body starts from BackColorOver or BackColorDown only
    const std::int32_t DDW = p_.m_DropDownWidth;
    const auto pen = static_cast<std::int16_t>(p_.m_BorderWidth);
    const auto sunsetBorder = [&] {
        if (border) {
            mGdi_FrameRect(0, 0, W_, H_, c_.BorderColor);
        } else {
            mGdi_Line(0, 0, W_, 0, 1, c_.BorderColor);
            mGdi_Line(0, H_ - 1, W_, H_ - 1, 1, c_.BorderColor);
        }
    };
    if (s_.m_DropDownHit) {
        mColor_MatrixInit(c_.BackColorOver, 4);
        band(30, H_ - 2, 0, H_ - 2, 0, W_ - DDW - 1, sunsetRow, rising);
        sunsetBorder();
        mColor_MatrixInit(c_.BackColorDown, 6);
        band(30, H_ - 2, 0, H_ - 2, W_ - DDW, W_ - 1, sunsetRow, rising);
        mGdi_Line(W_ - DDW, 1, W_ - DDW, H_ - 2, pen, c_.BorderColor);
        return;
    }
    // A toggled button away from the cursor gets kind 5 from an offset BackColorDown; the other
    // pushed states get kind 6 from BackColorDown itself.
    if (p_.m_AppearanceMode == kToggleMode && p_.m_ToggleValue && !s_.m_MouseOver)
        mColor_MatrixInit(mColor_Offset(c_.BackColorDown, 3, 31, 4), 5);
    else mColor_MatrixInit(c_.BackColorDown, 6);
    band(30, H_ - 2, 0, H_ - 2, 0, W_, sunsetRow, rising);
    sunsetBorder();
    if (p_.m_AppearanceMode == kDropDownMode) mGdi_Line(W_ - DDW, 1, W_ - DDW, H_ - 2, pen, c_.BorderColor);
}

}  // namespace plexor
