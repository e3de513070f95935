// The GDI+ flat interface as the image library's GDI+ binding (GDIPlus.h) calls it, behind a
// provider.
//
// GDI+ is a component of the desktop platform that this platform does not have. The binding
// is built all the same, over this provider: every call it makes goes through
// CurrentGdiplus(), whose system provider answers that "gdiplus.dll" is not there (the export
// probe fails), so every caller of the library takes its own path. Tests install a recording
// provider (ScopedGdiplusProvider) to see the calls the binding makes when GDI+ is present.
//
// The records and numbers below are those the binding passes and compares: pixel formats,
// rotate-flip values, interpolation modes, units, colour matrices, encoder lists and encoder
// parameters. Every call returns a status; 0 (Ok) is success.
#pragma once

#include <cstdint>

#include "platform/base/WinTypes.h"
#include "platform/com/Guid.h"
#include "platform/com/Stream.h"

namespace lantrix::gdiplus {

using GpStatus = int;
constexpr GpStatus Ok = 0;
constexpr GpStatus GenericError = 1;
constexpr GpStatus InvalidParameter = 2;
constexpr GpStatus GdiplusNotInitialized = 18;

using GdiplusToken = ULONG_PTR;  // 0 = no session
using REAL = float;

// Opaque objects handed out and taken back by the provider.
struct GpImage;
struct GpGraphics;
struct GpImageAttributes;
using GpBitmap = GpImage;  // a bitmap is an image

using PixelFormat = std::int32_t;
constexpr PixelFormat PixelFormat32bppPARGB = 0xE200B;  // premultiplied: the image's own format
constexpr PixelFormat PixelFormat32bppARGB = 0x26200A;  // straight alpha

using RotateFlipType = int;
constexpr RotateFlipType RotateNoneFlipNone = 0;
constexpr RotateFlipType RotateNoneFlipXY = 2;  // flip both ways
constexpr RotateFlipType RotateNoneFlipX = 4;   // left to right
constexpr RotateFlipType RotateNoneFlipY = 6;   // top to bottom

using InterpolationMode = int;
constexpr InterpolationMode InterpolationModeNearestNeighbor = 5;
constexpr InterpolationMode InterpolationModeHighQualityBicubic = 7;

using Unit = int;
constexpr Unit UnitPixel = 2;

using ColorAdjustType = int;
constexpr ColorAdjustType ColorAdjustTypeBitmap = 1;

using MatrixOrder = int;
constexpr MatrixOrder MatrixOrderPrepend = 0;
constexpr MatrixOrder MatrixOrderAppend = 1;

using ColorMatrixFlags = int;
constexpr ColorMatrixFlags ColorMatrixFlagsDefault = 0;

// Row i is the input channel (red, green, blue, alpha, constant 1), column j the output one.
struct ColorMatrix {
    REAL m[5][5] = {};
};

struct GdiplusStartupInput {
    std::uint32_t GdiplusVersion = 1;
    void* DebugEventCallback = nullptr;
    BOOL SuppressBackgroundThread = FALSE;
    BOOL SuppressExternalCodecs = FALSE;
};

// One encoder of the list GDI+ hands out; the binding reads the class id and the MIME type.
struct ImageCodecInfo {
    platform::CLSID Clsid{};
    platform::Guid FormatID{};
    const WCHAR* CodecName = nullptr;
    const WCHAR* FormatDescription = nullptr;
    const WCHAR* FilenameExtension = nullptr;
    const WCHAR* MimeType = nullptr;
};

constexpr ULONG EncoderParameterValueTypeLong = 4;
// {1D5BE4B5-FA4A-452D-9CDD-5DB35105E7EB}
constexpr const char* kEncoderQualityText = "{1D5BE4B5-FA4A-452D-9CDD-5DB35105E7EB}";

struct EncoderParameter {
    platform::Guid Guid{};
    ULONG NumberOfValues = 0;
    ULONG Type = 0;
    void* Value = nullptr;
};
struct EncoderParameters {
    UINT Count = 0;
    EncoderParameter Parameter[1];
};

struct RectF {
    REAL X = 0, Y = 0, Width = 0, Height = 0;
};

// The flat calls the binding makes, with GDI+'s arguments.
class Provider {
public:
    virtual ~Provider() = default;

    // The library-export probe: "gdiplus.dll" loads and exports GdiplusStartup.
    virtual bool HasGdiplusStartup() = 0;

    virtual GpStatus GdiplusStartup(GdiplusToken* token, const GdiplusStartupInput* input, void* output) = 0;
    virtual void GdiplusShutdown(GdiplusToken token) = 0;

    virtual GpStatus GdipCreateBitmapFromScan0(int width, int height, int stride, PixelFormat format, BYTE* scan0,
                                               GpBitmap** bitmap) = 0;
    virtual GpStatus GdipImageRotateFlip(GpImage* image, RotateFlipType type) = 0;
    virtual GpStatus GdipCreateFromHDC(HDC hdc, GpGraphics** graphics) = 0;
    virtual GpStatus GdipSetInterpolationMode(GpGraphics* graphics, InterpolationMode mode) = 0;
    virtual GpStatus GdipCreateImageAttributes(GpImageAttributes** attributes) = 0;
    virtual GpStatus GdipSetImageAttributesColorMatrix(GpImageAttributes* attributes, ColorAdjustType type,
                                                       BOOL enableFlag, const ColorMatrix* colorMatrix,
                                                       const ColorMatrix* grayMatrix, ColorMatrixFlags flags) = 0;
    virtual GpStatus GdipDisposeImageAttributes(GpImageAttributes* attributes) = 0;
    virtual GpStatus GdipRotateWorldTransform(GpGraphics* graphics, REAL angle, MatrixOrder order) = 0;
    virtual GpStatus GdipTranslateWorldTransform(GpGraphics* graphics, REAL dx, REAL dy, MatrixOrder order) = 0;
    virtual GpStatus GdipDrawImageRectRectI(GpGraphics* graphics, GpImage* image, int dstx, int dsty, int dstwidth,
                                            int dstheight, int srcx, int srcy, int srcwidth, int srcheight,
                                            Unit srcUnit, const GpImageAttributes* attributes, void* callback,
                                            void* callbackData) = 0;
    virtual GpStatus GdipDeleteGraphics(GpGraphics* graphics) = 0;
    virtual GpStatus GdipDisposeImage(GpImage* image) = 0;
    virtual GpStatus GdipGetImageEncodersSize(UINT* numEncoders, UINT* size) = 0;
    // `encoders` has room for `size` bytes, that is numEncoders records.
    virtual GpStatus GdipGetImageEncoders(UINT numEncoders, UINT size, ImageCodecInfo* encoders) = 0;
    virtual GpStatus GdipSaveImageToFile(GpImage* image, const WCHAR* filename, const platform::CLSID* encoder,
                                         const EncoderParameters* parameters) = 0;
    virtual GpStatus GdipSaveImageToStream(GpImage* image, platform::IStream* stream, const platform::CLSID* encoder,
                                           const EncoderParameters* parameters) = 0;
    virtual GpStatus GdipLoadImageFromFile(const WCHAR* filename, GpImage** image) = 0;
    virtual GpStatus GdipLoadImageFromStream(platform::IStream* stream, GpImage** image) = 0;
    virtual GpStatus GdipGetImageBounds(GpImage* image, RectF* bounds, Unit* unit) = 0;
    virtual GpStatus GdipGetImagePixelFormat(GpImage* image, PixelFormat* format) = 0;
};

// The provider in force: the system's (GDI+ absent here) unless a test installed another.
Provider& CurrentGdiplus();

// How often the system's provider has asked the loader for "gdiplus.dll" in this process: once
// at most, however many images are made, loaded and saved.
unsigned SystemGdiplusLookups();

// Installs `provider` for one scope (tests); the previous one comes back afterwards.
class ScopedGdiplusProvider {
public:
    explicit ScopedGdiplusProvider(Provider& provider);
    ~ScopedGdiplusProvider();
    ScopedGdiplusProvider(const ScopedGdiplusProvider&) = delete;
    ScopedGdiplusProvider& operator=(const ScopedGdiplusProvider&) = delete;

private:
    Provider* previous_;
};

}  // namespace lantrix::gdiplus
