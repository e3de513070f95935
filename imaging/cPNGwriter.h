// cPNGwriter: the image library's own PNG encoder, and the holder of an image's PNG text and
// chunk properties.
//
// WritePNG encodes one cAlphaDIB as a PNG of bit depth 8, never interlaced. The pixels alone
// decide the colour type:
// - at most 256 distinct pixels: gray (0) when every colour is gray and transparency fits one
//   gray key level, else indexed (3) with a palette ordered so that the non-opaque entries come
//   first and tRNS stays short;
// - more: truecolour (2), with a gray key colour (m, m, m) when the alpha is binary and one
//   channel leaves a value m unused, else truecolour with alpha (6).
// Rows are filtered (the filter property, default None for gray and indexed, Paeth for colour,
// or an adaptive choice per row), compressed by zlib into one IDAT chunk and framed with CRCs.
// Without zlib nothing is written. A file is replaced only when the whole stream was made, so a
// failed save leaves the old file as it was.
//
// The same object keeps the properties set on an image (cAlphaDIB::PngPropertySet): the ten
// standard text keywords (tEXt), custom keywords (tEXt, zTXt above 1024 bytes), a modification
// time (tIME, written in UTC), a background colour (bKGD) and the filter method. Keywords and
// texts are stored as given and converted to the Windows-1252 code page for the file.
//
// Callers: cAlphaDIB's saving methods (SaveImage.cpp), which own the property holder.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "platform/com/Variant.h"

namespace lantrix {

class cAlphaDIB;
class PngChunkStream;
class ZlibLibrary;

// Property codes.
namespace PngProperty {
constexpr std::int32_t Title = 1;
constexpr std::int32_t Author = 2;
constexpr std::int32_t Description = 4;
constexpr std::int32_t Copyright = 8;
constexpr std::int32_t CreationTime = 16;
constexpr std::int32_t Software = 32;
constexpr std::int32_t Disclaimer = 64;
constexpr std::int32_t Warning = 128;
constexpr std::int32_t Source = 256;
constexpr std::int32_t Comment = 512;
constexpr std::int32_t CustomKeyword = 1024;
constexpr std::int32_t ModificationTime = 2048;
constexpr std::int32_t BackgroundColor = 4096;
constexpr std::int32_t FilterMethod = 8192;
}  // namespace PngProperty

// Values of the filter property.
namespace PngFilterChoice {
constexpr std::int32_t Default = 0;  // None for gray and indexed, Paeth for truecolour
constexpr std::int32_t None = 1;
constexpr std::int32_t Sub = 2;
constexpr std::int32_t Up = 3;
constexpr std::int32_t Average = 4;
constexpr std::int32_t Paeth = 5;
constexpr std::int32_t Adaptive = 6;  // per row, the filter with the smallest sum of differences
}  // namespace PngFilterChoice

class cPNGwriter {
public:
    // Finds the zlib a write uses; nullptr when there is none.
    using ZlibFinder = std::function<const ZlibLibrary*()>;

    // A writer using the system's zlib, looked for anew at every write.
    cPNGwriter();
    // A writer using whatever `findZlib` answers (tests stand in a missing zlib this way).
    explicit cPNGwriter(ZlibFinder findZlib);

    // Writes `image` as PNG: into the file `fileName` (UTF-8; `outBytes` untouched) or, with an
    // empty name, into `outBytes` (replacing what it held). True when the whole stream was
    // written. False without an image or zlib, for a file that is read-only or cannot be
    // replaced, or on any other failure: a file then keeps its old content (or stays absent),
    // and `outBytes` is left empty.
    bool WritePNG(const cAlphaDIB& image, const std::string& fileName, std::vector<std::uint8_t>& outBytes);

    // ---- Properties ---------------------------------------------------------------------------
    // `keyword` names the custom keyword for code 1024 (a standard name given there sets the
    // standard property). False, nothing changed, for an invalid code, an object or Null value,
    // a refused keyword, a time that is no date, or a value that is no number where one is due.
    bool SetProperty(std::int32_t code, const platform::Variant& value, const std::string& keyword = {});
    // False when the property is not set (or the code or keyword is invalid).
    bool RemoveProperty(std::int32_t code, const std::string& keyword = {});
    // The value: a text for 1..1024 (empty when not set), a date for 2048 (day 0 when not set),
    // the colour or -1 for 4096, the filter method for 8192; Empty for an invalid code.
    platform::Variant GetProperty(std::int32_t code, const std::string& keyword = {}) const;

    // ---- Rules (exposed for the tests of their edge cases) ------------------------------------
    // Keyword classes of ValidateKeyword.
    static constexpr std::int32_t kRefusedKeyword = 0;
    static constexpr std::int32_t kCustomKeyword = -1;
    // Normalises `keyword` in place (first 79 characters, trimmed, single spaces, no-break space
    // as space) and answers its class: refused (emptied), a standard code, or custom.
    static std::int32_t ValidateKeyword(std::string& keyword);
    // The normalised text (CR LF and CR become LF), or empty when it holds a control character
    // other than tab and line feed.
    static std::string ValidateText(const std::string& text);
    // The Paeth predictor of the PNG standard.
    static std::uint8_t PaethPredictor(std::int32_t a, std::int32_t b, std::int32_t c);

private:
    static bool IsValidPropertyID(std::int32_t code);
    static std::int32_t KeywordToProperty(const std::string& keyword);
    static std::int32_t TextIndex(std::int32_t code);
    // The slot of the custom entry whose keyword equals `keyword` (exactly, or ignoring letter
    // case), or -1.
    std::int32_t CustomIndex(const std::string& keyword, bool ignoreCase) const;
    bool isSet(std::int32_t code) const { return (PropertyFlags & code) != 0; }

    bool WriteStandardText(PngChunkStream& out, bool firstPass) const;
    bool WriteTIME(PngChunkStream& out) const;
    bool WriteCustomText(PngChunkStream& out) const;

    ZlibFinder findZlib_;
    std::int32_t FilterMethod = 0;
    std::int32_t BackgroundColor = 0;
    // Slots 0..9: the texts of codes 1..512 (code 2^k in slot k); slot 10 unused here (the time
    // is kept as a date below); 11 and up: custom entries, keyword, NUL, text.
    std::vector<std::string> TextTable;
    double ModificationTime = 0;
    std::int32_t PropertyFlags = 0;
};

}  // namespace lantrix
