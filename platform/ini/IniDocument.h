// The text of a profile (INI) file and the platform's rules for finding and changing entries.
//
// The document keeps the file's lines as they are (comments, blank lines, unknown lines, their
// order), so a change touches only the line it concerns. Rules:
// - A section starts with a line whose first non-blank character is "[" and that holds a "]";
//   its name is the text between "[" and the last "]", trimmed.
// - In a section, a line is a key: its name is the text before the first "=", trimmed, and its
//   value the text after it, trimmed (a line without "=" is a key with an empty value). Lines
//   starting with ";" are comments.
// - Names compare without regard to letter case, in the Windows-1252 alphabet ("é" equals "É");
//   the first matching section and the first matching key in it count.
// - Text is bytes in the file's code page (Windows-1252); lines end in CR LF when written.
//
// Sections and keys are found through tables of their folded names, so a look-up or an edit
// costs the same whatever the size of the file: reading or writing a list of thousands of keys
// stays linear in the size of the file.
//
// Used by the profile functions (PrivateProfile.h); nothing here touches the file system.
#pragma once

#include <cstddef>
#include <list>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace platform {

class IniDocument {
public:
    IniDocument() = default;
    IniDocument(const IniDocument& other);
    IniDocument& operator=(const IniDocument& other);
    IniDocument(IniDocument&&) noexcept = default;
    IniDocument& operator=(IniDocument&&) noexcept = default;

    static IniDocument parse(std::string_view bytes);
    std::string serialize() const;

    std::optional<std::string> value(std::string_view section, std::string_view key) const;
    std::vector<std::string> sectionNames() const;
    std::vector<std::string> keyNames(std::string_view section) const;

    // Each returns whether the document changed.
    bool setValue(std::string_view section, std::string_view key, std::string_view value);
    bool deleteKey(std::string_view section, std::string_view key);
    bool deleteSection(std::string_view section);  // every section of that name, with its lines

private:
    using Lines = std::list<std::string>;
    struct Section {
        Lines lines;  // the header first, except in the part before the first header
        bool hasHeader = false;
        // The section's key lines by folded name, in file order.
        std::unordered_map<std::string, std::vector<Lines::iterator>> keys;
        // Where a new key goes: the first of the blank lines that end the section (or its end);
        // nothing when it must be looked for again.
        std::optional<Lines::iterator> insertAt;
    };
    using Sections = std::list<Section>;

    void reindex();
    void indexSection(Section& section);
    Sections::iterator addSection(Section section);
    Section* findSection(std::string_view section);
    const Section* findSection(std::string_view section) const;
    Lines::iterator placeForNewKey(Section& section);

    Sections sections_;  // the part before the first header (no header) comes first
    // Sections by folded name, in file order.
    std::unordered_map<std::string, std::vector<Sections::iterator>> sectionIndex_;
};

// Case-insensitive comparison of section and key names (Windows-1252 letters), after trimming.
bool profileNamesEqual(std::string_view a, std::string_view b);
// The form under which a name is looked up (trimmed, letters folded): two names are equal for
// profileNamesEqual exactly when their folded forms are the same bytes, so it can key a table.
std::string foldedProfileName(std::string_view name);

}  // namespace platform
