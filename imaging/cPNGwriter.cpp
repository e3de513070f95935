// The PNG writer's write sequence (cPNGwriter.h): analysis, then the chunks in their fixed
// order - IHDR, Title and Author, PLTE, bKGD, tRNS, IDAT, tIME, the other texts, the custom
// texts, IEND - built in memory and delivered whole.
#include "imaging/cPNGwriter.h"

#include <cstdlib>
#include <new>
#include <string_view>

#include "imaging/PngChunkStream.h"
#include "imaging/PngFilters.h"
#include "imaging/PngWriterAnalysis.h"
#include "imaging/ZlibBinding.h"
#include "imaging/modAlphaImages.h"
#include "imaging/cAlphaDIB.h"
#include "platform/runtime/AtomicFile.h"
#include "platform/runtime/VbError.h"

namespace lantrix {

namespace {

// Turns an image into a complete PNG in memory and then hands it over, either to the caller's
// array or as a replaced file. WritePNG drives it: it gets zlib through the finder, has the pixels
// analysed, and passes that one PngAnalysis through the chunk writers. The writers depend on their
// order, since WritePLTE may extend the palette and decides the index that WriteBKGD uses, and
// EncodeImageData consumes the samples. A false result from one of them stops the rest, and
// nothing is delivered.
const ZlibLibrary* SystemZlib() {
    modAlphaImages::ZlibProbe probe;
    return modAlphaImages::ProbeZlib(probe) ? ZlibLibrary::Shared() : nullptr;
}

bool WriteIHDR(PngChunkStream& out, const PngAnalysis& image) {
    std::vector<std::uint8_t> data;
    PutBigEndian32(data, static_cast<std::uint32_t>(image.width));
    PutBigEndian32(data, static_cast<std::uint32_t>(image.height));
    // The five bytes are bit depth 8, the colour type, then compression, filter and interlace
    // methods, all 0; the last means no interlacing. With the two sizes the chunk has the 13 bytes
    // PNG requires. A width of 300 is stored as 00 00 01 2C.
    data.insert(data.end(), {8, image.colorType, 0, 0, 0});
    out.Signature();
    return out.Chunk("IHDR", data);
}

// The colour's red, green and blue (0x00BBGGRR).
std::array<std::uint8_t, 3> RgbOf(std::int32_t colour) {
    // Each cast keeps the low byte: 0x00FF8000 gives red 0x00, green 0x80 and blue 0xFF.
    return {static_cast<std::uint8_t>(colour), static_cast<std::uint8_t>(colour >> 8),
            static_cast<std::uint8_t>(colour >> 16)};
}

// PLTE of an indexed image. With a background colour, its entry is found or appended; no
// index (-1) when the palette is full without it.
bool WritePLTE(PngChunkStream& out, PngAnalysis& image, bool withBackground, std::int32_t background,
               std::int32_t& backgroundIndex) {
    backgroundIndex = -1;
    // Images without a palette succeed here without writing a chunk, so the caller's chain goes
    // on.
    if (image.colorType != 3) return true;
    if (withBackground) {
        const auto rgb = RgbOf(background);
        for (std::size_t i = 0; i < image.palette.size() && backgroundIndex < 0; ++i)
            if (image.palette[i] == rgb) backgroundIndex = static_cast<std::int32_t>(i);
        // PNG allows 256 entries at most. Appending leaves the indexes in the pixels valid, and an
        // entry without its own alpha in tRNS counts as opaque.
        if (backgroundIndex < 0 && image.palette.size() < 256) {
            backgroundIndex = static_cast<std::int32_t>(image.palette.size());
            image.palette.push_back(rgb);
        }
    }
    std::vector<std::uint8_t> data;
    for (const auto& entry : image.palette) data.insert(data.end(), entry.begin(), entry.end());
    return out.Chunk("PLTE", data);
}

// Outside palette images PNG stores each sample in two bytes, high byte first, so an 8-bit value
// gets a leading 0. Gray images take the red part as their level. For type 3 the index must not be
// -1, as the cast would turn it into 255; WritePNG skips the call in that case.
bool WriteBKGD(PngChunkStream& out, const PngAnalysis& image, std::int32_t background, std::int32_t backgroundIndex) {
    const auto [red, green, blue] = RgbOf(background);
    switch (image.colorType) {
    case 0: return out.Chunk("bKGD", std::vector<std::uint8_t>{0, red});
    case 3: return out.Chunk("bKGD", std::vector<std::uint8_t>{static_cast<std::uint8_t>(backgroundIndex)});
    default: return out.Chunk("bKGD", std::vector<std::uint8_t>{0, red, 0, green, 0, blue});
    }
}

bool WriteTRNS(PngChunkStream& out, const PngAnalysis& image) {
    // A key of -1 means no transparency, and the chunk is left out.
    if (image.transparentKey == -1) return true;
    const auto level = static_cast<std::uint8_t>(image.transparentKey);
    switch (image.colorType) {
    case 0: return out.Chunk("tRNS", std::vector<std::uint8_t>{0, level});
    // The key is a single level, so in a true-colour image the transparent colour is the gray with
    // that level in all three channels.
    case 2: return out.Chunk("tRNS", std::vector<std::uint8_t>{0, level, 0, level, 0, level});
    case 3: return out.Chunk("tRNS", image.paletteAlphas);
    default: return true;
    }
}

bool EncodeImageData(PngChunkStream& out, PngAnalysis& image, std::int32_t filterMethod) {
    std::vector<std::uint8_t> filtered = FilterPngRows(image, filterMethod);
    // After this the analysis has no pixels left, so it cannot be filtered a second time.
    image.samples = {};  // the samples go before the compressed copy is made
    std::vector<std::uint8_t> compressed;
    return out.Compress(filtered, compressed) && out.Chunk("IDAT", compressed);
}

}  // namespace

cPNGwriter::cPNGwriter() : findZlib_(&SystemZlib) {}

// Lets the caller choose where zlib comes from. A finder that is empty or returns null makes
// WritePNG fail without output.
cPNGwriter::cPNGwriter(ZlibFinder findZlib) : findZlib_(std::move(findZlib)) {}

// Picks whichever of a, b and c lies nearest to a + b - c. Ties go to a, then b, then c; PNG
// decoders repeat this choice, so another order would garble the picture. For a = 100, b = 90, c =
// 80 the estimate is 110, the distances are 10, 20 and 30, and a wins.
std::uint8_t cPNGwriter::PaethPredictor(std::int32_t a, std::int32_t b, std::int32_t c) {
    const std::int32_t p = a + b - c;
    const std::int32_t pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    if (pa <= pb && pa <= pc) return static_cast<std::uint8_t>(a);
    return static_cast<std::uint8_t>(pb <= pc ? b : c);
}

bool cPNGwriter::WritePNG(const cAlphaDIB& image, const std::string& fileName, std::vector<std::uint8_t>& outBytes) {
    const bool toFile = !fileName.empty();
    // Cleared before the first check, so a failed save to memory leaves an empty array and not an
    // old picture.
    if (!toFile) outBytes.clear();
    if (image.Handle() == nullptr) return false;
    const ZlibLibrary* zlib = findZlib_ ? findZlib_() : nullptr;
    if (zlib == nullptr) return false;
    if (toFile && modAlphaImages::IsReadOnlyFile(fileName)) return false;

    bool ok = false;
    std::vector<std::uint8_t> stream;
    try {
        PngAnalysis analysis;
        if (AnalysePngPixels(image.Pixels(), image.Alpha(), analysis) == PngAnalysis::Result::Ok) {
            PngChunkStream out(*zlib, stream);
            const bool withBackground = isSet(PngProperty::BackgroundColor);
            std::int32_t backgroundIndex = -1;
            // The chain stops at the first failure, so IEND is written only after everything
            // before it. bKGD is skipped when a full palette has no entry for the background; the
            // save still succeeds without it.
            ok = WriteIHDR(out, analysis) && WriteStandardText(out, true) &&
                 WritePLTE(out, analysis, withBackground, BackgroundColor, backgroundIndex) &&
                 (!withBackground || (analysis.colorType == 3 && backgroundIndex < 0) ||
                  WriteBKGD(out, analysis, BackgroundColor, backgroundIndex)) &&
                 WriteTRNS(out, analysis) && EncodeImageData(out, analysis, FilterMethod) && WriteTIME(out) &&
                 WriteStandardText(out, false) && WriteCustomText(out) && out.Chunk("IEND", {});
        }
        if (ok && toFile)
            ok = platform::replaceFileContent(
                fileName, std::string_view(reinterpret_cast<const char*>(stream.data()), stream.size()));
    } catch (const std::bad_alloc&) {
        // Running out of memory or a runtime error becomes a plain false, so callers need not
        // catch these two.
        ok = false;
    } catch (const platform::VbError&) {
        ok = false;
    }
    // Moved only after full success, so the caller never receives a partial stream.
    if (ok && !toFile) outBytes = std::move(stream);
    return ok;
}

}  // namespace lantrix
