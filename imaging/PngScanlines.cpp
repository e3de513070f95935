// Unfiltering, Adam7 passes and pixel conversion of PNG scanlines (see PngScanlines.h).
#include "imaging/PngScanlines.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// ---- Unfiltering ----------------------------------------------------------------------------

namespace png {

std::int16_t PaethPredictor(std::int16_t a, std::int16_t b, std::int16_t c) {
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    if (pa <= pb && pa <= pc) return a;
    if (pb <= pc) return b;
    return c;
}

namespace {

// The predictor without branches, for the scalar loops.
inline std::uint8_t Paeth(int a, int b, int c) {
    const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
    return static_cast<std::uint8_t>(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
}

// The byte-wise loops; `N` is the filter step when it is known here, 0 when it is taken from
// `n` at run time.
template <unsigned N>
void SubRow(const std::uint8_t* x, std::uint8_t* out, std::size_t length, std::uint32_t n) {
    const std::size_t step = N ? N : n;
    const std::size_t first = std::min<std::size_t>(step, length);
    std::memmove(out, x, first);
    for (std::size_t i = first; i < length; ++i) out[i] = static_cast<std::uint8_t>(x[i] + out[i - step]);
}

void UpRow(const std::uint8_t* x, const std::uint8_t* prior, std::uint8_t* out, std::size_t length) {
    for (std::size_t i = 0; i < length; ++i) out[i] = static_cast<std::uint8_t>(x[i] + prior[i]);
}

template <unsigned N>
void AverageRow(const std::uint8_t* x, const std::uint8_t* prior, std::uint8_t* out, std::size_t length,
                std::uint32_t n) {
    const std::size_t step = N ? N : n;
    const std::size_t first = std::min<std::size_t>(step, length);
    if (prior == nullptr) {
        std::memmove(out, x, first);
        for (std::size_t i = first; i < length; ++i) out[i] = static_cast<std::uint8_t>(x[i] + out[i - step] / 2);
        return;
    }
    for (std::size_t i = 0; i < first; ++i) out[i] = static_cast<std::uint8_t>(x[i] + prior[i] / 2);
    for (std::size_t i = first; i < length; ++i)
        out[i] = static_cast<std::uint8_t>(x[i] + ((out[i - step] + prior[i]) >> 1));
}

template <unsigned N>
void PaethRow(const std::uint8_t* x, const std::uint8_t* prior, std::uint8_t* out, std::size_t length,
              std::uint32_t n) {
    const std::size_t step = N ? N : n;
    if (prior == nullptr) {  // above and upper-left are 0: the predictor is the left byte
        SubRow<N>(x, out, length, n);
        return;
    }
    const std::size_t first = std::min<std::size_t>(step, length);
    for (std::size_t i = 0; i < first; ++i) out[i] = static_cast<std::uint8_t>(x[i] + prior[i]);
    for (std::size_t i = first; i < length; ++i)
        out[i] = static_cast<std::uint8_t>(x[i] + Paeth(out[i - step], prior[i], prior[i - step]));
}

#if defined(__SSE2__)
// One pixel of N bytes (N = 3, 4, 6 or 8) at a time in a vector register; loads and stores
// touch exactly the pixel's bytes.
template <unsigned N>
inline __m128i LoadPixel(const std::uint8_t* p) {
    std::uint64_t word = 0;
    std::memcpy(&word, p, N);
    return _mm_cvtsi64_si128(static_cast<long long>(word));
}

template <unsigned N>
inline void StorePixel(std::uint8_t* p, __m128i v) {
    const auto word = static_cast<std::uint64_t>(_mm_cvtsi128_si64(v));
    std::memcpy(p, &word, N);
}

// `W` is the width of each load and store: N, or with padded rows the next whole word (the
// bytes beyond the pixel are read into lanes that are dropped, and written before the next
// pixel writes them again).
template <unsigned N, unsigned W>
void SubPixels(const std::uint8_t* x, std::uint8_t* out, std::size_t length) {
    __m128i left = _mm_setzero_si128();
    for (std::size_t i = 0; i + N <= length; i += N) {
        left = _mm_add_epi8(left, LoadPixel<W>(x + i));
        StorePixel<W>(out + i, left);
    }
}

template <unsigned N, unsigned W>
void AveragePixels(const std::uint8_t* x, const std::uint8_t* prior, std::uint8_t* out, std::size_t length) {
    const __m128i one = _mm_set1_epi8(1);
    __m128i left = _mm_setzero_si128();
    for (std::size_t i = 0; i + N <= length; i += N) {
        const __m128i above = LoadPixel<W>(prior + i);
        // (left + above) / 2 rounded down: the rounded-up average less the lost half.
        const __m128i average = _mm_sub_epi8(_mm_avg_epu8(left, above), _mm_and_si128(_mm_xor_si128(left, above), one));
        left = _mm_add_epi8(average, LoadPixel<W>(x + i));
        StorePixel<W>(out + i, left);
    }
}

template <unsigned N, unsigned W>
void PaethPixels(const std::uint8_t* x, const std::uint8_t* prior, std::uint8_t* out, std::size_t length) {
    // Samples widened to 16 bits: a left, b above, c upper-left.
    const __m128i zero = _mm_setzero_si128();
    __m128i a = zero, c = zero;
    for (std::size_t i = 0; i + N <= length; i += N) {
        const __m128i b = _mm_unpacklo_epi8(LoadPixel<W>(prior + i), zero);
        const __m128i bc = _mm_sub_epi16(b, c), ac = _mm_sub_epi16(a, c);
        const __m128i sum = _mm_add_epi16(bc, ac);
        const __m128i pa = _mm_max_epi16(bc, _mm_sub_epi16(zero, bc));
        const __m128i pb = _mm_max_epi16(ac, _mm_sub_epi16(zero, ac));
        const __m128i pc = _mm_max_epi16(sum, _mm_sub_epi16(zero, sum));
        // a where pa <= pb and pa <= pc; else b where pb <= pc; else c.
        const __m128i notA = _mm_cmpgt_epi16(pa, _mm_min_epi16(pb, pc));
        const __m128i notB = _mm_cmpgt_epi16(pb, pc);
        const __m128i bOrC = _mm_or_si128(_mm_andnot_si128(notB, b), _mm_and_si128(notB, c));
        const __m128i predicted = _mm_or_si128(_mm_andnot_si128(notA, a), _mm_and_si128(notA, bOrC));
        const __m128i result = _mm_add_epi8(_mm_packus_epi16(predicted, zero), LoadPixel<W>(x + i));
        StorePixel<W>(out + i, result);
        a = _mm_unpacklo_epi8(result, zero);
        c = b;
    }
}
#endif

// Whole pixels at the filter step N, for the steps of 8- and 16-bit colour images. `Padded`:
// the rows may be read and written a few bytes past their ends, and `out` is none of the others.
template <unsigned N, bool Padded>
void UnfilterPixels(std::uint8_t type, const std::uint8_t* x, const std::uint8_t* prior, std::uint8_t* out,
                    std::size_t length) {
#if defined(__SSE2__)
    constexpr unsigned W = Padded ? (N <= 4 ? 4 : 8) : N;
    // A scanline of these formats is a whole number of pixels.
    switch (type) {
    case 1: SubPixels<N, W>(x, out, length); return;
    case 3:
        if (prior) {
            AveragePixels<N, W>(x, prior, out, length);
            return;
        }
        break;
    case 4:
        if (prior) {
            PaethPixels<N, W>(x, prior, out, length);
            return;
        }
        SubPixels<N, W>(x, out, length);
        return;
    default: break;
    }
#endif
    switch (type) {
    case 1: SubRow<N>(x, out, length, N); return;
    case 3: AverageRow<N>(x, prior, out, length, N); return;
    case 4: PaethRow<N>(x, prior, out, length, N); return;
    default: return;
    }
}

template <bool Padded>
void Unfilter(std::uint8_t type, const std::uint8_t* filtered, const std::uint8_t* prior, std::uint8_t* out,
              std::size_t length, std::uint32_t n) {
    if (type == 2) {
        if (prior) {
            UpRow(filtered, prior, out, length);
            return;
        }
        type = 0;  // nothing above: Up adds zeros
    }
    if (type < 1 || type > 4) {
        if (out != filtered) std::memcpy(out, filtered, length);
        return;
    }
    switch (n) {
    case 1:
        if (type == 1) SubRow<1>(filtered, out, length, 1);
        else if (type == 3) AverageRow<1>(filtered, prior, out, length, 1);
        else PaethRow<1>(filtered, prior, out, length, 1);
        return;
    case 2:
        if (type == 1) SubRow<2>(filtered, out, length, 2);
        else if (type == 3) AverageRow<2>(filtered, prior, out, length, 2);
        else PaethRow<2>(filtered, prior, out, length, 2);
        return;
    case 3: UnfilterPixels<3, Padded>(type, filtered, prior, out, length); return;
    case 4: UnfilterPixels<4, Padded>(type, filtered, prior, out, length); return;
    case 6: UnfilterPixels<6, Padded>(type, filtered, prior, out, length); return;
    case 8: UnfilterPixels<8, Padded>(type, filtered, prior, out, length); return;
    default:
        if (type == 1) SubRow<0>(filtered, out, length, n);
        else if (type == 3) AverageRow<0>(filtered, prior, out, length, n);
        else PaethRow<0>(filtered, prior, out, length, n);
        return;
    }
}

}  // namespace

void UnfilterRow(std::uint8_t type, const std::uint8_t* filtered, const std::uint8_t* prior, std::uint8_t* out,
                 std::size_t length, std::uint32_t n) {
    Unfilter<false>(type, filtered, prior, out, length, n);
}

void UnfilterPaddedRow(std::uint8_t type, const std::uint8_t* filtered, const std::uint8_t* prior, std::uint8_t* out,
                       std::size_t length, std::uint32_t n) {
    Unfilter<true>(type, filtered, prior, out, length, n);
}

namespace {

void UnfilterInPlace(std::uint8_t type, std::span<std::uint8_t> buffer, std::uint64_t r, std::uint64_t S,
                     std::uint32_t n) {
    std::uint8_t* row = buffer.data() + r * S + 1;
    UnfilterRow(type, row, r == 0 ? nullptr : row - S, row, S - 1, n);
}

}  // namespace

void UnfilterSub(std::span<std::uint8_t> buffer, std::uint64_t r, std::uint64_t S, std::uint32_t n) {
    UnfilterInPlace(1, buffer, r, S, n);
}

void UnfilterUp(std::span<std::uint8_t> buffer, std::uint64_t r, std::uint64_t S) {
    UnfilterInPlace(2, buffer, r, S, 1);
}

void UnfilterAverage(std::span<std::uint8_t> buffer, std::uint64_t r, std::uint64_t S, std::uint32_t n) {
    UnfilterInPlace(3, buffer, r, S, n);
}

void UnfilterPaeth(std::span<std::uint8_t> buffer, std::uint64_t r, std::uint64_t S, std::uint32_t n) {
    UnfilterInPlace(4, buffer, r, S, n);
}

}  // namespace png

// ---- Conversion -----------------------------------------------------------------------------

namespace {

constexpr std::uint32_t kOpaque = 0xFF000000u;

// A BGRA pixel as one little-endian 32-bit number.
inline std::uint32_t Pixel(std::uint32_t red, std::uint32_t green, std::uint32_t blue, std::uint32_t alpha) {
    return blue | green << 8 | red << 16 | alpha << 24;
}

// colour x alpha / 255 rounded down, for products up to 255 x 255.
inline std::uint32_t Scale(std::uint32_t colour, std::uint32_t alpha) {
    const std::uint32_t product = colour * alpha;
    return (product + 1 + (product >> 8)) >> 8;
}

// The premultiplied pixel of a straight colour: all four bytes, zero when fully transparent.
inline std::uint32_t Premultiplied(std::uint32_t red, std::uint32_t green, std::uint32_t blue, std::uint32_t alpha) {
    if (alpha == 255) return Pixel(red, green, blue, 255);
    if (alpha == 0) return 0;
    return Pixel(Scale(red, alpha), Scale(green, alpha), Scale(blue, alpha), alpha);
}

inline void Store(std::uint8_t* row, std::int32_t x, std::uint32_t pixel) {
    std::memcpy(row + 4 * static_cast<std::size_t>(x), &pixel, 4);
}

inline std::uint32_t Load32(const std::uint8_t* p) {
    std::uint32_t word;
    std::memcpy(&word, p, 4);
    return word;
}

std::uint16_t Sample16(const std::uint8_t* at) { return static_cast<std::uint16_t>(at[0] << 8 | at[1]); }

}  // namespace

struct PngRowDecoder::Conversions {
    // Gray and palette samples below 16 bits: each sample value stands for a ready pixel.
    template <unsigned Depth>
    static bool Indexed(const PngRowDecoder& d, const std::uint8_t* s, std::uint8_t* row, std::int32_t first,
                        std::int32_t step) {
        constexpr unsigned kMask = (1u << Depth) - 1;
        unsigned shift = 8 - Depth;
        for (std::int32_t x = first; x < d.width_; x += step) {
            const unsigned sample = (*s >> shift) & kMask;
            if constexpr (Depth == 8) {
                ++s;
            } else if (shift == 0) {
                shift = 8 - Depth;
                ++s;
            } else {
                shift -= Depth;
            }
            if (!d.indexedValid_[sample]) [[unlikely]]
                return false;
            Store(row, x, d.indexed_[sample]);
        }
        return true;
    }

    // RGB at 8 bits: the three bytes, read as one word (the row carries slack behind it).
    template <bool Keyed>
    static bool Rgb8(const PngRowDecoder& d, const std::uint8_t* s, std::uint8_t* row, std::int32_t first,
                     std::int32_t step) {
        for (std::int32_t x = first; x < d.width_; x += step, s += 3) {
            const std::uint32_t rgb = Load32(s) & 0xFFFFFFu;  // red in the low byte
            const std::uint32_t bgr = __builtin_bswap32(rgb) >> 8;
            Store(row, x, Keyed && rgb == d.keyLow_ ? 0 : bgr | kOpaque);
        }
        return true;
    }

    static bool Rgba8(const PngRowDecoder& d, const std::uint8_t* s, std::uint8_t* row, std::int32_t first,
                      std::int32_t step) {
        std::int32_t x = first;
#if defined(__SSE2__)
        if (step == 1) {
            // Four pixels at a time in 16-bit lanes: colour x alpha / 255 rounded down by the
            // same exact formula as Scale (255 keeps a colour, 0 clears it), the alpha lane
            // multiplied by 255 so that it stays, red and blue changing places.
            const __m128i zero = _mm_setzero_si128();
            const __m128i keepAlpha = _mm_set_epi16(255, 0, 0, 0, 255, 0, 0, 0);
            const __m128i one = _mm_set1_epi16(1);
            const auto scaled = [&](__m128i pixels) {
                __m128i alpha = _mm_shufflelo_epi16(pixels, _MM_SHUFFLE(3, 3, 3, 3));
                alpha = _mm_or_si128(_mm_shufflehi_epi16(alpha, _MM_SHUFFLE(3, 3, 3, 3)), keepAlpha);
                const __m128i product = _mm_mullo_epi16(pixels, alpha);
                const __m128i quotient =
                    _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(product, one), _mm_srli_epi16(product, 8)), 8);
                return _mm_shufflehi_epi16(_mm_shufflelo_epi16(quotient, _MM_SHUFFLE(3, 0, 1, 2)), _MM_SHUFFLE(3, 0, 1, 2));
            };
            for (; x + 4 <= d.width_; x += 4, s += 16) {
                const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
                const __m128i result = _mm_packus_epi16(scaled(_mm_unpacklo_epi8(v, zero)), scaled(_mm_unpackhi_epi8(v, zero)));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(row + 4 * static_cast<std::size_t>(x)), result);
            }
        }
#endif
        for (; x < d.width_; x += step, s += 4) Store(row, x, Premultiplied(s[0], s[1], s[2], s[3]));
        return true;
    }

    static bool GrayAlpha8(const PngRowDecoder& d, const std::uint8_t* s, std::uint8_t* row, std::int32_t first,
                           std::int32_t step) {
        for (std::int32_t x = first; x < d.width_; x += step, s += 2) Store(row, x, Premultiplied(s[0], s[0], s[0], s[1]));
        return true;
    }

    // 16 bits: colours keep the first byte of each sample; tRNS keys compare whole samples.
    static bool Rgba16(const PngRowDecoder& d, const std::uint8_t* s, std::uint8_t* row, std::int32_t first,
                       std::int32_t step) {
        for (std::int32_t x = first; x < d.width_; x += step, s += 8) Store(row, x, Premultiplied(s[0], s[2], s[4], s[6]));
        return true;
    }

    static bool GrayAlpha16(const PngRowDecoder& d, const std::uint8_t* s, std::uint8_t* row, std::int32_t first,
                            std::int32_t step) {
        for (std::int32_t x = first; x < d.width_; x += step, s += 4) Store(row, x, Premultiplied(s[0], s[0], s[0], s[2]));
        return true;
    }

    static bool Rgb16(const PngRowDecoder& d, const std::uint8_t* s, std::uint8_t* row, std::int32_t first,
                      std::int32_t step) {
        for (std::int32_t x = first; x < d.width_; x += step, s += 6) {
            const bool transparent = d.keyed_ && Sample16(s) == d.key16_[0] && Sample16(s + 2) == d.key16_[1] &&
                                     Sample16(s + 4) == d.key16_[2];
            Store(row, x, transparent ? 0 : Pixel(s[0], s[2], s[4], 255));
        }
        return true;
    }

    static bool Gray16(const PngRowDecoder& d, const std::uint8_t* s, std::uint8_t* row, std::int32_t first,
                       std::int32_t step) {
        for (std::int32_t x = first; x < d.width_; x += step, s += 2) {
            const bool transparent = d.keyed_ && Sample16(s) == d.key16_[0];
            Store(row, x, transparent ? 0 : Pixel(s[0], s[0], s[0], 255));
        }
        return true;
    }

    static Converter For(const PngImageInfo& info, bool keyed) {
        if (info.pngBitDepth == 16) {
            switch (info.pngColorType) {
            case kRgba: return Rgba16;
            case kGrayAlpha: return GrayAlpha16;
            case kRgb: return Rgb16;
            default: return Gray16;
            }
        }
        switch (info.pngColorType) {
        case kRgba: return Rgba8;
        case kGrayAlpha: return GrayAlpha8;
        case kRgb: return keyed ? Rgb8<true> : Rgb8<false>;
        default: break;
        }
        switch (info.pngBitDepth) {
        case 1: return Indexed<1>;
        case 2: return Indexed<2>;
        case 4: return Indexed<4>;
        default: return Indexed<8>;
        }
    }
};

PngRowDecoder::PngRowDecoder(const PngImageInfo& info, PixelView target)
    : info_(info), target_(target), sizes_(PixelSizesOf(info.pngColorType, info.pngBitDepth)), width_(info.pngWidth) {
    const auto width = static_cast<std::uint64_t>(info.pngWidth), height = static_cast<std::uint64_t>(info.pngHeight);
    std::size_t widest = 0;
    const auto addPass = [&](int number, std::uint64_t passWidth, std::uint64_t passHeight) {
        if (passWidth == 0 || passHeight == 0) return;  // the pass has no bytes at all
        const std::size_t stride = RowBytes(passWidth, sizes_.bitsPerPixel) + 1;
        passes_.push_back({number, passHeight, stride});
        total_ += passHeight * stride;
        widest = std::max(widest, stride);
    };
    if (info.pngInterlace == 0) {
        addPass(kNonInterlacedPass, width, height);
    } else {
        for (int pass = 1; pass <= 7; ++pass) addPass(pass, PassWidth(width, pass), PassHeight(height, pass));
    }
    const std::size_t rowRoom = widest + kReadSlack;
    rows_.assign(2 * rowRoom, 0);
    prior_ = rows_.data();
    current_ = rows_.data() + rowRoom;

    // The pixel each sample value of a gray or palette image below 16 bits stands for.
    if ((info.pngColorType == kGray || info.pngColorType == kPalette) && info.pngBitDepth <= 8) {
        const std::vector<std::uint8_t>& palette = info.paletteBytes;
        for (std::size_t i = 0; i < 256; ++i) {
            if (info.pngColorType == kGray) {
                // The transparent key is compared as a whole number, so -1 never matches.
                if (static_cast<std::int32_t>(i) == info.transColor) {
                    indexedValid_[i] = true;
                } else if (3 * i < palette.size()) {
                    indexed_[i] = Pixel(palette[3 * i], palette[3 * i], palette[3 * i], 255);
                    indexedValid_[i] = true;
                }
                continue;
            }
            // A tRNS chunk that came before a later header changed the colour type may be short.
            const std::uint8_t alpha = info.transColor == -1 || i >= info.transBytes.size() ? 255 : info.transBytes[i];
            if (alpha == 0) {
                indexedValid_[i] = true;  // its colour is never read
            } else if (3 * i + 2 < palette.size()) {
                indexed_[i] = Premultiplied(palette[3 * i], palette[3 * i + 1], palette[3 * i + 2], alpha);
                indexedValid_[i] = true;
            }
        }
    }
    // The tRNS key: below 16 bits the low bytes ReadTRNS packed into transColor; at 16 bits the
    // whole samples. A later tRNS chunk too short to give a key keeps the earlier key but not its
    // bytes: then there is no key.
    keyed_ = info.transColor != -1;
    if (info.pngBitDepth == 16) {
        const std::size_t keySamples = info.pngColorType == kRgb ? 3 : 1;
        keyed_ = keyed_ && info.transBytes.size() >= 2 * keySamples;
        if (keyed_)
            for (std::size_t i = 0; i < keySamples; ++i) key16_[i] = Sample16(info.transBytes.data() + 2 * i);
    } else {
        const auto packed = static_cast<std::uint32_t>(info.transColor);
        keyLow_ = ((packed >> 16) & 255) | (packed & 0xFF00) | (packed & 255) << 16;
    }
    convert_ = Conversions::For(info, keyed_);
}

bool PngRowDecoder::Row(const std::uint8_t* scanline) {
    const Pass& pass = passes_[pass_];
    std::uint8_t type = scanline[0];
    if (type > 4) {
        if (info_.pngInterlace != 0) {
            failure_ = PictureError::BadData;
            return false;
        }
        type = 0;  // a plain image takes the scanline as stored
    }
    const std::size_t length = pass.stride - 1;
    UnfilterPaddedRow(type, scanline + 1, hasPrior_ ? prior_ : nullptr, current_, length, sizes_.filterStep);
    const Adam7Pass& geometry = adam7Table[pass.number];
    if (!convert_(*this, current_, ImageRow(geometry.startRow + row_ * geometry.rowStep), geometry.startColumn,
                  geometry.columnStep)) {
        failure_ = PictureError::BadColorIndex;
        return false;
    }
    std::swap(prior_, current_);
    hasPrior_ = true;
    if (++row_ == pass.rows) {
        ++pass_;
        row_ = 0;
        hasPrior_ = false;
    }
    return true;
}

bool PngRowDecoder::FinishWithZeros(const std::uint8_t* partial, std::size_t count) {
    std::vector<std::uint8_t> zeros;
    while (const std::size_t stride = NextStride()) {
        if (zeros.size() < stride + kReadSlack) zeros.assign(stride + kReadSlack, 0);
        if (count != 0) {
            std::memcpy(zeros.data(), partial, std::min(count, stride));
            count = 0;
        } else {
            std::fill(zeros.begin(), zeros.end(), 0);
        }
        if (!Row(zeros.data())) return false;
    }
    return true;
}

bool DecodeScanlines(const PngImageInfo& info, PixelView target, std::span<const std::uint8_t> data,
                     PictureError& failure) {
    PngRowDecoder decoder(info, target);
    std::size_t offset = 0;
    // Whole scanlines straight from the data while the slack behind them lies inside it too.
    while (const std::size_t stride = decoder.NextStride()) {
        if (data.size() - offset < stride + PngRowDecoder::kReadSlack) break;
        if (!decoder.Row(data.data() + offset)) {
            failure = decoder.failure();
            return false;
        }
        offset += stride;
    }
    // The last scanlines, and those the data does not reach, through a zeroed copy.
    std::vector<std::uint8_t> rest(data.begin() + static_cast<std::ptrdiff_t>(offset), data.end());
    std::size_t at = 0;
    while (const std::size_t stride = decoder.NextStride()) {
        if (rest.size() - at < stride) break;
        std::vector<std::uint8_t> scanline(rest.begin() + static_cast<std::ptrdiff_t>(at),
                                           rest.begin() + static_cast<std::ptrdiff_t>(at + stride));
        scanline.resize(stride + PngRowDecoder::kReadSlack, 0);
        if (!decoder.Row(scanline.data())) {
            failure = decoder.failure();
            return false;
        }
        at += stride;
    }
    if (!decoder.FinishWithZeros(rest.data() + at, rest.size() - at)) {
        failure = decoder.failure();
        return false;
    }
    return true;
}

}  // namespace lantrix
