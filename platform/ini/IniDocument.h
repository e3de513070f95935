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
// Used by the profile functions (PrivateProfile.h); nothing here touches the file system.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class IniDocument {
public:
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
    struct Range {
        std::size_t header;  // index of the "[...]" line
        std::size_t end;     // one past the section's last line
    };
    std::optional<Range> findSection(std::string_view section) const;
    std::optional<std::size_t> findKey(const Range& range, std::string_view key) const;

    std::vector<std::string> lines_;
};

// Case-insensitive comparison of section and key names (Windows-1252 letters), after trimming.
bool profileNamesEqual(std::string_view a, std::string_view b);

}  // namespace platform
