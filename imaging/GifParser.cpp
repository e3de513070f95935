// cGIFparser: the block walk, the frame's LZW data and the colour lookup (see GifParser.h).
#include "imaging/GifParser.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "imaging/ByteReading.h"
#include "imaging/GifLzw.h"
#include "imaging/PixelBudget.h"
#include "imaging/cAlphaDIB.h"

namespace lantrix {

namespace {

// Turns the first frame of a GIF into the host's 32-bit pixels. LoadStream picks the byte window
// and resets error_, then ParseGIF walks the blocks up to the first image descriptor, gathers that
// frame's sub-blocks, decodes them to indices and maps these through the colour table. Size,
// budget and index checks all come before the host's bitmap is made, so the painting loop needs
// none. Reads past the data surface as DataEnds, which ParseGIF catches itself.
constexpr std::size_t kScreenDescriptorEnd = 13;
constexpr std::uint8_t kExtension = 0x21, kImageDescriptor = 0x2C;
constexpr std::uint8_t kGraphicControl = 0xF9, kApplication = 0xFF;
constexpr std::size_t kGraphicControlSize = 8;  // 0x21 0xF9 0x04 packed delay(2) index 0x00
constexpr std::size_t kImageDescriptorSize = 10;

// Thrown inside ParseGIF when the data ends inside a structure it announces.
struct DataEnds {};

// Reads the GIF's bytes by position, refusing any position outside the data.
class Cursor {
public:
    explicit Cursor(std::span<const std::uint8_t> data) : data_(data) {}
    std::uint8_t At(std::size_t position) const {
        if (position >= data_.size()) throw DataEnds{};
        return data_[position];
    }
    // `end` is one past the last byte wanted, so a structure that finishes exactly at the end of
    // the data passes.
    void Need(std::size_t end) const {
        if (end > data_.size()) throw DataEnds{};
    }
    // The position after a sub-block chain that starts at `position`, its blocks appended to
    // `gathered` when given.
    std::size_t SkipSubBlocks(std::size_t position, std::vector<std::uint8_t>* gathered = nullptr) const {
        // Each length byte leads to the next one, and a block is checked whole before it is
        // copied. With 02 AA BB 00 at position p, AA and BB are gathered and p + 4 is returned,
        // just past the closing zero.
        for (std::uint8_t length = At(position); length != 0; length = At(position)) {
            Need(position + 1 + length);
            if (gathered) gathered->insert(gathered->end(), data_.begin() + static_cast<std::ptrdiff_t>(position + 1),
                                           data_.begin() + static_cast<std::ptrdiff_t>(position + 1 + length));
            position += 1 + length;
        }
        return position + 1;
    }
    std::span<const std::uint8_t> data() const { return data_; }

private:
    std::span<const std::uint8_t> data_;
};

// Picture rows in the order an interlaced frame stores them.
std::vector<std::uint32_t> InterlacedRowOrder(std::uint32_t height) {
    std::vector<std::uint32_t> order;
    order.reserve(height);
    const std::uint32_t starts[] = {0, 4, 2, 1}, steps[] = {8, 8, 4, 2};
    // For height 10 the passes give 0 8, then 4, then 2 6, then 1 3 5 7 9.
    for (int pass = 0; pass < 4; ++pass)
        for (std::uint32_t y = starts[pass]; y < height; y += steps[pass]) order.push_back(y);
    return order;
}

}  // namespace

bool GifParser::LoadStream(std::span<const std::uint8_t> inStream, cAlphaDIB& cHost, std::int64_t streamOffset,
                           std::int64_t streamLength) {
    const auto window = ByteWindow(inStream, streamOffset, streamLength);
    if (!window) return false;
    error_ = PictureError::None;
    return ParseGIF(*window, cHost);
}

// A false return leaves the host as it was, ready for another reader; the failures that clear the
// host return true with error_ set.
bool GifParser::ParseGIF(std::span<const std::uint8_t> gif, cAlphaDIB& host) {
    if (gif.size() < 6) return false;
    std::string signature(gif.begin(), gif.begin() + 6);
    // The cast matters: std::tolower is undefined for a negative char, which a byte above 127 can
    // be.
    for (char& c : signature) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (signature != "gif89a" && signature != "gif87a") return false;

    const Cursor data(gif);
    try {
        data.Need(kScreenDescriptorEnd);
        // A packed byte of 0xF7 gives 2 << 7 = 256 entries, so the blocks start at 13 + 768 = 781.
        // Zero means no global table.
        std::uint32_t tableSize = (gif[10] & 0x80) ? 2u << (gif[10] & 7) : 0;
        std::size_t tableAt = kScreenDescriptorEnd;
        std::size_t position = kScreenDescriptorEnd + 3 * tableSize;

        // Extensions up to the frame; the last graphic control extension gives the transparency.
        int transparent = -1;
        // Every branch that stays in the loop moves position forward, so the walk ends at another
        // introducer or by DataEnds.
        for (;;) {
            const std::uint8_t introducer = data.At(position);
            if (introducer == 0x00) {
                ++position;
            } else if (introducer == kExtension && data.At(position + 1) == kApplication) {
                // The application header is skipped by its own length byte: with 11 there, the
                // sub-blocks start at position + 14.
                position = data.SkipSubBlocks(position + 3 + data.At(position + 2));
            } else if (introducer == kExtension && data.At(position + 1) == kGraphicControl) {
                data.Need(position + kGraphicControlSize);
                // A later control extension without the flag cancels an earlier transparent index.
                transparent = (gif[position + 3] & 1) ? gif[position + 6] : -1;
                position += kGraphicControlSize;
            } else if (introducer == kExtension) {
                position = data.SkipSubBlocks(position + 2);
            } else {
                break;
            }
        }
        if (data.At(position) != kImageDescriptor) return false;

        const std::size_t start = position;
        data.Need(start + kImageDescriptorSize);
        const std::uint32_t width = ReadLe16(gif.data() + start + 5), height = ReadLe16(gif.data() + start + 7);
        const std::uint8_t packed = gif[start + 9];
        if (packed & 0x80) {
            tableSize = 2u << (packed & 7);
            tableAt = start + kImageDescriptorSize;
        }
        // The code size byte follows the local table if there is one: 4 local colours put it at
        // start + 22.
        const std::size_t codeSizeAt = start + kImageDescriptorSize + ((packed & 0x80) ? 3 * tableSize : 0);
        const int minCodeSize = data.At(codeSizeAt);
        std::vector<std::uint8_t> lzw;
        const std::size_t end = data.SkipSubBlocks(codeSizeAt + 1, &lzw) - 1;  // the chain's closing 0
        if (end - start < 3 || tableSize == 0) return false;
        data.Need(tableAt + 3 * tableSize);
        if (width == 0 || height == 0) return false;
        // The picture costs its 32-bit pixels and one colour index per pixel.
        if (!WithinImageByteBudget(static_cast<std::uint64_t>(width) * height * (kBytesPerBudgetPixel + 1))) {
            error_ = PictureError::OverPixelBudget;
            host.DestroyDIB();
            return true;
        }

        // One index per pixel in stored order; pixels the data does not reach keep index 0.
        std::vector<std::uint8_t> indices(static_cast<std::size_t>(width) * height, 0);
        if (!DecodeGifLzw(lzw, minCodeSize, indices)) {
            error_ = PictureError::BadData;
            return false;
        }
        // This keeps the table look-up below in bounds. The transparent index gets no exemption: a
        // pixel using index 20 with a 16-colour table is refused too.
        if (std::any_of(indices.begin(), indices.end(), [&](std::uint8_t i) { return i >= tableSize; })) {
            error_ = PictureError::BadColorIndex;
            host.DestroyDIB();
            return true;
        }
        if (!host.InitializeDIB(static_cast<std::int32_t>(width), static_cast<std::int32_t>(height))) {
            error_ = PictureError::NoMemory;
            return true;
        }
        const std::vector<std::uint32_t> rows =
            (packed & 0x40) ? InterlacedRowOrder(height) : std::vector<std::uint32_t>();
        const PixelView pixels = host.Pixels();
        const std::uint8_t* table = gif.data() + tableAt;
        for (std::uint32_t stored = 0; stored < height; ++stored) {
            // Data row `stored` belongs to picture row y, and picture row 0 goes to the view's
            // last row.
            const std::uint32_t y = rows.empty() ? stored : rows[stored];
            std::uint8_t* row = pixels.row(static_cast<std::int32_t>(height - 1 - y));
            const std::uint8_t* index = indices.data() + static_cast<std::size_t>(stored) * width;
            for (std::uint32_t x = 0; x < width; ++x, row += 4) {
                // With no transparency the value is -1, which no index byte equals.
                if (index[x] == transparent) continue;  // stays four zero bytes
                const std::uint8_t* colour = table + 3 * index[x];
                row[kBlue] = colour[2];
                row[kGreen] = colour[1];
                row[kRed] = colour[0];
                row[kAlpha] = 255;
            }
        }
        host.Alpha(transparent >= 0);
        host.ImageType(ImageTypes::Gif);
        return true;
    } catch (const DataEnds&) {
        // The last check that can throw precedes InitializeDIB, so no half-painted picture is
        // dropped here.
        error_ = PictureError::Truncated;
        host.DestroyDIB();
        return true;
    }
}

}  // namespace lantrix
