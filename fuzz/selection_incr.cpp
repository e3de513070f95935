// Fuzz target for an answer in pieces (INCR) as the clipboard's and drops' reads take it: the
// announcement read as any answer, the least size it states held to the most a transfer may
// bring, then each piece's property read and added until the empty piece ends the transfer. The
// whole is the pieces in order, never more than the most; a transfer that would pass it is
// refused as soon as a piece does.
//
// Input: the most (16 bits, little-endian), then the replies (PropertyReplies.h): those of the
// answer, then those of each piece in turn. An answer of type 1 is an announcement.
#include <cstdint>
#include <optional>
#include <vector>

#include "fuzz/PropertyReplies.h"
#include "platform/display/X11SelectionTransfer.h"

using namespace platform::display;

namespace {
constexpr XAtom kIncr = 1;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    lantrix::fuzz::PropertyReplies replies(data, size);
    const std::optional<std::size_t> most = replies.most();
    if (!most) return 0;
    std::vector<std::uint8_t> value;
    XAtom type = 0;
    if (replies.readValue(*most, value, type) != PropertyRead::Value || type != kIncr) return 0;
    PiecedValue pieces(*most);
    const std::uint64_t atLeast =
        value.size() >= 4 ? (value[0] | (value[1] << 8) | (value[2] << 16) | (std::uint64_t{value[3]} << 24)) : 0;
    const bool announced = pieces.announcement(value);
    if (announced != (atLeast <= *most)) __builtin_trap();
    if (!announced) return 0;

    std::vector<std::uint8_t> expected;
    std::vector<std::uint8_t> piece;
    for (;;) {
        const PropertyRead read = replies.readValue(*most, piece, type);
        if (read == PropertyRead::Failed) return 0;
        if (read == PropertyRead::Absent) continue;  // a notice of a piece already read
        if (piece != replies.served()) __builtin_trap();
        const PiecedValue::Piece added = pieces.add(piece);
        if (added == PiecedValue::Piece::TooMuch) {
            if (expected.size() + piece.size() <= *most) __builtin_trap();
            return 0;
        }
        if (added == PiecedValue::Piece::Whole) {
            if (!piece.empty() || pieces.whole() != expected) __builtin_trap();
            return 0;
        }
        expected.insert(expected.end(), piece.begin(), piece.end());
        if (pieces.whole().size() != expected.size() || pieces.whole().size() > *most) __builtin_trap();
    }
}
