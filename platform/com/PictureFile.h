// Picture files as the picture object reads and writes them: recognising the format by its
// signature, decoding raster formats with gdk-pixbuf, and encoding PNG and ICO files.
//
// Who calls it: the picture object (StdPicture.cpp) only.
//
// Pixels cross as 0xAARRGGBB words with straight alpha, top row first (the platform's
// IconImage). A decoder refuses data of another format than the signature says, and images
// above the pixel budget or with a side above kMaxPictureSide before their pixels are allocated.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/win/IconFile.h"

namespace platform::picturefile {

enum class Format { Unknown, Bmp, Gif, Jpeg, Png, Ico };

constexpr std::uint64_t kMaxPicturePixels = 64ull * 1024 * 1024;
// The longest side a bitmap of the drawing layer may have.
constexpr int kMaxPictureSide = 32767;

// The largest picture decoded, in pixels: kMaxPicturePixels unless a program lowers it (the fuzz
// targets do, so that no input makes the decoders allocate and fill much).
std::uint64_t pixelBudget();
void setPixelBudget(std::uint64_t pixels);

Format detect(std::span<const std::uint8_t> data);

// The size fields of a bitmap information header (a BMP file's from its byte 14, a packed DIB's
// from its start). The old 12-byte core header holds unsigned 16-bit width, height, planes and
// depth at its bytes 4, 6, 8 and 10; every later header a signed 32-bit width and height at 4
// and 8 (a negative height: rows stored top-down), then 16-bit planes and depth at 12 and 14.
struct BitmapInfoSizes {
    std::uint32_t headerSize = 0;
    std::int64_t width = 0;
    std::int64_t height = 0;  // as stored: negative for top-down rows (never in a core header)
    std::uint32_t planes = 0;
    std::uint32_t depth = 0;
    bool core() const { return headerSize == 12; }
    std::int64_t rows() const { return height < 0 ? -height : height; }
};
// Nothing when `info` ends before the fields its header size calls for.
std::optional<BitmapInfoSizes> readBitmapInfoSizes(std::span<const std::uint8_t> info);

// A BMP, GIF (its first frame), JPEG or PNG image; empty when the data cannot be decoded,
// with the reason in *error.
std::optional<IconImage> decodeRaster(std::span<const std::uint8_t> data, Format format, std::string* error);

// Whether any pixel is not fully opaque.
bool hasTransparency(const IconImage& image);

// A PNG file of the pixels (with their alpha).
std::vector<std::uint8_t> encodePng(const IconImage& image);
// An ICO file with one 32-bit entry of the pixels and the mask their alpha gives.
std::vector<std::uint8_t> encodeIco(const IconImage& image);

}  // namespace platform::picturefile
