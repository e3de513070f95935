/*
 * Splits text into paragraphs at its line breaks, cuts each paragraph into lines that fit the wrap
 * width, and converts between text indexes and pixel positions from the result. build() has to run
 * before the lookups and again after a change of text, width or font, because the lines keep their
 * own starts and positions and no link to the text. A build leaves at least one line, even for
 * empty text, and line starts rise strictly, which the binary search in lineOf() needs. indexAt()
 * is given the text again to recognise surrogate pairs, so it must be the text that was built.
 */
#include "platform/controls/EditLayout.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <utility>

#include "platform/controls/EditText.h"

namespace platform::edit {

namespace {

bool isBlank(char16_t unit) { return unit == u' ' || unit == u'\t'; }

// One line of a paragraph, [first, last) of it, with its positions.
EditLine makeLine(std::size_t paragraphStart, std::vector<int> x, std::size_t first, std::size_t last,
                  std::size_t breakLength) {
    EditLine line;
    line.start = paragraphStart + first;
    line.length = last - first;
    line.breakLength = breakLength;
    // Lookups read x[length], so a measurement with the wrong number of positions is replaced by
    // zeros rather than read past its end.
    if (x.size() != line.length + 1) x.assign(line.length + 1, 0);
    line.x = std::move(x);
    return line;
}

}  // namespace

void EditLayout::build(std::u16string_view text, std::optional<int> wrapWidth, const Measure& measure) {
    lines_.clear();
    maxWidth_ = 0;
    std::size_t start = 0;
    while (true) {
        // The paragraph up to the next break.
        std::size_t stop = start;
        while (stop < text.size() && text[stop] != u'\r' && text[stop] != u'\n') ++stop;
        std::size_t breakLength = 0;
        if (stop < text.size()) breakLength = text[stop] == u'\r' && stop + 1 < text.size() && text[stop + 1] == u'\n' ? 2 : 1;
        const std::u16string_view paragraph = text.substr(start, stop - start);
        std::vector<int> x = paragraph.empty() ? std::vector<int>{0} : measure(paragraph);
        if (x.size() != paragraph.size() + 1) x.assign(paragraph.size() + 1, 0);

        std::size_t first = 0;
        while (true) {
            std::size_t last = paragraph.size();
            // With 10 pixels a unit and a width of 45, "ab cd efg" becomes "ab ", "cd " and "efg":
            // four units fit from the start, and the cut moves back from 4 to 3, just after the
            // blank.
            if (wrapWidth && x[last] - x[first] > *wrapWidth) {
                // The furthest end that fits, then back to the last blank before it.
                std::size_t fit = first;
                while (fit < paragraph.size() && x[fit + 1] - x[first] <= *wrapWidth) ++fit;
                std::size_t cut = fit;
                while (cut > first && !isBlank(paragraph[cut - 1])) --cut;
                if (cut == first) {
                    // Taking at least one unit keeps the loop advancing when the width is smaller
                    // than a single character.
                    cut = std::max(fit, first + 1);  // a word wider than the line: cut inside it
                    if (cut < paragraph.size() && isLowSurrogate(paragraph[cut]) && isHighSurrogate(paragraph[cut - 1]))
                        cut = cut - 1 > first ? cut - 1 : cut + 1;
                }
                while (cut < paragraph.size() && isBlank(paragraph[cut])) ++cut;  // blanks hang at the end
                last = cut;
            }
            const bool paragraphEnd = last == paragraph.size();
            const bool whole = first == 0 && paragraphEnd;
            lines_.push_back(makeLine(start, whole ? x : measure(paragraph.substr(first, last - first)), first, last,
                                      paragraphEnd ? breakLength : 0));
            maxWidth_ = std::max(maxWidth_, lines_.back().width());
            if (paragraphEnd) break;
            first = last;
        }
        // Text that ends in a break gets one more, empty line: "a\r\n" has lines starting at 0 and
        // 3, so the caret can stand after the break.
        if (stop >= text.size()) break;
        start = stop + breakLength;
    }
}

std::size_t EditLayout::lineOf(std::size_t index) const {
    const auto after = std::upper_bound(lines_.begin(), lines_.end(), index,
                                        [](std::size_t i, const EditLine& line) { return i < line.start; });
    return after == lines_.begin() ? 0 : static_cast<std::size_t>(after - lines_.begin()) - 1;
}

int EditLayout::xOf(std::size_t index) const {
    if (lines_.empty()) return 0;
    const EditLine& l = lines_[lineOf(index)];
    // An index inside the line break takes the position of the line's end.
    const std::size_t offset = std::min(index - l.start, l.length);
    return l.x[offset];
}

std::size_t EditLayout::indexAt(std::size_t line, int x, std::u16string_view text) const {
    if (lines_.empty()) return 0;
    line = std::min(line, lines_.size() - 1);
    const EditLine& l = lines_[line];
    std::size_t best = 0;
    int bestDistance = INT32_MAX;
    for (std::size_t i = 0; i <= l.length; ++i) {
        const std::size_t index = l.start + i;
        if (i > 0 && index < text.size() && isLowSurrogate(text[index]) && isHighSurrogate(text[index - 1])) continue;
        const int distance = std::abs(l.x[i] - x);
        // Strictly less, so a tie goes to the earlier boundary: between 10 and 20, an x of 15
        // picks 10.
        if (distance < bestDistance) {
            bestDistance = distance;
            best = i;
        }
    }
    // On a wrapped line the end belongs to the next line: stop before the hanging blanks' end.
    if (best == l.length && l.breakLength == 0 && line + 1 < lines_.size() && l.length > 0) best = l.length - 1;
    return l.start + best;
}

}  // namespace platform::edit
