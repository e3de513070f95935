// The lines of an edit window's text and where each character lies on them.
//
// A line ends at a line break (CR LF, or a lone LF or CR, which edit windows take as breaks too)
// or, when the window wraps its text (multi-line without ES_AUTOHSCROLL), at the last blank that
// fits the width; a word longer than the width is cut between characters. Blanks at the end of a
// wrapped line stay on it. Positions come from a measuring function that answers, for a run of
// text, the x position of every boundary between UTF-16 units (the second unit of a surrogate
// pair sits where its first does). A wrapped line is measured again on its own, as it is drawn
// on its own: letters are spaced over the whole run measured, so a line's letters stand
// elsewhere within their paragraph than within the line.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

namespace platform::edit {

struct EditLine {
    std::size_t start = 0;        // index of the first unit
    std::size_t length = 0;       // units shown, without the break
    std::size_t breakLength = 0;  // 2 for CR LF, 1 for LF or CR, 0 after a wrap and on the last line
    std::vector<int> x;           // length + 1 positions, from 0 at the line's start
    int width() const { return x.empty() ? 0 : x.back(); }
};

class EditLayout {
public:
    using Measure = std::function<std::vector<int>(std::u16string_view run)>;

    // Lays `text` out; `wrapWidth` wraps lines at that many pixels.
    void build(std::u16string_view text, std::optional<int> wrapWidth, const Measure& measure);

    const std::vector<EditLine>& lines() const { return lines_; }
    std::size_t lineCount() const { return lines_.size(); }
    const EditLine& line(std::size_t index) const { return lines_[index]; }
    // The line an index lies on: an index at the end of a wrapped line starts the next one.
    std::size_t lineOf(std::size_t index) const;
    // The x position of an index on its line.
    int xOf(std::size_t index) const;
    // The index on `line` nearest to x (never inside a surrogate pair or a line break).
    std::size_t indexAt(std::size_t line, int x, std::u16string_view text) const;
    // The widest line.
    int maxWidth() const { return maxWidth_; }

private:
    std::vector<EditLine> lines_;
    int maxWidth_ = 0;
};

}  // namespace platform::edit
