// The alpha image control's interface as callers reach it: every member by dispatch id through the
// late-bound interface, the property setters' ranges, normalisation and change notifications,
// loading from bytes and files, the pixel and file-byte exchange, and refused input.
#include <gtest/gtest.h>


#include "AlphaImageFixture.h"
#include "imaging/IcoParser.h"
#include "imaging/PictureLoader.h"
#include "imaging/PixelBudget.h"
#include "imaging/tests/SampleData.h"
#include "platform/runtime/tests/TempFolder.h"

namespace lantrix::testing {
namespace {

namespace id = alphaimage::dispid;
using platform::ByteArray;

// Wraps plain bytes in the type a Variant carries for a byte array; the bytes are copied, so the
// caller's vector stays usable for later comparison.
ByteArray arrayOf(const Bytes& bytes) {
    ByteArray array;
    array.bytes = bytes;
    return array;
}

// A call by dispatch id, as the search dialog makes it.
Variant invoke(HostedControl& host, DISPID member, WORD flags, std::vector<Variant> args = {}) {
    Variant result;
    platform::ExcepInfo info;
    // args is this helper's own copy, so whatever a member writes back into its arguments is lost
    // here. Tests that check written-back arguments call Invoke themselves with a vector they
    // keep. A failing call is recorded by EXPECT with the member's id and the error text, and the
    // test goes on with whatever result holds.
    const HRESULT hr = host.object().Invoke(member, flags, args, &result, &info);
    EXPECT_EQ(hr, S_OK) << "member " << std::hex << member << ": " << info.description;
    return result;
}

Variant get(HostedControl& host, DISPID member) { return invoke(host, member, DISPATCH_PROPERTYGET); }
// Checks only that the call succeeds; what the control made of the value has to be read back with
// get.
void put(HostedControl& host, DISPID member, Variant value) { invoke(host, member, DISPATCH_PROPERTYPUT, {value}); }

// Adds nothing to the fixture but a suite name. GoogleTest builds a new fixture for each test, so
// the form, the recorded events and the changes never carry over from one test to another.
class AlphaImageInterface : public AlphaImageTest {};

// Checks for each property that its name resolves to the expected id, and that a value put through
// that id comes back through the same id. All cases use the same loaded control, so the settings
// pile up in table order; Rotates, for one, is already on when Rotation is written.
TEST_F(AlphaImageInterface, EveryPropertyAnswersByItsDispatchId) {
    load();
    struct Case {
        const char* name;
        DISPID member;
        Variant value;  // written, then read back
        Variant expected;
    };
    // Most values come back as written. The exceptions show normalising through the late-bound
    // path: Opacity 150 reads 50 (150 - 100) and Rotation 400 reads 40 (400 - 360).
    const std::vector<Case> cases = {
        {"AutoRedraw", id::AutoRedraw, Variant(true), Variant(true)},
        {"HitTest", id::HitTest, Variant(std::int32_t{3}), Variant(std::int32_t{3})},
        {"MaskColor", id::MaskColor, Variant(std::int32_t{0x123456}), Variant(std::int32_t{0x123456})},
        {"InversedImage", id::InversedImage, Variant(true), Variant(true)},
        {"AutoSize", id::AutoSize, Variant(false), Variant(false)},
        {"ScaleMethod", id::ScaleMethod, Variant(std::int32_t{2}), Variant(std::int32_t{2})},
        {"StretchQuality", id::StretchQuality, Variant(false), Variant(false)},
        {"Opacity", id::Opacity, Variant(std::int32_t{150}), Variant(std::int32_t{50})},
        {"Mirror", id::Mirror, Variant(std::int32_t{3}), Variant(std::int32_t{3})},
        {"KeepOriginalFormat", id::KeepOriginalFormat, Variant(true), Variant(true)},
        {"grayScale", id::grayScale, Variant(std::int32_t{4}), Variant(std::int32_t{4})},
        {"Rotates", id::Rotates, Variant(true), Variant(true)},
        {"Rotation", id::Rotation, Variant(std::int32_t{400}), Variant(std::int32_t{40})},
        {"Enabled", id::Enabled, Variant(false), Variant(false)},
        {"ShadowEnabled", id::ShadowEnabled, Variant(true), Variant(true)},
        {"ShadowColor", id::ShadowColor, Variant(std::int32_t{0xFF}), Variant(std::int32_t{0xFF})},
        {"ShadowOffsetX", id::ShadowOffsetX, Variant(std::int32_t{-4}), Variant(std::int32_t{-4})},
        {"ShadowOffsetY", id::ShadowOffsetY, Variant(std::int32_t{5}), Variant(std::int32_t{5})},
        {"ShadowDepth", id::ShadowDepth, Variant(std::int32_t{10}), Variant(std::int32_t{10})},
        {"ShadowOpacity", id::ShadowOpacity, Variant(std::int32_t{100}), Variant(std::int32_t{100})},
        {"MousePointer", id::MousePointer, Variant(std::int32_t{2}), Variant(std::int16_t{2})},
        {"OLEDropMode", id::OLEDropMode, Variant(std::int32_t{1}), Variant(std::int32_t{1})},
        {"GDIplusToken", id::GDIplusToken, Variant(std::int32_t{77}), Variant(std::int32_t{77})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A name that does not resolve ends the test at the ASSERT, before anything is put through
        // the id.
        DISPID byName = 0;
        ASSERT_EQ(form.imgA.object().GetIDsOfNames(c.name, &byName), S_OK);
        EXPECT_EQ(byName, c.member);
        put(form.imgA, c.member, c.value);
        // Compared as text, so the numeric type of the answer is not checked: MousePointer is
        // written as a 32-bit value and expected as a 16-bit one, and both read "2".
        EXPECT_EQ(get(form.imgA, c.member).toString(), c.expected.toString());
    }
    // ImageType is only read, never put. The design gave this control an empty bag, so there is no
    // picture and the answer is 0.
    EXPECT_EQ(get(form.imgA, id::ImageType).toLong(), 0);
}

// These members can be called from C++ through the control's class, as controlA().HostDIB() is in
// other tests, but a late-bound caller must not find them by name.
TEST_F(AlphaImageInterface, FriendProceduresStayOutOfTheDispatchTable) {
    load();
    for (const char* name : {"GetOriginalBytesForPage", "SetImageFromPage", "HostDIB", "ForceMouseExit"}) {
        DISPID member = 0;
        EXPECT_EQ(form.imgA.object().GetIDsOfNames(name, &member), DISP_E_UNKNOWNNAME) << name;
    }
}

// One long sequence on two controls in which later calls rely on earlier ones: imgA's picture is
// loaded first, encoded for imgB, read as pixels and written back, and cleared only at the end.
TEST_F(AlphaImageInterface, EveryMethodAnswersByItsDispatchId) {
    load();
    const Bytes png = pngOf(disc(32, 32));
    // LoadImage_FromArray with only the array: the desired size is the control's, 32 bits.
    std::vector<Variant> args{Variant(arrayOf(png)), Variant(std::int32_t{0}), Variant(std::int32_t{0}),
                              Variant(std::int32_t{0})};
    Variant result;
    platform::ExcepInfo info;
    // Invoke is called directly because the three zeros are filled in place. The vector holds the
    // arguments in the order of the method's parameters, the array at index 0, so the written-back
    // width, height and depth are at 1, 2 and 3.
    ASSERT_EQ(form.imgA.object().Invoke(id::LoadImage_FromArray, DISPATCH_METHOD, args, &result, &info), S_OK);
    EXPECT_TRUE(result.toBool());
    EXPECT_EQ(args[1].toLong(), 32);
    EXPECT_EQ(args[2].toLong(), 32);
    EXPECT_EQ(args[3].toLong(), 32);

    // GetImageBytes as the search dialog calls it: bytes, 0, False, True, False, False, True.
    std::vector<Variant> bytesArgs{Variant(ByteArray{}), Variant(std::int32_t{0}), Variant(false), Variant(true),
                                   Variant(false), Variant(false), Variant(true)};
    // The byte array goes in empty and is filled in the same vector, which is why it is read from
    // bytesArgs[0] and not from the result; the result only says whether it worked.
    ASSERT_EQ(form.imgA.object().Invoke(id::GetImageBytes, DISPATCH_METHOD, bytesArgs, &result, &info), S_OK);
    EXPECT_TRUE(result.toBool());
    ASSERT_NE(bytesArgs[0].byteArray(), nullptr);
    EXPECT_GT(bytesArgs[0].byteArray()->bytes.size(), 56u);

    // The bytes load into the other control.
    EXPECT_TRUE(invoke(form.imgB, id::LoadImage_FromArray, DISPATCH_METHOD, {bytesArgs[0]}).toBool());
    // HostDIB has no dispatch name, so the loaded picture is examined through the C++ reference to
    // the control.
    EXPECT_EQ(controlB().HostDIB().Width(), 32);

    // The first two arguments receive the size, followed by the method and the target's width and
    // height. Method 1 stretches without keeping proportions, so the 32 x 32 picture gets exactly
    // the 64 x 48 target.
    std::vector<Variant> scales{Variant(std::int32_t{0}), Variant(std::int32_t{0}), Variant(std::int32_t{1}),
                                Variant(std::int32_t{64}), Variant(std::int32_t{48})};
    ASSERT_EQ(form.imgA.object().Invoke(id::GetImageScales, DISPATCH_METHOD, scales, &result, &info), S_OK);
    EXPECT_EQ(scales[0].toLong(), 64);
    EXPECT_EQ(scales[1].toLong(), 48);

    // Must run before the OffsetImage call below, which is expected to hand these two offsets
    // back.
    invoke(form.imgA, id::OffsetShadow, DISPATCH_METHOD, {Variant(std::int32_t{3}), Variant(std::int32_t{4})});
    EXPECT_EQ(controlA().ShadowOffsetX(), 3);
    // With False as the first argument, the call fills the last two arguments with the shadow's
    // offsets, 3 and 4.
    std::vector<Variant> offsets{Variant(false), Variant(std::int32_t{0}), Variant(std::int32_t{0}),
                                 Variant(std::int32_t{0}), Variant(std::int32_t{0})};
    ASSERT_EQ(form.imgA.object().Invoke(id::OffsetImage, DISPATCH_METHOD, offsets, &result, &info), S_OK);
    EXPECT_EQ(offsets[3].toLong(), 3);
    EXPECT_EQ(offsets[4].toLong(), 4);

    EXPECT_FALSE(invoke(form.imgA, id::isMouseOver, DISPATCH_METHOD).toBool());
    // For FadeInOut and Refresh the check is the S_OK expected inside invoke; their results are
    // not looked at.
    invoke(form.imgA, id::FadeInOut, DISPATCH_METHOD, {Variant(std::int32_t{100})});
    invoke(form.imgA, id::Refresh, DISPATCH_METHOD);
    // Three loads without a source: KeepOriginalFormat was not switched on in this test, the
    // handle is 0 and the picture is Nothing. Each must answer False while the call itself still
    // returns S_OK, so a caller sees a refusal and not an error.
    EXPECT_FALSE(invoke(form.imgA, id::LoadImage_FromOrignalBytes, DISPATCH_METHOD).toBool());
    EXPECT_FALSE(invoke(form.imgA, id::LoadImage_FromHandle, DISPATCH_METHOD, {Variant(std::int32_t{0})}).toBool());
    EXPECT_FALSE(invoke(form.imgA, id::LoadImage_FromStdPicture, DISPATCH_METHOD, {Variant::nothing()}).toBool());
    // The failed loads kept the picture.
    EXPECT_EQ(controlA().HostDIB().Width(), 32);

    // With only two arguments GetImageBytes delivers raw pixels instead of an encoded file. The
    // second argument receives the bytes per row, 32 pixels x 4 bytes = 128, and the array holds
    // 32 such rows, 4096 bytes, which SetImageBytes then takes back unchanged.
    std::vector<Variant> pixels{Variant(ByteArray{}), Variant(std::int32_t{0})};
    ASSERT_EQ(form.imgA.object().Invoke(id::GetImageBytes, DISPATCH_METHOD, pixels, &result, &info), S_OK);
    EXPECT_EQ(pixels[1].toLong(), 128);
    ASSERT_EQ(pixels[0].byteArray()->bytes.size(), 32u * 32u * 4u);
    EXPECT_TRUE(invoke(form.imgA, id::SetImageBytes, DISPATCH_METHOD, {pixels[0]}).toBool());

    const ::platform::testing::TempFolder folder("alpha-image");
    const std::string file = folder.file("picture.png");
    {
        // The inner block closes the stream, so all bytes are on disk before the control opens the
        // file.
        std::ofstream out(file, std::ios::binary);
        out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    }
    EXPECT_TRUE(invoke(form.imgB, id::LoadImage_FromFile, DISPATCH_METHOD, {Variant(file)}).toBool());

    // Comes last because the calls above need the picture. Afterwards the type reads 0 and
    // GetImageBytes answers False.
    invoke(form.imgA, id::ClearImage, DISPATCH_METHOD);
    EXPECT_EQ(get(form.imgA, id::ImageType).toLong(), 0);
    EXPECT_FALSE(invoke(form.imgA, id::GetImageBytes, DISPATCH_METHOD, {Variant(ByteArray{}), Variant(std::int32_t{0})}).toBool());
}

// Writes one value to a new control in each case and reads it back. Where a value is ignored, the
// expected number is therefore the property's initial value: 2 for ShadowDepth, 50 for
// ShadowOpacity, 0 for the others.
TEST_F(AlphaImageInterface, SettersKeepTheirRangesAndNormaliseAsStated) {
    load();
    struct Case {
        const char* name;
        std::function<void(P_BVAlphaImage&)> write;
        std::function<std::int32_t(P_BVAlphaImage&)> read;
        std::int32_t expected;
    };
    // The value is captured by copy because the returned function runs long after this parameter
    // is gone.
    auto opacity = [](std::int32_t v) { return [v](P_BVAlphaImage& c) { c.setOpacity(v); }; };
    auto rotation = [](std::int32_t v) { return [v](P_BVAlphaImage& c) { c.setRotation(v); }; };
    const auto readOpacity = [](P_BVAlphaImage& c) { return c.Opacity(); };
    const auto readRotation = [](P_BVAlphaImage& c) { return c.Rotation(); };
    // Opacity drops its sign and keeps the remainder by 100, except that 100 and -100 give 100 and
    // not 0: 250 gives 50 and -30 gives 30. The lowest Long has no positive counterpart in 32
    // bits; its magnitude 2147483648 leaves 48. Rotation keeps its sign and the remainder by 360:
    // 725 - 720 = 5, while -30 stays -30.
    const std::vector<Case> cases = {
        {"Opacity 0", opacity(0), readOpacity, 0},
        {"Opacity 100", opacity(100), readOpacity, 100},
        {"Opacity 250", opacity(250), readOpacity, 50},
        {"Opacity -100", opacity(-100), readOpacity, 100},
        {"Opacity -30", opacity(-30), readOpacity, 30},
        {"Opacity 1", opacity(1), readOpacity, 1},
        {"Opacity lowest Long", opacity(INT32_MIN), readOpacity, 48},
        {"Rotation -30", rotation(-30), readRotation, -30},
        {"Rotation 360", rotation(360), readRotation, 0},
        {"Rotation 725", rotation(725), readRotation, 5},
        {"grayScale 9 ignored", [](P_BVAlphaImage& c) { c.setGrayScale(9); }, [](P_BVAlphaImage& c) { return c.grayScale(); }, 0},
        {"grayScale 0 is none", [](P_BVAlphaImage& c) { c.setGrayScale(0); }, [](P_BVAlphaImage& c) { return c.grayScale(); }, 0},
        {"grayScale 8", [](P_BVAlphaImage& c) { c.setGrayScale(8); }, [](P_BVAlphaImage& c) { return c.grayScale(); }, 8},
        {"HitTest -1 ignored", [](P_BVAlphaImage& c) { c.setHitTest(-1); }, [](P_BVAlphaImage& c) { return c.HitTest(); }, 0},
        {"HitTest 4 ignored", [](P_BVAlphaImage& c) { c.setHitTest(4); }, [](P_BVAlphaImage& c) { return c.HitTest(); }, 0},
        {"ShadowDepth 11 ignored", [](P_BVAlphaImage& c) { c.setShadowDepth(11); }, [](P_BVAlphaImage& c) { return c.ShadowDepth(); }, 2},
        {"ShadowDepth 10", [](P_BVAlphaImage& c) { c.setShadowDepth(10); }, [](P_BVAlphaImage& c) { return c.ShadowDepth(); }, 10},
        {"ShadowOpacity 101 ignored", [](P_BVAlphaImage& c) { c.setShadowOpacity(101); }, [](P_BVAlphaImage& c) { return c.ShadowOpacity(); }, 50},
        {"ShadowOpacity 100", [](P_BVAlphaImage& c) { c.setShadowOpacity(100); }, [](P_BVAlphaImage& c) { return c.ShadowOpacity(); }, 100},
        {"Mirror 4 ignored", [](P_BVAlphaImage& c) { c.setMirror(4); }, [](P_BVAlphaImage& c) { return c.Mirror(); }, 0},
        {"MaskUsed 6 ignored", [](P_BVAlphaImage& c) { c.setMaskUsed(6); }, [](P_BVAlphaImage& c) { return c.MaskUsed(); }, 0},
        {"MousePointer 50 refused by the user control", [](P_BVAlphaImage& c) { c.setMousePointer(50); }, [](P_BVAlphaImage& c) { return c.MousePointer(); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Takes down the form of the pass before, or the one loaded above the table on the first
        // pass, so that no case sees a value written by another.
        form.Unload();
        load({10, 10, 32, 32, std::nullopt});
        c.write(controlA());
        EXPECT_EQ(c.read(controlA()), c.expected);
    }
}

TEST_F(AlphaImageInterface, ChangesAreReportedUnderTheirNamesAndRepeatsOnlyWhereStated) {
    // load clears the recorded changes after showing the form, so the list compared at the end
    // holds only what the setters below report.
    load({10, 10, 32, 32, std::nullopt});
    P_BVAlphaImage& c = controlA();
    c.setRotates(true);
    // A repeated value is silent for Rotates, ScaleMethod and grayScale but reported again for
    // Opacity and MaskColor. Mirror reports 0 although a new control already has 0.
    c.setRotates(true);
    EXPECT_TRUE(c.Rotates());
    c.setScaleMethod(1);
    c.setScaleMethod(1);
    c.setOpacity(100);
    c.setOpacity(100);
    c.setMaskColor(5);
    c.setMaskColor(5);
    c.setMirror(0);
    c.setGrayScale(3);
    c.setGrayScale(3);
    c.setRotation(30);
    c.setRotates(false);
    c.setRotation(60);  // stored without notification while Rotates is off
    EXPECT_EQ(c.Rotation(), 60);
    c.setShadowEnabled(true);
    c.setMousePointer(50);  // refused, still notified
    // Order and spelling both count: ScaleMethod is reported as "Stretch" and grayScale as
    // "GrayScale". The list does not say which control changed, which is enough here because only
    // imgA is written to.
    EXPECT_EQ(changes, (std::vector<std::string>{"Rotates", "Stretch", "Opacity", "Opacity", "MaskColor", "MaskColor",
                                                 "Mirror", "GrayScale", "Rotation", "Rotates", "ShadowEnabled",
                                                 "MousePointer"}));
}

TEST_F(AlphaImageInterface, LoadingFromBytesAtTheControlsSize) {
    load({10, 10, 32, 32});
    // A 48 x 48 and a 32 x 32 entry: the control's size picks the 32 x 32 one.
    cAlphaDIB big, small;
    Fill(big, solid(48, 48, Bgra{0, 0, 255, 255}));
    Fill(small, solid(32, 32, Bgra{255, 0, 0, 255}));
    Bytes frame = antennaFrame(2);
    // readFile returns no bytes for a file it cannot open, so the size check separates a missing
    // resource from a load that fails.
    ASSERT_EQ(frame.size(), 4286u);
    EXPECT_TRUE(controlA().LoadImage_FromArray(frame));
    EXPECT_EQ(controlA().HostDIB().Width(), 32);
    EXPECT_EQ(controlA().HostDIB().ImageType(), ImageTypes::AlphaIcon);
    EXPECT_EQ(controlA().ImageType(), ImageTypes::Png);  // what GetImageBytes would deliver
    // Switched on after the load, and ImageType changes its answer at once, without the picture
    // being loaded again.
    controlA().setKeepOriginalFormat(true);
    EXPECT_EQ(controlA().ImageType(), ImageTypes::AlphaIcon);
}

TEST_F(AlphaImageInterface, BadBytesAreRefusedAndThePictureStays) {
    load();
    const Bytes frame = antennaFrame(3);
    ASSERT_TRUE(controlA().LoadImage_FromArray(frame));
    // A copy of the pixels to compare with after every refused load. All cases run on the same
    // control, so a picture lost in one would also show in those after it.
    const Picture before = Read(controlA().HostDIB());

    Bytes truncatedPng = pngOf(disc(20, 20));
    truncatedPng.resize(truncatedPng.size() / 2);
    Bytes truncatedIcon = frame;
    truncatedIcon.resize(200);
    // 80 x 80 is 6400 pixels, well over the budget of 1000 its case sets.
    Bytes oversized = pngOf(disc(80, 80));
    struct Case {
        const char* name;
        Bytes bytes;
        std::uint64_t budget = 0;
    };
    const std::vector<Case> cases = {
        {"one byte: the search dialog's stop step", Bytes{0}},
        {"56 bytes", Bytes(56, 0x42)},
        {"garbage", test::SampleBytes(test::Kind::Random, 5000)},
        {"a truncated PNG", truncatedPng},
        {"a truncated icon", truncatedIcon},
        {"a picture over the pixel budget", oversized, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Built only for a case that names a budget, and destroyed at the end of the pass so the
        // next case runs without it.
        std::optional<ScopedPixelBudget> budget;
        if (c.budget) budget.emplace(c.budget);
        EXPECT_FALSE(controlA().LoadImage_FromArray(c.bytes));
        EXPECT_EQ(Read(controlA().HostDIB()), before);
        std::vector<std::uint8_t> out;
        std::int32_t scan = 0;
        // After a refusal the control must still deliver file bytes for the picture it kept.
        EXPECT_TRUE(controlA().GetImageBytes(out, scan, false, true, false, false, true));
    }
}

TEST_F(AlphaImageInterface, FileBytesAreTheKeptOnesOrTheDisplayedPictureEncoded) {
    load();
    const Bytes frame = antennaFrame(4);
    Bytes out;
    // A value no real row width can have, so any write to scan would show. Only the pixel form of
    // GetImageBytes sets it.
    std::int32_t scan = -5;
    EXPECT_FALSE(controlA().GetImageBytes(out, scan, false, true, false, false, true)) << "no picture yet";
    EXPECT_EQ(scan, -5);

    controlA().setKeepOriginalFormat(true);
    ASSERT_TRUE(controlA().LoadImage_FromArray(frame));
    // Both settings change the displayed pixels after the load, but the file must still come back
    // byte for byte.
    controlA().setMirror(1);
    controlA().setInversedImage(true);
    ASSERT_TRUE(controlA().GetImageBytes(out, scan, false, true, false, false, true));
    EXPECT_EQ(out, frame) << "kept bytes whatever Mirror and InversedImage say";
    EXPECT_EQ(scan, -5) << "the scan width is left alone";

    // Without kept bytes the picture is encoded as shown (PNG while zlib is there).
    controlB().setMirror(1);
    // Mirror is set before the load, so the displayed picture is already the mirrored one when it
    // is encoded.
    ASSERT_TRUE(controlB().LoadImage_FromArray(frame));
    ASSERT_TRUE(controlB().GetImageBytes(out, scan, false, true, false, false, true));
    ASSERT_GT(out.size(), 8u);
    // A PNG file starts with the byte 0x89 followed by "PNG", so index 1 tells the format; the
    // size was asserted first so that the index exists.
    EXPECT_EQ(out[1], 'P');
    cAlphaDIB decoded;
    // Decoding the encoded bytes again gives pixels to compare with the display, with a tolerance
    // of 1 per byte.
    ASSERT_TRUE(PictureLoader(decoded).LoadPicture_Stream(out));
    EXPECT_TRUE(nearlyEqual(Read(decoded), Read(controlB().HostDIB())));
}

}  // namespace
}  // namespace lantrix::testing
