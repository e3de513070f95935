// The PNG writer's colour analysis: first as a palette image (at most 256 distinct pixels),
// and only when that does not fit, as a truecolour image.
#include "imaging/PngWriterAnalysis.h"

#include <algorithm>

namespace lantrix {

namespace {

// A pixel's four bytes as one signed little-endian number: alpha x 2^24 + red x 2^16 + ...
std::int32_t PixelValue(const std::uint8_t* p) {
    const std::uint32_t v = static_cast<std::uint32_t>(p[kBlue]) | static_cast<std::uint32_t>(p[kGreen]) << 8 |
                            static_cast<std::uint32_t>(p[kRed]) << 16 | static_cast<std::uint32_t>(p[kAlpha]) << 24;
    return static_cast<std::int32_t>(v);
}
std::uint8_t AlphaOf(std::int32_t v) { return static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> 24); }
std::uint8_t RedOf(std::int32_t v) { return static_cast<std::uint8_t>(v >> 16); }
std::uint8_t GreenOf(std::int32_t v) { return static_cast<std::uint8_t>(v >> 8); }
std::uint8_t BlueOf(std::int32_t v) { return static_cast<std::uint8_t>(v); }
std::int32_t ColourPart(std::int32_t v) { return v & 0xFFFFFF; }

// Straight colour of a premultiplied component; false when the component exceeds its alpha.
bool Unpremultiply(std::uint8_t colour, std::uint8_t alpha, std::uint8_t& out) {
    if (alpha == 255) {
        out = colour;
    } else if (alpha == 0) {
        out = 0;
    } else {
        const int straight = colour * 255 / alpha;
        if (straight > 255) return false;
        out = static_cast<std::uint8_t>(straight);
    }
    return true;
}

// Pixels of the picture row `topRow` (the view holds the rows bottom-up).
const std::uint8_t* PictureRow(const PixelView& pixels, std::int32_t topRow) {
    return pixels.row(pixels.rows() - 1 - topRow);
}

void StartSamples(PngAnalysis& out, std::int32_t bytesPerPixel) {
    out.bytesPerPixel = bytesPerPixel;
    out.samples.assign(static_cast<std::size_t>(out.rowBytes()) * static_cast<std::size_t>(out.height), 0);
}

enum class PaletteResult { Done, DoesNotFit, BadPixel };

// The level a transparent gray pixel is written with: 0 when no entry uses it (transparent
// black does not count), else the lowest unused level below the number of entries; -1 when
// every such level is taken.
std::int32_t FindGrayKey(const std::vector<std::int32_t>& values, const std::vector<std::uint8_t>& alphas) {
    std::array<bool, 256> used{};
    for (std::size_t i = 0; i < values.size(); ++i)
        if (!(ColourPart(values[i]) == 0 && alphas[i] == 0)) used[BlueOf(values[i])] = true;
    if (!used[0]) return 0;
    for (std::size_t level = 1; level < values.size(); ++level)
        if (!used[level]) return static_cast<std::int32_t>(level);
    return -1;
}

PaletteResult AnalysePalette(const PixelView& pixels, bool hasAlpha, PngAnalysis& out) {
    // Distinct values in ascending signed order.
    std::vector<std::int32_t> values;
    values.reserve(256);
    for (std::int32_t r = 0; r < pixels.rows(); ++r) {
        for (std::int32_t x = 0; x < pixels.width(); ++x) {
            const std::int32_t v = PixelValue(pixels.pixel(x, r));
            const auto at = std::lower_bound(values.begin(), values.end(), v);
            if (at != values.end() && *at == v) continue;
            if (values.size() == 256) return PaletteResult::DoesNotFit;
            values.insert(at, v);
        }
    }
    const std::size_t count = values.size();
    const auto find = [&values](std::int32_t v) {
        return static_cast<std::size_t>(std::lower_bound(values.begin(), values.end(), v) - values.begin());
    };

    std::vector<std::uint8_t> alphas(count);
    std::size_t nonOpaque = 0, firstNonOpaque = 0;
    for (std::size_t i = 0; i < count; ++i) {
        alphas[i] = hasAlpha ? AlphaOf(values[i]) : 255;
        if (alphas[i] != 255 && nonOpaque++ == 0) firstNonOpaque = i;
    }
    // Indexed images: -1 no tRNS, otherwise one is needed.
    std::int32_t key = nonOpaque == 0 ? -1 : nonOpaque == 1 ? static_cast<std::int32_t>(firstNonOpaque) + 1 : 0;

    // Gray when every colour is gray and the one non-opaque colour, if any, is fully
    // transparent: a single key level cannot stand for a partly transparent gray, so such an
    // image stays indexed with its alpha in tRNS.
    bool gray = key != 0 && std::all_of(values.begin(), values.end(), [](std::int32_t v) {
                    return RedOf(v) == GreenOf(v) && GreenOf(v) == BlueOf(v);
                });
    if (gray && nonOpaque == 1 && alphas[firstNonOpaque] != 0) gray = false;
    if (gray && hasAlpha) {
        const std::int32_t level = FindGrayKey(values, alphas);
        if (level >= 0)
            key = level;
        else if (nonOpaque != 0)
            gray = false;  // no free level for the transparent colour
    }

    if (gray) {
        out.colorType = 0;
        out.transparentKey = key;
        StartSamples(out, 1);
        for (std::int32_t y = 0; y < out.height; ++y) {
            const std::uint8_t* src = PictureRow(pixels, y);
            std::uint8_t* dst = out.samples.data() + static_cast<std::size_t>(y) * out.rowBytes();
            for (std::int32_t x = 0; x < out.width; ++x, src += kBytesPerPixel) {
                if (src[kAlpha] != 0) {
                    dst[x] = src[kBlue];
                } else {
                    if (key < 0) return PaletteResult::DoesNotFit;  // transparent, but no key level
                    dst[x] = static_cast<std::uint8_t>(key);
                }
            }
        }
        return PaletteResult::Done;
    }

    // Palette order: ascending values without tRNS; otherwise the non-opaque entries first (in
    // ascending order) and the opaque ones from the top down, so tRNS ends at the first opaque.
    std::vector<std::uint8_t> index(count);
    std::size_t low = 0, high = count;
    for (std::size_t i = 0; i < count; ++i)
        index[i] = static_cast<std::uint8_t>(key == -1 ? i : alphas[i] != 255 ? low++ : --high);

    out.colorType = 3;
    out.transparentKey = key;
    out.palette.assign(count, {0, 0, 0});
    out.paletteAlphas.clear();
    if (key != -1) out.paletteAlphas.assign(nonOpaque, 0);
    for (std::size_t i = 0; i < count; ++i) {
        auto& entry = out.palette[index[i]];
        if (!Unpremultiply(RedOf(values[i]), alphas[i], entry[0]) ||
            !Unpremultiply(GreenOf(values[i]), alphas[i], entry[1]) ||
            !Unpremultiply(BlueOf(values[i]), alphas[i], entry[2]))
            return PaletteResult::BadPixel;
        if (index[i] < out.paletteAlphas.size()) out.paletteAlphas[index[i]] = alphas[i];
    }
    StartSamples(out, 1);
    for (std::int32_t y = 0; y < out.height; ++y) {
        const std::uint8_t* src = PictureRow(pixels, y);
        std::uint8_t* dst = out.samples.data() + static_cast<std::size_t>(y) * out.rowBytes();
        for (std::int32_t x = 0; x < out.width; ++x, src += kBytesPerPixel) dst[x] = index[find(PixelValue(src))];
    }
    return PaletteResult::Done;
}

// The smallest value the channel does not take over the visible pixels, or -1 when it takes
// all 256.
std::int32_t UnusedChannelValue(const PixelView& pixels, int channel) {
    std::array<bool, 256> seen{};
    int distinct = 0;
    for (std::int32_t r = 0; r < pixels.rows(); ++r) {
        for (std::int32_t x = 0; x < pixels.width(); ++x) {
            const std::uint8_t* p = pixels.pixel(x, r);
            if (p[kAlpha] == 0 || seen[p[channel]]) continue;
            seen[p[channel]] = true;
            if (++distinct == 256) return -1;
        }
    }
    return static_cast<std::int32_t>(std::find(seen.begin(), seen.end(), false) - seen.begin());
}

bool AlphaIsBinary(const PixelView& pixels) {
    for (std::int32_t r = 0; r < pixels.rows(); ++r) {
        for (std::int32_t x = 0; x < pixels.width(); ++x) {
            const std::uint8_t* p = pixels.pixel(x, r);
            if (p[kAlpha] == 255) continue;
            if (p[kAlpha] != 0 || p[kBlue] != 0 || p[kGreen] != 0 || p[kRed] != 0) return false;
        }
    }
    return true;
}

PngAnalysis::Result AnalyseTrueColor(const PixelView& pixels, bool hasAlpha, PngAnalysis& out) {
    out.transparentKey = -1;
    out.palette.clear();
    out.paletteAlphas.clear();
    out.colorType = 2;
    if (hasAlpha) {
        out.colorType = 6;
        if (AlphaIsBinary(pixels)) {
            for (int channel : {kBlue, kGreen, kRed}) {
                const std::int32_t m = UnusedChannelValue(pixels, channel);
                if (m < 0) continue;
                out.colorType = 2;
                out.transparentKey = m + m * 256 + m * 65536;
                break;
            }
        }
    }

    const bool withAlpha = out.colorType == 6;
    StartSamples(out, withAlpha ? 4 : 3);
    const std::uint8_t keyLevel = out.transparentKey < 0 ? 255 : static_cast<std::uint8_t>(out.transparentKey);
    for (std::int32_t y = 0; y < out.height; ++y) {
        const std::uint8_t* src = PictureRow(pixels, y);
        std::uint8_t* dst = out.samples.data() + static_cast<std::size_t>(y) * out.rowBytes();
        for (std::int32_t x = 0; x < out.width; ++x, src += kBytesPerPixel, dst += out.bytesPerPixel) {
            const std::uint8_t a = src[kAlpha];
            if (a == 0 && !withAlpha) {
                dst[0] = dst[1] = dst[2] = keyLevel;
                continue;
            }
            if (!Unpremultiply(src[kRed], a, dst[0]) || !Unpremultiply(src[kGreen], a, dst[1]) ||
                !Unpremultiply(src[kBlue], a, dst[2]))
                return PngAnalysis::Result::BadPixel;
            if (withAlpha) dst[3] = a;
        }
    }
    return PngAnalysis::Result::Ok;
}

}  // namespace

PngAnalysis::Result AnalysePngPixels(const PixelView& pixels, bool hasAlpha, PngAnalysis& out) {
    out = PngAnalysis{};
    if (pixels.empty()) return PngAnalysis::Result::NoImage;
    out.width = pixels.width();
    out.height = pixels.rows();
    // A palette that cannot be made for a bad pixel is tried again as truecolour, which then
    // refuses the same pixel.
    if (AnalysePalette(pixels, hasAlpha, out) == PaletteResult::Done) return PngAnalysis::Result::Ok;
    return AnalyseTrueColor(pixels, hasAlpha, out);
}

}  // namespace lantrix
