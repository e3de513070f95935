// Pictures on the button: drawing a bitmap or icon picture with one colour, the mask colour,
// transparent (mPicture_Draw through the masked copy mPicture_TransparentBlt), and the picture
// effects that make the disabled, pressed, focus and hover pictures from Picture (grey,
// lighter, darker).
//
// The picture layer and the drop-down layer of the painter draw with mPicture_Draw; the control
// rebuilds its effect pictures with makeEffectPicture when Picture, MaskColor or an effect
// property is set. User-interface thread.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/com/StdPicture.h"

namespace plexor {

// Picture effects (ecPictureEffect).
enum PictureEffect : std::int32_t { kNoEffect = 0, kGrayPicture = 1, kLighterPicture = 2, kDarknessPicture = 3 };

// Copies the Width x Height area of `source` at (sourceX, sourceY) onto `surface` at (x, y),
// leaving `surface` as it was where the source shows `maskColor` (an RGB or system colour).
// With `stretch` (the control's PictureStretch) and a sourceWidth other than 0, the
// sourceWidth x sourceHeight area is stretched to Width x Height.
void mPicture_TransparentBlt(HDC surface, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                             HDC source, std::int32_t sourceX, std::int32_t sourceY, OLE_COLOR maskColor,
                             std::int32_t sourceWidth, std::int32_t sourceHeight, bool stretch);

// Draws a bitmap or icon picture into (x, y, width, height) of `surface` with `maskColor`
// transparent. An icon, and a bitmap with transparent pixels, is first drawn over the mask
// colour at width x height, so its transparent parts stay transparent. Other kinds draw
// nothing.
void mPicture_Draw(HDC surface, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                   const platform::Ref<platform::IPictureDisp>& picture, std::int32_t sourceX, std::int32_t sourceY,
                   OLE_COLOR maskColor, std::int32_t sourceWidth, std::int32_t sourceHeight, bool stretch);

// A picture's size in whole screen pixels (HIMETRIC converted and rounded, halves to even).
SIZE picturePixels(const platform::IPictureDisp& picture);

// Whether a picture shows anything (a bitmap or icon with a handle).
bool hasImage(const platform::Ref<platform::IPictureDisp>& picture);

// ---- Effects ----

// The lookup tables of the pixel passes: grey (766 entries, i / 3) and brightness (256 entries,
// value x (100 + percent) / 100 rounded half up and limited to 0..255).
std::array<std::int32_t, 766> greyTable();
std::array<std::int32_t, 256> brightnessTable(std::int32_t percent);

// Applies an effect to 32-bit pixels (blue, green, red, reserved per pixel) in place; pixels of
// the mask colour (RGB) and the reserved bytes stay as they are.
void applyEffectToPixels(std::vector<std::uint8_t>& pixels, std::int32_t effect, std::int32_t maskRgb);

// Applies an effect (1, 2 or 3) to the pixels of a bitmap in place.
void mPicture_ApplyEffect(HBITMAP bitmap, std::int32_t effect, std::int32_t maskRgb);

// `picture` drawn over the mask colour at its own pixel size, with the effect applied, as a new
// bitmap picture; null for a picture without an image.
platform::Ref<platform::IPictureDisp> makeEffectPicture(const platform::Ref<platform::IPictureDisp>& picture,
                                                        std::int32_t maskRgb, std::int32_t effect);

}  // namespace plexor
