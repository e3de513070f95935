// Which messages a GetMessage or PeekMessage call asks for (internal to platform/win).
#pragma once

#include "platform/base/WinTypes.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace platform::detail {

struct MessageFilter {
    enum class Target { Any, ThreadOnly, Windows };
    Target target = Target::Any;
    std::vector<HWND> windows;  // Target::Windows: the named window and its descendants
    UINT first = 0;             // first = last = 0: every message number
    UINT last = 0;
    // DoEvents takes only timers that were due when it began, so slow timer handlers cannot keep
    // it running for ever.
    std::optional<std::uint64_t> timersDueBy;

    bool acceptsNumber(UINT message) const {
        return (first == 0 && last == 0) || (message >= first && message <= last);
    }
    bool acceptsWindow(HWND hwnd) const {
        switch (target) {
            case Target::Any: return true;
            case Target::ThreadOnly: return hwnd == nullptr;
            case Target::Windows: return std::find(windows.begin(), windows.end(), hwnd) != windows.end();
        }
        return false;
    }
    bool accepts(HWND hwnd, UINT message) const {
        if (target == Target::Any && first == 0 && last == 0) return true;  // GetMessage(NULL, 0, 0), DoEvents
        return acceptsWindow(hwnd) && acceptsNumber(message);
    }
};

}  // namespace platform::detail
