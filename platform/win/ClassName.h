// A class name or atom as the A and W calls pass it (internal to platform/win).
#pragma once

#include "platform/base/WinTypes.h"

#include <string>

namespace platform::detail {

struct ClassName {
    ATOM atom = 0;     // set when the caller passed MAKEINTATOM
    std::string name;  // UTF-8 otherwise
};

ClassName classNameFrom(const char* ansi);
ClassName classNameFrom(const WCHAR* wide);

// A text argument of an A or W call as UTF-8 (null: empty).
std::string textFrom(const char* ansi);
std::string textFrom(const WCHAR* wide);

}  // namespace platform::detail
