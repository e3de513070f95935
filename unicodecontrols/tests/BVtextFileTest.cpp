// LoadFile and SaveFile of the text box with real files in a temporary folder: every encoding
// round-trips with its BOM, the marks are found, refusals leave the text and the old file alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "TextBoxFixture.h"
#include "platform/runtime/AtomicFile.h"
#include "platform/runtime/tests/TempFolder.h"
#include "platform/text/CodePage.h"
#include "platform/text/MultiByte.h"
#include "unicodecontrols/TessaryTypeLibrary.h"
#include "unicodecontrols/BVtextFile.h"

namespace tessary::testing {
namespace {

namespace fs = std::filesystem;

// Loads the form in the constructor, so each test starts with a live text box and an empty folder
// of its own. The helpers read and write files without the box, so what it saves is checked byte
// by byte, independently of its own loading.
class TextFileTest : public TextBoxTest {
protected:
    TextFileTest() { load(); }

    std::u16string pathOf(const std::string& name) const { return platform::utf8ToUtf16((folder / name).string()); }
    void write(const std::string& name, std::string_view bytes) const {
        // Binary mode keeps line ends and marks as given. The stream is a temporary, so the file
        // is flushed and closed at the end of the statement, before a test loads it.
        std::ofstream(folder / name, std::ios::binary) << bytes;
    }
    std::string read(const std::string& name) const {
        std::ifstream in(folder / name, std::ios::binary);
        // A file that cannot be opened also reads as an empty string, so a test that cares about
        // existence has to ask the file system.
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // Must stay above folder, which is initialised from it. It also owns the directory on disk.
    const platform::testing::TempFolder scratch{"tessary-files"};
    const fs::path folder = scratch.path();
};

// Characters from every plane the encodings must carry.
const std::u16string kSample = u"Lantrix \u00E9t\u00E9 \u0416\u4E2D\r\n\U0001F600 end";

TEST_F(TextFileTest, EveryMarkedEncodingRoundTrips) {
    for (const std::int32_t bom : {BomUtf16LittleEndian, BomUtf16BigEndian, BomUtf32LittleEndian, BomUtf32BigEndian,
                                   BomUtf7, BomUtf8, BomNone_Utf8}) {
        box().setText(kSample);
        ASSERT_TRUE(box().SaveFile(pathOf("round.txt"), bom)) << bom;
        EXPECT_EQ(box().BOM(), bom);
        // Text and BOM are cleared between saving and loading, so the checks below cannot pass on
        // values left from before.
        box().setText(u"");
        box().setBOM(0);
        ASSERT_TRUE(box().LoadFile(pathOf("round.txt"))) << bom;
        EXPECT_EQ(box().Text(), kSample) << bom;
        EXPECT_EQ(box().BOM(), bom) << bom;
    }
}

// Every code page the library names in BVtextFileCodepage saves and loads the box's text: ASCII
// and the letters of the page's own script, in the page's own bytes.
TEST_F(TextFileTest, EveryNamedCodePageSavesAndLoads) {
    const platform::TypeInfo* pages = typeLibrary().find("BVtextFileCodepage");
    ASSERT_NE(pages, nullptr);
    ASSERT_EQ(pages->vars().size(), 45u);
    // Letters of many scripts; each page keeps those it has.
    const std::u16string letters = u"\u00E9\u00FC\u0159\u011F\u0416\u03B1\u0627\u05E9\u0E01\u4E2D\u3042\uD55C";
    for (const platform::VarDesc& page : pages->vars()) {
        SCOPED_TRACE(page.name);
        // The value 0 stands for the system's ANSI code page. It is resolved here for the test's
        // own conversions, while the box is given the 0 itself.
        const UINT codePage = page.value == 0 ? GetACP() : static_cast<UINT>(page.value);
        ASSERT_TRUE(IsValidCodePage(codePage));
        std::u16string text = u"Line 1: ABC xyz 0123 ";
        for (const char16_t letter : letters) {
            BOOL replaced = FALSE;
            char bytes[8];
            // Converts one letter at a time. It is kept if the page can encode it without falling
            // back to the question mark, so the text saved below holds no letter that is lost for
            // want of a character.
            if (WideCharToMultiByte(codePage, 0, &letter, 1, bytes, sizeof bytes, "?", &replaced) > 0 && !replaced)
                text += letter;
        }
        // The fixed ASCII start is 21 characters long, so a greater length proves that at least
        // one letter was kept. Without one, the check for bytes from 0x80 up would have nothing to
        // find.
        ASSERT_GT(text.size(), 21u) << "the page keeps none of the letters";
        box().setFileCodepage(page.value);
        box().setText(text);
        ASSERT_TRUE(box().SaveFile(pathOf("page.txt"), BomNone_Ansi));
        const std::string saved = read("page.txt");
        EXPECT_EQ(saved.substr(0, 21), "Line 1: ABC xyz 0123 ");
        EXPECT_TRUE(std::any_of(saved.begin(), saved.end(), [](char b) { return static_cast<unsigned char>(b) >= 0x80; }))
            << "the letters are in the page's own bytes";
        box().setText(u"");
        // Autodetection is off because the bytes have no mark and are to be read in the page under
        // test, whatever they might look like as UTF-8.
        ASSERT_TRUE(box().LoadFile(pathOf("page.txt"), NoAutodetect));
        EXPECT_EQ(box().Text(), text);
    }
}

TEST_F(TextFileTest, AnsiRoundTripsInTheChosenCodePage) {
    box().setFileCodepage(1251);
    box().setText(u"\u041F\u0440\u0438\u0432\u0435\u0442");
    ASSERT_TRUE(box().SaveFile(pathOf("cyr.txt"), BomNone_Ansi));
    EXPECT_EQ(read("cyr.txt"), "\xCF\xF0\xE8\xE2\xE5\xF2");
    box().setText(u"");
    ASSERT_TRUE(box().LoadFile(pathOf("cyr.txt"), NoAutodetect));
    EXPECT_EQ(box().Text(), u"\u041F\u0440\u0438\u0432\u0435\u0442");
    EXPECT_EQ(box().BOM(), BomNone_Ansi);
}

TEST_F(TextFileTest, LoadingFindsMarksAndAutodetectsUtf8) {
    // The literal is split because c, a and f are hexadecimal digits and would otherwise be read
    // as part of the \xBF escape.
    write("bom8.txt", "\xEF\xBB\xBF" "caf\xC3\xA9");
    ASSERT_TRUE(box().LoadFile(pathOf("bom8.txt")));
    EXPECT_EQ(box().Text(), u"caf\u00E9");
    EXPECT_EQ(box().BOM(), BomUtf8);

    write("plain8.txt", "caf\xC3\xA9");
    ASSERT_TRUE(box().LoadFile(pathOf("plain8.txt")));
    EXPECT_EQ(box().BOM(), BomNone_Utf8);
    // The same file, read without detection, turns C3 and A9 into two ANSI characters, and BOM
    // reports the encoding that was used.
    ASSERT_TRUE(box().LoadFile(pathOf("plain8.txt"), NoAutodetect));
    EXPECT_EQ(box().Text(), u"caf\u00C3\u00A9");
    EXPECT_EQ(box().BOM(), BomNone_Ansi);
}

TEST_F(TextFileTest, EmptyAndMissingFiles) {
    box().setText(u"before");
    // A value other than the default, so the end of the test can show that loading an empty file
    // does not set BOM. The refused loads before that must leave the old text in place.
    box().setBOM(BomUtf8);
    EXPECT_FALSE(box().LoadFile(pathOf("missing.txt")));
    EXPECT_FALSE(box().LoadFile(u""));
    EXPECT_FALSE(box().LoadFile(platform::utf8ToUtf16(folder.string()))) << "a folder is no file";
    EXPECT_EQ(box().Text(), u"before");
    write("empty.txt", "");
    ASSERT_TRUE(box().LoadFile(pathOf("empty.txt")));
    EXPECT_EQ(box().Text(), u"");
    EXPECT_EQ(box().BOM(), BomUtf8) << "an empty file leaves BOM alone";
}

TEST_F(TextFileTest, FilesAboveTheLimitAreRefused) {
    // The limit is set through a free function and so is not tied to this box. It is put back
    // before the last load, which also shows that the 9-byte file was refused for its size alone.
    const std::uint64_t previous = loadFileLimit();
    setLoadFileLimit(8);
    write("big.txt", "123456789");
    box().setText(u"kept");
    EXPECT_FALSE(box().LoadFile(pathOf("big.txt")));
    EXPECT_EQ(box().Text(), u"kept");
    setLoadFileLimit(previous);
    EXPECT_TRUE(box().LoadFile(pathOf("big.txt")));
}

TEST_F(TextFileTest, AMissingConverterLeavesTheTextAlone) {
    // No converter exists for this number. Loading must find that out before it replaces the text,
    // and saving before it creates a file.
    box().setFileCodepage(59999);
    write("ansi.txt", "abc");
    box().setText(u"kept");
    EXPECT_FALSE(box().LoadFile(pathOf("ansi.txt")));
    EXPECT_EQ(box().Text(), u"kept");
    EXPECT_FALSE(box().SaveFile(pathOf("ansi-out.txt"), BomNone_Ansi));
    EXPECT_FALSE(fs::exists(folder / "ansi-out.txt"));
}

// Each refusal has its own cause: no text, no path, overwriting not allowed, an unknown encoding.
// The old file and BOM are checked after the last one, so a trace left by any of them is caught.
TEST_F(TextFileTest, SaveRefusalsTouchNoFile) {
    write("old.txt", "old content");
    box().setText(u"");
    EXPECT_FALSE(box().SaveFile(pathOf("old.txt"))) << "nothing to save";
    box().setText(u"new");
    EXPECT_FALSE(box().SaveFile(u""));
    EXPECT_FALSE(box().SaveFile(pathOf("old.txt"), BomNone_Utf8, false)) << "the file exists";
    EXPECT_FALSE(box().SaveFile(pathOf("old.txt"), 4242)) << "an unknown encoding";
    EXPECT_EQ(read("old.txt"), "old content");
    EXPECT_EQ(box().BOM(), BomNone_Ansi);

    ASSERT_TRUE(box().SaveFile(pathOf("fresh.txt"), BomUtf8, false));
    EXPECT_EQ(read("fresh.txt"), "\xEF\xBB\xBF" "new");
}

TEST_F(TextFileTest, AReadOnlyFileIsRefusedAndStaysReadOnly) {
    write("locked.txt", "old content");
    fs::permissions(folder / "locked.txt", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    box().setText(u"new");
    // Tried with and without permission to overwrite, since that argument must not get round the
    // read-only state. The permissions are compared too: a save that put a new file in place of
    // the old would lose them.
    for (const bool overwrite : {true, false}) {
        SCOPED_TRACE(overwrite);
        EXPECT_FALSE(box().SaveFile(pathOf("locked.txt"), BomUtf8, overwrite));
        EXPECT_EQ(read("locked.txt"), "old content");
        EXPECT_EQ(fs::status(folder / "locked.txt").permissions() & fs::perms::all,
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    }
    EXPECT_EQ(box().BOM(), BomNone_Ansi) << "a refused save changes no BOM";
    // Writable again, it is saved.
    fs::permissions(folder / "locked.txt", fs::perms::owner_write, fs::perm_options::add);
    EXPECT_TRUE(box().SaveFile(pathOf("locked.txt")));
    EXPECT_EQ(read("locked.txt"), "new");
}

TEST_F(TextFileTest, NotOverwritingMakesANewFileOrNothing) {
    box().setText(u"new");
    // A file of that name that appears while the text is written is kept: the save answers False.
    platform::failNextFileReplace(platform::FileReplaceFault::TargetAppears);
    // The fault is used up by one save and so is armed again for the next. It puts a file at the
    // target after the save has begun, which a check for existence made beforehand would miss.
    EXPECT_FALSE(box().SaveFile(pathOf("raced.txt"), BomNone_Utf8, false));
    EXPECT_EQ(read("raced.txt"), "made by another program");
    // Overwriting replaces such a file.
    platform::failNextFileReplace(platform::FileReplaceFault::TargetAppears);
    EXPECT_TRUE(box().SaveFile(pathOf("raced-too.txt"), BomNone_Utf8, true));
    EXPECT_EQ(read("raced-too.txt"), "new");
    // A symbolic link is a file that exists, even when it points nowhere.
    fs::create_symlink(folder / "nowhere.txt", folder / "link.txt");
    EXPECT_FALSE(box().SaveFile(pathOf("link.txt"), BomNone_Utf8, false));
    EXPECT_FALSE(fs::exists(folder / "nowhere.txt"));
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder)) ++files;
    // The three entries are raced.txt, raced-too.txt and the link itself. A leftover temporary
    // file would make a fourth.
    EXPECT_EQ(files, 3u) << "no temporary file is left behind";
}

TEST_F(TextFileTest, AFailedSaveKeepsTheOldFile) {
    write("old.txt", "old content");
    box().setText(u"new content");
    // The two faults strike at different points, during the writing and at the final rename. In
    // both cases the old content must survive and the temporary file must be gone.
    for (const auto fault : {platform::FileReplaceFault::PartialWrite, platform::FileReplaceFault::Rename}) {
        platform::failNextFileReplace(fault);
        EXPECT_FALSE(box().SaveFile(pathOf("old.txt")));
        EXPECT_EQ(read("old.txt"), "old content");
    }
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder)) ++files;
    EXPECT_EQ(files, 1u) << "no temporary file is left behind";
    EXPECT_TRUE(box().SaveFile(pathOf("old.txt")));
    EXPECT_EQ(read("old.txt"), "new content");
}

TEST_F(TextFileTest, TheHostCallsThemByDispatchId) {
    platform::IDispatch& object = form.txtFirst.object();
    box().setText(u"\u00E9");
    const Variant name = Variant((folder / "host.txt").string());
    EXPECT_TRUE(platform::callMethod(object, textid::SaveFile, {name, Variant(std::int32_t{BomUtf16BigEndian})}).toBool());
    // The length 4 is given because the expected bytes, FE FF 00 E9, hold a zero at which a plain
    // literal would end.
    EXPECT_EQ(read("host.txt"), std::string("\xFE\xFF\x00\xE9", 4));
    box().setText(u"");
    EXPECT_TRUE(platform::callMethod(object, textid::LoadFile, {name}).toBool());
    EXPECT_EQ(box().Text(), u"\u00E9");
}

}  // namespace
}  // namespace tessary::testing
