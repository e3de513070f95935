// Reading icon files (.ico): the directory, the entry that suits a wanted size, and its pixels.
//
// Who calls it: the platform's icon loader (LoadImageA in Resources.h), for the icons that the
// program and its libraries carry as resources, and the picture loader (OleLoadPicture in
// platform/com/StdPicture.h), for icon files read as pictures.
//
// Format notes: a 6-byte header (reserved 0, type 1, entry count), then 16-byte directory
// entries (width and height with 0 meaning 256, colour count, reserved, planes, bits per pixel,
// byte count, offset), each naming an image that is either a PNG stream or a DIB: a 40-byte
// bitmap information header whose height counts the colour rows and the AND mask rows together,
// a palette for 1, 4 and 8 bits, the colour rows bottom-up (padded to 32 bits), then the 1-bit
// AND mask rows (padded to 32 bits; 1 means transparent). 32-bit colours carry straight alpha;
// when all their alpha bytes are 0 the mask gives the transparency instead.
//
// Every length and offset is checked against the data before it is read; PNG images are held to
// the format's 256 x 256, and each of their chunks to the data, before they are decoded. A
// refusal names its reason.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/base/WinTypes.h"

namespace platform {

// Pixels as 0xAARRGGBB words (the byte order B, G, R, A in memory), straight alpha, top row first.
struct IconImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
};

enum class IconFileError {
    None,
    NotAnIconFile,     // header too short, or not the icon type
    NoEntries,         // an empty directory, or one longer than the data
    EntryOutsideData,  // the chosen image does not lie inside the data
    BadImage,          // a DIB or PNG that is cut, malformed, too large or of a kind not read here
};

// The image of the entry that suits `width` x `height` best (the exact size, else the nearest,
// larger ones first; the most bits per pixel among equals), scaled to that size. A width or
// height of 0 takes the largest entry at its own size.
std::optional<IconImage> readIconImage(std::span<const unsigned char> data, int width, int height,
                                       IconFileError* error = nullptr);

// An icon (CreateIconIndirect) of the pixels: straight-alpha colours and a mask that is set where
// they are clear. The caller destroys it with DestroyIcon; null when it cannot be made.
HICON makeIcon(const IconImage& image);

}  // namespace platform
