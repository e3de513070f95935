// The alpha image control and its image object against the program's data exchange, headless:
// pictures and file lists on the clipboard, file names of a drop, resources the test program
// carries, and the drop events relayed to the host. Bad input (a picture over the image budget,
// a malformed picture, names that are no plain local paths) is refused with the control's picture
// unchanged.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "AlphaImageFixture.h"
#include "ExchangeTestSupport.h"
#include "imaging/PictureLoader.h"
#include "imaging/PixelBudget.h"
#include "imaging/tests/IconTestSupport.h"
#include "platform/com/Stream.h"
#include "platform/forms/DataObject.h"
#include "platform/runtime/App.h"
#include "platform/shell/Clipboard.h"
#include "platform/shell/DragDrop.h"
#include "platform/shell/DropFiles.h"
#include "platform/thread/LastError.h"
#include "platform/win/Module.h"
#include "platform/win/Resources.h"
#include "platform/win/WindowPosition.h"

namespace lantrix::testing {
namespace {

namespace fs = std::filesystem;

// A packed DIB of `rows` (32 bits, straight alpha).
Bytes packedDib(const Picture& rows) {
    // The result needs at least one row, because the width is taken from the first one, and rows
    // of equal length: the pixel count is whatever the loop pushes and is not compared with width
    // x height.
    platform::IconImage image;
    image.height = static_cast<int>(rows.size());
    image.width = static_cast<int>(rows.front().size());
    // Rows go in top to bottom, each pixel as one 32-bit value with alpha in the highest byte: a =
    // 255, r = 1, g = 2, b = 3 becomes 0xFF010203. The casts come before the shifts because a
    // promoted int shifted by 24 could run into its sign bit.
    for (const auto& row : rows)
        for (const Bgra& p : row)
            image.pixels.push_back(static_cast<std::uint32_t>(p.a) << 24 | static_cast<std::uint32_t>(p.r) << 16 |
                                   static_cast<std::uint32_t>(p.g) << 8 | p.b);
    return platform::packedDibOf(image);
}

// Refusal tests share one pattern: loadWithGreen gives control A a known picture, the test offers
// something that must not load, and expectGreenKept compares the pixels with the copy taken
// before. A test that skips loadWithGreen has an empty `green` and cannot use expectGreenKept.
class AlphaImageDataExchange : public AlphaImageTest {
protected:
    // The clipboard outlives a single test, so it is emptied here; otherwise the next test could
    // find this one's content. The body runs before `folder` and the base fixture are destroyed.
    ~AlphaImageDataExchange() override { putOnClipboard({}); }

    // A file in the test's folder.
    std::string file(const std::string& name, const Bytes& bytes) { return folder.file(name, bytes); }

    // Control A shows a 10 x 10 green picture that a refused load must leave alone.
    void loadWithGreen() {
        load({10, 10, 32, 32}, {200, 10, 32, 32}, true);
        // A failing ASSERT returns from this helper only. The test that called it goes on, with
        // `green` still empty.
        ASSERT_TRUE(controlA().LoadImage_FromArray(pngOf(solid(10, 10, Bgra{0, 255, 0, 255}))));
        // The reference is read back from the control, so later comparisons are with what it
        // really held after loading, not with the pixels that went into the PNG.
        green = Read(controlA().HostDIB());
    }
    // These checks are EXPECTs, so a loop over several bad inputs goes on after a failure and
    // reports each input that changed the picture.
    void expectGreenKept() {
        EXPECT_EQ(controlA().HostDIB().Width(), 10);
        EXPECT_EQ(Read(controlA().HostDIB()), green);
    }

    TestFolder folder{"alphaimage-exchange"};
    Picture green;
};

// ---- The clipboard's picture ------------------------------------------------------------------

TEST_F(AlphaImageDataExchange, ABitmapOnTheClipboardLoadsAndIsKeptAsBmpBytes) {
    loadWithGreen();
    controlA().setKeepOriginalFormat(true);
    // Unequal sides that both differ from the green 10 x 10 show that the new picture arrived and
    // that width and height were not swapped.
    putOnClipboard({{CF_DIB, packedDib(solid(12, 7, Bgra{255, 0, 0, 255}))}});
    EXPECT_TRUE(form.imgA.call("LoadImage_FromClipboard").toBool());
    EXPECT_EQ(controlA().HostDIB().Width(), 12);
    EXPECT_EQ(controlA().HostDIB().Height(), 7);
    EXPECT_EQ(PixelAt(controlA().HostDIB(), 3, 3), (Bgra{255, 0, 0, 255}));
    // Kept as a BMP file, so the picture is saved and reloaded like a file.
    const Bytes kept = controlA().HostDIB().OriginalBytes();
    // This has to be an ASSERT: the two lines below index the bytes and would read past the end of
    // an empty result.
    ASSERT_GE(kept.size(), 2u);
    EXPECT_EQ(kept[0], 'B');
    EXPECT_EQ(kept[1], 'M');
}

TEST_F(AlphaImageDataExchange, TheClipboardKeepsItsPictureAfterALoad) {
    loadWithGreen();
    const Bytes dib = packedDib(solid(5, 5, Bgra{0, 0, 255, 255}));
    putOnClipboard({{CF_DIB, dib}});
    ASSERT_TRUE(controlA().LoadImage_FromClipboard());
    // The second control reads the same clipboard after the first, which works only if the first
    // load neither emptied it nor took its data away.
    ASSERT_TRUE(controlB().LoadImage_FromClipboard());
    EXPECT_EQ(controlB().HostDIB().Width(), 5);
}

// `name` becomes the suffix of the generated test's name, so it must be unique within the suite
// and hold only letters, digits or underscores. `content` goes to putOnClipboard as it is, one
// pair for each format.
struct RefusedClipboard {
    const char* name;
    std::vector<std::pair<UINT, Bytes>> content;
};

class ClipboardRefusals : public AlphaImageDataExchange, public ::testing::WithParamInterface<RefusedClipboard> {};

TEST_P(ClipboardRefusals, LeaveThePictureAsItWas) {
    loadWithGreen();
    putOnClipboard(GetParam().content);
    EXPECT_FALSE(controlA().LoadImage_FromClipboard());
    expectGreenKept();
    // A refusal is reported by the return value alone, without a message box.
    EXPECT_TRUE(messageBoxes.calls().empty());
}

Bytes cutDib() {
    Bytes dib = packedDib(solid(64, 64, Bgra{1, 2, 3, 255}));
    // 64 x 64 pixels of 4 bytes need 16384 bytes, so 100 bytes cannot hold them whatever the
    // length of the header. A loader that believed the header would read far past the block.
    dib.resize(100);  // the header says 64 x 64, the pixels are missing
    return dib;
}

Bytes hugeHeaderDib() {
    Bytes dib = packedDib(solid(2, 2, Bgra{1, 2, 3, 255}));
    // 60000 x 60000 pixels announced in a block of a few bytes.
    const std::uint32_t side = 60000;
    // In a BITMAPINFOHEADER the width is at offset 4, after the 4-byte size field, and the height
    // at offset 8. 60000 x 60000 is 3,600,000,000, which wraps to -694,967,296 in a signed 32-bit
    // product, so a budget check done in that type would let this header pass.
    std::memcpy(dib.data() + 4, &side, 4);
    std::memcpy(dib.data() + 8, &side, 4);
    return dib;
}

// The cases run from no data, through formats that are no picture, to a CF_DIB that is malformed.
// Bytes(12, 0) needs its parentheses: it makes twelve zero bytes, too few for the 40-byte
// BITMAPINFOHEADER, while braces would make the two bytes 12 and 0.
INSTANTIATE_TEST_SUITE_P(
    AlphaImage, ClipboardRefusals,
    ::testing::Values(RefusedClipboard{"Empty", {}},
                      RefusedClipboard{"OnlyText", {{CF_UNICODETEXT, platform::clipboardText("no picture")}}},
                      RefusedClipboard{"OnlyFiles", {{CF_HDROP, platform::dropFilesBlock({"/tmp/a.png"})}}},
                      RefusedClipboard{"CutDib", {{CF_DIB, cutDib()}}},
                      RefusedClipboard{"HeaderOverTheBudget", {{CF_DIB, hugeHeaderDib()}}},
                      RefusedClipboard{"ShortHeader", {{CF_DIB, Bytes(12, 0)}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AlphaImageDataExchange, APictureOverTheImageBudgetIsRefused) {
    loadWithGreen();
    putOnClipboard({{CF_DIB, packedDib(solid(64, 64, Bgra{9, 9, 9, 255}))}});
    const std::uint64_t budget = PixelBudget();
    // The budget counts pixels: 32 * 32 allows 1024 and the picture has 4096. The setting reaches
    // beyond this test, so the old value is put back below, and the check in between is an EXPECT
    // because an ASSERT would return before that.
    SetPixelBudget(32 * 32);
    EXPECT_FALSE(controlA().LoadImage_FromClipboard());
    SetPixelBudget(budget);
    expectGreenKept();
    // Within the budget the same picture loads.
    EXPECT_TRUE(controlA().LoadImage_FromClipboard());
}

// ---- File names from the clipboard and from drops -----------------------------------------------

TEST_F(AlphaImageDataExchange, PastedFileNamesAreTheAcceptableOnesInOrder) {
    // The name with a line break and the relative one drop out, leaving three of five. The literal
    // is split after \xAD because the "c" of "cone" is a hex digit and would otherwise be read as
    // part of the escape.
    putOnClipboard({{CF_HDROP, platform::dropFilesBlock({"/tmp/one.png", "/tmp/line\nbreak.png", "relative.png",
                                                         "/tmp/\xC3\xAD" "cone.ico", "/tmp/two.ico"})}});
    std::vector<std::string> names{"untouched"};
    EXPECT_EQ(PictureLoader::GetPastedFileNames(names), 3);
    // The names found replace the earlier content of the list; "untouched" is gone rather than
    // followed by them.
    EXPECT_EQ(names, (std::vector<std::string>{"/tmp/one.png", "/tmp/\xC3\xAD" "cone.ico", "/tmp/two.ico"}));
}

TEST_F(AlphaImageDataExchange, PastedFileNamesOfANarrowBlockAreConverted) {
    // `false` selects the narrow form of the block. The accented letters take two bytes each in
    // UTF-8 and must come back exactly as they went in.
    putOnClipboard({{CF_HDROP, platform::dropFilesBlock({"/tmp/\xC3\xA9t\xC3\xA9.png"}, false)}});
    std::vector<std::string> names;
    EXPECT_EQ(PictureLoader::GetPastedFileNames(names), 1);
    EXPECT_EQ(names, (std::vector<std::string>{"/tmp/\xC3\xA9t\xC3\xA9.png"}));
}

TEST_F(AlphaImageDataExchange, NoFileListOnTheClipboardLeavesTheListUntouched) {
    putOnClipboard({{CF_UNICODETEXT, platform::clipboardText("/tmp/a.png")}});
    std::vector<std::string> names{"kept"};
    EXPECT_EQ(PictureLoader::GetPastedFileNames(names), 0);
    // With a count of 0 the list still holds its old entries, so a caller must go by the returned
    // count and not by whether the list is empty.
    EXPECT_EQ(names, (std::vector<std::string>{"kept"}));
}

TEST_F(AlphaImageDataExchange, DroppedFileNamesComeFromTheWideFileData) {
    platform::Ref<platform::forms::DataObject> data = platform::makeObject<platform::forms::DataObject>();
    EXPECT_FALSE(PictureLoader::GetDroppedFileNames(nullptr));
    EXPECT_FALSE(PictureLoader::GetDroppedFileNames(data.get()));  // no file list
    data->fileNames() = {"/tmp/\xE4\xB8\x80.png", "/tmp/b\nc.png", "/tmp/d.ico"};
    EXPECT_TRUE(PictureLoader::GetDroppedFileNames(data.get()));
    // The data object's own list is both input and output: refused names are removed from it in
    // place, and the others keep their order.
    EXPECT_EQ(data->fileNames(), (std::vector<std::string>{"/tmp/\xE4\xB8\x80.png", "/tmp/d.ico"}));
}

// ---- Resources the program carries (this test program's table) -----------------------------------

TEST_F(AlphaImageDataExchange, FindResourceReadsTheProgramsTableByTypeAndName) {
    HMODULE self = GetModuleHandleA(nullptr);
    const Bytes png = readFile(fs::path(LANTRIX_SOURCE_DIR) / "imaging/control/tests/data/resource.png");
    // The type name is matched without regard to case. "#300" means the numeric type 300, which
    // the table does not have, so that lookup must fail on the type and not on the name.
    for (const char* type : {"PNG", "png", "#300"}) {
        SCOPED_TRACE(type);
        HRSRC found = FindResourceA(self, MAKEINTRESOURCEA(101), type);
        if (std::string(type) == "#300") {
            EXPECT_EQ(found, nullptr);
            EXPECT_EQ(GetLastError(), ERROR_RESOURCE_TYPE_NOT_FOUND);
            continue;
        }
        ASSERT_NE(found, nullptr);
        const void* data = LockResource(LoadResource(self, found));
        ASSERT_NE(data, nullptr);
        // The size is an ASSERT before the memcmp, which would otherwise read beyond a resource
        // shorter than the file.
        ASSERT_EQ(SizeofResource(self, found), png.size());
        EXPECT_EQ(std::memcmp(data, png.data(), png.size()), 0);
    }
    // "#101" as text names the same entry as MAKEINTRESOURCEA(101). The lookup of 102 below finds
    // the type but not the entry, and so sets a different error from the one for "#300".
    EXPECT_NE(FindResourceA(self, "#101", "PNG"), nullptr);
    EXPECT_EQ(FindResourceA(self, MAKEINTRESOURCEA(102), "PNG"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND);
    EXPECT_NE(FindResourceA(self, "SMILE", RT_GROUP_ICON), nullptr);
    // Handles that the calls did not give are refused, never read.
    int made_up = 0;
    EXPECT_EQ(LoadResource(self, reinterpret_cast<HRSRC>(&made_up)), nullptr);
    EXPECT_EQ(LockResource(reinterpret_cast<HGLOBAL>(&made_up)), nullptr);
    EXPECT_EQ(SizeofResource(self, reinterpret_cast<HRSRC>(&made_up)), 0u);
    EXPECT_EQ(FindResourceA(reinterpret_cast<HMODULE>(&made_up), MAKEINTRESOURCEA(101), "PNG"), nullptr);
}

// `width` and `height` are the size expected after the load, not the size asked for.
struct ResourceCase {
    const char* name;
    Variant section;
    Variant id;
    int width, height;
};

class ResourceLoads : public AlphaImageDataExchange, public ::testing::WithParamInterface<ResourceCase> {};

TEST_P(ResourceLoads, GiveThePicture) {
    loadWithGreen();
    // With keeping switched on, the empty OriginalBytes checked at the end comes from the source
    // being a resource and not from the setting being off.
    controlA().setKeepOriginalFormat(true);
    const ResourceCase& c = GetParam();
    // Each case asks for 16 x 16, but only the icon comes out so. The PNG stays 40 x 30 and the
    // bitmap 20 x 10: the asked size picks an icon entry and does not scale other pictures.
    EXPECT_TRUE(form.imgA
                    .call("LoadImage_FromResource",
                          {Variant::nothing(), c.section, c.id, Variant(std::int32_t{16}), Variant(std::int32_t{16})})
                    .toBool());
    EXPECT_EQ(controlA().HostDIB().Width(), c.width);
    EXPECT_EQ(controlA().HostDIB().Height(), c.height);
    // A resource is never kept as original bytes.
    EXPECT_TRUE(controlA().HostDIB().OriginalBytes().empty());
}

// A text section is a resource type name; a number is a picture kind, 0 for a bitmap and 1 for an
// icon. These are not the RT_ values, where RT_BITMAP is 2 and RT_GROUP_ICON is 14.
INSTANTIATE_TEST_SUITE_P(
    AlphaImage, ResourceLoads,
    ::testing::Values(ResourceCase{"CustomPngByNumber", Variant("PNG"), Variant(std::int32_t{101}), 40, 30},
                      ResourceCase{"CustomPngByText", Variant("png"), Variant("#101"), 40, 30},
                      ResourceCase{"IconOfTheAskedSize", Variant(std::int32_t{1}), Variant("SMILE"), 16, 16},
                      ResourceCase{"Bitmap", Variant(std::int32_t{0}), Variant(std::int32_t{7}), 20, 10}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AlphaImageDataExchange, MissingOrOddResourcesLeaveThePicture) {
    loadWithGreen();
    // Number 101 exists under "PNG", so the cases that use it with another section fail because of
    // the section alone. The others have a good section with a bad id, such as 1e12, which does
    // not fit in 32 bits, or name the CORRUPT entry.
    const std::vector<std::pair<Variant, Variant>> cases = {
        {Variant("PNG"), Variant(std::int32_t{999})},  {Variant("GIF"), Variant(std::int32_t{101})},
        {Variant(""), Variant(std::int32_t{101})},     {Variant(std::int32_t{5}), Variant(std::int32_t{101})},
        {Variant(std::int32_t{1}), Variant(std::int32_t{-3})}, {Variant("PNG"), Variant(1e12)},
        {Variant("CORRUPT"), Variant(std::int32_t{1})},
    };
    for (const auto& [section, id] : cases) {
        SCOPED_TRACE(section.toString() + " " + id.toString());
        EXPECT_FALSE(form.imgA.call("LoadImage_FromResource", {Variant::nothing(), section, id}).toBool());
        expectGreenKept();
    }
}

TEST_F(AlphaImageDataExchange, AResourceWindowTheStreamLoaderRefusesIsARefusal) {
    // The picture from before stays, but the answer says that nothing was loaded.
    cAlphaDIB image;
    PictureLoader loader(image);
    ASSERT_TRUE(loader.LoadPicture_Stream(pngOf(solid(10, 10, Bgra{0, 255, 0, 255}))));
    const Variant png("PNG"), id(std::int32_t{101}), noOwner = Variant::missing();
    // The last two arguments are the window's start and length within the resource. The first call
    // asks for one byte less than the smallest source accepted, the second starts 1,048,576 bytes
    // in. `image` already holds a picture, so an answer based on whether it has one would wrongly
    // be true.
    EXPECT_FALSE(loader.LoadPicture_Resource(id, png, noOwner, 0, 0, 0, PictureLoader::kSmallestSource - 1));
    EXPECT_FALSE(loader.LoadPicture_Resource(id, png, noOwner, 0, 0, 1 << 20));
    EXPECT_EQ(image.Width(), 10);
    // The same call without a window succeeds, so the refusals above were due to the window and
    // not to the id or section.
    EXPECT_TRUE(loader.LoadPicture_Resource(id, png, noOwner));
    EXPECT_EQ(image.Width(), 40);
}

TEST_F(AlphaImageDataExchange, TheResourceOwnerNamesTheLibraryTheResourcesComeFrom) {
    // The icon library the program ships, among its libraries (a folder of the test's own, while
    // the settings live elsewhere): its configuration icon is resource 1001, which the program
    // itself does not carry.
    std::error_code error;
    const fs::path program = fs::read_symlink("/proc/self/exe", error);
    fs::copy_file(program.parent_path() / "Resources.dll", folder.path() / "Resources.dll",
                  fs::copy_options::overwrite_existing, error);
    ASSERT_FALSE(error) << error.message();
    platform::App::setLibraryPath(folder.path().string());
    const fs::path settings = folder.path() / "settings";
    fs::create_directories(settings);
    ::setenv("LANTRIX_APP_PATH", settings.c_str(), 1);
    // The library path and the environment variable belong to the whole process. A destructor puts
    // them back on any way out of the test, and it runs before the fixture removes `folder`.
    struct ProgramFoldersBack {
        ~ProgramFoldersBack() {
            ::unsetenv("LANTRIX_APP_PATH");
            platform::App::setLibraryPath({});
        }
    } back;
    loadWithGreen();
    const Variant icon(std::int32_t{1}), configuration(std::int32_t{1001});
    // Only the owner differs between calls, so a different answer can only come from it.
    auto fromResource = [&](const Variant& owner) {
        return form.imgA.call("LoadImage_FromResource", {owner, icon, configuration, Variant(std::int32_t{32}),
                                                         Variant(std::int32_t{32})})
            .toBool();
    };
    const std::pair<const char*, Variant> refused[] = {{"no owner: the program itself", Variant::nothing()},
                                                       {"a library that is not there", Variant("Missing.dll")},
                                                       {"a name with a folder", Variant("../Resources.dll")},
                                                       {"an empty name", Variant("")}};
    // The refusals come first because they need the green picture still in place; the successful
    // load at the end replaces it.
    for (const auto& [why, owner] : refused) {
        SCOPED_TRACE(why);
        EXPECT_FALSE(fromResource(owner));
        expectGreenKept();
    }
    EXPECT_TRUE(fromResource(Variant("Resources.dll")));
    EXPECT_EQ(controlA().HostDIB().Width(), 32);
}

// ---- Drops relayed to the host -------------------------------------------------------------------

TEST_F(AlphaImageDataExchange, ADropIsRelayedWithItsNamesAndTheHostsCoordinates) {
    load({10, 10, 32, 32}, {200, 10, 32, 32}, true);
    // In mode 1 the control only raises the drag events and leaves loading to the host, which
    // `onEvent` plays below.
    form.imgA.let("OLEDropMode", Variant(std::int32_t{1}));
    EXPECT_EQ(form.imgA.get("OLEDropMode").toLong(), 1);
    const std::string png = file("dropped.png", pngOf(solid(6, 4, Bgra{0, 0, 255, 255})));
    // The host loads what is dropped, as the program's forms do.
    onEvent = [&](const RecordedEvent& e) {
        if (e.event != alphaimage::OLEDragDrop) return;
        auto data = e.args[0].toDispatch();
        auto* object = dynamic_cast<platform::forms::DataObject*>(data.get());
        ASSERT_NE(object, nullptr);
        ASSERT_FALSE(object->fileNames().empty());
        std::int32_t w = 0, h = 0, d = 0;
        controlA().LoadImage_FromFile(object->fileNames().front(), w, h, d);
    };
    platform::Ref<platform::forms::DataObject> data = platform::makeObject<platform::forms::DataObject>();
    data->fileNames() = {png};
    POINT at{5, 6};
    // The desktop functions take screen coordinates, so the client point (5, 6) is converted
    // first.
    ClientToScreen(controlA().hWnd(), &at);
    // As in a real drag, the pointer passes over the control before the drop. This call gives the
    // OLEDragOver expected ahead of OLEDragDrop, and its effect shows that the control accepts the
    // data.
    EXPECT_NE(platform::detail::desktopDragOver(*data, at, DROPEFFECT_COPY), DROPEFFECT_NONE);
    platform::detail::desktopDrop(*data, at, DROPEFFECT_COPY);
    std::vector<DISPID> drops;
    for (const RecordedEvent& e : events)
        if (e.event == alphaimage::OLEDragOver || e.event == alphaimage::OLEDragDrop) drops.push_back(e.event);
    // Only a minimum is required, as the number of OLEDragOver events is not part of the rule;
    // their place before the drop is.
    ASSERT_GE(drops.size(), 2u);
    EXPECT_EQ(drops.back(), alphaimage::OLEDragDrop);
    EXPECT_EQ(drops.front(), alphaimage::OLEDragOver);
    const RecordedEvent* dropEvent = nullptr;
    for (const RecordedEvent& e : events)
        if (e.event == alphaimage::OLEDragDrop) dropEvent = &e;
    ASSERT_NE(dropEvent, nullptr);
    const RecordedEvent& drop = *dropEvent;
    // The count is asserted before arguments 4 and 5, X and Y, are indexed. At 96 dpi a pixel is
    // 1440 / 96 = 15 twips, so (5, 6) must arrive as (75, 90).
    ASSERT_EQ(drop.args.size(), 6u);
    // X and Y in the form's scale (twips), from the control's pixels.
    EXPECT_FLOAT_EQ(drop.args[4].toSingle(), 5 * 15.0f);
    EXPECT_FLOAT_EQ(drop.args[5].toSingle(), 6 * 15.0f);
    EXPECT_EQ(controlA().HostDIB().Width(), 6);
    EXPECT_EQ(controlA().HostDIB().Height(), 4);
}

TEST_F(AlphaImageDataExchange, DropsThatAreNoPictureFilesLeaveThePicture) {
    loadWithGreen();
    form.imgA.let("OLEDropMode", Variant(std::int32_t{1}));
    onEvent = [&](const RecordedEvent& e) {
        if (e.event != alphaimage::OLEDragDrop) return;
        auto* object = dynamic_cast<platform::forms::DataObject*>(e.args[0].toDispatch().get());
        // An unacceptable name may already have been taken out before the event, leaving an empty
        // list. That counts as a refusal too, so the handler just returns and the picture is
        // checked after the drop.
        if (object == nullptr || object->fileNames().empty()) return;
        std::int32_t w = 0, h = 0, d = 0;
        EXPECT_FALSE(controlA().LoadImage_FromFile(object->fileNames().front(), w, h, d));
    };
    const Bytes png = pngOf(solid(6, 4, Bgra{0, 0, 255, 255}));
    // The signature and the header, then no image data.
    Bytes corrupt(png.begin(), png.begin() + 33);
    // 33 bytes are the 8-byte PNG signature plus the 25-byte IHDR chunk (length 4, type 4, data
    // 13, CRC 4). The 47 filler bytes after them form no valid chunk, so the file is recognised as
    // a PNG but fails to decode.
    corrupt.resize(80, 0xEE);
    // The last two files hold a valid PNG, so only their names can be the reason for refusing
    // them.
    const std::vector<std::string> names = {
        folder.path().string(),                  // a folder
        (folder.path() / "missing.png").string(),  // a file that is not there
        file("corrupt.png", corrupt),            // a PNG that does not read
        file("line\nbreak.png", png),            // a name with a newline
        file("\xFF\xFE.png", png),               // a name that is no UTF-8
    };
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        // Each name gets a new data object, so nothing done to the list during one drop carries
        // over to the next.
        platform::Ref<platform::forms::DataObject> data = platform::makeObject<platform::forms::DataObject>();
        data->fileNames() = {name};
        POINT at{5, 5};
        ClientToScreen(controlA().hWnd(), &at);
        platform::detail::desktopDragOver(*data, at, DROPEFFECT_COPY);
        platform::detail::desktopDrop(*data, at, DROPEFFECT_COPY);
        expectGreenKept();
    }
}

}  // namespace
}  // namespace lantrix::testing
