// The text box on a form: its edit window, placement and border, the members over the edit
// window's messages, typing and the key events driven by injected keys, the pointer events,
// saved properties, and what it draws.
#include <gtest/gtest.h>

#include <filesystem>
#include <numeric>
#include <vector>

#include "TextBoxFixture.h"
#include "platform/controls/EditControl.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/TextEngine.h"
#include "platform/runtime/VbError.h"
#include "platform/runtime/tests/TempFolder.h"
#include "platform/text/CodePage.h"
#include "platform/win/Focus.h"
#include "platform/win/Input.h"
#include "platform/win/SystemMetrics.h"
#include "platform/win/WindowPosition.h"

namespace tessary::testing {
namespace {

namespace driver = platform::display;

// The size comes from the screen rectangle and just the corner is converted, so the result is in
// the parent's client pixels, the same coordinates as a picture of the parent.
RECT windowRectOnParent(HWND hwnd) {
    RECT r{};
    GetWindowRect(hwnd, &r);
    POINT topLeft{r.left, r.top};
    ScreenToClient(GetParent(hwnd), &topLeft);
    return RECT{topLeft.x, topLeft.y, topLeft.x + (r.right - r.left), topLeft.y + (r.bottom - r.top)};
}

DWORD styleOf(HWND hwnd) { return static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_STYLE)); }

TEST_F(TextBoxTest, ANewBoxLooksWindows3DWithItsBorderLine) {
    load();
    ASSERT_NE(edit(), nullptr);
    const RECT r = windowRectOnParent(edit());
    EXPECT_EQ(r.left, 1);
    EXPECT_EQ(r.top, 1);
    // The box is 150 x 24 pixels with a line one pixel wide on each side, which leaves 148 x 22
    // for the edit window.
    EXPECT_EQ(r.right - r.left, 148);
    EXPECT_EQ(r.bottom - r.top, 22);
    EXPECT_EQ(box().Appearance(), Windows3D);
    EXPECT_EQ(box().BorderStyle(), BorderLine);
    // The ES_ styles are in the low word and the WS_ styles in the high one. The mask compares the
    // edit styles alone, and shows that a new box has nothing set but horizontal auto scrolling.
    EXPECT_EQ(styleOf(edit()) & 0xFFFF, ES_AUTOHSCROLL);

    // The border line is blue all around the edit window; inside, the window colour.
    const driver::WindowPicture picture = driver::renderWindow(form.txtFirst.hWnd());
    EXPECT_EQ(picture.at(0, 0), RGB(0, 0, 255));
    EXPECT_EQ(picture.at(149, 23), RGB(0, 0, 255));
    EXPECT_EQ(picture.at(75, 0), RGB(0, 0, 255));
    EXPECT_EQ(picture.at(140, 12), GetSysColor(COLOR_WINDOW));
}

// Scroll bar and alignment values do not map straight to style bits: alignment 1 becomes ES_RIGHT
// (2) and alignment 2 becomes ES_CENTER (1). An axis with its own bar loses or keeps auto
// scrolling as listed, and an unknown bar value drops the edit bits altogether, ES_MULTILINE
// included.
TEST_F(TextBoxTest, StylesFollowTheProperties) {
    load();
    const struct Case {
        const char* name;
        bool multiLine;
        std::int32_t scrollBars;
        std::int32_t alignment;
        DWORD expected;  // the edit bits (low word) and the scroll bars
    } cases[] = {
        {"single line", false, 0, 0, 0x80},
        {"single line centred", false, 0, 2, 0x81},
        {"multi-line, no bars", true, 0, 0, 0x10C4},
        {"multi-line, horizontal", true, 1, 0, 0x101084},
        {"multi-line, vertical", true, 2, 0, 0x201044},
        {"multi-line, both (no auto vertical)", true, 3, 1, 0x301086},
        {"multi-line, unknown bars", true, 7, 0, 0x0},
    };
    for (const Case& c : cases) {
        box().setScrollBars(c.scrollBars);
        box().setAlignment(c.alignment);
        box().setMultiLine(c.multiLine);
        // The mask keeps the low word, WS_HSCROLL (0x100000) and WS_VSCROLL (0x200000). For the
        // horizontal case 0x101084 is WS_HSCROLL, ES_WANTRETURN (0x1000), ES_AUTOHSCROLL (0x80)
        // and ES_MULTILINE (4).
        EXPECT_EQ(styleOf(edit()) & 0x30FFFF, c.expected) << c.name;
    }
    box().setMultiLine(false);
    box().setLocked(true);
    EXPECT_TRUE(styleOf(edit()) & ES_READONLY);
    box().setHideSelection(false);
    EXPECT_TRUE(styleOf(edit()) & ES_NOHIDESEL);
}

// Some styles are fixed when an edit window is created, so changing such a property destroys the
// window and makes another. Callers must therefore not keep the handle. Text and selection are
// carried over, while the modified flag starts again as False.
TEST_F(TextBoxTest, ReCreationKeepsTextSelectionButNotTheModifiedFlag) {
    load();
    box().setText(u"h\u00E9llo w\u00F6rld");
    box().setModified(true);
    box().SetSel(2, 5);
    const HWND before = edit();
    box().setMultiLine(false);  // the same value: nothing happens
    EXPECT_EQ(edit(), before);
    box().setMultiLine(true);
    EXPECT_NE(edit(), before);
    EXPECT_FALSE(IsWindow(before));
    EXPECT_EQ(box().Text(), u"h\u00E9llo w\u00F6rld");
    EXPECT_EQ(box().SelStart(), 2);
    EXPECT_EQ(box().SelLength(), 3);
    EXPECT_FALSE(box().Modified());
}

// Without an edit window Text answers from the stored string, while Length gives 0. GetSel leaves
// its arguments untouched, which the odd starting values 7 and 9 make visible, and setEnabled has
// no effect.
TEST_F(TextBoxTest, TextBeforeTheEditWindowIsKeptAndShownLater) {
    BVtext orphan;  // never hosted: no edit window
    orphan.setText(u"kept");
    EXPECT_EQ(orphan.Text(), u"kept");
    EXPECT_EQ(orphan.Length(), 0);
    std::int32_t start = 7, end = 9;
    orphan.GetSel(start, end);
    EXPECT_EQ(start, 7);
    EXPECT_EQ(end, 9);
    orphan.setEnabled(false);
    EXPECT_TRUE(orphan.Enabled());
}

TEST_F(TextBoxTest, MaxLengthZeroMeansNoLimitAndALimitStopsTyping) {
    load();
    EXPECT_EQ(box().MaxLength(), 0);
    box().setMaxLength(0);
    // No limit is read from the edit window as 0xFFFFFFFF, and MaxLength has to translate that
    // back to 0.
    EXPECT_EQ(SendMessageW(edit(), EM_GETLIMITTEXT, 0, 0), static_cast<LRESULT>(0xFFFFFFFFu));
    EXPECT_EQ(box().MaxLength(), 0);

    box().setText(u"12345678");
    // A limit below the present length cuts nothing: the eight characters stay, and just further
    // typing is refused.
    box().setMaxLength(5);
    EXPECT_EQ(box().MaxLength(), 5);
    EXPECT_EQ(box().Text(), u"12345678");
    focusFirst();
    driver::pressKey(VK_END);
    driver::typeText("9");
    EXPECT_EQ(box().Text(), u"12345678");
}

// GetLine counts lines from 1 and takes 0 as the caret's line, whereas Line counts from 0. In ab,
// CR, LF, cd, index 5 is the d, so GetLine(0) gives cd and Line gives 1. The second argument of
// GetLine is the most characters to return, and lines out of range give an empty string.
TEST_F(TextBoxTest, LinesOfAMultiLineBox) {
    load();
    box().setMultiLine(true);
    box().setText(u"ab\r\ncd");
    EXPECT_EQ(box().Lines(), 2);
    EXPECT_EQ(box().GetLine(1), u"ab");
    EXPECT_EQ(box().GetLine(2), u"cd");
    EXPECT_EQ(box().GetLine(-1), u"ab");
    EXPECT_EQ(box().GetLine(3), u"");
    EXPECT_EQ(box().GetLine(-2), u"");
    EXPECT_EQ(box().GetLine(1, 1), u"a");
    EXPECT_EQ(box().GetLine(1, 0), u"");
    box().SetSel(5, 5);
    EXPECT_EQ(box().GetLine(0), u"cd");
    EXPECT_EQ(box().Line(SelectionStart), 1);
    box().SetSel(0, 5);
    EXPECT_EQ(box().Line(SelectionEnd), 1);
    EXPECT_EQ(box().Line(SelectionStart), 0);
    // The line height is the font's, whether the text has one line or more.
    const LRESULT second = SendMessageW(edit(), EM_POSFROMCHAR, 4, 0);
    const LRESULT first = SendMessageW(edit(), EM_POSFROMCHAR, 0, 0);
    // Character 4 is the c that begins the second line, and EM_POSFROMCHAR returns y in the high
    // word, so the difference is the distance between two lines. With a single line there is no
    // such pair to measure, hence the separate check after it.
    EXPECT_EQ(box().LineHeight(), HIWORD(static_cast<DWORD>(second)) - HIWORD(static_cast<DWORD>(first)));
    box().setText(u"one line");
    EXPECT_GT(box().LineHeight(), 8);
}

TEST_F(TextBoxTest, CaretPlacesAndClicksMeetTheLettersWhereTheirLineDrawsThem) {
    // Letters are spaced over the line they are drawn in, so a wrapped line's caret places, and
    // the characters a click finds, are those of the line drawn on its own, not where the letters
    // stand within their whole paragraph.
    load();
    form.txtFirst.Move(150, 150, 3000, 1500);  // 200 x 100 pixels
    box().setMultiLine(true);
    box().setScrollBars(2);  // the vertical bar alone: lines wrap
    const std::u16string text =
        u"Supply voltage of the cold store fell below its alarm threshold twice this morning, "
        u"while the fans were off";
    box().setText(text);
    platform::pumpUntilIdle();
    const auto font =
        platform::gdi::findFont(reinterpret_cast<HFONT>(SendMessageW(edit(), WM_GETFONT, 0, 0)));
    ASSERT_TRUE(font);
    const auto lines = SendMessageW(edit(), EM_GETLINECOUNT, 0, 0);
    // At least three lines are needed, so that lines starting in the middle of the paragraph are
    // tested, where spacing taken from the whole paragraph would differ.
    ASSERT_GE(lines, 3);
    for (LRESULT line = 0; line < lines; ++line) {
        const auto start = static_cast<std::size_t>(SendMessageW(edit(), EM_LINEINDEX, static_cast<WPARAM>(line), 0));
        // EM_LINELENGTH takes a character index and not a line number, so the start found above is
        // passed.
        const auto length = static_cast<std::size_t>(SendMessageW(edit(), EM_LINELENGTH, start, 0));
        const std::u16string shown = text.substr(start, length);
        std::vector<int> offsets(length + 1);  // ASCII: a character a byte
        std::iota(offsets.begin(), offsets.end(), 0);
        // Lays the line out by itself, as drawing does. The offsets count UTF-8 bytes and the edit
        // messages count characters, which agree here because the text is ASCII.
        const std::vector<int> drawn =
            platform::gdi::TextEngine::shared().positions(*font, platform::utf16ToUtf8(shown), offsets);
        const auto place = [&](std::size_t index) {
            const auto at = static_cast<DWORD>(SendMessageW(edit(), EM_POSFROMCHAR, index, 0));
            // The words are cast to SHORT because positions are signed: a character scrolled out
            // to the left or top has negative coordinates.
            return POINT{static_cast<SHORT>(LOWORD(at)), static_cast<SHORT>(HIWORD(at))};
        };
        const POINT origin = place(start);
        for (std::size_t k = 0; k < length; ++k) {
            const POINT caret = place(start + k);
            // Measured from the line's first character, so the margin of the edit window does not
            // enter into it.
            EXPECT_EQ(caret.x - origin.x, drawn[k]) << "line " << line << ", character " << k;
            // Two pixels down puts the point inside the line and not on its upper edge. The answer
            // carries the character index in the low word, which is enough for this short text.
            const auto found = static_cast<DWORD>(SendMessageW(edit(), EM_CHARFROMPOS, 0, MAKELONG(caret.x, caret.y + 2)));
            EXPECT_EQ(LOWORD(found), start + k) << "line " << line << ", character " << k;
        }
    }
}

// An end of -1 selects to the end of the text. The selection 0 to 7 is the word Unicode, and
// replacing it is a single step for Undo. ClearUndo then forgets that history but keeps the text.
TEST_F(TextBoxTest, SelectionMembers) {
    load();
    box().setText(u"Unicode \u00FC\U0001F600");
    box().SetSel(0, -1);
    EXPECT_EQ(box().SelLength(), box().Length());
    EXPECT_EQ(box().SelText(), u"Unicode \u00FC\U0001F600");
    box().SetSel(3, 3);
    EXPECT_EQ(box().SelText(), u"");
    box().SetSel(0, 7);
    box().setSelText(u"Text");
    EXPECT_EQ(box().Text(), u"Text \u00FC\U0001F600");
    EXPECT_TRUE(box().CanUndo());
    box().Undo();
    EXPECT_EQ(box().Text(), u"Unicode \u00FC\U0001F600");
    box().ClearUndo();
    EXPECT_FALSE(box().CanUndo());
}

TEST_F(TextBoxTest, PasswordCharacter) {
    load();
    // Just the first character of the string is used. Changing from one mask to another keeps the
    // edit window, but removing the mask makes a new one, as the handle comparisons below show.
    box().setPasswordChar(u"#!");
    EXPECT_EQ(box().PasswordChar(), u"#");
    EXPECT_TRUE(styleOf(edit()) & ES_PASSWORD);
    EXPECT_EQ(SendMessageW(edit(), EM_GETPASSWORDCHAR, 0, 0), u'#');
    const HWND window = edit();
    box().setPasswordChar(u"*");
    EXPECT_EQ(edit(), window);
    EXPECT_EQ(SendMessageW(edit(), EM_GETPASSWORDCHAR, 0, 0), u'*');
    box().setPasswordChar(u"");
    EXPECT_NE(edit(), window);
    EXPECT_FALSE(styleOf(edit()) & ES_PASSWORD);
}

TEST_F(TextBoxTest, ColoursAndBorderLineColour) {
    load();
    // The high bit marks a system colour, and this value is not kept as given: the property reads
    // back 0xFF0000, which is RGB(0, 0, 255), the line colour of a new box.
    box().setBorderLineColor(0x80000012);
    EXPECT_EQ(box().BorderLineColor(), 0xFF0000u);
    box().setBackColor(RGB(255, 255, 0));
    box().setForeColor(RGB(0, 0, 128));
    box().setLocked(true);  // a locked box keeps its colours
    box().setText(u"WWWW");
    const driver::WindowPicture picture = driver::renderWindow(form.txtFirst.hWnd());
    EXPECT_EQ(picture.at(140, 12), RGB(255, 255, 0));
    // Looks for one pixel in the pure text colour, as the edges of letters may be blended with the
    // background.
    bool ink = false;
    for (int x = 2; x < 60; ++x)
        for (int y = 2; y < 22; ++y) ink = ink || picture.at(x, y) == RGB(0, 0, 128);
    EXPECT_TRUE(ink);
}

TEST_F(TextBoxTest, ScrollPositionsOnlyWithTheirBars) {
    load();
    box().setMultiLine(true);
    box().setScrollBars(2);
    std::u16string many;
    for (int i = 0; i < 30; ++i) many += u"line\r\n";
    box().setText(many);
    box().setScrollHorizontal(5);  // no horizontal bar
    EXPECT_EQ(box().ScrollHorizontal(), 0);
    // Far beyond the 31 lines of the text. Such a value leaves the position at 0 and does not
    // scroll to the last line.
    box().setScrollVertical(40000);
    EXPECT_EQ(box().ScrollVertical(), 0);
    events.clear();
    box().setScrollVertical(4);
    platform::pumpUntilIdle();
    EXPECT_EQ(box().ScrollVertical(), 4);
    EXPECT_EQ(box().FirstVisibleLine(), 4);
    ASSERT_NE(first(BVtextScroll), nullptr);
    EXPECT_EQ(first(BVtextScroll)->args[0].toLong(), ScrollVerticalDirection);

    // A re-creation keeps the scroll position.
    box().setLocked(true);
    platform::pumpUntilIdle();
    EXPECT_EQ(box().FirstVisibleLine(), 4);
}

// 7000 lines of 12 units make 84000, more than 16 bits can hold. An index cut to a word would name
// a wrong line near the end of the text.
TEST_F(TextBoxTest, LastVisibleLineOfALongText) {
    load();
    box().setMultiLine(true);
    box().setScrollBars(2);
    std::u16string text;
    for (int i = 0; i < 7000; ++i) text += u"0123456789\r\n";  // 84000 units: indexes above 16 bits
    box().setText(text);
    EXPECT_LE(box().LastVisibleLine(), 1) << "one line and a part show in a box 22 pixels high";
    box().SetSel(static_cast<std::int32_t>(text.size()), static_cast<std::int32_t>(text.size()));
    box().ScrollToCaret();
    // 7000 line breaks make 7001 lines, so counted from 0 the empty one after the last break is
    // 7000.
    EXPECT_EQ(box().LastVisibleLine(), 7000);
}

TEST_F(TextBoxTest, Classic3DInsetsTheEditWindowByItsBorder) {
    load();
    box().setAppearance(Classic3D);
    RECT r = windowRectOnParent(edit());
    // Three pixels on each side: two for the sunken edge and one for the line. The width is
    // therefore 150 - 6, and with Border3D alone the inset goes down to 2.
    EXPECT_EQ(r.left, 3) << "Border Line in the Classic 3D look";
    EXPECT_EQ(r.right - r.left, 150 - 6);
    box().setBorderStyle(Border3D);
    r = windowRectOnParent(edit());
    EXPECT_EQ(r.left, 2);
    const driver::WindowPicture picture = driver::renderWindow(form.txtFirst.hWnd());
    EXPECT_EQ(picture.at(0, 12), GetSysColor(COLOR_3DSHADOW)) << "the sunken edge painted by the box";
    EXPECT_EQ(picture.at(149, 12), GetSysColor(COLOR_3DHILIGHT));
}

TEST_F(TextBoxTest, AUserScaledFormIsSwitchedToTwips) {
    std::string json = kTextBoxForm;
    // Puts a ScaleMode of 0, a user-defined scale, into the design text. The 16 is the length of
    // the replaced piece, so the two have to change together.
    json.replace(json.find("\"BorderStyle\": 0"), 16, "\"ScaleMode\": 0, \"BorderStyle\": 0");
    design("frmBoxes", json);
    form.Load();
    EXPECT_EQ(form.ScaleMode(), platform::forms::vbTwips);
    form.txtFirst.Move(150, 150, 2250, 360);  // placed anew in the twips the form now has
    form.Show();
    platform::pumpUntilIdle();
    events.clear();
    driver::click(edit(), POINT{2, 4});
    ASSERT_NE(first(BVtextMouseDown), nullptr);
    // The x argument is in the form's scale: 2 pixels x 15 twips = 30. In the user scale of the
    // design the number would be different.
    EXPECT_FLOAT_EQ(first(BVtextMouseDown)->args[2].toSingle(), 30.0f);
}

// In design mode setters report the property's name at once, but typed text is reported as Text
// when the box loses the focus. That report is what tells the designer there is something to save.
TEST_F(TextBoxTest, InTheDesignerTheBoxReactsOnlyWhileItHasTheFocus) {
    form.setUserMode(false);
    load();
    std::vector<std::string> reported;
    form.txtFirst.onPropertyChanged = [&](const std::string& name) { reported.push_back(name); };
    box().setMaxLength(9);
    EXPECT_EQ(reported, std::vector<std::string>{"MaxLength"}) << "setters report in the designer";
    // Sent straight to the edit window, which needs no focus for that, so the missing KeyPress is
    // due to the box's own check.
    SendMessageW(edit(), WM_CHAR, 'x', 0);
    EXPECT_EQ(first(BVtextKeyPress), nullptr) << "no events without the designer's focus";
    focusFirst();
    SendMessageW(edit(), WM_CHAR, 'y', 0);
    EXPECT_NE(first(BVtextKeyPress), nullptr);
    reported.clear();
    form.txtSecond.SetFocus();
    platform::pumpUntilIdle();
    EXPECT_EQ(reported, std::vector<std::string>{"Text"}) << "typed text is saved by the designer";
}

// UseEvents does not cover FontChanged, so a handler must expect it even while the other events
// are off.
TEST_F(TextBoxTest, FontChangedIsRaisedWhateverUseEventsSays) {
    load();
    box().setUseEvents(false);
    events.clear();
    box().setFontSize(14);
    EXPECT_EQ(ids(), std::vector<DISPID>{BVtextFontChanged});
}

TEST_F(TextBoxTest, AContextMenuHandlerCanCancelTheMenu) {
    load();
    onEvent = [](DISPID id, std::span<Variant> args) {
        if (id == BVtextContextMenu) args[0] = Variant(true);
    };
    driver::click(edit(), POINT{20, 10}, driver::MouseButton::Right);
    EXPECT_NE(first(BVtextContextMenu), nullptr);
    // Reads False although the handler sets True, because the fixture copies the arguments before
    // it calls the handler.
    EXPECT_EQ(first(BVtextContextMenu)->args[0].toBool(), false) << "Cancel comes in False";
}

TEST_F(TextBoxTest, AHandlerMayReCreateTheEditWindowWhileItsMessageRuns) {
    load();
    focusFirst();
    // Each character makes a new edit window from inside the handling of its own message, so the
    // code after the event must not go on using the old handle. Two characters switch MultiLine on
    // and off again.
    onEvent = [this](DISPID id, std::span<Variant>) {
        if (id == BVtextKeyPress) box().setMultiLine(!box().MultiLine());
    };
    driver::typeText("ab");  // each character goes to the window its message was meant for
    onEvent = nullptr;
    ASSERT_TRUE(IsWindow(edit()));
    EXPECT_EQ(box().MultiLine(), false);
    focusFirst();
    driver::typeText("c");
    // The a and b went to windows that no longer exist, so just the character typed after the
    // handler was removed is in the text.
    EXPECT_EQ(box().Text(), u"c");
}

// ---- Keys ------------------------------------------------------------------------------------------

TEST_F(TextBoxTest, TypedTextRaisesKeyEventsAndChange) {
    load();
    focusFirst();
    EXPECT_EQ(GetFocus(), edit());
    driver::typeText("Ab");
    EXPECT_EQ(box().Text(), u"Ab");
    const auto keys = idsWithout({BVtextChange, BVtextUpdate});
    EXPECT_NE(std::find(keys.begin(), keys.end(), BVtextKeyDown), keys.end());
    EXPECT_NE(std::find(keys.begin(), keys.end(), BVtextKeyUp), keys.end());
    ASSERT_NE(first(BVtextKeyPress), nullptr);
    EXPECT_EQ(first(BVtextKeyPress)->args[0].toInteger(), 'A');
    ASSERT_NE(first(BVtextChange), nullptr);
}

// A handler answers through its first argument: 0 drops the typed character. Another code does not
// replace it, so a set to b still inserts a. Enter taken by CaptureEnter behaves differently.
TEST_F(TextBoxTest, AKeyPressHandlerFiltersCharacters) {
    load();
    focusFirst();
    // The search dialog's address box: digits and the full stop only.
    onEvent = [](DISPID id, std::span<Variant> args) {
        if (id != BVtextKeyPress) return;
        const std::int16_t key = args[0].toInteger();
        if (!((key >= '0' && key <= '9') || key == '.')) args[0] = Variant(std::int16_t{0});
    };
    driver::typeText("192.a168x.1");
    EXPECT_EQ(box().Text(), u"192.168.1");

    // Changing the key to another one still inserts the typed character.
    onEvent = [](DISPID id, std::span<Variant> args) {
        if (id == BVtextKeyPress && args[0].toInteger() == 'a') args[0] = Variant(std::int16_t{'b'});
    };
    driver::typeText("a");
    EXPECT_EQ(box().Text(), u"192.168.1a");
}

// Setting the key to 0 in KeyDown stops the edit window from acting on it. The caret goes to the
// start first, so that Delete would have a character to remove, as the second press proves.
TEST_F(TextBoxTest, AKeyDownHandlerKeepsDeleteFromDeleting) {
    load();
    box().setText(u"abc");
    focusFirst();
    driver::pressKey(VK_HOME);
    onEvent = [](DISPID id, std::span<Variant> args) {
        if (id == BVtextKeyDown && args[0].toInteger() == VK_DELETE) args[0] = Variant(std::int16_t{0});
    };
    driver::pressKey(VK_DELETE);
    EXPECT_EQ(box().Text(), u"abc");
    onEvent = nullptr;
    driver::pressKey(VK_DELETE);
    EXPECT_EQ(box().Text(), u"bc");
}

// In a locked box the keys that would change the text are swallowed before their events, so
// neither KeyDown nor KeyPress is raised for x and Backspace. End passes as usual. The two null
// checks must therefore come before End is pressed.
TEST_F(TextBoxTest, ALockedBoxSwallowsCharactersButMovesTheCaret) {
    load();
    box().setText(u"fixed");
    box().setLocked(true);
    focusFirst();
    driver::typeText("x");
    driver::pressKey(VK_BACK);
    EXPECT_EQ(box().Text(), u"fixed");
    EXPECT_EQ(first(BVtextKeyPress), nullptr);
    EXPECT_EQ(first(BVtextKeyDown), nullptr);
    driver::pressKey(VK_END);
    EXPECT_EQ(box().SelStart(), 5);
    ASSERT_NE(first(BVtextKeyDown), nullptr);
    EXPECT_EQ(first(BVtextKeyDown)->args[0].toInteger(), VK_END);
    EXPECT_NE(first(BVtextKeyUp), nullptr);
}

// Typing still works with events off. Just KeyUp comes through, with no KeyDown, KeyPress or
// Change, so a KeyUp handler cannot rely on having seen the others.
TEST_F(TextBoxTest, UseEventsFalseKeepsOnlyKeyUpAndScroll) {
    load();
    box().setUseEvents(false);
    focusFirst();
    driver::typeText("q");
    EXPECT_EQ(box().Text(), u"q");
    EXPECT_EQ(ids(), std::vector<DISPID>{BVtextKeyUp});
}

// A property that re-creates the edit window while the box has the focus leaves the focus in the
// new edit window, so the operator's typing goes on there.
TEST_F(TextBoxTest, TheFocusStaysInTheBoxWhenItsEditWindowIsMadeAgain) {
    load();
    focusFirst();
    ASSERT_EQ(GetFocus(), edit());
    const HWND before = edit();
    box().setMultiLine(true);
    ASSERT_NE(edit(), before) << "the edit window was made again";
    EXPECT_EQ(GetFocus(), edit());
    driver::typeText("ab");
    EXPECT_EQ(box().Text(), u"ab");
}

// One Enter raises a single KeyPress with 13 and inserts CR and LF. Unlike with ordinary
// characters, the handler's answer is what gets inserted: 65 puts in an A in place of the line
// break, and 0 puts in nothing.
TEST_F(TextBoxTest, CapturedEnterInsertsALineBreakThroughKeyPress) {
    load();
    box().setMultiLine(true);
    box().setCaptureEnter(true);
    focusFirst();
    driver::typeText("a");
    driver::pressKey(VK_RETURN);
    EXPECT_EQ(box().Text(), u"a\r\n");
    ASSERT_NE(first(BVtextKeyPress), nullptr);
    std::vector<std::int16_t> presses;
    for (const RecordedEvent& e : events)
        if (e.id == BVtextKeyPress) presses.push_back(e.args[0].toInteger());
    EXPECT_EQ(presses, (std::vector<std::int16_t>{'a', 13}));

    onEvent = [](DISPID id, std::span<Variant> args) {
        if (id == BVtextKeyPress && args[0].toInteger() == 13) args[0] = Variant(std::int16_t{65});
    };
    driver::pressKey(VK_RETURN);
    EXPECT_EQ(box().Text(), u"a\r\nA");
    onEvent = [](DISPID id, std::span<Variant> args) {
        if (id == BVtextKeyPress && args[0].toInteger() == 13) args[0] = Variant(std::int16_t{0});
    };
    driver::pressKey(VK_RETURN);
    EXPECT_EQ(box().Text(), u"a\r\nA");
}

// CaptureTab keeps plain Tab in the box, but Shift+Tab still leaves it, so the keyboard always has
// a way out. With two boxes on the form, forward and back both lead to the second.
TEST_F(TextBoxTest, TabMovesOnUnlessCaptured) {
    load();
    focusFirst();
    driver::pressKey(VK_TAB);
    EXPECT_EQ(GetFocus(), second().hWnd());

    focusFirst();
    box().setCaptureTab(true);
    driver::pressKey(VK_TAB);
    EXPECT_EQ(GetFocus(), edit());
    driver::pressKey(VK_TAB, driver::Shift);  // handed to the form, which moves back
    EXPECT_EQ(GetFocus(), second().hWnd());
}

// Escape makes no character in the text, so with CaptureEsc the box raises the KeyPress itself,
// with code 27.
TEST_F(TextBoxTest, CapturedEscRaisesKeyPress27) {
    load();
    box().setCaptureEsc(true);
    focusFirst();
    driver::pressKey(VK_ESCAPE);
    ASSERT_NE(first(BVtextKeyPress), nullptr);
    EXPECT_EQ(first(BVtextKeyPress)->args[0].toInteger(), 27);
}

TEST_F(TextBoxTest, ClipboardKeysCutCopyAndPaste) {
    load();
    box().setText(u"copy me");
    focusFirst();
    box().SetSel(0, 4);
    driver::pressKey('C', driver::Control);
    EXPECT_EQ(platform::editClipboardText(), u"copy");
    driver::pressKey(VK_END);
    driver::pressKey('V', driver::Control);
    EXPECT_EQ(box().Text(), u"copy mecopy");
    // The first five characters include the space, so cutting them leaves mecopy and puts the word
    // with its space on the clipboard. Ctrl+Z then brings back the cut piece but not the state
    // before the paste.
    box().SetSel(0, 5);
    driver::pressKey('X', driver::Control);
    EXPECT_EQ(box().Text(), u"mecopy");
    EXPECT_EQ(platform::editClipboardText(), u"copy ");
    driver::pressKey('Z', driver::Control);
    EXPECT_EQ(box().Text(), u"copy mecopy");
}

// Moving by words stops at the start of the next one, so the space after one belongs to the
// selection. Shift+End extends from the same anchor. A double click selects the word with its
// space in the same way.
TEST_F(TextBoxTest, SelectingWithShiftAndArrowsAndWithTheMouse) {
    load();
    box().setText(u"one two three");
    focusFirst();
    driver::pressKey(VK_HOME);
    driver::pressKey(VK_RIGHT, driver::Shift | driver::Control);
    EXPECT_EQ(box().SelText(), u"one ");
    driver::pressKey(VK_END, driver::Shift);
    EXPECT_EQ(box().SelText(), u"one two three");
    driver::doubleClick(edit(), POINT{3, 10});
    EXPECT_EQ(box().SelStart(), 0);
    EXPECT_EQ(box().SelText(), u"one ");
}

// ---- Pointer -----------------------------------------------------------------------------------------

TEST_F(TextBoxTest, AClickRaisesDownUpAndClickAndTheLeaveIsTracked) {
    load();
    events.clear();
    driver::click(edit(), POINT{20, 10});
    const auto kinds = idsWithout({BVtextMouseMove, BVtextMouseEnter});
    EXPECT_EQ(kinds, (std::vector<DISPID>{BVtextMouseDown, BVtextMouseUp, BVtextClick}));
    EXPECT_EQ(first(BVtextMouseDown)->args[0].toLong(), 1);
    EXPECT_EQ(first(BVtextMouseUp)->args[0].toLong(), 0);
    EXPECT_EQ(first(BVtextClick)->args[0].toLong(), 1);
    // The form's scale is twips: (20, 10) pixels of the edit window.
    EXPECT_FLOAT_EQ(first(BVtextMouseDown)->args[2].toSingle(), 300.0f);
    EXPECT_FLOAT_EQ(first(BVtextMouseDown)->args[3].toSingle(), 150.0f);
    EXPECT_TRUE(box().MouseOver());
    EXPECT_NE(first(BVtextMouseEnter), nullptr);

    driver::moveMouseAway();
    EXPECT_FALSE(box().MouseOver());
    EXPECT_NE(first(BVtextMouseLeave), nullptr);
}

TEST_F(TextBoxTest, WheelDirection) {
    load();
    box().setMultiLine(true);
    focusFirst();
    // The pointer is put over the box before the wheel turns, and the events raised by that move
    // are cleared away.
    driver::moveMouse(edit(), POINT{20, 10});
    events.clear();
    driver::turnWheel(120);
    driver::turnWheel(-120);
    std::vector<std::int32_t> wheels;
    for (const RecordedEvent& e : events)
        if (e.id == BVtextMouseWheel) wheels.push_back(e.args[0].toLong());
    // The argument is a direction and not a distance: 1 for a positive turn, 0 for a negative one.
    EXPECT_EQ(wheels, (std::vector<std::int32_t>{1, 0}));
}

// ---- Saved properties -------------------------------------------------------------------------------

TEST_F(TextBoxTest, SavedPropertiesComeBackWithBomZero) {
    load();
    box().setText(u"\u0416\u4E2D\U0001F600 text");
    box().setMultiLine(true);
    box().setMaxLength(64);
    box().setCaptureEnter(true);
    box().setBorderStyle(Flat3D);
    box().setFileCodepage(1251);
    box().setBOM(BomUtf8);
    box().setPasswordChar(u"*");
    box().setForeColor(0x123456);
    const platform::PropertyBag saved = form.txtFirst.saveProperties();
    // Every key, in one order, whatever its value (the host adds its own extent keys).
    std::vector<std::string> keys;
    for (const std::string& name : saved.names())
        if (name[0] != '_') keys.push_back(name);
    // The order is checked along with the names. It is not quite alphabetical, as BorderLineColor
    // stands between Font and ForeColor, so do not sort this list.
    EXPECT_EQ(keys, (std::vector<std::string>{"Alignment", "Appearance", "BackColor", "BorderStyle", "CaptureEnter",
                                              "CaptureEsc", "CaptureTab", "Enabled", "FileCodepage", "Font",
                                              "BorderLineColor", "ForeColor", "HideSelection", "Locked", "MaxLength",
                                              "MouseIcon", "MousePointer", "MultiLine", "PasswordChar", "RightToLeft",
                                              "ScrollBars", "Text", "UseEvents"}));

    form.txtSecond.setSavedProperties(saved);
    form.Unload();
    load();
    BVtext& copy = second();
    EXPECT_EQ(copy.Text(), u"\u0416\u4E2D\U0001F600 text");
    EXPECT_TRUE(copy.MultiLine());
    EXPECT_EQ(copy.MaxLength(), 64);
    EXPECT_TRUE(copy.CaptureEnter());
    EXPECT_EQ(copy.BorderStyle(), Flat3D);
    EXPECT_EQ(copy.FileCodepage(), 1251);
    EXPECT_EQ(copy.BOM(), BomNone_Ansi);
    EXPECT_EQ(copy.PasswordChar(), u"*");
    EXPECT_EQ(copy.ForeColor(), 0x123456u);
    // The Flat3D border is a style of the edit window itself, unlike the sunken edge of the
    // Classic 3D look, which the box paints.
    EXPECT_TRUE(styleOf(copy.hWnd()) & WS_BORDER);
}

// Changes must not pass between the two font objects in either direction: renaming the given font
// leaves the box alone, and making the box bold leaves the given font alone. Otherwise two
// controls given one font would change together.
TEST_F(TextBoxTest, AFontAssignmentIsACopy) {
    load();
    platform::FontDescription description;
    description.name = "Tahoma";
    description.size = 12;
    const platform::Ref<platform::IFontDisp> given = platform::newStdFont(description);
    events.clear();
    box().setFont(given);
    EXPECT_EQ(box().FontName(), "Tahoma");
    EXPECT_NE(first(BVtextFontChanged), nullptr);
    given->setName("Courier New");
    EXPECT_EQ(box().FontName(), "Tahoma");
    box().setFontBold(true);
    EXPECT_TRUE(box().Font()->Bold());
    EXPECT_FALSE(given->Bold());
}

TEST_F(TextBoxTest, TheHostBindsByDispatchId) {
    load();
    platform::IDispatch& object = form.txtFirst.object();
    platform::letProperty(object, textid::Text, Variant("10.0.0.1"));
    EXPECT_EQ(platform::getProperty(object, textid::Text).toString(), "10.0.0.1");
    platform::letProperty(object, textid::Locked, Variant(true));
    EXPECT_TRUE(box().Locked());
    platform::callMethod(object, textid::SetSel, {Variant(std::int32_t{0}), Variant(std::int32_t{-1})});
    EXPECT_EQ(box().SelLength(), 8);
    EXPECT_EQ(platform::dispIdOfName(object, "LoadFile"), textid::LoadFile);
}

// ---- Drawing -----------------------------------------------------------------------------------------

TEST_F(TextBoxTest, AMultiLineBoxWithBothBarsDraws) {
    load();
    form.txtFirst.Move(150, 150, 3000, 1500);  // 200 x 100 pixels
    form.txtSecond.setVisible(false);
    box().setBorderStyle(Border3D);
    box().setMultiLine(true);
    box().setScrollBars(3);
    std::u16string text;
    // The code before A is the at sign, so i from 1 to 12 gives the letters A to L, one to tell
    // each line by.
    for (int i = 1; i <= 12; ++i) text += u"Line " + std::u16string(1, static_cast<char16_t>(u'@' + i)) + u" \u00E9\u0416 a rather long line of text\r\n";
    box().setText(text);
    box().SetSel(8, 8);
    box().setScrollVertical(3);
    platform::pumpUntilIdle();
    EXPECT_EQ(box().FirstVisibleLine(), 3);
    const driver::WindowPicture picture = driver::renderWindow(form.txtFirst.hWnd());
    const platform::testing::TempFolder folder;
    ASSERT_TRUE(driver::writePng(picture, folder.file("bvtext_multiline.png")));
    RECT client{};
    GetClientRect(edit(), &client);
    // The 4 is the Border3D edge, 2 pixels on each side. The client area leaves out the scroll
    // bars, so the vertical bar takes from the width and the horizontal one from the height.
    EXPECT_EQ(client.right, 200 - 4 - GetSystemMetrics(SM_CXVSCROLL));
    EXPECT_EQ(client.bottom, 100 - 4 - GetSystemMetrics(SM_CYHSCROLL));
}

TEST_F(TextBoxTest, DrawsTextSelectionAndCaret) {
    load();
    box().setText(u"Lantrix \u00E9t\u00E9 \u0416");
    // The focus is needed for the picture: a new box lacks ES_NOHIDESEL, and an edit window
    // without that style hides its selection while the focus is elsewhere.
    focusFirst();
    box().SetSel(0, 7);
    const driver::WindowPicture picture = driver::renderWindow(form.hWnd());
    const platform::testing::TempFolder folder;
    ASSERT_TRUE(driver::writePng(picture, folder.file("bvtext_selection.png")));
    // The selected word is on the highlight colour.
    bool highlight = false;
    // Scans a row of pixels, as a single point could fall on a letter of the selected word. The
    // picture is of the whole form, so x and y are the form's pixels and not the box's.
    for (int x = 12; x < 50; ++x) highlight = highlight || picture.at(x, 22) == GetSysColor(COLOR_HIGHLIGHT);
    EXPECT_TRUE(highlight);
}

}  // namespace
}  // namespace tessary::testing
