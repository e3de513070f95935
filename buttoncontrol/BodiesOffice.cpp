// The bodies of the Office 2003 and Office 2007 looks: a full-height gradient at rest, a strip
// with an inner framed gradient when hovered or pressed (Office 2003; flat framed rectangles in
// the Royal theme), and a full-width gradient with highlight rows and a rounded or open frame
// (Office 2007). Part of ButtonPainter.
#include "buttoncontrol/ButtonPainter.h"
#include "buttoncontrol/ColorArithmetic.h"

namespace plexor {

namespace {

// Each gradient in this file counts its entries upwards with this. The reversed ones in
// pushedOffice2003 flip the row function instead.
double rising(double step, std::int32_t y) { return step * y; }

}  // namespace

// ---- Office 2003 ------------------------------------------------------------------------------

void ButtonPainter::office2003Strip(bool border) {
    // The second argument goes with the first one of band: 1 with 24, 2 with 19, 3 with 17, and 4,
    // 5 or 6 with 30. Change them together.
    mColor_MatrixInit(c_.BackColor, 1);
    // Only the two top and two bottom rows are painted; the caller fills the middle. This leaves
    // the BackColor ramp loaded, so callers must run mColor_MatrixInit again before their own
    // band.
    mGdi_Line(0, 0, W_, 0, 1, M(0));
    mGdi_Line(0, 1, W_, 1, 1, M(1));
    mGdi_Line(0, H_ - 2, W_, H_ - 2, 1, M(23));
    mGdi_Line(0, H_ - 1, W_, H_ - 1, 1, M(24));
    if (border) {
        mGdi_Line(0, 1, 0, H_ - 1, 1, M(0));
        mGdi_Line(W_ - 1, 1, W_ - 1, H_ - 1, 1, M(24));
    }
}

void ButtonPainter::normalOffice2003(bool border, std::int32_t state) {
    const std::int32_t BW = p_.m_BorderWidth, DDW = p_.m_DropDownWidth;
    const auto pen = static_cast<std::int16_t>(BW);
    // The Royal theme turns flat on hover or focus, but at rest it falls through to the gradient
    // below. Past this branch, a hovered button is therefore never Royal.
    if (m_.m_ThemeIndex == kThemeRoyal && (s_.m_MouseOver || s_.m_HasFocus)) {
        mGdi_Rectangle(0, 0, W_, H_, pen, c_.BorderColor, state, 0);
        if (p_.m_AppearanceMode == kDropDownMode && border) mGdi_Line(W_ - DDW, 0, W_ - DDW, H_, pen, c_.BorderColor);
        return;
    }
    if (!s_.m_MouseOver) {
        mColor_MatrixInit(state, 1);
        band(24, H_ - 1, 0, H_ - 1, 0, W_, [](std::int32_t y) { return y; }, rising);
        if (!border) return;
        // With a border, the side columns replace the gradient by one entry each, the first at the
        // left and the last at the right.
        mGdi_Line(0, 1, 0, H_ - 1, 1, M(0));
        mGdi_Line(W_ - 1, 1, W_ - 1, H_ - 1, 1, M(24));
        return;
    }
    office2003Strip(border);
    mColor_MatrixInit(c_.BackColorOver, 2);
    // Starts at row 2, below the strip's two rows. The frame comes afterwards because its top side
    // lies on that same row.
    band(19, H_ - 4, 0, H_ - 6, 2, W_ - 2, [](std::int32_t y) { return y + 2; }, rising);
    mGdi_FrameRect(1, 2, W_ - 1, H_ - 2, c_.BorderColor);
    if (p_.m_AppearanceMode == kDropDownMode) mGdi_Line(W_ - DDW, 2, W_ - DDW, H_ - 2, pen, c_.BorderColor);
}

void ButtonPainter::pushedOffice2003(bool border, std::int32_t state) {
    const std::int32_t BW = p_.m_BorderWidth, DDW = p_.m_DropDownWidth;
    const auto pen = static_cast<std::int16_t>(BW);
    if (m_.m_ThemeIndex == kThemeRoyal) {
        if (s_.m_DropDownHit) {
            // The whole button gets the hover colour first, then the zone is painted over it in
            // the pressed colour.
            mGdi_Rectangle(0, 0, W_, H_, pen, c_.BorderColor, c_.BackColorOver, 0);
            mGdi_Rectangle(W_ - DDW, 0, W_, H_, pen, c_.BorderColor, state, 0);
            return;
        }
        // A toggle that is on uses the state colour passed in; other presses use BackColorDown.
        const bool toggledOn = p_.m_AppearanceMode == kToggleMode && p_.m_ToggleValue;
        mGdi_Rectangle(0, 0, W_, H_, pen, c_.BorderColor, toggledOn ? state : c_.BackColorDown, 0);
        if (p_.m_AppearanceMode == kDropDownMode && border) mGdi_Line(W_ - DDW, 0, W_ - DDW, H_, pen, c_.BorderColor);
        return;
    }
    // Derives the pressed colour from the hover colour by lowering the second and third
    // components: 200, 200, 200 becomes 200, 169, 136.
    const std::int32_t pressedBase = mColor_Offset(c_.BackColorOver, 0, -31, -64);
    office2003Strip(border);
    if (s_.m_DropDownHit) {
        mColor_MatrixInit(c_.BackColorOver, 2);
        // The hover gradient runs across the full width, and the zone then covers its right end.
        band(19, H_ - 4, 0, H_ - 6, 2, W_ - 2, [](std::int32_t y) { return y + 2; }, rising);
        mGdi_FrameRect(1, 2, W_ - 1, H_ - 2, c_.BorderColor);
        mColor_MatrixInit(pressedBase, 2);
        // Rows count upwards, so entry 0 lands at the bottom. The frame is already drawn here, so
        // the rows must stay inside it: with H_ 24 its sides are on rows 2 and 21, and this band
        // starts at row 20.
        band(19, H_ - 6, 0, H_ - 7, W_ - DDW, W_ - 2, [this](std::int32_t y) { return H_ - 4 - y; }, rising);
        mGdi_Line(W_ - DDW, 2, W_ - DDW, H_ - 2, pen, c_.BorderColor);
        return;
    }
    mColor_MatrixInit(pressedBase, 2);
    // Starts one row lower than the zone's band above, on the frame's own bottom row, which works
    // because the frame is drawn after it.
    band(19, H_ - 4, 0, H_ - 6, 2, W_ - 2, [this](std::int32_t y) { return H_ - 3 - y; }, rising);
    mGdi_FrameRect(1, 2, W_ - 1, H_ - 2, c_.BorderColor);
    if (p_.m_AppearanceMode == kDropDownMode) mGdi_Line(W_ - DDW, 2, W_ - DDW, H_ - 2, pen, c_.BorderColor);
}

// ---- Office 2007 ------------------------------------------------------------------------------

void ButtonPainter::normalOffice2007(bool border, std::int32_t state) {
    const std::int32_t BW = p_.m_BorderWidth, DDW = p_.m_DropDownWidth;
    const bool hovered = s_.m_MouseOver;
    if (!hovered) {
        mColor_MatrixInit(state, 3);
        // Starts at row 2, as row 1 is left to the highlight, which is entry 0 raised by 10 in
        // each component.
        band(17, H_ - 3, 0, H_ - 3, 0, W_, [](std::int32_t y) { return y + 2; }, rising);
        mGdi_Line(0, 1, W_, 1, 1, mColor_Offset(M(0), 10, 10, 10));
        mGdi_Line(0, H_ - 2, W_, H_ - 2, 1, mColor_Offset(M(17), 10, 10, 10));
    } else {
        mColor_MatrixInit(c_.BackColorOver, 4);
        band(30, H_ - 3, 0, H_ - 3, 0, W_, [](std::int32_t y) { return y + 1; }, rising);
        mGdi_Line(0, 1, W_, 1, 1, mColor_Offset(M(0), 10, 10, 10));
        mGdi_Line(0, H_ - 2, W_, H_ - 2, 1, M(8));
    }
    if (border) {
        mGdi_FrameRect(0, 0, W_, H_, c_.BorderColor);
        // M(11) and M(30) belong to the hover ramp. At rest a shorter ramp is loaded, whose band
        // stops at 17, so those colours come from BackColor instead.
        mGdi_Line(1, 2, 1, H_ - 2, 1, hovered ? M(11) : mColor_Offset(c_.BackColor, 20, 20, 20));
        mGdi_Line(W_ - 2, 2, W_ - 2, H_ - 2, 1, hovered ? M(30) : mColor_Offset(c_.BackColor, 4, 4, 4));
        cornerPixels(c_.BorderColor, true, true);
    } else {
        // Without a border only the top and bottom lines remain. The side columns are tinted from
        // the body's base colour, the left one more strongly than the right.
        const std::int32_t side = hovered ? c_.BackColorOver : c_.BackColor;
        mGdi_Line(0, 0, W_, 0, 1, c_.BorderColor);
        mGdi_Line(0, H_ - 1, W_, H_ - 1, 1, c_.BorderColor);
        mGdi_Line(0, 2, 0, H_ - 2, 1, mColor_Offset(side, 20, 20, 20));
        mGdi_Line(W_ - 1, 2, W_ - 1, H_ - 2, 1, mColor_Offset(side, 4, 4, 4));
    }
    // The divider shows only on hover, and M(13) relies on the hover ramp still being loaded.
    if (hovered && p_.m_AppearanceMode == kDropDownMode)
        mGdi_Line(W_ - DDW, 1, W_ - DDW, H_ - 2, static_cast<std::int16_t>(BW), mColor_Offset(M(13), -10, -10, -10));
}

void ButtonPainter::pushedOffice2007(bool border, std::int32_t state) {
    (void)state;  // the pressed Office 2007 body takes its colours from the cache
    const std::int32_t BW = p_.m_BorderWidth, DDW = p_.m_DropDownWidth;
    const auto pen = static_cast<std::int16_t>(BW);
    // The pressed outline is the pressed colour with its first component lowered most: 200, 150,
    // 100 becomes 120, 120, 90.
    const std::int32_t frame = mColor_Offset(c_.BackColorDown, -80, -30, -10);
    if (s_.m_DropDownHit) {
        // The main part keeps the hover look. Everything that reads this ramp, down to M(11) in
        // the border branch, must be drawn before the pressed ramp replaces it below.
        mColor_MatrixInit(c_.BackColorOver, 4);
        band(30, H_ - 3, 0, H_ - 3, 0, W_ - DDW, [](std::int32_t y) { return y + 1; }, rising);
        mGdi_Line(0, 1, W_ - DDW, 1, 1, mColor_Offset(M(0), 10, 10, 10));
        mGdi_Line(0, H_ - 2, W_ - DDW, H_ - 2, 1, M(8));
        if (border) {
            mGdi_FrameRect(0, 0, W_, H_, c_.BorderColor);
            mGdi_Line(1, 2, 1, H_ - 2, 1, M(11));
            mGdi_Line(W_ - 2, 2, W_ - 2, H_ - 2, 1, frame);
            cornerPixels(c_.BorderColor, true, true);
        } else {
            mGdi_Line(0, 0, W_ - DDW, 0, 1, c_.BorderColor);
            mGdi_Line(0, H_ - 1, W_ - DDW, H_ - 1, 1, c_.BorderColor);
            mGdi_Line(0, 2, 0, H_ - 2, 1, mColor_Offset(c_.BackColorOver, 20, 20, 20));
            mGdi_Line(W_ - 1, 2, W_ - 1, H_ - 2, 1, mColor_Offset(c_.BackColorOver, 4, 4, 4));
        }
        mColor_MatrixInit(c_.BackColorDown, 6);
        band(30, H_ - 3, 0, H_ - 3, W_ - DDW, W_ - 2, [](std::int32_t y) { return y + 1; }, rising);
        // The zone's top row is entry 0 lowered by 20, a shadow where the hover look has a
        // highlight.
        mGdi_Line(W_ - DDW, 1, W_ - 1, 1, 1, mColor_Offset(M(0), -20, -20, -20));
        mGdi_Line(W_ - DDW, H_ - 2, W_ - 1, H_ - 2, 1, M(21));
        // Drawn last, as it lies on the first column of the zone's gradient.
        mGdi_Line(W_ - DDW, 1, W_ - DDW, H_ - 1, pen, frame);
        return;
    }
    // A toggle that is on and hovered gets a raised base colour, 100, 100, 100 becoming 103, 131,
    // 104. Both ramps must offer entries 0 to 30, since the code below serves either.
    if (p_.m_AppearanceMode == kToggleMode && p_.m_ToggleValue && s_.m_MouseOver)
        mColor_MatrixInit(mColor_Offset(c_.BackColorDown, 3, 31, 4), 5);
    else mColor_MatrixInit(c_.BackColorDown, 6);
    // Row 1 is left free for the shadow line that both branches below draw from M(0).
    band(30, H_ - 4, 0, H_ - 4, 0, W_ - 1, [](std::int32_t y) { return y + 2; }, rising);
    if (border) {
        mGdi_Line(2, 1, W_ - 2, 1, 1, mColor_Offset(M(0), -20, -20, -20));
        mGdi_Line(2, H_ - 2, W_ - 2, H_ - 2, 1, M(21));
        mGdi_FrameRect(0, 0, W_, H_, c_.BorderColor);
        // Repaints the top and bottom of the frame just drawn, so BorderColor survives at the
        // sides and by the corners. The corner pixels follow last for the same reason.
        mGdi_Line(2, 0, W_ - 2, 0, 1, frame);
        mGdi_Line(2, H_ - 1, W_ - 1, H_ - 1, 1, frame);
        cornerPixels(c_.BorderColor, true, true);
    } else {
        mGdi_Line(0, 1, W_ - 1, 1, 1, mColor_Offset(M(0), -20, -20, -20));
        mGdi_Line(0, H_ - 2, W_ - 1, H_ - 2, 1, M(21));
        mGdi_Line(0, 0, W_, 0, 1, frame);
        mGdi_Line(0, H_ - 1, W_, H_ - 1, 1, frame);
        mGdi_Line(W_ - 1, 1, W_ - 1, H_ - 1, 1, mColor_Offset(frame, 50, 50, 50));
    }
    if (p_.m_AppearanceMode == kDropDownMode) mGdi_Line(W_ - DDW, 1, W_ - DDW, H_ - 1, pen, frame);
}

}  // namespace plexor
