// Unfiltering, Adam7 passes and pixel conversion of PNG scanlines (see PngScanlines.h).
#include "imaging/PngScanlines.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>

#include "imaging/StraightPixel.h"

namespace lantrix {

using namespace png;

void DefaultPalette(PngImageInfo& info) {
    if (info.pngColorType != kGray && info.pngColorType != kPalette) return;
    if (!info.paletteBytes.empty() && info.pngColorType == kPalette) return;
    info.paletteBytes.assign(768, 0);
    if (info.pngColorType == kGray) {
        if (info.pngBitDepth > 8) return;  // 16-bit gray reads its samples directly
        const int top = (1 << info.pngBitDepth) - 1;
        for (int i = 1; i <= top; ++i) {
            const auto level = static_cast<std::uint8_t>(i * (255 / top));
            std::fill_n(info.paletteBytes.begin() + 3 * i, 3, level);
        }
    } else if (info.pngBitDepth == 1) {
        std::fill_n(info.paletteBytes.begin() + 3, 3, 255);
    }
}

namespace png {

std::int16_t PaethPredictor(std::int16_t a, std::int16_t b, std::int16_t c) {
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    if (pa <= pb && pa <= pc) return a;
    if (pb <= pc) return b;
    return c;
}

void UnfilterSub(std::span<std::uint8_t> buffer, std::uint64_t r, std::uint64_t S, std::uint32_t n) {
    std::uint8_t* row = buffer.data() + r * S + 1;
    for (std::uint64_t i = n; i < S - 1; ++i) row[i] = static_cast<std::uint8_t>(row[i] + row[i - n]);
}

void UnfilterUp(std::span<std::uint8_t> buffer, std::uint64_t r, std::uint64_t S) {
    if (r == 0) return;
    std::uint8_t* row = buffer.data() + r * S + 1;
    const std::uint8_t* above = row - S;
    for (std::uint64_t i = 0; i < S - 1; ++i) row[i] = static_cast<std::uint8_t>(row[i] + above[i]);
}

void UnfilterAverage(std::span<std::uint8_t> buffer, std::uint64_t r, std::uint64_t S, std::uint32_t n) {
    std::uint8_t* row = buffer.data() + r * S + 1;
    const std::uint64_t length = S - 1;
    const std::uint64_t first = std::min<std::uint64_t>(n, length);
    if (r == 0) {
        for (std::uint64_t i = first; i < length; ++i) row[i] = static_cast<std::uint8_t>(row[i] + row[i - n] / 2);
        return;
    }
    const std::uint8_t* above = row - S;
    for (std::uint64_t i = 0; i < first; ++i) row[i] = static_cast<std::uint8_t>(row[i] + above[i] / 2);
    for (std::uint64_t i = first; i < length; ++i)
        row[i] = static_cast<std::uint8_t>(row[i] + (row[i - n] + above[i]) / 2);
}

void UnfilterPaeth(std::span<std::uint8_t> buffer, std::uint64_t r, std::uint64_t S, std::uint32_t n) {
    std::uint8_t* row = buffer.data() + r * S + 1;
    const std::uint64_t length = S - 1;
    const std::uint64_t first = std::min<std::uint64_t>(n, length);
    if (r == 0) {
        // Above and upper-left are 0, so the predictor is the left byte.
        for (std::uint64_t i = first; i < length; ++i) row[i] = static_cast<std::uint8_t>(row[i] + row[i - n]);
        return;
    }
    const std::uint8_t* above = row - S;
    for (std::uint64_t i = 0; i < first; ++i) row[i] = static_cast<std::uint8_t>(row[i] + above[i]);
    for (std::uint64_t i = first; i < length; ++i)
        row[i] = static_cast<std::uint8_t>(row[i] + PaethPredictor(row[i - n], above[i], above[i - n]));
}

}  // namespace png

namespace {

constexpr std::uint8_t kFilterNone = 0, kFilterSub = 1, kFilterUp = 2, kFilterAverage = 3, kFilterPaeth = 4;

// A premultiplied BGRA pixel, or none for a palette entry that does not exist.
struct IndexedPixel {
    bool valid = false;
    std::array<std::uint8_t, 4> bgra{};
};

std::array<std::uint8_t, 4> Premultiplied(std::uint8_t red, std::uint8_t green, std::uint8_t blue,
                                          std::uint8_t alpha) {
    std::array<std::uint8_t, 4> pixel{};
    PutStraightPixel(pixel.data(), red, green, blue, alpha);
    return pixel;
}

// The pixel each sample value of a gray or palette image (below 16 bits) stands for.
std::array<IndexedPixel, 256> IndexedPixels(const PngImageInfo& info) {
    std::array<IndexedPixel, 256> table{};
    const std::vector<std::uint8_t>& palette = info.paletteBytes;
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (info.pngColorType == kGray) {
            // The transparent key is compared as a whole number, so -1 never matches.
            if (static_cast<std::int32_t>(i) == info.transColor) {
                table[i] = {true, {}};
            } else if (3 * i < palette.size()) {
                const std::uint8_t level = palette[3 * i];
                table[i] = {true, Premultiplied(level, level, level, 255)};
            }
            continue;
        }
        // A tRNS chunk that came before a later header changed the colour type may be short.
        const std::uint8_t alpha = info.transColor == -1 || i >= info.transBytes.size() ? 255 : info.transBytes[i];
        if (alpha == 0) {
            table[i] = {true, {}};  // its colour is never read
        } else if (3 * i + 2 < palette.size()) {
            table[i] = {true, Premultiplied(palette[3 * i], palette[3 * i + 1], palette[3 * i + 2], alpha)};
        }
    }
    return table;
}

std::uint16_t Sample16(const std::uint8_t* at) { return static_cast<std::uint16_t>(at[0] << 8 | at[1]); }

}  // namespace

PngScanlineDecoder::PngScanlineDecoder(const PngImageInfo& info, PixelView target)
    : info_(info), target_(target), sizes_(PixelSizesOf(info.pngColorType, info.pngBitDepth)) {}

bool PngScanlineDecoder::Unfilter(std::span<std::uint8_t> buffer, std::uint64_t r, std::uint64_t S) const {
    const std::uint32_t n = sizes_.filterStep;
    switch (buffer[r * S]) {
        case kFilterNone: return true;
        case kFilterSub: UnfilterSub(buffer, r, S, n); return true;
        case kFilterUp: UnfilterUp(buffer, r, S); return true;
        case kFilterAverage: UnfilterAverage(buffer, r, S, n); return true;
        case kFilterPaeth: UnfilterPaeth(buffer, r, S, n); return true;
        default: return false;
    }
}

bool PngScanlineDecoder::DecodeNonInterlaced(std::span<std::uint8_t> data) {
    const std::uint64_t S = RowBytes(static_cast<std::uint64_t>(info_.pngWidth), sizes_.bitsPerPixel) + 1;
    const auto height = static_cast<std::uint64_t>(info_.pngHeight);
    if (data.size() < height * S) {
        failure_ = PictureError::Truncated;
        return false;
    }
    // An unknown filter type leaves its scanline as it was stored.
    for (std::uint64_t r = 0; r < height; ++r) Unfilter(data, r, S);
    return Convert(data, kNonInterlacedPass, height, S);
}

bool PngScanlineDecoder::DecodeInterlaced(std::span<const std::uint8_t> data) {
    const auto width = static_cast<std::uint64_t>(info_.pngWidth), height = static_cast<std::uint64_t>(info_.pngHeight);
    std::uint64_t largest = 0;
    for (int pass = 1; pass <= 7; ++pass) {
        const std::uint64_t S = RowBytes(PassWidth(width, pass), sizes_.bitsPerPixel) + 1;
        largest = std::max(largest, PassHeight(height, pass) * S);
    }
    std::vector<std::uint8_t> scratch(largest);

    std::uint64_t offset = 0;
    for (int pass = 1; pass <= 7; ++pass) {
        const std::uint64_t passWidth = PassWidth(width, pass), passHeight = PassHeight(height, pass);
        if (passWidth < 1 || passHeight < 1) continue;
        const std::uint64_t S = RowBytes(passWidth, sizes_.bitsPerPixel) + 1;
        const std::uint64_t passBytes = passHeight * S;
        if (offset + passBytes > data.size()) {
            failure_ = PictureError::Truncated;
            return false;
        }
        std::memcpy(scratch.data(), data.data() + offset, passBytes);
        for (std::uint64_t r = 0; r < passHeight; ++r) {
            if (!Unfilter(scratch, r, S)) {
                failure_ = PictureError::BadData;  // a filter type above 4
                return false;
            }
        }
        if (!Convert(scratch, pass, passHeight, S)) return false;
        offset += passBytes;
    }
    return true;
}

bool PngScanlineDecoder::Convert(std::span<const std::uint8_t> buffer, int pass, std::uint64_t scanlines,
                                 std::uint64_t S) const {
    if (info_.pngBitDepth == 16) return Convert16Bit(buffer, pass, scanlines, S);
    if (info_.pngColorType == kGray || info_.pngColorType == kPalette)
        return ConvertIndexedGray(buffer, pass, scanlines, S);
    return ConvertChannels8(buffer, pass, scanlines, S);
}

bool PngScanlineDecoder::ConvertIndexedGray(std::span<const std::uint8_t> buffer, int pass,
                                            std::uint64_t scanlines, std::uint64_t S) const {
    const std::array<IndexedPixel, 256> pixels = IndexedPixels(info_);
    const Adam7Pass& p = adam7Table[pass];
    const unsigned d = info_.pngBitDepth;
    const unsigned mask = (1u << d) - 1;
    for (std::uint64_t j = 0; j < scanlines; ++j) {
        std::uint8_t* out = ImageRow(p.startRow + j * p.rowStep);
        const std::uint8_t* s = buffer.data() + j * S + 1;
        unsigned shift = 8 - d;
        for (std::int32_t x = p.startColumn; x < info_.pngWidth; x += p.columnStep) {
            const IndexedPixel& pixel = pixels[(*s >> shift) & mask];
            if (!pixel.valid) {
                failure_ = PictureError::BadColorIndex;
                return false;
            }
            std::memcpy(out + 4 * static_cast<std::size_t>(x), pixel.bgra.data(), 4);
            if (shift > 0) {
                shift -= d;
            } else {
                ++s;
                shift = 8 - d;
            }
        }
    }
    return true;
}

bool PngScanlineDecoder::ConvertChannels8(std::span<const std::uint8_t> buffer, int pass, std::uint64_t scanlines,
                                          std::uint64_t S) const {
    return ConvertChannels<1>(buffer, pass, scanlines, S);
}

bool PngScanlineDecoder::Convert16Bit(std::span<const std::uint8_t> buffer, int pass, std::uint64_t scanlines,
                                      std::uint64_t S) const {
    return ConvertChannels<2>(buffer, pass, scanlines, S);
}

template <int SampleBytes>
bool PngScanlineDecoder::ConvertChannels(std::span<const std::uint8_t> buffer, int pass, std::uint64_t scanlines,
                                         std::uint64_t S) const {
    constexpr int B = SampleBytes;
    // A sample as stored: one byte, or a big-endian 16-bit number compared whole with the key.
    const auto sample = [](const std::uint8_t* at) -> std::uint16_t {
        if constexpr (B == 1) return at[0];
        return Sample16(at);
    };
    // The tRNS key (gray, or red, green, blue): below 16 bits the low bytes ReadTRNS packed into
    // transColor; at 16 bits the whole samples. A later tRNS chunk too short to give a key keeps
    // the earlier key but not its bytes: then there is no key.
    const std::size_t keySamples = info_.pngColorType == kRgb ? 3 : 1;
    std::array<std::uint16_t, 3> key{};
    bool keyed = info_.transColor != -1;
    if constexpr (B == 1) {
        const auto packed = static_cast<std::uint32_t>(info_.transColor);
        key = {static_cast<std::uint16_t>((packed >> 16) & 255), static_cast<std::uint16_t>((packed >> 8) & 255),
               static_cast<std::uint16_t>(packed & 255)};
    } else {
        keyed = keyed && info_.transBytes.size() >= 2 * keySamples;
        if (keyed)
            for (std::size_t i = 0; i < keySamples; ++i) key[i] = Sample16(info_.transBytes.data() + 2 * i);
    }
    const Adam7Pass& p = adam7Table[pass];
    const std::uint32_t step = sizes_.filterStep;
    for (std::uint64_t j = 0; j < scanlines; ++j) {
        std::uint8_t* out = ImageRow(p.startRow + j * p.rowStep);
        const std::uint8_t* s = buffer.data() + j * S + 1;
        for (std::int32_t x = p.startColumn; x < info_.pngWidth; x += p.columnStep, s += step) {
            std::uint8_t* pixel = out + 4 * static_cast<std::size_t>(x);
            // Colours keep the first byte of each sample (16-bit samples are truncated).
            switch (info_.pngColorType) {
                case kRgba: PutStraightPixel(pixel, s[0], s[B], s[2 * B], s[3 * B]); break;
                case kGrayAlpha: PutStraightPixel(pixel, s[0], s[0], s[0], s[B]); break;
                case kRgb: {
                    const bool transparent =
                        keyed && sample(s) == key[0] && sample(s + B) == key[1] && sample(s + 2 * B) == key[2];
                    PutStraightPixel(pixel, s[0], s[B], s[2 * B], transparent ? 0 : 255);
                    break;
                }
                default: {  // gray at 16 bits (smaller gray goes through ConvertIndexedGray)
                    const bool transparent = keyed && sample(s) == key[0];
                    PutStraightPixel(pixel, s[0], s[0], s[0], transparent ? 0 : 255);
                }
            }
        }
    }
    return true;
}

}  // namespace lantrix
