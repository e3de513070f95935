#include "platform/win/PreTranslate.h"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace platform {

using FilterList = std::vector<std::pair<int, PreTranslateFilter>>;  // oldest first

// The thread's current list (null while it has none), read for every message: a plain pointer,
// so the look needs no initialisation check.
struct detail::ThreadFilters {
    const FilterList* current = nullptr;
};

namespace {

// Whether this thread's list still exists: a hook that outlives it (one kept in a thread_local
// or a static made earlier, destroyed later) has nothing left to remove itself from.
thread_local bool filtersAlive = false;
thread_local detail::ThreadFilters currentFilters;

struct Filters {
    Filters() { filtersAlive = true; }
    ~Filters() {
        filtersAlive = false;
        currentFilters.current = nullptr;
    }
    // Replaced whole when a hook comes or goes, so a message holds on to the list it runs
    // through (a filter may add or remove hooks) without copying the filters.
    void replace(std::shared_ptr<const FilterList> replacement) {
        list = std::move(replacement);
        currentFilters.current = list.get();
    }
    int nextId = 1;
    std::shared_ptr<const FilterList> list;
};

Filters& filters() {
    thread_local Filters instance;
    return instance;
}

// A copy of the thread's list to change.
std::shared_ptr<FilterList> copyOfList() {
    const auto& list = filters().list;
    return list ? std::make_shared<FilterList>(*list) : std::make_shared<FilterList>();
}

}  // namespace

PreTranslateHook::PreTranslateHook(PreTranslateFilter filter) {
    auto& f = filters();
    id_ = f.nextId++;
    auto list = copyOfList();
    list->emplace_back(id_, std::move(filter));
    f.replace(std::move(list));
}

PreTranslateHook::~PreTranslateHook() {
    if (!filtersAlive) return;
    auto list = copyOfList();
    std::erase_if(*list, [this](const auto& entry) { return entry.first == id_; });
    filters().replace(std::move(list));
}

bool preTranslateMessage(MSG& msg) { return detail::preTranslateMessage(currentFilters, msg); }

detail::ThreadFilters& detail::threadFilters() { return currentFilters; }

bool detail::preTranslateMessage(ThreadFilters& threadFilters, MSG& msg) {
    if (!threadFilters.current || threadFilters.current->empty()) return false;
    const auto list = filters().list;  // kept: a filter may add or remove hooks while it runs
    for (auto it = list->rbegin(); it != list->rend(); ++it)
        if (it->second && it->second(msg)) return true;
    return false;
}

}  // namespace platform
