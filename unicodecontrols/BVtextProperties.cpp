// The text box's programming interface (BVtext.h): properties and methods over the edit window's
// messages, the saved properties (23 keys, read and written in one order), and the dispatch table
// that hosts bind to. Members that need the edit window answer 0, False or an empty string and do
// nothing while there is none.
#include <algorithm>
#include <limits>

#include "platform/controls/EditControl.h"
#include "platform/gdi/Gdi.h"
#include "platform/runtime/VbError.h"
#include "platform/text/MultiByte.h"
#include "platform/win/MessageLoop.h"
#include "platform/win/Painting.h"
#include "platform/win/ScrollBar.h"
#include "platform/win/Window.h"
#include "unicodecontrols/BVtext.h"
#include "unicodecontrols/ControlSupport.h"
#include "unicodecontrols/TessaryTypeLibrary.h"

namespace tessary {

using platform::Variant;

namespace {

// 0x7FFFFFFE and -1 (the edit window's own maxima) mean "no limit".
constexpr std::int32_t kNoLimit = -1;
constexpr std::int32_t kSingleLineMaximum = 0x7FFFFFFE;

// Each UTF-16 unit becomes two bytes, low byte first: "A" (U+0041) gives 41 00 and U+20AC gives AC
// 20. UserControl_WriteProperties saves the text in this form, and the reader turns the bytes back
// with toBStr, so the byte order here is part of the saved format.
platform::ByteArray bytesOfText(std::u16string_view text) {
    platform::ByteArray array;
    array.bytes.reserve(text.size() * 2);
    for (char16_t unit : text) {
        array.bytes.push_back(static_cast<std::uint8_t>(unit & 0xFF));
        array.bytes.push_back(static_cast<std::uint8_t>(unit >> 8));
    }
    return array;
}

}  // namespace

// ---- Properties that re-create the edit window ------------------------------------------------

void BVtext::setAlignment(std::int32_t value) {
    // Setting the value the box already has must not cost a new edit window or a change notice.
    // The field is stored before CreateEditWindow, which takes no argument and so can learn the
    // new value from the field alone; the other setters of this group keep the same order.
    if (value == alignment_) return;
    alignment_ = value;
    CreateEditWindow();
    report("Alignment");
}

// There is no test for an equal value here, so setting the current appearance again re-creates the
// edit window too. setBorderStyle reads the value stored here to choose between re-creating the
// window and placing it anew.
void BVtext::setAppearance(std::int32_t value) {
    appearance_ = value;
    CreateEditWindow();
}

void BVtext::setBorderStyle(std::int32_t value) {
    borderStyle_ = value;
    report("BorderStyle");
    // With the Classic3D appearance a new border style just calls for the edit window to be placed
    // again; with another appearance the window is re-created. The style is stored first because
    // both calls take no argument.
    if (appearance_ != Classic3D) CreateEditWindow();
    else placeEditWindow();
}

void BVtext::setHideSelection(bool value) {
    if (value == hideSelection_) return;
    hideSelection_ = value;
    CreateEditWindow();
    report("HideSelection");
}

void BVtext::setLocked(bool value) {
    if (value == locked_) return;
    // The accelerator hook also reads this field at key messages: in a locked box it keeps
    // characters and the keys it has no case for, so the new value counts from the next key on.
    locked_ = value;
    CreateEditWindow();
    report("Locked");
}

void BVtext::setMultiLine(bool value) {
    if (value == multiLine_) return;
    multiLine_ = value;
    CreateEditWindow();
    report("MultiLine");
}

void BVtext::setRightToLeft(bool value) {
    if (value == rightToLeft_) return;
    rightToLeft_ = value;
    CreateEditWindow();
    report("RightToLeft");
}

void BVtext::setScrollBars(std::int32_t value) {
    if (value == scrollBars_) return;
    // 1 stands for the horizontal bar, 2 for the vertical one and 3 for both, as the tests in
    // ScrollHorizontal and ScrollVertical show.
    scrollBars_ = value;
    CreateEditWindow();
}

// Going from plain to masked text or back re-creates the edit window, while exchanging one mask
// character for another needs just a message: "" to "*" re-creates it, "*" to "#" sends
// EM_SETPASSWORDCHAR. An empty value removes the mask.
void BVtext::setPasswordChar(std::u16string_view value) {
    if (value.empty()) {
        if (passwordChar_.empty()) return;
        passwordChar_.clear();
        CreateEditWindow();
        return;
    }
    if (value == passwordChar_) return;
    const bool hadOne = !passwordChar_.empty();
    // One UTF-16 unit is kept, so "ab" is stored as "a". The empty value has returned above, which
    // makes value[0] valid here.
    passwordChar_ = std::u16string(1, value[0]);
    if (hadOne) send(EM_SETPASSWORDCHAR, passwordChar_[0]);
    else CreateEditWindow();
}

// ---- Colours, border, font ------------------------------------------------------------------------

void BVtext::setBackColor(OLE_COLOR value) {
    // The base class holds the colour, not a field of the box: UserControl_WriteProperties reads
    // it back from there. It has to be set before resolveBackColor, which gets no colour passed to
    // it.
    UserControl::setBackColor(value);
    Refresh();
    resolveBackColor();
    report("BackColor");
    // TRUE asks for the background to be erased too, so that the area without text also takes the
    // new colour.
    if (EditWindow) InvalidateRect(EditWindow, &ClientRect, TRUE);
}

void BVtext::setForeColor(OLE_COLOR value) {
    // resolveForeColor takes no argument, so the new colour must be in the field before the call,
    // and the repaint comes last, when the resolved colour is ready.
    foreColor_ = value;
    resolveForeColor();
    report("ForeColor");
    invalidateEdit();
}

void BVtext::setBorderLineColor(OLE_COLOR value) {
    // A value with the top bit set, which marks a system colour in an OLE_COLOR, is replaced by
    // the fixed colour 0xFF0000: 0x80000008 is stored as 0xFF0000, while 0x00FF00 is stored as it
    // is. The saved property and the border shape both get the replaced value.
    borderLineColor_ = (value & 0x80000000u) ? 0xFF0000 : value;
    report("BorderLineColor");
    ShapeBorder.setBorderColor(borderLineColor_);
    invalidateEdit();
}

// The box takes a copy of the font's values in a font object of its own, so a later change to the
// caller's object does not reach the box. A null font raises an error before anything has changed.
void BVtext::setFont(const platform::Ref<platform::IFontDisp>& value) {
    if (!value) platform::raiseError(platform::vberr::InvalidPropertyValue);
    platform::FontDescription copy;
    copy.name = value->Name();
    copy.size = value->Size();
    copy.weight = value->Weight();
    copy.italic = value->Italic();
    copy.underline = value->Underline();
    copy.strikethrough = value->Strikethrough();
    copy.charset = value->Charset();
    platform::Ref<platform::IFontDisp> font = platform::newStdFont(copy);
    font->setBold(value->Bold());
    // The weight is set after Bold so that the exact weight has the last word: a font of weight
    // 600 stays at 600 and does not end at the weight that setBold picks.
    font->setWeight(value->Weight());
    m_Font = std::move(font);
    // m_Font must hold the new object before watchFont, which takes no argument. The values were
    // set before the object was watched, so no notice has applied them; the direct call of
    // m_Font_FontChanged below does that.
    watchFont();
    report("Font");
    m_Font_FontChanged("Font");
    invalidateEdit();
}

namespace {
// A font member set on the box's font object; its change notice applies the font.
template <class F>
void setOnFont(const platform::Ref<platform::IFontDisp>& font, F apply) {
    // A box without a font object answers with the runtime's error for an unset object variable
    // instead of following a null reference. readFont does the same for the getters.
    if (!font) platform::raiseError(platform::vberr::ObjectVariableNotSet);
    apply(*font);
}
// The caller names R because it cannot be deduced from the arguments; it fixes the property's own
// type whatever type the font's getter answers, as FontSize does with float.
template <class R, class F>
R readFont(const platform::Ref<platform::IFontDisp>& font, F read) {
    if (!font) platform::raiseError(platform::vberr::ObjectVariableNotSet);
    return read(*font);
}
}  // namespace

// The font getters ask the font object at each call and keep no copy, so a change made directly on
// the object that Font hands out shows here as well.
bool BVtext::FontBold() const { return readFont<bool>(m_Font, [](auto& f) { return f.Bold(); }); }
bool BVtext::FontItalic() const { return readFont<bool>(m_Font, [](auto& f) { return f.Italic(); }); }
std::string BVtext::FontName() const { return readFont<std::string>(m_Font, [](auto& f) { return f.Name(); }); }
float BVtext::FontSize() const { return readFont<float>(m_Font, [](auto& f) { return static_cast<float>(f.Size()); }); }
bool BVtext::FontStrikethru() const { return readFont<bool>(m_Font, [](auto& f) { return f.Strikethrough(); }); }
bool BVtext::FontUnderline() const { return readFont<bool>(m_Font, [](auto& f) { return f.Underline(); }); }

// The six part setters change the font object in place and report "Font", not their own names: the
// parts have no keys of their own among the saved properties, where the whole font is stored under
// "Font".
void BVtext::setFontBold(bool value) {
    setOnFont(m_Font, [&](auto& f) { f.setBold(value); });
    report("Font");
    invalidateEdit();
}
void BVtext::setFontItalic(bool value) {
    setOnFont(m_Font, [&](auto& f) { f.setItalic(value); });
    report("Font");
    invalidateEdit();
}
void BVtext::setFontName(std::string value) {
    setOnFont(m_Font, [&](auto& f) { f.setName(value); });
    report("Font");
    invalidateEdit();
}
void BVtext::setFontSize(float value) {
    setOnFont(m_Font, [&](auto& f) { f.setSize(value); });
    report("Font");
    invalidateEdit();
}
void BVtext::setFontStrikethru(bool value) {
    setOnFont(m_Font, [&](auto& f) { f.setStrikethrough(value); });
    report("Font");
    invalidateEdit();
}
void BVtext::setFontUnderline(bool value) {
    setOnFont(m_Font, [&](auto& f) { f.setUnderline(value); });
    report("Font");
    invalidateEdit();
}

// ---- Simple stored values -------------------------------------------------------------------------

void BVtext::setCaptureEnter(bool value) {
    // The three capture flags are read by TranslateAcceleratorHook at the key itself, so a new
    // value works from the next Enter, Esc or Tab on and the edit window needs no change.
    captureEnter_ = value;
    report("CaptureEnter");
}
void BVtext::setCaptureEsc(bool value) {
    captureEsc_ = value;
    report("CaptureEsc");
}
void BVtext::setCaptureTab(bool value) {
    captureTab_ = value;
    report("CaptureTab");
}

void BVtext::setEnabled(bool value) {
    // Without an edit window the call changes nothing, not even the field.
    // UserControl_ReadProperties therefore writes enabled_ and the base class directly instead of
    // going through this setter.
    if (value == enabled_ || !EditWindow) return;
    UserControl::setEnabled(value);
    // The accelerator hook reads the field too: while it is False, the hook keeps WM_CHAR messages
    // from being dispatched.
    enabled_ = value;
    report("Enabled");
}

void BVtext::setFileCodepage(std::int32_t value) {
    fileCodepage_ = value;
    // 0 means the system's ANSI code page, looked up now. The field and the saved property keep
    // the 0, so a form saved on a system with code page 1252 uses 1251 when it is loaded on a
    // system where that is the ANSI code page.
    EffectiveCodepage = value == 0 ? GetACP() : static_cast<UINT>(value);
    report("FileCodepage");
}

void BVtext::setMouseIcon(platform::Ref<platform::IPictureDisp> value) {
    // The icon and the pointer have no field in the box; the base class keeps them, and
    // UserControl_WriteProperties reads both back from it.
    UserControl::setMouseIcon(std::move(value));
    report("MouseIcon");
}

void BVtext::setMousePointer(std::int16_t value) {
    UserControl::setMousePointer(value);
    report("MousePointer");
}

// Reading the property also refreshes the field from the edit window's current limit. Both forms
// of "no limit" are stored as -1 and answered as 0: a limit of 0x7FFFFFFE gives 0, a limit of 100
// gives 100. Without a window the stored value is judged in the same way.
std::int32_t BVtext::MaxLength() {
    if (EditWindow) maxLength_ = static_cast<std::int32_t>(send(EM_GETLIMITTEXT));
    if (maxLength_ == kSingleLineMaximum || maxLength_ == kNoLimit) {
        maxLength_ = kNoLimit;
        return 0;
    }
    return maxLength_;
}

void BVtext::setMaxLength(std::int32_t value) {
    // 0 from the caller means no limit and is kept as -1, the reverse of what MaxLength answers.
    maxLength_ = value == 0 ? kNoLimit : value;
    // The step through the unsigned 32-bit type keeps a 64-bit WPARAM from being sign-extended: -1
    // is sent as 0xFFFFFFFF.
    send(EM_LIMITTEXT, static_cast<WPARAM>(static_cast<std::uint32_t>(maxLength_)));
    report("MaxLength");
}

// ---- Text and selection ---------------------------------------------------------------------------

std::u16string BVtext::Text() {
    // Until the edit window exists the text lives in TextBuffer, where UserControl_ReadProperties
    // puts the saved text and setText puts a new one. Once there is a window, its text counts.
    if (!EditWindow) return TextBuffer;
    const auto length = static_cast<std::size_t>(send(WM_GETTEXTLENGTH));
    // WM_GETTEXT counts the closing zero in the size it is given, but not in its answer. For "abc"
    // the length is 3, the buffer has 4 units and 3 are copied; the resize then drops the zero.
    // WM_GETTEXTLENGTH may answer more than the real length, hence the smaller of the two numbers.
    std::u16string text(length + 1, u'\0');
    const auto copied = static_cast<std::size_t>(send(WM_GETTEXT, length + 1, reinterpret_cast<LPARAM>(text.data())));
    text.resize(std::min(copied, length));
    return text;
}

void BVtext::setText(std::u16string_view value) {
    if (!EditWindow) {
        TextBuffer = value;
        return;
    }
    // A string view need not end in a zero, but WM_SETTEXT reads up to one, so the text is copied
    // into a string first. Text after an embedded zero does not reach the window.
    const std::u16string text(value);
    send(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

std::int32_t BVtext::Length() { return static_cast<std::int32_t>(send(WM_GETTEXTLENGTH)); }

void BVtext::GetSel(std::int32_t& start, std::int32_t& end) {
    // Without a window both arguments keep the caller's values, which is why SelStart, SelLength
    // and the other callers start theirs at 0.
    if (!EditWindow) return;
    DWORD s = 0, e = 0;
    // The two positions are fetched through pointers because the message's own result has just 16
    // bits for each, too few for positions above 65535.
    send(EM_GETSEL, reinterpret_cast<WPARAM>(&s), reinterpret_cast<LPARAM>(&e));
    start = static_cast<std::int32_t>(s);
    end = static_cast<std::int32_t>(e);
}

std::int32_t BVtext::SelStart() {
    std::int32_t start = 0, end = 0;
    GetSel(start, end);
    return start;
}

std::int32_t BVtext::SelLength() {
    std::int32_t start = 0, end = 0;
    GetSel(start, end);
    return end - start;
}

void BVtext::SetSel(std::int32_t start, std::int32_t end) {
    // The start goes through a signed type of pointer width so that -1 stays -1 in the message.
    // The edit window gives that value a meaning: 0 and -1 select the whole text, and a start of
    // -1 removes the selection.
    send(EM_SETSEL, static_cast<WPARAM>(static_cast<std::intptr_t>(start)), static_cast<LPARAM>(end));
}

std::u16string BVtext::SelText() {
    std::int32_t start = 0, end = 0;
    GetSel(start, end);
    // This covers an empty selection and a missing edit window alike, since GetSel then leaves
    // both positions at 0.
    if (end <= start) return {};
    // The characters are copied straight from the edit window's own text memory, so the rest of a
    // long text is not copied. The handle still belongs to the edit window: it is locked for the
    // copy and unlocked afterwards, but must not be freed here.
    const auto handle = reinterpret_cast<HLOCAL>(send(EM_GETHANDLE));
    if (!handle) return {};
    const auto* data = static_cast<const char16_t*>(LocalLock(handle));
    if (!data) return {};
    std::u16string copy(data + start, data + end);
    LocalUnlock(handle);
    return copy;
}

void BVtext::setSelText(std::u16string_view value) {
    const std::u16string text(value);
    // TRUE makes the replacement undoable. With nothing selected the text is inserted at the
    // caret; an empty text deletes the selection.
    send(EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(text.c_str()));
}

bool BVtext::Modified() { return send(EM_GETMODIFY) != 0; }
void BVtext::setModified(bool value) { send(EM_SETMODIFY, value ? static_cast<WPARAM>(-1) : 0); }
bool BVtext::CanUndo() { return send(EM_CANUNDO) != 0; }
void BVtext::ClearUndo() { send(EM_EMPTYUNDOBUFFER); }
void BVtext::Undo() { send(WM_UNDO); }
void BVtext::ScrollToCaret() { send(EM_SCROLLCARET); }

// ---- Lines ----------------------------------------------------------------------------------------

std::int32_t BVtext::FirstVisibleLine() { return static_cast<std::int32_t>(send(EM_GETFIRSTVISIBLELINE)); }
// An empty text still counts as one line, so with an edit window the answer is at least 1.
std::int32_t BVtext::Lines() { return static_cast<std::int32_t>(send(EM_GETLINECOUNT)); }

// The answer counts from 0, whereas GetLine counts from 1 and takes 0 as the current line. To read
// the line found here, pass the answer plus 1: line index 4 is GetLine(5).
std::int32_t BVtext::Line(std::int32_t Selection) {
    if (Selection == SelectionEnd) {
        std::int32_t start = 0, end = 0;
        GetSel(start, end);
        return static_cast<std::int32_t>(send(EM_LINEFROMCHAR, static_cast<WPARAM>(end)));
    }
    // -1 asks for the line that holds the start of the selection, or the caret when nothing is
    // selected.
    return static_cast<std::int32_t>(send(EM_LINEFROMCHAR, static_cast<WPARAM>(-1)));
}

std::u16string BVtext::GetLine(std::int32_t line, std::int16_t maxLength) {
    // The buffer needs at least one unit, because its first one is written below to carry the
    // size.
    if (maxLength < 1 || !EditWindow) return {};
    const auto n = static_cast<std::int32_t>(send(EM_GETLINECOUNT));
    std::int32_t index;
    // Positive numbers count from the top, 0 is the line of the caret or selection start, and
    // negative ones count back from the last line. With 5 lines, 1 gives index 0, 5 gives index 4,
    // -1 gives index 3 and -4 gives index 0; 6 and -5 give an empty string. The negation is done
    // in 64 bits because the lowest 32-bit number has no positive counterpart.
    if (line >= 1 && line <= n) index = line - 1;
    else if (line == 0) index = static_cast<std::int32_t>(send(EM_LINEFROMCHAR, static_cast<WPARAM>(-1)));
    else if (line < 0 && -static_cast<std::int64_t>(line) < n) index = n + line - 1;
    else return {};
    std::u16string buffer(static_cast<std::size_t>(maxLength), u'\0');
    // EM_GETLINE has no parameter for the buffer size and reads it from the buffer's first word.
    // It writes no closing zero, so the count it answers is what sets the length of the result.
    buffer[0] = static_cast<char16_t>(maxLength);
    const auto copied = send(EM_GETLINE, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(buffer.data()));
    if (copied <= 0) return {};
    buffer.resize(std::min<std::size_t>(static_cast<std::size_t>(copied), buffer.size()));
    return buffer;
}

// The character nearest to the far corner of the formatting rectangle. The edit window answers
// its index in 16 bits; the full index is the one at or after the first visible line's start.
std::optional<std::int32_t> BVtext::lastVisibleCharacter() {
    RECT r{};
    send(EM_GETRECT, 0, reinterpret_cast<LPARAM>(&r));
    const auto answer = send(EM_CHARFROMPOS, 0, MAKELPARAM(r.right - r.left, r.bottom - r.top));
    // -1 means that the point met no character; the caller gets an empty optional, which
    // LastVisibleLine turns into 0.
    if (answer == -1) return std::nullopt;
    const auto low = static_cast<std::uint32_t>(LOWORD(static_cast<DWORD>(answer)));
    const auto first = static_cast<std::uint32_t>(send(EM_LINEINDEX, send(EM_GETFIRSTVISIBLELINE)));
    // The masked difference is the distance from the first visible character, also when the low 16
    // bits have wrapped. With first = 131000 and a true index of 131100, low is 28, the difference
    // modulo 65536 is 100 and the sum is 131100 again. This holds while fewer than 65536
    // characters lie between the two.
    return static_cast<std::int32_t>(first + ((low - first) & 0xFFFFu));
}

// The line counts from 0, like Line. 0 is also the answer without an edit window or when no
// character was found, so it does not by itself prove that the first line is the last one visible.
std::int32_t BVtext::LastVisibleLine() {
    if (!EditWindow) return 0;
    const auto last = lastVisibleCharacter();
    if (!last) return 0;
    return static_cast<std::int32_t>(send(EM_LINEFROMCHAR, static_cast<WPARAM>(*last)));
}

// The height of one line of the box's font (the edit window's line height), in pixels.
std::uint8_t BVtext::LineHeight() {
    if (!EditWindow || !EditDC) return 0;
    HFONT font = m_Font ? m_Font->hFont() : nullptr;
    // The measurement needs the box's font in the device context. The former font is put back
    // before any of the later exits, the failed measurement and the overflow error included, so
    // that EditDC is left as it was found.
    HFONT previous = font ? SelectObject(EditDC, font) : nullptr;
    TEXTMETRICW metrics{};
    const BOOL measured = GetTextMetricsW(EditDC, &metrics);
    if (previous) SelectObject(EditDC, previous);
    if (!measured) return 0;
    // The result is a single byte. A taller line raises an overflow error instead of being cut:
    // 300 would otherwise come out as 44.
    if (metrics.tmHeight < 0 || metrics.tmHeight > 255) platform::raiseError(platform::vberr::Overflow);
    return static_cast<std::uint8_t>(metrics.tmHeight);
}

// ---- Scrolling ------------------------------------------------------------------------------------

std::int32_t BVtext::ScrollHorizontal() {
    // Without a horizontal bar (neither 1 nor 3) there is no position to read, and the answer is
    // 0; ScrollVertical makes the same test with 2 and 3.
    if (!EditWindow || (scrollBars_ != 1 && scrollBars_ != 3)) return 0;
    return GetScrollPos(EditWindow, SB_HORZ);
}

std::int32_t BVtext::ScrollVertical() {
    if (!EditWindow || (scrollBars_ != 2 && scrollBars_ != 3)) return 0;
    return GetScrollPos(EditWindow, SB_VERT);
}

void BVtext::setScrollHorizontal(std::int32_t value) {
    // The position travels in the high word of the message parameter, so it has to fit there.
    // Values below 0 or above 0x7FFF are ignored without an error, as is a call on a box without
    // this scroll bar.
    if (!EditWindow || (scrollBars_ != 1 && scrollBars_ != 3) || value < 0 || value > 0x7FFF) return;
    if (SetScrollPos(EditWindow, SB_HORZ, value, TRUE) == -1) return;
    // SetScrollPos moves just the thumb; this message is what tells the edit window to bring its
    // text to the position. It is posted, not sent, so the text may still be at the old place when
    // the setter returns.
    PostMessageW(EditWindow, WM_HSCROLL, static_cast<WPARAM>(MAKELONG(SB_THUMBPOSITION, value)), 0);
}

void BVtext::setScrollVertical(std::int32_t value) {
    if (!EditWindow || (scrollBars_ != 2 && scrollBars_ != 3) || value < 0 || value > 0x7FFF) return;
    if (SetScrollPos(EditWindow, SB_VERT, value, TRUE) == -1) return;
    // As in setScrollHorizontal, the message makes the text follow the thumb, and it does so once
    // the message loop delivers it.
    PostMessageW(EditWindow, WM_VSCROLL, static_cast<WPARAM>(MAKELONG(SB_THUMBPOSITION, value)), 0);
}

// ---- Saved properties -----------------------------------------------------------------------------

void BVtext::UserControl_InitProperties() {
    // The starting values of a newly placed box. The fields are written directly between
    // beginProperties and endProperties, so CreateEditWindow and report do not run for each
    // property, as they would through the setters.
    beginProperties();
    alignment_ = 0;
    // A new box starts with Windows3D and BorderLine, while UserControl_ReadProperties falls back
    // to Classic3D and Border3D. The fallbacks there stand for keys that a saved form lacks, so
    // bringing the two sets in line would change how such forms look.
    appearance_ = Windows3D;
    UserControl::setBackColor(0x80000005);
    resolveBackColor();
    borderStyle_ = BorderLine;
    captureEnter_ = captureEsc_ = captureTab_ = false;
    enabled_ = true;
    fileCodepage_ = 0;
    EffectiveCodepage = GetACP();
    m_Font = UserControl::Font();
    watchFont();
    borderLineColor_ = 0xFF0000;
    foreColor_ = 0x80000008;
    resolveForeColor();
    hideSelection_ = true;
    locked_ = false;
    maxLength_ = 0;
    multiLine_ = false;
    passwordChar_.clear();
    rightToLeft_ = false;
    scrollBars_ = 0;
    TextBuffer.clear();
    useEvents_ = true;
    endProperties();
}

void BVtext::UserControl_ReadProperties(platform::PropertyBag& PropBag) {
    // The second argument of ReadProperty is the value for a key the bag does not hold. As in
    // UserControl_InitProperties, the fields are set without the setters, and what a setter
    // derives, such as the resolved colours and the effective code page, has to be worked out here
    // too.
    beginProperties();
    alignment_ = PropBag.ReadProperty("Alignment", std::int32_t{0}).toLong();
    appearance_ = PropBag.ReadProperty("Appearance", std::int32_t{Classic3D}).toLong();
    // Colours are saved as signed 32-bit numbers and turned back here: 0x80000005 is held as
    // -2147483643 and has the same bits again after the cast.
    UserControl::setBackColor(static_cast<OLE_COLOR>(PropBag.ReadProperty("BackColor", std::int32_t(0x80000005)).toLong()));
    resolveBackColor();
    borderStyle_ = PropBag.ReadProperty("BorderStyle", std::int32_t{Border3D}).toLong();
    captureEnter_ = PropBag.ReadProperty("CaptureEnter", false).toBool();
    captureEsc_ = PropBag.ReadProperty("CaptureEsc", false).toBool();
    captureTab_ = PropBag.ReadProperty("CaptureTab", false).toBool();
    enabled_ = PropBag.ReadProperty("Enabled", true).toBool();
    UserControl::setEnabled(enabled_);
    fileCodepage_ = PropBag.ReadProperty("FileCodepage", std::int32_t{0}).toLong();
    EffectiveCodepage = fileCodepage_ == 0 ? GetACP() : static_cast<UINT>(fileCodepage_);
    // A form saved without a font takes the one its container offers. watchFont follows directly,
    // since it must find the new object in m_Font.
    m_Font = platform::detail::fromVariant<platform::Ref<platform::IFontDisp>>(
        PropBag.ReadProperty("Font", platform::detail::toVariant(Ambient().Font())));
    watchFont();
    borderLineColor_ = static_cast<OLE_COLOR>(PropBag.ReadProperty("BorderLineColor", std::int32_t{0xFF0000}).toLong());
    ShapeBorder.setBorderColor(
        static_cast<OLE_COLOR>(PropBag.ReadProperty("BorderLineColor", std::int32_t{0xFF0000}).toLong()));
    foreColor_ = static_cast<OLE_COLOR>(PropBag.ReadProperty("ForeColor", std::int32_t(0x80000008)).toLong());
    resolveForeColor();
    hideSelection_ = PropBag.ReadProperty("HideSelection", true).toBool();
    locked_ = PropBag.ReadProperty("Locked", false).toBool();
    maxLength_ = PropBag.ReadProperty("MaxLength", std::int32_t{kNoLimit}).toLong();
    const Variant icon = PropBag.ReadProperty("MouseIcon", Variant(platform::Ref<platform::IUnknown>()));
    UserControl::setMouseIcon(platform::detail::fromVariant<platform::Ref<platform::IPictureDisp>>(icon));
    UserControl::setMousePointer(PropBag.ReadProperty("MousePointer", std::int16_t{0}).toInteger());
    multiLine_ = PropBag.ReadProperty("MultiLine", false).toBool();
    passwordChar_ = PropBag.ReadProperty("PasswordChar", "").toBStr().units();
    // A saved mask is cut to one character, the same rule that setPasswordChar keeps.
    if (passwordChar_.size() > 1) passwordChar_.resize(1);
    rightToLeft_ = PropBag.ReadProperty("RightToLeft", false).toBool();
    scrollBars_ = PropBag.ReadProperty("ScrollBars", std::int32_t{0}).toLong();
    // The text is saved as the byte array of bytesOfText and is made a string again here. It goes
    // to TextBuffer, from which Text answers while there is no edit window.
    TextBuffer = PropBag.ReadProperty("Text", platform::ByteArray{}).toBStr().units();
    useEvents_ = PropBag.ReadProperty("UseEvents", true).toBool();
    // The byte order mark is not among the saved properties, so a loaded box starts from this
    // fixed value.
    bom_ = BomNone_Ansi;
    endProperties();
}

void BVtext::UserControl_WriteProperties(platform::PropertyBag& PropBag) {
    // The key names must match those in UserControl_ReadProperties letter for letter: a key that
    // is renamed on one side reads as its fallback, and the saved value is lost without an error.
    PropBag.WriteProperty("Alignment", alignment_);
    PropBag.WriteProperty("Appearance", appearance_);
    PropBag.WriteProperty("BackColor", static_cast<std::int32_t>(UserControl::BackColor()));
    PropBag.WriteProperty("BorderStyle", borderStyle_);
    PropBag.WriteProperty("CaptureEnter", captureEnter_);
    PropBag.WriteProperty("CaptureEsc", captureEsc_);
    PropBag.WriteProperty("CaptureTab", captureTab_);
    PropBag.WriteProperty("Enabled", enabled_);
    PropBag.WriteProperty("FileCodepage", fileCodepage_);
    PropBag.WriteProperty("Font", platform::detail::toVariant(m_Font));
    PropBag.WriteProperty("BorderLineColor", static_cast<std::int32_t>(borderLineColor_));
    PropBag.WriteProperty("ForeColor", static_cast<std::int32_t>(foreColor_));
    PropBag.WriteProperty("HideSelection", hideSelection_);
    PropBag.WriteProperty("Locked", locked_);
    PropBag.WriteProperty("MaxLength", maxLength_);
    PropBag.WriteProperty("MouseIcon", platform::detail::toVariant(UserControl::MouseIcon()));
    PropBag.WriteProperty("MousePointer", UserControl::MousePointer());
    PropBag.WriteProperty("MultiLine", multiLine_);
    PropBag.WriteProperty("PasswordChar", Variant(platform::BStr(passwordChar_)));
    PropBag.WriteProperty("RightToLeft", rightToLeft_);
    PropBag.WriteProperty("ScrollBars", scrollBars_);
    // Text is asked for the current content, so what was typed is saved and not the TextBuffer of
    // the loading. The bytes keep every UTF-16 unit, whatever the system's code page is.
    PropBag.WriteProperty("Text", bytesOfText(Text()));
    PropBag.WriteProperty("UseEvents", useEvents_);
}

// ---- Dispatch table -------------------------------------------------------------------------------

namespace {

// Members whose C++ form takes or answers UTF-16 text.
Variant textResult(std::u16string text) { return Variant(platform::BStr(std::move(text))); }
// An argument that is absent or was left out by the caller refuses the call with
// DISP_E_PARAMNOTOPTIONAL. The property setters pass size() - 1 as the index; for an empty list
// that wraps to the largest number and is refused here as well.
std::u16string textArgument(std::span<Variant> args, std::size_t index) {
    if (index >= args.size() || args[index].isMissing()) throw platform::detail::DispatchRefusal{DISP_E_PARAMNOTOPTIONAL};
    return args[index].toBStr().units();
}
// A left-out argument takes the fallback; one that is given is converted to T.
template <class T>
T optionalArgument(std::span<Variant> args, std::size_t index, T fallback) {
    if (index >= args.size() || args[index].isMissing()) return fallback;
    return platform::detail::fromVariant<T>(args[index]);
}

}  // namespace

const platform::DispatchTable<BVtext>& BVtext::dispatchTable() {
    using namespace textid;
    using T = platform::DispatchTable<BVtext>;
    // The table is built at the first call and then shared by all boxes, which is why the lambdas
    // capture nothing and get their box as the self argument. The static initialisation is safe
    // against two threads making the first call together.
    static const T table =
        T(std::string(kBVtextProgId), &typeLibrary)
            .property("Alignment", textid::Alignment, &BVtext::Alignment, &BVtext::setAlignment)
            .property("Appearance", textid::Appearance, &BVtext::Appearance, &BVtext::setAppearance)
            .as("BVtextAppearance")
            .get("BackColor", textid::BackColor,
                 [](BVtext& self, std::span<Variant>) { return Variant(static_cast<std::int32_t>(self.BackColor())); })
            .let("BackColor", textid::BackColor,
                 [](BVtext& self, std::span<Variant> a) {
                     // The new value of a property is the last argument of the call. Colours cross
                     // the interface as signed Longs, so they are cast to the unsigned type here
                     // and back in the getter.
                     self.setBackColor(static_cast<OLE_COLOR>(a.back().toLong()));
                     return Variant();
                 })
            .as("OLE_COLOR")
            .get("BorderLineColor", textid::BorderLineColor,
                 [](BVtext& self, std::span<Variant>) { return Variant(static_cast<std::int32_t>(self.BorderLineColor())); })
            .let("BorderLineColor", textid::BorderLineColor,
                 [](BVtext& self, std::span<Variant> a) {
                     self.setBorderLineColor(static_cast<OLE_COLOR>(a.back().toLong()));
                     return Variant();
                 })
            .as("OLE_COLOR")
            .property("BOM", textid::BOM, &BVtext::BOM, &BVtext::setBOM)
            .as("BVtextBOM")
            .hidden()
            .property("BorderStyle", textid::BorderStyle, &BVtext::BorderStyle, &BVtext::setBorderStyle)
            .as("BVtextBorderStyle")
            .method("CanUndo", textid::CanUndo, &BVtext::CanUndo)
            .property("CaptureEnter", textid::CaptureEnter, &BVtext::CaptureEnter, &BVtext::setCaptureEnter)
            .property("CaptureEsc", textid::CaptureEsc, &BVtext::CaptureEsc, &BVtext::setCaptureEsc)
            .property("CaptureTab", textid::CaptureTab, &BVtext::CaptureTab, &BVtext::setCaptureTab)
            .method("ClearUndo", textid::ClearUndo, &BVtext::ClearUndo)
            .property("Enabled", textid::Enabled, &BVtext::Enabled, &BVtext::setEnabled)
            .property("FileCodepage", textid::FileCodepage, &BVtext::FileCodepage, &BVtext::setFileCodepage)
            .as("BVtextFileCodepage")
            .method("FirstVisibleLine", textid::FirstVisibleLine, &BVtext::FirstVisibleLine)
            .get("Font", textid::Font, &BVtext::Font)
            .set("Font", textid::Font, &BVtext::setFont)
            .property("FontBold", textid::FontBold, &BVtext::FontBold, &BVtext::setFontBold)
            .hidden()
            .property("FontItalic", textid::FontItalic, &BVtext::FontItalic, &BVtext::setFontItalic)
            .hidden()
            .property("FontName", textid::FontName, &BVtext::FontName, &BVtext::setFontName)
            .hidden()
            .property("FontSize", textid::FontSize, &BVtext::FontSize, &BVtext::setFontSize)
            .hidden()
            .property("FontStrikethru", textid::FontStrikethru, &BVtext::FontStrikethru, &BVtext::setFontStrikethru)
            .hidden()
            .property("FontUnderline", textid::FontUnderline, &BVtext::FontUnderline, &BVtext::setFontUnderline)
            .hidden()
            .get("ForeColor", textid::ForeColor,
                 [](BVtext& self, std::span<Variant>) { return Variant(static_cast<std::int32_t>(self.ForeColor())); })
            .let("ForeColor", textid::ForeColor,
                 [](BVtext& self, std::span<Variant> a) {
                     self.setForeColor(static_cast<OLE_COLOR>(a.back().toLong()));
                     return Variant();
                 })
            .as("OLE_COLOR")
            .method("GetLine", textid::GetLine,
                    [](BVtext& self, std::span<Variant> a) {
                        // The fallbacks used here and the defaults declared in params have to
                        // agree, since params is what the member's description is made from.
                        // GetLine without arguments reads the current line, up to 1024 characters.
                        return textResult(self.GetLine(optionalArgument<std::int32_t>(a, 0, 0),
                                                       optionalArgument<std::int16_t>(a, 1, 1024)));
                    })
            .as("String")
            .params({{"Line", "Long", {}, PARAMFLAG_FOPT}, {"MaxLength", "Integer", std::int16_t{1024}}})
            .method("GetSel", textid::GetSel, &BVtext::GetSel)
            .params({{"SelStart"}, {"SelEnd"}})
            .get("hDC", textid::hDC, &BVtext::hDC)
            .property("HideSelection", textid::HideSelection, &BVtext::HideSelection, &BVtext::setHideSelection)
            .get("hWnd", textid::hWnd,
                 [](BVtext& self, std::span<Variant>) {
                     // The member's type is a 32-bit Long. The cut loses nothing, because window
                     // handles have just 32 significant bits on 64-bit Windows too.
                     return Variant(static_cast<std::int32_t>(reinterpret_cast<std::intptr_t>(self.hWnd())));
                 })
            .as("Long")
            .method("LastVisibleLine", textid::LastVisibleLine, &BVtext::LastVisibleLine)
            .method("Length", textid::Length, &BVtext::Length)
            .method("Line", textid::Line,
                    [](BVtext& self, std::span<Variant> a) { return Variant(self.Line(optionalArgument<std::int32_t>(a, 0, 0))); })
            .as("Long")
            .params({{"Selection", "BVtextSelectionPosition", std::int32_t{SelectionStart}}})
            .method("LineHeight", textid::LineHeight, &BVtext::LineHeight)
            .method("Lines", textid::Lines, &BVtext::Lines)
            .method("LoadFile", textid::LoadFile,
                    [](BVtext& self, std::span<Variant> a) {
                        // The file name must be given. Without a second argument the value
                        // AutodetectUtf8 is passed, the same one that params declares below.
                        return Variant(self.LoadFile(textArgument(a, 0), optionalArgument<std::int32_t>(a, 1, AutodetectUtf8)));
                    })
            .as("Boolean")
            .params({{"Filename", "String", {}, PARAMFLAG_FOUT},
                     {"IfNoByteOrderMark", "BVtextAutoBOM", std::int32_t{AutodetectUtf8}}})
            .property("Locked", textid::Locked, &BVtext::Locked, &BVtext::setLocked)
            .property("MaxLength", textid::MaxLength, &BVtext::MaxLength, &BVtext::setMaxLength)
            .property("Modified", textid::Modified, &BVtext::Modified, &BVtext::setModified)
            .hidden()
            .get("MouseIcon", textid::MouseIcon, &BVtext::MouseIcon)
            .set("MouseIcon", textid::MouseIcon, &BVtext::setMouseIcon)
            .property("MousePointer", textid::MousePointer, &BVtext::MousePointer, &BVtext::setMousePointer)
            .method("MouseOver", textid::MouseOver, &BVtext::MouseOver)
            .property("MultiLine", textid::MultiLine, &BVtext::MultiLine, &BVtext::setMultiLine)
            .get("PasswordChar", textid::PasswordChar,
                 [](BVtext& self, std::span<Variant>) { return textResult(self.PasswordChar()); })
            .let("PasswordChar", textid::PasswordChar,
                 [](BVtext& self, std::span<Variant> a) {
                     self.setPasswordChar(textArgument(a, a.size() - 1));
                     return Variant();
                 })
            .as("String")
            .property("RightToLeft", textid::RightToLeft, &BVtext::RightToLeft, &BVtext::setRightToLeft)
            .method("SaveFile", textid::SaveFile,
                    [](BVtext& self, std::span<Variant> a) {
                        // A call with just a file name passes BomNone_Utf8 and True for
                        // overwriting, so an existing file is replaced unless the caller passes
                        // False as the third argument.
                        return Variant(self.SaveFile(textArgument(a, 0), optionalArgument<std::int32_t>(a, 1, BomNone_Utf8),
                                                     optionalArgument<bool>(a, 2, true)));
                    })
            .as("Boolean")
            .params({{"Filename", "String", {}, PARAMFLAG_FOUT},
                     {"ByteOrderMark", "BVtextBOM", std::int32_t{BomNone_Utf8}},
                     {"OverwriteExisting", "Boolean", true, PARAMFLAG_FOUT}})
            .property("ScrollBars", textid::ScrollBars, &BVtext::ScrollBars, &BVtext::setScrollBars)
            .property("ScrollHorizontal", textid::ScrollHorizontal, &BVtext::ScrollHorizontal,
                      &BVtext::setScrollHorizontal)
            .hidden()
            .method("ScrollToCaret", textid::ScrollToCaret, &BVtext::ScrollToCaret)
            .property("ScrollVertical", textid::ScrollVertical, &BVtext::ScrollVertical, &BVtext::setScrollVertical)
            .hidden()
            .method("SelLength", textid::SelLength, &BVtext::SelLength)
            .method("SelStart", textid::SelStart, &BVtext::SelStart)
            .get("SelText", textid::SelText, [](BVtext& self, std::span<Variant>) { return textResult(self.SelText()); })
            .let("SelText", textid::SelText,
                 [](BVtext& self, std::span<Variant> a) {
                     self.setSelText(textArgument(a, a.size() - 1));
                     return Variant();
                 })
            .as("String")
            .hidden()
            .method("SetSel", textid::SetSel, &BVtext::SetSel)
            .params({{"SelStart"}, {"SelEnd"}})
            .get("Text", textid::Text, [](BVtext& self, std::span<Variant>) { return textResult(self.Text()); })
            .let("Text", textid::Text,
                 [](BVtext& self, std::span<Variant> a) {
                     // Text is flagged as the default member below, so a host that assigns to the
                     // box without naming a property ends up here.
                     self.setText(textArgument(a, a.size() - 1));
                     return Variant();
                 })
            .as("String")
            .hidden()
            .flags(FUNCFLAG_FBINDABLE | FUNCFLAG_FDEFAULTBIND | FUNCFLAG_FUIDEFAULT)  // the default member
            .method("Undo", textid::Undo, &BVtext::Undo)
            .property("UseEvents", textid::UseEvents, &BVtext::UseEvents, &BVtext::setUseEvents);
    return table;
}

}  // namespace tessary
