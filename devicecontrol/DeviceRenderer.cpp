// Drawing a device control (see DeviceRenderer.h).
#include "devicecontrol/DeviceRenderer.h"

#include "devicecontrol/DeviceDisplay.h"
#include "devicecontrol/ImageBank.h"
#include "devicecontrol/PaintedAreas.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/Region.h"
#include "platform/text/CodePage.h"

namespace dravik {
namespace {

// The item captions' font, Arial 6.75 pt, and the name's, which the design leaves to the
// control's default font (8 pt).
constexpr int kCaptionFontPixels = 9;
constexpr int kNameFontPixels = 11;

// Keeps a font selected into a device context for as long as the object lives. The context has to
// outlive it, and because the destructor puts back whatever was selected before, nested instances
// must end in reverse order.
class ScopedFont {
public:
    ScopedFont(HDC hdc, const char16_t* face, int pixels) : hdc_(hdc) {
        LOGFONTW font{};
        // A negative height asks GDI for the character height without internal leading; a positive
        // one would be taken as the cell height and give smaller letters.
        font.lfHeight = -pixels;
        font.lfWeight = FW_NORMAL;
        // The face name array holds 32 units. Stopping at 31 leaves the last zero from the
        // initializer as terminator, so a longer name is cut.
        for (int i = 0; face[i] != 0 && i < 31; ++i) font.lfFaceName[i] = face[i];
        font_ = CreateFontIndirectW(&font);
        previous_ = SelectObject(hdc_, font_);
    }
    ~ScopedFont() {
        // The old font goes back first, because a GDI object must not be deleted while a context
        // still has it selected.
        SelectObject(hdc_, previous_);
        DeleteObject(font_);
    }
    // A copy would restore and delete the same font a second time.
    ScopedFont(const ScopedFont&) = delete;
    ScopedFont& operator=(const ScopedFont&) = delete;

private:
    HDC hdc_;
    HFONT font_ = nullptr;
    HFONT previous_ = nullptr;
};

void drawLine(HDC hdc, const ArmLineView& view) {
    if (!view.visible) return;
    HPEN pen = CreatePen(PS_SOLID, kArmLineWidthPixels, kFrameColor);
    HPEN previous = SelectObject(hdc, pen);
    MoveToEx(hdc, toPixels(view.line.x1), toPixels(view.line.y1), nullptr);
    LineTo(hdc, toPixels(view.line.x2), toPixels(view.line.y2));
    SelectObject(hdc, previous);
    DeleteObject(pen);
}

// Draws the picture unscaled at the top-left corner of its place; the right and bottom of the
// rectangle play no part. A picture without a bitmap leaves its place as it was. The bitmap
// belongs to the bank, so it is only selected here and not deleted.
void drawPicture(HDC hdc, const ImageBank& bank, BankPicture picture, const TwipRect& place) {
    HBITMAP bitmap = bank.bitmap(picture);
    if (bitmap == nullptr) return;
    const int size = bank.pixelSize(picture);
    HDC source = CreateCompatibleDC(hdc);
    HBITMAP previous = SelectObject(source, bitmap);
    // The constant alpha of 255 leaves the blending to each pixel's own alpha. AC_SRC_ALPHA
    // expects colour channels already multiplied by that alpha.
    const BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    AlphaBlend(hdc, toPixels(place.left), toPixels(place.top), size, size, source, 0, 0, size, size, blend);
    // A bitmap can be selected into only one context at a time, so it is released here for the
    // next drawing that needs it.
    SelectObject(source, previous);
    DeleteDC(source);
}

// A label: one line of text in its rectangle, cut at its edges as a label without word wrap.
void drawCaption(HDC hdc, const std::string& text, const TwipRect& place, COLORREF colour, UINT alignment) {
    if (text.empty()) return;
    const std::u16string wide = platform::utf8ToUtf16(text);
    RECT rect = pixelRect(place);
    SetTextColor(hdc, colour);
    DrawTextW(hdc, wide.c_str(), static_cast<int>(wide.size()), &rect, alignment | DT_SINGLELINE | DT_NOPREFIX);
}

void drawNameFrame(HDC hdc, const DeviceDisplay& display) {
    HPEN pen = CreatePen(PS_SOLID, 1, display.frameColor());
    HPEN previousPen = SelectObject(hdc, pen);
    // The hollow brush makes RoundRect draw just the outline and keep the interior. Being a stock
    // object, it needs no deletion.
    HGDIOBJ previousBrush = SelectObject(hdc, GetStockObject(NULL_BRUSH));
    const RECT frame = pixelRect(kNameFrameRect);
    RoundRect(hdc, frame.left, frame.top, frame.right, frame.bottom, 10, 10);
    SelectObject(hdc, previousBrush);
    SelectObject(hdc, previousPen);
    DeleteObject(pen);

    const RECT caption = pixelRect(kNameCaptionRect);
    HBRUSH back = CreateSolidBrush(kNameBackColor);
    FillRect(hdc, &caption, back);
    DeleteObject(back);
    ScopedFont font(hdc, u"Tahoma", kNameFontPixels);
    drawCaption(hdc, display.nameCaption(), kNameCaptionRect, kNameTextColor, DT_CENTER);
}

}  // namespace

void drawDevice(HDC hdc, const DeviceDisplay& display, const ImageBank& bank) {
    const RECT all{0, 0, toPixels(display.widthTwips()), toPixels(display.heightTwips())};
    // The system owns this brush, so it is not deleted.
    FillRect(hdc, &all, GetSysColorBrush(COLOR_WINDOW));
    // Text is drawn without a background box of its own, so whatever lies under a caption stays
    // visible around the letters.
    const int previousMode = SetBkMode(hdc, TRANSPARENT);

    // A repaint of a part (a changed value) draws only the pieces that reach into it. Most
    // pieces lie wholly outside the clip's bounds, which a rectangle test tells.
    RECT clipBox{};
    GetClipBox(hdc, &clipBox);
    // The cheap bounds test comes first, and RectVisible then asks the real clip region. If two
    // distant items changed, the bounds also span the gap between them, and only the second test
    // rules out a piece lying in that gap.
    const auto reaches = [hdc, &clipBox](const RECT& area) {
        return !platform::gdi::isEmpty(platform::gdi::intersection(clipBox, area)) && RectVisible(hdc, &area) != FALSE;
    };
    // The lines come first, so that the frame, the pictures and the captions drawn later cover
    // them where they overlap.
    for (const ArmLineView* line : {&display.lineOutputs(), &display.lineH1(), &display.lineH2(), &display.lineTemp(),
                                    &display.lineInputs()})
        if (reaches(armLineArea(*line))) drawLine(hdc, *line);
    if (reaches(nameArea())) drawNameFrame(hdc, display);
    if (reaches(pictureArea(bank, display.devicePicture(), kDevicePictureRect)))
        drawPicture(hdc, bank, display.devicePicture(), kDevicePictureRect);

    // Selected once for all item captions, after drawNameFrame has already put its own font away.
    ScopedFont font(hdc, u"Arial", kCaptionFontPixels);
    for (Arm arm : {Arm::Sensors, Arm::Inputs, Arm::Outputs}) {
        for (int k = 0; k < itemCapacity(arm); ++k) {
            const ItemView& item = display.item(arm, k);
            if (!item.visible) continue;
            const TwipRect icon = itemIconRect(arm, k);
            // Icon and caption are tested separately, so a changed value can redraw its text
            // without blending the icon again.
            if (reaches(pictureArea(bank, item.picture, icon))) drawPicture(hdc, bank, item.picture, icon);
            const TwipRect caption = itemCaptionRect(arm, k);
            if (!item.caption.empty() && reaches(pixelRect(caption)))
                drawCaption(hdc, item.caption, caption, item.captionColor, captionRightAligned(k) ? DT_RIGHT : DT_LEFT);
        }
    }
    SetBkMode(hdc, previousMode);
}

}  // namespace dravik
