// cICOparser: reads icon (ICO) and cursor (CUR) files held in memory, picks one image of the
// file for a requested size and colour depth, and fills an image object with it as 32-bit
// premultiplied pixels. The loader (PictureLoader) offers it what the PNG and GIF readers
// refused; the image object's SourceIconSizes lists a file's sizes through it without a host.
//
// Format notes (little-endian):
// - Header, 6 bytes: reserved 0, type (1 icon, 2 cursor), count of directory entries.
// - Directory, 16 bytes per entry: width and height (0 means 256), colour count, reserved,
//   planes and bit count (the hot spot in cursors), data size, data offset.
// - An entry's data is a PNG stream, or a bitmap: a BITMAPINFOHEADER, a palette of 4-byte
//   entries (8 bits or less), the colour bits bottom-up with rows padded to 32 bits, then the
//   1-bit AND mask of the same size. The header's height counts both bitmaps; it is not used.
//
// A 32-bit entry takes its transparency from its alpha channel (premultiplied here); every other
// depth from its AND mask. PNG entries go to the PNG reader. Bitmap depths are decoded by the
// platform's DIB calls (CreateDIBitmap, GetDIBits), as on a true-colour display.
//
// Bounds: every entry's data must lie inside the file and hold at least a bitmap header's 40
// bytes, or the file is refused before any image is made; the colour bits and the mask of the
// chosen entry must lie inside the file, or no image is made. All offsets are computed in 64
// bits. The caller's bytes are never changed: the reader adjusts its own directory copy.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "imaging/GdiplusFlat.h"
#include "imaging/PictureError.h"
#include "platform/com/StdPicture.h"

namespace lantrix {

class cAlphaDIB;

class IcoParser {
public:
    // One directory entry as the reader keeps it (planes 1, or 255 for PNG data; the bit count
    // of the bitmap header or of the PNG header when the directory gave none).
    struct Entry {
        std::uint8_t width = 0;   // 0 means 256
        std::uint8_t height = 0;  // 0 means 256
        std::uint8_t colorCount = 0;
        std::uint8_t reserved = 0;
        std::uint16_t planes = 0;
        std::uint16_t bitCount = 0;
        std::uint32_t bytesInRes = 0;
        std::uint32_t imageOffset = 0;
        std::uint32_t dataHeaderSize = 0;  // the first 32-bit field of the entry's data
    };

    // Decodes the `streamLength` bytes of `inStream` from `streamOffset` (0: to the end). True
    // when they are a valid icon or cursor file: then, with a host, the entry nearest to
    // `desiredWidth` x `desiredHeight` (below 1: 32) at `icoBitDepth` bits is decoded into it
    // (an entry that cannot be decoded leaves the host without an image). A PNG entry gives the
    // PNG reader's answer (given `GlobalToken` for GDI+). Without a host only the directory is
    // read. False leaves the host as it was.
    bool LoadStream(std::span<const std::uint8_t> inStream, std::int32_t desiredWidth, std::int32_t desiredHeight,
                    cAlphaDIB* cHost, std::int64_t streamOffset = 0, std::int64_t streamLength = 0,
                    std::int32_t icoBitDepth = 32, gdiplus::GdiplusToken GlobalToken = 0);

    // Converts an icon or cursor picture object into `cHost`, its transparency taken from the
    // icon's mask. False for other pictures and when the icon's bitmaps cannot be read.
    bool ConvertstdPicTo32bpp(platform::IPictureDisp* stdPic, cAlphaDIB& cHost);

    // The directory of the last valid file; an index outside 1..IconCount raises error 9.
    std::int32_t IconCount() const { return static_cast<std::int32_t>(entries_.size()); }
    std::int32_t Width(std::int32_t Index) const;
    std::int32_t Height(std::int32_t Index) const;
    std::int32_t bitDepth(std::int32_t Index) const;
    bool IsIconPNG(std::int32_t Index) const;
    std::int32_t ColorCount(std::int32_t Index) const;
    std::int64_t ColorByteOffset(std::int32_t Index) const;

    // Why the last call that returned True gave no image (None when it gave one).
    PictureError error() const { return error_; }

private:
    const Entry& At(std::int32_t Index) const;
    bool ValidateDirectory();
    bool CheckPNGEntry(Entry& entry);
    std::int32_t SelectBestEntry(std::int32_t width, std::int32_t height, std::int32_t depth) const;
    void DecodeBitmapEntry(std::int32_t index, cAlphaDIB& host);
    void ApplyAlphaMask(std::int32_t index, cAlphaDIB& host) const;
    // The two ways of ApplyAlphaMask: a 32-bit entry's own alpha channel (`source`, its colour
    // bits), or the AND mask (`mask`, rows padded to 32 bits, bottom-up like the host).
    void ApplyAlphaChannel(const std::uint8_t* source, cAlphaDIB& host) const;
    void ApplyMask(const std::uint8_t* mask, cAlphaDIB& host) const;
    std::int64_t ColorByteSize(std::int32_t index) const;
    std::int64_t MaskByteSize(std::int32_t index) const;
    std::int64_t MaskByteOffset(std::int32_t index) const;

    std::uint16_t type_ = 0;  // 1 icon, 2 cursor
    std::vector<Entry> entries_;
    std::span<const std::uint8_t> iconBytes_;  // the file, during LoadStream only
    PictureError error_ = PictureError::None;
};

}  // namespace lantrix
