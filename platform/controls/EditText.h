// The text of an edit window ("Edit", EditControl.h) without its window: the UTF-16 units, the
// selection, the length limit, the modified flag and the one-step undo.
//
// The selection has an anchor and an active end (where the caret is); start() and end() are the
// lower and higher of the two. Replacing the selection records what it removed and inserted, so
// that undo() puts the old text back; undoing again redoes (the edit window's one-step undo).
// Typing one character after another, and deleting one after another with Backspace or Delete,
// extend the same undo step. Character indexes count UTF-16 units (32-bit).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace platform::edit {

// What kind of change a replacement is, for merging undo steps.
enum class ChangeKind {
    Typing,          // a typed character
    DeleteBackward,  // Backspace over one character
    DeleteForward,   // Delete of one character
    Other,           // paste, cut, EM_REPLACESEL ...
};

class EditText {
public:
    // The edit window's own maximum when no limit is set (EM_LIMITTEXT 0): single-line windows.
    static constexpr std::uint32_t kSingleLineMaximum = 0x7FFFFFFE;
    // The same for multi-line windows ("-1").
    static constexpr std::uint32_t kMultiLineMaximum = 0xFFFFFFFF;
    // The limit of a new window.
    static constexpr std::uint32_t kDefaultLimit = 32767;

    const std::u16string& text() const { return text_; }
    std::size_t length() const { return text_.size(); }

    std::size_t anchor() const { return anchor_; }
    std::size_t caret() const { return caret_; }
    std::size_t start() const { return anchor_ < caret_ ? anchor_ : caret_; }
    std::size_t end() const { return anchor_ < caret_ ? caret_ : anchor_; }
    bool hasSelection() const { return anchor_ != caret_; }
    std::u16string_view selectedText() const { return std::u16string_view(text_).substr(start(), end() - start()); }

    // EM_SETSEL: `start` -1 drops the selection (the caret stays); `end` -1 (or any negative
    // value) is the end of the text; positions past the end are the end. The caret goes to `end`.
    void select(std::int64_t start, std::int64_t end);
    // Moves the caret; with `extend` the anchor stays, else it follows.
    void moveCaret(std::size_t position, bool extend);

    // WM_SETTEXT: the whole text, without a limit; the undo step is emptied, the modified flag
    // cleared and the caret put at the start.
    void setText(std::u16string text);

    // Replaces the selection with `insert`, cut to what the limit leaves room for (never in the
    // middle of a surrogate pair). With `undoable` the change becomes (or extends) the undo
    // step; without, the undo step is emptied. The caret ends after the inserted text. Returns
    // false when nothing changed; `truncated` tells whether the limit cut the insertion.
    bool replaceSelection(std::u16string_view insert, bool undoable, ChangeKind kind, bool* truncated = nullptr);

    bool canUndo() const { return undo_.valid; }
    void emptyUndo() { undo_ = Undo{}; }
    // Puts back what the undo step replaced and selects it; the step becomes its own inverse.
    bool undo();

    bool modified() const { return modified_; }
    void setModified(bool modified) { modified_ = modified; }

    std::uint32_t limit() const { return limit_; }
    void setLimit(std::uint32_t limit) { limit_ = limit; }

private:
    struct Undo {
        bool valid = false;
        std::size_t position = 0;
        std::u16string removed;
        std::u16string inserted;
        ChangeKind kind = ChangeKind::Other;
    };

    void record(std::size_t position, std::u16string_view removed, std::u16string_view inserted, ChangeKind kind);

    std::u16string text_;
    std::size_t anchor_ = 0;
    std::size_t caret_ = 0;
    Undo undo_;
    bool modified_ = false;
    std::uint32_t limit_ = kDefaultLimit;
};

// UTF-16 helpers of the edit window.
constexpr bool isHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
constexpr bool isLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }
// The position one character before / after `position`: over a surrogate pair or a CR LF as one.
std::size_t previousCharacter(std::u16string_view text, std::size_t position);
std::size_t nextCharacter(std::u16string_view text, std::size_t position);
// Word boundaries as Ctrl+arrows and a double click find them: a word is a run of letters and
// digits (or of other non-blank characters); blanks between words belong to the word before.
std::size_t previousWordStart(std::u16string_view text, std::size_t position);
std::size_t nextWordStart(std::u16string_view text, std::size_t position);
// The word (or run of blanks) around `position`, as [first, last).
std::pair<std::size_t, std::size_t> wordAround(std::u16string_view text, std::size_t position);

}  // namespace platform::edit
