// The alpha image control's saved properties: the defaults of a new control, reading a saved
// control back (keys, types, defaults and order) and saving it, with its picture stored as the
// bytes of an image file under "Image". Part of P_BVAlphaImage.
//
// A saved value that cannot be read as its type counts as absent (its default), so a damaged form
// file still loads every other setting.
#include "imaging/control/P_BVAlphaImage.h"

#include "imaging/PictureLoader.h"
#include "platform/com/PropertyBag.h"
#include "platform/forms/HostedControl.h"
#include "platform/runtime/VbError.h"

namespace lantrix {

using namespace alphaimage;
using platform::PropertyBag;
using platform::Variant;

namespace {

// The set top bit marks an OLE system colour, and the low byte holds the index of the button face.
// The literal does not fit a signed 32-bit number, so the cast turns it into -2147483633, the form
// in which it is stored and compared.
constexpr std::int32_t kButtonFace = static_cast<std::int32_t>(0x8000000F);
// Each of the three channels is 0x40 (64), so this dark grey reads the same in RGB and BGR order.
constexpr std::int32_t kShadowColor = 0x404040;

// A saved value read as its type; its default when absent or unreadable.
template <class Read>
auto readOr(const PropertyBag& bag, const char* key, const Variant& byDefault, Read read) -> decltype(read(byDefault)) {
    // The bag access and the conversion share one try, so a failure in either ends in the default.
    // Only VbError is caught here; any other exception leaves the function.
    try {
        return read(bag.ReadProperty(key, byDefault));
    } catch (const platform::VbError&) {
        // Outside the try, so a default must itself convert without an error. The callers ensure
        // this by building it from the type they read.
        return read(byDefault);
    }
}

std::int32_t readLong(const PropertyBag& bag, const char* key, std::int32_t byDefault) {
    return readOr(bag, key, Variant(byDefault), [](const Variant& v) { return v.toLong(); });
}

bool readBool(const PropertyBag& bag, const char* key, bool byDefault) {
    return readOr(bag, key, Variant(byDefault), [](const Variant& v) { return v.toBool(); });
}

std::vector<std::uint8_t> readBytes(const PropertyBag& bag, const char* key) {
    try {
        const Variant value = bag.ReadProperty(key, Variant(platform::ByteArray{}));
        // A value that is not a byte array yields a null pointer rather than an error and falls
        // through to the empty result. The bytes are copied out because the array belongs to the
        // local value.
        if (const platform::ByteArray* array = value.byteArray()) return array->bytes;
    } catch (const platform::VbError&) {
    }
    return {};
}

platform::Ref<platform::IPictureDisp> readPicture(const PropertyBag& bag, const char* key) {
    try {
        const platform::Ref<platform::IUnknown> object = bag.ReadProperty(key, Variant::nothing()).toUnknown();
        // An object without the picture interface gives an empty reference, the same result as a
        // missing or unreadable value.
        if (object) return object.query<platform::IPictureDisp>();
    } catch (const platform::VbError&) {
    }
    return {};
}

// Runs one of the steps after the keys are read: a step that fails is skipped.
template <class Step>
void step(Step&& run) {
    // Whatever a step changed before it failed stays changed, so each step should group only work
    // that may be abandoned together. Exceptions other than these two still reach the caller.
    try {
        run();
    } catch (const platform::VbError&) {
    } catch (const std::bad_alloc&) {
    }
}

}  // namespace

void P_BVAlphaImage::UserControl_InitProperties() {
    Opacity_ = 100;
    GrayScale = -1;
    ScaleMethod_ = 0;
    MaskColor_ = kButtonFace;
    // A plain assignment, so every other flag starts off. The flags must be in place before code
    // that asks StretchQuality() or AutoSize().
    Props = props::StretchQuality | props::AutoSize;
    ShadowColor_ = kShadowColor;
    ShadowDepth_ = 2;
    ShadowOffsetX_ = 2;
    ShadowOffsetY_ = 2;
    ShadowOpacity_ = 50;
    ImageDIB->HighQualityInterpolation(true);
    ContainerScaleMode = readContainerScaleMode();
}

void P_BVAlphaImage::UserControl_ReadProperties(PropertyBag& PropBag) {
    // The bytes are fetched first but decoded only after all settings are read, because the load
    // depends on the scale size and on the flags in Props.
    const std::vector<std::uint8_t> image = readBytes(PropBag, "Image");
    ScaleMethod_ = readLong(PropBag, "Scaler", 0);
    Opacity_ = readLong(PropBag, "Opacity", 100);
    Mirror_ = readLong(PropBag, "Mirror", 0);
    Rotation_ = readLong(PropBag, "Angle", 0);
    GrayScale = readLong(PropBag, "GrayScale", -1);
    HitTest_ = readLong(PropBag, "HitTest", 0);
    Props = readLong(PropBag, "Props", 1);
    MaskApplied = readBool(PropBag, "MaskUsed", false);
    MaskColor_ = readLong(PropBag, "MaskColor", kButtonFace);
    MaskSource = readLong(PropBag, "MaskSource", 0);
    // Read under the same condition under which it is written; without a mask in use, Mask keeps
    // the value it had.
    if (MaskApplied) Mask = readLong(PropBag, "Mask", kButtonFace);
    UserControl::setEnabled(readBool(PropBag, "Enabled", true));
    UserControl::setMouseIcon(readPicture(PropBag, "MIcon"));
    // The user control can refuse a pointer value with an error; the step then leaves the pointer
    // unchanged and the loading goes on.
    step([&] { UserControl::setMousePointer(static_cast<std::int16_t>(readLong(PropBag, "MPointer", 0))); });
    step([&] { UserControl::setOLEDropMode(static_cast<std::int16_t>(readLong(PropBag, "OLEdrop", 0))); });
    // ScaleMethod_ must already be read here, since the two sizes are stored only for the
    // fixed-size method.
    if (ScaleMethod_ == ScaleFixedSize) {
        ScaleCx = readLong(PropBag, "ScaleCx", 0);
        ScaleCy = readLong(PropBag, "ScaleCy", 0);
    }
    ShadowColor_ = readLong(PropBag, "ShadowColor", kShadowColor);
    ShadowDepth_ = readLong(PropBag, "ShadowDepth", 2);
    ShadowOffsetX_ = readLong(PropBag, "ShadowX", 2);
    ShadowOffsetY_ = readLong(PropBag, "ShadowY", 2);
    ShadowOpacity_ = readLong(PropBag, "ShadowOpacity", 50);

    // A negative size while fixed would make the control believe it is resizing itself.
    if (ScaleCx < 0) ScaleCx = 0;
    if (ScaleCy < 0) ScaleCy = 0;

    step([&] { ContainerScaleMode = readContainerScaleMode(); });
    // Uses the Props just read and comes before the load, so the picture object has the saved
    // quality setting from the start.
    step([&] { ImageDIB->HighQualityInterpolation(StretchQuality()); });
    bool loaded = false;
    step([&] {
        // A designer keeps the file bytes, so that they can be written again.
        const bool saveFormat = !userMode() || KeepOriginalFormat();
        // If the loader raises an error, loaded keeps its false and the control is treated as
        // having no picture.
        loaded = PictureLoader(*ImageDIB).LoadPicture_Stream(image, wholeScaleWidth(), wholeScaleHeight(), 0, 0,
                                                              saveFormat, 32);
    });
    if (!loaded) {
        // No picture: the settings that only mean something for one go back to a new control's.
        if (ScaleMethod_ == ScaleFixedSize) ScaleMethod_ = 0;
        // Keeps these two flags, which do not depend on a picture, and clears all others, among
        // them AutoSize and the shadow.
        Props &= props::StretchQuality | props::KeepOriginalFormat;
        Rotation_ = 0;
        Opacity_ = 100;
        Mirror_ = 0;
        ScaleCx = 0;
        ScaleCy = 0;
    } else {
        step([&] {
            const std::int32_t mirror = Mirror_;
            // The freshly decoded pixels are not mirrored, so Mirror_ must say 0 while ApplyMirror
            // works. If that raises an error, Mirror_ stays 0 and the saved value is dropped.
            Mirror_ = 0;
            ApplyMirror(mirror);
            Mirror_ = mirror;
        });
        step([&] {
            if (MaskApplied) ImageDIB->MakeTransparent(TranslateColor(Mask));
        });
        step([&] {
            if (InversedImage()) ImageDIB->MakeImageInverse();
        });
        step([&] {
            if (AutoRedraw() && userMode()) {
                // This flag is stripped when saving, so it has to be set again for a running
                // control with AutoRedraw on.
                Props |= props::RedrawBufferInForce;
                if (!RenderAutoRedrawBuffer(true, true)) BuildHitRegion();
            }
            if (ShadowEnabled()) BuildShadow();
        });
    }
    // Runs last, with or without a picture, so that it works from the final scale method and
    // sizes.
    step([&] { resizeHandler(); });
}

std::vector<std::uint8_t> P_BVAlphaImage::pictureBytesToSave() {
    std::vector<std::uint8_t> bytes;
    const std::int32_t type = ImageDIB->ImageType();
    // The placeholder picture is saved as an empty byte array, which leads to the no-picture
    // branch on reading.
    if (type == ImageTypes::CheckerBoard) return bytes;
    if (type == ImageTypes::Bitmap || type == ImageTypes::StraightAlphaBmp || type == ImageTypes::PremultipliedAlphaBmp) {
        // Bitmap pictures are stored as they were loaded: mirroring, mask and inversion are taken
        // off for the encoding and put back afterwards.
        const std::int32_t mirror = Mirror_;
        // ApplyMirror does not update Mirror_ itself, so the field is set after each call, here
        // and when the mirroring is restored below.
        ApplyMirror(0);
        Mirror_ = 0;
        if (MaskApplied) UndoMask();
        if (InversedImage()) ImageDIB->MakeImageInverse();
        // PNG needs either zlib or GDI+; without both, the picture object's own stream format is
        // used.
        if (ImageDIB->isZlibEnabled() || ImageDIB->isGDIplusEnabled()) ImageDIB->SaveToStream_PNG(bytes);
        else ImageDIB->SaveToStream(bytes);
        ApplyMirror(mirror);
        Mirror_ = mirror;
        // Mask and inversion are put back in the order used by UserControl_ReadProperties: mirror,
        // mask, inversion. MaskApplied and the inversion flag were not touched, so the same tests
        // hold as above.
        if (MaskApplied) ImageDIB->MakeTransparent(TranslateColor(Mask));
        if (InversedImage()) ImageDIB->MakeImageInverse();
        return bytes;
    }
    // Other formats are not re-encoded here; the loader supplies the original file bytes.
    PictureLoader(*ImageDIB).GetOrginalFormat(bytes);
    return bytes;
}

void P_BVAlphaImage::UserControl_WriteProperties(PropertyBag& PropBag) {
    platform::ByteArray image;
    image.bytes = pictureBytesToSave();
    // Written without a default, unlike the settings below. Their defaults must match those in
    // UserControl_ReadProperties, because a property bag leaves out a value equal to its default:
    // an Opacity of 100 is not stored and reads back as 100.
    PropBag.WriteProperty("Image", Variant(std::move(image)));
    PropBag.WriteProperty("Scaler", Variant(ScaleMethod_), Variant(std::int32_t{0}));
    PropBag.WriteProperty("Opacity", Variant(Opacity_), Variant(std::int32_t{100}));
    PropBag.WriteProperty("Mirror", Variant(Mirror_), Variant(std::int32_t{0}));
    PropBag.WriteProperty("Angle", Variant(Rotation_), Variant(std::int32_t{0}));
    PropBag.WriteProperty("Enabled", Variant(UserControl::Enabled()), Variant(true));
    PropBag.WriteProperty("MPointer", Variant(UserControl::MousePointer()), Variant(std::int16_t{0}));
    PropBag.WriteProperty("OLEdrop", Variant(UserControl::OLEDropMode()), Variant(std::int16_t{0}));
    const platform::Ref<platform::IPictureDisp>& icon = UserControl::MouseIcon();
    PropBag.WriteProperty("MIcon", icon ? Variant(platform::Ref<platform::IDispatch>(icon)) : Variant::nothing(), Variant::nothing());
    PropBag.WriteProperty("GrayScale", Variant(GrayScale), Variant(std::int32_t{-1}));
    PropBag.WriteProperty("HitTest", Variant(HitTest_), Variant(std::int32_t{0}));
    // The redraw buffer exists only while the control runs, so its flag is removed from the saved
    // value; Props itself is left alone.
    PropBag.WriteProperty("Props", Variant(Props & ~props::RedrawBufferInForce), Variant(std::int32_t{1}));
    PropBag.WriteProperty("MaskUsed", Variant(MaskApplied), Variant(false));
    PropBag.WriteProperty("MaskColor", Variant(MaskColor_), Variant(kButtonFace));
    PropBag.WriteProperty("MaskSource", Variant(MaskSource), Variant(std::int32_t{0}));
    if (MaskApplied) PropBag.WriteProperty("Mask", Variant(Mask), Variant(kButtonFace));
    PropBag.WriteProperty("ShadowColor", Variant(ShadowColor_), Variant(kShadowColor));
    PropBag.WriteProperty("ShadowDepth", Variant(ShadowDepth_), Variant(std::int32_t{2}));
    PropBag.WriteProperty("ShadowX", Variant(ShadowOffsetX_), Variant(std::int32_t{2}));
    PropBag.WriteProperty("ShadowY", Variant(ShadowOffsetY_), Variant(std::int32_t{2}));
    PropBag.WriteProperty("ShadowOpacity", Variant(ShadowOpacity_), Variant(std::int32_t{50}));
    // The sizes belong to the fixed-size method alone, and the reader looks for them under the
    // same condition.
    if (ScaleMethod_ == ScaleFixedSize) {
        PropBag.WriteProperty("ScaleCx", Variant(ScaleCx), Variant(std::int32_t{0}));
        PropBag.WriteProperty("ScaleCy", Variant(ScaleCy), Variant(std::int32_t{0}));
    }
}

}  // namespace lantrix
