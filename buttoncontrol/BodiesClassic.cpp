// The bodies of the 3d, flat and Gradient looks: the classic raised button (sunken when
// pressed), one rectangle with an inside border, and a 128-step vertical gradient inside a
// rounded frame (reversed when pressed). Part of ButtonPainter.
#include "buttoncontrol/ButtonPainter.h"
#include "buttoncontrol/ColorArithmetic.h"

namespace plexor {

// ---- 3d ---------------------------------------------------------------------------------------

void ButtonPainter::normal3d(bool border, std::int32_t state) {
    // BW is the pen width and DDW the width of the drop-down zone at the right edge. The state
    // argument is a colour, used for both outline and fill of the body.
    const std::int32_t BW = p_.m_BorderWidth, DDW = p_.m_DropDownWidth;
    // Half the pen width, rounded down: 0 for a width of 1, and 1 for 2 or 3. The outer lines are
    // centred this far in, so a wide pen stays near the edge.
    const std::int32_t L = BW / 2;
    // The host's default button moves everything one pixel inwards inside a dark frame.
    const std::int32_t d = m_.displayAsDefault ? 1 : 0;
    const auto pen = static_cast<std::int16_t>(BW);
    if (border) {
        mGdi_Line(d, L + d, W_ - L - d, L + d, pen, c_.BorderColor);
        mGdi_Line(L + d, L + d, L + d, H_ - d, pen, c_.BorderColor);
        mGdi_Line(W_ - L - d, L + d, W_ - L - d, H_ - BW - d, pen, c_.BorderDarkShadow);
        mGdi_Line(W_ - L - d, H_ - L - d, d, H_ - L - d, pen, c_.BorderDarkShadow);
        // The one-pixel inner bevel starts where the outer pen ends, so the body below must start
        // one pixel further in. With BW 2 and d 1, the bevel is at 3 and the body runs from 4 to
        // W_ - 4.
        mGdi_Line(BW + d, BW + d, W_ - BW - d, BW + d, 1, c_.BorderLight);
        mGdi_Line(BW + d, BW + d, BW + d, H_ - BW - d, 1, c_.BorderLight);
        mGdi_Line(W_ - BW - d, BW + d, W_ - BW - d, H_ - BW - d, 1, c_.BorderShadow);
        mGdi_Line(W_ - BW - d, H_ - BW - d, BW + d, H_ - BW - d, 1, c_.BorderShadow);
        mGdi_Rectangle(BW + 1 + d, BW + 1 + d, W_ - BW - 1 - d, H_ - BW - 1 - d, 1, state, state, 0);
    } else {
        mGdi_Rectangle(d, d, W_ - d, H_ - d, 1, state, state, 0);
    }
    // Painted after the body, because the frame takes the outermost pixel ring that d left free.
    if (m_.displayAsDefault) mGdi_FrameRect(0, 0, W_, H_, c_.BorderDarkShadow);
    if (p_.m_AppearanceMode == kDropDownMode) {
        // A dark line with a light one BW to its right reads as a groove. With W_ 100, DDW 15 and
        // BW 1 they stand at x 85 and 86. The divider ignores d and is drawn with or without a
        // border.
        mGdi_Line(W_ - DDW, 0, W_ - DDW, H_, pen, c_.BorderDarkShadow);
        mGdi_Line(W_ - DDW + BW, 0, W_ - DDW + BW, H_ - BW, pen, c_.BorderColor);
    }
}

void ButtonPainter::pushed3d(bool border, std::int32_t state) {
    const std::int32_t BW = p_.m_BorderWidth, DDW = p_.m_DropDownWidth, depth = p_.m_Depth;
    const auto pen = static_cast<std::int16_t>(BW);
    if (s_.m_DropDownHit) {
        if (!border) {
            mGdi_Rectangle(0, 0, W_, H_, 1, state, state, 0);
            return;
        }
        // The order of these frames makes the bevel. The second starts BW further in but shares
        // the right and bottom edges, so it repaints those sides and leaves BorderColor at the top
        // and left only. The next pair repeats this one step inwards, which keeps the main part
        // raised while the zone is pressed.
        mGdi_FrameRect(0, 0, W_, H_, c_.BorderColor);
        mGdi_FrameRect(BW, BW, W_, H_, c_.BorderDarkShadow);
        mGdi_FrameRect(BW, BW, W_ - BW, H_ - BW, c_.BorderLight);
        mGdi_FrameRect(2 * BW, 2 * BW, W_ - BW, H_ - BW, c_.BorderShadow);
        mGdi_FrameRect(2 * BW, 2 * BW, W_ - 2 * BW, H_ - 2 * BW, state);
        // The zone is sunken by three filled rectangles, each covering all but a rim of the one
        // before. With W_ 100, DDW 15 and BW 1 they start at x 85, 86 and 87, so they must run
        // from the outside in.
        mGdi_Rectangle(W_ - DDW, 0, W_, H_, pen, c_.BorderDarkShadow, c_.BorderDarkShadow, 0);
        mGdi_Rectangle(W_ - DDW + BW, BW, W_ - BW, H_ - BW, pen, c_.BorderShadow, c_.BorderShadow, 0);
        mGdi_Rectangle(W_ - DDW + 2 * BW, 2 * BW, W_ - 2 * BW, H_ - 2 * BW, 1, state, state, 0);
        return;
    }
    // A toggle button that is already on gets the overlapping frames with dark colours first, so
    // dark stays at the top and left and light at the bottom and right: the reverse of the raised
    // look.
    if (p_.m_AppearanceMode == kToggleMode && p_.m_ToggleValue) {
        mGdi_FrameRect(0, 0, W_, H_, c_.BorderDarkShadow);
        mGdi_FrameRect(BW, BW, W_, H_, c_.BorderColor);
        mGdi_FrameRect(BW, BW, W_ - BW, H_ - BW, c_.BorderShadow);
        mGdi_FrameRect(2 * BW, 2 * BW, W_ - BW, H_ - BW, c_.BorderLight);
        mGdi_Rectangle(2 * BW, 2 * BW, W_ - 2 * BW, H_ - 2 * BW, 1, state, state, 0);
        return;
    }
    mGdi_FrameRect(0, 0, W_, H_, c_.BorderDarkShadow);
    mGdi_FrameRect(BW, BW, W_ - BW, H_ - BW, c_.BorderShadow);
    // The press that toggles a Toggle Mode button on already shows its down colour.
    if (p_.m_AppearanceMode == kToggleMode) state = c_.BackColorDown;
    mGdi_Rectangle(2 * BW, 2 * BW, W_ - 2 * BW, H_ - 2 * BW, 1, state, state, 0);
    if (p_.m_AppearanceMode == kDropDownMode) {
        // The groove moves right and down by depth. With W_ 100, DDW 15, BW 1 and depth 1 it goes
        // from x 85 and 86 in normal3d to 86 and 87, and starts at y 1.
        mGdi_Line(W_ - DDW + depth, depth, W_ - DDW + depth, H_, pen, c_.BorderDarkShadow);
        mGdi_Line(W_ - DDW + BW + depth, depth, W_ - DDW + BW + depth, H_ - BW, pen, c_.BorderColor);
    }
}

// ---- flat -------------------------------------------------------------------------------------

void ButtonPainter::normalFlat(bool border, std::int32_t state) {
    const std::int32_t BW = p_.m_BorderWidth, DDW = p_.m_DropDownWidth;
    const auto pen = static_cast<std::int16_t>(BW);
    // Without a border the outline takes the fill colour, so the body keeps its full size and
    // merely loses its visible edge.
    mGdi_Rectangle(0, 0, W_, H_, pen, border ? c_.BorderColor : state, state, 0);
    if (p_.m_AppearanceMode == kDropDownMode && border) mGdi_Line(W_ - DDW, 0, W_ - DDW, H_, pen, c_.BorderColor);
}

void ButtonPainter::pushedFlat(bool border, std::int32_t state) {
    const std::int32_t BW = p_.m_BorderWidth, DDW = p_.m_DropDownWidth;
    const auto pen = static_cast<std::int16_t>(BW);
    if (s_.m_DropDownHit) {
        if (border) {
            mGdi_Rectangle(0, 0, W_, H_, pen, c_.BorderColor, state, 0);
            // Painted over the full-size rectangle above, so only the zone gets the dark outline;
            // the swapped order would hide it.
            mGdi_Rectangle(W_ - DDW, 0, W_, H_, pen, c_.BorderDarkShadow, state, 0);
        } else {
            mGdi_FrameRect(0, 0, W_, H_, state);
            mGdi_Line(W_ - DDW, 0, W_ - DDW, H_, pen, c_.BorderDarkShadow);
        }
        return;
    }
    // A toggle that is on keeps BorderColor as its outline whatever border says. A press in
    // progress falls through to BorderDarkShadow.
    if (p_.m_AppearanceMode == kToggleMode && p_.m_ToggleValue) {
        mGdi_Rectangle(0, 0, W_, H_, pen, c_.BorderColor, state, 0);
        return;
    }
    mGdi_Rectangle(0, 0, W_, H_, pen, border ? c_.BorderDarkShadow : state, state, 0);
    if (p_.m_AppearanceMode == kDropDownMode && border) mGdi_Line(W_ - DDW, 0, W_ - DDW, H_, pen, c_.BorderDarkShadow);
}

// ---- Gradient ---------------------------------------------------------------------------------

namespace {

// Entry step x t of the ramp, and its reverse from 127.
double rising(double step, std::int32_t t) { return step * t; }
// Gives 127 at t 0 and counts down: a step of 1.27 gives 63.5 at t 50. The constant must match the
// 127 that the callers pass to band.
double falling(double step, std::int32_t t) { return 127.0 - step * t; }

}  // namespace

// Must run after band, as it repaints the edge rows and columns, and while the ramp to be used is
// still loaded, as M reads whatever mColor_MatrixInit set last. The three bottom rows get darker
// towards the edge, with first offsets of -12, -22 and -32.
void ButtonPainter::gradientFinish(std::int32_t state) {
    roundedFrame(c_.BorderColor);
    mGdi_Line(1, H_ - 4, W_ - 1, H_ - 4, 1, mColor_Offset(M(127), -12, -15, -17));
    mGdi_Line(1, H_ - 3, W_ - 1, H_ - 3, 1, mColor_Offset(M(127), -22, -27, -33));
    mGdi_Line(2, H_ - 2, W_ - 2, H_ - 2, 1, mColor_Offset(M(127), -32, -37, -43));
    mGdi_Line(W_ - 2, 2, W_ - 2, H_ - 2, 1, M(80));
    mGdi_Line(W_ - 3, 1, W_ - 3, H_ - 3, 1, M(79));
    mGdi_Line(1, 2, 1, H_ - 2, 1, state);
}

void ButtonPainter::normalGradient(std::int32_t state) {
    const std::int32_t BW = p_.m_BorderWidth, DDW = p_.m_DropDownWidth;
    const auto row = [](std::int32_t t) { return t + 1; };
    mColor_MatrixInit(state, 11);
    // Row t + 1 puts entry 0 at y 1, leaving row 0 to the frame.
    band(127, H_ - 3, 0, H_ - 3, 2, W_ - 3, row, rising);
    gradientFinish(state);
    if (p_.m_AppearanceMode == kDropDownMode) {
        const auto pen = static_cast<std::int16_t>(BW);
        mGdi_Line(W_ - DDW, BW, W_ - DDW, H_ - BW, pen, c_.BorderColor);
        mGdi_Line(W_ - DDW + BW, BW, W_ - DDW + BW, H_ - BW, pen, state);
    }
}

void ButtonPainter::pushedGradient(std::int32_t state) {
    const std::int32_t BW = p_.m_BorderWidth, DDW = p_.m_DropDownWidth;
    const auto pen = static_cast<std::int16_t>(BW);
    const auto row = [](std::int32_t t) { return t + 1; };
    if (s_.m_DropDownHit) {
        // The main part runs as when released, from BackColor; the zone the other way.
        mColor_MatrixInit(c_.BackColor, 11);
        // This band has to be painted before the next mColor_MatrixInit replaces the ramp. With W_
        // 100 and DDW 15 it spans x 2 to 85 and the zone 85 to 97.
        band(127, H_ - 3, 0, H_ - 3, 2, W_ - DDW, row, rising);
        mColor_MatrixInit(state, 11);
        band(127, H_ - 3, 0, H_ - 3, W_ - DDW, W_ - 3, row, falling);
        gradientFinish(state);
        // The two divider colours are swapped against the released look, where BorderColor comes
        // first.
        mGdi_Line(W_ - DDW, BW, W_ - DDW, H_ - BW, pen, state);
        mGdi_Line(W_ - DDW + BW, BW, W_ - DDW + BW, H_ - BW, pen, c_.BorderColor);
        return;
    }
    mColor_MatrixInit(state, 11);
    // Same rows and ramp as normalGradient; falling alone turns the gradient upside down.
    band(127, H_ - 3, 0, H_ - 3, 2, W_ - 3, row, falling);
    gradientFinish(state);
    if (p_.m_AppearanceMode == kDropDownMode) {
        mGdi_Line(W_ - DDW, BW, W_ - DDW, H_ - BW, pen, c_.BorderColor);
        mGdi_Line(W_ - DDW + BW, BW, W_ - DDW + BW, H_ - BW, pen, state);
    }
}

}  // namespace plexor
