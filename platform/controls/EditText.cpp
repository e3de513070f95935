/*
 * Holds the text rules of the edit window: stepping by character and word, and changing the text
 * through a selection. Text changes in three places, setText(), replaceSelection() and undo(), and
 * each leaves anchor and caret inside the new text. replaceSelection() applies the limit, makes
 * the change and hands what it removed and inserted to record(), which either extends the current
 * undo step or starts a new one. undo() swaps the two halves of that step, so calling it again
 * reverses it.
 */
#include "platform/controls/EditText.h"

#include <algorithm>

namespace platform::edit {

namespace {

std::size_t clampTo(std::int64_t value, std::size_t length) {
    // EM_SETSEL passes -1 for the end of the text, so a negative value means the length, not 0.
    if (value < 0) return length;
    return std::min(static_cast<std::size_t>(value), length);
}

bool isBlank(char16_t unit) { return unit == u' ' || unit == u'\t'; }
bool isBreak(char16_t unit) { return unit == u'\r' || unit == u'\n'; }

enum class CharClass { Blank, Break, Word };
CharClass classOf(char16_t unit) {
    if (isBlank(unit)) return CharClass::Blank;
    if (isBreak(unit)) return CharClass::Break;
    return CharClass::Word;
}

}  // namespace

std::size_t previousCharacter(std::u16string_view text, std::size_t position) {
    if (position == 0) return 0;
    position = std::min(position, text.size());
    std::size_t p = position - 1;
    if (p > 0 && isLowSurrogate(text[p]) && isHighSurrogate(text[p - 1])) --p;
    else if (p > 0 && text[p] == u'\n' && text[p - 1] == u'\r') --p;
    return p;
}

std::size_t nextCharacter(std::u16string_view text, std::size_t position) {
    if (position >= text.size()) return text.size();
    std::size_t p = position + 1;
    if (p < text.size() && isHighSurrogate(text[position]) && isLowSurrogate(text[p])) ++p;
    else if (p < text.size() && text[position] == u'\r' && text[p] == u'\n') ++p;
    return p;
}

std::size_t nextWordStart(std::u16string_view text, std::size_t position) {
    // From 0 in "foo  bar" this answers 5, past the word and both blanks. A break is a stop of its
    // own, so the caret does not jump over the end of a line together with the word before it.
    std::size_t p = std::min(position, text.size());
    if (p == text.size()) return p;
    if (isBreak(text[p])) return nextCharacter(text, p);
    while (p < text.size() && classOf(text[p]) == CharClass::Word) ++p;
    while (p < text.size() && isBlank(text[p])) ++p;
    return p;
}

std::size_t previousWordStart(std::u16string_view text, std::size_t position) {
    std::size_t p = std::min(position, text.size());
    if (p == 0) return 0;
    if (isBreak(text[p - 1])) return previousCharacter(text, p);
    while (p > 0 && isBlank(text[p - 1])) --p;
    while (p > 0 && classOf(text[p - 1]) == CharClass::Word) --p;
    return p;
}

std::pair<std::size_t, std::size_t> wordAround(std::u16string_view text, std::size_t position) {
    if (text.empty()) return {0, 0};
    std::size_t p = std::min(position, text.size() - 1);
    // A position just past the last word of a line lies on the break, so the word before it is
    // taken. A break with no text before it gives an empty range.
    if (isBreak(text[p]) && p > 0 && !isBreak(text[p - 1])) --p;
    const CharClass kind = classOf(text[p]);
    if (kind == CharClass::Break) return {p, p};
    std::size_t first = p;
    std::size_t last = p;
    while (first > 0 && classOf(text[first - 1]) == kind) --first;
    while (last < text.size() && classOf(text[last]) == kind) ++last;
    // A word takes the blanks after it along, as Ctrl+Right does.
    if (kind == CharClass::Word)
        while (last < text.size() && isBlank(text[last])) ++last;
    return {first, last};
}

void EditText::select(std::int64_t start, std::int64_t end) {
    // Tested before clamping, because clampTo() would turn -1 into the end of the text.
    if (start == -1) {
        anchor_ = caret_;
        return;
    }
    anchor_ = clampTo(start, text_.size());
    caret_ = clampTo(end, text_.size());
}

void EditText::moveCaret(std::size_t position, bool extend) {
    caret_ = std::min(position, text_.size());
    if (!extend) anchor_ = caret_;
}

void EditText::setText(std::u16string text) {
    text_ = std::move(text);
    anchor_ = caret_ = 0;
    undo_ = Undo{};
    modified_ = false;
}

bool EditText::replaceSelection(std::u16string_view insert, bool undoable, ChangeKind kind, bool* truncated) {
    const std::size_t first = start();
    const std::size_t removedLength = end() - first;
    const std::size_t kept = text_.size() - removedLength;
    // The selection makes room for what replaces it: with limit 10, length 10 and 3 units
    // selected, 7 are kept and 3 fit. Text already longer than the limit, as setText() allows,
    // leaves room 0 instead of wrapping below zero.
    const std::size_t room = limit_ > kept ? limit_ - kept : 0;
    if (truncated) *truncated = insert.size() > room;
    if (insert.size() > room) {
        std::size_t cut = room;
        if (cut > 0 && isHighSurrogate(insert[cut - 1]) && cut < insert.size() && isLowSurrogate(insert[cut])) --cut;
        insert = insert.substr(0, cut);
    }
    // `truncated` is already set here, so a caller can learn that the limit refused the insertion
    // although nothing changed.
    if (insert.empty() && removedLength == 0) return false;
    const std::u16string removed = text_.substr(first, removedLength);
    text_.replace(first, removedLength, insert);
    anchor_ = caret_ = first + insert.size();
    modified_ = true;
    if (undoable) record(first, removed, insert, kind);
    else emptyUndo();
    return true;
}

void EditText::record(std::size_t position, std::u16string_view removed, std::u16string_view inserted,
                      ChangeKind kind) {
    if (undo_.valid && kind == undo_.kind) {
        switch (kind) {
            case ChangeKind::Typing:
                // Typing joins the step only directly behind what it inserted: after "ab" at 4 the
                // next character must come at 6. Moving the caret elsewhere therefore starts a new
                // step.
                if (removed.empty() && position == undo_.position + undo_.inserted.size()) {
                    undo_.inserted.append(inserted);
                    return;
                }
                break;
            case ChangeKind::DeleteBackward:
                // Backspace works towards the start, so its text goes in front: removing "c" at 2
                // and then "b" at 1 leaves "bc" at position 1.
                if (inserted.empty() && undo_.inserted.empty() && position + removed.size() == undo_.position) {
                    undo_.removed.insert(0, removed);
                    undo_.position = position;
                    return;
                }
                break;
            case ChangeKind::DeleteForward:
                // Delete keeps its position while the text behind moves up, so its text is
                // appended.
                if (inserted.empty() && undo_.inserted.empty() && position == undo_.position) {
                    undo_.removed.append(removed);
                    return;
                }
                break;
            case ChangeKind::Other: break;
        }
    }
    undo_ = Undo{true, position, std::u16string(removed), std::u16string(inserted), kind};
}

bool EditText::undo() {
    if (!undo_.valid) return false;
    const std::size_t position = std::min(undo_.position, text_.size());
    const std::size_t length = std::min(undo_.inserted.size(), text_.size() - position);
    text_.replace(position, length, undo_.removed);
    anchor_ = position;
    caret_ = position + undo_.removed.size();
    // After typing "hi" at 0, undo removes it and the step now holds "hi" as removed and nothing
    // as inserted, so the next undo puts "hi" back.
    std::swap(undo_.removed, undo_.inserted);
    undo_.kind = ChangeKind::Other;  // a redo step never merges with later typing
    modified_ = true;
    return true;
}

}  // namespace platform::edit
