// The picture layer of the redraw: the caption rectangles around the state picture, and the
// state picture itself, placed by PictureAlignment, the offsets and Depth (or stretched over
// the control). Part of ButtonPainter.
#include "buttoncontrol/ButtonPainter.h"
#include "buttoncontrol/PictureDrawing.h"

namespace plexor {

namespace {

using platform::IPictureDisp;
using platform::Ref;

// The picture of the button's state: the first that has an image in the row of the first state
// that applies; null when none of the row has one.
Ref<IPictureDisp> statePicture(const ButtonModel& m) {
    const ButtonProperties& p = m.props;
    const auto first = [](std::initializer_list<const Ref<IPictureDisp>*> pictures) {
        for (const Ref<IPictureDisp>* picture : pictures)
            if (hasImage(*picture)) return *picture;
        return Ref<IPictureDisp>();
    };
    if (!m.enabled) return first({&p.m_PictureDisabled, &p.m_Picture});
    if (isPushed(m)) return first({&p.m_PictureDown, &p.m_PictureOver, &p.m_Picture});
    if (m.state.m_MouseOver) return first({&p.m_PictureOver, &p.m_Picture});
    if (m.state.m_HasFocus) return first({&p.m_PictureFocus, &p.m_Picture});
    return first({&p.m_Picture});
}

}  // namespace

void ButtonPainter::mDraw_Picture() {
    CaptionRects& r = m_.rects;
    // Margins: the border's width and a pixel, or 3 for the looks with a rounded frame.
    std::int32_t hm = 0;
    if (p_.m_BorderDrawEvent != 1) hm = p_.m_BorderWidth + 1;
    if (p_.m_Appearance == kWindowsXp || p_.m_Appearance == kExplorerXp || p_.m_Appearance == kGradient) hm = 3;
    const std::int32_t vm = hm;
    const std::int32_t D = p_.m_AppearanceMode == kDropDownMode ? p_.m_DropDownWidth : 0;
    const std::int32_t AR = W_ - D - hm, AB = H_ - vm;

    r.m_CaptionRect = RECT{hm + p_.m_CaptionOffsetX, vm + p_.m_CaptionOffsetY, W_ - hm - D, H_ - vm};
    r.m_CaptionLeftRect = r.m_CaptionRightRect = r.m_CaptionTopRect = r.m_CaptionBottomRect = r.m_CaptionRect;

    const Ref<IPictureDisp> picture = statePicture(m_);
    if (!picture) return;
    const SIZE size = picturePixels(*picture);
    const std::int32_t pw = size.cx, ph = size.cy;

    const std::int32_t alignment = p_.m_PictureAlignment;
    const std::int32_t column = alignment >= 0 && alignment <= 8 ? alignment % 3 : 2;
    const std::int32_t rowOf = alignment >= 0 && alignment <= 8 ? alignment / 3 : 2;
    std::int32_t x = 0, y = 0;
    switch (column) {
        case 0: x = hm + p_.m_PictureOffsetX; break;
        case 1: x = roundHalfEven((W_ - D) / 2.0 - pw / 2.0 + p_.m_PictureOffsetX); break;
        default: x = W_ - D - hm - pw + p_.m_PictureOffsetX; break;
    }
    switch (rowOf) {
        case 0: y = vm + p_.m_PictureOffsetY; break;
        case 1: y = roundHalfEven(H_ / 2.0 - ph / 2.0 + p_.m_PictureOffsetY); break;
        default: y = H_ - vm - ph + p_.m_PictureOffsetY; break;
    }

    const RECT Lx{hm, vm, x, AB}, Rx{x + pw, vm, AR, AB}, Ty{hm, vm, AR, y}, By{hm, y + ph, AR, AB};
    switch (alignment) {
        case 0: r.m_CaptionLeftRect = Rx, r.m_CaptionRightRect = Rx, r.m_CaptionTopRect = Rx, r.m_CaptionBottomRect = By; break;
        case 1: r.m_CaptionLeftRect = Lx, r.m_CaptionRightRect = Rx, r.m_CaptionTopRect = Lx, r.m_CaptionBottomRect = By; break;
        case 2: {
            // Without PictureOffsetX, unlike the other right alignments.
            const RECT left{hm, vm, W_ - D - hm - pw, AB};
            r.m_CaptionLeftRect = left, r.m_CaptionRightRect = left, r.m_CaptionTopRect = left, r.m_CaptionBottomRect = By;
            break;
        }
        case 3: r.m_CaptionLeftRect = Rx, r.m_CaptionRightRect = Rx, r.m_CaptionTopRect = Ty, r.m_CaptionBottomRect = By; break;
        case 4: r.m_CaptionLeftRect = Lx, r.m_CaptionRightRect = Rx, r.m_CaptionTopRect = Ty, r.m_CaptionBottomRect = By; break;
        case 5: r.m_CaptionLeftRect = Lx, r.m_CaptionRightRect = Lx, r.m_CaptionTopRect = Ty, r.m_CaptionBottomRect = By; break;
        case 6: r.m_CaptionLeftRect = Rx, r.m_CaptionRightRect = Rx, r.m_CaptionTopRect = Ty, r.m_CaptionBottomRect = Rx; break;
        case 7: r.m_CaptionLeftRect = Lx, r.m_CaptionRightRect = Rx, r.m_CaptionTopRect = Ty, r.m_CaptionBottomRect = Rx; break;
        default: r.m_CaptionLeftRect = Lx, r.m_CaptionRightRect = Lx, r.m_CaptionTopRect = Ty, r.m_CaptionBottomRect = Ty; break;
    }

    if (eventConditionHolds(p_.m_DepthEvent, s_) && (p_.m_DepthMode == 0 || p_.m_DepthMode == 2)) {
        x += p_.m_Depth;
        y += p_.m_Depth;
    }

    const OLE_COLOR mask = static_cast<OLE_COLOR>(c_.MaskColor);
    if (!p_.m_PictureStretch) {
        mPicture_Draw(m_MemDC, x, y, pw, ph, picture, 0, 0, mask, 0, 0, false);
    } else {
        mPicture_Draw(m_MemDC, p_.m_PictureOffsetX, p_.m_PictureOffsetY, W_ - p_.m_PictureOffsetX,
                      H_ - p_.m_PictureOffsetY, picture, 0, 0, mask, pw, ph, true);
    }
}

}  // namespace plexor
