/*
 * Checks a font object from both sides: what it reports through its properties, change events and
 * dispatch ids, and what drawing code gets from it as a GDI font. Tests start from a new font, so
 * none depends on another's changes. A value is set, then read back through its getter, a coupled
 * property, a listening handler or the font handle.
 */
#include "platform/com/StdFont.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/gdi/Gdi.h"

namespace platform {
namespace {

TEST(StdFont, NewFontHasTheRuntimeDefaults) {
    const Ref<IFontDisp> font = newStdFont();
    EXPECT_EQ(font->Name(), "MS Sans Serif");
    EXPECT_DOUBLE_EQ(font->Size(), 8.25);
    EXPECT_FALSE(font->Bold());
    EXPECT_EQ(font->Weight(), 400);
}

// Bold reads as a limit on the weight, between 550 and 551. Setting it writes a fixed weight, 700
// or 400, so an in-between weight such as 551 is lost.
TEST(StdFont, BoldAndWeightMoveTogether) {
    const Ref<IFontDisp> font = newStdFont();
    font->setBold(true);
    EXPECT_EQ(font->Weight(), 700);
    font->setWeight(550);
    EXPECT_FALSE(font->Bold());
    font->setWeight(551);
    EXPECT_TRUE(font->Bold());
    font->setBold(false);
    EXPECT_EQ(font->Weight(), 400);
}

TEST(StdFont, SizeIsKeptToFourDecimalsAndMustBePositive) {
    const Ref<IFontDisp> font = newStdFont();
    // The size is rounded, not cut, which would leave 6.1234. The refused sizes below must not
    // disturb it.
    font->setSize(6.123456);
    EXPECT_DOUBLE_EQ(font->Size(), 6.1235);
    EXPECT_THROW(font->setSize(0), VbError);
    EXPECT_THROW(font->setSize(-3), VbError);
    EXPECT_DOUBLE_EQ(font->Size(), 6.1235);
}

TEST(StdFont, EveryPropertySetTellsTheHandlersItsName) {
    const Ref<IFontDisp> font = newStdFont();
    std::vector<std::string> heard;
    {
        FontChangedConnection connection(font, [&](const std::string& name) { heard.push_back(name); });
        font->setName("Arial");
        font->setSize(10);
        font->setBold(true);
        font->setItalic(true);
        font->setUnderline(false);
        font->setStrikethrough(true);
        // Only the property that was set is named: this moves Bold too, yet the handler hears just
        // "Weight".
        font->setWeight(400);
        font->setCharset(1);
    }
    font->setBold(true);  // the connection has ended
    EXPECT_EQ(heard, (std::vector<std::string>{"Name", "Size", "Bold", "Italic", "Underline", "Strikethrough",
                                               "Weight", "Charset"}));
}

TEST(StdFont, AHandlerMayDisconnectItselfWhileItRuns) {
    const Ref<IFontDisp> font = newStdFont();
    int first = 0, second = 0;
    std::uint64_t id = 0;
    // The id is captured by reference because it is known only once connecting returns. The first
    // size change runs both handlers, the second only the one still connected.
    id = font->connectFontChanged([&](const std::string&) {
        ++first;
        font->disconnectFontChanged(id);
    });
    font->connectFontChanged([&](const std::string&) { ++second; });
    font->setSize(9);
    font->setSize(10);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 2);
}

TEST(StdFont, CloneIsIndependent) {
    const Ref<IFontDisp> font = newStdFont();
    int changes = 0;
    font->connectFontChanged([&](const std::string&) { ++changes; });
    const Ref<IFontDisp> copy = font->Clone();
    EXPECT_TRUE(copy->IsEqual(*font));
    copy->setName("Tahoma");
    EXPECT_EQ(font->Name(), "MS Sans Serif");
    EXPECT_EQ(changes, 0);
    EXPECT_FALSE(copy->IsEqual(*font));
}

TEST(StdFont, LateBoundCallersUseTheFontDispatchIds) {
    const Ref<IFontDisp> font = newStdFont();
    letProperty(*font, 0, Variant("Arial"));
    letProperty(*font, 2, Variant(12.0));
    letProperty(*font, 3, Variant(true));
    EXPECT_EQ(getProperty(*font, 0).toString(), "Arial");
    EXPECT_DOUBLE_EQ(getProperty(*font, 2).toDouble(), 12.0);
    EXPECT_TRUE(getProperty(*font, 3).toBool());
    // The weight was not set here: 700 follows from Bold, set through id 3.
    EXPECT_EQ(getProperty(*font, 7).toInteger(), 700);
    EXPECT_EQ(dispIdOfName(*font, "strikethrough"), 6);
}

TEST(StdFont, DrawingSeesTheFontAtNinetySixPixelsPerInch) {
    FontDescription d;
    d.name = "Arial";
    d.size = 8.25;
    const Ref<IFontDisp> font = newStdFont(d);
    const LOGFONTW lf = font->logFont();
    // 8.25 * 96 / 72 = 11 pixels; the minus sign means character height, not cell height.
    EXPECT_EQ(lf.lfHeight, -11);
    EXPECT_EQ(std::u16string(lf.lfFaceName), u"Arial");
    HFONT before = font->hFont();
    ASSERT_NE(before, nullptr);
    EXPECT_EQ(font->hFont(), before);  // kept until the font changes
    font->setSize(12);
    HFONT after = font->hFont();
    ASSERT_NE(after, nullptr);
    LOGFONTW described{};
    ASSERT_GT(GetObjectW(after, sizeof described, &described), 0);
    EXPECT_EQ(described.lfHeight, -16);
}

}  // namespace
}  // namespace platform
