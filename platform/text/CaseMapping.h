// Letter case by Unicode's simple case mapping ("Ä" <-> "ä", "Ж" <-> "ж", "Ç" <-> "ç"), from the C
// library's UTF-8 tables whatever locale the program runs in. Access keys compare characters
// this way, so a caption's "&Ä" answers Alt+ä as "&S" answers Alt+s.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// One UTF-16 unit; a unit without a mapping (or whose mapping lies outside the Basic
// Multilingual Plane) stays as it is.
char16_t upperCaseUnit(char16_t unit);
char16_t lowerCaseUnit(char16_t unit);

// UTF-8 text, character by character.
std::string lowerCaseText(std::string_view utf8);

}  // namespace platform
