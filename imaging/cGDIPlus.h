// cGDIPlus: the image library's only user of GDI+.
//
// It finds GDI+ and starts and stops its sessions (isGDIplusOk, StartupShutdown), draws an image
// with rotation, interpolation quality and a colour matrix (opacity, gray scale), saves an image
// as PNG or JPEG to a file or a byte array, decodes any picture GDI+ can read into an image, and
// grays an image in place. Every call goes through the GDI+ provider in force (GdiplusFlat.h);
// GDI+ is absent on this platform, so every operation that needs it answers False and each
// caller takes the library's own path. The object holds no state: callers make one per use.
//
// Tokens: an operation given a non-zero token works under that session; given 0 it starts GDI+
// itself and shuts it down again before it returns.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "imaging/GdiplusFlat.h"
#include "platform/base/WinTypes.h"
#include "platform/com/Stream.h"
#include "platform/com/Unknown.h"

namespace lantrix {

class cAlphaDIB;

class cGDIPlus {
public:
    using Token = gdiplus::GdiplusToken;

    // True when GDI+ can be started. With KeepToken the session stays open and its token is
    // left in `gdiToken`; without, it is shut down again at once.
    bool isGDIplusOk(Token& gdiToken, bool KeepToken = false);
    // stop False: starts GDI+ and stores the token (0 on failure); True on success.
    // stop True: shuts down the session of a non-zero token; the result is False and the token
    // is left as it was.
    bool StartupShutdown(Token& token, bool stop);

    // Draws the source rectangle of `image` into the destination rectangle of `dc`, turned by
    // `angle` degrees about the destination's centre, at `opacity` percent, with high-quality
    // (bicubic) or nearest-neighbour interpolation and, for `grayFormula` 0..7, in gray. A
    // negative destination width or height mirrors. Opacity 0 draws nothing and succeeds.
    bool RenderImage(cAlphaDIB& image, HDC dc, float angle, std::int32_t opacity, std::int32_t destX,
                     std::int32_t destY, std::int32_t destWidth, std::int32_t destHeight, std::int32_t srcX,
                     std::int32_t srcY, std::int32_t srcWidth, std::int32_t srcHeight, bool highQuality,
                     std::int32_t grayFormula, Token token);

    // Saves `cHost` as PNG to `Filename` (UTF-8), or into `outStream` when the name is empty.
    // The file is replaced only when the whole picture was encoded: GDI+ encodes into memory and
    // the file is written beside the old one and renamed over it.
    bool SaveToPNG(const std::string& Filename, std::vector<std::uint8_t>& outStream, cAlphaDIB& cHost,
                   Token& GlobalToken);
    // As SaveToPNG, as JPEG of quality 90.
    bool SaveToJPG(const std::string& Filename, std::vector<std::uint8_t>& outStream, cAlphaDIB& cHost,
                   Token& GlobalToken);

    // Decodes the file `FileName`, or `bytes` when the name is empty, into `image` (ImageType 10,
    // Alpha when the picture's format has alpha). When the picture decodes but cannot be drawn,
    // the image is destroyed.
    bool LoadImage(const std::string& FileName, const std::vector<std::uint8_t>& bytes, cAlphaDIB& image,
                   Token token);

    // Grays `image` in place with this binding's own weight table.
    bool GrayScaleDIB(cAlphaDIB& image, std::int32_t formula, Token& token);

    // The 1-based position of the first encoder whose MIME type equals `mimeType` (ignoring case),
    // its class id copied to `clsid`; -1 when there is none.
    std::int32_t GetEncoderClsid(const std::string& mimeType, platform::CLSID& clsid);

    // The zero-terminated UTF-16 text at `pointer` (empty for null).
    static std::u16string PointerToString(const WCHAR* pointer);
    // A new memory stream holding bytes[startIndex..] (an empty growable one for an empty array);
    // null when the memory cannot be had or startIndex lies outside the array.
    static platform::Ref<platform::IStream> ArrayToStream(const std::vector<std::uint8_t>& bytes,
                                                         std::size_t startIndex);
    // The stream's memory block as an array, cut to the bytes written; False when there is none
    // or it is empty.
    static bool StreamToArray(platform::IStream* stream, std::vector<std::uint8_t>& bytes);

private:
    bool SaveWithEncoder(const char* mimeType, bool jpegQuality, const std::string& Filename,
                         std::vector<std::uint8_t>& outStream, cAlphaDIB& cHost, Token& GlobalToken);
};

}  // namespace lantrix
