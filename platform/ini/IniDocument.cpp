// Parsing, looking up and editing the lines of a profile file.
#include "platform/ini/IniDocument.h"

#include <iterator>

namespace platform {
namespace {

// LF is absent because parse cuts the text at each LF. CR counts as blank, so a stray one at the
// end of a line never becomes part of a name.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

std::string_view trim(std::string_view s) {
    while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
    return s;
}

// Windows-1252 lower case: ASCII, the Latin-1 letters and the four pairs in 0x80-0x9F.
unsigned char foldCase(unsigned char c) {
    if (c >= 'A' && c <= 'Z') return static_cast<unsigned char>(c + 32);
    // The lower case letters lie 32 higher, as in ASCII: 0xC9 becomes 0xE9. 0xD7 is the
    // multiplication sign; folding it would make it equal to the division sign 0xF7.
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<unsigned char>(c + 32);
    // These pairs do not follow the distance of 32 (0x8A to 0x9A is 16), so each is spelled out.
    switch (c) {
        case 0x8A: return 0x9A;  // S caron
        case 0x8C: return 0x9C;  // OE
        case 0x8E: return 0x9E;  // Z caron
        case 0x9F: return 0xFF;  // Y diaeresis
        default: return c;
    }
}

std::string folded(std::string_view name) { return foldedProfileName(name); }

// The section name of a header line, or nothing when the line is no header.
std::optional<std::string_view> headerName(std::string_view line) {
    const std::string_view t = trim(line);
    if (t.empty() || t.front() != '[') return std::nullopt;
    // Searching from the end lets a name hold "]": "[a]b]" names "a]b". Text after the last "]" is
    // ignored, so "[ Main ] x" names "Main".
    const auto close = t.rfind(']');
    if (close == std::string_view::npos) return std::nullopt;
    // The text starts with "[", so close is at least 1 and the length cannot wrap; "[]" gives an
    // empty name, which still makes a header.
    return trim(t.substr(1, close - 1));
}

// The key name of a line inside a section, or nothing for comments and blank lines.
std::optional<std::string_view> keyName(std::string_view line) {
    const std::string_view t = trim(line);
    if (t.empty() || t.front() == ';') return std::nullopt;
    // Without "=" find returns npos and substr takes the whole line, so "flag" is a key named
    // "flag".
    return trim(t.substr(0, t.find('=')));
}

std::string keyLine(std::string_view key, std::string_view value) {
    std::string line(key);
    line += '=';
    line += value;
    return line;
}

}  // namespace

std::string foldedProfileName(std::string_view name) {
    name = trim(name);
    std::string out(name.size(), '\0');
    for (std::size_t i = 0; i < name.size(); ++i)
        out[i] = static_cast<char>(foldCase(static_cast<unsigned char>(name[i])));
    return out;
}

bool profileNamesEqual(std::string_view a, std::string_view b) {
    a = trim(a);
    b = trim(b);
    // Folding turns one byte into one byte, so trimmed names of different lengths can never match.
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (foldCase(static_cast<unsigned char>(a[i])) != foldCase(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

// The tables hold iterators into the lists. Copied ones would still point into the other document,
// so they are rebuilt over this document's own lines.
IniDocument::IniDocument(const IniDocument& other) : sections_(other.sections_) { reindex(); }

IniDocument& IniDocument::operator=(const IniDocument& other) {
    if (this != &other) {
        sections_ = other.sections_;
        // The assigned sections bring along keys and insertAt that refer to the other document's
        // lines; they must be replaced before any look-up or edit.
        reindex();
    }
    return *this;
}

IniDocument IniDocument::parse(std::string_view bytes) {
    IniDocument doc;
    doc.sections_.emplace_back();  // the lines before the first header
    while (!bytes.empty()) {
        const auto newline = bytes.find('\n');
        std::string_view line = bytes.substr(0, newline);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // A header opens a new section and is then stored as its first line. reindex, sectionNames
        // and keyNames rely on finding it there.
        if (headerName(line)) {
            doc.sections_.emplace_back();
            doc.sections_.back().hasHeader = true;
        }
        doc.sections_.back().lines.emplace_back(line);
        // A last line without LF takes all that is left. A final LF adds no empty line: "a\nb\n"
        // gives two lines.
        bytes.remove_prefix(newline == std::string_view::npos ? bytes.size() : newline + 1);
    }
    doc.reindex();
    return doc;
}

// Rebuilds both tables from the lines alone. The part before the first header is left out, so no
// look-up finds its lines, though serialize still writes them.
void IniDocument::reindex() {
    sectionIndex_.clear();
    for (auto it = sections_.begin(); it != sections_.end(); ++it) {
        it->keys.clear();
        it->insertAt.reset();
        if (!it->hasHeader) continue;
        // hasHeader promises that the first line is one headerName accepts, so the result is used
        // untested.
        sectionIndex_[folded(*headerName(it->lines.front()))].push_back(it);
        indexSection(*it);
    }
}

void IniDocument::indexSection(Section& section) {
    // Starts after the header. Pushing in line order keeps the first line of a repeated name at
    // the front, which is the one value and setValue use.
    for (auto line = std::next(section.lines.begin()); line != section.lines.end(); ++line)
        if (const auto name = keyName(*line)) section.keys[folded(*name)].push_back(line);
}

IniDocument::Sections::iterator IniDocument::addSection(Section section) {
    // A default-constructed document has no part before the first header; adding it keeps that
    // part first in the list.
    if (sections_.empty()) sections_.emplace_back();
    // The tables are filled only after the move into the list, so their iterators belong to the
    // section where it finally lives. Appending at the end also keeps the index in file order.
    const auto it = sections_.insert(sections_.end(), std::move(section));
    sectionIndex_[folded(*headerName(it->lines.front()))].push_back(it);
    indexSection(*it);
    return it;
}

std::string IniDocument::serialize() const {
    std::string out;
    for (const auto& section : sections_) {
        for (const auto& line : section.lines) {
            out += line;
            out += "\r\n";
        }
    }
    return out;
}

const IniDocument::Section* IniDocument::findSection(std::string_view section) const {
    const auto found = sectionIndex_.find(folded(section));
    if (found == sectionIndex_.end() || found->second.empty()) return nullptr;
    // List nodes stay in place when others are added or removed, so the pointer holds until this
    // section itself is erased or the document is reassigned.
    return &*found->second.front();
}

IniDocument::Section* IniDocument::findSection(std::string_view section) {
    return const_cast<Section*>(static_cast<const IniDocument*>(this)->findSection(section));
}

std::optional<std::string> IniDocument::value(std::string_view section, std::string_view key) const {
    const Section* found = findSection(section);
    if (found == nullptr) return std::nullopt;
    const auto lines = found->keys.find(folded(key));
    if (lines == found->keys.end() || lines->second.empty()) return std::nullopt;
    const std::string_view line = *lines->second.front();
    const auto equals = line.find('=');
    // A present key without "=" gives an empty text, not nullopt, so callers can tell it from a
    // missing key.
    if (equals == std::string_view::npos) return std::string{};
    // Only the first "=" separates, so "a=b=c" has the value "b=c".
    return std::string(trim(line.substr(equals + 1)));
}

std::vector<std::string> IniDocument::sectionNames() const {
    std::vector<std::string> names;
    // Walks the list rather than the index, which has no order; a section name that occurs twice
    // is listed twice.
    for (const auto& section : sections_)
        if (section.hasHeader) names.emplace_back(*headerName(section.lines.front()));
    return names;
}

std::vector<std::string> IniDocument::keyNames(std::string_view section) const {
    std::vector<std::string> names;
    const Section* found = findSection(section);
    if (found == nullptr) return names;
    // Reads the lines, not the keys table, to get file order and the original spelling. Repeated
    // keys are listed each time.
    for (auto line = std::next(found->lines.begin()); line != found->lines.end(); ++line)
        if (const auto name = keyName(*line)) names.emplace_back(*name);
    return names;
}

// A new key goes after the section's last non-blank line, before blank lines that part it from
// the next section.
IniDocument::Lines::iterator IniDocument::placeForNewKey(Section& section) {
    if (!section.insertAt) {
        auto at = section.lines.end();
        while (std::prev(at) != section.lines.begin() && trim(*std::prev(at)).empty()) --at;
        // Inserting before this position leaves the iterator valid, so adding many keys in a row
        // scans the blank lines once and keeps the keys in the order they were added.
        section.insertAt = at;
    }
    return *section.insertAt;
}

bool IniDocument::setValue(std::string_view section, std::string_view key, std::string_view value) {
    section = trim(section);
    key = trim(key);
    Section* found = findSection(section);
    if (found == nullptr) {
        Section added;
        added.hasHeader = true;
        added.lines.push_back("[" + std::string(section) + "]");
        // The new section gets its header and first key together, directly after the last line of
        // the document.
        added.lines.push_back(keyLine(key, value));
        addSection(std::move(added));
        return true;
    }
    if (const auto lines = found->keys.find(folded(key)); lines != found->keys.end() && !lines->second.empty()) {
        std::string& current = *lines->second.front();
        std::string line = keyLine(*keyName(current), value);  // the name keeps its spelling
        // Whole lines are compared, not values: setting "5" on "Size = 5" yields "Size=5" and
        // counts as a change.
        if (line == current) return false;
        current = std::move(line);
        return true;
    }
    const auto at = found->lines.insert(placeForNewKey(*found), keyLine(key, value));
    // Every line after the new one is blank, so it is the last key of its name in the section.
    if (const auto name = keyName(*at)) found->keys[folded(*name)].push_back(at);
    return true;
}

bool IniDocument::deleteKey(std::string_view section, std::string_view key) {
    Section* found = findSection(section);
    if (found == nullptr) return false;
    const auto lines = found->keys.find(folded(key));
    if (lines == found->keys.end()) return false;
    // Removes every line of that name in the first matching section, so an earlier duplicate
    // cannot leave a later one to take its place. Key lines are never blank, so insertAt never
    // points at the erased line itself.
    for (const auto line : lines->second) {
        // Blank lines before the one removed may now end the section.
        if (found->insertAt && std::next(line) == *found->insertAt) found->insertAt.reset();
        found->lines.erase(line);
    }
    const bool changed = !lines->second.empty();
    // The entry's iterators are dead after the erasures, so it must go before the next look-up.
    found->keys.erase(lines);
    return changed;
}

bool IniDocument::deleteSection(std::string_view section) {
    const auto found = sectionIndex_.find(folded(section));
    if (found == sectionIndex_.end()) return false;
    const bool changed = !found->second.empty();
    // Erasing a list node leaves iterators to the other sections valid, so only this name's index
    // entry has to be dropped.
    for (const auto it : found->second) sections_.erase(it);
    sectionIndex_.erase(found);
    return changed;
}

}  // namespace platform
