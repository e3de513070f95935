#include "platform/text/CaseMapping.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(CaseMapping, LettersOfEveryScriptMapBothWays) {
    const std::pair<char16_t, char16_t> letters[] = {
        {u'A', u'a'}, {u'\u00C4', u'\u00E4'} /* Ä */, {u'\u00C7', u'\u00E7'} /* Ç */,
        {u'\u0416', u'\u0436'} /* Ж */, {u'\u0394', u'\u03B4'} /* Δ */, {u'\u0178', u'\u00FF'} /* Ÿ */,
    };
    for (const auto& [upper, lower] : letters) {
        SCOPED_TRACE(static_cast<int>(upper));
        EXPECT_EQ(lowerCaseUnit(upper), lower);
        EXPECT_EQ(upperCaseUnit(lower), upper);
        EXPECT_EQ(lowerCaseUnit(lower), lower);
    }
}

TEST(CaseMapping, WhatHasNoCaseStaysAsItIs) {
    // Surrogates (the halves of U+1F600 here) are no letters of their own.
    for (const char16_t unit : {u'1', u'&', u'\u00DF' /* ß has no one-letter upper case */, u'\u4E2D',
                                static_cast<char16_t>(0xD83D), static_cast<char16_t>(0xDE00)})
        EXPECT_EQ(upperCaseUnit(unit), unit) << static_cast<int>(unit);
    EXPECT_EQ(lowerCaseText("\xC3\x84rger \xD0\x96UK \xF0\x9F\x98\x80 OK"), "\xC3\xA4rger \xD0\xB6uk \xF0\x9F\x98\x80 ok");
    EXPECT_EQ(lowerCaseText(""), "");
}

}  // namespace
}  // namespace platform
