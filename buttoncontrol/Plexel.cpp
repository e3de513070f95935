// Plexel's life, its redraw and its core properties (see Plexel.h).
#include "buttoncontrol/Plexel.h"

#include "buttoncontrol/ButtonPainter.h"
#include "buttoncontrol/ColorArithmetic.h"
#include "buttoncontrol/PictureDrawing.h"
#include "platform/forms/HostedControl.h"
#include "platform/forms/MsgBox.h"
#include "platform/gdi/Gdi.h"
#include "platform/win/Painting.h"
#include "platform/win/SystemVersion.h"
#include "platform/win/Window.h"

namespace plexor {

using platform::forms::vbPixels;

std::string versionText() {
    // The numbers are joined without padding, so 1, 2 and 30 would give 1.2.30.
    return std::to_string(kVersionMajor) + "." + std::to_string(kVersionMinor) + "." + std::to_string(kVersionRevision);
}

Plexel::Plexel() : UserControlObject("Plexel") {
    // The callbacks capture this; the timers are members, so neither outlives the control it calls
    // into.
    timerOver.onTimer = [this] { timerOver_Timer(); };
    timerFading.onTimer = [this] { timerFading_Timer(); };
}

// The control owns the kept image of shaped mode, and the last one is released here.
// UserControl_Terminate also destroys the tooltip, so mToolTip_Destroy has to cope with none being
// left.
Plexel::~Plexel() {
    mToolTip_Destroy();
    if (shapeImage_) DeleteObject(shapeImage_);
}

// ---- Life ---------------------------------------------------------------------------------------

void Plexel::UserControl_Initialize() {
    // Coordinates of the button are pixels of its client area.
    setScaleMode(vbPixels);
    // Until the first redraw covers it, the surface shows the 3-D highlight colour.
    UserControl::setBackColor(0x80000014);
    // Enter and Esc come as access keys when the host makes the button its default or cancel.
    setDefaultCancel(true);
    timerOver.setEnabled(false);
    timerOver.setInterval(10);
    timerFading.setEnabled(false);
    timerFading.setInterval(50);
    measureClient();
    mSystem_CheckUnicode();
}

// mDraw_Redraw sizes its bitmap from this stored size, so a resize must measure before it redraws.
void Plexel::measureClient() {
    const SIZE client = clientPixels();
    model_.state.m_Width = client.cx;
    model_.state.m_Height = client.cy;
}

void Plexel::mSystem_CheckUnicode() {
    model_.state.m_UnicodeText = false;
    OSVERSIONINFOA version;
    if (GetVersionExA(&version) == 1 && version.dwPlatformId == VER_PLATFORM_WIN32_NT && version.dwMajorVersion != 3)
        model_.state.m_UnicodeText = true;
}

// The order matters: redrawing first would compose the image at the old size.
void Plexel::UserControl_Resize() {
    measureClient();
    mDraw_Redraw();
}

void Plexel::UserControl_Show() {
    // With its own tooltip the button takes the host's text over, so the host shows none.
    if (model_.props.m_ToolTipStyle != Classic && isHosted() && !Extender().ToolTipText().empty()) {
        // The text is copied before the host's is cleared. A later Show then finds the host's text
        // empty and skips this block, which keeps the copy. Outside user mode the host keeps its
        // text.
        model_.state.m_ToolTipText = Extender().ToolTipText();
        if (Ambient().UserMode()) Extender().setToolTipText({});
    }
    // The flag must be cleared first, because mDraw_Redraw returns at once while it is set.
    model_.state.m_Hidden = false;
    mDraw_Redraw();
}

// Property changes made while hidden still reach the model but draw nothing; the redraw in
// UserControl_Show catches up.
void Plexel::UserControl_Hide() { model_.state.m_Hidden = true; }

void Plexel::UserControl_Paint() { mDraw_Redraw(); }

void Plexel::UserControl_AmbientChanged(const std::string&) {
    if (model_.props.m_Appearance == kShaped) return;
    // The property and its colour cache entry are set together so that they cannot disagree. No
    // redraw is asked for here.
    const std::int32_t rgb = ambientBackRgb();
    model_.props.m_TransparentColor = static_cast<OLE_COLOR>(rgb);
    model_.m_Colors.TransparentColor = rgb;
    PropertyChanged("TransparentColor");
}

void Plexel::UserControl_Terminate() {
    timerOver.setEnabled(false);
    timerFading.setEnabled(false);
    mToolTip_Destroy();
}

// ---- Redraw -------------------------------------------------------------------------------------

void Plexel::mDraw_Redraw() {
    // Counted before the early return, so requests that draw nothing count too.
    ++redraws_;
    const ButtonState& s = model_.state;
    if (s.m_Hidden || s.m_Width == 0 || s.m_Height == 0 || !hasWindow()) return;
    HDC memDC = CreateCompatibleDC(nullptr);
    if (memDC == nullptr) return;
    HBITMAP bitmap = CreateCompatibleBitmap(nullptr, s.m_Width, s.m_Height);
    if (bitmap == nullptr) {
        DeleteDC(memDC);
        return;
    }
    HBITMAP previous = SelectObject(memDC, bitmap);

    // The painter works from the model, so the control's live state is copied into it before the
    // layers are drawn. The ambient font is fetched only when the button has no font of its own.
    model_.enabled = Enabled();
    model_.fadeRunning = timerFading.Enabled();
    model_.displayAsDefault = Ambient().DisplayAsDefault();
    if (!model_.props.m_Font) model_.ambientFont = Ambient().Font();
    ButtonPainter painter(memDC, model_, [](const std::string& text) { platform::forms::MsgBox(text, platform::forms::vbOKOnly); });
    painter.drawLayers();

    if (shaped_) {
        // Shaped mode keeps the image and shows it where it is not the mask colour.
        SelectObject(memDC, previous);
        // The bitmap was deselected first, since a bitmap can be selected into only one device
        // context at a time and showShapedImage selects it again later.
        DeleteDC(memDC);
        if (shapeImage_) DeleteObject(shapeImage_);
        // Ownership passes to the member, which is why this path does not delete the bitmap.
        shapeImage_ = bitmap;
        // The mask colour is kept with the image it was drawn with, so a later change of
        // TransparentColor does not affect the showing of the old image.
        shapeMask_ = model_.m_Colors.TransparentColor;
        invalidateArea(nullptr);
        return;
    }
    BitBlt(hDC(), 0, 0, s.m_Width, s.m_Height, memDC, 0, 0, SRCCOPY);
    // GDI does not delete a bitmap that is still selected, so the previous one goes back first.
    SelectObject(memDC, previous);
    DeleteObject(bitmap);
    DeleteDC(memDC);
}

void Plexel::showShapedImage(HDC dc) {
    if (!shapeImage_) return;
    HDC image = CreateCompatibleDC(nullptr);
    HBITMAP previous = SelectObject(image, shapeImage_);
    BITMAP size{};
    // The size comes from the image itself, not from the model, whose size may have changed since
    // the image was made.
    GetObjectW(shapeImage_, sizeof size, &size);
    mPicture_TransparentBlt(dc, 0, 0, size.bmWidth, size.bmHeight, image, 0, 0, static_cast<OLE_COLOR>(shapeMask_), 0, 0,
                            false);
    SelectObject(image, previous);
    DeleteDC(image);
}

// Outside shaped mode, or before the first image is kept, HitResult stays as the caller passed it.
void Plexel::UserControl_HitTest(float X, float Y, std::int16_t& HitResult) {
    // In shaped mode the button is where its kept image shows something.
    if (!shaped_ || !shapeImage_) return;
    HDC image = CreateCompatibleDC(nullptr);
    HBITMAP previous = SelectObject(image, shapeImage_);
    const COLORREF pixel = GetPixel(image, static_cast<int>(X), static_cast<int>(Y));
    SelectObject(image, previous);
    DeleteDC(image);
    // GetPixel gives CLR_INVALID for a point beyond the bitmap, which therefore counts as outside,
    // as does a pixel of the mask colour.
    const bool inside = pixel != CLR_INVALID && pixel != asColorRef(shapeMask_);
    HitResult = inside ? platform::forms::vbHitResultHit : platform::forms::vbHitResultOutside;
}

LRESULT Plexel::handleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_PAINT:
            if (!shaped_) break;
            {
                PAINTSTRUCT ps;
                // BeginPaint also validates the update region; without it Windows would go on
                // sending WM_PAINT.
                HDC dc = BeginPaint(UserControl::hWnd(), &ps);
                if (dc) showShapedImage(dc);
                EndPaint(UserControl::hWnd(), &ps);
            }
            // The message ends here because a shaped redraw itself invalidates the window:
            // redrawing on each paint would ask for the next paint without end.
            return 0;
        case WM_ENABLE:
            // Enabled or disabled by the host: the next paint shows the new state.
            invalidateArea(nullptr);
            // Unlike a shaped paint, this message still goes on to the base class.
            break;
        default: break;
    }
    return UserControlObject::handleMessage(message, wParam, lParam);
}

// ---- Core properties ----------------------------------------------------------------------------

void Plexel::setBackColor(OLE_COLOR value) { colorSet(model_.props.m_BackColor, model_.m_Colors.BackColor, value, "BackColor"); }

void Plexel::setForeColor(OLE_COLOR value) { colorSet(model_.props.m_ForeColor, model_.m_Colors.ForeColor, value, "ForeColor"); }

void Plexel::setEnabled(bool value) {
    UserControl::setEnabled(value);
    PropertyChanged("Enabled");
    mDraw_Redraw();
}

// A null font is allowed: the next redraw then takes the ambient font.
void Plexel::setFont(Ref<platform::IFontDisp> value) { standardSet(model_.props.m_Font, std::move(value), "Font"); }

std::int32_t Plexel::hwnd() const {
    return static_cast<std::int32_t>(reinterpret_cast<std::intptr_t>(UserControl::hWnd()));
}

}  // namespace plexor
