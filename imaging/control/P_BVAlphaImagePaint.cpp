// The alpha image control's sizing, painting, redraw buffer, drop shadow and hit area; the pixel
// transforms it keeps applied to its picture (mirroring, colour mask, inversion); and the relay
// of the user control's input events to the host. Part of P_BVAlphaImage.
#include <algorithm>
#include <cmath>

#include "imaging/PictureLoader.h"
#include "imaging/PixelBudget.h"
#include "imaging/control/P_BVAlphaImage.h"
#include "platform/forms/Constants.h"
#include "platform/forms/HostedControl.h"
#include "platform/gdi/Gdi.h"
#include "platform/win/Painting.h"

namespace lantrix {

using namespace alphaimage;

namespace {

// A value taken to the nearest whole number, halves to the even neighbour.
std::int32_t whole(double value) {
    if (!std::isfinite(value)) return 0;
    return static_cast<std::int32_t>(std::clamp(std::nearbyint(value), double{INT32_MIN}, double{INT32_MAX}));
}

bool inRect(const RECT& r, std::int32_t x, std::int32_t y) {
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

// What a 32-bit image of width x height costs, in bytes (sizes below 0 count as 0).
std::uint64_t imageBytes(std::int64_t width, std::int64_t height) {
    return static_cast<std::uint64_t>(std::max<std::int64_t>(width, 0)) *
           static_cast<std::uint64_t>(std::max<std::int64_t>(height, 0)) * kBytesPerBudgetPixel;
}

std::uint64_t imageBytes(const std::unique_ptr<cAlphaDIB>& image) {
    return image && image->Handle() ? imageBytes(image->Width(), image->Height()) : 0;
}

// The margin a shadow adds on each side: its blur depth, as the shadow maker takes it.
std::int32_t shadowMargin(std::int32_t depth) { return std::clamp(depth, 0, 10); }

}  // namespace

std::int32_t P_BVAlphaImage::wholeScaleWidth() const { return hasWindow() ? whole(ScaleWidth()) : 0; }
std::int32_t P_BVAlphaImage::wholeScaleHeight() const { return hasWindow() ? whole(ScaleHeight()) : 0; }

void P_BVAlphaImage::repaint() {
    if (hasWindow()) invalidateArea(nullptr);
}

std::int32_t P_BVAlphaImage::readContainerScaleMode() const {
    if (!isHosted()) return 9;
    return Extender().Container().ScaleMode();
}

float P_BVAlphaImage::toContainer(float pixels, bool vertical) const {
    using namespace platform::forms;
    // A container whose scale could not be read gets pixels.
    if (!isHosted() || ContainerScaleMode == vbPixels || ContainerScaleMode < vbUser || ContainerScaleMode > vbCentimeters)
        return pixels;
    const std::int16_t to = ContainerScaleMode == vbUser ? std::int16_t{-1} : static_cast<std::int16_t>(ContainerScaleMode);
    const ControlContainer& container = Extender().Container();
    return static_cast<float>(vertical ? container.ScaleY(pixels, vbPixels, to) : container.ScaleX(pixels, vbPixels, to));
}

// ---- Sizing -----------------------------------------------------------------------------------------

void P_BVAlphaImage::GetImageScales(std::int32_t& Width, std::int32_t& Height, std::int32_t method,
                                    std::int32_t desiredWidth, std::int32_t desiredHeight, bool asRotatedImage) {
    if (ImageDIB->Handle() == nullptr) return;
    std::int32_t m = method < 0 ? ScaleMethod_ : method;
    if (m > ScaleFixedSize) m = ScaleFixedSize;
    if (m == ScaleFixedSize) {
        Width = ScaleCx;
        Height = ScaleCy;
        return;
    }
    if (desiredWidth <= 0) desiredWidth = wholeScaleWidth();
    if (desiredHeight <= 0) desiredHeight = wholeScaleHeight();
    const double w = ImageDIB->Width(), h = ImageDIB->Height();
    if (asRotatedImage) {
        // The box must hold the picture at any angle: its diagonal is what has to fit.
        const double d = whole(std::sqrt(w * w + h * h));
        if (m == ScaleActualSize) {
            Width = ImageDIB->Width();
            Height = ImageDIB->Height();
        } else if (m == ScaleStretch) {
            Width = whole(desiredWidth * w / d);
            Height = whole(desiredHeight * h / d);
        } else {
            const double s = std::min(desiredWidth, desiredHeight);
            Width = whole(w / d * s);
            Height = whole(h / d * s);
            if (m == ScaleShrinkOnly && (w < Width || h < Height)) {
                Width = ImageDIB->Width();
                Height = ImageDIB->Height();
            }
        }
        return;
    }
    if (m == ScaleStretch) {
        Width = desiredWidth;
        Height = desiredHeight;
    } else if (m == ScaleActualSize) {
        Width = ImageDIB->Width();
        Height = ImageDIB->Height();
    } else {
        double r = std::min(desiredWidth / w, desiredHeight / h);
        if (m == ScaleShrinkOnly && r > 1) r = 1;
        Width = whole(r * w);
        Height = whole(r * h);
    }
}

void P_BVAlphaImage::UserControl_Resize() { resizeHandler(); }

void P_BVAlphaImage::resizeHandler() {
    // The control is setting its own size (AutoSize below): nothing to do meanwhile.
    if (ScaleCx < 0) return;
    const std::int32_t sw = wholeScaleWidth(), sh = wholeScaleHeight();
    if (!userMode() && ImageDIB->Handle() == nullptr) {
        ImageDIB->InitializeDIB(sw, sh);
        ImageDIB->CreateCheckerBoard(12, 0xFFFFFF, 0xC0C0C0);
    }
    GetImageScales(ScaleCx, ScaleCy, ScaleMethod_, sw, sh, Rotates());
    const bool fixedSize = ScaleMethod_ >= ScaleFixedSize;
    if (Rotates()) {
        ImageDiagonal = whole(std::sqrt(double(ScaleCx) * ScaleCx + double(ScaleCy) * ScaleCy));
        if (fixedSize) {
            ImageLeft = std::max(0, whole(sw - ScaleCx) / 2);
            ImageTop = std::max(0, whole(sh - ScaleCy) / 2);
        } else {
            ImageLeft = whole(sw - ImageDiagonal) / 2;
            ImageTop = whole(sh - ImageDiagonal) / 2;
        }
        ActualSize = false;
    } else {
        ImageLeft = std::max(0, whole(sw - ScaleCx) / 2);
        ImageTop = std::max(0, whole(sh - ScaleCy) / 2);
        ActualSize = ScaleCy == ImageDIB->Height() && ScaleCx == ImageDIB->Width();
    }
    // Without a picture there is no size to take: deliberately, AutoSize then leaves the control
    // as it is rather than shrinking it to nothing.
    if (AutoSize() && isHosted() && ImageDIB->Handle() != nullptr) {
        const std::int32_t newWidth = Rotates() ? ImageDiagonal : ScaleCx;
        const std::int32_t newHeight = Rotates() ? ImageDiagonal : ScaleCy;
        ScaleCx = -ScaleCx;
        ImageLeft = 0;
        ImageTop = 0;
        try {
            Size(static_cast<float>(newWidth) * platform::forms::kTwipsPerPixel,
                 static_cast<float>(newHeight) * platform::forms::kTwipsPerPixel);
        } catch (const platform::VbError&) {
            // A size the host refuses leaves the control as it is.
        }
        ScaleCx = -ScaleCx;
    }
    if (!RenderAutoRedrawBuffer(true, true)) BuildHitRegion();
}

void P_BVAlphaImage::ResizeAndRefresh() {
    const std::int32_t sw = wholeScaleWidth(), sh = wholeScaleHeight();
    resizeHandler();
    // A changed size makes the host paint anyway.
    if (sw == wholeScaleWidth() && sh == wholeScaleHeight()) repaint();
}

// ---- Painting ---------------------------------------------------------------------------------------

void P_BVAlphaImage::UserControl_Paint() {
    if (HDC dc = hDC()) paintOn(dc, RECT{0, 0, wholeScaleWidth(), wholeScaleHeight()});
}

LRESULT P_BVAlphaImage::handleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != WM_PAINT) return UserControlObject::handleMessage(message, wParam, lParam);
    // The control paints no background: what lies under it shows, and only the invalid part
    // of the picture is drawn.
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(UserControl::hWnd(), &ps);
    if (dc) paintOn(dc, ps.rcPaint);
    EndPaint(UserControl::hWnd(), &ps);
    return 0;
}

void P_BVAlphaImage::paintOn(HDC dc, const RECT& invalid) {
    if (ScaleCx < 0) return;
    const std::int32_t sw = wholeScaleWidth(), sh = wholeScaleHeight();
    RECT clip = invalid;
    RECT box{};
    if (GetClipBox(dc, &box) != 0 && box.right > box.left && box.bottom > box.top) {
        clip.left = std::max(clip.left, box.left);
        clip.top = std::max(clip.top, box.top);
        clip.right = std::min(clip.right, box.right);
        clip.bottom = std::min(clip.bottom, box.bottom);
    }
    const std::int32_t extentX = Rotates() ? ImageDiagonal : ScaleCx;
    const std::int32_t extentY = Rotates() ? ImageDiagonal : ScaleCy;
    const RECT picture{ImageLeft, ImageTop, ImageLeft + extentX, ImageTop + extentY};
    const std::int32_t l = std::max(clip.left, picture.left), t = std::max(clip.top, picture.top);
    const std::int32_t r = std::min(clip.right, picture.right), b = std::min(clip.bottom, picture.bottom);
    // Only what the invalid part of the control shows of the picture is drawn.
    if (l >= r || t >= b) return;

    // A rotation works in a square that holds the drawing at any angle: drawn only when that
    // square fits the budget beside the images the control keeps.
    const bool rotationFits = !Rotates() || derivedImagesFit(rotationSquareBytes());
    if (ShadowEnabled()) {
        const std::int32_t k = TranslateColor(ShadowColor_);
        if (!ShadowImage) {
            // No kept shadow: a small picture's is made now; a larger one's did not fit the budget.
            if (shadowJustInTime())
                ImageDIB->RenderDropShadow_JIT(dc, ShadowOffsetX_ + whole(sw - ImageDIB->Width()) / 2,
                                               ShadowOffsetY_ + whole(sh - ImageDIB->Height()) / 2, ShadowDepth_, k,
                                               ShadowOpacity_);
        } else if (Rotates()) {
            if (rotationFits)
                ShadowImage->RotateAtCenterPoint(dc, static_cast<float>(Rotation_), ShadowOffsetX_ + sw / 2,
                                                 ShadowOffsetY_ + sh / 2, ScaleCx, ScaleCy, 0, 0, 0, 0,
                                                 ShadowOpacity_, nullptr, GrayScale);
        } else {
            ShadowImage->Render(dc, ShadowOffsetX_ + whole(sw - ShadowImage->Width()) / 2,
                                ShadowOffsetY_ + whole(sh - ShadowImage->Height()) / 2, 0, 0, 0, 0, 0, 0,
                                ShadowOpacity_, true, false, nullptr, -1);
        }
    }

    if (RedrawBuffer) {
        RedrawBuffer->Render(dc, l + ImageOffsetX, t + ImageOffsetY, r - l, b - t, l, t, r - l, b - t, Opacity_, true,
                             true, nullptr, GrayScale);
    } else if (Rotates()) {
        if (rotationFits)
            ImageDIB->RotateAtCenterPoint(dc, static_cast<float>(Rotation_), ImageOffsetX + sw / 2,
                                          ImageOffsetY + sh / 2, ScaleCx, ScaleCy, 0, 0, 0, 0, Opacity_, nullptr,
                                          GrayScale);
    } else if (ActualSize) {
        ImageDIB->Render(dc, l + ImageOffsetX, t + ImageOffsetY, r - l, b - t, l - ImageLeft, t - ImageTop, r - l,
                         b - t, Opacity_, true, true, nullptr, GrayScale);
    } else {
        ImageDIB->Render(dc, ImageLeft + ImageOffsetX, ImageTop + ImageOffsetY, ScaleCx, ScaleCy, 0, 0, 0, 0, Opacity_,
                         true, true, nullptr, GrayScale);
    }
}

bool P_BVAlphaImage::RenderAutoRedrawBuffer(bool rebuild, bool updateHitArea) {
    bool result = false;
    if (Props & props::RedrawBufferInForce) {
        const std::int32_t sw = wholeScaleWidth(), sh = wholeScaleHeight();
        if (rebuild || !RedrawBuffer) {
            if (!RedrawBuffer) {
                RedrawBuffer = std::make_unique<cAlphaDIB>();
                RedrawBuffer->gdiToken(ImageDIB->gdiToken());
                RedrawBuffer->ManageOwnDC(true);
            }
            if (ScaleCx == 0) return false;
            if (RedrawBuffer->Handle() && RedrawBuffer->Width() == sw && RedrawBuffer->Height() == sh)
                RedrawBuffer->EraseDIB();
            else
                RedrawBuffer->InitializeDIB(sw, sh);
        } else {
            RedrawBuffer->EraseDIB();
        }
        HDC dc = RedrawBuffer->LoadDIBinDC(true);
        if (dc != nullptr) {
            if (Rotates()) {
                RedrawBuffer->Alpha(true);
                if (derivedImagesFit(rotationSquareBytes()))
                    ImageDIB->RotateAtCenterPoint(dc, static_cast<float>(Rotation_), RedrawBuffer->Width() / 2,
                                                  RedrawBuffer->Height() / 2, ScaleCx, ScaleCy, 0, 0, 0, 0, 100,
                                                  RedrawBuffer.get(), -1);
            } else {
                RedrawBuffer->Alpha(ImageDIB->Alpha());
                ImageDIB->Render(dc, ImageLeft, ImageTop, ScaleCx, ScaleCy, 0, 0, 0, 0, 100, true, false,
                                 RedrawBuffer.get(), -1);
            }
        }
        if (updateHitArea) BuildHitRegion();
        result = true;
    }
    if (ShadowEnabled()) BuildShadow();
    return result;
}

void P_BVAlphaImage::BuildShadow() {
    // The shadow made before is not counted against the one made now.
    ShadowImage.reset();
    if (!ShadowEnabled() || shadowJustInTime()) return;  // small pictures have theirs made at each paint
    const std::int32_t color = TranslateColor(ShadowColor_);
    const std::int32_t margin = 2 * shadowMargin(ShadowDepth_);
    if (RedrawBuffer) {
        if (derivedImagesFit(imageBytes(RedrawBuffer->Width() + margin, RedrawBuffer->Height() + margin)))
            ShadowImage = RedrawBuffer->CreateDropShadow(ShadowDepth_, color);
    } else if (Rotates() || ScaleCx != ImageDIB->Width() || ScaleCy != ImageDIB->Height()) {
        // The shadow of the picture as drawn: a scaled picture casts a scaled shadow, made from
        // a scaled copy also when the picture does not turn (deliberately: a shadow of the
        // picture's own size would not fit the drawing), which the shadow's budget must hold
        // too.
        if (ScaleCx <= 0 || ScaleCy <= 0 ||
            !derivedImagesFit(imageBytes(ScaleCx, ScaleCy) + imageBytes(ScaleCx + margin, ScaleCy + margin)))
            return;
        std::unique_ptr<cAlphaDIB> scaled;
        ImageDIB->CopyImageTo(scaled, ScaleCx, ScaleCy, false);
        if (scaled && scaled->Handle()) ShadowImage = scaled->CreateDropShadow(ShadowDepth_, color);
    } else if (derivedImagesFit(imageBytes(ImageDIB->Width() + margin, ImageDIB->Height() + margin))) {
        ShadowImage = ImageDIB->CreateDropShadow(ShadowDepth_, color);
    }
}

bool P_BVAlphaImage::shadowJustInTime() const {
    return ActualSize && !Rotates() && ImageDIB->Width() <= 128 && ImageDIB->Height() <= 128;
}

bool P_BVAlphaImage::derivedImagesFit(std::uint64_t more) const {
    return WithinImageByteBudget(imageBytes(RedrawBuffer) + imageBytes(ShadowImage) + more);
}

std::uint64_t P_BVAlphaImage::rotationSquareBytes() const {
    // The square's side is the drawing size's diagonal; of it the rotation makes only what the
    // control shows.
    const double diagonal = std::sqrt(double(ScaleCx) * ScaleCx + double(ScaleCy) * ScaleCy);
    const auto side = static_cast<std::int64_t>(std::nearbyint(std::min(diagonal, double{INT32_MAX})));
    return imageBytes(std::min<std::int64_t>(side, wholeScaleWidth()), std::min<std::int64_t>(side, wholeScaleHeight()));
}

// ---- Hit area -----------------------------------------------------------------------------------------

void P_BVAlphaImage::deleteHitRegion() {
    if (HitRegion) DeleteObject(HitRegion);
    HitRegion = nullptr;
}

void P_BVAlphaImage::BuildHitRegion() {
    if (Enabled() && userMode()) {
        if (ImageDIB->Handle() && HitTest_ != HitWholeControl) {
            deleteHitRegion();
            if (!RedrawBuffer) {
                // A buffer for a moment, so the area follows scaling, rotation, mirroring and mask.
                Props |= props::RedrawBufferInForce;
                RenderAutoRedrawBuffer(true, false);
                HitRegion = RedrawBuffer ? RedrawBuffer->CreateRegion(HitTest_ - 1) : nullptr;
                Props &= ~props::RedrawBufferInForce;
                RedrawBuffer.reset();
            } else {
                HitRegion = RedrawBuffer->CreateRegion(HitTest_ - 1);
            }
            if (HitTest_ == HitBoundingRect) {
                RECT box{};
                if (HitRegion) GetRgnBox(HitRegion, &box);
                HitRect = box;
                deleteHitRegion();
            } else if (HitRegion == nullptr) {
                // No visible pixel (or no buffer): nothing of the control is hit.
                HitRect = RECT{};
            }
            return;
        }
        deleteHitRegion();
    }
    HitRect = RECT{0, 0, wholeScaleWidth(), wholeScaleHeight()};
}

bool P_BVAlphaImage::inHitArea(std::int32_t x, std::int32_t y) const {
    if (HitRegion) return PtInRegion(HitRegion, x, y) != FALSE;
    return inRect(HitRect, x, y);
}

void P_BVAlphaImage::UserControl_HitTest(float X, float Y, std::int16_t& HitResult) {
    if (inHitArea(whole(X), whole(Y))) HitResult = platform::forms::vbHitResultHit;
    if (userMode() && !inPoll_) hitTestFollowUp(X, Y, HitResult);
}

void P_BVAlphaImage::OffsetImage(bool SetOffsets, std::int32_t& X, std::int32_t& Y, std::int32_t& ShadowX,
                                 std::int32_t& ShadowY) {
    if (!SetOffsets) {
        X = ImageOffsetX;
        Y = ImageOffsetY;
        ShadowX = ShadowOffsetX_;
        ShadowY = ShadowOffsetY_;
        return;
    }
    ImageOffsetX = X;
    ImageOffsetY = Y;
    if (ShadowX != 0) ShadowOffsetX_ = ShadowX;
    if (ShadowY != 0) ShadowOffsetY_ = ShadowY;
    if (HitRegion) {
        RECT box{};
        GetRgnBox(HitRegion, &box);
        OffsetRgn(HitRegion, X - box.left, Y - box.top);
    } else {
        const std::int32_t w = HitRect.right - HitRect.left, h = HitRect.bottom - HitRect.top;
        HitRect = RECT{X, Y, X + w, Y + h};
    }
    repaint();
}

void P_BVAlphaImage::OffsetShadow(std::int32_t X, std::int32_t Y) {
    ShadowOffsetX_ = X;
    ShadowOffsetY_ = Y;
    if (ShadowEnabled()) repaint();
}

// ---- Pixel transforms kept in the picture ---------------------------------------------------------------

std::int32_t P_BVAlphaImage::TranslateColor(std::int32_t color) {
    if (color < 0) return static_cast<std::int32_t>(GetSysColor(color & 0xFF));
    return color;
}

void P_BVAlphaImage::ApplyMirror(std::int32_t newMirror) {
    // Mirroring by the difference keeps repeated settings consistent: 1 to 3 mirrors top-bottom.
    const std::int32_t change = newMirror ^ Mirror_;
    ImageDIB->MirrorImage((change & 1) != 0, (change & 2) != 0);
}

std::int32_t P_BVAlphaImage::cornerColor(std::int32_t source) const {
    const std::int32_t right = ImageDIB->Width() - 1, bottom = ImageDIB->Height() - 1;
    switch (source) {
        case 2: return ImageDIB->GetPixel(0, 0);
        case 3: return ImageDIB->GetPixel(right, 0);
        case 4: return ImageDIB->GetPixel(0, bottom);
        case 5: return ImageDIB->GetPixel(right, bottom);
        default: return Mask;
    }
}

void P_BVAlphaImage::ApplyLoadedImage() {
    // The new pixels are unmirrored, unmasked and not inverted.
    const std::int32_t mirror = Mirror_;
    Mirror_ = 0;
    ApplyMirror(mirror);
    Mirror_ = mirror;
    if (MaskApplied) {
        if (ImageDIB->Alpha()) {
            // A picture with its own transparency takes no mask.
            MaskApplied = false;
            MaskSource = 0;
        } else {
            if (MaskSource >= 2 && MaskSource <= 5) Mask = cornerColor(MaskSource);
            ImageDIB->MakeTransparent(TranslateColor(Mask));
        }
    }
    if (InversedImage()) ImageDIB->MakeImageInverse();
    ResizeAndRefresh();
}

void P_BVAlphaImage::UndoMask() {
    const std::int32_t k = TranslateColor(Mask) ^ (InversedImage() ? 0xFFFFFF : 0);
    const std::uint8_t blue = static_cast<std::uint8_t>((k >> 16) & 0xFF);
    const std::uint8_t green = static_cast<std::uint8_t>((k >> 8) & 0xFF);
    const std::uint8_t red = static_cast<std::uint8_t>(k & 0xFF);
    ByteArray2D bytes;
    if (!ImageDIB->GetDIBbits(bytes, false, true, true, true, true, 0, 0, 0, 0, true)) return;
    // Masks are applied only to pictures without transparency of their own: every clear pixel
    // came from the mask.
    for (std::size_t i = 0; i + 3 < bytes.bytes.size(); i += 4) {
        if (bytes.bytes[i + 3] != 0) continue;
        bytes.bytes[i] = blue;
        bytes.bytes[i + 1] = green;
        bytes.bytes[i + 2] = red;
        bytes.bytes[i + 3] = 255;
    }
    ImageDIB->SetDIBbits(bytes, true, true, true, true, 0, 0, 0, 0);
}

void P_BVAlphaImage::setMaskUsed(std::int32_t value) {
    if ((ImageDIB->Alpha() && !MaskApplied) || static_cast<std::uint32_t>(value) > 5 || value == MaskSource ||
        ImageDIB->ImageType() == ImageTypes::CheckerBoard)
        return;
    if (MaskApplied) UndoMask();
    if (value == 0) {
        MaskApplied = false;
    } else {
        std::int32_t clear;
        if (value == 1) {
            Mask = MaskColor_;
            clear = TranslateColor(Mask) ^ (InversedImage() ? 0xFFFFFF : 0);
        } else {
            const std::int32_t corner = cornerColor(value);
            // Mask keeps the colour before inversion, so a saved control masks the same pixels.
            clear = InversedImage() ? corner : TranslateColor(corner);
            Mask = InversedImage() ? (corner ^ 0xFFFFFF) : corner;
        }
        MaskApplied = true;
        ImageDIB->MakeTransparent(clear);
    }
    if (!RenderAutoRedrawBuffer(false, true)) BuildHitRegion();
    repaint();
    MaskSource = value;
    PropertyChanged("MaskUsed");
}

void P_BVAlphaImage::setMaskColor(std::int32_t value) {
    if (MaskApplied && MaskSource == 1) {
        UndoMask();
        ImageDIB->MakeTransparent(TranslateColor(value) ^ (InversedImage() ? 0xFFFFFF : 0));
        Mask = value;
        if (!RenderAutoRedrawBuffer(false, true)) BuildHitRegion();
        repaint();
    }
    MaskColor_ = value;
    PropertyChanged("MaskColor");
}

void P_BVAlphaImage::setInversedImage(bool value) {
    if (value == InversedImage()) return;
    flipProp(props::InversedImage);
    ImageDIB->MakeImageInverse();
    PropertyChanged("InversedImage");
    RenderAutoRedrawBuffer(false, false);
    repaint();
}

void P_BVAlphaImage::setMirror(std::int32_t value) {
    if (static_cast<std::uint32_t>(value) > 3) return;
    ApplyMirror(value);
    Mirror_ = value;
    if (!RenderAutoRedrawBuffer(false, true)) BuildHitRegion();
    repaint();
    PropertyChanged("Mirror");
}

void P_BVAlphaImage::setRotation(std::int32_t value) {
    const std::int32_t angle = value % 360;
    if (angle == Rotation_) return;
    Rotation_ = angle;
    if (!Rotates()) return;
    if (!RenderAutoRedrawBuffer(false, true)) BuildHitRegion();
    repaint();
    PropertyChanged("Rotation");
}

// ---- Show, hide, input ----------------------------------------------------------------------------------

void P_BVAlphaImage::UserControl_Show() {
    shown_ = true;
    if (Enabled()) StartTracking();
    if (ScaleCx == 0) ResizeAndRefresh();
}

void P_BVAlphaImage::UserControl_Hide() {
    shown_ = false;
    stopFade();
    if (Enabled()) StopTracking();
}

void P_BVAlphaImage::UserControl_MouseDown(std::int16_t Button, std::int16_t Shift, float X, float Y) {
    ButtonState = static_cast<std::uint16_t>(ButtonState | static_cast<std::uint16_t>(Button));
    float x = toContainer(X, false), y = toContainer(Y, true);
    RaiseEvent(MouseDown, Button, Shift, x, y);
}

void P_BVAlphaImage::UserControl_MouseMove(std::int16_t Button, std::int16_t Shift, float X, float Y) {
    float x = toContainer(X, false), y = toContainer(Y, true);
    RaiseEvent(MouseMove, Button, Shift, x, y);
}

void P_BVAlphaImage::UserControl_MouseUp(std::int16_t Button, std::int16_t Shift, float X, float Y) {
    // The low bits remember every button pressed on the control; bits 4 to 7 the button that
    // Click reports.
    const std::uint16_t pressed = ButtonState & 0xF;
    const auto button = static_cast<std::uint16_t>(Button);
    ButtonState = pressed;
    if ((button & pressed) == button) ButtonState = static_cast<std::uint16_t>(pressed | ((button * 16) & 0xF0));
    float x = toContainer(X, false), y = toContainer(Y, true);
    RaiseEvent(MouseUp, Button, Shift, x, y);
    // The runtime reports clicks of the left button only; deliberately, the other buttons
    // released over the picture where they were pressed click too (from here, on release).
    if (button != platform::forms::vbLeftButton && (button & pressed) == button && inHitArea(whole(X), whole(Y)) &&
        X >= 0 && Y >= 0 && X < wholeScaleWidth() && Y < wholeScaleHeight())
        UserControl_Click();
}

void P_BVAlphaImage::UserControl_Click() { RaiseEvent(Click, platform::forms::ByVal(static_cast<std::int16_t>(ButtonState / 16))); }

void P_BVAlphaImage::UserControl_DblClick() {
    RaiseEvent(DblClick, platform::forms::ByVal(static_cast<std::int16_t>(ButtonState / 16)));
}

void P_BVAlphaImage::UserControl_KeyDown(std::int16_t& KeyCode, std::int16_t Shift) { RaiseEvent(KeyDown, KeyCode, Shift); }

void P_BVAlphaImage::UserControl_KeyPress(std::int16_t& KeyAscii) { RaiseEvent(KeyPress, KeyAscii); }

void P_BVAlphaImage::UserControl_KeyUp(std::int16_t& KeyCode, std::int16_t Shift) { RaiseEvent(KeyUp, KeyCode, Shift); }

void P_BVAlphaImage::UserControl_OLEDragOver(platform::Ref<platform::forms::DataObject>& Data, std::int32_t& Effect,
                                             std::int16_t& Button, std::int16_t& Shift, float& X, float& Y,
                                             std::int16_t& State) {
    float x = toContainer(X, false), y = toContainer(Y, true);
    platform::forms::DataObjectArgument data(Data);
    RaiseEvent(OLEDragOver, data.value, Effect, Button, Shift, x, y, State);
}

void P_BVAlphaImage::UserControl_OLEDragDrop(platform::Ref<platform::forms::DataObject>& Data, std::int32_t& Effect,
                                             std::int16_t& Button, std::int16_t& Shift, float& X, float& Y) {
    // The host reads the dropped names from the data object: give it the names as the drop's
    // file data holds them (wide, so names the "ANSI" code page cannot hold arrive intact).
    PictureLoader::GetDroppedFileNames(Data.get());
    float x = toContainer(X, false), y = toContainer(Y, true);
    platform::forms::DataObjectArgument data(Data);
    RaiseEvent(OLEDragDrop, data.value, Effect, Button, Shift, x, y);
}

}  // namespace lantrix
