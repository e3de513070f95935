// A growable list used from position 1, the shape of the program's global lists (gDevices,
// gMaxMinVessik, the reading lists, the walk buffers, the graph list).
//
// Position 0 always exists and holds nothing; a new list is "sized to position 0 only". The
// upper bound is the last usable position (0 when the list holds nothing). Positions never move:
// growing keeps every entry where it is. Reading a position outside 0..upperBound() throws
// std::out_of_range, which the runtime reports as error 9 (subscript out of range).
#pragma once

#include <cstddef>
#include <stdexcept>
#include <vector>

namespace lantrix {

template <typename T>
class OneBasedList {
public:
    OneBasedList() : items_(1) {}

    std::size_t upperBound() const { return items_.size() - 1; }
    bool holdsNothing() const { return items_.size() == 1; }

    T& operator[](std::size_t position) { return items_.at(position); }
    const T& operator[](std::size_t position) const { return items_.at(position); }

    // Sizes the list to positions 0..upperBound, keeping the entries that stay; new ones are
    // default values.
    void resize(std::size_t upperBound) { items_.resize(upperBound + 1); }
    // Back to position 0 only.
    void clear() { items_.assign(1, T{}); }
    // Adds one position at the end and gives it.
    T& grow() { return items_.emplace_back(); }

    // Removes one position, moving the later ones down (for tables that close their gaps).
    void erase(std::size_t position) {
        if (position == 0 || position > upperBound()) throw std::out_of_range("OneBasedList::erase");
        items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(position));
    }

    // Iteration over the used positions 1..upperBound.
    auto begin() { return items_.begin() + 1; }
    auto end() { return items_.end(); }
    auto begin() const { return items_.begin() + 1; }
    auto end() const { return items_.end(); }

private:
    std::vector<T> items_;
};

}  // namespace lantrix
