// File-drop blocks and file URI lists: the names go in and come out as they were, in wide and
// "ANSI" form; cut and malformed blocks give what lies wholly inside them; names from outside
// that are not plain absolute UTF-8 paths are refused.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/com/Stream.h"
#include "platform/shell/DropFiles.h"
#include "platform/text/CodePage.h"

namespace {

using platform::dropFilesBlock;
using platform::dropFilesNames;

// Building and reading are tested as a pair: what dropFilesBlock writes, dropFilesNames must read
// back unchanged and in the same order.
TEST(DropFiles, NamesGoInAndComeOutInBothForms) {
    // The second name tells the two forms apart: "í" exists in Windows-1252 and the snowman does
    // not, so only the wide form can return it whole.
    const std::vector<std::string> names = {"/tmp/a picture.png", "/home/ana/ícone ☃.ico", "/x"};
    EXPECT_EQ(dropFilesNames(dropFilesBlock(names, true)), names);
    EXPECT_TRUE(platform::dropFilesWide(dropFilesBlock(names, true)));
    // The "ANSI" form holds what Windows-1252 can; the snowman becomes "?".
    EXPECT_EQ(dropFilesNames(dropFilesBlock(names, false)),
              (std::vector<std::string>{"/tmp/a picture.png", "/home/ana/ícone ?.ico", "/x"}));
    // An empty list still makes a block, and that block reads back as no names.
    EXPECT_TRUE(dropFilesNames(dropFilesBlock({}, true)).empty());
}

TEST(DropFiles, CutAndMalformedBlocksGiveWhatLiesInside) {
    // A 20-byte header comes first and opens with the offset of the name list as a little-endian
    // DWORD. The names follow as zero-ended UTF-16 units, with one more zero unit after the last.
    const std::vector<std::uint8_t> whole = dropFilesBlock({"/one", "/two"}, true);
    struct Case {
        const char* name;
        std::vector<std::uint8_t> block;
        std::vector<std::string> names;
    };
    // Six bytes are three units: the list's closing zero, the zero after "/two" and its "o". That
    // leaves "/tw" without an end, and an unfinished name must not be reported.
    std::vector<std::uint8_t> cutInSecond(whole.begin(), whole.end() - 6);
    std::vector<std::uint8_t> offsetPastEnd = whole;
    // The two low bytes of the offset become 0xFFFF, so the list would start at 65535 or later,
    // far beyond this short block.
    offsetPastEnd[0] = 0xFF;
    offsetPastEnd[1] = 0xFF;
    std::vector<std::uint8_t> offsetInHeader = whole;
    // An offset of 4 points into the 20-byte header, whose fields must not be read as names.
    offsetInHeader[0] = 4;
    const std::vector<Case> cases = {
        {"whole", whole, {"/one", "/two"}},
        {"cut inside the second name", cutInSecond, {"/one"}},
        {"only the header", std::vector<std::uint8_t>(whole.begin(), whole.begin() + 20), {}},
        {"shorter than a header", std::vector<std::uint8_t>(whole.begin(), whole.begin() + 7), {}},
        {"name list past the end", offsetPastEnd, {}},
        {"name list inside the header", offsetInHeader, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(dropFilesNames(c.block), c.names);
        // Read name by name, as a host reads a drop, the block gives the same.
        HGLOBAL drop = GlobalAlloc(GHND, c.block.size());
        // GHND memory is movable, so its address is good only between GlobalLock and GlobalUnlock.
        std::memcpy(GlobalLock(drop), c.block.data(), c.block.size());
        GlobalUnlock(drop);
        ASSERT_EQ(DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0), c.names.size());
        // The loop goes one index past the last name on purpose: that query must return length 0
        // and so compare equal to "".
        for (UINT i = 0; i <= c.names.size(); ++i) {
            WCHAR name[64] = {};
            const UINT length = DragQueryFileW(drop, i, name, 64);
            EXPECT_EQ(platform::utf16ToUtf8(std::u16string(name, length)), i < c.names.size() ? c.names[i] : "");
        }
        DragFinish(drop);
    }
}

TEST(DropFiles, DragQueryFileCountsCopiesAndCuts) {
    HDROP drop = platform::makeDropFiles({"/tmp/first.png", "/tmp/ß.ico"});
    ASSERT_NE(drop, nullptr);
    EXPECT_EQ(DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0), 2u);
    // With no buffer the call returns the length without the terminator, in UTF-16 units: "/tmp/"
    // is 5, "ß" is 1 and ".ico" is 4, though the UTF-8 text has 11 bytes.
    EXPECT_EQ(DragQueryFileW(drop, 1, nullptr, 0), 10u);
    WCHAR wide[64] = {};
    EXPECT_EQ(DragQueryFileW(drop, 1, wide, 64), 10u);
    EXPECT_EQ(std::u16string(wide), u"/tmp/ß.ico");
    WCHAR small[5] = {};
    // The size counts the terminator, so room for 5 takes 4 characters, and the return value is
    // the number copied, not the full length of 14.
    EXPECT_EQ(DragQueryFileW(drop, 0, small, 5), 4u);
    EXPECT_EQ(std::u16string(small), u"/tmp");
    char ansi[64] = {};
    // "ß" is the single byte 0xDF in Windows-1252, so the length is 10 here too.
    EXPECT_EQ(DragQueryFileA(drop, 1, ansi, 64), 10u);
    EXPECT_EQ(std::string(ansi), "/tmp/\xDF.ico");
    EXPECT_EQ(DragQueryFileW(drop, 2, wide, 64), 0u);
    DragFinish(drop);
    EXPECT_EQ(DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0), 0u) << "a freed block holds nothing";
}

TEST(DropFiles, UriListsOfLocalFiles) {
    struct Case {
        const char* name;
        std::string list;
        std::vector<std::string> names;
    };
    const std::vector<Case> cases = {
        {"plain", "file:///tmp/a.png\r\n", {"/tmp/a.png"}},
        {"several, LF ended, a comment", "# from a file manager\nfile:///a\nfile:///b c\n", {"/a", "/b c"}},
        {"percent-encoded UTF-8 and spaces", "file:///tmp/%C3%ADcone%20x.ico", {"/tmp/ícone x.ico"}},
        {"localhost", "file://localhost/etc/x.png\r\n", {"/etc/x.png"}},
        {"another host", "file://server/share/x.png\r\n", {}},
        {"another scheme", "http://example.com/x.png\r\nsmb://s/x\r\n", {}},
        {"a newline inside a name", "file:///tmp/a%0Ab.png\r\n", {}},
        {"a name that is no UTF-8", "file:///tmp/%FF%FE.png\r\nfile:///tmp/ok.png", {"/tmp/ok.png"}},
        {"a cut escape", "file:///tmp/a%4", {}},
        {"relative", "file://relative.png", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(platform::fileNamesFromUriList(c.list), c.names);
    }
    // Unescaped, "#" and "?" would start a fragment or a query and cut the name short, so they
    // must be written as %23 and %3F to survive the round trip.
    const std::vector<std::string> names = {"/tmp/ícone x.ico", "/a/b#c?.png"};
    EXPECT_EQ(platform::uriListFromFileNames(names), "file:///tmp/%C3%ADcone%20x.ico\r\nfile:///a/b%23c%3F.png\r\n");
    EXPECT_EQ(platform::fileNamesFromUriList(platform::uriListFromFileNames(names)), names);
}

}  // namespace
