// cGIFparser: reads the first frame of GIF data into an image object, at the frame's own size
// whatever its place on the canvas. The loader (PictureLoader) offers it what the PNG reader
// refused.
//
// Format notes (little-endian):
// - Header "GIF87a" or "GIF89a" (any case), the logical screen descriptor (bytes 6 to 12; bit 7
//   of byte 10 announces a global colour table of 2^(bits 0-2 + 1) entries of red, green, blue
//   from byte 13).
// - Blocks: 0x21 extensions (0xF9 graphic control: packed fields with the transparent flag in
//   bit 0, delay, transparent index; 0xFF application; others), 0x2C an image descriptor, 0x3B
//   the trailer. Data comes in sub-blocks, each led by its length, ended by a 0 length.
// - Image descriptor: left, top, width, height, packed fields (bit 7 local colour table, bit 6
//   interlaced rows, bits 0-2 its size), the local table, the LZW minimum code size, the data.
//
// The frame's LZW data is decoded here (GifLzw.h) to one index per pixel; each index is looked
// up in the frame's colour table (local, else global). With a transparent index from the last
// graphic control extension before the frame, that index is fully transparent and Alpha is
// True; otherwise the image is opaque. ImageType is 9.
//
// Results: False for data that is not GIF or not a usable one (no frame, no colour table, LZW
// data that does not decode, a frame without pixels): the loader goes on to the next reader.
// True otherwise, with no image when the data ends inside a block, a pixel names an index
// outside the colour table, or the frame costs more than the image budget.
#pragma once

#include <cstdint>
#include <span>

#include "imaging/PictureError.h"

namespace lantrix {

class cAlphaDIB;

class GifParser {
public:
    bool LoadStream(std::span<const std::uint8_t> inStream, cAlphaDIB& cHost, std::int64_t streamOffset = 0,
                    std::int64_t streamLength = 0);

    // Why the last call gave no image (None when it gave one).
    PictureError error() const { return error_; }

private:
    bool ParseGIF(std::span<const std::uint8_t> gif, cAlphaDIB& host);

    PictureError error_ = PictureError::None;
};

}  // namespace lantrix
