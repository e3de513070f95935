// cPNGparser: the chunk loop, the three chunk readers and the decompression (see PngParser.h).
#include "imaging/PngParser.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "imaging/ByteReading.h"
#include "imaging/Inflate.h"
#include "imaging/cAlphaDIB.h"
#include "imaging/cGDIPlus.h"
#include "imaging/PixelBudget.h"
#include "imaging/PngFormat.h"

namespace lantrix {

using namespace png;

namespace {

constexpr std::array<std::uint8_t, 8> kSignature = {137, 80, 78, 71, 13, 10, 26, 10};
// A file of this size or less cannot be a picture (the loader's smallest source is one more).
constexpr std::uint64_t kSmallestFile = 56;
constexpr std::uint64_t kFirstCollectionRoom = 16u << 20;

bool IsType(std::span<const std::uint8_t> typeAndData, const char (&type)[5]) {
    return std::memcmp(typeAndData.data(), type, 4) == 0;
}

bool IsPNGSignature(std::span<const std::uint8_t> bytes) {
    return bytes.size() >= kSignature.size() && std::equal(kSignature.begin(), kSignature.end(), bytes.begin());
}

}  // namespace

// Where the chunks come from: the caller's bytes, read in place, or a file, read one chunk at a
// time into a buffer of that chunk's size.
class PngParser::ChunkSource {
public:
    virtual ~ChunkSource() = default;
    virtual std::uint64_t size() const = 0;
    // `count` bytes from `offset`; nothing when they cannot be read. Valid until the next call,
    // or for the whole parse when InPlace().
    virtual std::optional<std::span<const std::uint8_t>> Read(std::uint64_t offset, std::uint64_t count) = 0;
    virtual bool InPlace() const = 0;
};

namespace {

class ByteSource final : public PngParser::ChunkSource {
public:
    explicit ByteSource(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    std::uint64_t size() const override { return bytes_.size(); }
    std::optional<std::span<const std::uint8_t>> Read(std::uint64_t offset, std::uint64_t count) override {
        if (offset > bytes_.size() || count > bytes_.size() - offset) return std::nullopt;
        return bytes_.subspan(offset, count);
    }
    bool InPlace() const override { return true; }

private:
    std::span<const std::uint8_t> bytes_;
};

class FileSource final : public PngParser::ChunkSource {
public:
    FileSource(std::istream& file, std::uint64_t size) : file_(file), size_(size) {}
    std::uint64_t size() const override { return size_; }
    std::optional<std::span<const std::uint8_t>> Read(std::uint64_t offset, std::uint64_t count) override {
        // The chunk loop has checked the range against the file size before asking.
        if (offset > size_ || count > size_ - offset) return std::nullopt;
        buffer_.resize(count);
        file_.clear();
        file_.seekg(static_cast<std::streamoff>(offset));
        file_.read(reinterpret_cast<char*>(buffer_.data()), static_cast<std::streamsize>(count));
        if (static_cast<std::uint64_t>(file_.gcount()) != count) return std::nullopt;
        return std::span<const std::uint8_t>(buffer_);
    }
    bool InPlace() const override { return false; }
    void Release() {
        buffer_.clear();
        buffer_.shrink_to_fit();
    }

private:
    std::istream& file_;
    std::uint64_t size_;
    std::vector<std::uint8_t> buffer_;
};

}  // namespace

bool PngParser::LoadStream(std::span<const std::uint8_t> stream, cAlphaDIB& dibClass, GdiplusToken GlobalToken) {
    if (!IsPNGSignature(stream)) return false;
    ByteSource source(stream);
    return ParseChunks(source, dibClass, stream, {}, GlobalToken);
}

bool PngParser::LoadStream(std::span<const std::uint8_t> stream, cAlphaDIB& dibClass,
                           std::int64_t streamOffset, std::int64_t streamLength, GdiplusToken GlobalToken) {
    const auto window = ByteWindow(stream, streamOffset, streamLength);
    return window && LoadStream(*window, dibClass, GlobalToken);
}

bool PngParser::LoadFile(std::istream& file, cAlphaDIB& dibClass, const std::string& Filename,
                         GdiplusToken GlobalToken) {
    file.clear();
    file.seekg(0, std::ios::end);
    const std::streamoff end = file.tellg();
    if (end < 0 || static_cast<std::uint64_t>(end) <= kSmallestFile) return false;
    FileSource source(file, static_cast<std::uint64_t>(end));
    const auto head = source.Read(0, kSignature.size());
    if (!head || !IsPNGSignature(*head)) return false;
    const bool result = ParseChunks(source, dibClass, {}, Filename, GlobalToken);
    source.Release();
    return result;
}

bool PngParser::CrcMismatch(std::span<const std::uint8_t> typeAndData, std::uint32_t storedCrc) const {
    return storedCrc != 0 && !zlib_.ChunkCRC(typeAndData, storedCrc);
}

bool PngParser::TryGdiplus(std::span<const std::uint8_t> bytes, const std::string& fileName, cAlphaDIB& host,
                           GdiplusToken token) {
    // The binding's own test decides; where GDI+ is absent nothing is copied for it.
    if (!gdiplus::CurrentGdiplus().HasGdiplusStartup()) return false;
    if (bytes.empty() && fileName.empty()) return false;
    const std::vector<std::uint8_t> data =
        fileName.empty() ? std::vector<std::uint8_t>(bytes.begin(), bytes.end()) : std::vector<std::uint8_t>();
    if (!cGDIPlus().LoadImage(fileName, data, host, token)) return false;
    info_.pngWidth = host.Width();
    info_.pngHeight = host.Height();
    return true;
}

bool PngParser::ParseChunks(ChunkSource& source, cAlphaDIB& host, std::span<const std::uint8_t> bytes,
                            const std::string& fileName, GdiplusToken token) {
    // The signature matched: from here on the answer is True, with or without an image.
    host.DestroyDIB();
    error_ = PictureError::None;
    info_ = {};
    expectedSize_ = 0;
    if (TryGdiplus(bytes, fileName, host, token)) return true;
    host.DestroyDIB();
    const bool crcChecking = useZlib_ && zlib_.InitZlib();
    if (!useZlib_) zlib_ = PngReaderZlib(nullptr);

    // The image data: read where it lies in a caller's bytes (one piece per IDAT chunk), or
    // gathered from a file, whose chunks are read one at a time. The gathering room grows with
    // the IDAT chunks really read; the first guess (half the file) is capped so that a huge file
    // with a PNG signature reserves nothing large up front.
    std::vector<std::span<const std::uint8_t>> pieces;
    std::vector<std::uint8_t> collected;
    if (!source.InPlace()) collected.reserve(std::min<std::uint64_t>(source.size() / 2 + 1, kFirstCollectionRoom));
    PictureError error = PictureError::None;
    std::uint64_t position = kSignature.size();
    for (;;) {
        const std::uint64_t remaining = source.size() - position;
        if (remaining < 12) {
            error = PictureError::Truncated;  // the data ends without IEND
            break;
        }
        const auto lengthField = source.Read(position, 4);
        if (!lengthField) {
            error = PictureError::Truncated;
            break;
        }
        const std::uint32_t length = ReadBe32(lengthField->data());
        // A length with its top bit set is negative to the format: refused, never revisited.
        if (length > 0x7FFFFFFFu) {
            error = PictureError::BadHeader;
            break;
        }
        if (12 + static_cast<std::uint64_t>(length) > remaining) {
            error = PictureError::Truncated;
            break;
        }
        const auto chunk = source.Read(position + 4, static_cast<std::uint64_t>(length) + 8);
        if (!chunk) {
            error = PictureError::Truncated;
            break;
        }
        const std::span<const std::uint8_t> typeAndData = chunk->first(static_cast<std::size_t>(length) + 4);
        const std::uint32_t storedCrc = crcChecking ? ReadLe32(chunk->data() + length + 4) : 0;
        position += 12 + static_cast<std::uint64_t>(length);

        if (IsType(typeAndData, "IEND")) break;
        if (length == 0) continue;
        if (IsType(typeAndData, "IHDR")) {
            error = ReadIHDR(typeAndData, storedCrc);
        } else if (IsType(typeAndData, "PLTE")) {
            error = ReadPLTE(typeAndData, storedCrc);
        } else if (IsType(typeAndData, "tRNS")) {
            ReadTRNS(typeAndData, storedCrc);
        } else if (IsType(typeAndData, "IDAT")) {
            if (CrcMismatch(typeAndData, storedCrc)) {
                error = PictureError::BadChecksum;
            } else if (source.InPlace()) {
                pieces.push_back(typeAndData.subspan(4));
            } else {
                collected.insert(collected.end(), typeAndData.begin() + 4, typeAndData.end());
            }
        }
        if (error != PictureError::None) break;
    }

    if (!collected.empty()) pieces.assign(1, collected);
    if (error == PictureError::None && (pieces.empty() || info_.pngWidth == 0)) error = PictureError::NoImageData;
    if (error != PictureError::None) {
        error_ = error;
        return true;
    }
    Decompress(pieces, host);
    return true;
}

PictureError PngParser::ReadIHDR(std::span<const std::uint8_t> typeAndData, std::uint32_t storedCrc) {
    if (CrcMismatch(typeAndData, storedCrc)) return PictureError::BadChecksum;
    const std::span<const std::uint8_t> data = typeAndData.subspan(4);
    // The fields take 13 bytes; a shorter header gives no size at all.
    if (data.size() < 13) return PictureError::BadHeader;
    info_.pngWidth = static_cast<std::int32_t>(ReadBe32(data.data()));
    info_.pngHeight = static_cast<std::int32_t>(ReadBe32(data.data() + 4));
    info_.pngBitDepth = data[8];
    info_.pngColorType = data[9];
    info_.pngInterlace = data[12];
    const std::uint8_t depth = info_.pngBitDepth, colorType = info_.pngColorType;
    if (info_.pngWidth < 1 || info_.pngHeight < 1 || data[10] != 0 || data[11] != 0 ||
        (depth != 1 && depth != 2 && depth != 4 && depth != 8 && depth != 16) ||
        (colorType != kGray && colorType != kRgb && colorType != kPalette && colorType != kGrayAlpha &&
         colorType != kRgba) ||
        info_.pngInterlace > 1)
        return PictureError::BadHeader;
    // Pairs the format does not define (RGB at 4 bits, palette at 16...) have no layout to
    // decode; refusing them here keeps every filter step at least 1.
    if (!IsDefinedFormat(colorType, depth)) return PictureError::BadHeader;
    // Width x height x 32 must fit a signed 32-bit number (at most 67,108,863 pixels); compared
    // by division, as the product of two large sides would not fit even 64 bits.
    const auto pixels = static_cast<std::int64_t>(info_.pngWidth) * info_.pngHeight;
    if (pixels > 0x7FFFFFFF / 32) return PictureError::BadHeader;
    expectedSize_ = UncompressedSize(static_cast<std::uint64_t>(info_.pngWidth),
                                     static_cast<std::uint64_t>(info_.pngHeight), colorType, depth,
                                     info_.pngInterlace == 1);
    // The picture costs its 32-bit pixels and the decompressed data the header promises (up to
    // 8 bytes a pixel at 16 bits), whether or not that data is ever held whole.
    if (!WithinImageByteBudget(static_cast<std::uint64_t>(pixels) * kBytesPerBudgetPixel + expectedSize_))
        return PictureError::OverPixelBudget;
    return PictureError::None;
}

PictureError PngParser::ReadPLTE(std::span<const std::uint8_t> typeAndData, std::uint32_t storedCrc) {
    if (info_.pngColorType == kGray || info_.pngColorType == kGrayAlpha) return PictureError::None;
    if (CrcMismatch(typeAndData, storedCrc)) return PictureError::BadChecksum;
    const std::span<const std::uint8_t> data = typeAndData.subspan(4);
    if (data.size() % 3 != 0) return PictureError::BadHeader;
    info_.paletteBytes.assign(data.begin(), data.end());
    return PictureError::None;
}

void PngParser::ReadTRNS(std::span<const std::uint8_t> typeAndData, std::uint32_t storedCrc) {
    if (info_.pngColorType == kGrayAlpha || info_.pngColorType == kRgba) return;
    if (CrcMismatch(typeAndData, storedCrc)) return;  // a damaged tRNS is passed over
    const std::span<const std::uint8_t> data = typeAndData.subspan(4);
    info_.transBytes.assign(data.begin(), data.end());
    switch (info_.pngColorType) {
        case kGray:
            if (data.size() >= 2) info_.transColor = data[1];
            break;
        case kRgb:
            if (data.size() >= 6) info_.transColor = data[1] << 16 | data[3] << 8 | data[5];
            break;
        case kPalette:
            if (info_.transBytes.size() < 256) info_.transBytes.resize(256, 255);
            info_.transColor = 0;
            break;
        default: break;
    }
}

void PngParser::Decompress(std::span<const std::span<const std::uint8_t>> pieces, cAlphaDIB& host) {
    DefaultPalette(info_);
    if (!host.InitializeDIB(info_.pngWidth, info_.pngHeight)) {
        error_ = PictureError::NoMemory;
        return;
    }
    PictureError failure = PictureError::None;
    bool decoded = false;
    switch (InflateRows(pieces, host.Pixels(), failure)) {
    case DataOutcome::Decoded: decoded = true; break;
    case DataOutcome::PixelsFailed: break;
    case DataOutcome::DataRefused:
        // zlib may take a stream the own inflate refuses (a literal/length code of one code of
        // one bit): it decodes the whole data, and the scanlines are converted again from it.
        decoded = ZlibRows(pieces, host.Pixels(), failure);
        break;
    }
    if (!decoded) {
        host.DestroyDIB();
        error_ = failure;
        return;
    }
    host.Alpha(info_.pngColorType == kGrayAlpha || info_.pngColorType == kRgba || info_.transColor != -1);
    host.ImageType(ImageTypes::Png);
}

// The own inflate decodes the data a band at a time into a window that keeps the last 32 KB
// (what a match can reach back to) and any scanline not yet whole; each whole scanline is
// unfiltered and converted at once, while it is still in the cache. Data that ends early leaves
// zero bytes for the rest, as a buffer filled in advance would; data beyond what the header
// promises is refused.
PngParser::DataOutcome PngParser::InflateRows(std::span<const std::span<const std::uint8_t>> pieces, PixelView target,
                                              PictureError& failure) {
    constexpr std::size_t kBand = 128 * 1024;
    PngRowDecoder rows(info_, target);
    const std::uint64_t expected = expectedSize_;
    std::size_t widest = 0;
    for (int pass = 1; pass <= 7; ++pass)
        widest = std::max<std::size_t>(widest, RowBytes(PassWidth(static_cast<std::uint64_t>(info_.pngWidth), pass),
                                                        PixelSizesOf(info_.pngColorType, info_.pngBitDepth).bitsPerPixel) + 1);
    widest = std::max<std::size_t>(widest, rows.NextStride());
    const std::uint64_t room = std::max<std::uint64_t>(InflateStream::kHistory, widest) + std::max<std::uint64_t>(kBand, 2 * widest);
    const auto capacity = static_cast<std::size_t>(std::min<std::uint64_t>(room, expected));
    // Not cleared: every byte the scanlines read is written by the inflate first (the slack
    // behind the last one only feeds lanes whose results are dropped).
    const std::unique_ptr<std::uint8_t[]> buffer(new std::uint8_t[capacity + PngRowDecoder::kReadSlack]);
    std::uint8_t* const window = buffer.get();
    std::uint8_t* out = window;
    std::uint8_t* rowStart = window;
    std::uint64_t passedOn = 0;  // bytes moved out of the window
    InflateStream inflate(pieces);
    failure = PictureError::BadData;
    for (;;) {
        const std::uint64_t left = expected - (passedOn + static_cast<std::uint64_t>(out - window));
        std::uint8_t* const limit = out + std::min<std::uint64_t>(left, static_cast<std::uint64_t>(window + capacity - out));
        const InflateStatus status = inflate.Decode(window, out, limit);
        for (std::size_t stride = rows.NextStride(); stride != 0 && static_cast<std::size_t>(out - rowStart) >= stride;
             stride = rows.NextStride()) {
            if (!rows.Row(rowStart)) {
                failure = rows.failure();
                return DataOutcome::PixelsFailed;
            }
            rowStart += stride;
        }
        if (status == InflateStatus::Ok) break;
        // A fault, or more data than the header promises.
        if (status != InflateStatus::Suspended || passedOn + static_cast<std::uint64_t>(out - window) >= expected)
            return DataOutcome::DataRefused;
        // The window is full: keep the history and the unfinished scanline, drop the rest.
        std::uint8_t* const keep = std::min(rowStart, out - std::min<std::ptrdiff_t>(InflateStream::kHistory, out - window));
        if (keep == window) return DataOutcome::DataRefused;  // no room to be had (never with the sizes above)
        const std::size_t kept = static_cast<std::size_t>(out - keep);
        std::memmove(window, keep, kept);
        passedOn += static_cast<std::uint64_t>(keep - window);
        rowStart -= keep - window;
        out = window + kept;
    }
    if (!rows.FinishWithZeros(rowStart, static_cast<std::size_t>(out - rowStart))) {
        failure = rows.failure();
        return DataOutcome::PixelsFailed;
    }
    return DataOutcome::Decoded;
}

bool PngParser::ZlibRows(std::span<const std::span<const std::uint8_t>> pieces, PixelView target,
                         PictureError& failure) {
    failure = PictureError::BadData;
    if (!useZlib_ || !zlib_.present()) return false;
    std::vector<std::uint8_t> compressed;
    for (const std::span<const std::uint8_t> piece : pieces) compressed.insert(compressed.end(), piece.begin(), piece.end());
    std::vector<std::uint8_t> output(static_cast<std::size_t>(expectedSize_));
    std::size_t produced = 0;
    if (!zlib_.ZlibUncompress(output, produced, compressed)) return false;
    return DecodeScanlines(info_, target, std::span<const std::uint8_t>(output).first(produced), failure);
}

}  // namespace lantrix
