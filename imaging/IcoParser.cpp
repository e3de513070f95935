// cICOparser: directory checks, entry choice, bitmap decoding and the alpha pass (see
// IcoParser.h).
#include "imaging/IcoParser.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "imaging/ByteReading.h"
#include "imaging/PngParser.h"
#include "imaging/StraightPixel.h"
#include "imaging/cAlphaDIB.h"
#include "imaging/modAlphaImages.h"
#include "platform/gdi/Gdi.h"
#include "platform/win/Painting.h"
#include "platform/runtime/VbError.h"

namespace lantrix {

namespace {

// Signed 64-bit constants make the sums they enter 64-bit as well, so the largest count of 65535
// entries gives 6 + 16 * 65535 = 1048566 without any narrowing.
constexpr std::int64_t kHeaderSize = 6;
constexpr std::int64_t kEntrySize = 16;
constexpr std::int64_t kBitmapHeaderSize = 40;
constexpr std::uint16_t kPngMarker = 0x5244;  // "DR" of "IHDR", read where a bitmap has its depth
// ValidateDirectory overwrites the directory's planes field, so after it this value is a plain
// flag for PNG data, which IsIconPNG tests.
constexpr std::uint16_t kPngPlanes = 255;
constexpr std::uint8_t kPngSignature[8] = {137, 80, 78, 71, 13, 10, 26, 10};


// A byte cannot hold 256, so 0 stands for it; the result therefore lies in 1 to 256 and is never
// zero.
std::int32_t Side(std::uint8_t field) { return field == 0 ? 256 : field; }

// Bytes per row of a DIB (rows padded to 32 bits), in 64 bits.
std::int64_t RowBytes(std::int64_t bitCount, std::int64_t width) { return (bitCount * width + 31) / 32 * 4; }

// A BITMAPINFO with room for a full palette, so the platform never reads past it.
struct BitmapInfo256 {
    // The header must stay first, with the colours directly behind it, because get() hands this
    // struct to the platform as a BITMAPINFO.
    BITMAPINFOHEADER bmiHeader{};
    RGBQUAD bmiColors[256]{};
    BITMAPINFO* get() { return reinterpret_cast<BITMAPINFO*>(this); }
};

}  // namespace

// Indices run from 1 in the interface and from 0 in the vector. The accessors below reach their
// entry through here, directly or through one another, so this one check covers them; an index of
// 0 is refused too.
const IcoParser::Entry& IcoParser::At(std::int32_t Index) const {
    if (Index < 1 || Index > IconCount()) platform::raiseError(platform::vberr::SubscriptOutOfRange);
    return entries_[static_cast<std::size_t>(Index - 1)];
}

std::int32_t IcoParser::Width(std::int32_t Index) const { return Side(At(Index).width); }
std::int32_t IcoParser::Height(std::int32_t Index) const { return Side(At(Index).height); }
std::int32_t IcoParser::bitDepth(std::int32_t Index) const { return At(Index).bitCount; }
bool IcoParser::IsIconPNG(std::int32_t Index) const { return At(Index).planes == kPngPlanes; }

// Row padding matters for narrow images. A 32 x 32 image at 4 bits has (4 * 32 + 31) / 32 * 4 = 16
// bytes per row, 512 in all; its mask has 4 bytes per row, 128 in all.
std::int64_t IcoParser::ColorByteSize(std::int32_t index) const {
    return RowBytes(bitDepth(index), Width(index)) * Height(index);
}
std::int64_t IcoParser::MaskByteSize(std::int32_t index) const { return RowBytes(1, Width(index)) * Height(index); }
// Counts back from the end of the entry's data, so the palette's size plays no part. The result is
// negative when the data is too short for its mask, which DecodeBitmapEntry has to check before
// using it.
std::int64_t IcoParser::MaskByteOffset(std::int32_t index) const {
    const Entry& e = At(index);
    return static_cast<std::int64_t>(e.imageOffset) + e.bytesInRes - MaskByteSize(index);
}

// Derives the palette's length from what header, colour bits and mask leave over. With 744 bytes
// for a 32 x 32 image at 4 bits, 744 - 512 - 128 - 40 = 64 bytes remain, which is 16 colours. Data
// that is too short gives a negative count, so callers must clamp it.
std::int32_t IcoParser::ColorCount(std::int32_t Index) const {
    const Entry& e = At(Index);
    if (e.bitCount > 8) return 0;
    // The first byte of the data is the low byte of the bitmap header's size (40 as a rule).
    const std::int64_t rest = static_cast<std::int64_t>(e.bytesInRes) - ColorByteSize(Index) - MaskByteSize(Index) -
                              (e.dataHeaderSize & 0xFF);
    return static_cast<std::int32_t>(rest / 4);
}

// Takes the palette as full, 2^bitCount entries of 4 bytes, whatever ColorCount says. At 4 bits,
// data at offset 22 with a 40-byte header has its colour bits at 22 + 40 + 64 = 126.
std::int64_t IcoParser::ColorByteOffset(std::int32_t Index) const {
    const Entry& e = At(Index);
    const std::int64_t palette = e.bitCount < 16 ? 4ll << e.bitCount : 0;
    return static_cast<std::int64_t>(e.imageOffset) + e.dataHeaderSize + palette;
}

bool IcoParser::LoadStream(std::span<const std::uint8_t> inStream, std::int32_t desiredWidth,
                           std::int32_t desiredHeight, cAlphaDIB* cHost, std::int64_t streamOffset,
                           std::int64_t streamLength, std::int32_t icoBitDepth, gdiplus::GdiplusToken GlobalToken) {
    const auto window = ByteWindow(inStream, streamOffset, streamLength);
    if (!window) return false;
    iconBytes_ = *window;
    error_ = PictureError::None;
    const bool valid = ValidateDirectory();
    // A refused file may already have filled part of the directory; clearing it keeps the
    // accessors from describing a file that was not accepted.
    if (!valid) entries_.clear();
    if (!valid || cHost == nullptr) {
        iconBytes_ = {};  // the directory stays readable, the caller's bytes are let go
        return valid;
    }
    cAlphaDIB& host = *cHost;
    if (desiredWidth < 1) desiredWidth = 32;
    if (desiredHeight < 1) desiredHeight = 32;
    // The choice is made from the directory alone, before anything touches the host.
    const std::int32_t chosen = SelectBestEntry(desiredWidth, desiredHeight, icoBitDepth);
    if (IsIconPNG(chosen)) {
        const Entry& e = At(chosen);
        PngParser png;
        // The entry's offset counts from the start of the icon file, while the PNG reader gets the
        // whole stream, so both offsets are added: an icon at 100 with an entry at 22 is read from
        // 122.
        const bool isPng = png.LoadStream(inStream, host, streamOffset + e.imageOffset, e.bytesInRes, GlobalToken);
        // Set after the PNG reader has run, and only if the host then holds an image.
        if (host.Handle() != nullptr) host.ImageType(ImageTypes::PngInIcon);
        error_ = png.error();
        iconBytes_ = {};
        return isPng;
    }
    // The old image goes first, so an entry that fails to decode leaves the host empty and not
    // with its former picture.
    host.DestroyDIB();
    DecodeBitmapEntry(chosen, host);
    iconBytes_ = {};
    // True means that the file was valid, even if the entry gave no image; error() then holds the
    // reason.
    return true;
}

// Works in two passes: the first copies the directory and adds up the data sizes, the second
// checks where each entry's data lies and corrects its depth and sides from that data. One bad
// entry refuses the whole file.
bool IcoParser::ValidateDirectory() {
    const std::span<const std::uint8_t> data = iconBytes_;
    const auto length = static_cast<std::int64_t>(data.size());
    entries_.clear();
    if (length < kHeaderSize) return false;
    const std::uint16_t reserved = ReadLe16(data.data()), type = ReadLe16(data.data() + 2), count = ReadLe16(data.data() + 4);
    if (count < 1 || reserved != 0 || (type != 1 && type != 2)) return false;
    // Must come before the loop, which reads 16 bytes per entry without further checks.
    if (kHeaderSize + kEntrySize * count > length) return false;
    type_ = type;
    std::int64_t total = kHeaderSize + kEntrySize * count;
    for (std::uint16_t i = 0; i < count; ++i) {
        const std::uint8_t* d = data.data() + kHeaderSize + kEntrySize * i;
        entries_.push_back({d[0], d[1], d[2], d[3], ReadLe16(d + 4), ReadLe16(d + 6), ReadLe32(d + 8), ReadLe32(d + 12)});
        // Sizes are summed even if entries point at the same bytes, so a file that shares data
        // between entries is refused once the sum exceeds its length.
        total += entries_.back().bytesInRes;
    }
    if (total > length) return false;

    for (Entry& e : entries_) {
        e.planes = 1;
        // Each entry's data lies inside the file and holds at least a bitmap header.
        if (e.bytesInRes < kBitmapHeaderSize || static_cast<std::int64_t>(e.imageOffset) + e.bytesInRes > length)
            return false;
        e.dataHeaderSize = ReadLe32(data.data() + e.imageOffset);
        // Offset 14 is the bit count in a bitmap header. In a PNG stream the 8-byte signature and
        // the 4-byte chunk length put "IHDR" at 12, so the same two bytes are "DR", read as
        // 0x5244.
        const std::uint16_t marker = ReadLe16(data.data() + e.imageOffset + 14);
        if (marker == 0) {
            if (e.bitCount == 0) return false;
        } else if (marker == kPngMarker) {
            if (!CheckPNGEntry(e)) return false;
        } else {
            // The bitmap's own depth wins over the directory's, whose field is a hot spot
            // coordinate in cursors.
            e.bitCount = marker;
        }
    }
    return true;
}

bool IcoParser::CheckPNGEntry(Entry& entry) {
    entry.planes = kPngPlanes;
    const std::uint8_t* d = iconBytes_.data() + entry.imageOffset;  // at least 40 bytes
    // The two marker bytes alone could occur by chance as a bitmap's depth, so the full signature
    // and chunk name are compared.
    if (std::memcmp(d, kPngSignature, 8) != 0 || std::memcmp(d + 12, "IHDR", 4) != 0) {
        entry.bitCount = 0;
        return false;
    }
    // Sides of 1 to 256 replace the directory's; others mark the entry as having no depth.
    auto takeSide = [&entry](std::int32_t side, std::uint8_t& field) {
        if (side == 256) {
            field = 0;
        } else if (side >= 1 && side <= 255) {
            field = static_cast<std::uint8_t>(side);
        } else {
            entry.bitCount = 0;
        }
    };
    takeSide(static_cast<std::int32_t>(ReadBe32(d + 16)), entry.width);
    takeSide(static_cast<std::int32_t>(ReadBe32(d + 20)), entry.height);
    // A bit count already present is kept. Otherwise it comes from the PNG header: 8-bit samples
    // give 32 with an alpha channel (colour types 4 and 6) and 24 for plain RGB (type 2), while
    // grey and palette images keep their sample depth.
    if (entry.bitCount == 0) {
        const std::uint8_t depth = d[24], colorType = d[25];
        if (depth == 16) {
            entry.bitCount = 32;
        } else if (depth != 0) {
            entry.bitCount = colorType == 4 || colorType == 6 ? 32 : colorType == 2 ? 24 : depth;
        }
    }
    return entry.bitCount > 0;
}

// Scores each entry by its distance from the request, lower being better. Asked for 32 x 32 at 32
// bits, a 48 x 48 entry at 32 bits scores 16 + 16 = 32 and a 32 x 32 entry at 8 bits scores 24, so
// the latter wins. Negative scores wait for the second loop.
std::int32_t IcoParser::SelectBestEntry(std::int32_t width, std::int32_t height, std::int32_t depth) const {
    const std::int32_t count = IconCount();
    // A single entry is taken whatever its size, as there is nothing to compare it with.
    if (count < 2) return entries_[0].bitCount != 0 ? 1 : 0;
    std::int32_t best = 10000, chosen = 0;
    std::vector<std::int32_t> score(static_cast<std::size_t>(count) + 1, 0);
    for (std::int32_t i = 1; i <= count; ++i) {
        if (bitDepth(i) == 0) continue;
        std::int32_t dw = Width(i) - width, dh = Height(i) - height;
        if (Width(i) < width) dw *= 2;  // a smaller image costs twice as much as a larger one
        if (Height(i) < height) dh *= 2;
        std::int32_t& s = score[static_cast<std::size_t>(i)];
        s = dw + dh + std::abs(depth - bitDepth(i));
        // The second loop turns this into at least 10001, above the starting value of best, so
        // such an entry can win only through the fallback to entry 1.
        if (bitDepth(i) > 32) s = -10000;
        if (s == 0) return i;
        // The strict comparison keeps the first of equal scores; the loop below runs backwards and
        // so keeps the last.
        if (s > 0 && s < best) {
            best = s;
            chosen = i;
        }
    }
    if (chosen != 0) return chosen;
    // Every entry is smaller than asked (or of an impossible depth): the least smaller one,
    // 32-bit entries first.
    for (std::int32_t i = count; i >= 1; --i) {
        std::int32_t& s = score[static_cast<std::size_t>(i)];
        // Asked for 32 x 32 at 32 bits, a 24 x 24 entry at 32 bits scored 2 * -8 + 2 * -8 = -32
        // and a 16 x 16 one -64; as 32 and 64 they now rank with the larger image first.
        s = std::abs(s) + std::abs(32 - bitDepth(i));
        if (s < best) {
            best = s;
            chosen = i;
        }
        // Guarantees a usable index. best stays as it was, so an entry reached later can still
        // replace this fallback.
        if (chosen == 0) chosen = 1;
    }
    return chosen;
}

// Lets the platform convert any depth it knows: the entry becomes a screen-compatible bitmap,
// which is read back as 32-bit pixels into the host. Transparency is then added from the file's
// own bytes.
void IcoParser::DecodeBitmapEntry(std::int32_t index, cAlphaDIB& host) {
    const Entry& e = At(index);
    const auto length = static_cast<std::int64_t>(iconBytes_.size());
    const std::int64_t colorOffset = ColorByteOffset(index), maskOffset = MaskByteOffset(index);
    // This check covers the later reads of colour bits and mask, which have no bounds checks of
    // their own, so it must stay ahead of them.
    if (colorOffset + ColorByteSize(index) > length || maskOffset < 0 || maskOffset + MaskByteSize(index) > length) {
        error_ = PictureError::Truncated;
        return;
    }
    if (!host.InitializeDIB(Width(index), Height(index))) {
        error_ = PictureError::NoMemory;
        return;
    }

    // The entry's header, changed to describe exactly the colour bits that were checked above:
    // the directory's size (single height), its depth, its palette count.
    BitmapInfo256 info;
    std::memcpy(&info.bmiHeader, iconBytes_.data() + e.imageOffset, kBitmapHeaderSize);
    info.bmiHeader.biSize = kBitmapHeaderSize;  // the palette follows this copy
    info.bmiHeader.biWidth = Width(index);
    // A positive height means bottom-up rows. The file's value would count the mask's rows as well
    // and make the platform read past the colour bits.
    info.bmiHeader.biHeight = Height(index);
    info.bmiHeader.biClrUsed = static_cast<DWORD>(std::max(0, ColorCount(index)));
    info.bmiHeader.biSizeImage = 0;
    info.bmiHeader.biXPelsPerMeter = 0;
    info.bmiHeader.biYPelsPerMeter = 0;
    // Zero here is the case in which ValidateDirectory kept the directory's bit count.
    if (info.bmiHeader.biBitCount == 0) info.bmiHeader.biBitCount = e.bitCount;
    // What follows the header (the palette, or the bit-field masks) as far as the file holds it.
    const std::int64_t tableAt = static_cast<std::int64_t>(e.imageOffset) + e.dataHeaderSize;
    if (tableAt < length) {
        // Capped at the 1024 bytes of the colour array. For a short palette the copy also takes in
        // colour bits that follow it, which biClrUsed keeps out of the palette.
        const std::int64_t available = std::min<std::int64_t>(length - tableAt, sizeof info.bmiColors);
        std::memcpy(info.bmiColors, iconBytes_.data() + tableAt, static_cast<std::size_t>(available));
    }

    HDC screen = GetDC(nullptr);
    HBITMAP bitmap = CreateDIBitmap(screen, &info.bmiHeader, CBM_INIT, iconBytes_.data() + colorOffset, info.get(),
                                    DIB_RGB_COLORS);
    if (bitmap == nullptr) {
        ReleaseDC(nullptr, screen);
        // The host already has a blank image at this point; it is removed so that a failure leaves
        // none.
        host.DestroyDIB();
        error_ = PictureError::BadData;
        return;
    }
    BitmapInfo256 out;
    out.bmiHeader = info.bmiHeader;
    out.bmiHeader.biSize = kBitmapHeaderSize;
    out.bmiHeader.biWidth = host.Width();
    out.bmiHeader.biHeight = host.Height();
    out.bmiHeader.biPlanes = 1;
    out.bmiHeader.biBitCount = 32;
    out.bmiHeader.biCompression = BI_RGB;
    out.bmiHeader.biSizeImage = static_cast<DWORD>(host.scanWidth() * host.Height());
    GetDIBits(screen, bitmap, 0, static_cast<UINT>(host.Height()), host.BitsPointer(), out.get(), DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    DeleteObject(bitmap);
    // The fourth byte of a BI_RGB pixel carries no defined alpha, so the host's pixels are not
    // finished until this pass has set it.
    ApplyAlphaMask(index, host);
}

// Needs iconBytes_ still set and the ranges checked by DecodeBitmapEntry. ApplyMask sets the
// host's alpha flag itself, whereas the alpha channel branch sets it here.
void IcoParser::ApplyAlphaMask(std::int32_t index, cAlphaDIB& host) const {
    if (bitDepth(index) == 32) {
        ApplyAlphaChannel(iconBytes_.data() + ColorByteOffset(index), host);
        host.ImageType(type_ == 1 ? ImageTypes::AlphaIcon : ImageTypes::AlphaCursor);
        host.Alpha(true);
    } else {
        ApplyMask(iconBytes_.data() + MaskByteOffset(index), host);
        host.ImageType(type_ == 1 ? ImageTypes::MaskedIcon : ImageTypes::MaskedCursor);
    }
}

// Colours come from the converted host pixels and only the alpha from the file. source runs
// straight on from row to row because 32-bit rows need no padding.
void IcoParser::ApplyAlphaChannel(const std::uint8_t* source, cAlphaDIB& host) const {
    const PixelView pixels = host.Pixels();
    for (std::int32_t r = 0; r < pixels.rows(); ++r) {
        for (std::int32_t x = 0; x < pixels.width(); ++x, source += 4) {
            std::uint8_t* p = pixels.pixel(x, r);
            if (source[3] == 0) {
                // In premultiplied form a fully transparent pixel must have zero colour too.
                StorePixel(p, 0);
            } else {
                PutStraightPixel(p, p[kRed], p[kGreen], p[kBlue], source[3]);
            }
        }
    }
}

void IcoParser::ApplyMask(const std::uint8_t* mask, cAlphaDIB& host) const {
    const PixelView pixels = host.Pixels();
    const std::int64_t rowLength = RowBytes(1, host.Width());
    bool transparent = false;
    for (std::int32_t r = 0; r < pixels.rows(); ++r) {
        const std::uint8_t* bits = mask + r * rowLength;
        for (std::int32_t x = 0; x < pixels.width(); ++x) {
            std::uint8_t* p = pixels.pixel(x, r);
            // A set bit means transparent, and the highest bit is the leftmost pixel: x = 10 tests
            // byte 1 with 0x80 >> 2 = 0x20.
            if (bits[x / 8] & (0x80 >> (x % 8))) {
                StorePixel(p, 0);
                transparent = true;
            } else {
                // At full opacity premultiplied and straight colours are equal, so the colour
                // bytes can stay.
                p[kAlpha] = 255;
            }
        }
    }
    // The host counts as having alpha only if the mask hid at least one pixel.
    host.Alpha(transparent);
}

bool IcoParser::ConvertstdPicTo32bpp(platform::IPictureDisp* stdPic, cAlphaDIB& cHost) {
    if (stdPic == nullptr || stdPic->Type() != PICTYPE_ICON) return false;
    ICONINFO icon{};
    // GetIconInfo creates copies of both bitmaps that the caller owns, so every path after it must
    // reach the DeleteObject calls below.
    if (!GetIconInfo(static_cast<HICON>(stdPic->Handle()), &icon)) return false;
    type_ = icon.fIcon ? 1 : 2;
    HDC screen = GetDC(nullptr);
    bool ok = false;
    std::vector<std::uint8_t> maskBytes;
    BitmapInfo256 query;
    query.bmiHeader.biSize = kBitmapHeaderSize;
    if (icon.hbmColor != nullptr) {
        // With no buffer and a bit count of 0, GetDIBits only fills in the header, which gives the
        // bitmap's size.
        if (GetDIBits(screen, icon.hbmColor, 0, 0, nullptr, query.get(), DIB_RGB_COLORS) != 0 &&
            cHost.InitializeDIB(query.bmiHeader.biWidth, std::abs(query.bmiHeader.biHeight))) {
            BitmapInfo256 read;
            read.bmiHeader = {kBitmapHeaderSize, cHost.Width(), cHost.Height(), 1, 32, BI_RGB, 0, 0, 0, 0, 0};
            GetDIBits(screen, icon.hbmColor, 0, static_cast<UINT>(cHost.Height()), cHost.BitsPointer(), read.get(),
                      DIB_RGB_COLORS);
            ok = true;
        }
    }
    BitmapInfo256 maskInfo;
    maskInfo.bmiHeader.biSize = kBitmapHeaderSize;
    const bool maskKnown = GetDIBits(screen, icon.hbmMask, 0, 0, nullptr, maskInfo.get(), DIB_RGB_COLORS) != 0;
    if (icon.hbmColor == nullptr && maskKnown) {
        // A monochrome icon: its mask bitmap holds both masks, so the image is half as high.
        if (cHost.InitializeDIB(maskInfo.bmiHeader.biWidth, std::abs(maskInfo.bmiHeader.biHeight) / 2)) {
            // The host's selection state is remembered and restored, so a caller that had it
            // selected in its DC finds it so again.
            const bool wasSelected = cHost.isSelectedInOwnDC();
            HDC dc = cHost.LoadDIBinDC(true);
            // Picture objects measure from the bottom left with y pointing up, so the source
            // starts at the full height and runs by a negative height to come out upright.
            stdPic->Render(dc, 0, 0, cHost.Width(), cHost.Height(), 0, stdPic->Height(), stdPic->Width(),
                           -stdPic->Height(), nullptr);
            if (!wasSelected) cHost.LoadDIBinDC(false);
            ok = true;
        }
    }
    if (ok && maskKnown) {
        const std::int64_t rowLength = RowBytes(1, cHost.Width());
        maskBytes.assign(static_cast<std::size_t>(rowLength * cHost.Height()), 0);
        BitmapInfo256 read;
        read.bmiHeader = {kBitmapHeaderSize, cHost.Width(), cHost.Height(), 1, 1, BI_RGB, 0, 0, 0, 0, 0};
        GetDIBits(screen, icon.hbmMask, 0, static_cast<UINT>(cHost.Height()), maskBytes.data(), read.get(),
                  DIB_RGB_COLORS);
    }
    ReleaseDC(nullptr, screen);
    if (icon.hbmColor) DeleteObject(icon.hbmColor);
    if (icon.hbmMask) DeleteObject(icon.hbmMask);
    // Stands after the clean-up, so failures also release the DC and the bitmaps.
    if (!ok || !maskKnown) return false;

    // One 1-bit entry whose data is exactly the mask; the icon's alpha channel is not used.
    entries_.assign(1, {});
    Entry& e = entries_[0];
    // A side of 256 becomes 0, which Side turns back into 256.
    e.width = static_cast<std::uint8_t>(cHost.Width() & 0xFF);
    e.height = static_cast<std::uint8_t>(cHost.Height() & 0xFF);
    e.planes = 1;
    e.bitCount = 1;
    // With imageOffset 0, MaskByteOffset gives 0 for this entry: a 32 x 32 mask has 128 bytes, and
    // 0 + 128 - 128 = 0.
    e.bytesInRes = static_cast<std::uint32_t>(maskBytes.size());
    ApplyMask(maskBytes.data(), cHost);
    cHost.ImageType(type_ == 1 ? ImageTypes::MaskedIcon : ImageTypes::MaskedCursor);
    return true;
}

}  // namespace lantrix
