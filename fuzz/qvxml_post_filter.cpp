// Fuzz target for the setup POST filter: any bytes as a caller's setup text, in a buffer with
// the 1,024 spare bytes the engine gives it. A text the filter takes must come out as a
// well-formed document that fits the buffer; a text it refuses must leave the buffer as it was.
#include <cstdint>
#include <cstring>
#include <vector>

#include "deviceaccess/QvXmlModuleRecords.h"
#include "deviceaccess/QvXmlPostFilter.h"
#include "deviceaccess/XmlSaxParser.h"

using namespace ventrel;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<char> buffer(data, data + size);
    buffer.resize(size + 1024, '\0');
    const std::vector<char> before = buffer;
    const int result = qvxml_post_filter(1, buffer.data(), static_cast<int>(buffer.size()));
    if (result != 0) {
        if (buffer != before) __builtin_trap();
        return 0;
    }
    const std::size_t length = strnlen(buffer.data(), buffer.size());
    if (length == buffer.size()) __builtin_trap();
    xmlSAXHandler handler = saxHandler(nullptr, nullptr, nullptr);
    if (runSaxParser(buffer.data(), length, handler, nullptr).kind != SaxOutcome::Kind::WellFormed) __builtin_trap();
    return 0;
}
