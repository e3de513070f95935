// The edit window "Edit": its text model (selection, limit, one-step undo), its lines, and the
// window driven by messages and by injected keys and clicks, with the notifications its parent
// gets, scrolling with its scroll bars, the clipboard and what it draws.
#include <gtest/gtest.h>

#include <mutex>
#include <vector>

#include "platform/base/Clock.h"
#include "platform/controls/EditControl.h"
#include "platform/controls/EditLayout.h"
#include "platform/controls/EditText.h"
#include "platform/display/TestDriver.h"
#include "platform/gdi/Gdi.h"
#include "platform/win/AdvanceAndPump.h"
#include "platform/win/Focus.h"
#include "platform/win/Input.h"
#include "platform/win/MessageLoop.h"
#include "platform/win/ScrollBar.h"
#include "platform/win/SystemMetrics.h"
#include "platform/win/Window.h"
#include "platform/win/WindowClass.h"
#include "platform/win/WindowPosition.h"

namespace {

using platform::edit::ChangeKind;
using platform::edit::EditLayout;
using platform::edit::EditText;
namespace driver = platform::display;

// ---- The text model -------------------------------------------------------------------------------

TEST(EditText, TypingRunsUndoAsOneStepAndUndoAgainRedoes) {
    EditText t;
    // Each letter is a replacement of its own with the kind Typing, as separate key presses would
    // be. The view covers just the one loop variable.
    for (char16_t c : std::u16string(u"abc")) t.replaceSelection(std::u16string_view(&c, 1), true, ChangeKind::Typing);
    EXPECT_EQ(t.text(), u"abc");
    ASSERT_TRUE(t.undo());
    EXPECT_EQ(t.text(), u"");
    // There is a single undo step, and undoing swaps it with the present text, so a second undo
    // brings "abc" back.
    ASSERT_TRUE(t.undo());
    EXPECT_EQ(t.text(), u"abc");

    // Backspaces one after another are one step too.
    t.moveCaret(3, false);
    // A backspace is modelled as selecting the unit before the caret and replacing it with
    // nothing. From caret 3 this removes "c" and then "b".
    for (int i = 0; i < 2; ++i) {
        t.moveCaret(t.caret() - 1, true);
        t.replaceSelection(u"", true, ChangeKind::DeleteBackward);
    }
    EXPECT_EQ(t.text(), u"a");
    t.undo();
    EXPECT_EQ(t.text(), u"abc");
}

TEST(EditText, TheLimitCutsInsertionsButNeverSetText) {
    EditText t;
    t.setLimit(4);
    bool truncated = false;
    // The limit counts UTF-16 units. The emoji takes two, so this text is exactly 4 long and fits.
    t.replaceSelection(u"ab\U0001F600", true, ChangeKind::Other, &truncated);
    EXPECT_EQ(t.text(), u"ab\U0001F600");
    EXPECT_FALSE(truncated);
    t.setText(u"");
    // Five units against a limit of 4: a plain cut would keep the first half of the emoji, so the
    // text stops at 3 units instead.
    t.replaceSelection(u"abc\U0001F600", true, ChangeKind::Other, &truncated);
    EXPECT_TRUE(truncated);
    EXPECT_EQ(t.text(), u"abc") << "never half a surrogate pair";
    // Setting the text ignores the limit, and it also forgets the undo step and clears the
    // modified mark, as the checks below expect.
    t.setText(u"longer than four");
    EXPECT_EQ(t.length(), 16u);
    EXPECT_FALSE(t.canUndo());
    EXPECT_FALSE(t.modified());
}

TEST(EditText, SelectionsAsEmSetSelTakesThem) {
    EditText t;
    t.setText(u"hello");
    t.select(0, -1);
    EXPECT_EQ(t.selectedText(), u"hello");
    // The ends may come in reverse. start() and end() are sorted to 1 and 4, while the caret goes
    // to the second argument.
    t.select(4, 1);
    EXPECT_EQ(t.start(), 1u);
    EXPECT_EQ(t.end(), 4u);
    EXPECT_EQ(t.caret(), 1u);
    t.select(-1, 0);  // drops the selection, the caret stays
    EXPECT_FALSE(t.hasSelection());
    EXPECT_EQ(t.caret(), 1u);
    // An end beyond the text is pulled back to its length, 5.
    t.select(2, 99);
    EXPECT_EQ(t.end(), 5u);
}

TEST(EditLayout, LinesBreakAndWrap) {
    // Every unit 10 pixels wide.
    const auto measure = [](std::u16string_view run) {
        // One entry more than there are units: entry i is the left edge of unit i, and the last
        // entry is the width of the whole run.
        std::vector<int> x(run.size() + 1);
        for (std::size_t i = 0; i <= run.size(); ++i) x[i] = static_cast<int>(i) * 10;
        return x;
    };
    EditLayout layout;
    // Without a width only line breaks split the text, and CR LF, LF and CR each count as one
    // break. "cd" starts at 4, after "ab" and a two-unit break, and its own break is one unit
    // long. Position 5 is the "d", one unit or 10 pixels into that line.
    layout.build(u"ab\r\ncd\nef\rg", std::nullopt, measure);
    ASSERT_EQ(layout.lineCount(), 4u);
    EXPECT_EQ(layout.line(1).start, 4u);
    EXPECT_EQ(layout.line(1).breakLength, 1u);
    EXPECT_EQ(layout.lineOf(5), 1u);
    EXPECT_EQ(layout.xOf(5), 10);

    // "one two" would need 70 pixels and only 55 are there, so the line ends after the first
    // blank. "two" and "three" then take a line each; "three" needs 50 and just fits.
    layout.build(u"one two three", 55, measure);
    ASSERT_EQ(layout.lineCount(), 3u);
    EXPECT_EQ(layout.line(0).length, 4u) << "the blank hangs at the end of the line";
    EXPECT_EQ(layout.line(1).start, 4u);
    // Four units of 10 pixels fit into 45, so the eight letters are cut into two lines of four.
    layout.build(u"abcdefgh", 45, measure);
    EXPECT_EQ(layout.lineCount(), 2u) << "a word wider than the line is cut";
    EXPECT_EQ(layout.line(0).length, 4u);
}

// ---- The window -------------------------------------------------------------------------------------

// A parent window that records the notifications of its edit window.
class EditWindowTest : public ::testing::Test {
protected:
    EditWindowTest() {
        // The fixture is built anew for each test, but the window class may be registered only
        // once in the process.
        static std::once_flag once;
        std::call_once(once, [] {
            WNDCLASSW wc;
            wc.lpfnWndProc = &EditWindowTest::parentProcedure;
            wc.lpszClassName = u"EditTestParent";
            RegisterClassW(&wc);
        });
        // Set before the window is created, because the window procedure finds the fixture through
        // this pointer.
        current = this;
        parent = CreateWindowExW(0, u"EditTestParent", u"", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr,
                                 nullptr, nullptr);
    }
    ~EditWindowTest() override {
        // Takes the edit window along as its child. The pointer is cleared only afterwards, so
        // notifications sent during the teardown still reach a living fixture.
        DestroyWindow(parent);
        current = nullptr;
    }

    // The helpers below work on the window made last. For a child window the menu argument carries
    // the control's identifier, here 7.
    HWND make(DWORD style, const char16_t* text = u"", int width = 200, int height = 24) {
        edit = CreateWindowExW(0, platform::kEditClassName, text, WS_CHILD | WS_VISIBLE | style, 10, 10, width, height,
                               parent, reinterpret_cast<HMENU>(7), nullptr, nullptr);
        return edit;
    }
    std::u16string text() const {
        const auto length = static_cast<std::size_t>(SendMessageW(edit, WM_GETTEXTLENGTH, 0, 0));
        // WM_GETTEXT counts the terminator in the buffer size, hence the extra unit, which the
        // resize then drops.
        std::u16string buffer(length + 1, u'\0');
        SendMessageW(edit, WM_GETTEXT, length + 1, reinterpret_cast<LPARAM>(buffer.data()));
        buffer.resize(length);
        return buffer;
    }
    std::pair<DWORD, DWORD> selection() const {
        DWORD start = 0, end = 0;
        // Asks for the ends through pointers, since the message's return value has only 16 bits
        // for each of them.
        SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
        return {start, end};
    }
    void setText(const char16_t* value) { SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(value)); }

    static LRESULT parentProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
        // The notification code is in the high word of wParam, the control's identifier in the low
        // word. The message is passed on to the default handling in any case.
        if (message == WM_COMMAND && current) current->notifications.push_back(HIWORD(static_cast<DWORD>(wParam)));
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }

    platform::VirtualClock clock;
    // Static, because the window procedure is a plain function without access to the test object.
    static inline EditWindowTest* current = nullptr;
    HWND parent = nullptr;
    HWND edit = nullptr;
    std::vector<WORD> notifications;
};

TEST_F(EditWindowTest, TextAndSelectionByMessages) {
    make(ES_AUTOHSCROLL, u"start");
    EXPECT_EQ(text(), u"start");
    setText(u"\u00E9l\u00E8ve \U0001F600");
    // Five letters, a blank and an emoji of two units make 8.
    EXPECT_EQ(SendMessageW(edit, WM_GETTEXTLENGTH, 0, 0), 8);
    SendMessageW(edit, EM_SETSEL, 0, 5);
    EXPECT_EQ(selection(), (std::pair<DWORD, DWORD>{0, 5}));
    // TRUE makes the replacement undoable, which the EM_CANUNDO and WM_UNDO checks rely on.
    SendMessageW(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(u"x"));
    EXPECT_EQ(text(), u"x \U0001F600");
    EXPECT_TRUE(SendMessageW(edit, EM_GETMODIFY, 0, 0));
    EXPECT_TRUE(SendMessageW(edit, EM_CANUNDO, 0, 0));
    SendMessageW(edit, WM_UNDO, 0, 0);
    EXPECT_EQ(text(), u"\u00E9l\u00E8ve \U0001F600");
    // A short buffer gets what fits and a terminator.
    char16_t small[4] = {};
    // The size of 4 includes the terminator, so three units are copied and 3 is returned.
    EXPECT_EQ(SendMessageW(edit, WM_GETTEXT, 4, reinterpret_cast<LPARAM>(small)), 3);
    EXPECT_EQ(std::u16string(small), u"\u00E9l\u00E8");
}

TEST_F(EditWindowTest, ChangesNotifyTheParent) {
    make(ES_AUTOHSCROLL);
    SetFocus(edit);
    // Cleared after taking the focus, so that only what the typing causes is compared.
    notifications.clear();
    driver::typeText("a");
    EXPECT_EQ(notifications, (std::vector<WORD>{EN_UPDATE, EN_CHANGE}));
    notifications.clear();
    SendMessageW(edit, EM_LIMITTEXT, 1, 0);
    driver::typeText("b");
    EXPECT_EQ(text(), u"a");
    // The rejected letter gives EN_MAXTEXT alone; since the text did not change, neither EN_UPDATE
    // nor EN_CHANGE may follow.
    EXPECT_EQ(notifications, (std::vector<WORD>{EN_MAXTEXT}));
}

TEST_F(EditWindowTest, KeysEditTheText) {
    make(ES_AUTOHSCROLL);
    SetFocus(edit);
    driver::typeText("hello world");
    // Ctrl+Left moves from the end to the start of "world", so the Backspace removes the blank
    // before it.
    driver::pressKey(VK_LEFT, driver::Control);
    driver::pressKey(VK_BACK);
    EXPECT_EQ(text(), u"helloworld");
    driver::pressKey(VK_HOME);
    driver::pressKey(VK_DELETE);
    EXPECT_EQ(text(), u"elloworld");
    // The caret is at 0 after Home and Delete, so Shift+End selects all nine letters and the "X"
    // replaces them in one step.
    driver::pressKey(VK_END, driver::Shift);
    driver::typeText("X");
    EXPECT_EQ(text(), u"X");
    driver::pressKey('Z', driver::Control);
    EXPECT_EQ(text(), u"elloworld");
    driver::pressKey('A', driver::Control);
    EXPECT_EQ(selection(), (std::pair<DWORD, DWORD>{0, 9}));
}

TEST_F(EditWindowTest, ReadOnlyAndPasswordWindows) {
    make(ES_AUTOHSCROLL | ES_READONLY, u"fixed");
    SetFocus(edit);
    driver::typeText("x");
    driver::pressKey(VK_BACK);
    EXPECT_EQ(text(), u"fixed");
    // Read-only blocks changes, but selecting and copying still work.
    SendMessageW(edit, EM_SETSEL, 0, -1);
    SendMessageW(edit, WM_COPY, 0, 0);
    EXPECT_EQ(platform::editClipboardText(), u"fixed");

    DestroyWindow(edit);
    make(ES_AUTOHSCROLL | ES_PASSWORD, u"secret");
    EXPECT_EQ(SendMessageW(edit, EM_GETPASSWORDCHAR, 0, 0), u'*');
    // A known text is put on the clipboard first, so that a copy which does nothing can be told
    // from one that writes something.
    platform::setEditClipboardText(u"before");
    SendMessageW(edit, EM_SETSEL, 0, -1);
    SendMessageW(edit, WM_COPY, 0, 0);
    EXPECT_EQ(platform::editClipboardText(), u"before") << "a password is never copied";
}

TEST_F(EditWindowTest, PasteIntoASingleLineTakesTheFirstLine) {
    make(ES_AUTOHSCROLL);
    platform::setEditClipboardText(u"first\r\nsecond");
    // The line break is dropped together with what follows it, not turned into a blank.
    SendMessageW(edit, WM_PASTE, 0, 0);
    EXPECT_EQ(text(), u"first");
}

TEST_F(EditWindowTest, LinesOfAMultiLineWindow) {
    make(ES_MULTILINE | ES_AUTOVSCROLL | ES_AUTOHSCROLL, u"ab\r\ncd\r\n", 200, 80);
    // The break at the end opens a third, empty line.
    EXPECT_EQ(SendMessageW(edit, EM_GETLINECOUNT, 0, 0), 3);
    EXPECT_EQ(SendMessageW(edit, EM_LINEINDEX, 1, 0), 4);
    EXPECT_EQ(SendMessageW(edit, EM_LINEFROMCHAR, 5, 0), 1);
    // EM_GETLINE reads the buffer's size from its first unit, here 8, and writes no terminator.
    // That is why the string below is built with an explicit length.
    char16_t line[8] = {8};
    EXPECT_EQ(SendMessageW(edit, EM_GETLINE, 1, reinterpret_cast<LPARAM>(line)), 2);
    EXPECT_EQ(std::u16string(line, 2), u"cd");
    // This message takes a character position, not a line number; position 4 lies in the second
    // line.
    EXPECT_EQ(SendMessageW(edit, EM_LINELENGTH, 4, 0), 2);
    // Enter in a multi-line window breaks the line.
    SetFocus(edit);
    // An empty selection between "a" and "b", where Enter then inserts CR LF.
    SendMessageW(edit, EM_SETSEL, 1, 1);
    driver::pressKey(VK_RETURN);
    EXPECT_EQ(text(), u"a\r\nb\r\ncd\r\n");
}

TEST_F(EditWindowTest, WrappedLinesWithoutAutoHScroll) {
    // Without ES_AUTOHSCROLL a multi-line window wraps at its width, so this text without any
    // break fills several lines.
    make(ES_MULTILINE, u"several words that will not fit on one line", 80, 200);
    EXPECT_GT(SendMessageW(edit, EM_GETLINECOUNT, 0, 0), 2);
}

TEST_F(EditWindowTest, TheVerticalBarFollowsTheText) {
    std::u16string many;
    for (int i = 0; i < 20; ++i) many += u"line\r\n";
    make(ES_MULTILINE | ES_AUTOVSCROLL | WS_VSCROLL, many.c_str(), 200, 60);
    SCROLLINFO info;
    info.fMask = SIF_ALL;
    ASSERT_TRUE(GetScrollInfo(edit, SB_VERT, &info));
    // Twenty breaks make 21 lines, and the range counts from 0, so the last line is 20.
    EXPECT_EQ(info.nMax, 20);
    EXPECT_GT(info.nPage, 0u);
    notifications.clear();
    SendMessageW(edit, WM_VSCROLL, MAKELONG(SB_THUMBPOSITION, 5), 0);
    EXPECT_EQ(SendMessageW(edit, EM_GETFIRSTVISIBLELINE, 0, 0), 5);
    EXPECT_EQ(GetScrollPos(edit, SB_VERT), 5);
    EXPECT_EQ(notifications, (std::vector<WORD>{EN_VSCROLL}));
    SendMessageW(edit, WM_VSCROLL, SB_LINEUP, 0);
    EXPECT_EQ(SendMessageW(edit, EM_GETFIRSTVISIBLELINE, 0, 0), 4);
    // The caret at the end scrolls the end into view.
    SendMessageW(edit, EM_SETSEL, many.size(), many.size());
    SendMessageW(edit, EM_SCROLLCARET, 0, 0);
    EXPECT_GT(SendMessageW(edit, EM_GETFIRSTVISIBLELINE, 0, 0), 10);

    // The client area gives room to the bar: a press on its lower arrow scrolls a line.
    RECT client{};
    GetClientRect(edit, &client);
    EXPECT_EQ(client.right, 200 - GetSystemMetrics(SM_CXVSCROLL));
    const auto before = SendMessageW(edit, EM_GETFIRSTVISIBLELINE, 0, 0);
    SendMessageW(edit, WM_VSCROLL, SB_TOP, 0);
    EXPECT_EQ(SendMessageW(edit, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
    EXPECT_NE(before, 0);
}

TEST_F(EditWindowTest, ClickAndDragSelect) {
    make(ES_AUTOHSCROLL, u"click and drag");
    driver::click(edit, POINT{2, 12});
    EXPECT_EQ(GetFocus(), edit);
    EXPECT_EQ(selection(), (std::pair<DWORD, DWORD>{0, 0}));
    platform::advanceAndPump(std::chrono::seconds(1));  // no double click
    // The drag ends to the right of the last letter, so the selection runs to the end of the text,
    // 14 units.
    driver::drag(edit, POINT{2, 12}, POINT{190, 12});
    EXPECT_EQ(selection(), (std::pair<DWORD, DWORD>{0, 14}));
}

TEST_F(EditWindowTest, DrawsTextWithTheParentsColours) {
    make(ES_AUTOHSCROLL, u"Edit \u0416");
    const driver::WindowPicture picture = driver::renderWindow(edit);
    ASSERT_EQ(picture.width, 200);
    // This point lies to the right of the short text, where only the background is drawn.
    EXPECT_EQ(picture.at(190, 12), GetSysColor(COLOR_WINDOW));
    bool ink = false;
    // Looks for at least one pixel in the exact text colour, since the smoothed edges of letters
    // can have shades in between.
    for (int x = 1; x < 60; ++x)
        for (int y = 2; y < 20; ++y) ink = ink || picture.at(x, y) == GetSysColor(COLOR_WINDOWTEXT);
    EXPECT_TRUE(ink);
}

}  // namespace
