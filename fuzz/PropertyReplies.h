// GetProperty replies made of fuzz input, handed to the code that reads what other X programs
// put into properties as Xlib would hand them over. Each reply is a type byte (0: no such
// property), a format byte, a 16-bit item count, a 16-bit count of the bytes behind it, and the
// items, 32-bit ones as longs as Xlib widens them; the count is cut to the items the input still
// holds. Each reply's items are an exact-size copy, so that a read past them is caught. When the
// input is used up, the request fails. Shared by the fuzz targets of the selection transfers.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/display/X11SelectionTransfer.h"

namespace lantrix::fuzz {

class PropertyReplies {
public:
    PropertyReplies(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    // The most a value may bring, from the input's next 16 bits (little-endian).
    std::optional<std::size_t> most() {
        if (size_ - at_ < 2) return std::nullopt;
        at_ += 2;
        return static_cast<std::size_t>(data_[at_ - 2] | (data_[at_ - 1] << 8));
    }

    // The next reply; false when the input is used up.
    bool next(platform::display::PropertyReply& reply) {
        if (size_ - at_ < 6) return false;
        const std::uint8_t* head = data_ + at_;
        at_ += 6;
        reply.type = head[0];
        reply.format = head[1];
        reply.count = static_cast<unsigned long>(head[2] | (head[3] << 8));
        reply.after = static_cast<unsigned long>(head[4] | (head[5] << 8));
        const std::size_t itemBytes = reply.format == 32 ? sizeof(long) : reply.format == 16 ? 2 : 1;
        reply.count = std::min<unsigned long>(reply.count, (size_ - at_) / itemBytes);
        std::vector<std::uint8_t> items(data_ + at_, data_ + at_ + reply.count * itemBytes);
        at_ += items.size();
        // What the items are as 8-bit, 16-bit or 32-bit items in the order a value holds them.
        if (reply.format == 32) {
            for (unsigned long i = 0; i < reply.count; ++i)
                served_.insert(served_.end(), items.begin() + static_cast<std::ptrdiff_t>(i * sizeof(long)),
                               items.begin() + static_cast<std::ptrdiff_t>(i * sizeof(long) + 4));
        } else {
            served_.insert(served_.end(), items.begin(), items.end());
        }
        servedUnits_ += reply.count * static_cast<unsigned long>(reply.format / 8) / 4;
        items_ = std::move(items);
        reply.data = items_.empty() ? nullptr : items_.data();
        return true;
    }

    // The next property value as the receiver reads it, from the replies that follow; each of
    // its requests must ask on where the replies before ended.
    platform::display::PropertyRead readValue(std::size_t most, std::vector<std::uint8_t>& bytes,
                                              platform::display::XAtom& type) {
        served_.clear();
        servedUnits_ = 0;
        const auto getReply = [this](long offset, platform::display::PropertyReply& reply) {
            if (offset != static_cast<long>(servedUnits_)) __builtin_trap();
            return next(reply);
        };
        return platform::display::readWholeProperty(getReply, most, bytes, type);
    }
    // The items of the replies of the value read last, little-endian.
    const std::vector<std::uint8_t>& served() const { return served_; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
    std::vector<std::uint8_t> items_;
    std::vector<std::uint8_t> served_;
    unsigned long servedUnits_ = 0;
};

}  // namespace lantrix::fuzz
