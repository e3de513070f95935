// The owner thread's own queue of posted messages (internal to platform/win, see ThreadLoop.h).
//
// A vector read from a moving head: taking the oldest message moves the head, and once all are
// taken the vector is emptied but keeps its room. Messages that other threads posted arrive as
// a whole vector, which is swapped in when this one is used up, so that the two vectors change
// hands and a steady stream of messages allocates nothing.
#pragma once

#include "platform/win/Messages.h"

#include <algorithm>
#include <cstddef>
#include <vector>

namespace platform::detail {

class TakenQueue {
public:
    bool empty() const { return head_ == messages_.size(); }
    std::size_t size() const { return messages_.size() - head_; }
    // The message at position i from the oldest (0).
    const MSG& at(std::size_t i) const { return messages_[head_ + i]; }

    void push(const MSG& msg) { messages_.push_back(msg); }

    void popFront() {
        if (++head_ == messages_.size()) clear();
        else if (head_ >= kCompactAfter && head_ * 2 >= messages_.size()) compact();
    }

    void erase(std::size_t i) {
        if (i == 0) return popFront();
        messages_.erase(messages_.begin() + static_cast<std::ptrdiff_t>(head_ + i));
    }

    template <class Predicate>
    void eraseIf(Predicate drop) {
        compact();
        std::erase_if(messages_, drop);
    }

    // Appends every message of `arrived` (later than every message here) and leaves it empty.
    void takeAll(std::vector<MSG>& arrived) {
        if (empty()) {
            clear();
            messages_.swap(arrived);  // `arrived` gets this vector's room for the next messages
        } else {
            messages_.insert(messages_.end(), arrived.begin(), arrived.end());
            arrived.clear();
        }
    }

    void clear() {
        messages_.clear();
        head_ = 0;
    }

private:
    // Messages left behind by a filter keep the head from reaching the end: the taken ones
    // before it are dropped once they are many.
    static constexpr std::size_t kCompactAfter = 64;

    void compact() {
        messages_.erase(messages_.begin(), messages_.begin() + static_cast<std::ptrdiff_t>(head_));
        head_ = 0;
    }

    std::vector<MSG> messages_;
    std::size_t head_ = 0;
};

}  // namespace platform::detail
