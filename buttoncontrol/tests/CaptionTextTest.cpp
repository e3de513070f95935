// The caption's font description and access key.
#include <gtest/gtest.h>

#include <cstring>

#include "buttoncontrol/CaptionText.h"

namespace plexor {
namespace {

TEST(CaptionText, TheAccessKeyIsTheCharacterAfterTheFirstSingleAmpersand) {
    // A doubled ampersand stands for a literal one and is skipped as a pair. In "&&&Go" the first
    // two form such a pair and the third marks G. A trailing ampersand has nothing to mark, and
    // "Ü" must come back whole although it takes two bytes in UTF-8.
    const std::pair<const char*, const char*> cases[] = {
        {"&Save", "S"}, {"Save && Exit", ""}, {"&&&Go", "G"}, {"Go&", ""}, {"A&&B", ""}, {"No key", ""}, {"&Über", "Ü"}};
    for (const auto& [caption, key] : cases) EXPECT_EQ(accessKeyOf(caption), key) << caption;
}

TEST(CaptionText, TheFontDescriptionRoundsToWholePointsAndCutsTheFaceName) {
    platform::FontDescription arial;
    arial.name = "Arial";
    auto font = platform::newStdFont(arial);
    LOGFONTA description = mFont_GetLogFont(*font, 96);
    EXPECT_EQ(description.lfHeight, -11);
    EXPECT_STREQ(description.lfFaceName, "Arial");
    EXPECT_EQ(description.lfWeight, 400);

    // At 96 dpi, 10 points are 10 * 96 / 72 = 13.33 pixels, hence -13.
    font->setSize(10.5);  // 10 points, halves to even
    font->setBold(true);
    font->setName("A face name that is far longer than the field holds");
    description = mFont_GetLogFont(*font, 96);
    EXPECT_EQ(description.lfHeight, -13);
    EXPECT_EQ(description.lfWeight, 700);
    EXPECT_EQ(std::strlen(description.lfFaceName), 31u);  // cut and terminated
}

}  // namespace
}  // namespace plexor
