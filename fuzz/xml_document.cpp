// A device's answer to an output switch is outside input: whatever bytes it holds, loading it
// into the XML document object and walking it as the answer reader does (the Agent's children,
// every BinaryOutSet's entries and their fields) must not crash or hang.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/controls/XmlDocument.h"

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

std::size_t walk(const platform::XmlNode& node, int depth) {
    std::size_t seen = node.nodeName().size() + node.text().size();
    if (depth < 3)
        for (const platform::XmlNode& child : node.childNodes()) seen += walk(child, depth + 1);
    return seen;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    platform::XmlDocument doc;
    if (!doc.loadXML(text)) return 0;
    std::size_t seen = 0;
    for (const char* path : {"//Agent", "//BinaryOutSet"})
        for (const platform::XmlNode& node : doc.selectNodes(path)) seen += walk(node, 0);
    check(seen < (std::size_t{1} << 40));
    return 0;
}
