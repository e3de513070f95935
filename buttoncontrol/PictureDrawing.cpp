// Pictures on the button (see PictureDrawing.h).
#include "buttoncontrol/PictureDrawing.h"

#include <algorithm>
#include <cmath>

#include "buttoncontrol/ButtonPainter.h"
#include "buttoncontrol/ColorArithmetic.h"
#include "platform/gdi/Gdi.h"

namespace plexor {

using platform::IPictureDisp;
using platform::Ref;

namespace {

// The raster operation "destination AND NOT source".
constexpr DWORD kDSna = 0x00220326;

// A memory context with a bitmap of its own, released when it goes.
class WorkSurface {
public:
    // The bitmap that the new context came with is remembered, because the context has to get it
    // back before the own bitmap can be deleted or handed over.
    WorkSurface(std::int32_t width, std::int32_t height, bool monochrome = false) {
        dc_ = CreateCompatibleDC(nullptr);
        bitmap_ = monochrome ? CreateBitmap(width, height, 1, 1, nullptr) : CreateCompatibleBitmap(nullptr, width, height);
        previous_ = SelectObject(dc_, bitmap_);
    }
    ~WorkSurface() {
        // Order matters: deselect, delete the bitmap, delete the context. After release() the
        // first step only repeats a selection already made, and bitmap_ is null, so the caller's
        // bitmap survives.
        SelectObject(dc_, previous_);
        if (bitmap_) DeleteObject(bitmap_);
        DeleteDC(dc_);
    }
    // A copy would hold the same handles, and the two destructors would free them twice.
    WorkSurface(const WorkSurface&) = delete;
    WorkSurface& operator=(const WorkSurface&) = delete;

    HDC dc() const { return dc_; }
    // Hands the bitmap over to the caller (deselected); the surface keeps none.
    HBITMAP release() {
        // Deselected first, since GDI allows a bitmap in only one context at a time and GetDIBits
        // expects it to be in none.
        SelectObject(dc_, previous_);
        HBITMAP bitmap = bitmap_;
        bitmap_ = nullptr;
        return bitmap;
    }

private:
    HDC dc_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HBITMAP previous_ = nullptr;
};

void fill(HDC dc, std::int32_t width, std::int32_t height, COLORREF color) {
    HBRUSH brush = CreateSolidBrush(color);
    const RECT all{0, 0, width, height};
    FillRect(dc, &all, brush);
    DeleteObject(brush);
}

// The picture rendered upright into (0, 0, width, height) of `dc`.
void render(IPictureDisp& picture, HDC dc, std::int32_t width, std::int32_t height) {
    // OLE pictures measure upwards from the bottom edge, so the source starts at the full height
    // and runs by a negative height; otherwise the image would come out upside down.
    picture.Render(dc, 0, 0, width, height, 0, picture.Height(), picture.Width(), -picture.Height(), nullptr);
}

}  // namespace

bool hasImage(const Ref<IPictureDisp>& picture) {
    // The pointer and the handle are tested before the type. Metafiles and empty pictures count as
    // no image, so callers may select or render what passes.
    return picture && picture->Handle() != nullptr &&
           (picture->Type() == PICTYPE_BITMAP || picture->Type() == PICTYPE_ICON);
}

SIZE picturePixels(const IPictureDisp& picture) {
    return SIZE{roundHalfEven(platform::pixelsFromHimetric(picture.Width())),
                roundHalfEven(platform::pixelsFromHimetric(picture.Height()))};
}

// Composes the result in memory: one copy of the background, one of the picture and a one-bit mask
// between them. The surface itself is written only by the last copy, so no intermediate stage
// shows on it.
void mPicture_TransparentBlt(HDC surface, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                             HDC source, std::int32_t sourceX, std::int32_t sourceY, OLE_COLOR maskColor,
                             std::int32_t sourceWidth, std::int32_t sourceHeight, bool stretch) {
    if (width <= 0 || height <= 0) return;
    const COLORREF mask = asColorRef(mColor_Translate(maskColor));

    // The part of the surface the picture goes over.
    WorkSurface background(width, height);
    BitBlt(background.dc(), 0, 0, width, height, surface, x, y, SRCCOPY);

    // The picture's pixels, stretched when asked.
    WorkSurface picture(width, height);
    // A monochrome source is expanded with the destination's text and background colours, so the
    // source's own colours are carried over first.
    SetBkColor(picture.dc(), GetBkColor(source));
    SetTextColor(picture.dc(), GetTextColor(source));
    if (stretch && sourceWidth != 0)
        StretchBlt(picture.dc(), 0, 0, width, height, source, sourceX, sourceY, sourceWidth, sourceHeight, SRCCOPY);
    else BitBlt(picture.dc(), 0, 0, width, height, source, sourceX, sourceY, SRCCOPY);

    // 1 exactly where the picture shows the mask colour.
    WorkSurface maskBits(width, height, true);
    // In a copy from colour to monochrome, GDI sets a bit where the pixel equals the source
    // context's background colour. Setting that colour to the mask is what produces the mask bits.
    SetBkColor(picture.dc(), mask);
    BitBlt(maskBits.dc(), 0, 0, width, height, picture.dc(), 0, 0, SRCCOPY);

    // Masked picture pixels to black, the rest of the background to black, then both ORed.
    SetTextColor(picture.dc(), RGB(0, 0, 0));
    // Expanding the mask back to colour turns 0 bits into the text colour and 1 bits into the
    // background colour. Black and white are needed for the bitwise operations to clear or keep
    // whole pixels.
    SetBkColor(picture.dc(), RGB(255, 255, 255));
    BitBlt(picture.dc(), 0, 0, width, height, maskBits.dc(), 0, 0, kDSna);
    SetTextColor(background.dc(), RGB(0, 0, 0));
    SetBkColor(background.dc(), RGB(255, 255, 255));
    // The opposite of the step before: the background survives where the mask is white and turns
    // black under the picture. At each pixel one of the two images is now black, so the OR takes
    // the other unchanged.
    BitBlt(background.dc(), 0, 0, width, height, maskBits.dc(), 0, 0, SRCAND);
    BitBlt(background.dc(), 0, 0, width, height, picture.dc(), 0, 0, SRCPAINT);

    BitBlt(surface, x, y, width, height, background.dc(), 0, 0, SRCCOPY);
}

void mPicture_Draw(HDC surface, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                   const Ref<IPictureDisp>& picture, std::int32_t sourceX, std::int32_t sourceY, OLE_COLOR maskColor,
                   std::int32_t sourceWidth, std::int32_t sourceHeight, bool stretch) {
    if (!hasImage(picture) || width <= 0 || height <= 0) return;
    const bool drawnOverMask = picture->Type() == PICTYPE_ICON || (picture->Attributes() & PICTURE_TRANSPARENT) != 0;
    if (drawnOverMask) {
        // Icons (and bitmaps with transparent pixels) are drawn over the mask colour, scaled to
        // the rectangle, so that their transparent parts take the mask colour and stay clear.
        WorkSurface work(width, height);
        fill(work.dc(), width, height, asColorRef(mColor_Translate(maskColor)));
        render(*picture, work.dc(), width, height);
        // The work surface already has the target size, so it is copied from its origin with
        // source size 0. The caller's source offset and size play no part on this path.
        mPicture_TransparentBlt(surface, x, y, width, height, work.dc(), 0, 0, maskColor, 0, 0, stretch);
        return;
    }
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP previous = SelectObject(dc, static_cast<HBITMAP>(picture->Handle()));
    mPicture_TransparentBlt(surface, x, y, width, height, dc, sourceX, sourceY, maskColor, sourceWidth, sourceHeight,
                            stretch);
    // The handle still belongs to the picture, so it is deselected but not deleted; leaving it
    // selected would keep other contexts from using it.
    SelectObject(dc, previous);
    DeleteDC(dc);
}

// ---- Effects ------------------------------------------------------------------------------------

std::array<std::int32_t, 766> greyTable() {
    std::array<std::int32_t, 766> table{};
    // The index is the sum of three channels, at most 3 * 255 = 765, hence 766 entries. A sum of
    // 180 gives grey 60.
    for (std::size_t i = 0; i < table.size(); ++i) table[i] = static_cast<std::int32_t>(i / 3);
    return table;
}

std::array<std::int32_t, 256> brightnessTable(std::int32_t percent) {
    std::array<std::int32_t, 256> table{};
    const double factor = (100.0 + percent) / 100.0;
    for (std::size_t i = 0; i < table.size(); ++i) {
        // Adding 0.5 before floor rounds to the nearest integer. At 20 percent, 200 becomes 240,
        // while 230 gives 276 and is clamped to 255.
        const auto value = static_cast<std::int32_t>(std::floor(static_cast<double>(i) * factor + 0.5));
        table[i] = std::clamp(value, 0, 255);
    }
    return table;
}

void applyEffectToPixels(std::vector<std::uint8_t>& pixels, std::int32_t effect, std::int32_t maskRgb) {
    const std::uint8_t maskRed = GetRValue(asColorRef(maskRgb)), maskGreen = GetGValue(asColorRef(maskRgb)),
                       maskBlue = GetBValue(asColorRef(maskRgb));
    // The bytes of a 32-bit pixel are ordered blue, green, red, then an unused one, which none of
    // the effects changes.
    const auto isMask = [&](const std::uint8_t* p) { return p[0] == maskBlue && p[1] == maskGreen && p[2] == maskRed; };
    if (effect == kGrayPicture) {
        const auto table = greyTable();
        for (std::size_t i = 0; i + 3 < pixels.size(); i += 4) {
            std::uint8_t* p = &pixels[i];
            // Mask pixels keep their exact value; a changed one would no longer match the mask
            // colour and would be drawn instead of staying clear.
            if (isMask(p)) continue;
            const auto grey = static_cast<std::uint8_t>(table[static_cast<std::size_t>(p[0] + p[1] + p[2])]);
            p[0] = p[1] = p[2] = grey;
        }
        return;
    }
    if (effect != kLighterPicture && effect != kDarknessPicture) return;
    const auto table = brightnessTable(effect == kLighterPicture ? 20 : -15);
    // Read from an untouched copy, written to the working one.
    const std::vector<std::uint8_t> original = pixels;
    for (std::size_t i = 0; i + 3 < pixels.size(); i += 4) {
        if (isMask(&original[i])) continue;
        for (std::size_t c = 0; c < 3; ++c) pixels[i + c] = static_cast<std::uint8_t>(table[original[i + c]]);
    }
}

void mPicture_ApplyEffect(HBITMAP bitmap, std::int32_t effect, std::int32_t maskRgb) {
    BITMAP info{};
    if (GetObjectW(bitmap, sizeof info, &info) == 0 || info.bmWidth == 0) return;
    BITMAPINFO header{};
    header.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    header.bmiHeader.biWidth = info.bmWidth;
    header.bmiHeader.biHeight = -info.bmHeight;  // top-down rows
    header.bmiHeader.biPlanes = 1;
    header.bmiHeader.biBitCount = 32;
    header.bmiHeader.biCompression = BI_RGB;
    // At 32 bits per pixel the rows need no padding, so the buffer is exactly width * height * 4
    // bytes.
    header.bmiHeader.biSizeImage = static_cast<DWORD>(info.bmWidth) * static_cast<DWORD>(info.bmHeight) * 4;
    std::vector<std::uint8_t> pixels(header.bmiHeader.biSizeImage);
    HDC screen = CreateCompatibleDC(nullptr);
    const auto lines = static_cast<UINT>(info.bmHeight);
    // The pixels are written back only if they could be read; a failed read leaves the bitmap
    // unchanged.
    if (GetDIBits(screen, bitmap, 0, lines, pixels.data(), &header, DIB_RGB_COLORS) != 0) {
        applyEffectToPixels(pixels, effect, maskRgb);
        SetDIBits(screen, bitmap, 0, lines, pixels.data(), &header, DIB_RGB_COLORS);
    }
    DeleteDC(screen);
}

Ref<IPictureDisp> makeEffectPicture(const Ref<IPictureDisp>& picture, std::int32_t maskRgb, std::int32_t effect) {
    if (!hasImage(picture)) return {};
    const SIZE size = picturePixels(*picture);
    if (size.cx <= 0 || size.cy <= 0) return {};
    WorkSurface work(size.cx, size.cy);
    // Filling with the mask colour first leaves transparent parts in that colour, which the effect
    // then skips, so drawing the result with the same mask keeps them clear.
    fill(work.dc(), size.cx, size.cy, asColorRef(maskRgb));
    render(*picture, work.dc(), size.cx, size.cy);
    // Taken out of the surface before the effect, which reads and writes the bitmap through
    // another context. The surface no longer deletes it, and the handle passes on to the returned
    // picture.
    HBITMAP bitmap = work.release();
    mPicture_ApplyEffect(bitmap, effect, maskRgb);
    return platform::pictureOwningBitmap(bitmap);
}

}  // namespace plexor
