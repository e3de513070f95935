// The alpha image control's saved properties: what a new control and a control with the read
// defaults store, a round trip of a control with every setting changed, the picture stored as
// file bytes (a bitmap without its mirroring, mask and inversion), the shipped antenna instances,
// and saved data that does not read.
#include <gtest/gtest.h>

#include "AlphaImageFixture.h"
#include "imaging/IcoParser.h"
#include "imaging/PictureLoader.h"

namespace lantrix::testing {
namespace {

using platform::PropertyBag;

// The bag's members without the braces, to go under "Bag" in a design.
std::string members(const PropertyBag& bag) {
    const std::string json = bag.toJson();
    return json.substr(1, json.size() - 2);
}

std::vector<std::string> sortedNames(const PropertyBag& bag) {
    std::vector<std::string> names = bag.names();
    for (std::string& n : names) std::transform(n.begin(), n.end(), n.begin(), ::tolower);
    std::sort(names.begin(), names.end());
    return names;
}

// Everything a caller can read of a control.
struct Settings {
    std::int32_t scaleMethod, opacity, mirror, rotation, grayScale, hitTest, maskColor, maskUsed, shadowColor,
        shadowDepth, shadowX, shadowY, shadowOpacity, mousePointer, oleDropMode, props;
    bool enabled, maskApplied;
    friend bool operator==(const Settings&, const Settings&) = default;
};

Settings settingsOf(P_BVAlphaImage& c) {
    return {c.ScaleMethod(),   c.Opacity(),     c.Mirror(),        c.Rotation(),      c.grayScale(),   c.HitTest(),
            c.MaskColor(),     c.MaskUsed(),    c.ShadowColor(),   c.ShadowDepth(),   c.ShadowOffsetX(),
            c.ShadowOffsetY(), c.ShadowOpacity(), c.MousePointer(), c.OLEDropMode(),  c.props() & ~0x20,
            c.Enabled(),       c.maskApplied()};
}

class AlphaImagePersistence : public AlphaImageTest {};

TEST_F(AlphaImagePersistence, ControlsStoreOnlyWhatDiffersFromTheDefaults) {
    // The read defaults and no picture: only the (empty) picture and the host's extents.
    load({10, 10, 32, 32, std::string(R"("_extentx": 847, "_extenty": 847)")}, {200, 10, 32, 32, std::nullopt});
    const PropertyBag saved = form.imgA.saveProperties();
    EXPECT_EQ(sortedNames(saved), (std::vector<std::string>{"_extentx", "_extenty", "image"}));
    const Variant image = saved.ReadProperty("Image");
    ASSERT_NE(image.byteArray(), nullptr);
    EXPECT_TRUE(image.byteArray()->bytes.empty());

    // A new control (InitProperties) has AutoSize on: Props 5.
    const PropertyBag fresh = form.imgB.saveProperties();
    EXPECT_EQ(fresh.ReadProperty("Props").toLong(), 5);
    EXPECT_EQ(sortedNames(fresh), (std::vector<std::string>{"_extentx", "_extenty", "image", "props"}));
}

TEST_F(AlphaImagePersistence, EverySettingChangedReadsBackIdentically) {
    load({10, 10, 64, 48, std::nullopt});
    P_BVAlphaImage& a = controlA();
    ASSERT_TRUE(a.LoadImage_FromArray(bmpOf(quadrants(20, 16))));
    a.setAutoSize(false);
    a.setScaleMethod(4);
    a.setOpacity(70);
    a.setMirror(2);
    a.setRotates(true);
    a.setRotation(-45);
    a.setGrayScale(3);
    a.setHitTest(2);
    a.setMaskColor(0x00FF00);
    a.setMaskUsed(1);
    a.setInversedImage(true);
    a.setShadowEnabled(true);
    a.setShadowColor(0x102030);
    a.setShadowDepth(5);
    a.setShadowOffsetX(-3);
    a.setShadowOffsetY(7);
    a.setShadowOpacity(80);
    a.setMousePointer(2);
    a.setOLEDropMode(1);
    a.setStretchQuality(false);
    a.setAutoRedraw(true);
    a.setKeepOriginalFormat(true);
    a.setEnabled(false);
    const Settings before = settingsOf(a);
    const Picture shown = Read(a.HostDIB());
    const PropertyBag saved = form.imgA.saveProperties();
    EXPECT_EQ(saved.ReadProperty("Props").toLong() & 0x20, 0) << "the run-time buffer bit is never stored";
    // The control still shows what it showed.
    EXPECT_EQ(Read(a.HostDIB()), shown);

    form.Unload();
    load({10, 10, 64, 48, std::nullopt}, {200, 10, 64, 48, members(saved)});
    P_BVAlphaImage& b = controlB();
    EXPECT_EQ(settingsOf(b), before);
    EXPECT_EQ(Read(b.HostDIB()), shown);
    // Saved again, the control's own keys are the same (the host's extents are the design's).
    PropertyBag again = form.imgB.saveProperties(), first = saved;
    for (PropertyBag* bag : {&again, &first}) {
        bag->remove("_ExtentX");
        bag->remove("_ExtentY");
    }
    EXPECT_EQ(members(again), members(first));
}

TEST_F(AlphaImagePersistence, AMirroredBitmapIsStoredUnmirroredAndShownMirrored) {
    load({10, 10, 16, 16, std::nullopt});
    P_BVAlphaImage& a = controlA();
    const Picture original = quadrants(16, 16);
    ASSERT_TRUE(a.LoadImage_FromArray(bmpOf(original)));
    a.setMirror(1);
    const Picture mirrored = Read(a.HostDIB());
    ASSERT_NE(mirrored, original);
    const PropertyBag saved = form.imgA.saveProperties();
    EXPECT_EQ(Read(a.HostDIB()), mirrored);

    const Variant image = saved.ReadProperty("Image");
    cAlphaDIB stored;
    ASSERT_TRUE(PictureLoader(stored).LoadPicture_Stream(image.byteArray()->bytes));
    EXPECT_EQ(Read(stored), original);

    form.Unload();
    load({10, 10, 16, 16, std::nullopt}, {200, 10, 16, 16, members(saved)});
    EXPECT_EQ(Read(controlB().HostDIB()), mirrored);
}

TEST_F(AlphaImagePersistence, TheMaskOfAnInvertedPictureIsStoredAsTheColourBeforeInversion) {
    load({10, 10, 16, 16, std::nullopt});
    P_BVAlphaImage& a = controlA();
    ASSERT_TRUE(a.LoadImage_FromArray(bmpOf(quadrants(16, 16))));
    a.setInversedImage(true);
    a.setMaskUsed(2);  // the top-left pixel: red before inversion
    EXPECT_EQ(a.mask(), 0x0000FF);
    EXPECT_EQ(PixelAt(a.HostDIB(), 0, 0).a, 0);
    EXPECT_EQ(PixelAt(a.HostDIB(), 15, 0).a, 255);
    const Picture shown = Read(a.HostDIB());

    const PropertyBag saved = form.imgA.saveProperties();
    form.Unload();
    load({10, 10, 16, 16, std::nullopt}, {200, 10, 16, 16, members(saved)});
    EXPECT_EQ(Read(controlB().HostDIB()), shown);

    // Taking the mask off gives the pixels their (inverted) colour back.
    controlB().setMaskUsed(0);
    EXPECT_EQ(PixelAt(controlB().HostDIB(), 0, 0), (Bgra{255, 255, 0, 255}));
}

TEST_F(AlphaImagePersistence, TheRedrawBufferIsBuiltFromSavedPropsAtRunTimeOnly) {
    const std::string bag = bytesMember("Image", antennaFrame(2)) + R"(, "Props": 9)";
    load({10, 10, 32, 32, bag});
    EXPECT_NE(controlA().redrawBuffer(), nullptr);
    EXPECT_EQ(form.imgA.saveProperties().ReadProperty("Props").toLong(), 9);
    form.Unload();
    load({10, 10, 32, 32, bag}, {200, 10, 32, 32}, false);
    EXPECT_EQ(controlA().redrawBuffer(), nullptr);
    // A designer keeps the file bytes, so that it can write them again.
    std::vector<std::uint8_t> bytes;
    bool found = false;
    controlA().GetOriginalBytesForPage(bytes, found);
    EXPECT_TRUE(found);
    EXPECT_EQ(bytes, antennaFrame(2));
}

TEST_F(AlphaImagePersistence, APictureThatDoesNotLoadResetsThePictureSettings) {
    struct Case {
        const char* name;
        Bytes image;
    };
    const std::vector<Case> cases = {
        {"56 bytes", Bytes(56, 0x89)},
        {"no bytes", Bytes{}},
        {"garbage", Bytes(400, 0x5A)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string bag = bytesMember("Image", c.image) +
                                R"(, "Scaler": 4, "ScaleCx": 20, "ScaleCy": 20, "Angle": 30, "Opacity": 50, "Mirror": 2,
                                   "Props": 511, "GrayScale": 3, "ShadowDepth": 7)";
        load({10, 10, 32, 32, bag});
        P_BVAlphaImage& a = controlA();
        EXPECT_EQ(a.ScaleMethod(), 0);
        EXPECT_EQ(a.props(), 0x11);
        EXPECT_EQ(a.Rotation(), 0);
        EXPECT_EQ(a.Opacity(), 100);
        EXPECT_EQ(a.Mirror(), 0);
        // Settings that do not depend on a picture stay.
        EXPECT_EQ(a.grayScale(), 4);
        EXPECT_EQ(a.ShadowDepth(), 7);
        form.Unload();
    }
}

TEST_F(AlphaImagePersistence, SavedValuesOfTheWrongKindReadAsTheirDefaults) {
    const std::string bag = bytesMember("Image", antennaFrame(1)) +
                            R"(, "Scaler": "fit", "Opacity": {"$date": 1e300}, "Mirror": [1, 2], "MIcon": 5,
                               "Enabled": "maybe", "ShadowOpacity": 30)";
    load({10, 10, 32, 32, bag});
    P_BVAlphaImage& a = controlA();
    EXPECT_EQ(a.ScaleMethod(), 0);
    EXPECT_EQ(a.Opacity(), 100);
    EXPECT_EQ(a.Mirror(), 0);
    EXPECT_TRUE(a.Enabled());
    EXPECT_EQ(a.ShadowOpacity(), 30);
    EXPECT_EQ(a.HostDIB().Width(), 32);
}

// ---- The antenna frames the program ships ----------------------------------------------------------

TEST(AntennaFrames, AreSingle32x32IconsOf32BitsAsTheDialogStoresThem) {
    for (int n = 1; n <= 4; ++n) {
        SCOPED_TRACE(n);
        const Bytes file = antennaFrame(n);
        ASSERT_EQ(file.size(), 4286u);
        auto le16 = [&](std::size_t at) { return file[at] | (file[at + 1] << 8); };
        auto le32 = [&](std::size_t at) { return static_cast<std::uint32_t>(le16(at) | (le16(at + 2) << 16)); };
        EXPECT_EQ(le16(2), 1) << "an icon";
        EXPECT_EQ(le16(4), 1) << "one entry";
        EXPECT_EQ(file[6], 32);
        EXPECT_EQ(file[7], 32);
        EXPECT_EQ(le16(12), 32) << "bits";
        EXPECT_EQ(le32(14), 4264u);
        EXPECT_EQ(le32(18), 22u);
        EXPECT_EQ(le32(22), 40u) << "a bitmap header, not PNG data";
        IcoParser reader;
        std::vector<cAlphaDIB::IconSize> sizes;
        cAlphaDIB image;
        ASSERT_TRUE(PictureLoader(image).LoadPicture_Stream(file, 32, 32, 0, 0, true));
        EXPECT_EQ(image.ImageType(), ImageTypes::AlphaIcon);
        ASSERT_EQ(image.SourceIconSizes(sizes), 1);
        EXPECT_EQ(sizes[0].width, 32);
        EXPECT_EQ(sizes[0].bitDepth, 32);
    }
    // Each frame differs from the one before: the animation moves.
    EXPECT_NE(antennaFrame(1), antennaFrame(2));
    EXPECT_NE(antennaFrame(2), antennaFrame(3));
    EXPECT_NE(antennaFrame(3), antennaFrame(4));
}

// How the search dialog's five antenna images are put into its form design: instance 0 with an
// empty "image", instances 1 to 4 with one frame each (antenna_artwork --bags prints these bags).
TEST_F(AlphaImagePersistence, ShippedAntennaInstancesLoadFromTheirBags) {
    const std::string extents = R"("_extentx": 847, "_extenty": 847, )";
    load({10, 10, 32, 32, extents + bytesMember("image", {})});
    EXPECT_EQ(controlA().HostDIB().Handle(), nullptr);
    Bytes bytes;
    std::int32_t scan = 0;
    EXPECT_FALSE(controlA().GetImageBytes(bytes, scan, false, true, false, false, true));
    for (int n = 1; n <= 4; ++n) {
        SCOPED_TRACE(n);
        form.Unload();
        load({10, 10, 32, 32, extents + bytesMember("image", {})}, {200, 10, 32, 32, extents + bytesMember("image", antennaFrame(n))});
        P_BVAlphaImage& frame = controlB();
        EXPECT_EQ(frame.props(), 1);
        EXPECT_EQ(frame.HostDIB().Width(), 32);
        EXPECT_EQ(frame.HostDIB().ImageType(), ImageTypes::AlphaIcon);
        EXPECT_TRUE(frame.HostDIB().OriginalBytes().empty()) << "run time: the bytes are not kept";
        cAlphaDIB reference;
        ASSERT_TRUE(PictureLoader(reference).LoadPicture_Stream(antennaFrame(n), 32, 32));
        EXPECT_EQ(Read(frame.HostDIB()), Read(reference));
        // One animation step: the frame's bytes into instance 0.
        ASSERT_TRUE(frame.GetImageBytes(bytes, scan, false, true, false, false, true));
        ASSERT_TRUE(controlA().LoadImage_FromArray(bytes));
        EXPECT_TRUE(nearlyEqual(Read(controlA().HostDIB()), Read(reference)));
        // The stop step: a one-element array leaves the last frame.
        const Picture shown = Read(controlA().HostDIB());
        EXPECT_FALSE(controlA().LoadImage_FromArray(Bytes{0}));
        EXPECT_EQ(Read(controlA().HostDIB()), shown);
    }
}

}  // namespace
}  // namespace lantrix::testing
