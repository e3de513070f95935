// A queue of a graph's samples (or of what is kept of them) whose first elements can leave many
// at once, as when the wall clock is set forward past the whole window or the samples pause
// longer than it: those are given back to the allocator a slice at a time, at the queue's next
// changes, since giving back a whole window of a busy sensor at once costs milliseconds.
// User-interface thread.
#pragma once

#include <algorithm>
#include <cstddef>
#include <deque>

namespace lantrix {

template <class T>
class SampleQueue {
public:
    using const_iterator = typename std::deque<T>::const_iterator;
    // Elements given back at most at one change.
    static constexpr std::size_t kSlice = 1024;

    SampleQueue() = default;
    // A copy holds what is in the queue, not what left.
    SampleQueue(const SampleQueue& other) : items_(other.begin(), other.end()) {}
    SampleQueue& operator=(const SampleQueue& other) {
        if (this != &other) *this = SampleQueue(other);
        return *this;
    }
    SampleQueue(SampleQueue&&) = default;
    SampleQueue& operator=(SampleQueue&&) = default;

    // Mostly nothing that left is still held: then the deque's own ends are the queue's.
    std::size_t size() const { return items_.size() - gone_; }
    bool empty() const { return gone_ == 0 ? items_.empty() : items_.size() == gone_; }
    const T& front() const { return gone_ == 0 ? items_.front() : items_[gone_]; }
    const T& back() const { return items_.back(); }
    const T& operator[](std::size_t k) const { return items_[gone_ + k]; }
    const_iterator begin() const {
        return gone_ == 0 ? items_.begin() : items_.begin() + static_cast<std::ptrdiff_t>(gone_);
    }
    const_iterator end() const { return items_.end(); }

    void push_back(const T& item) {
        if (gone_ != 0) giveBack();
        items_.push_back(item);
    }
    void pop_back() { items_.pop_back(); }
    // The first `count` leave.
    void dropFirst(std::size_t count) {
        if (gone_ == 0 && count == 1) return items_.pop_front();
        gone_ += count;
        giveBack();
    }
    // Everything leaves.
    void dropAll() { dropFirst(size()); }

    // Gives back a slice of what left; false when there was nothing left to give back.
    bool giveBack() {
        if (gone_ == 0) return false;
        const std::size_t slice = std::min(gone_, kSlice);
        if (slice == 1) items_.pop_front();
        else if (slice == items_.size()) items_.clear();
        else items_.erase(items_.begin(), items_.begin() + static_cast<std::ptrdiff_t>(slice));
        gone_ -= slice;
        return true;
    }

private:
    std::deque<T> items_;
    std::size_t gone_ = 0;  // the first ones, which left but are not given back yet
};

}  // namespace lantrix
