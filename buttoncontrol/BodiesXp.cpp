// The bodies of the Windows XP and Explorer XP looks: the XP push button (a kind 0 gradient in
// a rounded frame, with a variant per colour theme) and the XP toolbar button (flat at rest,
// the gradient while hovered, a darkened face when pressed). Both always draw their border.
// Part of ButtonPainter.
#include "buttoncontrol/ButtonPainter.h"
#include "buttoncontrol/ColorArithmetic.h"

namespace plexor {

namespace {

// Draws the faces of the two XP looks, with kind 0 of the colour matrix behind the gradients and
// flat rectangles for the other faces. Later calls paint over earlier ones, so a body goes from
// band or rectangle to frame, corners, inner lines and separator. M() reads the latest fill, which
// is why a flat face that takes entries for its edges fills the matrix too. A press in the
// drop-down zone has its own branch, with a gradient main part and a flat zone.
double rising(double step, std::int32_t y) { return step * y; }
std::int32_t sameRow(std::int32_t y) { return y; }

}  // namespace

// The mode is not tested here; that is left to the callers. With a BorderWidth of 0 both lines
// fall on the same column, one pixel wide, and the second covers the first.
void ButtonPainter::xpSeparator(std::int32_t secondColor) {
    const std::int32_t BW = p_.m_BorderWidth, DDW = p_.m_DropDownWidth;
    const auto pen = static_cast<std::int16_t>(BW);
    mGdi_Line(W_ - DDW, BW, W_ - DDW, H_ - BW, pen, c_.BorderColor);
    mGdi_Line(W_ - DDW + BW, BW, W_ - DDW + BW, H_ - BW, pen, secondColor);
}

// ---- Windows XP -------------------------------------------------------------------------------

void ButtonPainter::normalXp(std::int32_t state) {
    mColor_MatrixInit(state, 0);
    // With H_ 21 the step is 1, so rows 1 to 17 read entries 1 to 17, and the three lines below
    // carry on with entries 17 to 19 on rows 17 to 19.
    band(16, H_ - 5, 1, H_ - 4, 2, W_ - 1, sameRow, rising);
    roundedFrame(c_.BorderColor);
    mGdi_Line(1, H_ - 4, W_ - 1, H_ - 4, 1, M(17));
    mGdi_Line(1, H_ - 3, W_ - 1, H_ - 3, 1, M(18));
    // Shorter than the two lines above by a pixel at each end, which keeps the frame's inner
    // corner pixels on this row.
    mGdi_Line(2, H_ - 2, W_ - 2, H_ - 2, 1, M(19));
    switch (m_.m_ThemeIndex) {
        case kThemeSilver: mGdi_Line(W_ - 2, 2, W_ - 2, H_ - 2, 1, state); break;
        case kThemeRoyal:
            mGdi_Line(2, 1, W_ - 2, 1, 1, M(0));
            mGdi_Line(W_ - 2, 2, W_ - 2, H_ - 2, 1, M(0));
            break;
        default:
            mGdi_Line(W_ - 2, 2, W_ - 2, H_ - 2, 1, M(16));
            mGdi_Line(W_ - 3, 1, W_ - 3, H_ - 3, 1, M(15));
            break;
    }
    mGdi_Line(1, 2, 1, H_ - 2, 1, state);
    if (p_.m_AppearanceMode == kDropDownMode) xpSeparator(state);
}

void ButtonPainter::pushedXp(std::int32_t state) {
    if (s_.m_DropDownHit) {
        // The main part keeps the hovered look of the drawing before the press: kind 0 from
        // BackColorOver in its released variant. Filled here rather than read from whatever an
        // earlier drawing left in the matrix.
        const MatrixConditions hovered{m_.m_ThemeIndex, p_.m_ToggleValue, p_.m_GradientType};
        // mColor_MatrixInit() would also count m_MouseDown as pushed. This direct call has no
        // handler of its own, so a failure ends the body and is reported by reporting().
        fillColorMatrix(m_.m_ColorMatrix, c_.BackColorOver, 0, hovered);
        band(16, H_ - 5, 1, H_ - 4, 2, W_ - p_.m_DropDownWidth, sameRow, rising);
        const std::int32_t DDW = p_.m_DropDownWidth, BW = p_.m_BorderWidth;
        mGdi_FrameRect(0, 0, W_, H_, c_.BorderColor);
        // The right corners wait until the zone's rectangle is drawn, which could otherwise paint
        // over the inner ones.
        cornerPixels(c_.BorderColor, true, false);
        mGdi_Line(1, H_ - 4, W_ - 1, H_ - 4, 1, M(17));
        mGdi_Line(1, H_ - 3, W_ - 1, H_ - 3, 1, M(18));
        mGdi_Line(2, H_ - 2, W_ - 2, H_ - 2, 1, M(19));
        mGdi_Line(1, 2, 1, H_ - 2, 1, state);
        mGdi_Rectangle(W_ - DDW, BW, W_, H_ - BW, 1, c_.BorderColor, M(18), 0);
        setPixel(W_ - 2, 1, c_.BorderColor);
        setPixel(W_ - 2, H_ - 2, c_.BorderColor);
        setPixel(W_ - 1, 0, c_.TransparentColor);
        setPixel(W_ - 1, H_ - 1, c_.TransparentColor);
        mGdi_Line(W_ - DDW, 1, W_ - 2, 1, 1, M(19));
        mGdi_Line(W_ - DDW, 2, W_ - DDW, H_ - 2, 1, M(19));
        mGdi_Line(W_ - DDW, H_ - 3, W_ - 1, H_ - 3, 1, M(13));
        mGdi_Line(W_ - DDW, H_ - 2, W_ - 2, H_ - 2, 1, M(9));
        xpSeparator(M(1));
        return;
    }
    if (m_.m_ThemeIndex == kThemeSilver || m_.m_ThemeIndex == kThemeRoyal) {
        mColor_MatrixInit(state, 0);
        // Rows 1 and 2 take entries 0 and 1 below, so the band starts at row 3. With H_ 19 the
        // step is 1: row 3 reads entry 2 + 2 = 4 and row 17 entry 18.
        band(17, H_ - 2, 3, H_ - 2, 2, W_ - 2, sameRow, [](double step, std::int32_t y) { return step * (y - 1) + 2; });
        mGdi_Line(2, 1, W_ - 2, 1, 1, M(0));
        mGdi_Line(2, 2, W_ - 2, 2, 1, M(1));
        mGdi_FrameRect(0, 0, W_, H_, c_.BorderColor);
        setPixel(1, 1, c_.BorderColor);
        setPixel(1, H_ - 2, c_.BorderColor);
        setPixel(W_ - 2, 1, c_.BorderColor);
        setPixel(W_ - 2, H_ - 2, c_.BorderColor);
        setPixel(2, 2, state);
        setPixel(2, H_ - 3, state);
        setPixel(0, 0, c_.TransparentColor);
        setPixel(0, H_ - 1, c_.TransparentColor);
        setPixel(W_ - 1, 0, c_.TransparentColor);
        setPixel(W_ - 1, H_ - 1, c_.TransparentColor);
        if (p_.m_AppearanceMode == kDropDownMode) xpSeparator(state);
        return;
    }
    // The face is flat; the fill serves the M() reads of the edge lines. Entries 19 and 18, at the
    // bottom of the released face, now lie along the top.
    mColor_MatrixInit(state, 0);
    mGdi_Rectangle(0, 0, W_, H_, 1, c_.BorderColor, state, 0);
    cornerPixels(c_.BorderColor, true, true);
    mGdi_Line(2, 1, W_ - 2, 1, 1, M(19));
    mGdi_Line(2, 2, W_ - 2, 2, 1, M(18));
    mGdi_Line(2, 2, 2, H_ - 2, 1, M(18));
    mGdi_Line(2, H_ - 3, W_ - 1, H_ - 3, 1, M(13));
    mGdi_Line(2, H_ - 2, W_ - 2, H_ - 2, 1, M(9));
    if (p_.m_AppearanceMode == kDropDownMode) xpSeparator(M(9));
}

// ---- Explorer XP ------------------------------------------------------------------------------

void ButtonPainter::normalExplorer(std::int32_t state) {
    if (!s_.m_MouseOver) {
        // At rest the toolbar button is flat in BackColor, whatever the state colour says.
        mGdi_Rectangle(0, 0, W_, H_, 1, c_.BackColor, c_.BackColor, 0);
        return;
    }
    mColor_MatrixInit(state, 0);
    band(14, H_ - 5, 1, H_ - 4, 2, W_ - 1, sameRow, rising);
    roundedFrame(c_.BorderColor);
    mGdi_Line(1, H_ - 4, W_ - 1, H_ - 4, 1, M(15));
    mGdi_Line(1, H_ - 3, W_ - 1, H_ - 3, 1, M(16));
    mGdi_Line(2, H_ - 2, W_ - 2, H_ - 2, 1, M(17));
    mGdi_Line(W_ - 2, 2, W_ - 2, H_ - 2, 1, M(16));
    mGdi_Line(W_ - 3, 1, W_ - 3, H_ - 3, 1, M(15));
    mGdi_Line(1, 2, 1, H_ - 2, 1, state);
    if (p_.m_AppearanceMode == kDropDownMode) xpSeparator(state);
}

void ButtonPainter::pushedExplorer(std::int32_t state) {
    const std::int32_t DDW = p_.m_DropDownWidth;
    const std::int32_t topLeft = mColor_Offset(state, -41, -47, -58);
    const std::int32_t bottom = mColor_Offset(state, -12, -12, -17);
    if (s_.m_DropDownHit) {
        mColor_MatrixInit(state, 0);
        // The band runs two columns into the zone: with W_ 100 and a DropDownWidth of 16 it covers
        // x = 2 to 85, and the rectangle drawn later from x = 84 hides the overlap.
        band(14, H_ - 5, 1, H_ - 4, 2, W_ - DDW + 2, sameRow, rising);
        roundedFrame(c_.BorderColor);
        mGdi_Line(1, H_ - 4, W_ - DDW, H_ - 4, 1, M(15));
        mGdi_Line(1, H_ - 3, W_ - DDW, H_ - 3, 1, M(16));
        mGdi_Line(2, H_ - 2, W_ - DDW, H_ - 2, 1, M(17));
        mGdi_Line(1, 2, 1, H_ - 2, 1, state);
        mGdi_Rectangle(W_ - DDW, 0, W_, H_, 1, c_.BorderColor, mColor_Offset(state, -30, -30, -30), 0);
        mGdi_Line(W_ - DDW, 1, W_ - 2, 1, 1, topLeft);
        mGdi_Line(W_ - DDW, H_ - 2, W_ - 2, H_ - 2, 1, bottom);
        xpSeparator(state);
        return;
    }
    // No entry of the matrix is read from here on, so this branch needs no fill; its shades are
    // offsets of the state colour.
    mGdi_Rectangle(0, 0, W_, H_, 1, c_.BorderColor, mColor_Offset(state, -26, -26, -26), 0);
    cornerPixels(c_.BorderColor, true, true);
    mGdi_Line(2, 1, W_ - 2, 1, 1, topLeft);
    mGdi_Line(1, 2, 1, H_ - 2, 1, topLeft);
    mGdi_Line(2, H_ - 3, W_ - 1, H_ - 3, 1, mColor_Offset(state, -15, -15, -21));
    mGdi_Line(2, H_ - 2, W_ - 2, H_ - 2, 1, bottom);
    if (p_.m_AppearanceMode == kDropDownMode) xpSeparator(state);
}

}  // namespace plexor
