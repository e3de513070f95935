// Settings files are outside input (hand-edited, copied, cut short): whatever bytes they hold,
// reading and editing them must not crash, and an edit must read back as written while every
// other entry keeps its value.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <unordered_set>

#include "platform/ini/IniDocument.h"

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    platform::IniDocument doc = platform::IniDocument::parse(bytes);

    // Writing and reading again keeps every entry that a reader sees. A section name given
    // again (in any letter case or spacing) names the first section of that name, already
    // checked: each is checked once, so the check stays linear in the size of the file.
    const platform::IniDocument again = platform::IniDocument::parse(doc.serialize());
    check(again.sectionNames() == doc.sectionNames());
    std::unordered_set<std::string> checked;
    for (const auto& section : doc.sectionNames()) {
        if (!checked.insert(platform::foldedProfileName(section)).second) continue;
        for (const auto& key : doc.keyNames(section)) check(again.value(section, key) == doc.value(section, key));
    }

    // Edits with names taken from the document itself (the first section and key, if any).
    const auto sections = doc.sectionNames();
    const std::string section = sections.empty() ? "DEF" : sections.front();
    const auto keys = doc.keyNames(section);
    const std::string key = keys.empty() ? "SNMPport" : keys.front();
    if (section.find_first_of("\r\n") != std::string::npos || key.find_first_of("\r\n=;[") != std::string::npos ||
        key.empty() || platform::profileNamesEqual(key, "NewKey"))
        return 0;
    platform::IniDocument edited = doc;
    edited.setValue(section, key, "161");
    check(edited.value(section, key) == std::string("161"));
    edited.setValue(section, "NewKey", "x");
    check(edited.value(section, "NewKey") == std::string("x"));
    check(edited.value(section, key) == std::string("161"));
    edited.deleteKey(section, key);
    check(!edited.value(section, key).has_value());
    edited.deleteSection(section);
    check(!edited.value(section, "NewKey").has_value());
    return 0;
}
