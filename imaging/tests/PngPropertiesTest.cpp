// The PNG writer's properties: keyword and text rules, the property store, and the tEXt, zTXt
// and tIME chunks they become (checked with zlib and pngcheck).
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "imaging/cAlphaDIB.h"
#include "imaging/cPNGwriter.h"
#include "imaging/tests/PngWriterTestSupport.h"
#include "platform/runtime/OleDate.h"

namespace lantrix {
namespace {

using namespace lantrix::test;

// Writes a 2 x 1 opaque image with the writer's properties and splits the result into chunks.
// Given a string, it also stores the bytes in a temporary folder and puts pngcheck's complaint
// there, empty if there is none. Output that cannot be split makes value() throw, which fails the
// calling test.
std::vector<PngChunk> WrittenChunks(cPNGwriter& writer, std::string* pngcheck = nullptr) {
    cAlphaDIB image;
    testing::Fill(image, {{{1, 1, 1, 255}, {2, 2, 2, 255}}});
    image.Alpha(false);
    Bytes out;
    EXPECT_TRUE(writer.WritePNG(image, "", out));
    if (pngcheck) {
        TempFolder folder;
        WriteBytes(folder.file("p.png"), out);
        *pngcheck = PngcheckComplaint(folder.file("p.png"));
    }
    return ChunksOf(out).value();
}

// Returns the raw data of the tEXt chunks in file order: keyword, a zero byte, text. The expected
// strings are therefore built with an explicit length, as a plain literal would end at the zero.
// Compressed zTXt chunks are left out.
std::vector<std::string> TextChunks(const std::vector<PngChunk>& chunks) {
    std::vector<std::string> texts;
    for (const PngChunk& c : chunks)
        if (c.type == "tEXt") texts.emplace_back(c.data.begin(), c.data.end());
    return texts;
}

struct KeywordCase {
    const char* name;
    std::string keyword;
    std::int32_t kind;
    std::string normalised;
};

class PngKeywordTest : public ::testing::TestWithParam<KeywordCase> {};

// ValidateKeyword rewrites its argument in place and returns the property's code for a standard
// keyword, or one of two values for custom and refused ones. A refused keyword is left empty.
TEST_P(PngKeywordTest, NormalisesAndClassifies) {
    std::string keyword = GetParam().keyword;
    EXPECT_EQ(cPNGwriter::ValidateKeyword(keyword), GetParam().kind);
    EXPECT_EQ(keyword, GetParam().normalised);
}

// Standard keywords are recognised whatever their case, but the spelling given is kept. In the cut
// case 78 letters, two spaces and "zz" make 82 characters; the cut leaves one space at the end,
// and trimming then gives 78. Trimming first would have left that space in place.
INSTANTIATE_TEST_SUITE_P(
    Cases, PngKeywordTest,
    ::testing::Values(KeywordCase{"StandardInSmallLetters", "  title ", PngProperty::Title, "title"},
                      KeywordCase{"CreationTimeWithDoubleSpace", "creation  time", PngProperty::CreationTime,
                                  "creation time"},
                      KeywordCase{"CustomSpacesJoined", " My   Key ", cPNGwriter::kCustomKeyword, "My Key"},
                      KeywordCase{"CutTo79BeforeTrimming", std::string(78, 'k') + "  zz", cPNGwriter::kCustomKeyword,
                                  std::string(78, 'k')},
                      KeywordCase{"NoBreakSpaceBecomesSpace", "a\u00A0b", cPNGwriter::kCustomKeyword, "a b"},
                      KeywordCase{"Latin1Kept", "caf\u00E9", cPNGwriter::kCustomKeyword, "caf\u00E9"},
                      KeywordCase{"TabRefused", "a\tb", cPNGwriter::kRefusedKeyword, ""},
                      KeywordCase{"EuroSignIsCode128Refused", "\u20AC", cPNGwriter::kRefusedKeyword, ""},
                      KeywordCase{"EmptyRefused", "", cPNGwriter::kRefusedKeyword, ""},
                      KeywordCase{"SpacesAloneRefused", "   ", cPNGwriter::kRefusedKeyword, ""}),
    [](const ::testing::TestParamInfo<KeywordCase>& info) { return std::string(info.param.name); });

// Tabs stay, and both CR LF and a lone CR become LF. One other control character empties the whole
// text, whereas a text that is too long is cut to 32700 characters and kept.
TEST(PngPropertiesTest, TextRules) {
    EXPECT_EQ(cPNGwriter::ValidateText("a\tb\nc\r\nd\re"), "a\tb\nc\nd\ne");
    EXPECT_EQ(cPNGwriter::ValidateText("bell\x07"), "");
    EXPECT_EQ(cPNGwriter::ValidateText(std::string(40000, 'x')).size(), 32700u);
}

TEST(PngPropertiesTest, StandardKeywordGivenAsCustomSetsTheStandardProperty) {
    cPNGwriter writer;
    EXPECT_TRUE(writer.SetProperty(PngProperty::CustomKeyword, "The title", " title "));
    EXPECT_EQ(writer.GetProperty(PngProperty::Title).toString(), "The title");
    // The chunk carries the standard spelling "Title", not the "title" that was passed in. Its
    // length is 5 + 1 + 9 = 15.
    EXPECT_EQ(TextChunks(WrittenChunks(writer)), (std::vector<std::string>{std::string("Title\0The title", 15)}));
    // Bit 1024 stays clear, so the custom path does not find it.
    EXPECT_EQ(writer.GetProperty(PngProperty::CustomKeyword, "title").toString(), "");
}

// Setting and reading a custom keyword ignore case and doubled spaces, so the second call replaces
// both the value and the spelling of the first. Removal wants the stored spelling exactly.
TEST(PngPropertiesTest, CustomKeywordReplacedIgnoringCaseAndRemovedExactly) {
    cPNGwriter writer;
    EXPECT_TRUE(writer.SetProperty(PngProperty::CustomKeyword, "one", "Camera Model"));
    EXPECT_TRUE(writer.SetProperty(PngProperty::CustomKeyword, "two", "camera  MODEL"));
    EXPECT_EQ(writer.GetProperty(PngProperty::CustomKeyword, "CAMERA MODEL").toString(), "two");
    EXPECT_EQ(TextChunks(WrittenChunks(writer)), (std::vector<std::string>{std::string("camera MODEL\0two", 16)}));
    EXPECT_FALSE(writer.RemoveProperty(PngProperty::CustomKeyword, "Camera Model"));
    EXPECT_TRUE(writer.RemoveProperty(PngProperty::CustomKeyword, "camera MODEL"));
    EXPECT_FALSE(writer.RemoveProperty(PngProperty::CustomKeyword, "camera MODEL"));  // bit 1024 cleared
}

// SetProperty reports success for a text that ValidateText has emptied. The property counts as
// set, so a chunk with the keyword, its zero byte and no text is written, and pngcheck accepts it.
TEST(PngPropertiesTest, RefusedTextIsStoredEmptyAndStillWritten) {
    cPNGwriter writer;
    EXPECT_TRUE(writer.SetProperty(PngProperty::Comment, "ring\x07"));
    EXPECT_EQ(writer.GetProperty(PngProperty::Comment).toString(), "");
    std::string complaint;
    EXPECT_EQ(TextChunks(WrittenChunks(writer, &complaint)), (std::vector<std::string>{std::string("Comment\0", 8)}));
    EXPECT_EQ(complaint, "");
}

TEST(PngPropertiesTest, ValuesAndDefaults) {
    cPNGwriter writer;
    EXPECT_EQ(writer.GetProperty(PngProperty::ModificationTime).toDate(), 0.0);
    EXPECT_EQ(writer.GetProperty(PngProperty::BackgroundColor).toLong(), -1);
    EXPECT_EQ(writer.GetProperty(PngProperty::FilterMethod).toLong(), 0);
    EXPECT_FALSE(writer.SetProperty(PngProperty::ModificationTime, "not a date"));
    EXPECT_FALSE(writer.SetProperty(PngProperty::BackgroundColor, "blue"));
    EXPECT_FALSE(writer.SetProperty(PngProperty::Title, platform::Variant::null()));
    // The value -1 is accepted and cut to its low 24 bits, which gives white. Read back it is
    // 0xFFFFFF, so a result of -1 can still mean that no background is set.
    EXPECT_TRUE(writer.SetProperty(PngProperty::BackgroundColor, std::int32_t{-1}));
    EXPECT_EQ(writer.GetProperty(PngProperty::BackgroundColor).toLong(), 0xFFFFFF);
    EXPECT_TRUE(writer.RemoveProperty(PngProperty::BackgroundColor));
    EXPECT_EQ(writer.GetProperty(PngProperty::BackgroundColor).toLong(), -1);
    EXPECT_FALSE(writer.RemoveProperty(PngProperty::Author));
    // Codes that name no single property are refused by all three calls: 0 has no bit set, 3 and
    // 1536 have two each, and 16384 is one bit without a property.
    for (std::int32_t code : {0, 3, 1536, 16384}) {
        EXPECT_FALSE(writer.SetProperty(code, "x")) << code;
        EXPECT_FALSE(writer.RemoveProperty(code)) << code;
        EXPECT_TRUE(writer.GetProperty(code).isEmpty()) << code;
    }
}

// The order in the file does not follow the order of the calls: Author is set first but written
// after Title. Those two come before the pixel data, the comment and the custom text after it.
// bKGD has to precede IDAT by the PNG standard.
TEST(PngPropertiesTest, ChunkOrderWithEveryKind) {
    cPNGwriter writer;
    EXPECT_TRUE(writer.SetProperty(PngProperty::Author, "me"));
    EXPECT_TRUE(writer.SetProperty(PngProperty::Title, "pic"));
    EXPECT_TRUE(writer.SetProperty(PngProperty::Comment, "note"));
    EXPECT_TRUE(writer.SetProperty(PngProperty::CustomKeyword, "v", "Extra"));
    EXPECT_TRUE(writer.SetProperty(PngProperty::ModificationTime, platform::Variant::date(platform::DateSerial(2024, 5, 6))));
    EXPECT_TRUE(writer.SetProperty(PngProperty::BackgroundColor, std::int32_t{0x010101}));
    std::string complaint;
    const auto chunks = WrittenChunks(writer, &complaint);
    EXPECT_EQ(complaint, "");
    EXPECT_EQ(TypesOf(chunks), (std::vector<std::string>{"IHDR", "tEXt", "tEXt", "bKGD", "IDAT", "tIME", "tEXt",
                                                          "tEXt", "IEND"}));
    EXPECT_EQ(TextChunks(chunks), (std::vector<std::string>{std::string("Title\0pic", 9), std::string("Author\0me", 9),
                                                            std::string("Comment\0note", 12),
                                                            std::string("Extra\0v", 7)}));
}

// 1024 characters are still written plain and 1025 are compressed. Each text is judged by itself,
// so the short one after the long one is a tEXt chunk again, and the custom texts keep the order
// in which they were set.
TEST(PngPropertiesTest, LongCustomTextsAreCompressedOneByOne) {
    cPNGwriter writer;
    EXPECT_TRUE(writer.SetProperty(PngProperty::CustomKeyword, std::string(1024, 'a'), "Exact"));
    EXPECT_TRUE(writer.SetProperty(PngProperty::CustomKeyword, std::string(1025, 'b'), "Longer"));
    EXPECT_TRUE(writer.SetProperty(PngProperty::CustomKeyword, "short", "After"));
    std::string complaint;
    const auto chunks = WrittenChunks(writer, &complaint);
    EXPECT_EQ(complaint, "");
    EXPECT_EQ(TypesOf(chunks), (std::vector<std::string>{"IHDR", "IDAT", "tEXt", "zTXt", "tEXt", "IEND"}));
    const Bytes ztxt = DataOf(chunks, "zTXt").value();
    // A zTXt chunk holds the keyword, a zero byte and a method byte, 0 for deflate; the zlib
    // stream starts after these 8 bytes.
    ASSERT_EQ(std::string(ztxt.begin(), ztxt.begin() + 8), std::string("Longer\0\0", 8));
    EXPECT_EQ(Inflated(Bytes(ztxt.begin() + 8, ztxt.end())), Bytes(1025, 'b'));
}

TEST(PngPropertiesTest, ModificationTimeIsWrittenInUtc) {
    const char* oldZone = std::getenv("TZ");
    // The value is copied because setenv may invalidate the pointer that getenv returned.
    const std::string saved = oldZone ? oldZone : "";
    setenv("TZ", "EET-2", 1);  // two hours east of Greenwich, no summer time
    tzset();
    cPNGwriter writer;
    const platform::OleDate local = platform::DateSerial(2024, 1, 1) + platform::TimeSerial(1, 30, 15);
    EXPECT_TRUE(writer.SetProperty(PngProperty::ModificationTime, platform::Variant::date(local)));
    EXPECT_EQ(writer.GetProperty(PngProperty::ModificationTime).toDate(), local);
    const auto chunks = WrittenChunks(writer);
    // The zone is restored before the last check, for the tests that run later in this process. A
    // variable that was not set before is removed again, not left empty.
    if (oldZone) setenv("TZ", saved.c_str(), 1); else unsetenv("TZ");
    tzset();
    // 01:30:15 on 1 January 2024, two hours east, is 23:30:15 UTC on 31 December 2023, so the day,
    // month and year all change. The year is stored high byte first: 0x07E7 is 2023.
    EXPECT_EQ(DataOf(chunks, "tIME"), (Bytes{0x07, 0xE7, 12, 31, 23, 30, 15}));
}

// An image without PNG properties answers with the same defaults as a new writer. PngPropertySet
// without a value removes the property and returns false if there was none to remove.
TEST(PngPropertiesTest, ImageObjectForwardsAndForgets) {
    cAlphaDIB image;
    EXPECT_EQ(image.PngPropertyGet(PngProperty::BackgroundColor).toLong(), -1);
    EXPECT_EQ(image.PngPropertyGet(PngProperty::ModificationTime).toDate(), 0.0);
    EXPECT_EQ(image.PngPropertyGet(PngProperty::Title).toString(), "");
    EXPECT_FALSE(image.PngPropertySet(PngProperty::CreationTime));
    EXPECT_TRUE(image.PngPropertySet(PngProperty::Title, "T"));
    EXPECT_TRUE(image.PngPropertySet(PngProperty::Author, "A"));
    EXPECT_TRUE(image.PngPropertySet(PngProperty::CustomKeyword, "C", "Mine"));
    EXPECT_EQ(image.PngPropertyGet(PngProperty::Title).toString(), "T");
    EXPECT_EQ(image.PngPropertyGet(PngProperty::Author).toString(), "A");
    EXPECT_EQ(image.PngPropertyGet(PngProperty::CustomKeyword, "mine").toString(), "C");
    EXPECT_TRUE(image.PngPropertySet(PngProperty::Title));  // removed
    EXPECT_EQ(image.PngPropertyGet(PngProperty::Title).toString(), "");
    // The code -1 drops all properties at once, Author and the custom one included, and
    // PngProperties is null afterwards.
    EXPECT_TRUE(image.PngPropertySet(-1));
    EXPECT_EQ(image.PngProperties(), nullptr);
}

}  // namespace
}  // namespace lantrix
