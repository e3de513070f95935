// The image list's file form (SaveToFile, LoadFromFile; see cImageList.h).
//
// All numbers are 32-bit little-endian. With a header: the magic 0x5745E456, the version
// (major version of the writing program x 65536 + its minor version) and the length n of the
// icon block; a file without the magic starts with n and counts as version 0. Then the icon
// block (one record per image), the length k of the key text and the key text itself (Windows-
// 1252): each image's key followed by the character 255, and one more 255 at the end.
//
// An icon record: the icon flag and hotspot (three numbers), the colour bitmap's 24-byte BITMAP
// record, its pixels bottom-up (32 bits per pixel from version 1 on, 24 before, rows of
// 3 x w + 3 bytes), the mask's BITMAP record and its 1-bit rows bottom-up in a room of
// h x (nearest((w + 7) / 8) + 3) \ 4 x 4 bytes (8 per row for 32 pixels, where the rows
// themselves take 4: they fill the room from its start, the rest is zero).
//
// Saving replaces the file whole (never half a file, never an old tail); loading checks every
// length against the data and refuses what does not fit with error 321.
#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "mainwindow/cImageList.h"
#include "platform/runtime/App.h"
#include "platform/runtime/AtomicFile.h"
#include "platform/runtime/Conversions.h"
#include "platform/runtime/VbError.h"
#include "platform/text/CodePage.h"
#include "platform/win/Painting.h"

namespace lantrix {
namespace {

constexpr std::int32_t kMagic = 0x5745E456;
constexpr std::size_t kRoomPerImage = 16384;
constexpr std::size_t kFixedRecordBytes = 60;  // hotspot, two BITMAP records
constexpr char kKeyEnd = '\xFF';
constexpr std::int32_t kInvalidFileFormat = 321;
constexpr LONG kMaxSide = 1024;

void putLong(std::string& out, std::int32_t value) {
    const auto bits = static_cast<std::uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8) out += static_cast<char>((bits >> shift) & 0xFF);
}

void putWord(std::string& out, std::uint16_t value) {
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>(value >> 8);
}

// The platform's BITMAP record as files hold it: 24 bytes, the pointer as 4 zero bytes.
void putBitmapRecord(std::string& out, const BITMAP& bitmap) {
    putLong(out, bitmap.bmType);
    putLong(out, bitmap.bmWidth);
    putLong(out, bitmap.bmHeight);
    putLong(out, bitmap.bmWidthBytes);
    putWord(out, bitmap.bmPlanes);
    putWord(out, bitmap.bmBitsPixel);
    putLong(out, 0);
}

std::int32_t longAt(std::string_view data, std::size_t at) {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(data[at + static_cast<std::size_t>(i)]);
    return static_cast<std::int32_t>(value);
}

// Bytes per mask row: the nearest whole number to (w + 7) / 8, halves to even, then
// (that + 3) \ 4 x 4 with whole-number division: 4 bytes for 16 and 24 pixels, 8 for 32.
std::size_t maskStride(LONG width) {
    const auto bytes = static_cast<std::int64_t>(platform::roundHalfEven((static_cast<double>(width) + 7) / 8));
    return static_cast<std::size_t>((bytes + 3) / 4 * 4);
}

std::size_t colourBytes(LONG width, LONG height, bool thirtyTwoBits) {
    const auto w = static_cast<std::size_t>(width), h = static_cast<std::size_t>(height);
    return thirtyTwoBits ? w * h * 4 : h * (3 * w + 3);
}

struct DibInfo {
    BITMAPINFO info{};
    RGBQUAD second{};  // room for the second colour of a 1-bit table
};

DibInfo dibInfo(LONG width, LONG height, WORD bits) {
    DibInfo dib;
    dib.info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    dib.info.bmiHeader.biWidth = width;
    dib.info.bmiHeader.biHeight = height;  // bottom-up
    dib.info.bmiHeader.biPlanes = 1;
    dib.info.bmiHeader.biBitCount = bits;
    dib.info.bmiHeader.biCompression = BI_RGB;
    if (bits == 1) dib.second = RGBQUAD{255, 255, 255, 0};
    return dib;
}

[[noreturn]] void fault(std::int32_t number) { platform::raiseError(number, platform::App::EXEName() + ".cImageList"); }

// One icon's record; nothing when the icon cannot be read.
std::optional<std::string> iconRecord(HICON icon, HDC display) {
    ICONINFO info{};
    if (!GetIconInfo(icon, &info)) return std::nullopt;
    std::optional<std::string> record;
    BITMAP colour{}, mask{};
    if (info.hbmColor && info.hbmMask && GetObject(info.hbmColor, sizeof colour, &colour) &&
        GetObject(info.hbmMask, sizeof mask, &mask)) {
        const LONG w = colour.bmWidth, h = colour.bmHeight;
        std::string pixels(colourBytes(w, h, true), '\0');
        DibInfo colourDib = dibInfo(w, h, 32);
        const std::size_t stride = maskStride(w);
        std::string maskBits(static_cast<std::size_t>(h) * stride, '\0');
        DibInfo maskDib = dibInfo(w, h, 1);
        if (GetDIBits(display, info.hbmColor, 0, static_cast<UINT>(h), pixels.data(), &colourDib.info, DIB_RGB_COLORS) ==
                h &&
            GetDIBits(display, info.hbmMask, 0, static_cast<UINT>(h), maskBits.data(), &maskDib.info, DIB_RGB_COLORS) ==
                h) {
            std::string out;
            putLong(out, info.fIcon);
            putLong(out, static_cast<std::int32_t>(info.xHotspot));
            putLong(out, static_cast<std::int32_t>(info.yHotspot));
            colour.bmBitsPixel = 32;
            putBitmapRecord(out, colour);
            out += pixels;
            putBitmapRecord(out, mask);
            out += maskBits;
            record = std::move(out);
        }
    }
    if (info.hbmColor) DeleteObject(info.hbmColor);
    if (info.hbmMask) DeleteObject(info.hbmMask);
    return record;
}

// The icon of the record at `at` (which the caller has checked lies inside `block`).
HICON iconFromRecord(std::string_view record, bool thirtyTwoBits, LONG w, LONG h, HDC display) {
    const std::size_t colourLength = colourBytes(w, h, thirtyTwoBits);
    ICONINFO info{};
    info.fIcon = longAt(record, 0);
    info.xHotspot = static_cast<DWORD>(longAt(record, 4));
    info.yHotspot = static_cast<DWORD>(longAt(record, 8));
    info.hbmColor = CreateCompatibleBitmap(display, w, h);
    info.hbmMask = CreateBitmap(w, h, 1, 1, nullptr);
    DibInfo colourDib = dibInfo(w, h, thirtyTwoBits ? 32 : 24);
    DibInfo maskDib = dibInfo(w, h, 1);
    HICON icon = nullptr;
    if (info.hbmColor && info.hbmMask &&
        SetDIBits(display, info.hbmColor, 0, static_cast<UINT>(h), record.data() + 36, &colourDib.info,
                  DIB_RGB_COLORS) == h &&
        SetDIBits(display, info.hbmMask, 0, static_cast<UINT>(h), record.data() + 60 + colourLength, &maskDib.info,
                  DIB_RGB_COLORS) == h)
        icon = CreateIconIndirect(&info);
    if (info.hbmColor) DeleteObject(info.hbmColor);
    if (info.hbmMask) DeleteObject(info.hbmMask);
    return icon;
}

std::string readWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) fault(platform::vberr::FileNotFound);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class DisplayDC {
public:
    DisplayDC() : dc_(GetDC(nullptr)) {}
    ~DisplayDC() { ReleaseDC(nullptr, dc_); }
    DisplayDC(const DisplayDC&) = delete;
    DisplayDC& operator=(const DisplayDC&) = delete;
    operator HDC() const { return dc_; }

private:
    HDC dc_;
};

}  // namespace

bool cImageList::SaveToFile(const std::string& fileName) {
    if (list_ == nullptr) return false;
    try {
        fitKeys();
        const std::size_t room = static_cast<std::size_t>(ImageCount()) * kRoomPerImage + 1;
        DisplayDC display;
        std::string block, keys;
        for (int i = 0; i < ImageCount(); ++i) {
            HICON icon = ImageList_GetIcon(list_, i, ILD_TRANSPARENT);
            if (icon == nullptr) continue;
            const std::optional<std::string> record = iconRecord(icon, display);
            DestroyIcon(icon);
            if (!record) continue;
            if (block.size() + record->size() > room) fault(platform::vberr::SubscriptOutOfRange);
            block += *record;
            keys += platform::utf8ToAnsi(keys_[static_cast<std::size_t>(i)]) + kKeyEnd;
        }
        keys += kKeyEnd;

        std::string file;
        putLong(file, kMagic);
        putLong(file, ((platform::App::Major() & 0x7FFF) << 16) + platform::App::Minor());
        putLong(file, static_cast<std::int32_t>(block.size()));
        file += block;
        putLong(file, static_cast<std::int32_t>(keys.size()));
        file += keys;
        if (!platform::replaceFileContent(fileName, file)) fault(platform::vberr::PathFileAccessError);
        return true;
    } catch (const platform::VbError& error) {
        platform::raiseError(error.number(), platform::App::EXEName() + ".cImageList", error.description());
    }
}

bool cImageList::LoadFromFile(const std::string& fileName) {
    if (list_ == nullptr) return false;
    try {
        const std::string data = readWholeFile(fileName);
        const std::string_view view(data);
        if (view.size() < 4) fault(kInvalidFileFormat);
        std::size_t at = 0;
        std::int32_t version = 0;
        std::int32_t blockLength = longAt(view, 0);
        at = 4;
        if (blockLength == kMagic) {
            if (view.size() < 12) fault(kInvalidFileFormat);
            version = longAt(view, 4);
            blockLength = longAt(view, 8);
            at = 12;
        }
        if (blockLength < 0 || static_cast<std::size_t>(blockLength) > view.size() - at) fault(kInvalidFileFormat);
        const std::string_view block = view.substr(at, static_cast<std::size_t>(blockLength));
        at += block.size();
        std::string_view keyText;
        if (view.size() - at >= 4) {
            const std::int32_t keyLength = longAt(view, at);
            at += 4;
            if (keyLength < 0 || static_cast<std::size_t>(keyLength) > view.size() - at) fault(kInvalidFileFormat);
            keyText = view.substr(at, static_cast<std::size_t>(keyLength));
        }

        const std::size_t before = static_cast<std::size_t>(ImageCount());
        const bool thirtyTwoBits = version > 0;
        DisplayDC display;
        for (std::size_t offset = 0; offset < block.size();) {
            if (block.size() - offset < kFixedRecordBytes) fault(kInvalidFileFormat);
            const LONG w = longAt(block, offset + 16), h = longAt(block, offset + 20);
            if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide) fault(kInvalidFileFormat);
            const std::size_t length =
                kFixedRecordBytes + colourBytes(w, h, thirtyTwoBits) + static_cast<std::size_t>(h) * maskStride(w);
            if (length > block.size() - offset) fault(kInvalidFileFormat);
            HICON icon = iconFromRecord(block.substr(offset, length), thirtyTwoBits, w, h, display);
            if (icon != nullptr) {
                ImageList_AddIcon(list_, icon);
                DestroyIcon(icon);
            }
            offset += length;
        }
        fitKeys();

        std::size_t image = before;
        for (std::size_t start = 0; start <= keyText.size() && image < static_cast<std::size_t>(ImageCount());
             ++image) {
            const std::size_t end = std::min(keyText.find(kKeyEnd, start), keyText.size());
            const std::string_view piece = keyText.substr(start, end - start);
            if (!piece.empty()) storeKey(image, Variant(platform::ansiToUtf8(piece)));
            start = end + 1;
        }
        return true;
    } catch (const platform::VbError& error) {
        platform::raiseError(error.number(), platform::App::EXEName() + ".cImageList", error.description());
    }
}

}  // namespace lantrix
