// The PNG reader's second half: from decompressed scanlines to the image's pixels. It undoes the
// five scanline filters, walks the seven Adam7 passes of an interlaced image (or the one
// "pass 8" of a plain one) and converts every sample layout, with the palette and the tRNS
// transparency, into 32-bit premultiplied pixels written straight into the image.
//
// Caller: PngParser::Decompress (PngParser.cpp), which hands the scanlines over one at a time
// as the inflate produces them, so the decompressed data never has to exist whole.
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
//
// Speed: each scanline is unfiltered by a loop made for its filter type and bytes per pixel
// into a small row buffer that stays in the first-level cache, and converted by a loop made for
// its colour type and depth, which writes every byte of every pixel (so the image need not be
// cleared first).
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

// Undoes filter `type` (1 Sub, 2 Up, 3 Average, 4 Paeth; any other value copies) of one
// scanline's `length` sample bytes: `filtered` as stored, `prior` the unfiltered scanline above
// (nullptr for the first one of a pass), into `out`, which may be `filtered` itself. `n` is the
// filter step (at least 1). Reads and writes nothing outside the `length` bytes of each row.
void UnfilterRow(std::uint8_t type, const std::uint8_t* filtered, const std::uint8_t* prior, std::uint8_t* out,
                 std::size_t length, std::uint32_t n);

// The same, for rows that carry PngRowDecoder::kReadSlack bytes behind them and an `out` apart
// from both others: the loops may then read and write whole words past a pixel.
void UnfilterPaddedRow(std::uint8_t type, const std::uint8_t* filtered, const std::uint8_t* prior, std::uint8_t* out,
                       std::size_t length, std::uint32_t n);

// Undo one filter on scanline r of `buffer` (stride S, pixel bytes from r x S + 1), in place.
void UnfilterSub(std::span<std::uint8_t> buffer, std::uint64_t r, std::uint64_t S, std::uint32_t n);
void UnfilterUp(std::span<std::uint8_t> buffer, std::uint64_t r, std::uint64_t S);
void UnfilterAverage(std::span<std::uint8_t> buffer, std::uint64_t r, std::uint64_t S, std::uint32_t n);
void UnfilterPaeth(std::span<std::uint8_t> buffer, std::uint64_t r, std::uint64_t S, std::uint32_t n);

}  // namespace png

// Unfilters and converts the scanlines of one image, in the order they are stored.
class PngRowDecoder {
public:
    // Bytes a caller may read past the end of a scanline it hands over (and that the decoder's
    // own row buffers carry): the loops load whole words.
    static constexpr std::size_t kReadSlack = 16;

    // `info` must describe a format the PNG standard defines, with its palette prepared
    // (DefaultPalette), and `target` the pixels of a new image of pngWidth x pngHeight.
    PngRowDecoder(const PngImageInfo& info, PixelView target);

    // Bytes of the next scanline, filter-type byte included; 0 when every scanline is done.
    std::size_t NextStride() const { return pass_ < passes_.size() ? passes_[pass_].stride : 0; }
    // Bytes of all scanlines of the image.
    std::uint64_t TotalBytes() const { return total_; }

    // Unfilters and converts the next scanline (NextStride() bytes, readable kReadSlack bytes
    // further). False, with failure() telling why, for a pixel that names a palette entry the
    // palette does not have, and in an interlaced image for a filter type above 4 (a plain
    // image takes such a scanline as stored).
    bool Row(const std::uint8_t* scanline);
    // The data ended after `count` bytes of the next scanline (0 to NextStride() - 1): the rest
    // of it and every later scanline are taken as zero bytes.
    bool FinishWithZeros(const std::uint8_t* partial, std::size_t count);

    PictureError failure() const { return failure_; }

private:
    struct Pass {
        int number;           // 1 to 7, or 8 for a plain image
        std::uint64_t rows;   // scanlines in the pass
        std::size_t stride;   // filter-type byte and sample bytes
    };
    // The conversion loops (PngScanlines.cpp), one per sample layout.
    struct Conversions;
    // One scanline's conversion into a picture row, from column `first` every `step` columns.
    using Converter = bool (*)(const PngRowDecoder&, const std::uint8_t* samples, std::uint8_t* row,
                               std::int32_t first, std::int32_t step);

    // Picture row y counted from the top (the image is stored bottom-up).
    std::uint8_t* ImageRow(std::uint64_t y) const {
        return target_.row(target_.rows() - 1 - static_cast<std::int32_t>(y));
    }

    const PngImageInfo& info_;
    PixelView target_;
    png::PixelSizes sizes_;
    std::vector<Pass> passes_;
    std::size_t pass_ = 0;
    std::uint64_t row_ = 0;  // scanline within the pass
    std::uint64_t total_ = 0;
    // The unfiltered scanline above and the one being made, with their slack.
    std::vector<std::uint8_t> rows_;
    std::uint8_t* prior_ = nullptr;
    std::uint8_t* current_ = nullptr;
    bool hasPrior_ = false;
    Converter convert_ = nullptr;
    PictureError failure_ = PictureError::None;

    // What the conversions read.
    std::uint32_t indexed_[256] = {};  // gray and palette samples below 16 bits: BGRA pixels
    bool indexedValid_[256] = {};      // false: a palette entry the palette does not have
    std::uint32_t keyLow_ = 0;         // the tRNS key below 16 bits: 0xBBGGRR (gray: the sample)
    std::uint16_t key16_[3] = {};      // the tRNS key at 16 bits
    bool keyed_ = false;
    std::int32_t width_ = 0;
};

// Unfilters and converts scanlines held whole (`data`, which may end early: missing bytes are
// zero), as PngRowDecoder does piece by piece. False as PngRowDecoder::Row, with `failure`.
bool DecodeScanlines(const PngImageInfo& info, PixelView target, std::span<const std::uint8_t> data,
                     PictureError& failure);

}  // namespace lantrix
