// The GDI+ binding (see cGDIPlus.h).
#include "imaging/cGDIPlus.h"

#include <cmath>
#include <cstring>

#include "imaging/cAlphaDIB.h"
#include "imaging/modAlphaImages.h"
#include "platform/runtime/AtomicFile.h"
#include "platform/text/CodePage.h"

namespace lantrix {

using namespace gdiplus;

namespace {

// Runs each GDI+ task the same way: a Session supplies a running library, BitmapOverPixels wraps
// the image's memory (loading decodes a picture instead), the work is done, and the GDI+ objects
// are released one by one. Those releases must come before the function returns, because Session's
// destructor may then shut GDI+ down, and no object may outlive that. Image rows lie bottom-up in
// memory while GDI+ reads them top-down, so the drawing and saving paths flip the bitmap first.
// Failure at a step is reported as false, not thrown.
constexpr LONG kJpegQuality = 90;

// The session an operation works under: the caller's token, or one started here and shut down
// when the operation ends. Saving and loading first check that the library exports its start.
class Session {
public:
    // A non-zero token is taken as proof that GDI+ already runs, so neither the probe nor a start
    // happens. Otherwise ok_ stays false until StartupShutdown succeeds, and callers must test
    // ok() before their first GDI+ call.
    Session(cGDIPlus& binding, cGDIPlus::Token given, bool probeExport) : binding_(binding), token_(given) {
        if (token_ != 0) {
            ok_ = true;
            return;
        }
        // The export probe ("gdiplus.dll" exports GdiplusStartup), through the provider in force.
        if (probeExport && !CurrentGdiplus().HasGdiplusStartup()) return;
        ok_ = started_ = binding_.StartupShutdown(token_, false);
    }
    // Stops only what this object started. A session that came with the caller's token stays open
    // for the caller's next operation.
    ~Session() {
        if (started_) binding_.StartupShutdown(token_, true);
    }
    // A copy would carry started_ along and shut the same token down twice.
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
    bool ok() const { return ok_; }

private:
    cGDIPlus& binding_;
    // Held by value, so a token started here never reaches the caller's variable, which stays 0
    // and makes the next operation start its own session.
    cGDIPlus::Token token_;
    bool ok_ = false;
    bool started_ = false;
};

// A GDI+ bitmap over the image's own pixel memory (no copy), not yet flipped upright.
GpBitmap* BitmapOverPixels(cAlphaDIB& image) {
    GpBitmap* bitmap = nullptr;
    // Because the bitmap only points at the image's bits, the image must neither be freed nor
    // resized while it exists. The format is premultiplied 32-bit colour, and scanWidth() is the
    // distance in bytes from one row to the next.
    if (CurrentGdiplus().GdipCreateBitmapFromScan0(image.Width(), image.Height(), image.scanWidth(),
                                                   PixelFormat32bppPARGB, image.BitsPointer(), &bitmap) != Ok)
        return nullptr;
    return bitmap;
}

// The gray matrix: every output colour is the weighted sum of the inputs; alpha passes.
ColorMatrix GrayMatrix(float red, float green, float blue) {
    ColorMatrix m;
    const float weights[3] = {red, green, blue};
    // GDI+ multiplies the colour as a row vector, so a row stands for an input channel and a
    // column for an output channel. Equal values along a row give red, green and blue outputs the
    // same sum. With weights 0.299, 0.587 and 0.114, the colour (200, 100, 50) becomes 59.8 + 58.7
    // + 5.7 = 124.2 in all three.
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column) m.m[row][column] = weights[row];
    m.m[3][3] = 1.0f;
    m.m[4][4] = 1.0f;
    return m;
}

// Folds the ASCII letters A to Z only, by adding 32 ('A' 65 becomes 'a' 97). That is enough for
// MIME types; other characters must match exactly.
bool EqualsIgnoringCase(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char16_t x = a[i], y = b[i];
        if (x >= u'A' && x <= u'Z') x = static_cast<char16_t>(x + 32);
        if (y >= u'A' && y <= u'Z') y = static_cast<char16_t>(y + 32);
        if (x != y) return false;
    }
    return true;
}

}  // namespace

// ---- Sessions -------------------------------------------------------------------------------

bool cGDIPlus::StartupShutdown(Token& token, bool stop) {
    Provider& gdip = CurrentGdiplus();
    if (stop) {
        // A zero token means no session was ever opened, so stopping it does nothing.
        if (token != 0) gdip.GdiplusShutdown(token);
        return false;
    }
    const GdiplusStartupInput input;  // version 1, no debug callback, nothing suppressed
    if (gdip.GdiplusStartup(&token, &input, nullptr) == Ok) return true;
    // Clears whatever the failed start may have left, so that zero reliably means "no session" to
    // Session and to the stop branch.
    token = 0;
    return false;
}

bool cGDIPlus::isGDIplusOk(Token& gdiToken, bool KeepToken) {
    // The probe comes first, so without the export gdiToken is not touched at all.
    if (!CurrentGdiplus().HasGdiplusStartup()) return false;
    const bool started = StartupShutdown(gdiToken, false);
    // After this shutdown gdiToken still holds the number of the ended session. Without KeepToken
    // only the return value is of use, and the token must not be handed to another operation.
    if (started && !KeepToken) StartupShutdown(gdiToken, true);
    return started;
}

// ---- Drawing --------------------------------------------------------------------------------

bool cGDIPlus::RenderImage(cAlphaDIB& image, HDC dc, float angle, std::int32_t opacity, std::int32_t destX,
                           std::int32_t destY, std::int32_t destWidth, std::int32_t destHeight, std::int32_t srcX,
                           std::int32_t srcY, std::int32_t srcWidth, std::int32_t srcHeight, bool highQuality,
                           std::int32_t grayFormula, Token token) {
    // Tested before a session is opened, so a fully transparent draw succeeds even where GDI+
    // cannot be started.
    if (opacity == 0) return true;
    // The sizes go through std::abs below, and the magnitude of INT32_MIN does not fit in 32 bits.
    if (destWidth == INT32_MIN || destHeight == INT32_MIN) return false;
    Provider& gdip = CurrentGdiplus();
    Session session(*this, token, false);
    if (!session.ok()) return false;
    GpBitmap* bitmap = BitmapOverPixels(image);
    if (!bitmap) return false;

    bool drawn = false;
    GpGraphics* graphics = nullptr;
    if (gdip.GdipCreateFromHDC(dc, &graphics) == Ok && graphics) {
        gdip.GdipSetInterpolationMode(graphics, highQuality ? InterpolationModeHighQualityBicubic
                                                            : InterpolationModeNearestNeighbor);
        // Mirroring: the bitmap is flipped, and the source rectangle is read in the flipped picture.
        const std::int32_t xSign = destWidth < 0 ? -1 : 1;
        // The signs are kept apart before the sizes are made positive; from here on they alone
        // carry the mirroring.
        const std::int32_t ySign = destHeight < 0 ? -1 : 1;
        destWidth = std::abs(destWidth);
        destHeight = std::abs(destHeight);
        // A positive height needs the flip that turns the bottom-up rows upright. A negative
        // height leaves the rows as stored, which is the upright picture mirrored top to bottom.
        RotateFlipType flip = ySign > 0 ? RotateNoneFlipY : RotateNoneFlipNone;
        // The flip codes combine by exclusive or: RotateNoneFlipY (6) with RotateNoneFlipX (4)
        // gives 2, the code for flipping both ways, and RotateNoneFlipNone (0) gives 4, a plain
        // horizontal flip.
        if (xSign < 0) flip ^= RotateNoneFlipX;
        gdip.GdipImageRotateFlip(bitmap, flip);

        GpImageAttributes* attributes = nullptr;
        ColorMatrix matrix;
        // A formula of -1 means no gray. Gray is treated as optional: when its attributes cannot
        // be set up, the draw goes on in colour.
        if (grayFormula != -1 && gdip.GdipCreateImageAttributes(&attributes) == Ok && attributes) {
            const modAlphaImages::GrayWeights w = modAlphaImages::GrayScaleWeights(grayFormula);
            matrix = GrayMatrix(w.red, w.green, w.blue);
            if (gdip.GdipSetImageAttributesColorMatrix(attributes, ColorAdjustTypeBitmap, TRUE, &matrix, &matrix,
                                                       ColorMatrixFlagsDefault) != Ok) {
                gdip.GdipDisposeImageAttributes(attributes);
                attributes = nullptr;  // drawn without gray
            }
        }

        bool canDraw = true;
        if (angle != 0.0f || opacity != 100) {
            // Reached without attributes when no gray was asked for or it could not be set. The
            // matrix then starts as the identity for colour, so only alpha changes.
            if (!attributes) {
                gdip.GdipCreateImageAttributes(&attributes);
                matrix = ColorMatrix{};
                matrix.m[0][0] = matrix.m[1][1] = matrix.m[2][2] = matrix.m[4][4] = 1.0f;
            }
            // Only the alpha factor is replaced, so a gray matrix from above keeps its weights and
            // both effects are applied in one draw. Opacity 40 gives 0.4, and a turned image at
            // opacity 100 gives 1.0.
            matrix.m[3][3] = static_cast<float>(opacity) / 100.0f;
            // Unlike gray, opacity is binding: if the matrix cannot be set, nothing is drawn,
            // rather than an image at the wrong strength.
            canDraw = attributes && gdip.GdipSetImageAttributesColorMatrix(attributes, ColorAdjustTypeBitmap, TRUE,
                                                                           &matrix, &matrix,
                                                                           ColorMatrixFlagsDefault) == Ok;
        }
        if (canDraw && angle != 0.0f) {
            // Turned about the destination's centre; the negative sizes undo the extra half turn.
            if (gdip.GdipRotateWorldTransform(graphics, angle + 180.0f, MatrixOrderPrepend) == Ok)
                gdip.GdipTranslateWorldTransform(graphics, static_cast<REAL>(destX + (destWidth / 2) * xSign),
                                                 static_cast<REAL>(destY + (destHeight / 2) * ySign),
                                                 MatrixOrderAppend);
            // The rectangle is centred on the origin, where the rotation acts, and the appended
            // translation then moves it to its place. With width 100 it runs from 50 to -50; with
            // destX 20 the centre lands at 20 + 50 = 70. Drawing with both sizes negative turns
            // the picture by 180 degrees, which the 180 added to the angle cancels.
            drawn = gdip.GdipDrawImageRectRectI(graphics, bitmap, destWidth / 2, destHeight / 2, -destWidth,
                                                -destHeight, srcX, srcY, srcWidth, srcHeight, UnitPixel, attributes,
                                                nullptr, nullptr) == Ok;
        } else if (canDraw) {
            drawn = gdip.GdipDrawImageRectRectI(graphics, bitmap, destX, destY, destWidth, destHeight, srcX, srcY,
                                                srcWidth, srcHeight, UnitPixel, attributes, nullptr, nullptr) == Ok;
        }
        if (attributes) gdip.GdipDisposeImageAttributes(attributes);
        gdip.GdipDeleteGraphics(graphics);
    }
    // Runs whether or not the draw succeeded, and while the session is still open.
    gdip.GdipDisposeImage(bitmap);
    return drawn;
}

bool cGDIPlus::GrayScaleDIB(cAlphaDIB& image, std::int32_t formula, Token& token) {
    // This binding's own weight table (pure channels where the shared table mixes).
    float red = 0.299f, green = 0.587f, blue = 0.114f;
    // Formula 0 and any value outside 1 to 7 keep the default weights set above. Each set adds up
    // to 1, so white stays white.
    switch (formula) {
    case 1: red = 0.213f, green = 0.715f, blue = 0.072f; break;
    case 2: red = 0.333f, green = 0.334f, blue = 0.333f; break;
    case 3: red = 1.0f, green = 0.0f, blue = 0.0f; break;
    case 4: red = 0.0f, green = 1.0f, blue = 0.0f; break;
    case 5: red = 0.0f, green = 0.0f, blue = 1.0f; break;
    case 6: red = 0.5f, green = 0.5f, blue = 0.0f; break;
    case 7: red = 0.0f, green = 0.5f, blue = 0.5f; break;
    default: break;
    }
    if (!image.Handle()) return false;
    Provider& gdip = CurrentGdiplus();
    Session session(*this, token, false);
    if (!session.ok()) return false;
    GpBitmap* bitmap = BitmapOverPixels(image);
    if (!bitmap) return false;
    gdip.GdipImageRotateFlip(bitmap, RotateNoneFlipY);

    // Remembered so that the image is taken out of its device context at the end only if this
    // method put it there.
    const bool wasSelected = image.isSelectedInOwnDC();
    HDC dc = image.LoadDIBinDC(true);
    bool drawn = false;
    GpGraphics* graphics = nullptr;
    if (dc && gdip.GdipCreateFromHDC(dc, &graphics) == Ok && graphics) {
        GpImageAttributes* attributes = nullptr;
        if (gdip.GdipCreateImageAttributes(&attributes) == Ok && attributes) {
            const ColorMatrix matrix = GrayMatrix(red, green, blue);
            if (gdip.GdipSetImageAttributesColorMatrix(attributes, ColorAdjustTypeBitmap, TRUE, &matrix, &matrix,
                                                       ColorMatrixFlagsDefault) == Ok) {
                // The flipped bitmap no longer shares the image's memory, so it can be cleared.
                std::memset(image.BitsPointer(), 0, image.Pixels().sizeBytes());
                drawn = gdip.GdipDrawImageRectRectI(graphics, bitmap, 0, 0, image.Width(), image.Height(), 0, 0,
                                                    image.Width(), image.Height(), UnitPixel, attributes, nullptr,
                                                    nullptr) == Ok;
            }
            gdip.GdipDisposeImageAttributes(attributes);
        }
        gdip.GdipDeleteGraphics(graphics);
    }
    gdip.GdipDisposeImage(bitmap);
    if (!wasSelected) image.LoadDIBinDC(false);
    return drawn;
}

// ---- Saving ---------------------------------------------------------------------------------

bool cGDIPlus::SaveToPNG(const std::string& Filename, std::vector<std::uint8_t>& outStream, cAlphaDIB& cHost,
                         Token& GlobalToken) {
    // PNG is lossless and takes no quality setting, hence the false flag and the null encoder
    // parameters that follow from it.
    return SaveWithEncoder("image/png", false, Filename, outStream, cHost, GlobalToken);
}

bool cGDIPlus::SaveToJPG(const std::string& Filename, std::vector<std::uint8_t>& outStream, cAlphaDIB& cHost,
                         Token& GlobalToken) {
    return SaveWithEncoder("image/jpeg", true, Filename, outStream, cHost, GlobalToken);
}

bool cGDIPlus::SaveWithEncoder(const char* mimeType, bool jpegQuality, const std::string& Filename,
                               std::vector<std::uint8_t>& outStream, cAlphaDIB& cHost, Token& GlobalToken) {
    if (!cHost.Handle()) return false;
    Provider& gdip = CurrentGdiplus();
    // Saving asks for the export probe, which the drawing operations skip.
    Session session(*this, GlobalToken, true);
    if (!session.ok()) return false;
    GpBitmap* bitmap = BitmapOverPixels(cHost);
    if (!bitmap) return false;

    bool saved = false;
    platform::CLSID encoder{};
    if (GetEncoderClsid(mimeType, encoder) != -1) {
        LONG quality = kJpegQuality;
        EncoderParameters parameters;
        const EncoderParameters* chosen = nullptr;
        if (jpegQuality) {
            parameters.Count = 1;
            parameters.Parameter[0].Guid = platform::Guid::parse(kEncoderQualityText).value_or(platform::Guid{});
            parameters.Parameter[0].NumberOfValues = 1;
            parameters.Parameter[0].Type = EncoderParameterValueTypeLong;
            // GDI+ receives only the address, so quality has to stay alive until
            // GdipSaveImageToStream returns. That is why it is declared outside this block.
            parameters.Parameter[0].Value = &quality;
            chosen = &parameters;
        }
        // Without this flip the file would hold the picture upside down.
        gdip.GdipImageRotateFlip(bitmap, RotateNoneFlipY);
        // Both destinations are encoded into memory first; a file is then replaced in one step,
        // so a failed save never leaves half a file or loses the old one.
        std::vector<std::uint8_t> encoded;
        // An array without bytes yields a growable stream, which is what the encoder needs. In the
        // file branch the same array later receives the finished bytes.
        platform::Ref<platform::IStream> stream = ArrayToStream(encoded, 0);
        if (stream && gdip.GdipSaveImageToStream(bitmap, stream.get(), &encoder, chosen) == Ok) {
            if (Filename.empty()) {
                outStream.clear();
                StreamToArray(stream.get(), outStream);
                saved = true;
            } else {
                saved = StreamToArray(stream.get(), encoded) &&
                        platform::replaceFileContent(
                            Filename, std::string_view(reinterpret_cast<const char*>(encoded.data()), encoded.size()));
            }
        } else if (Filename.empty()) {
            // A failed encode must not leave the bytes of an earlier picture in the caller's
            // array.
            outStream.clear();
        }
    }
    gdip.GdipDisposeImage(bitmap);
    return saved;
}

std::int32_t cGDIPlus::GetEncoderClsid(const std::string& mimeType, platform::CLSID& clsid) {
    Provider& gdip = CurrentGdiplus();
    UINT count = 0, size = 0;
    // The first call only asks for the number of encoders and the buffer size in bytes; the second
    // one fetches the records.
    if (gdip.GdipGetImageEncodersSize(&count, &size) != Ok || size == 0 || count == 0) return -1;
    if (size < count * sizeof(ImageCodecInfo)) return -1;
    std::vector<ImageCodecInfo> encoders(count);
    if (gdip.GdipGetImageEncoders(count, static_cast<UINT>(encoders.size() * sizeof(ImageCodecInfo)),
                                  encoders.data()) != Ok)
        return -1;
    const std::u16string wanted = platform::utf8ToUtf16(mimeType);
    for (UINT i = 0; i < count; ++i) {
        if (EqualsIgnoringCase(PointerToString(encoders[i].MimeType), wanted)) {
            clsid = encoders[i].Clsid;
            // Counting from 1 means a match at i = 1 returns 2. Callers compare with -1, and clsid
            // is written only on a match.
            return static_cast<std::int32_t>(i) + 1;
        }
    }
    return -1;
}

// ---- Loading --------------------------------------------------------------------------------

bool cGDIPlus::LoadImage(const std::string& FileName, const std::vector<std::uint8_t>& bytes, cAlphaDIB& image,
                         Token token) {
    Provider& gdip = CurrentGdiplus();
    Session session(*this, token, true);
    if (!session.ok()) return false;

    GpImage* picture = nullptr;
    if (!FileName.empty()) {
        // Kept in a named variable so that the pointer given to GDI+ stays valid during the call.
        const std::u16string wide = platform::utf8ToUtf16(FileName);
        gdip.GdipLoadImageFromFile(reinterpret_cast<const WCHAR*>(wide.c_str()), &picture);
    } else if (platform::Ref<platform::IStream> stream = ArrayToStream(bytes, 0)) {
        gdip.GdipLoadImageFromStream(stream.get(), &picture);
    }
    // The load calls' status is not looked at; a picture that is still null is the sign of
    // failure. The image has not been touched yet, so it keeps its old content.
    if (!picture) return false;

    bool drawn = false;
    RectF bounds;
    Unit unit = UnitPixel;
    if (gdip.GdipGetImageBounds(picture, &bounds, &unit) == Ok) {
        // GDI+ reports the bounds as floats. Rounding keeps a width such as 99.99 at 100, where a
        // plain cast would cut it to 99.
        const auto width = static_cast<std::int32_t>(std::nearbyint(bounds.Width));
        const auto height = static_cast<std::int32_t>(std::nearbyint(bounds.Height));
        if (image.InitializeDIB(width, height)) {
            HDC dc = image.LoadDIBinDC(true);
            GpGraphics* graphics = nullptr;
            if (dc && gdip.GdipCreateFromHDC(dc, &graphics) == Ok && graphics) {
                gdip.GdipDrawImageRectRectI(graphics, picture, 0, 0, width, height,
                                            static_cast<int>(bounds.X), static_cast<int>(bounds.Y), width, height,
                                            UnitPixel, nullptr, nullptr, nullptr);
                gdip.GdipDeleteGraphics(graphics);
                drawn = true;
            }
            // Comes after the graphics object is deleted, since that object draws through this
            // device context.
            image.LoadDIBinDC(false);
        }
    }
    if (!drawn) {
        gdip.GdipDisposeImage(picture);
        image.DestroyDIB();
        return false;
    }
    PixelFormat format = 0;
    // Must be asked before the picture is disposed. If the query fails, format stays 0 and the
    // image is marked as having no alpha.
    gdip.GdipGetImagePixelFormat(picture, &format);
    gdip.GdipDisposeImage(picture);
    // Just the two 32-bit alpha formats count; a picture in any other format is marked as opaque.
    image.Alpha(format == PixelFormat32bppARGB || format == PixelFormat32bppPARGB);
    // The type is set to Png whatever format the picture was decoded from.
    image.ImageType(ImageTypes::Png);
    return true;
}

// ---- Strings and streams --------------------------------------------------------------------

std::u16string cGDIPlus::PointerToString(const WCHAR* pointer) {
    if (!pointer) return {};
    return std::u16string(reinterpret_cast<const char16_t*>(pointer));
}

platform::Ref<platform::IStream> cGDIPlus::ArrayToStream(const std::vector<std::uint8_t>& bytes,
                                                         std::size_t startIndex) {
    platform::IStream* raw = nullptr;
    if (bytes.empty()) {
        // With a null handle the stream allocates its own block and grows it on writing. TRUE
        // makes the stream free that block on its last release. startIndex plays no part for an
        // empty array.
        if (CreateStreamOnHGlobal(nullptr, TRUE, &raw) != S_OK || !raw) return {};
        return platform::Ref<platform::IStream>::adopt(raw);
    }
    if (startIndex >= bytes.size()) return {};
    const std::size_t count = bytes.size() - startIndex;
    // CreateStreamOnHGlobal wants a movable block, so it must be locked to get an address for the
    // copy. Ten bytes with startIndex 4 need a block of 6.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, count);
    if (!block) return {};
    void* memory = GlobalLock(block);
    if (!memory) {
        GlobalFree(block);
        return {};
    }
    std::memcpy(memory, bytes.data() + startIndex, count);
    GlobalUnlock(block);
    if (CreateStreamOnHGlobal(block, TRUE, &raw) != S_OK || !raw) {
        // Ownership of the block passes to the stream only when the stream is created, so until
        // then each failure has to free it here.
        GlobalFree(block);
        return {};
    }
    return platform::Ref<platform::IStream>::adopt(raw);
}

bool cGDIPlus::StreamToArray(platform::IStream* stream, std::vector<std::uint8_t>& bytes) {
    if (!stream) return false;
    HGLOBAL block = nullptr;
    if (GetHGlobalFromStream(stream, &block) != S_OK || !block) return false;
    std::uint64_t written = 0;
    stream->Size(&written);
    // GlobalSize can exceed the content because blocks are rounded up and grow ahead of need. A
    // block of 64 bytes with 50 written yields 50. If Size fails, written stays 0 and the method
    // returns false.
    const std::size_t size = std::min<std::size_t>(GlobalSize(block), static_cast<std::size_t>(written));
    if (size == 0) return false;
    const void* memory = GlobalLock(block);
    if (!memory) return false;
    const auto* begin = static_cast<const std::uint8_t*>(memory);
    bytes.assign(begin, begin + size);
    // The block still belongs to the stream, so it is unlocked but not freed.
    GlobalUnlock(block);
    return true;
}

}  // namespace lantrix
