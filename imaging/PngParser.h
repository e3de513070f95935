// cPNGparser: reads PNG data into an image object. The loader (PictureLoader) offers it every
// file and byte array first; the icon reader hands it the icon entries that hold PNG data.
//
//     PngParser png;
//     if (png.LoadStream(bytes, image)) {
//         // PNG: image.Handle() tells whether it decoded (else png.error() says why)
//     }
//
// The result is True whenever the data begins with the PNG signature, whether or not decoding
// then succeeds: it tells the loader that no other reader is to be tried. False means "not
// PNG", and the image is left untouched. A decoded image has ImageType 10 and Alpha True for
// colour types with alpha or with usable tRNS data.
//
// GDI+ is offered the data first (with the host's GDI+ session token, 0 for none); where it is
// absent, as on this platform, the reader decodes by itself without copying anything for it.
//
// Format notes:
// - After the 8-byte signature come chunks: 4 bytes length (big-endian), 4 bytes type, the
//   data, 4 bytes CRC over type and data. IHDR gives the size and sample format, PLTE the
//   palette, tRNS the transparency, IDAT (one or more) the zlib-compressed scanlines, IEND
//   the end. Every other chunk is passed over unread.
// - CRCs are checked (IHDR, PLTE, IDAT, tRNS) only when zlib is present, and a stored CRC of 0
//   counts as none. A bad tRNS is ignored; any other bad chunk fails the picture.
// - The header is refused when a side is below 1, width x height x 32 passes 2^31 - 1, the
//   picture (its 32-bit pixels and the decompressed data the header promises) costs more than
//   the image budget, or the colour type and bit depth are not a pair the format defines; all of
//   this before anything is allocated for the pixels.
// - The image data is decompressed by the library's own inflate straight from the IDAT chunks
//   where they lie, a band at a time, and every scanline is unfiltered and converted as soon as
//   it is whole (PngScanlines.h). Where the own inflate refuses the data and zlib is present,
//   zlib's uncompress decodes it whole instead. Decoding with zlib first and the own inflate
//   where zlib refuses gives the same pictures (both decode deflate exactly; each only refuses
//   data the other may take), and the own inflate is several times faster, so it goes first.
#pragma once

#include <cstdint>
#include <istream>
#include <span>
#include <string>

#include "imaging/GdiplusFlat.h"
#include "imaging/PictureError.h"
#include "imaging/PixelView.h"
#include "imaging/PngScanlines.h"
#include "imaging/ZlibBinding.h"

namespace lantrix {

class cAlphaDIB;

class PngParser {
public:
    // Whether the parse may use the system's zlib; tests pass NoZlib to stand in a machine
    // without it (no CRCs checked, the own inflate decodes).
    enum class Zlib { System, None };

    explicit PngParser(Zlib zlib = Zlib::System) : useZlib_(zlib == Zlib::System) {}

    using GdiplusToken = gdiplus::GdiplusToken;

    // Decodes `stream` (the whole span) into `dibClass`.
    bool LoadStream(std::span<const std::uint8_t> stream, cAlphaDIB& dibClass, GdiplusToken GlobalToken = 0);
    // Decodes the `streamLength` bytes of `stream` from `streamOffset` (0: to the end); a window
    // that does not lie inside `stream` is refused (False) without reading.
    bool LoadStream(std::span<const std::uint8_t> stream, cAlphaDIB& dibClass, std::int64_t streamOffset,
                    std::int64_t streamLength, GdiplusToken GlobalToken = 0);
    // Decodes an open file, reading one chunk at a time; `Filename` is what GDI+ is offered
    // (without a name GDI+ is not asked). A file of 56 bytes or less is not PNG. The read
    // position is left where parsing stopped.
    bool LoadFile(std::istream& file, cAlphaDIB& dibClass, const std::string& Filename = {},
                  GdiplusToken GlobalToken = 0);

    // What the chunks said (valid after a call that returned True).
    const PngImageInfo& info() const { return info_; }
    // Why the last call that returned True gave no image (None when it gave one).
    PictureError error() const { return error_; }

    class ChunkSource;

private:
    // `bytes` (stream mode) or `fileName` (file mode) are what GDI+ is offered.
    bool ParseChunks(ChunkSource& source, cAlphaDIB& host, std::span<const std::uint8_t> bytes,
                     const std::string& fileName, GdiplusToken token);
    // True when GDI+ decoded the data into `host`.
    bool TryGdiplus(std::span<const std::uint8_t> bytes, const std::string& fileName, cAlphaDIB& host,
                    GdiplusToken token);
    // Each returns None, or the error that stops the chunk loop.
    PictureError ReadIHDR(std::span<const std::uint8_t> typeAndData, std::uint32_t storedCrc);
    PictureError ReadPLTE(std::span<const std::uint8_t> typeAndData, std::uint32_t storedCrc);
    void ReadTRNS(std::span<const std::uint8_t> typeAndData, std::uint32_t storedCrc);
    // Decompresses and decodes the image data (the IDAT chunks' data in order) into `host`.
    void Decompress(std::span<const std::span<const std::uint8_t>> pieces, cAlphaDIB& host);
    enum class DataOutcome { Decoded, PixelsFailed, DataRefused };
    // The own inflate, scanline by scanline into `target`.
    DataOutcome InflateRows(std::span<const std::span<const std::uint8_t>> pieces, PixelView target,
                            PictureError& failure);
    // zlib's uncompress of the whole data, then the scanlines; False when zlib is missing or
    // refuses the data too, or a pixel fails.
    bool ZlibRows(std::span<const std::span<const std::uint8_t>> pieces, PixelView target, PictureError& failure);
    bool CrcMismatch(std::span<const std::uint8_t> typeAndData, std::uint32_t storedCrc) const;

    bool useZlib_;
    PngReaderZlib zlib_;
    PngImageInfo info_;
    std::uint64_t expectedSize_ = 0;
    PictureError error_ = PictureError::None;
};

}  // namespace lantrix
