// DIB row layouts and their conversion to and from the 32-bit store.
#include "platform/gdi/DibFormat.h"

#include <bit>
#include <cstring>

#include "platform/gdi/Bitmap.h"

namespace platform::gdi {
namespace {

// Turns a BITMAPINFO header into a DibLayout and uses that layout to convert rows between packed
// DIB pixels and 32-bit store pixels. parseDib has to run first: it checks dimensions, depth and
// compression and works out the stride, palette and masks that the row functions use without
// checking again. The row functions receive the start of one row and find column x0 themselves.
// They do not know the buffer's size, so the caller must choose the row and keep x0 and count
// inside it.
constexpr DWORD kMinHeaderSize = 40;
constexpr DWORD kMaxHeaderSize = 124;  // the largest header the platform defines
// The 40 basic bytes plus three 4-byte masks; from this size on the masks are part of the header.
constexpr DWORD kMasksInsideHeader = 52;

// Steps by the size the header states, not by the size of the struct, so longer headers work too.
const std::uint8_t* afterHeader(const BITMAPINFO* info) {
    return reinterpret_cast<const std::uint8_t*>(info) + info->bmiHeader.biSize;
}

std::uint32_t readLe32(const std::uint8_t* p) {
    std::uint32_t v;
    // memcpy because the address need not be aligned to 4 bytes.
    std::memcpy(&v, p, 4);
    return v;
}

// Scales the bits of one channel mask to 0..255.
std::uint32_t channel(std::uint32_t value, std::uint32_t mask) {
    // An empty mask has no lowest set bit to shift to, and the division below would be by zero.
    if (mask == 0) return 0;
    const int shift = std::countr_zero(mask);
    const std::uint32_t max = mask >> shift;
    const std::uint32_t v = (value & mask) >> shift;
    // Adding half of max rounds to nearest. For mask 0x7C00 max is 31, so a value of 16 gives
    // (4080 + 15) / 31 = 132, and 31 gives 255.
    return (v * 255 + max / 2) / max;
}

// Each channel must be within 0..255, or its bits would spill into the neighbouring one.
std::uint32_t rgbPixel(std::uint32_t r, std::uint32_t g, std::uint32_t b) {
    return kOpaque | (r << 16) | (g << 8) | b;
}

}  // namespace

std::optional<DibLayout> parseDib(const BITMAPINFO* info, UINT usage, bool forWriting) {
    if (!info || usage != DIB_RGB_COLORS) return std::nullopt;
    const BITMAPINFOHEADER& h = info->bmiHeader;
    if (h.biSize < kMinHeaderSize || h.biSize > kMaxHeaderSize) return std::nullopt;
    if (h.biWidth <= 0 || h.biWidth > Bitmap::kMaxSide) return std::nullopt;
    // This limit also makes the negation below representable, which it would not be for the most
    // negative LONG.
    if (h.biHeight == 0 || h.biHeight < -Bitmap::kMaxSide || h.biHeight > Bitmap::kMaxSide) {
        return std::nullopt;
    }
    DibLayout layout;
    layout.width = h.biWidth;
    layout.height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    layout.topDown = h.biHeight < 0;
    layout.bitCount = h.biBitCount;
    switch (h.biBitCount) {
        case 1:
        case 4:
        case 8:
            if (h.biCompression != BI_RGB) return std::nullopt;
            // Among the indexed depths writeDibRow can only produce 1 bit, with writeMonoPalette
            // supplying the table.
            if (forWriting && h.biBitCount != 1) return std::nullopt;
            break;
        case 16:
        case 32:
            if (h.biCompression == BI_BITFIELDS) {
                // writeDibRow packs 16-bit pixels as 5-5-5 and ignores masks, so bit fields are
                // accepted for reading only.
                if (forWriting) return std::nullopt;
                layout.bitFields = true;
            } else if (h.biCompression != BI_RGB) {
                return std::nullopt;
            }
            break;
        case 24:
            if (h.biCompression != BI_RGB) return std::nullopt;
            break;
        default:
            return std::nullopt;
    }
    // Ten pixels of 24 bits are 240 bits, which pad to 32 bytes.
    layout.stride = dibStride(layout.width, layout.bitCount);

    if (layout.bitCount <= 8 && !forWriting) {
        const int full = 1 << layout.bitCount;
        // Zero means a full table, and larger counts are cut to full, which keeps the loop within
        // the palette array. At 4 bits, 0 and 300 both give 16 entries, while 10 gives 10.
        layout.paletteSize =
            h.biClrUsed == 0 || h.biClrUsed > static_cast<DWORD>(full) ? full : static_cast<int>(h.biClrUsed);
        const std::uint8_t* table = afterHeader(info);
        for (int i = 0; i < layout.paletteSize; ++i) {
            const std::uint8_t* q = table + i * 4;
            // Table entries are stored blue, green, red; the fourth byte is ignored.
            layout.palette[i] = rgbPixel(q[2], q[1], q[0]);
        }
    }
    if (layout.bitFields) {
        // A 124-byte header has its masks at offset 40, not after its end. With a 40-byte header
        // both branches give the same address.
        const std::uint8_t* masks = h.biSize >= kMasksInsideHeader
                                        ? reinterpret_cast<const std::uint8_t*>(info) + kMinHeaderSize
                                        : afterHeader(info);
        for (int i = 0; i < 3; ++i) layout.masks[i] = readLe32(masks + i * 4);
    }
    return layout;
}

void readDibRow(const DibLayout& layout, const std::uint8_t* row, int x0, int count, std::uint32_t* out) {
    switch (layout.bitCount) {
        case 1:
        case 4:
        case 8: {
            const int bits = layout.bitCount;
            const int perByte = 8 / bits;
            const unsigned mask = (1u << bits) - 1;
            for (int i = 0; i < count; ++i) {
                const int x = x0 + i;
                // The leftmost pixel sits in the highest bits. At 4 bits, column 4 uses byte 2
                // with shift 4 and column 5 the same byte with shift 0.
                const int shift = 8 - bits * (x % perByte + 1);
                const unsigned index = (row[x / perByte] >> shift) & mask;
                // An index past a short table becomes opaque black.
                out[i] = static_cast<int>(index) < layout.paletteSize ? layout.palette[index] : kOpaque;
            }
            break;
        }
        case 16:
            for (int i = 0; i < count; ++i) {
                const std::uint8_t* p = row + (x0 + i) * 2;
                const std::uint32_t v = p[0] | (p[1] << 8);
                if (layout.bitFields) {
                    out[i] = rgbPixel(channel(v, layout.masks[0]), channel(v, layout.masks[1]),
                                      channel(v, layout.masks[2]));
                } else {
                    // The 5-5-5 masks leave the top bit of the pixel unused.
                    out[i] = rgbPixel(channel(v, 0x7C00), channel(v, 0x03E0), channel(v, 0x001F));
                }
            }
            break;
        case 24:
            for (int i = 0; i < count; ++i) {
                const std::uint8_t* p = row + (x0 + i) * 3;
                out[i] = rgbPixel(p[2], p[1], p[0]);
            }
            break;
        case 32:
            if (layout.bitFields) {
                for (int i = 0; i < count; ++i) {
                    const std::uint32_t v = readLe32(row + (x0 + i) * 4);
                    out[i] = rgbPixel(channel(v, layout.masks[0]), channel(v, layout.masks[1]),
                                      channel(v, layout.masks[2]));
                }
            } else {
                // The bytes are already in store order, so this path skips rgbPixel and does not
                // force the pixels opaque.
                std::memcpy(out, row + x0 * 4, static_cast<std::size_t>(count) * 4);
            }
            break;
        default:
            break;
    }
}

// x0 shifts only the position in the DIB row; `in` is read from its first element.
void writeDibRow(const DibLayout& layout, const std::uint32_t* in, int x0, int count, std::uint8_t* row) {
    switch (layout.bitCount) {
        case 1:
            for (int i = 0; i < count; ++i) {
                const int x = x0 + i;
                const std::uint8_t bit = static_cast<std::uint8_t>(0x80 >> (x % 8));
                // Both outcomes write the bit, so the row need not be zeroed beforehand, and bits
                // of other columns keep their values. Column 10 is bit 0x20 of byte 1.
                if (isBright(colorFromPixel(in[i]))) {
                    row[x / 8] |= bit;
                } else {
                    row[x / 8] &= static_cast<std::uint8_t>(~bit);
                }
            }
            break;
        case 16:
            for (int i = 0; i < count; ++i) {
                const std::uint32_t p = in[i];
                // Keeps the top five bits of each channel: red 0x80, green 0x40 and blue 0xFF
                // become 16, 8 and 31, packed as 0x411F. Reading that back gives red 132, not 128,
                // so a round trip is not exact.
                const std::uint32_t v =
                    (((p >> 19) & 0x1F) << 10) | (((p >> 11) & 0x1F) << 5) | ((p >> 3) & 0x1F);
                row[(x0 + i) * 2] = static_cast<std::uint8_t>(v & 0xFF);
                row[(x0 + i) * 2 + 1] = static_cast<std::uint8_t>(v >> 8);
            }
            break;
        case 24:
            for (int i = 0; i < count; ++i) {
                std::uint8_t* q = row + (x0 + i) * 3;
                q[0] = static_cast<std::uint8_t>(in[i] & 0xFF);
                q[1] = static_cast<std::uint8_t>((in[i] >> 8) & 0xFF);
                q[2] = static_cast<std::uint8_t>((in[i] >> 16) & 0xFF);
            }
            break;
        case 32:
            std::memcpy(row + x0 * 4, in, static_cast<std::size_t>(count) * 4);
            break;
        default:
            break;
    }
}

// The caller must provide room for two entries behind the header and have biSize checked first, as
// GetDIBits does through parseDib. The order matches writeDibRow, which sets a bit for a bright
// pixel.
void writeMonoPalette(BITMAPINFO* info) {
    auto* table = reinterpret_cast<RGBQUAD*>(reinterpret_cast<std::uint8_t*>(info) + info->bmiHeader.biSize);
    table[0] = RGBQUAD{0, 0, 0, 0};
    table[1] = RGBQUAD{255, 255, 255, 0};
}

}  // namespace platform::gdi
