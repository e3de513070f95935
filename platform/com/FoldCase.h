// Member names and ProgIDs are compared without letter case (ASCII), as the platform does.
#pragma once

#include <string>
#include <string_view>

namespace platform {

inline std::string foldCase(std::string_view name) {
    std::string folded(name);
    for (char& c : folded)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return folded;
}

}  // namespace platform
