// The alpha image control's life, its loading members, the exchange of pixels and file bytes
// with callers, and the procedures the property page uses (see P_BVAlphaImage.h).
#include "imaging/control/P_BVAlphaImage.h"

#include <cmath>

#include "imaging/PictureLoader.h"
#include "imaging/control/AlphaImageTypeLibrary.h"
#include "platform/com/ClassRegistry.h"
#include "platform/forms/Constants.h"
#include "platform/gdi/Gdi.h"
#include "platform/runtime/App.h"

namespace lantrix {

using namespace alphaimage;

P_BVAlphaImage::P_BVAlphaImage() : UserControlObject("P_BVAlphaImage") {
    // The shapes of a new control until InitProperties or ReadProperties says otherwise.
    Opacity_ = 100;
    MaskColor_ = static_cast<std::int32_t>(0x8000000F);
    Mask = MaskColor_;
    Props = props::StretchQuality | props::AutoSize;
    ShadowColor_ = 0x404040;
    ShadowDepth_ = 2;
    ShadowOffsetX_ = 2;
    ShadowOffsetY_ = 2;
    ShadowOpacity_ = 50;
    registerIdentity();
}

P_BVAlphaImage::~P_BVAlphaImage() {
    // A control never ends with a timer that could still reach it.
    stopFade();
    StopTracking();
    deleteHitRegion();
    unregisterIdentity();
}

void P_BVAlphaImage::UserControl_Initialize() {
    // The control's coordinates are pixels; it draws only its picture and shadow, so what lies
    // under it shows through, and it answers the host's hit-test queries.
    setScaleMode(platform::forms::vbPixels);
    setBackStyle(platform::forms::vbTransparent);
    ImageDIB = std::make_unique<cAlphaDIB>();
    PropPrefix = "AIC" + std::to_string(platform::App::Major()) + "." + std::to_string(platform::App::Minor()) + ":";
}

void P_BVAlphaImage::UserControl_Terminate() {
    stopFade();
    StopTracking();
    RedrawBuffer.reset();
    ShadowImage.reset();
    deleteHitRegion();
}

// ---- Loading ------------------------------------------------------------------------------------

bool P_BVAlphaImage::loadInto(const std::function<bool(cAlphaDIB&)>& load) {
    // The readers empty the image they load into before they look at the data, so the load goes
    // into a fresh image object that takes over the picture only when one came of it: a failed
    // load leaves the control's picture (and its kept file bytes) as it was. A deliberate
    // departure from loading into the control's own image object, whose picture a failed load
    // would take with it: a failing call changes nothing.
    cAlphaDIB fresh;
    fresh.gdiToken(ImageDIB->gdiToken());
    fresh.HighQualityInterpolation(ImageDIB->HighQualityInterpolation());
    if (!ImageDIB->isGDIplusEnabled()) fresh.isGDIplusEnabled(false);
    if (!ImageDIB->isAlphaBlendFriendly()) fresh.isAlphaBlendFriendly(false);
    if (!load(fresh) || fresh.Handle() == nullptr) return false;
    fresh.CopyImageTo(*ImageDIB, 0, 0, true);
    return ImageDIB->Handle() != nullptr;
}

void P_BVAlphaImage::adjustDesiredSize(std::int32_t& width, std::int32_t& height, std::int32_t& bitDepth) const {
    if (height <= 0) height = wholeScaleHeight();
    if (width <= 0) width = wholeScaleWidth();
    if (bitDepth <= 0) bitDepth = 32;
}

bool P_BVAlphaImage::LoadImage_FromArray(std::span<const std::uint8_t> inStream, std::int32_t& desiredIconWidth,
                                         std::int32_t& desiredIconHeight, std::int32_t& desiredIconBitDepth) {
    adjustDesiredSize(desiredIconWidth, desiredIconHeight, desiredIconBitDepth);
    // Too short to be any picture: refused before the current picture is even copied.
    if (static_cast<std::int64_t>(inStream.size()) < PictureLoader::kSmallestSource) return false;
    const bool keep = KeepOriginalFormat();
    const bool loaded = loadInto([&](cAlphaDIB& image) {
        return PictureLoader(image).LoadPicture_Stream(inStream, desiredIconWidth, desiredIconHeight, 0, 0, keep,
                                                       desiredIconBitDepth);
    });
    if (loaded) ApplyLoadedImage();
    return loaded;
}

bool P_BVAlphaImage::LoadImage_FromArray(std::span<const std::uint8_t> inStream) {
    std::int32_t width = 0, height = 0, bitDepth = 0;
    return LoadImage_FromArray(inStream, width, height, bitDepth);
}

bool P_BVAlphaImage::LoadImage_FromFile(const std::string& Filename, std::int32_t& desiredIconWidth,
                                        std::int32_t& desiredIconHeight, std::int32_t& desiredIconBitDepth) {
    adjustDesiredSize(desiredIconWidth, desiredIconHeight, desiredIconBitDepth);
    const bool keep = KeepOriginalFormat();
    const bool loaded = loadInto([&](cAlphaDIB& image) {
        return PictureLoader(image).LoadPicture_File(Filename, desiredIconWidth, desiredIconHeight, keep,
                                                     desiredIconBitDepth);
    });
    if (loaded) ApplyLoadedImage();
    return loaded;
}

bool P_BVAlphaImage::LoadImage_FromResource(const platform::Variant& resourceOwner,
                                            const platform::Variant& ResSection, const platform::Variant& ResID,
                                            std::int32_t& desiredIconWidth, std::int32_t& desiredIconHeight,
                                            std::int32_t& desiredIconBitDepth) {
    adjustDesiredSize(desiredIconWidth, desiredIconHeight, desiredIconBitDepth);
    // A resource is never kept as original bytes.
    const bool loaded = loadInto([&](cAlphaDIB& image) {
        return PictureLoader(image).LoadPicture_Resource(ResID, ResSection, resourceOwner, desiredIconWidth,
                                                         desiredIconHeight, 0, 0, desiredIconBitDepth);
    });
    if (loaded) ApplyLoadedImage();
    return loaded;
}

bool P_BVAlphaImage::LoadImage_FromOrignalBytes(std::int32_t& desiredIconWidth, std::int32_t& desiredIconHeight,
                                                std::int32_t& desiredIconBitDepth) {
    adjustDesiredSize(desiredIconWidth, desiredIconHeight, desiredIconBitDepth);
    if (ImageDIB->OriginalBytes().empty()) return false;
    const bool loaded = loadInto([&](cAlphaDIB& image) {
        image.SetOriginalFormat(ImageDIB->OriginalBytes());
        return PictureLoader(image).LoadPicture_FromOrignalFormat(desiredIconWidth, desiredIconHeight,
                                                                  desiredIconBitDepth);
    });
    if (loaded) ApplyLoadedImage();
    return loaded;
}

bool P_BVAlphaImage::loadFromObject(const std::function<bool(cAlphaDIB&)>& load) {
    if (!loadInto(load)) return false;
    if (KeepOriginalFormat()) {
        // Kept as BMP bytes, so such a picture is stored and reloaded like a file.
        std::vector<std::uint8_t> bytes;
        if (ImageDIB->SaveToStream(bytes)) ImageDIB->SetOriginalFormat(bytes);
    }
    ApplyLoadedImage();
    return true;
}

bool P_BVAlphaImage::LoadImage_FromStdPicture(platform::IPictureDisp* stdPic) {
    return loadFromObject([stdPic](cAlphaDIB& image) { return PictureLoader(image).LoadPicture_StdPicture(stdPic); });
}

bool P_BVAlphaImage::LoadImage_FromClipboard() {
    return loadFromObject([](cAlphaDIB& image) { return PictureLoader(image).LoadPicture_ClipBoard(); });
}

bool P_BVAlphaImage::LoadImage_FromHandle(std::int32_t Handle) {
    HANDLE handle = reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(Handle));
    return loadFromObject([handle](cAlphaDIB& image) { return PictureLoader(image).LoadPicture_ByHandle(handle); });
}

// ---- Clearing, refreshing ------------------------------------------------------------------------

void P_BVAlphaImage::ClearImage() {
    if (Props & props::RedrawBufferInForce) RedrawBuffer.reset();
    ImageDIB->DestroyDIB();
    if (userMode()) {
        repaint();
        return;
    }
    // A designer shows an empty control as a checkerboard.
    ImageDIB->InitializeDIB(ScaleCx, ScaleCy);
    ImageDIB->CreateCheckerBoard(12, 0xFFFFFF, 0xC0C0C0);
    ResizeAndRefresh();
}

void P_BVAlphaImage::Refresh() {
    ContainerScaleMode = readContainerScaleMode();
    repaint();
}

// ---- Pixels and file bytes ----------------------------------------------------------------------

bool P_BVAlphaImage::GetImageBytes(std::vector<std::uint8_t>& imgBytes, std::int32_t& scanWidth, bool asArray2D,
                                   bool asBGRformat, bool asBottomUp, bool asPreMultiplied, bool asFileFormat) {
    const std::int32_t type = ImageDIB->ImageType();
    if (type == ImageTypes::Blank || type == ImageTypes::NoImage || type == ImageTypes::CheckerBoard) return false;
    if (!asFileFormat) {
        scanWidth = ImageDIB->scanWidth();
        ByteArray2D pixels;
        if (!ImageDIB->GetDIBbits(pixels, asArray2D, asBGRformat, true, true, asBottomUp, 0, 0, 0, 0, asPreMultiplied))
            return false;
        imgBytes = std::move(pixels.bytes);
        return true;
    }
    std::vector<std::uint8_t> kept;
    if (PictureLoader(*ImageDIB).GetOrginalFormat(kept)) {
        imgBytes = std::move(kept);
        return true;
    }
    std::vector<std::uint8_t> encoded;
    const bool ok = (ImageDIB->isZlibEnabled() || ImageDIB->isGDIplusEnabled()) ? ImageDIB->SaveToStream_PNG(encoded)
                                                                               : ImageDIB->SaveToStream(encoded);
    if (ok) imgBytes = std::move(encoded);
    return ok;
}

bool P_BVAlphaImage::SetImageBytes(std::span<const std::uint8_t> imgBytes, bool isBGRformat, bool isBottomUp) {
    if (ImageDIB->ImageType() == ImageTypes::NoImage) return false;
    if (imgBytes.empty() || imgBytes.size() > static_cast<std::size_t>(INT32_MAX)) return false;
    ByteArray2D bytes;
    if (!bytes.Dimension(static_cast<std::int32_t>(imgBytes.size()), 1, true)) return false;
    std::copy(imgBytes.begin(), imgBytes.end(), bytes.bytes.begin());
    if (!ImageDIB->SetDIBbits(bytes, isBGRformat, true, true, isBottomUp, 0, 0, 0, 0)) return false;
    if (!RenderAutoRedrawBuffer(false, true)) BuildHitRegion();
    repaint();
    return true;
}

std::int32_t P_BVAlphaImage::ImageType() const {
    const std::int32_t type = ImageDIB->ImageType();
    if (type == ImageTypes::CheckerBoard || type == ImageTypes::Blank || type == ImageTypes::NoImage) return 0;
    if (KeepOriginalFormat()) return type;
    if (ImageDIB->isGDIplusEnabled() || ImageDIB->isZlibEnabled()) return ImageTypes::Png;
    return ImageDIB->Alpha() ? ImageTypes::PremultipliedAlphaBmp : ImageTypes::Bitmap;
}

// ---- Friend procedures ----------------------------------------------------------------------------

void P_BVAlphaImage::GetOriginalBytesForPage(std::vector<std::uint8_t>& bytes, bool& found) const {
    if (ImageDIB->ImageType() == ImageTypes::CheckerBoard) {
        found = false;
        return;
    }
    found = PictureLoader(*ImageDIB).GetOrginalFormat(bytes);
}

void P_BVAlphaImage::SetImageFromPage(std::span<const std::uint8_t> bytes, std::int32_t iconWidth,
                                      std::int32_t iconHeight, std::int32_t iconBitDepth) {
    PictureLoader(*ImageDIB).LoadPicture_Stream(bytes, iconWidth, iconHeight, 0, 0, true, iconBitDepth);
    // The control takes the picture's own size, then keeps its sizing method.
    const std::int32_t method = ScaleMethod_;
    const bool autoSize = AutoSize();
    Props |= props::AutoSize;
    ScaleMethod_ = ScaleActualSize;
    ResizeAndRefresh();
    ScaleMethod_ = method;
    if (!autoSize) Props &= ~props::AutoSize;
    PropertyChanged("ScaleMethod");
}

// ---- Registration -----------------------------------------------------------------------------------

void registerAlphaImageControl() {
    static const platform::ClassRegistry::Registration registration = platform::ClassRegistry::process().registerClass(
        {kAlphaImageClsid, std::string(kAlphaImageProgId), "P_BVAlphaImage", "Apartment",
         [] { return platform::unknownOf(platform::makeObject<P_BVAlphaImage>()); }});
    // The program's type library is found by its identity, as a loaded library's is.
    static const platform::TypeLibraryRegistration typeLibrary(&programTypeLibrary);
    (void)registration;
}

}  // namespace lantrix
