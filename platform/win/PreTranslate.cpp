#include "platform/win/PreTranslate.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace platform {
namespace {

// Whether this thread's list still exists: a hook that outlives it (one kept in a thread_local
// or a static made earlier, destroyed later) has nothing left to remove itself from.
thread_local bool filtersAlive = false;

struct Filters {
    Filters() { filtersAlive = true; }
    ~Filters() { filtersAlive = false; }
    int nextId = 1;
    std::vector<std::pair<int, PreTranslateFilter>> list;  // oldest first
};

Filters& filters() {
    thread_local Filters instance;
    return instance;
}

}  // namespace

PreTranslateHook::PreTranslateHook(PreTranslateFilter filter) {
    auto& f = filters();
    id_ = f.nextId++;
    f.list.emplace_back(id_, std::move(filter));
}

PreTranslateHook::~PreTranslateHook() {
    if (!filtersAlive) return;
    std::erase_if(filters().list, [this](const auto& entry) { return entry.first == id_; });
}

bool preTranslateMessage(MSG& msg) {
    // A copy: a filter may add or remove hooks while it runs.
    const auto list = filters().list;
    for (auto it = list.rbegin(); it != list.rend(); ++it)
        if (it->second && it->second(msg)) return true;
    return false;
}

}  // namespace platform
