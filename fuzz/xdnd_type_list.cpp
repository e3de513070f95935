// Fuzz target for the XdndTypeList a drag's source puts on its window, as a drop takes it from
// GetProperty's reply: a list of ATOM items gives its atoms (as far as the reply goes, at most
// the types looked at), anything else none.
//
// Input: one reply (PropertyReplies.h); type 4 is ATOM.
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz/PropertyReplies.h"
#include "platform/display/X11DataExchange.h"

using namespace platform::display;

namespace {
constexpr XAtom kAtom = 4;  // XA_ATOM
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    lantrix::fuzz::PropertyReplies replies(data, size);
    PropertyReply reply;
    if (!replies.next(reply)) return 0;
    const std::vector<XAtom> types = dragTypesOf(reply.type, reply.format, reply.count, reply.after, reply.data);
    const bool aList = reply.type == kAtom && reply.format == 32 && reply.count <= static_cast<unsigned long>(kMaxDragTypes);
    if (!aList) {
        if (!types.empty()) __builtin_trap();
        return 0;
    }
    if (types.size() != reply.count) __builtin_trap();
    for (std::size_t i = 0; i < types.size(); ++i) {
        long item = 0;
        std::memcpy(&item, reply.data + i * sizeof item, sizeof item);
        if (types[i] != static_cast<std::uint32_t>(item)) __builtin_trap();
    }
    return 0;
}
