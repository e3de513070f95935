// The caption layer of the redraw: the caption in the rectangle its position selects, moved by
// the offsets, aligned, shifted by Depth, with an optional two-colour relief, in the state
// colour or the fade colour. Part of ButtonPainter; also the caption's font and access key
// (CaptionText.h).
#include <cstring>

#include "buttoncontrol/ButtonPainter.h"
#include "buttoncontrol/CaptionText.h"
#include "buttoncontrol/ColorArithmetic.h"
#include "platform/gdi/Gdi.h"
#include "platform/text/CodePage.h"

namespace plexor {

// Turns the font object into the description that mDraw_Caption passes to CreateFontIndirectA. The
// same point size gives more pixels as the pixelsPerInch of the drawing context rises.
LOGFONTA mFont_GetLogFont(const platform::IFontDisp& font, int pixelsPerInch) {
    LOGFONTA description{};
    // The face name is cut to the field's 31 characters and always terminated.
    const std::string face = platform::utf8ToAnsi(font.Name());
    // LF_FACESIZE is 32, so at most 31 bytes are copied and index length stays inside the field
    // for the terminator.
    const std::size_t length = std::min<std::size_t>(face.size(), LF_FACESIZE - 1);
    std::memcpy(description.lfFaceName, face.data(), length);
    description.lfFaceName[length] = '\0';
    const std::int32_t points = roundHalfEven(font.Size());
    // A negative height asks GDI for the character height without internal leading, as point sizes
    // are meant. For example, 12 points at 96 pixels per inch give MulDiv(12, 96, 72) = 16, stored
    // as -16.
    description.lfHeight = -MulDiv(points, pixelsPerInch, 72);
    description.lfItalic = font.Italic() ? 1 : 0;
    description.lfUnderline = font.Underline() ? 1 : 0;
    description.lfStrikeOut = font.Strikethrough() ? 1 : 0;
    description.lfWeight = font.Bold() ? 700 : 400;
    description.lfCharSet = static_cast<BYTE>(font.Charset());
    return description;
}

std::string accessKeyOf(const std::string& caption) {
    std::size_t at = caption.find('&');
    // The bound on at + 1 ends the search at a trailing "&", which has no character to mark, and
    // keeps the next line inside the string.
    while (at != std::string::npos && at + 1 < caption.size()) {
        if (caption[at + 1] != '&') {
            // The whole character after the "&" (one UTF-8 sequence).
            std::size_t end = at + 2;
            while (end < caption.size() && (static_cast<unsigned char>(caption[end]) & 0xC0) == 0x80) ++end;
            // Continuation bytes were counted into end, so a two-byte letter after an "&" at 0 has
            // end = 3 and comes back as both its bytes.
            return caption.substr(at + 1, end - at - 1);
        }
        // Skips both characters of "&&", or the second would be taken for a marker. "A && &B"
        // therefore yields "B".
        at = caption.find('&', at + 2);
    }
    return {};
}

// Measures or draws depending on the flags: with DT_CALCRECT the call draws nothing and rewrites
// rect to the size of the text. An empty text leaves rect as it was.
int ButtonPainter::mDraw_Text(const std::string& text, RECT& rect, UINT flags) {
    if (text.empty()) return 0;
    if (s_.m_UnicodeText) {
        const std::u16string wide = platform::utf8ToUtf16(text);
        return DrawTextW(m_MemDC, wide.c_str(), -1, &rect, flags);
    }
    // The single-byte call counts the converted bytes, which a double-byte code page makes more
    // than the caption's characters.
    const std::string ansi = platform::utf8ToAnsi(text);
    return DrawTextA(m_MemDC, ansi.c_str(), static_cast<int>(ansi.size()), &rect, flags);
}

void ButtonPainter::mDraw_Caption() {
    reporting("mDraw_Caption", [this] {
        ButtonProperties& props = m_.props;
        if (!props.m_Font) props.m_Font = m_.ambientFont;  // the host's font, for good
        ++step_;
        HFONT font = nullptr;
        if (props.m_Font) {
            const LOGFONTA description = mFont_GetLogFont(*props.m_Font, GetDeviceCaps(m_MemDC, LOGPIXELSY));
            font = CreateFontIndirectA(&description);
        }
        HFONT previousFont = font ? SelectObject(m_MemDC, font) : nullptr;
        ++step_;

        // Position, offsets, alignment, depth.
        CaptionRects& r = m_.rects;
        switch (p_.m_CaptionPosition) {
            // The selected rectangle is copied because the steps below move it in place; the four
            // source rectangles keep their values.
            case 0: r.m_CaptionRect = r.m_CaptionLeftRect; break;
            case 1: r.m_CaptionRect = r.m_CaptionRightRect; break;
            case 2: r.m_CaptionRect = r.m_CaptionTopRect; break;
            case 3: r.m_CaptionRect = r.m_CaptionBottomRect; break;
            default: break;  // Above Picture: the base rectangle
        }
        RECT& rect = r.m_CaptionRect;
        rect.top += p_.m_CaptionOffsetY;
        rect.bottom += p_.m_CaptionOffsetY;
        rect.left += p_.m_CaptionOffsetX;
        rect.right += p_.m_CaptionOffsetX;
        ++step_;

        // Values 0 to 8 read as a 3 by 3 grid, row by row: 5 gives column 2 and row 1, so right
        // and middle. A value outside the grid is treated as 8, right and bottom.
        const std::int32_t alignment = p_.m_CaptionAlignment;
        const std::int32_t column = alignment >= 0 && alignment <= 8 ? alignment % 3 : 2;
        const std::int32_t row = alignment >= 0 && alignment <= 8 ? alignment / 3 : 2;
        const UINT align = column == 0 ? DT_LEFT : column == 1 ? DT_CENTER : DT_RIGHT;
        if (row != 0) {
            // Measured on a copy, since DT_CALCRECT overwrites the rectangle. Word break and
            // alignment match the later drawing, so the lines wrap alike.
            RECT measured = rect;
            mDraw_Text(p_.m_Caption, measured, DT_CALCRECT | DT_WORDBREAK | align);
            const std::int32_t slack = rect.bottom - measured.bottom;
            // With rect from 0 to 40 and text 16 high, measured.bottom is 16 and slack is 24. The
            // middle row then runs from 12 to 28, and the bottom row below from 24 to 40. Text
            // taller than the rectangle makes slack negative and moves the top upwards.
            if (row == 1) {
                const std::int32_t bottom = roundHalfEven(measured.bottom + slack / 2.0);
                const std::int32_t top = roundHalfEven(rect.top + slack / 2.0);
                rect.bottom = bottom;
                rect.top = top;
            } else {
                rect.top += slack;
            }
        }
        ++step_;
        // All four edges move by the same amount, so the size and the wrapping stay as they were
        // measured. This has to follow the alignment, which works from the unshifted rectangle.
        if (eventConditionHolds(p_.m_DepthEvent, s_) && (p_.m_DepthMode == 0 || p_.m_DepthMode == 1)) {
            rect.left += p_.m_Depth;
            rect.top += p_.m_Depth;
            rect.right += p_.m_Depth;
            rect.bottom += p_.m_Depth;
        }
        // Added after alignment, so that the extra two pixels give the text room below without
        // changing where it is placed.
        rect.bottom += 2;
        ++step_;

        // The relief, then the caption over it; text never fills its background.
        SetBkMode(m_MemDC, 3);
        if (eventConditionHolds(p_.m_CaptionEffectEvent, s_)) {
            // Draws one relief copy from its own rectangle; rect stays unchanged for the caption
            // drawn on top afterwards.
            const auto copy = [&](std::int32_t dx, std::int32_t colour) {
                RECT moved = rect;
                moved.left += dx;
                moved.top += dx;
                SetTextColor(m_MemDC, asColorRef(colour));
                mDraw_Text(p_.m_Caption, moved, align | DT_WORDBREAK);
                ++step_;
            };
            switch (p_.m_CaptionEffect) {
                case 0: copy(1, c_.BorderShadow); break;  // Shadowed
                case 1:                                   // Embossed
                    copy(-1, c_.BorderLight);
                    copy(1, c_.BorderShadow);
                    break;
                case 2:  // Engraved
                    copy(1, c_.BorderLight);
                    copy(-1, c_.BorderShadow);
                    break;
                default: break;
            }
        }
        std::int32_t colour = c_.ForeColor;
        // The first condition that holds decides: disabled before pushed, pushed before hover,
        // hover before focus.
        if (!m_.enabled) colour = c_.ForeColorDisabled;
        else if (isPushed(m_)) colour = c_.ForeColorDown;
        else if (s_.m_MouseOver) colour = c_.ForeColorOver;
        else if (s_.m_HasFocus) colour = c_.ForeColorFocus;
        // A running fade replaces the state colour chosen above, whichever state that was.
        if (m_.fadeRunning) {
            const FadeChannels& f = m_.fade.m_FadeColor;
            colour = RGB(static_cast<std::int16_t>(f.red), static_cast<std::int16_t>(f.green),
                         static_cast<std::int16_t>(f.blue));
        }
        SetTextColor(m_MemDC, asColorRef(colour));
        mDraw_Text(p_.m_Caption, rect, align | DT_WORDBREAK);
        ++step_;
        // The old font goes back first, because a GDI object should not be deleted while it is
        // selected into a context.
        if (font) {
            SelectObject(m_MemDC, previousFont);
            DeleteObject(font);
        }
    });
}

}  // namespace plexor
