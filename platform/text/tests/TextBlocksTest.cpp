/*
 * Checks the block marking against a plain byte-by-byte reading, at each compare width the
 * processor offers. One test uses random texts full of awkward bytes, the other puts a single NUL
 * at chosen places. The width is process-wide state, so it is put back after each run through the
 * widths.
 */
#include "platform/text/TextBlocks.h"

#include <gtest/gtest.h>

#include <random>
#include <utility>
#include <string>
#include <vector>

namespace platform {
namespace {

// The marks of each block of `blocks` from `data`, and whether they hold a NUL.
std::pair<std::vector<TextBlockMarks>, bool> marksOf(const char* data, std::size_t blocks) {
    std::vector<TextBlockMarks> marks;
    // The marking takes and returns its step by value; capturing the vector by reference makes
    // every copy append to the same one.
    const auto keep = [&marks](const TextBlockMarks& m) { marks.push_back(m); };
    const bool nul = markTextBlocks(data, blocks, keep).nul;
    return {marks, nul};
}

// Runs `check` once with each width of compares this processor has, the widest last.
template <class Check>
void atEveryWidth(Check check) {
    // A destructor restores the widest compares even if the check throws, so later tests are not
    // left narrowed.
    struct Restored {
        ~Restored() { narrowTextBlocksTo(0); }
    } restore;
    for (const int width : {8, 16, 32, 64}) {
        narrowTextBlocksTo(width);
        // A width the processor lacks falls back to a narrower one, which has had its turn
        // already: asking for 64 with only AVX2 gives 32.
        if (textBlockWidth() != width) continue;
        SCOPED_TRACE("compares of " + std::to_string(width) + " bytes");
        check();
    }
}

TEST(TextBlocks, EveryCrLfAndHighByteIsMarkedAtItsPlace) {
    std::mt19937 random(61);
    // The length is explicit because the text holds a NUL. 0x7F and 0x80 lie on either side of the
    // high-bit limit, 0x0E is one above CR, and 0x8D is CR with its high bit set.
    const std::string alphabet("a\r\n\0\x7F\x80\xC3\xFF\x0E\x8D", 10);
    atEveryWidth([&] {
        for (int round = 0; round < 300; ++round) {
            const std::size_t blocks = 1 + random() % 5;
            // One byte more before and after, so the blocks start anywhere and nothing is read past them.
            std::string text(blocks * kTextBlockBytes + 2, 'x');
            for (char& c : text) c = alphabet[random() % alphabet.size()];
            const char* data = text.data() + 1;
            const auto [marks, nul] = marksOf(data, blocks);
            ASSERT_EQ(marks.size(), blocks);
            bool anyNul = false;
            for (std::size_t i = 0; i < blocks * kTextBlockBytes; ++i) {
                const auto b = static_cast<unsigned char>(data[i]);
                const TextBlockMarks& m = marks[i / kTextBlockBytes];
                // Byte 70, for example, is bit 6 of block 1. The one must be 64 bits wide, since
                // the shift goes up to 63.
                const std::uint64_t bit = std::uint64_t{1} << (i % kTextBlockBytes);
                ASSERT_EQ((m.cr & bit) != 0, b == '\r') << i;
                ASSERT_EQ((m.lf & bit) != 0, b == '\n') << i;
                ASSERT_EQ((m.high & bit) != 0, b >= 0x80) << i;
                anyNul = anyNul || b == 0;
            }
            ASSERT_EQ(nul, anyNul);
        }
    });
}

TEST(TextBlocks, ANulIsFoundInAnyBlockOfARun) {
    atEveryWidth([] {
        const std::string text(4 * kTextBlockBytes, '\xE1');
        EXPECT_FALSE(marksOf(text.data(), 4).second);
        // Both ends of the first block, the start of the second, and the middle and end of the
        // last.
        for (const std::size_t at : {std::size_t{0}, std::size_t{63}, std::size_t{64}, std::size_t{200}, std::size_t{255}}) {
            std::string withNul = text;
            withNul[at] = '\0';
            const auto [marks, nul] = marksOf(withNul.data(), 4);
            EXPECT_TRUE(nul) << at;
            // All other bytes are 0xE1, so only the NUL's bit is clear.
            EXPECT_EQ(marks[at / kTextBlockBytes].high, ~(std::uint64_t{1} << (at % kTextBlockBytes))) << at;
        }
        // With no blocks the marking returns before it reads the pointer or calls the step, so
        // null is allowed here.
        const auto [none, nulInNone] = marksOf(nullptr, 0);
        EXPECT_TRUE(none.empty());
        EXPECT_FALSE(nulInNone);
    });
}

}  // namespace
}  // namespace platform
