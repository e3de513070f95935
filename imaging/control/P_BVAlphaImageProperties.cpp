// The alpha image control's property interface and its dispatch table. Part of P_BVAlphaImage.
//
// Setters ignore values outside their range without an error (ranges are tested as unsigned
// numbers, so negative values are outside too); a write of the current value does nothing, except
// for MaskColor, Opacity, Mirror, MousePointer, MouseIcon, OLEDropMode and GDIplusToken, which
// always act. Each change is reported to the host under a fixed property name.
#include <cstdlib>

#include "imaging/control/AlphaImageTypeLibrary.h"
#include "imaging/control/P_BVAlphaImage.h"
#include "platform/runtime/VbError.h"

namespace lantrix {

using namespace alphaimage;
using platform::Variant;

namespace {

// With highest 3, the values 0 to 3 pass, 4 is outside, and -1 becomes 4294967295 and is outside
// as well. One comparison therefore checks both ends of the range.
bool outside(std::int32_t value, std::uint32_t highest) { return static_cast<std::uint32_t>(value) > highest; }

}  // namespace

void P_BVAlphaImage::setAutoRedraw(bool value) {
    if (value == AutoRedraw()) return;
    flipProp(props::AutoRedraw);
    if (userMode()) {
        // At run time this flag is flipped together with AutoRedraw, which works only as long as
        // the two agree beforehand. UserControl_ReadProperties brings them into agreement after a
        // picture is loaded. In a designer the buffer flag is left alone.
        flipProp(props::RedrawBufferInForce);
        // Switched on, the buffer is made by the next rebuild.
        if (!value) RedrawBuffer.reset();
    }
    PropertyChanged("AutoRedraw");
}

void P_BVAlphaImage::setHitTest(std::int32_t value) {
    // The range is tested first, so an invalid value leaves the stored one, the hit region and the
    // host untouched.
    if (outside(value, 3) || value == HitTest_) return;
    HitTest_ = value;
    // The region depends on the hit test method, so it is rebuilt after the new value is stored
    // and before the host hears of the change.
    BuildHitRegion();
    PropertyChanged("HitTest");
}

void P_BVAlphaImage::setAutoSize(bool value) {
    if (value == AutoSize()) return;
    // The flag has to change before ResizeAndRefresh, so that the resize runs under the new
    // setting.
    flipProp(props::AutoSize);
    ResizeAndRefresh();
    PropertyChanged("AutoSize");
}

void P_BVAlphaImage::setScaleMethod(std::int32_t value) {
    if (value == ScaleMethod_) return;
    ScaleMethod_ = value;
    ResizeAndRefresh();
    // The host is notified under the name Stretch, while the dispatch table publishes this
    // property as ScaleMethod. A listener has to compare with the string used here.
    PropertyChanged("Stretch");
}

void P_BVAlphaImage::setStretchQuality(bool value) {
    if (value == StretchQuality()) return;
    flipProp(props::StretchQuality);
    // The picture object holds its own interpolation setting, so changing the flag alone would not
    // reach the drawing. UserControl_ReadProperties passes the setting on in the same way after
    // loading.
    ImageDIB->HighQualityInterpolation(value);
    repaint();
    PropertyChanged("StretchQuality");
}

void P_BVAlphaImage::setOpacity(std::int32_t value) {
    // 0 stays 0; anything else counts modulo 100 with 100 for a whole multiple.
    if (value != 0) {
        // 250 becomes 50, -30 becomes 30, and 200 gives 0, which the next line turns into 100. The
        // value is widened to 64 bits first because the absolute value of the smallest Long does
        // not fit in 32 bits; that one ends as 48.
        value = static_cast<std::int32_t>(std::llabs(std::int64_t{value}) % 100);
        if (value == 0) value = 100;
    }
    Opacity_ = value;
    PropertyChanged("Opacity");
    repaint();
}

void P_BVAlphaImage::setKeepOriginalFormat(bool value) {
    if (value == KeepOriginalFormat()) return;
    // Only the flag changes. The present picture is neither reloaded nor repainted; the flag is
    // consulted when a picture is loaded.
    flipProp(props::KeepOriginalFormat);
    PropertyChanged("KeepOriginalFormat");
}

void P_BVAlphaImage::setGrayScale(std::int32_t value) {
    // The property runs from 0 to 8 but is stored one lower, from -1 to 7, so writing 0 stores the
    // -1 of a new control. The range test comes first, which also keeps the subtraction from
    // overflowing.
    if (outside(value, 8) || value - 1 == GrayScale) return;
    GrayScale = value - 1;
    repaint();
    PropertyChanged("GrayScale");
}

void P_BVAlphaImage::setRotates(bool value) {
    if (value == Rotates()) return;
    flipProp(props::Rotates);
    // Runs after the flip, as turning rotation on or off can change the space the picture needs,
    // which a repaint alone would not handle.
    ResizeAndRefresh();
    PropertyChanged("Rotates");
}

void P_BVAlphaImage::setEnabled(bool value) {
    if (value == Enabled()) return;
    UserControl::setEnabled(value);
    if (userMode()) {
        // Mouse tracking is started only for a control that is currently shown; one that is hidden
        // stays untracked here. Disabling stops tracking whether it is shown or not.
        if (value && shown_) StartTracking();
        else if (!value) StopTracking();
    }
    // The hit region follows the enabled state, so it is rebuilt after that state has changed, in
    // a designer too.
    BuildHitRegion();
    PropertyChanged("Enabled");
}

void P_BVAlphaImage::setShadowEnabled(bool value) {
    if (value == ShadowEnabled()) return;
    flipProp(props::ShadowEnabled);
    // Called for both directions, after the flip, so BuildShadow sees the new flag. The repaint
    // comes last and draws with the result.
    BuildShadow();
    PropertyChanged("ShadowEnabled");
    repaint();
}

void P_BVAlphaImage::setShadowColor(std::int32_t value) {
    if (value == ShadowColor_) return;
    ShadowColor_ = value;
    // Colour and blur depth are part of the prepared shadow image, so they need a rebuild. Offsets
    // and opacity need only a repaint.
    BuildShadow();
    PropertyChanged("ShadowColor");
    repaint();
}

void P_BVAlphaImage::setShadowOffsetX(std::int32_t value) {
    if (value == ShadowOffsetX_) return;
    ShadowOffsetX_ = value;
    // The offset is stored even with the shadow off, ready for when it is turned on; only the
    // repaint is spared. The prepared shadow image stays as it is, since the offset is applied at
    // drawing.
    if (ShadowEnabled()) repaint();
    PropertyChanged("ShadowOffsetX");
}

void P_BVAlphaImage::setShadowOffsetY(std::int32_t value) {
    if (value == ShadowOffsetY_) return;
    ShadowOffsetY_ = value;
    if (ShadowEnabled()) repaint();
    PropertyChanged("ShadowOffsetY");
}

void P_BVAlphaImage::setShadowDepth(std::int32_t value) {
    // The depth may be 0 to 10, both included.
    if (outside(value, 10) || value == ShadowDepth_) return;
    ShadowDepth_ = value;
    BuildShadow();
    PropertyChanged("ShadowDepth");
    repaint();
}

void P_BVAlphaImage::setShadowOpacity(std::int32_t value) {
    // Unlike setOpacity, which folds any number into its range, this setter drops values outside 0
    // to 100: 250 leaves the shadow opacity as it was.
    if (outside(value, 100) || value == ShadowOpacity_) return;
    ShadowOpacity_ = value;
    // Opacity is applied when the shadow is drawn, so the shadow image is not rebuilt.
    if (ShadowEnabled()) repaint();
    PropertyChanged("ShadowOpacity");
}

void P_BVAlphaImage::setMousePointer(std::int32_t value) {
    try {
        UserControl::setMousePointer(static_cast<std::int16_t>(value));
    } catch (const platform::VbError&) {
        // A pointer the user control refuses is ignored.
    }
    // Reached after a refused value too, so the host can be notified although the pointer is
    // unchanged.
    PropertyChanged("MousePointer");
}

void P_BVAlphaImage::setMouseIcon(platform::Ref<platform::IPictureDisp> value) {
    // The reference is taken by value and moved on, so the user control takes it over. An empty
    // reference is passed through like any other.
    UserControl::setMouseIcon(std::move(value));
    PropertyChanged("MouseIcon");
}

// The class qualifier is needed: without it the name would find this method and call itself
// without end.
std::int32_t P_BVAlphaImage::OLEDropMode() const { return UserControl::OLEDropMode(); }

void P_BVAlphaImage::setOLEDropMode(std::int32_t value) {
    // The user control is a drop target or not: None (0) and Manual (1); it refuses other values,
    // which leaves the mode as it was, and the change is notified all the same.
    try {
        UserControl::setOLEDropMode(static_cast<std::int16_t>(value));
    } catch (const platform::VbError&) {
    }
    PropertyChanged("OLEDropMode");
}

// A Long holds 32 bits, so only the low 32 bits of the token are returned.
std::int32_t P_BVAlphaImage::GDIplusToken() const { return static_cast<std::int32_t>(ImageDIB->gdiToken()); }

void P_BVAlphaImage::setGDIplusToken(std::int32_t value) {
    // The step through an unsigned number stops a negative Long from being sign-extended if the
    // token type is wider: -1 becomes 0xFFFFFFFF with zeros above it.
    const auto token = static_cast<cAlphaDIB::GdiplusToken>(static_cast<std::uint32_t>(value));
    ImageDIB->gdiToken(token);
    // The redraw buffer and the shadow are picture objects of their own and may not exist at the
    // moment. Those that do must get the same token as the main picture.
    if (RedrawBuffer) RedrawBuffer->gdiToken(token);
    if (ShadowImage) ShadowImage->gdiToken(token);
}

// ---- Dispatch table -----------------------------------------------------------------------------

namespace {

using Table = platform::DispatchTable<P_BVAlphaImage>;
using Args = std::span<Variant>;

void requireArgs(Args args, std::size_t least, std::size_t most) {
    // Both limits are included. The handlers below index args directly, so this check must come
    // before the first access to a required argument.
    if (args.size() < least || args.size() > most) platform::raiseError(platform::vberr::WrongNumberOfArguments);
}

// An optional argument can be absent in two ways: the list ends before it, or its place holds the
// missing marker because a later argument was given. The length is tested first, so the index is
// never out of range.
bool present(Args args, std::size_t index) { return index < args.size() && !args[index].isMissing(); }

std::int32_t longArg(Args args, std::size_t index, std::int32_t byDefault) {
    // An argument that is present but cannot be converted is not replaced by the default; the
    // conversion error goes to the caller.
    return present(args, index) ? args[index].toLong() : byDefault;
}

bool boolArg(Args args, std::size_t index, bool byDefault) {
    return present(args, index) ? args[index].toBool() : byDefault;
}

// An optional Long passed by reference: read, and written back when the caller passed it.
struct LongByRef {
    Args args;
    std::size_t index;
    std::int32_t value;
    // Without a passed argument, value starts at the default, so the called method can use it as
    // an ordinary variable. The span is kept because writeBack needs the same place again.
    LongByRef(Args a, std::size_t i, std::int32_t byDefault = 0) : args(a), index(i), value(longArg(a, i, byDefault)) {}
    void writeBack() const {
        // The span refers to the caller's own Variants, so the assignment is what passes the
        // result out. The argument becomes a Long whatever type it had when passed.
        if (index < args.size()) args[index] = Variant(value);
    }
};

platform::ByteArray toArray(std::vector<std::uint8_t> bytes) {
    platform::ByteArray array;
    // The bytes are moved through, so a caller that moves its vector in avoids copying a whole
    // picture.
    array.bytes = std::move(bytes);
    return array;
}

platform::Ref<platform::IPictureDisp> pictureArg(const Variant& value) {
    const platform::Ref<platform::IUnknown> object = value.toUnknown();
    // Nothing is accepted and gives an empty reference, whereas an object that is not a picture
    // raises a type mismatch. The two cases must stay apart, because an empty reference from the
    // query is an error.
    if (!object) return {};
    platform::Ref<platform::IPictureDisp> picture = object.query<platform::IPictureDisp>();
    if (!picture) platform::raiseError(platform::vberr::TypeMismatch);
    return picture;
}

// Loads of file bytes share their three optional by-reference Longs (desired icon width, height
// and bit depth), from argument `first` on.
template <class Load>
Variant loadWithSize(Args args, std::size_t first, Load load) {
    // All three are converted before the load starts, so a bad size argument raises its error
    // while the present picture is still untouched. Those left out are passed as 0.
    LongByRef width(args, first), height(args, first + 1), depth(args, first + 2);
    const bool loaded = load(width.value, height.value, depth.value);
    // The sizes are written back after a failed load as well, and the result tells the caller
    // whether it worked. An error raised by the load skips the write-back.
    width.writeBack();
    height.writeBack();
    depth.writeBack();
    return Variant(loaded);
}

}  // namespace

const Table& P_BVAlphaImage::dispatchTable() {
    // Built once, on the first call, and shared by all instances; the language makes this
    // initialisation safe between threads. The returned reference stays valid because the table is
    // static.
    static const Table table = [] {
        Table t{std::string(kAlphaImageProgId), &programTypeLibrary};
        namespace id = dispid;
        using Self = P_BVAlphaImage;
        using platform::ParamNote;
        // Parameters go by reference unless marked; optional ones may be left out.
        constexpr USHORT byRef = PARAMFLAG_FOUT, optional = PARAMFLAG_FOPT;
        const std::vector<ParamNote> iconSize = {{"desiredIconWidth", "Long", {}, byRef | optional},
                                                 {"desiredIconHeight", "Long", {}, byRef | optional},
                                                 {"desiredIconBitDepth", "Long", {}, byRef | optional}};
        // Takes its list by value, so iconSize stays unchanged between calls. The three sizes are
        // put behind the method's own parameters, and the starting index given to loadWithSize
        // must equal the number of those parameters.
        auto withIconSize = [&](std::vector<ParamNote> first) {
            first.insert(first.end(), iconSize.begin(), iconSize.end());
            return first;
        };

        // ---- Methods ----
        t.method("ClearImage", id::ClearImage, &Self::ClearImage).help("Removes image from control");
        // Methods whose arguments need no special handling are registered by member pointer. A
        // lambda is used where arguments are optional, are written back or need converting.
        t.method("Refresh", id::Refresh, &Self::Refresh).help("Forces a complete repaint of a object");
        t.method("LoadImage_FromArray", id::LoadImage_FromArray, [](Self& self, Args args) {
             // One required argument and up to three sizes. The sizes begin at index 1, which is
             // the index given to loadWithSize.
             requireArgs(args, 1, 4);
             const platform::ByteArray bytes = args[0].toByteArray();
             return loadWithSize(args, 1, [&](std::int32_t& w, std::int32_t& h, std::int32_t& d) {
                 // The three Longs are references into loadWithSize, so values the load changes
                 // are the ones written back. The captured bytes outlive the call because
                 // loadWithSize runs the lambda before it returns.
                 return self.LoadImage_FromArray(bytes.bytes, w, h, d);
             });
         })
            .as("Boolean")
            .params(withIconSize({{"inStream", "Byte()", {}, byRef}}))
            .help("Option to load an image from a stream of data");
        t.method("LoadImage_FromFile", id::LoadImage_FromFile, [](Self& self, Args args) {
             requireArgs(args, 1, 4);
             // The name is converted before the sizes are read, so if it is unusable nothing has
             // been loaded or written back.
             const std::string name = args[0].toString();
             return loadWithSize(args, 1, [&](std::int32_t& w, std::int32_t& h, std::int32_t& d) {
                 return self.LoadImage_FromFile(name, w, h, d);
             });
         })
            .as("Boolean")
            .params(withIconSize({{"Filename", "String", {}, byRef}}))
            .help("Option to load an image from a file");
        t.method("LoadImage_FromStdPicture", id::LoadImage_FromStdPicture, [](Self& self, Args args) {
             requireArgs(args, 1, 1);
             // The reference is held in a local variable for the whole call, since the method
             // receives a bare pointer that does not keep the picture alive by itself.
             const platform::Ref<platform::IPictureDisp> picture = pictureArg(args[0]);
             return Variant(self.LoadImage_FromStdPicture(picture.get()));
         })
            .as("Boolean")
            .params({{"stdPic", "Picture", {}, byRef}})
            .help("Option to load an image from a standard picture object");
        t.method("LoadImage_FromClipboard", id::LoadImage_FromClipboard, &Self::LoadImage_FromClipboard)
            .help("Option to load an image from the clipboard");
        t.method("LoadImage_FromHandle", id::LoadImage_FromHandle, [](Self& self, Args args) {
             requireArgs(args, 1, 1);
             return Variant(self.LoadImage_FromHandle(args[0].toLong()));
         })
            .as("Boolean")
            .params({{"Handle", "Long", {}, byRef}})
            .help("Option to load an image from an existing memory handle");
        // The resource owner names the library whose resources are read (PictureLoader.h).
        t.method("LoadImage_FromResource", id::LoadImage_FromResource, [](Self& self, Args args) {
             // Three required arguments come before the sizes, so the sizes begin at index 3 and
             // the limit is 6.
             requireArgs(args, 3, 6);
             // Kept as Variants rather than converted, so that the loading method can decide how
             // to read a section or resource given as a name or as a number.
             const Variant owner = args[0], section = args[1], resId = args[2];
             return loadWithSize(args, 3, [&](std::int32_t& w, std::int32_t& h, std::int32_t& d) {
                 return self.LoadImage_FromResource(owner, section, resId, w, h, d);
             });
         })
            .as("Boolean")
            .params(withIconSize({{"ResourceOwner", "Variant", {}, byRef},
                                  {"ResSection", "Variant", {}, byRef},
                                  {"ResID", "Variant", {}, byRef}}))
            .help("Option to load an image from a resource file");
        t.method("LoadImage_FromOrignalBytes", id::LoadImage_FromOrignalBytes, [](Self& self, Args args) {
             // There is no required argument, so a call with an empty list is valid and the sizes
             // begin at index 0.
             requireArgs(args, 0, 3);
             return loadWithSize(args, 0, [&](std::int32_t& w, std::int32_t& h, std::int32_t& d) {
                 return self.LoadImage_FromOrignalBytes(w, h, d);
             });
         })
            .as("Boolean")
            .params(iconSize)
            .help("Option to load image from bytes maintained by setting KeepOriginal format to True");
        t.method("GetImageBytes", id::GetImageBytes, [](Self& self, Args args) {
             requireArgs(args, 2, 7);
             std::vector<std::uint8_t> bytes;
             // The caller may pass a variable that has not been assigned yet; it counts as 0
             // instead of going through the conversion.
             std::int32_t scanWidth = args[1].isEmpty() ? 0 : args[1].toLong();
             // The defaults for arguments left out are repeated in the parameter list below. The
             // two must be changed together, or the published defaults will differ from the
             // behaviour.
             const bool ok = self.GetImageBytes(bytes, scanWidth, boolArg(args, 2, false), boolArg(args, 3, true),
                                                boolArg(args, 4, false), boolArg(args, 5, false), boolArg(args, 6, false));
             // Both by-reference arguments are filled only on success. After a failure the
             // caller's variables keep what they held, unlike the size arguments of the load
             // methods.
             if (ok) {
                 args[0] = Variant(toArray(std::move(bytes)));
                 args[1] = Variant(scanWidth);
             }
             return Variant(ok);
         })
            .as("Boolean")
            .params({{"imgBytes", "Byte()", {}, byRef},
                     {"scanWidth", "Long", {}, byRef},
                     {"asArray2D", "Boolean", Variant(false)},
                     {"asBGRformat", "Boolean", Variant(true)},
                     {"asBottomUp", "Boolean", Variant(false)},
                     {"asPreMultiplied", "Boolean", Variant(false)},
                     {"asFileFormat", "Boolean", Variant(false)}})
            .help("Function returns the pixels of a source image as a byte array. Parameters allow bytes to be "
                  "returned in file format.");
        t.method("SetImageBytes", id::SetImageBytes, [](Self& self, Args args) {
             requireArgs(args, 1, 3);
             const platform::ByteArray bytes = args[0].toByteArray();
             // With only the bytes given, they are taken as BGR and top-down, which matches the
             // default output of GetImageBytes for those two settings.
             return Variant(self.SetImageBytes(bytes.bytes, boolArg(args, 1, true), boolArg(args, 2, false)));
         })
            .as("Boolean")
            .params({{"imgBytes", "Byte()", {}, byRef},
                     {"isBGRformat", "Boolean", Variant(true)},
                     {"isBottomUp", "Boolean", Variant(false)}})
            .help("Function sets the pixels of a source image from a passed  byte array");
        t.method("GetImageScales", id::GetImageScales, [](Self& self, Args args) {
             requireArgs(args, 2, 6);
             // Width and height are in-out values: the caller's numbers go in and the scaled ones
             // replace them. The other four arguments are inputs and are not written back.
             LongByRef width(args, 0), height(args, 1);
             self.GetImageScales(width.value, height.value, longArg(args, 2, -1), longArg(args, 3, 0),
                                 longArg(args, 4, 0), boolArg(args, 5, false));
             width.writeBack();
             height.writeBack();
             // An empty Variant, as the results travel in the first two arguments.
             return Variant();
         })
            .as("")
            .params({{"Width", "Long", {}, byRef},
                     {"Height", "Long", {}, byRef},
                     {"ScaleMethod", "Long", Variant(std::int32_t{-1})},
                     {"desiredWidth", "Long", Variant(std::int32_t{0})},
                     {"desiredHeight", "Long", Variant(std::int32_t{0})},
                     {"asRotatedImage", "Boolean", Variant(false)}})
            .help("Function returns scaled image width and height relative to passed target width and height");
        t.method("FadeInOut", id::FadeInOut, [](Self& self, Args args) {
             requireArgs(args, 1, 3);
             // A call with the final opacity alone uses a step of 10 percent and an interval of
             // 30, the same numbers as in the parameter list.
             self.FadeInOut(args[0].toLong(), longArg(args, 1, 10), longArg(args, 2, 30));
             return Variant();
         })
            .as("")
            .params({{"FinalOpacity", "Long"},
                     {"FadeStepPercent", "Long", Variant(std::int32_t{10}), byRef},
                     {"FadeDelayInterval", "Long", Variant(std::int32_t{30}), byRef}})
            .help("Automatically fades an image to a requested opacity");
        t.method("OffsetShadow", id::OffsetShadow, [](Self& self, Args args) {
             // Both coordinates are required, so they are converted directly without a default.
             requireArgs(args, 2, 2);
             self.OffsetShadow(args[0].toLong(), args[1].toLong());
             return Variant();
         })
            .as("")
            .params({{"X", "Long", {}, byRef}, {"Y", "Long", {}, byRef}})
            .help("Places the shadow to a desired X,Y coordinate");
        t.method("OffsetImage", id::OffsetImage, [](Self& self, Args args) {
             requireArgs(args, 3, 5);
             // X and Y are required, the shadow pair is optional and starts at 0. All four are
             // passed on by reference, so a call can also deliver positions back to the caller.
             LongByRef x(args, 1), y(args, 2), shadowX(args, 3), shadowY(args, 4);
             self.OffsetImage(args[0].toBool(), x.value, y.value, shadowX.value, shadowY.value);
             x.writeBack();
             y.writeBack();
             shadowX.writeBack();
             shadowY.writeBack();
             return Variant();
         })
            .as("")
            .params({{"SetOffsets", "Boolean"},
                     {"X", "Long", {}, byRef},
                     {"Y", "Long", {}, byRef},
                     {"ShadowX", "Long", Variant(std::int32_t{0}), byRef},
                     {"ShadowY", "Long", Variant(std::int32_t{0}), byRef}})
            .help("Places the image and shadow to a position other than 0,0");
        t.method("isMouseOver", id::isMouseOver, &Self::isMouseOver)
            .help("Returns whether or not the mouse is currently over the control");

        // ---- Properties ----
        t.get("ImageType", id::ImageType, &Self::ImageType).help("Returns/sets the image format contained by the control.");
        t.property("AutoRedraw", id::AutoRedraw, &Self::AutoRedraw, &Self::setAutoRedraw)
            .help("Returns/sets the output from a graphics method to a persistent bitmap");
        t.property("HitTest", id::HitTest, &Self::HitTest, &Self::setHitTest)
            .help("Returns/Sets method used to determine whether control responds to mouse events");
        t.property("MaskColor", id::MaskColor, &Self::MaskColor, &Self::setMaskColor)
            .help("Returns/sets the color that specifies transparent areas in the image");
        t.property("MaskUsed", id::MaskUsed, &Self::MaskUsed, &Self::setMaskUsed)
            .help("Returns/Sets whether the mask is to be applied to the image");
        t.property("InversedImage", id::InversedImage, &Self::InversedImage, &Self::setInversedImage)
            .help("Returns/Sets whether the image colors are inverted");
        t.property("AutoSize", id::AutoSize, &Self::AutoSize, &Self::setAutoSize)
            .help("Determines whether a control is automatically resized to display its entire contents");
        t.property("ScaleMethod", id::ScaleMethod, &Self::ScaleMethod, &Self::setScaleMethod)
            .help("Returns/sets a value that determines how a graphic resizes to fit the size of an Image control");
        t.property("StretchQuality", id::StretchQuality, &Self::StretchQuality, &Self::setStretchQuality)
            .help("Returns/sets whether a graphic will be resized using the best sizing algorithms");
        t.property("Opacity", id::Opacity, &Self::Opacity, &Self::setOpacity)
            .help("Returns/Sets the level of translucency for the control. 100 is fully opaque and 0 is transparent");
        t.property("Mirror", id::Mirror, &Self::Mirror, &Self::setMirror)
            .help("Returns/Sets the current mirroring effect for the image");
        t.property("KeepOriginalFormat", id::KeepOriginalFormat, &Self::KeepOriginalFormat,
                   &Self::setKeepOriginalFormat)
            .help("Returns/Sets whether control will maintain original image data");
        // Callers see 0 to 8 here; setGrayScale stores the value one lower.
        t.property("grayScale", id::grayScale, &Self::grayScale, &Self::setGrayScale)
            .help("Returns/Sets gray scale formula used when rendering image");
        t.property("Rotates", id::Rotates, &Self::Rotates, &Self::setRotates).help("Enables/disables the Rotation property.");
        t.property("Rotation", id::Rotation, &Self::Rotation, &Self::setRotation)
            .help("Returns/sets angle of rotation for the image from 0 to 360 degrees");
        t.property("Enabled", id::Enabled, &Self::Enabled, &Self::setEnabled)
            .help("Returns/sets a value that determines whether an object can respond to user-generated events");
        t.property("ShadowEnabled", id::ShadowEnabled, &Self::ShadowEnabled, &Self::setShadowEnabled)
            .help("Returns/sets whether shadow will be displayed");
        t.property("ShadowColor", id::ShadowColor, &Self::ShadowColor, &Self::setShadowColor)
            .help("Color to be applied to shadow when ShadowEnabled is True");
        t.property("ShadowOffsetX", id::ShadowOffsetX, &Self::ShadowOffsetX, &Self::setShadowOffsetX)
            .help("Sets/Returns horizontal offset to be applied to shadow when ShadowEnabled is True");
        t.property("ShadowOffsetY", id::ShadowOffsetY, &Self::ShadowOffsetY, &Self::setShadowOffsetY)
            .help("Sets/returns vertical offset to be applied to shadow when ShadowEnabled is True");
        t.property("ShadowDepth", id::ShadowDepth, &Self::ShadowDepth, &Self::setShadowDepth)
            .help("Blur depth to be applied to shadow when ShadowEnabled is True");
        t.property("ShadowOpacity", id::ShadowOpacity, &Self::ShadowOpacity, &Self::setShadowOpacity)
            .help("Sets/returns the opacity to be applied to shadow when ShadowEnabled is True");
        t.property("MousePointer", id::MousePointer, &Self::MousePointer, &Self::setMousePointer)
            .help("Returns/sets the type of mouse pointer displayed when over part of an object");
        // A picture is taken by plain and by object assignment alike.
        auto setIcon = [](Self& self, Args args) {
            requireArgs(args, 1, 1);
            self.setMouseIcon(pictureArg(args[0]));
            return Variant();
        };
        // Put together from get, let and set because property() takes a single setter, while both
        // forms of assignment must reach the shared handler under the same name and id.
        t.get("MouseIcon", id::MouseIcon, &Self::MouseIcon)
            .let("MouseIcon", id::MouseIcon, setIcon)
            .set("MouseIcon", id::MouseIcon, setIcon)
            .as("Picture")
            .help("Sets a custom mouse icon");
        t.property("OLEDropMode", id::OLEDropMode, &Self::OLEDropMode, &Self::setOLEDropMode)
            .help("Returns/Sets whether this object can act as an OLE drop target");
        // Writing the token also hands it to the redraw buffer and the shadow image, if they exist
        // at that time.
        t.property("GDIplusToken", id::GDIplusToken, &Self::GDIplusToken, &Self::setGDIplusToken)
            .help("Sets/Returns GDI+ token to be used by the control.");
        return t;
    }();
    return table;
}

}  // namespace lantrix
