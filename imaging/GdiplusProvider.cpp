// The system's GDI+ provider and the slot that holds the provider in force (see GdiplusFlat.h).
//
// GDI+ does not exist on this platform: the export probe looks for "gdiplus.dll" the way the
// library looks for any library (by name through the system loader, never from the working
// directory) and does not find it, and every flat call answers GdiplusNotInitialized. The
// binding therefore never starts a session, and every caller takes the library's own path.
//
// The probe runs once per process: a failed look-up walks every folder of the loader's search
// path, which cost more than decoding a small PNG when every image object, PNG load and save
// asked again. What the loader can find does not change while the program runs.
#include "imaging/GdiplusFlat.h"

#include <atomic>

#include "imaging/modAlphaImages.h"

namespace lantrix::gdiplus {
namespace {

std::atomic<unsigned> lookups{0};

class SystemGdiplus final : public Provider {
public:
    bool HasGdiplusStartup() override {
        static const bool present = [] {
            lookups.fetch_add(1, std::memory_order_relaxed);
            return modAlphaImages::DllHasFunction("gdiplus.dll", "GdiplusStartup");
        }();
        return present;
    }

    GpStatus GdiplusStartup(GdiplusToken* token, const GdiplusStartupInput*, void*) override {
        if (token) *token = 0;
        return GdiplusNotInitialized;
    }
    void GdiplusShutdown(GdiplusToken) override {}

    GpStatus GdipCreateBitmapFromScan0(int, int, int, PixelFormat, BYTE*, GpBitmap** bitmap) override {
        return Absent(bitmap);
    }
    GpStatus GdipImageRotateFlip(GpImage*, RotateFlipType) override { return GdiplusNotInitialized; }
    GpStatus GdipCreateFromHDC(HDC, GpGraphics** graphics) override { return Absent(graphics); }
    GpStatus GdipSetInterpolationMode(GpGraphics*, InterpolationMode) override { return GdiplusNotInitialized; }
    GpStatus GdipCreateImageAttributes(GpImageAttributes** attributes) override { return Absent(attributes); }
    GpStatus GdipSetImageAttributesColorMatrix(GpImageAttributes*, ColorAdjustType, BOOL, const ColorMatrix*,
                                               const ColorMatrix*, ColorMatrixFlags) override {
        return GdiplusNotInitialized;
    }
    GpStatus GdipDisposeImageAttributes(GpImageAttributes*) override { return GdiplusNotInitialized; }
    GpStatus GdipRotateWorldTransform(GpGraphics*, REAL, MatrixOrder) override { return GdiplusNotInitialized; }
    GpStatus GdipTranslateWorldTransform(GpGraphics*, REAL, REAL, MatrixOrder) override {
        return GdiplusNotInitialized;
    }
    GpStatus GdipDrawImageRectRectI(GpGraphics*, GpImage*, int, int, int, int, int, int, int, int, Unit,
                                    const GpImageAttributes*, void*, void*) override {
        return GdiplusNotInitialized;
    }
    GpStatus GdipDeleteGraphics(GpGraphics*) override { return GdiplusNotInitialized; }
    GpStatus GdipDisposeImage(GpImage*) override { return GdiplusNotInitialized; }
    GpStatus GdipGetImageEncodersSize(UINT* numEncoders, UINT* size) override {
        if (numEncoders) *numEncoders = 0;
        if (size) *size = 0;
        return GdiplusNotInitialized;
    }
    GpStatus GdipGetImageEncoders(UINT, UINT, ImageCodecInfo*) override { return GdiplusNotInitialized; }
    GpStatus GdipSaveImageToFile(GpImage*, const WCHAR*, const platform::CLSID*, const EncoderParameters*) override {
        return GdiplusNotInitialized;
    }
    GpStatus GdipSaveImageToStream(GpImage*, platform::IStream*, const platform::CLSID*,
                                   const EncoderParameters*) override {
        return GdiplusNotInitialized;
    }
    GpStatus GdipLoadImageFromFile(const WCHAR*, GpImage** image) override { return Absent(image); }
    GpStatus GdipLoadImageFromStream(platform::IStream*, GpImage** image) override { return Absent(image); }
    GpStatus GdipGetImageBounds(GpImage*, RectF*, Unit*) override { return GdiplusNotInitialized; }
    GpStatus GdipGetImagePixelFormat(GpImage*, PixelFormat*) override { return GdiplusNotInitialized; }

private:
    template <class T>
    static GpStatus Absent(T** object) {
        if (object) *object = nullptr;
        return GdiplusNotInitialized;
    }
};

SystemGdiplus& System() {
    static SystemGdiplus provider;
    return provider;
}

// The image library runs on the user-interface thread; the slot changes only in tests.
Provider* current = nullptr;

}  // namespace

unsigned SystemGdiplusLookups() { return lookups.load(std::memory_order_relaxed); }

Provider& CurrentGdiplus() { return current ? *current : System(); }

ScopedGdiplusProvider::ScopedGdiplusProvider(Provider& provider) : previous_(current) { current = &provider; }

ScopedGdiplusProvider::~ScopedGdiplusProvider() { current = previous_; }

}  // namespace lantrix::gdiplus
