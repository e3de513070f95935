// Fuzz target for what a selection owner answers to TARGETS, as the clipboard's reads take it:
// the property's value read reply after reply, up to the most a transfer may bring, then the
// atoms of its 32-bit items. A value read holds every reply's items in order, asks for each reply
// where the ones before it ended, never passes the most, and gives one atom for each whole item.
//
// Input: the most (16 bits, little-endian), then the replies (PropertyReplies.h).
#include <cstdint>
#include <optional>
#include <vector>

#include "fuzz/PropertyReplies.h"
#include "platform/display/X11SelectionTransfer.h"

using namespace platform::display;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    lantrix::fuzz::PropertyReplies replies(data, size);
    const std::optional<std::size_t> most = replies.most();
    if (!most) return 0;
    std::vector<std::uint8_t> bytes;
    XAtom type = 0;
    const PropertyRead read = replies.readValue(*most, bytes, type);
    if (bytes.size() > *most) __builtin_trap();
    if (read != PropertyRead::Value) {
        if (!bytes.empty()) __builtin_trap();
        return 0;
    }
    if (bytes != replies.served()) __builtin_trap();
    const std::vector<XAtom> atoms = atomsOfItems(bytes);
    if (atoms.size() != bytes.size() / 4) __builtin_trap();
    for (std::size_t i = 0; i < atoms.size(); ++i) {
        const XAtom item = bytes[4 * i] | (bytes[4 * i + 1] << 8) | (bytes[4 * i + 2] << 16) |
                           (static_cast<XAtom>(bytes[4 * i + 3]) << 24);
        if (atoms[i] != item) __builtin_trap();
    }
    return 0;
}
