// The drop-down arrow (or DropDownPicture) of DropDown Mode and the focus indicator: coloured
// edge lines in the Windows XP look, the dotted focus rectangle in the others. Part of
// ButtonPainter.
#include "buttoncontrol/ButtonPainter.h"
#include "buttoncontrol/PictureDrawing.h"
#include "platform/gdi/Gdi.h"

namespace plexor {

namespace {

// The six lines of the XP focus indicator in each set: hover, olive focus, blue focus.
constexpr std::int32_t kHoverLines[] = {RGB(255, 240, 207), RGB(253, 216, 137), RGB(229, 151, 1),
                                        RGB(248, 179, 48),  RGB(253, 216, 137), RGB(248, 179, 48)};
constexpr std::int32_t kOliveFocusLines[] = {RGB(194, 209, 147), RGB(177, 203, 128), RGB(144, 193, 84),
                                             RGB(168, 167, 102), RGB(177, 203, 128), RGB(168, 167, 102)};
constexpr std::int32_t kBlueFocusLines[] = {RGB(206, 231, 255), RGB(188, 212, 246), RGB(105, 130, 238),
                                            RGB(137, 173, 228), RGB(188, 212, 246), RGB(137, 173, 228)};

}  // namespace

void ButtonPainter::mDraw_DropDown() {
    if (p_.m_AppearanceMode != kDropDownMode) return;
    const std::int32_t D = p_.m_DropDownWidth;
    // This test also makes the dereference of the picture further down valid.
    if (!hasImage(p_.m_DropDownPicture)) {
        // Centres a shape 7 wide in the strip of width D at the right edge. With W_ = 100 and D =
        // 16 the value is 88.5, which rounds to the even 88.
        const std::int32_t x = roundHalfEven(W_ - D + D / 2.0 - 3.5);
        const std::int32_t y = roundHalfEven(H_ / 2.0 - 2);
        const std::int32_t black = RGB(0, 0, 0);
        // Four rows, each starting one further right and ending one earlier, with spans of 7, 5, 3
        // and 1: a triangle pointing down.
        mGdi_Line(x, y, x + 7, y, 1, black);
        mGdi_Line(x + 1, y + 1, x + 6, y + 1, 1, black);
        mGdi_Line(x + 2, y + 2, x + 5, y + 2, 1, black);
        mGdi_Line(x + 3, y + 3, x + 4, y + 3, 1, black);
        return;
    }
    const SIZE size = picturePixels(*p_.m_DropDownPicture);
    // With W_ = 100, D = 20 and a picture 16 wide, x is 10 - 8 + 80 = 82.
    const std::int32_t x = roundHalfEven(D / 2.0 - size.cx / 2.0 + (W_ - D));
    const std::int32_t y = roundHalfEven(H_ / 2.0 - size.cy / 2.0);
    // The target is the picture's own pixel size, and the source width of 0 selects the unscaled
    // copy in mPicture_TransparentBlt.
    mPicture_Draw(m_MemDC, x, y, size.cx, size.cy, p_.m_DropDownPicture, 0, 0, static_cast<OLE_COLOR>(c_.MaskColor), 0,
                  0, p_.m_PictureStretch);
}

void ButtonPainter::mDraw_Focus() {
    if (!p_.m_ShowFocus) return;
    if (p_.m_Appearance == kWindowsXp) {
        const std::int32_t* colours = nullptr;
        // Hover wins over focus, and a held mouse button suppresses both sets. Each theme other
        // than olive takes the blue focus lines.
        if (s_.m_MouseOver && !s_.m_MouseDown) colours = kHoverLines;
        else if (s_.m_HasFocus && !s_.m_MouseDown)
            colours = m_.m_ThemeIndex == kThemeOlive ? kOliveFocusLines : kBlueFocusLines;
        if (colours == nullptr) return;
        mGdi_Line(2, 1, W_ - 2, 1, 1, colours[0]);
        mGdi_Line(1, 2, W_ - 1, 2, 1, colours[1]);
        mGdi_Line(2, H_ - 2, W_ - 2, H_ - 2, 1, colours[2]);
        mGdi_Line(1, H_ - 3, W_ - 1, H_ - 3, 1, colours[3]);
        mGdi_Line(2, 3, 2, H_ - 3, 2, colours[4]);
        mGdi_Line(W_ - 2, 3, W_ - 2, H_ - 3, 2, colours[5]);
        return;
    }
    if (!s_.m_HasFocus) return;
    // The rectangle is normally inset past the border: a border width of 1 gives a margin of 3.
    const std::int32_t margin = p_.m_BorderDrawEvent == 1 ? 1 : p_.m_BorderWidth + 2;
    const RECT rect{margin, margin, W_ - margin, H_ - margin};
    // DrawFocusRect works by XOR, so a second call on the same pixels would remove the rectangle
    // again.
    DrawFocusRect(m_MemDC, &rect);
}

}  // namespace plexor
