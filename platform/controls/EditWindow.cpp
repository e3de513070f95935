// The edit window "Edit" (EditControl.h): its window procedure, painting, keys, pointer,
// scrolling, clipboard and context menu. The text itself is EditText; its lines EditLayout.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/controls/EditControl.h"
#include "platform/controls/EditLayout.h"
#include "platform/controls/EditText.h"
#include "platform/forms/PopupList.h"
#include "platform/gdi/Font.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/TextEngine.h"
#include "platform/shell/Clipboard.h"
#include "platform/text/CodePage.h"
#include "platform/win/Cursor.h"
#include "platform/win/Focus.h"
#include "platform/win/Input.h"
#include "platform/win/MessageLoop.h"
#include "platform/win/Painting.h"
#include "platform/win/ScrollBar.h"
#include "platform/win/Window.h"
#include "platform/win/WindowClass.h"
#include "platform/win/WindowPosition.h"

namespace platform {
namespace {

using edit::ChangeKind;
using edit::EditLayout;
using edit::EditLine;
using edit::EditText;

constexpr int kMargin = 1;           // pixels between the client edge and the text, left and right
constexpr int kWheelLines = 3;       // lines a wheel notch scrolls
constexpr LONG_PTR kIdleLimit = -1;  // no goal column

// The state of one edit window. `layout` is a cache of lines that counts only while layoutValid is
// set: what changes the text, the font, the width or the password character clears the flag, and
// code that reads the lines calls layoutOf() first. firstLine and scrollX are the scroll position
// that painting and hit testing both start from.
struct EditState {
    EditText text;
    EditLayout layout;
    bool layoutValid = false;
    HFONT font = nullptr;
    char16_t passwordChar = 0;
    std::size_t firstLine = 0;  // multi-line: the top visible line
    int scrollX = 0;            // pixels the text is scrolled to the left
    bool focused = false;
    bool selecting = false;     // the left button is held after a press in the text
    char16_t pendingHigh = 0;   // the first unit of a surrogate pair typed, waiting for the second
    LONG_PTR goalX = kIdleLimit;  // where Up and Down aim, kept over lines shorter than it
    HGLOBAL handle = nullptr;     // EM_GETHANDLE's block
    SCROLLINFO shownBars[2];      // what the scroll bars were last told
};

// Edit windows belong to their thread, like every window.
thread_local std::unordered_map<HWND, std::shared_ptr<EditState>> states;

DWORD styleOf(HWND hwnd) { return static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_STYLE)); }
bool isMultiLine(HWND hwnd) { return (styleOf(hwnd) & ES_MULTILINE) != 0; }
bool isReadOnly(HWND hwnd) { return (styleOf(hwnd) & ES_READONLY) != 0; }
// Comparing both masked bits with ES_MULTILINE tests two things at once: the multi-line bit is set
// and ES_AUTOHSCROLL is clear.
bool wraps(HWND hwnd) { return (styleOf(hwnd) & (ES_MULTILINE | ES_AUTOHSCROLL)) == ES_MULTILINE; }

HFONT fontOf(const EditState& s) {
    // The fallback is not stored in the state, so WM_GETFONT still answers null until a font is
    // set.
    return s.font ? s.font : reinterpret_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

int lineHeight(const EditState& s) {
    const auto font = gdi::findFont(fontOf(s));
    // Callers divide by this height, so it must stay at least 1; 16 stands in when the font cannot
    // be found.
    return font ? std::max(1, font->metrics().height) : 16;
}

RECT formatRect(HWND hwnd) {
    RECT client{};
    GetClientRect(hwnd, &client);
    RECT r{client.left + kMargin, client.top, client.right - kMargin, client.bottom};
    // A window narrower than its two margins gets an empty rectangle instead of a negative width.
    if (r.right < r.left) r.right = r.left;
    return r;
}

std::size_t visibleLines(HWND hwnd, const EditState& s) {
    const RECT r = formatRect(hwnd);
    // Counts whole lines: 50 pixels at 16 a line give 3. The minimum of 1 keeps paging moving in a
    // window lower than one line.
    return static_cast<std::size_t>(std::max<LONG>(1, (r.bottom - r.top) / lineHeight(s)));
}

// The text as it shows: the password character once per character.
std::u16string displayOf(HWND hwnd, const EditState& s, std::u16string_view run) {
    if (!(styleOf(hwnd) & ES_PASSWORD) || s.passwordChar == 0) return std::u16string(run);
    // The result is as long as `run`, so an index into the text is also an index into what shows.
    // Measuring and selection painting rely on that.
    std::u16string shown(run.size(), s.passwordChar);
    return shown;
}

// x positions of every unit boundary of `run`, measured with the window's font.
std::vector<int> measure(HWND hwnd, const EditState& s, std::u16string_view run) {
    const auto font = gdi::findFont(fontOf(s));
    if (!font) return std::vector<int>(run.size() + 1, 0);
    const std::u16string shown = displayOf(hwnd, s, run);
    // Byte offsets of each unit in the UTF-8 form (a lone surrogate shows as U+FFFD, 3 bytes).
    std::vector<int> offsets(shown.size() + 1, 0);
    int bytes = 0;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        offsets[i] = bytes;
        const char16_t u = shown[i];
        if (edit::isHighSurrogate(u) && i + 1 < shown.size() && edit::isLowSurrogate(shown[i + 1])) {
            // Both units of a pair get the offset where the pair begins, which gives them the same
            // x. For "a", a pair and "b" the offsets are 0, 1, 1, 5 and the end 6.
            offsets[++i] = bytes;
            bytes += 4;
        } else {
            bytes += u < 0x80 ? 1 : u < 0x800 ? 2 : 3;
        }
    }
    offsets[shown.size()] = bytes;
    return gdi::TextEngine::shared().positions(*font, utf16ToUtf8(shown), offsets);
}

// Rebuilds the lines if something cleared layoutValid, else costs nothing, so it may be called
// freely. References to lines taken from the layout go stale at the next rebuild.
EditState& layoutOf(HWND hwnd, EditState& s) {
    if (s.layoutValid) return s;
    std::optional<int> wrap;
    if (wraps(hwnd)) {
        const RECT r = formatRect(hwnd);
        // A width of 0 would still be a wrap width, so at least one pixel is used.
        wrap = std::max<LONG>(1, r.right - r.left);
    }
    s.layout.build(s.text.text(), wrap, [&](std::u16string_view run) { return measure(hwnd, s, run); });
    s.layoutValid = true;
    return s;
}

// Where a line starts on the screen: the formatting rectangle, the alignment, the scrolling.
int lineLeft(HWND hwnd, const EditState& s, const EditLine& line) {
    const RECT r = formatRect(hwnd);
    const int width = r.right - r.left;
    int shift = 0;
    const DWORD style = styleOf(hwnd);
    // The shift never goes below 0, so a line wider than the window starts at the left edge and is
    // reached by scrolling. In 200 pixels, a line of 80 is shifted by 119 when right-aligned, one
    // pixel being left for the caret, and by 60 when centred.
    if (style & ES_RIGHT) shift = std::max(0, width - line.width() - 1);
    else if (style & ES_CENTER) shift = std::max(0, (width - line.width()) / 2);
    return r.left + shift - s.scrollX;
}

int lineTop(HWND hwnd, const EditState& s, std::size_t line) {
    return formatRect(hwnd).top + static_cast<int>(static_cast<long long>(line) - static_cast<long long>(s.firstLine)) *
                                      lineHeight(s);
}

void notifyParent(HWND hwnd, WORD code) {
    const HWND parent = GetParent(hwnd);
    if (!parent) return;
    const auto id = static_cast<WORD>(GetWindowLongPtrW(hwnd, GWLP_ID));
    // SendMessageW returns after the parent's handler has run, and that handler may change the
    // text or destroy this window. Callers that go on working afterwards test IsWindow() first.
    SendMessageW(parent, WM_COMMAND, MAKELONG(id, code), reinterpret_cast<LPARAM>(hwnd));
}

void updateScrollBars(HWND hwnd, EditState& s) {
    const DWORD style = styleOf(hwnd);
    layoutOf(hwnd, s);
    if (style & WS_VSCROLL) {
        SCROLLINFO info;
        info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
        info.nMin = 0;
        // The range includes its maximum, so 100 lines run from 0 to 99.
        info.nMax = static_cast<int>(s.layout.lineCount()) - 1;
        info.nPage = static_cast<UINT>(visibleLines(hwnd, s));
        info.nPos = static_cast<int>(s.firstLine);
        SCROLLINFO& shown = s.shownBars[SB_VERT];
        // The bar is told only when a value differs from the last one sent, since this runs on
        // each caret move.
        if (info.nMax != shown.nMax || info.nPage != shown.nPage || info.nPos != shown.nPos) {
            shown = info;
            SetScrollInfo(hwnd, SB_VERT, &info, TRUE);
        }
    }
    if (style & WS_HSCROLL) {
        const RECT r = formatRect(hwnd);
        SCROLLINFO info;
        info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
        info.nMin = 0;
        info.nMax = std::max(0, s.layout.maxWidth());
        info.nPage = static_cast<UINT>(std::max<LONG>(1, r.right - r.left));
        info.nPos = s.scrollX;
        SCROLLINFO& shown = s.shownBars[SB_HORZ];
        if (info.nMax != shown.nMax || info.nPage != shown.nPage || info.nPos != shown.nPos) {
            shown = info;
            SetScrollInfo(hwnd, SB_HORZ, &info, TRUE);
        }
    }
}

std::size_t lastFirstLine(HWND hwnd, EditState& s) {
    const std::size_t count = layoutOf(hwnd, s).layout.lineCount();
    const std::size_t shown = visibleLines(hwnd, s);
    // With 100 lines and 20 visible the last top line is 80, which puts the final line at the
    // bottom edge. Text that fits does not scroll.
    return count > shown ? count - shown : 0;
}

int lastScrollX(HWND hwnd, EditState& s) {
    const RECT r = formatRect(hwnd);
    // The extra pixel leaves room for the caret behind the widest line: 500 pixels of text in a
    // width of 300 scroll up to 201.
    return std::max(0, layoutOf(hwnd, s).layout.maxWidth() - static_cast<int>(r.right - r.left) + 1);
}

// Scrolls so that the caret shows.
void scrollCaretIntoView(HWND hwnd, EditState& s) {
    layoutOf(hwnd, s);
    const std::size_t caret = s.text.caret();
    const std::size_t line = s.layout.lineOf(caret);
    if (isMultiLine(hwnd)) {
        const std::size_t shown = visibleLines(hwnd, s);
        if (line < s.firstLine) s.firstLine = line;
        else if (line >= s.firstLine + shown) s.firstLine = line - shown + 1;
    }
    const RECT r = formatRect(hwnd);
    const int width = r.right - r.left;
    const int x = s.layout.xOf(caret);
    const EditLine& l = s.layout.line(line);
    // lineLeft() already includes the left edge and the scrolling, so both are taken out again to
    // leave only the alignment.
    const int shift = lineLeft(hwnd, s, l) + s.scrollX - r.left;  // the alignment's share
    const int onScreen = shift + x - s.scrollX;
    // Scrolling goes a quarter of the width further than needed, so the next few moves do not
    // scroll again. With width 200 and scrollX 0, a caret at 250 sets scrollX to 101 and lands at
    // 149.
    if (onScreen < 0) s.scrollX = std::max(0, shift + x - width / 4);
    else if (onScreen > width - 1) s.scrollX = shift + x - width + 1 + width / 4;
    s.scrollX = std::clamp(s.scrollX, 0, std::max(0, s.layout.maxWidth() + width / 4));
    // When the widest line fits, the text returns to its unscrolled place, for example after a
    // long line was deleted.
    if (s.layout.maxWidth() < width) s.scrollX = 0;
    updateScrollBars(hwnd, s);
}

void changed(HWND hwnd, EditState& s) {
    // Cleared before the parent hears of the change, because its EN_UPDATE handler may ask for
    // lines or positions and must get those of the new text.
    s.layoutValid = false;
    s.goalX = kIdleLimit;
    notifyParent(hwnd, EN_UPDATE);
    // The parent may destroy the window while handling EN_UPDATE. The state is still alive then,
    // held by editProcedure(), but there is no window left to scroll or repaint.
    if (!IsWindow(hwnd)) return;
    scrollCaretIntoView(hwnd, s);
    InvalidateRect(hwnd, nullptr, TRUE);
    notifyParent(hwnd, EN_CHANGE);
}

// Replaces the selection for the operator or a caller; tells the parent.
void replace(HWND hwnd, EditState& s, std::u16string_view insert, bool undoable, ChangeKind kind) {
    bool truncated = false;
    const bool done = s.text.replaceSelection(insert, undoable, kind, &truncated);
    if (done) changed(hwnd, s);
    // Told apart from `done`, since an insertion cut to nothing changes no text and still has to
    // report EN_MAXTEXT. The window is tested again because changed() notified the parent twice.
    if (truncated && IsWindow(hwnd)) notifyParent(hwnd, EN_MAXTEXT);
}

void moveCaret(HWND hwnd, EditState& s, std::size_t position, bool extend) {
    s.text.moveCaret(position, extend);
    // Also brings the lines and the scroll bars up to date. The repaint that follows covers the
    // whole window, as both the caret and the selection are drawn by paint().
    scrollCaretIntoView(hwnd, s);
    InvalidateRect(hwnd, nullptr, TRUE);
}

// ---- Clipboard ---------------------------------------------------------------------------------

bool mayCopy(HWND hwnd, const EditState& s) { return s.text.hasSelection() && !(styleOf(hwnd) & ES_PASSWORD); }

void copySelection(HWND hwnd, const EditState& s) {
    // In a password window nothing is copied and the clipboard keeps what it had.
    if (!mayCopy(hwnd, s)) return;
    setEditClipboardText(std::u16string(s.text.selectedText()));
}

void clearSelection(HWND hwnd, EditState& s) {
    // Used by the menu, WM_CLEAR and the delete keys; it is recorded as ChangeKind::Other, so
    // removing a selection is an undo step of its own.
    if (isReadOnly(hwnd) || !s.text.hasSelection()) return;
    replace(hwnd, s, u"", true, ChangeKind::Other);
}

void cutSelection(HWND hwnd, EditState& s) {
    if (!mayCopy(hwnd, s) || isReadOnly(hwnd)) return;
    // Copying comes first, since clearing removes the selection that is copied. The test above
    // also covers passwords: cutting does nothing there, while deleting still works.
    copySelection(hwnd, s);
    clearSelection(hwnd, s);
}

void paste(HWND hwnd, EditState& s) {
    if (isReadOnly(hwnd)) return;
    std::u16string text = editClipboardText();
    if (!isMultiLine(hwnd)) {
        // A single line takes the first line of what was copied.
        const auto end = text.find_first_of(u"\r\n");
        if (end != std::u16string::npos) text.resize(end);
    }
    replace(hwnd, s, text, true, ChangeKind::Other);
}

void undo(HWND hwnd, EditState& s) {
    // The read-only test has to come first, because EditText::undo() changes the text as soon as
    // it is called.
    if (isReadOnly(hwnd) || !s.text.undo()) return;
    changed(hwnd, s);
}

// ---- Painting ----------------------------------------------------------------------------------

void paint(HWND hwnd, EditState& s) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    if (!dc) return;
    const bool enabled = IsWindowEnabled(hwnd) != FALSE;
    const bool asStatic = !enabled || isReadOnly(hwnd);
    // The colours are set before the parent is asked, so a parent that sets none of them still
    // gets readable defaults for the state the window is in.
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    SetBkColor(dc, GetSysColor(asStatic ? COLOR_3DFACE : COLOR_WINDOW));
    SetBkMode(dc, OPAQUE);
    HBRUSH brush = reinterpret_cast<HBRUSH>(SendMessageW(GetParent(hwnd), asStatic ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT,
                                                         reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(hwnd)));
    // The parent's handler ran inside the SendMessageW call and may have destroyed the window.
    if (!IsWindow(hwnd)) return;
    if (!brush) brush = GetSysColorBrush(asStatic ? COLOR_3DFACE : COLOR_WINDOW);
    RECT client{};
    GetClientRect(hwnd, &client);
    FillRect(dc, &client, brush);
    // Set after the parent's answer, so grey wins over a text colour the parent chose.
    if (!enabled) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));

    layoutOf(hwnd, s);
    HFONT previousFont = SelectObject(dc, fontOf(s));
    const RECT format = formatRect(hwnd);
    const int height = lineHeight(s);
    // The selection is hidden while another window has the focus, unless ES_NOHIDESEL asks to keep
    // it visible. It still exists and shows again when the focus returns.
    const bool showSelection = s.text.hasSelection() && (s.focused || (styleOf(hwnd) & ES_NOHIDESEL));
    const std::size_t selStart = s.text.start();
    const std::size_t selEnd = s.text.end();
    // One line more than fit whole, so that a partly visible line at the bottom is drawn too.
    const std::size_t lastLine = isMultiLine(hwnd) ? std::min(s.layout.lineCount(), s.firstLine + visibleLines(hwnd, s) + 1)
                                                   : s.layout.lineCount();
    const std::u16string& text = s.text.text();
    for (std::size_t i = isMultiLine(hwnd) ? s.firstLine : 0; i < lastLine; ++i) {
        const EditLine& line = s.layout.line(i);
        const int left = lineLeft(hwnd, s, line);
        const int top = lineTop(hwnd, s, i);
        if (top >= format.bottom) break;
        const std::u16string shown = displayOf(hwnd, s, std::u16string_view(text).substr(line.start, line.length));
        ExtTextOutW(dc, left, top, ETO_CLIPPED, &format, shown.data(), static_cast<UINT>(shown.size()), nullptr);
        if (!showSelection) continue;
        // The part of the selection on this line: a selection of 3 to 12 on a line that starts at
        // 8 with 10 units gives 8 to 12. Where nothing overlaps, a is not below b and the line is
        // done.
        const std::size_t a = std::max(selStart, line.start);
        const std::size_t b = std::min(selEnd, line.start + line.length);
        if (a >= b) continue;
        RECT band{left + line.x[a - line.start], top, left + line.x[b - line.start], top + height};
        band.left = std::max(band.left, format.left);
        band.right = std::min(band.right, format.right);
        if (band.left >= band.right) continue;
        // The selected part is painted over the normal line. The whole line is then drawn again
        // from the same left edge, clipped to the band, so the letters stay exactly where they
        // were.
        FillRect(dc, &band, GetSysColorBrush(COLOR_HIGHLIGHT));
        const COLORREF ink = SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
        const int mode = SetBkMode(dc, TRANSPARENT);
        ExtTextOutW(dc, left, top, ETO_CLIPPED, &band, shown.data(), static_cast<UINT>(shown.size()), nullptr);
        // The next line is drawn with the normal colours again, so both settings are put back
        // here.
        SetBkMode(dc, mode);
        SetTextColor(dc, ink);
    }
    if (s.focused) {
        const std::size_t caretLine = s.layout.lineOf(s.text.caret());
        const EditLine& line = s.layout.line(caretLine);
        const int x = lineLeft(hwnd, s, line) + s.layout.xOf(s.text.caret());
        const int top = lineTop(hwnd, s, caretLine);
        // The caret may stand in the margin pixel on either side, so it still shows before the
        // first and behind the last character of a line that fills the width.
        if (x >= format.left - 1 && x < format.right + 1 && top < format.bottom) {
            RECT caret{x, std::max<LONG>(top, format.top), x + 1, std::min<LONG>(top + height, format.bottom)};
            // Uses the current text colour, so the caret follows the parent's choice or the grey.
            // This brush is made here and deleted here; the one used for the background is not
            // ours to delete.
            HBRUSH ink = CreateSolidBrush(GetTextColor(dc));
            FillRect(dc, &caret, ink);
            DeleteObject(ink);
        }
    }
    // The window's font must not stay selected in a device context that EndPaint() gives back.
    SelectObject(dc, previousFont);
    EndPaint(hwnd, &ps);
}

// ---- Keys and pointer --------------------------------------------------------------------------

bool held(int key) { return GetKeyState(key) < 0; }

std::size_t indexAtPoint(HWND hwnd, EditState& s, POINT p) {
    layoutOf(hwnd, s);
    std::size_t line = 0;
    if (isMultiLine(hwnd)) {
        const int top = formatRect(hwnd).top;
        // Above the text the row is -1 at whatever distance, since dividing a small negative
        // number would give 0. Dragging there moves the caret to the line before the first visible
        // one, and showing the caret then scrolls up by one line.
        const long long row = p.y < top ? -1 : (p.y - top) / lineHeight(s);
        const long long target = static_cast<long long>(s.firstLine) + row;
        line = static_cast<std::size_t>(std::clamp<long long>(target, 0, static_cast<long long>(s.layout.lineCount()) - 1));
    }
    const EditLine& l = s.layout.line(line);
    return s.layout.indexAt(line, p.x - lineLeft(hwnd, s, l), s.text.text());
}

// Up and Down: the same x on the line `delta` lines away.
std::size_t verticalMove(HWND hwnd, EditState& s, long long delta) {
    layoutOf(hwnd, s);
    const std::size_t caret = s.text.caret();
    const std::size_t line = s.layout.lineOf(caret);
    if (s.goalX == kIdleLimit) s.goalX = s.layout.xOf(caret);
    const long long target = std::clamp<long long>(static_cast<long long>(line) + delta, 0,
                                                   static_cast<long long>(s.layout.lineCount()) - 1);
    return s.layout.indexAt(static_cast<std::size_t>(target), static_cast<int>(s.goalX), s.text.text());
}

void keyDown(HWND hwnd, EditState& s, UINT key) {
    const bool shift = held(VK_SHIFT);
    const bool control = held(VK_CONTROL);
    const std::u16string& text = s.text.text();
    const bool multi = isMultiLine(hwnd);
    // The lines must be current before `line` is taken from them. The reference stays good only
    // until the text changes, so the cases below use it before they change anything.
    layoutOf(hwnd, s);
    const std::size_t caret = s.text.caret();
    const EditLine& line = s.layout.line(s.layout.lineOf(caret));
    // Up, Down, Page Up and Page Down keep aiming at the column they started from.
    if (key != VK_UP && key != VK_DOWN && key != VK_PRIOR && key != VK_NEXT) s.goalX = kIdleLimit;
    switch (key) {
        case VK_LEFT:
        case VK_RIGHT: {
            const bool left = key == VK_LEFT;
            std::size_t to;
            // Without Shift or Ctrl an arrow first collapses the selection to its side: with 3 to
            // 7 selected, Left goes to 3 and Right to 7, wherever the caret was.
            if (s.text.hasSelection() && !shift && !control) to = left ? s.text.start() : s.text.end();
            else if (control) to = left ? edit::previousWordStart(text, caret) : edit::nextWordStart(text, caret);
            else to = left ? edit::previousCharacter(text, caret) : edit::nextCharacter(text, caret);
            moveCaret(hwnd, s, to, shift);
            return;
        }
        case VK_UP:
        case VK_DOWN:
            // In a single line the vertical arrows act as Left and Right, with the same Shift and
            // Ctrl handling.
            if (!multi) return keyDown(hwnd, s, key == VK_UP ? VK_LEFT : VK_RIGHT);
            moveCaret(hwnd, s, verticalMove(hwnd, s, key == VK_UP ? -1 : 1), shift);
            return;
        case VK_PRIOR:
        case VK_NEXT: {
            if (!multi) return;
            const auto page = static_cast<long long>(visibleLines(hwnd, s));
            const std::size_t to = verticalMove(hwnd, s, key == VK_PRIOR ? -page : page);
            const long long first = static_cast<long long>(s.firstLine) + (key == VK_PRIOR ? -page : page);
            s.firstLine = static_cast<std::size_t>(std::clamp<long long>(first, 0, static_cast<long long>(lastFirstLine(hwnd, s))));
            moveCaret(hwnd, s, to, shift);
            return;
        }
        // `line` is a line as shown, so in wrapped text Home goes to the start of the wrapped
        // part, not of the paragraph.
        case VK_HOME: moveCaret(hwnd, s, control ? 0 : line.start, shift); return;
        case VK_END: moveCaret(hwnd, s, control ? text.size() : line.start + line.length, shift); return;
        case VK_DELETE:
            if (isReadOnly(hwnd)) return;
            // Shift+Delete is the cut key, so it is decided before the plain deletions.
            if (shift) return cutSelection(hwnd, s);
            if (s.text.hasSelection()) return clearSelection(hwnd, s);
            if (caret >= text.size()) return;
            // Selects the next character and replaces it with nothing, so a surrogate pair or a CR
            // LF goes in one press. The kind lets repeated presses share one undo step.
            s.text.moveCaret(edit::nextCharacter(text, caret), true);
            replace(hwnd, s, u"", true, ChangeKind::DeleteForward);
            return;
        case VK_INSERT:
            if (control) copySelection(hwnd, s);
            else if (shift) paste(hwnd, s);
            return;
        default: return;
    }
}

// A typed character that does not fit the limit is refused whole (the selection stays).
void insertTyped(HWND hwnd, EditState& s, std::u16string_view units) {
    // What is selected will be replaced, so it does not count: with limit 10 and 10 units of which
    // 1 is selected, one more unit fits. A CR LF needs room for both units, or neither goes in.
    const std::size_t kept = s.text.length() - (s.text.end() - s.text.start());
    if (kept + units.size() > s.text.limit()) return notifyParent(hwnd, EN_MAXTEXT);
    replace(hwnd, s, units, true, ChangeKind::Typing);
}

void character(HWND hwnd, EditState& s, char16_t unit) {
    switch (unit) {
        // Selecting and copying change no text, so they are handled before the read-only test.
        case 0x01: s.text.select(0, -1); InvalidateRect(hwnd, nullptr, TRUE); return;  // Ctrl+A
        case 0x03: copySelection(hwnd, s); return;                                       // Ctrl+C
        default: break;
    }
    if (isReadOnly(hwnd)) return;
    if (edit::isHighSurrogate(unit)) {
        // Nothing shows yet. The unit waits for the second one, which comes with the next WM_CHAR.
        s.pendingHigh = unit;
        return;
    }
    const char16_t high = s.pendingHigh;
    // Taken and cleared for whatever unit comes next, so a first half that is followed by
    // something else is dropped and cannot join a later character.
    s.pendingHigh = 0;
    switch (unit) {
        case 0x08:  // Backspace
            if (s.text.hasSelection()) return clearSelection(hwnd, s);
            if (s.text.caret() == 0) return;
            // As with Delete, the character is selected first and then replaced, here backwards
            // from the caret and with the kind that merges with earlier Backspaces.
            s.text.moveCaret(edit::previousCharacter(s.text.text(), s.text.caret()), true);
            return replace(hwnd, s, u"", true, ChangeKind::DeleteBackward);
        // Ctrl with a letter arrives as a control character, which is why these commands stand
        // here and not in keyDown().
        case 0x16: return paste(hwnd, s);          // Ctrl+V
        case 0x18: return cutSelection(hwnd, s);   // Ctrl+X
        case 0x1A: return undo(hwnd, s);           // Ctrl+Z
        case u'\r':
        case u'\n':
            // Either character is stored as CR LF, the break that character steps treat as one. A
            // single line ignores the key.
            if (isMultiLine(hwnd)) insertTyped(hwnd, s, u"\r\n");
            return;
        case u'\t':
            if (isMultiLine(hwnd)) insertTyped(hwnd, s, u"\t");
            return;
        default: break;
    }
    // The remaining control characters, such as Escape (0x1B), are not text and are dropped.
    if (unit < 0x20 || unit == 0x7F) return;
    if (edit::isLowSurrogate(unit) && high != 0) {
        const char16_t pair[] = {high, unit};
        // Both units go in together, so the limit and the undo step treat the pair as one
        // character.
        return insertTyped(hwnd, s, std::u16string_view(pair, 2));
    }
    insertTyped(hwnd, s, std::u16string_view(&unit, 1));
}

void scrollVertically(HWND hwnd, EditState& s, long long firstLine) {
    // Brings the wanted line into the range from 0 to the last useful top line, so callers may ask
    // for positions beyond either end, such as firstLine - 1 at the top.
    const auto clamped = static_cast<std::size_t>(std::clamp<long long>(firstLine, 0, static_cast<long long>(lastFirstLine(hwnd, s))));
    // A request that moves nothing sends no EN_VSCROLL and causes no repaint.
    if (clamped == s.firstLine) return;
    s.firstLine = clamped;
    updateScrollBars(hwnd, s);
    InvalidateRect(hwnd, nullptr, TRUE);
    notifyParent(hwnd, EN_VSCROLL);
}

void scrollHorizontally(HWND hwnd, EditState& s, long long x) {
    // Works as scrollVertically() does, but in pixels. The caret is left where it is in both, so
    // it may scroll out of view until the next move brings it back.
    const int clamped = static_cast<int>(std::clamp<long long>(x, 0, lastScrollX(hwnd, s)));
    if (clamped == s.scrollX) return;
    s.scrollX = clamped;
    updateScrollBars(hwnd, s);
    InvalidateRect(hwnd, nullptr, TRUE);
    notifyParent(hwnd, EN_HSCROLL);
}

void scrollRequest(HWND hwnd, EditState& s, bool vertical, WPARAM wParam) {
    const WORD request = LOWORD(wParam);
    // Meaningful only for the two thumb requests, where it is a line number vertically and a pixel
    // offset horizontally, the same units updateScrollBars() gives the bars.
    const auto thumb = static_cast<long long>(HIWORD(wParam));
    if (vertical) {
        if (!isMultiLine(hwnd)) return;
        const auto first = static_cast<long long>(s.firstLine);
        const auto page = static_cast<long long>(visibleLines(hwnd, s));
        switch (request) {
            case SB_LINEUP: return scrollVertically(hwnd, s, first - 1);
            case SB_LINEDOWN: return scrollVertically(hwnd, s, first + 1);
            case SB_PAGEUP: return scrollVertically(hwnd, s, first - page);
            case SB_PAGEDOWN: return scrollVertically(hwnd, s, first + page);
            case SB_THUMBPOSITION:
            case SB_THUMBTRACK: return scrollVertically(hwnd, s, thumb);
            case SB_TOP: return scrollVertically(hwnd, s, 0);
            case SB_BOTTOM: return scrollVertically(hwnd, s, static_cast<long long>(lastFirstLine(hwnd, s)));
            default: return;
        }
    }
    const RECT r = formatRect(hwnd);
    const long long page = std::max<LONG>(1, r.right - r.left);
    // An arrow click moves half a line height, and at least one pixel so that it has an effect
    // with a tiny font.
    const auto step = static_cast<long long>(std::max(1, lineHeight(s) / 2));
    switch (request) {
        case SB_LINELEFT: return scrollHorizontally(hwnd, s, s.scrollX - step);
        case SB_LINERIGHT: return scrollHorizontally(hwnd, s, s.scrollX + step);
        case SB_PAGELEFT: return scrollHorizontally(hwnd, s, s.scrollX - page);
        case SB_PAGERIGHT: return scrollHorizontally(hwnd, s, s.scrollX + page);
        case SB_THUMBPOSITION:
        case SB_THUMBTRACK: return scrollHorizontally(hwnd, s, thumb);
        case SB_LEFT: return scrollHorizontally(hwnd, s, 0);
        case SB_RIGHT: return scrollHorizontally(hwnd, s, lastScrollX(hwnd, s));
        default: return;
    }
}

void contextMenu(HWND hwnd, EditState& s, LPARAM lParam) {
    // The commands act on the focused window as the operator sees it. Taking the focus notifies
    // parents, whose handlers may destroy this window, hence the test that follows.
    if (GetFocus() != hwnd) SetFocus(hwnd);
    if (!IsWindow(hwnd)) return;
    POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    if (lParam == -1) {  // from the keyboard: at the caret
        layoutOf(hwnd, s);
        const std::size_t line = s.layout.lineOf(s.text.caret());
        // Places the menu below the caret's line so that the line stays readable. The position is
        // in client coordinates and still has to be converted for the screen.
        at = POINT{lineLeft(hwnd, s, s.layout.line(line)) + s.layout.xOf(s.text.caret()), lineTop(hwnd, s, line) + lineHeight(s)};
        ClientToScreen(hwnd, &at);
    }
    const bool readOnly = isReadOnly(hwnd);
    const bool clipboardFull = IsClipboardFormatAvailable(CF_UNICODETEXT) != FALSE;
    const bool selected = s.text.hasSelection();
    // The order of the rows matters: the switch below works with their positions. Entries that
    // would do nothing are disabled by the same conditions the commands test themselves.
    const std::vector<forms::PopupRow> rows = {
        {"&Undo", s.text.canUndo() && !readOnly},
        {"-", true, false, true},
        {"Cu&t", mayCopy(hwnd, s) && !readOnly},
        {"&Copy", mayCopy(hwnd, s)},
        {"&Paste", clipboardFull && !readOnly},
        {"&Delete", selected && !readOnly},
        {"-", true, false, true},
        {"Select &All", s.text.length() > 0 && !(s.text.start() == 0 && s.text.end() == s.text.length())},
    };
    forms::PopupOptions options;
    options.at = at;
    options.rightButton = true;
    const int chosen = forms::runPopup(rows, options);
    // The window may have gone while the menu was open.
    if (!IsWindow(hwnd)) return;
    // Separators count as rows, so they take 1 and 6 and the commands have 0, 2 to 5 and 7.
    switch (chosen) {
        case 0: undo(hwnd, s); break;
        case 2: cutSelection(hwnd, s); break;
        case 3: copySelection(hwnd, s); break;
        case 4: paste(hwnd, s); break;
        case 5: clearSelection(hwnd, s); break;
        case 7:
            s.text.select(0, -1);
            InvalidateRect(hwnd, nullptr, TRUE);
            break;
        default: break;
    }
}

// ---- Messages ----------------------------------------------------------------------------------

LRESULT textMessage(HWND hwnd, EditState& s, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_SETTEXT: {
            const auto* text = reinterpret_cast<const WCHAR*>(lParam);
            s.text.setText(text ? std::u16string(text) : std::u16string());
            s.layoutValid = false;
            // The new text may be shorter than the old scroll position, and its caret is at the
            // start, so scrolling begins again from the top left.
            s.firstLine = 0;
            s.scrollX = 0;
            // Half a character typed before must not join what is typed into the new text.
            s.pendingHigh = 0;
            if (!isMultiLine(hwnd)) notifyParent(hwnd, EN_UPDATE);
            // EN_UPDATE has just run the parent's handler, so the window is tested before it is
            // touched again.
            if (!IsWindow(hwnd)) return TRUE;
            updateScrollBars(hwnd, s);
            InvalidateRect(hwnd, nullptr, TRUE);
            if (!isMultiLine(hwnd)) notifyParent(hwnd, EN_CHANGE);
            return TRUE;
        }
        case WM_GETTEXT: {
            auto* out = reinterpret_cast<WCHAR*>(lParam);
            if (!out || wParam == 0) return 0;
            // wParam counts the terminating zero: a buffer of 5 gets 4 units of a longer text plus
            // the zero, and the answer is 4. The test above keeps wParam - 1 from wrapping.
            const std::size_t count = std::min(s.text.length(), static_cast<std::size_t>(wParam) - 1);
            std::copy_n(s.text.text().begin(), count, out);
            out[count] = 0;
            return static_cast<LRESULT>(count);
        }
        case WM_GETTEXTLENGTH: return static_cast<LRESULT>(s.text.length());
        default: return 0;
    }
}

LRESULT editMessage(HWND hwnd, EditState& s, UINT message, WPARAM wParam, LPARAM lParam) {
    const bool multi = isMultiLine(hwnd);
    switch (message) {
        case EM_GETSEL: {
            const auto start = static_cast<DWORD>(s.text.start());
            const auto end = static_cast<DWORD>(s.text.end());
            if (wParam) *reinterpret_cast<DWORD*>(wParam) = start;
            if (lParam) *reinterpret_cast<DWORD*>(lParam) = end;
            // The answer packs both positions in 16 bits each, so it is -1 when one does not fit.
            // The values written through the pointers are complete in both cases.
            return start > 0xFFFF || end > 0xFFFF ? -1 : static_cast<LRESULT>(MAKELONG(static_cast<WORD>(start), static_cast<WORD>(end)));
        }
        case EM_SETSEL:
            // The cast to a signed 32-bit value turns 0xFFFFFFFF into the -1 that select() looks
            // for. The text is not scrolled; a caller that wants to see the caret sends
            // EM_SCROLLCARET.
            s.text.select(static_cast<std::int32_t>(wParam), static_cast<std::int32_t>(lParam));
            s.goalX = kIdleLimit;
            InvalidateRect(hwnd, nullptr, TRUE);
            return 0;
        case EM_GETRECT:
            if (lParam) *reinterpret_cast<RECT*>(lParam) = formatRect(hwnd);
            return 0;
        case EM_SCROLLCARET:
            scrollCaretIntoView(hwnd, s);
            InvalidateRect(hwnd, nullptr, TRUE);
            return TRUE;
        case EM_GETMODIFY: return s.text.modified() ? TRUE : FALSE;
        case EM_SETMODIFY: s.text.setModified(wParam != 0); return 0;
        case EM_GETLINECOUNT: return static_cast<LRESULT>(layoutOf(hwnd, s).layout.lineCount());
        case EM_LINEINDEX: {
            layoutOf(hwnd, s);
            const auto line = static_cast<std::int32_t>(wParam);
            // -1 asks for the line with the caret. Other negative numbers and lines past the end
            // answer -1.
            const std::size_t which = line == -1 ? s.layout.lineOf(s.text.caret()) : static_cast<std::size_t>(line);
            if (line < -1 || which >= s.layout.lineCount()) return -1;
            return static_cast<LRESULT>(s.layout.line(which).start);
        }
        case EM_LINELENGTH: {
            layoutOf(hwnd, s);
            const auto index = static_cast<std::int32_t>(wParam);
            if (index < 0) return 0;
            // wParam is a character index, not a line number: the length is that of the line the
            // character lies on, without its break.
            return static_cast<LRESULT>(s.layout.line(s.layout.lineOf(static_cast<std::size_t>(index))).length);
        }
        case EM_LINEFROMCHAR: {
            if (!multi) return 0;
            layoutOf(hwnd, s);
            const auto index = static_cast<std::int32_t>(wParam);
            // -1 asks for the line where the selection starts, or the caret's line without one. An
            // index past the end counts as the end.
            const std::size_t at = index < 0 ? (s.text.hasSelection() ? s.text.start() : s.text.caret())
                                             : std::min(static_cast<std::size_t>(index), s.text.length());
            return static_cast<LRESULT>(s.layout.lineOf(at));
        }
        case EM_GETLINE: {
            auto* out = reinterpret_cast<WCHAR*>(lParam);
            if (!out) return 0;
            // The size has to be read before copying, as the text overwrites it in the same
            // buffer.
            const WORD capacity = out[0];
            layoutOf(hwnd, s);
            const std::size_t line = multi ? static_cast<std::size_t>(static_cast<std::uint32_t>(wParam)) : 0;
            if (line >= s.layout.lineCount()) return 0;
            const EditLine& l = s.layout.line(line);
            const std::size_t count = std::min<std::size_t>(l.length, capacity);
            // No terminating zero is written, so the caller must go by the count returned.
            std::copy_n(s.text.text().begin() + static_cast<std::ptrdiff_t>(l.start), count, out);
            return static_cast<LRESULT>(count);
        }
        case EM_GETHANDLE: {
            // The window owns the block: it lasts until the next EM_GETHANDLE or the window's end,
            // and callers must not free it. It is a copy of the text at this moment, so writing to
            // it does not change what the window shows.
            if (s.handle) GlobalFree(s.handle);
            // One unit more than the text, for the terminating zero.
            const std::size_t bytes = (s.text.length() + 1) * sizeof(WCHAR);
            s.handle = GlobalAlloc(GMEM_MOVEABLE, bytes);
            if (!s.handle) return 0;
            auto* data = static_cast<WCHAR*>(GlobalLock(s.handle));
            if (data) {
                std::copy_n(s.text.text().begin(), s.text.length(), data);
                data[s.text.length()] = 0;
                GlobalUnlock(s.handle);
            }
            return reinterpret_cast<LRESULT>(s.handle);
        }
        case EM_REPLACESEL: {
            const auto* text = reinterpret_cast<const WCHAR*>(lParam);
            // Read-only is not tested, since that style holds back the operator and not the
            // program. A null text counts as empty, which deletes the selection.
            replace(hwnd, s, text ? std::u16string_view(text) : std::u16string_view(), wParam != 0, ChangeKind::Other);
            return 0;
        }
        case EM_LIMITTEXT: {
            auto limit = static_cast<std::uint32_t>(wParam);
            // 0 stands for the window's own maximum. Setting a limit leaves longer text as it is
            // and affects later insertions.
            if (limit == 0) limit = multi ? EditText::kMultiLineMaximum : EditText::kSingleLineMaximum;
            s.text.setLimit(limit);
            return 0;
        }
        case EM_GETLIMITTEXT: return static_cast<LRESULT>(s.text.limit());
        case EM_CANUNDO: return s.text.canUndo() ? TRUE : FALSE;
        case EM_UNDO:
        case WM_UNDO: {
            // Worked out before undo() runs, because the step stays valid afterwards, ready to
            // redo, and the parent's handlers may change it meanwhile.
            const bool could = s.text.canUndo() && !isReadOnly(hwnd);
            undo(hwnd, s);
            return could ? TRUE : FALSE;
        }
        case EM_EMPTYUNDOBUFFER: s.text.emptyUndo(); return 0;
        case EM_SETPASSWORDCHAR: {
            const auto unit = static_cast<char16_t>(wParam);
            s.passwordChar = unit;
            DWORD style = styleOf(hwnd);
            // The character and the style bit change together, since displayOf() needs both to
            // hide the text. The lines are then measured again, as the password character has
            // another width than the letters.
            style = unit ? (style | ES_PASSWORD) : (style & ~ES_PASSWORD);
            SetWindowLongPtrW(hwnd, GWL_STYLE, static_cast<LONG_PTR>(style));
            s.layoutValid = false;
            InvalidateRect(hwnd, nullptr, TRUE);
            return 0;
        }
        case EM_GETPASSWORDCHAR: return s.passwordChar;
        case EM_SETREADONLY: {
            DWORD style = styleOf(hwnd);
            style = wParam ? (style | ES_READONLY) : (style & ~ES_READONLY);
            SetWindowLongPtrW(hwnd, GWL_STYLE, static_cast<LONG_PTR>(style));
            InvalidateRect(hwnd, nullptr, TRUE);
            return TRUE;
        }
        case EM_GETFIRSTVISIBLELINE: {
            if (multi) return static_cast<LRESULT>(s.firstLine);
            // A single line answers the first character that shows.
            layoutOf(hwnd, s);
            const EditLine& l = s.layout.line(0);
            const RECT r = formatRect(hwnd);
            // The left edge is turned into an x on the line: scrolled by 50 pixels with left
            // alignment this looks up 50 and answers the character boundary nearest to it.
            return static_cast<LRESULT>(s.layout.indexAt(0, r.left - lineLeft(hwnd, s, l), s.text.text()));
        }
        case EM_POSFROMCHAR: {
            layoutOf(hwnd, s);
            // -1 becomes a very large number through the unsigned cast and so ends up as the end
            // of the text.
            const auto index = std::min(static_cast<std::size_t>(static_cast<std::uint32_t>(wParam)), s.text.length());
            const std::size_t line = s.layout.lineOf(index);
            const int x = lineLeft(hwnd, s, s.layout.line(line)) + s.layout.xOf(index);
            // Both coordinates may be negative when the character is scrolled out, so callers have
            // to read the two words as signed.
            return static_cast<LRESULT>(MAKELONG(static_cast<WORD>(x), static_cast<WORD>(lineTop(hwnd, s, line))));
        }
        case EM_CHARFROMPOS: {
            const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            const std::size_t index = indexAtPoint(hwnd, s, p);
            const std::size_t line = multi ? s.layout.lineOf(index) : 0;
            return static_cast<LRESULT>(MAKELONG(static_cast<WORD>(index), static_cast<WORD>(line)));
        }
        default: return 0;
    }
}

LRESULT handle(HWND hwnd, EditState& s, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CREATE: {
            const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
            // Set directly and not through WM_SETTEXT, so the parent gets no EN_UPDATE or
            // EN_CHANGE for the initial text.
            if (create && create->lpszName) s.text.setText(create->lpszName);
            if (styleOf(hwnd) & ES_PASSWORD) s.passwordChar = u'*';
            updateScrollBars(hwnd, s);
            return 0;
        }
        case WM_SETTEXT:
        case WM_GETTEXT:
        case WM_GETTEXTLENGTH: return textMessage(hwnd, s, message, wParam, lParam);
        case WM_SETFONT:
            // Only the handle is kept and it is never deleted here, so whoever set the font must
            // keep it alive while the window uses it.
            s.font = reinterpret_cast<HFONT>(wParam);
            s.layoutValid = false;
            updateScrollBars(hwnd, s);
            // The low word of lParam tells whether to redraw at once.
            if (LOWORD(static_cast<std::uintptr_t>(lParam))) InvalidateRect(hwnd, nullptr, TRUE);
            return 0;
        case WM_GETFONT: return reinterpret_cast<LRESULT>(s.font);
        case WM_SIZE:
            // Has to come first, because the two limits below are worked out from lines wrapped at
            // the new width. When the window grows, smaller limits pull the text back so that no
            // needless gap stays at the end.
            s.layoutValid = false;
            s.firstLine = std::min(s.firstLine, lastFirstLine(hwnd, s));
            s.scrollX = std::min(s.scrollX, lastScrollX(hwnd, s));
            updateScrollBars(hwnd, s);
            InvalidateRect(hwnd, nullptr, TRUE);
            return 0;
        case WM_ERASEBKGND: return 1;  // painting fills the background with the parent's brush
        case WM_SETCURSOR:
            // The parent's pointer first (DefWindowProc asks it), else the I-beam over the text.
            if (DefWindowProcW(hwnd, message, wParam, lParam)) return TRUE;
            if (LOWORD(static_cast<std::uintptr_t>(lParam)) != HTCLIENT) return FALSE;
            SetCursor(LoadCursorW(nullptr, IDC_IBEAM));
            return TRUE;
        case WM_PAINT: paint(hwnd, s); return 0;
        case WM_ENABLE: InvalidateRect(hwnd, nullptr, TRUE); return 0;
        case WM_SETFOCUS:
            s.focused = true;
            InvalidateRect(hwnd, nullptr, TRUE);
            notifyParent(hwnd, EN_SETFOCUS);
            return 0;
        case WM_KILLFOCUS:
            s.focused = false;
            // Half of a surrogate pair must not wait across a loss of focus and join a later
            // character.
            s.pendingHigh = 0;
            // A drag in progress ends with the focus; losing the capture brings WM_CAPTURECHANGED,
            // which clears `selecting`.
            if (s.selecting) ReleaseCapture();
            InvalidateRect(hwnd, nullptr, TRUE);
            notifyParent(hwnd, EN_KILLFOCUS);
            return 0;
        case WM_GETDLGCODE: {
            LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
            const auto* msg = reinterpret_cast<const MSG*>(lParam);
            const DWORD style = styleOf(hwnd);
            if (msg && msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN && (style & ES_MULTILINE) &&
                (style & ES_WANTRETURN))
                code |= DLGC_WANTMESSAGE;
            return code;
        }
        case WM_KEYDOWN: keyDown(hwnd, s, static_cast<UINT>(wParam)); return 0;
        case WM_CHAR: character(hwnd, s, static_cast<char16_t>(wParam)); return 0;
        case WM_LBUTTONDOWN: {
            if (GetFocus() != hwnd) SetFocus(hwnd);
            if (!IsWindow(hwnd)) return 0;
            const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            s.goalX = kIdleLimit;
            // With Shift the anchor stays, so the click extends the selection; without it the
            // anchor follows and the selection is dropped.
            moveCaret(hwnd, s, indexAtPoint(hwnd, s, p), (wParam & MK_SHIFT) != 0);
            s.selecting = true;
            // With the capture, the moves and the release also arrive when the pointer leaves the
            // window, so a drag can select beyond its edges.
            SetCapture(hwnd);
            return 0;
        }
        case WM_MOUSEMOVE:
            // Both are tested, so a button pressed elsewhere and dragged over this window selects
            // nothing.
            if (s.selecting && (wParam & MK_LBUTTON)) {
                const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
                moveCaret(hwnd, s, indexAtPoint(hwnd, s, p), true);
            }
            return 0;
        case WM_LBUTTONUP:
            if (s.selecting) {
                // Cleared before the capture is released, as that sends WM_CAPTURECHANGED back to
                // this window.
                s.selecting = false;
                ReleaseCapture();
            }
            return 0;
        // Something else took the capture, so no release will arrive to end the drag.
        case WM_CAPTURECHANGED: s.selecting = false; return 0;
        case WM_LBUTTONDBLCLK: {
            const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            const auto word = edit::wordAround(s.text.text(), indexAtPoint(hwnd, s, p));
            // The caret goes to the end of the word, and the anchor to its start, so Shift with
            // the arrows then extends to the right.
            s.text.select(static_cast<std::int64_t>(word.first), static_cast<std::int64_t>(word.second));
            scrollCaretIntoView(hwnd, s);
            InvalidateRect(hwnd, nullptr, TRUE);
            return 0;
        }
        case WM_RBUTTONDOWN:
            if (GetFocus() != hwnd) SetFocus(hwnd);
            return 0;
        case WM_MOUSEWHEEL:
            if (!isMultiLine(hwnd)) break;
            // A positive delta is a turn away from the operator and goes up: 240 is two notches,
            // so the first line falls by 6.
            scrollVertically(hwnd, s, static_cast<long long>(s.firstLine) -
                                          GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA * kWheelLines);
            return 0;
        case WM_HSCROLL:
        case WM_VSCROLL: scrollRequest(hwnd, s, message == WM_VSCROLL, wParam); return 0;
        case WM_CONTEXTMENU:
            // A menu request for another window is left to the default handling.
            if (reinterpret_cast<HWND>(wParam) != hwnd) break;
            contextMenu(hwnd, s, lParam);
            return 0;
        case WM_CUT: cutSelection(hwnd, s); return 0;
        case WM_COPY: copySelection(hwnd, s); return 0;
        case WM_PASTE: paste(hwnd, s); return 0;
        case WM_CLEAR: clearSelection(hwnd, s); return 0;
        default:
            // The edit messages lie in one range. WM_UNDO has a number outside it but shares its
            // code with EM_UNDO, so it is passed on separately.
            if (message >= EM_GETSEL && message <= EM_CHARFROMPOS) return editMessage(hwnd, s, message, wParam, lParam);
            if (message == WM_UNDO) return editMessage(hwnd, s, message, wParam, lParam);
            break;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

LRESULT editProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // The state must exist before WM_CREATE, which fills it. Messages that come even earlier find
    // none and take the default path below.
    if (message == WM_NCCREATE) states[hwnd] = std::make_shared<EditState>();
    const auto found = states.find(hwnd);
    if (found == states.end()) return DefWindowProcW(hwnd, message, wParam, lParam);
    // The state outlives this call even when a notification's handler destroys the window.
    const std::shared_ptr<EditState> state = found->second;
    if (message == WM_NCDESTROY) {
        // The last message of a window, so the text block is freed and the state leaves the map
        // here. Calls further up the stack keep their own shared pointer, so the state lives until
        // they return.
        if (state->handle) GlobalFree(state->handle);
        state->handle = nullptr;
        states.erase(hwnd);
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
    return handle(hwnd, *state, message, wParam, lParam);
}

// The class is there as soon as the platform library is.
const bool kRegistered = (registerEditClass(), true);

}  // namespace

void registerEditClass() {
    WNDCLASSW existing;
    // A second registration under the same name would fail, so calling this again does no harm.
    if (GetClassInfoW(nullptr, kEditClassName, &existing)) return;
    WNDCLASSW wc;
    // CS_DBLCLKS is what makes the system send WM_LBUTTONDBLCLK, and CS_GLOBALCLASS lets other
    // modules create the window by its class name.
    wc.style = CS_DBLCLKS | CS_GLOBALCLASS;
    wc.lpfnWndProc = &editProcedure;
    wc.lpszClassName = kEditClassName;
    RegisterClassW(&wc);
}

std::u16string editClipboardText() {
    std::u16string text;
    // A clipboard that cannot be opened, for instance because another program holds it, reads as
    // empty text.
    if (!OpenClipboard(nullptr)) return text;
    auto block = static_cast<HGLOBAL>(GetClipboardData(CF_UNICODETEXT));
    if (const auto* units = block ? static_cast<const char16_t*>(GlobalLock(block)) : nullptr) {
        // The block may be larger than its text, and another program filled it, so the search for
        // the terminating zero is bounded by the block's size.
        const std::size_t count = GlobalSize(block) / sizeof(char16_t);
        text.assign(units, std::find(units, units + count, u'\0'));
        // The clipboard keeps owning the block, so it is unlocked but not freed. The text was
        // copied out before, since the pointer is not to be used after this.
        GlobalUnlock(block);
    }
    CloseClipboard();
    return text;
}

void setEditClipboardText(std::u16string text) {
    if (!OpenClipboard(nullptr)) return;
    // Removes the other formats too, so programs cannot paste an older picture or text beside the
    // new text. It also has to precede SetClipboardData().
    EmptyClipboard();
    // GHND gives movable memory, which the clipboard requires, and the size includes the
    // terminating zero that readers look for.
    if (HGLOBAL block = GlobalAlloc(GHND, (text.size() + 1) * sizeof(char16_t))) {
        if (void* memory = GlobalLock(block)) {
            std::memcpy(memory, text.c_str(), (text.size() + 1) * sizeof(char16_t));
            GlobalUnlock(block);
        }
        // Once the clipboard has accepted the block it owns it, so the block is not freed here.
        SetClipboardData(CF_UNICODETEXT, block);
    }
    CloseClipboard();
}

}  // namespace platform
