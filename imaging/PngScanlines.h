// The PNG reader's second half: from decompressed scanlines to the image's pixels. It undoes the
// five scanline filters, walks the seven Adam7 passes of an interlaced image (or the one
// "pass 8" of a plain one) and converts every sample layout, with the palette and the tRNS
// transparency, into 32-bit premultiplied pixels written straight into the image.
//
// Caller: PngParser::Decompress (PngParser.cpp), after it has created the empty image.
//
// Format notes:
// - The decompressed data is a run of scanlines, each one filter-type byte (0 None, 1 Sub,
//   2 Up, 3 Average, 4 Paeth) and RowBytes(width) bytes; an interlaced image holds the
//   scanlines of pass 1, then pass 2 ... pass 7, a pass with no columns or rows adding nothing.
// - Filters look back by the filter step (whole bytes of a pixel, 1 below 8 bits) to the left
//   and one scanline up; outside the scanline or above the first one they read 0. Each pass
//   starts again with its own first scanline.
// - Samples below 8 bits are packed most significant bits first; 16-bit samples are stored
//   most significant byte first and reduced to that byte. tRNS keys of 16-bit images compare
//   the whole 16-bit samples; smaller images compare the low byte of the key with the sample.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "imaging/PictureError.h"
#include "imaging/PixelView.h"
#include "imaging/PngFormat.h"

namespace lantrix {

// What the chunks told the reader about the image.
struct PngImageInfo {
    std::int32_t pngWidth = 0;
    std::int32_t pngHeight = 0;
    std::uint8_t pngBitDepth = 0;
    std::uint8_t pngColorType = 0;
    std::uint8_t pngInterlace = 0;  // 0 none, 1 Adam7
    // PLTE as stored (R, G, B per entry), or the default palette.
    std::vector<std::uint8_t> paletteBytes;
    // tRNS as stored; for palette images extended with opaque entries to 256.
    std::vector<std::uint8_t> transBytes;
    // -1: no transparency. Gray: the key's low byte; RGB: the keys' low bytes packed as
    // R x 65536 + G x 256 + B; palette: 0 (the alphas are in transBytes).
    std::int32_t transColor = -1;
};

// Fills paletteBytes when the image needs a palette the file did not give: the gray ramp of
// gray images below 16 bits (0/255, 0/85/170/255, steps of 17, identity), and for a palette
// image without PLTE a black palette whose entry 1 is white at 1 bit.
void DefaultPalette(PngImageInfo& info);

namespace png {

// The PNG standard's predictor: the one of left a, above b, upper-left c nearest to a + b - c,
// ties going to a, then b.
std::int16_t PaethPredictor(std::int16_t a, std::int16_t b, std::int16_t c);

// Undo one filter on scanline r of `buffer` (stride S, pixel bytes from r x S + 1), in place.
// `n` is the filter step (at least 1).
void UnfilterSub(std::span<std::uint8_t> buffer, std::uint64_t r, std::uint64_t S, std::uint32_t n);
void UnfilterUp(std::span<std::uint8_t> buffer, std::uint64_t r, std::uint64_t S);
void UnfilterAverage(std::span<std::uint8_t> buffer, std::uint64_t r, std::uint64_t S, std::uint32_t n);
void UnfilterPaeth(std::span<std::uint8_t> buffer, std::uint64_t r, std::uint64_t S, std::uint32_t n);

}  // namespace png

class PngScanlineDecoder {
public:
    // `info` must describe a format the PNG standard defines, with its palette prepared
    // (DefaultPalette), and `target` the pixels of a new image of pngWidth x pngHeight, all
    // zero.
    PngScanlineDecoder(const PngImageInfo& info, PixelView target);

    // Unfilters the scanlines in place (a filter type above 4 leaves its scanline as stored)
    // and converts them. False when the data is shorter than the image's scanlines or a
    // pixel names a palette entry the palette does not have.
    bool DecodeNonInterlaced(std::span<std::uint8_t> data);

    // Copies each pass into one scratch buffer, unfilters and converts it; `data` is not
    // changed. False as above, and for a filter type above 4.
    bool DecodeInterlaced(std::span<const std::uint8_t> data);

    // Why the last decode failed.
    PictureError failure() const { return failure_; }

private:
    // Unfilters scanline r by its filter-type byte; false for a type above 4.
    bool Unfilter(std::span<std::uint8_t> buffer, std::uint64_t r, std::uint64_t S) const;
    // Converts `scanlines` unfiltered scanlines of `pass` (stride S) into the image.
    bool Convert(std::span<const std::uint8_t> buffer, int pass, std::uint64_t scanlines, std::uint64_t S) const;
    bool ConvertChannels8(std::span<const std::uint8_t> buffer, int pass, std::uint64_t scanlines,
                          std::uint64_t S) const;
    bool ConvertIndexedGray(std::span<const std::uint8_t> buffer, int pass, std::uint64_t scanlines,
                            std::uint64_t S) const;
    bool Convert16Bit(std::span<const std::uint8_t> buffer, int pass, std::uint64_t scanlines,
                      std::uint64_t S) const;
    // The two above: colour types 2, 4 and 6 (and gray at 16 bits) with samples of 1 or 2 bytes.
    template <int SampleBytes>
    bool ConvertChannels(std::span<const std::uint8_t> buffer, int pass, std::uint64_t scanlines,
                         std::uint64_t S) const;

    const PngImageInfo& info_;
    // Picture row y counted from the top (the image is stored bottom-up).
    std::uint8_t* ImageRow(std::uint64_t y) const {
        return target_.row(target_.rows() - 1 - static_cast<std::int32_t>(y));
    }

    PixelView target_;
    png::PixelSizes sizes_;
    mutable PictureError failure_ = PictureError::None;
};

}  // namespace lantrix
