// Fuzz target for the decoding of a body saved to a string: any bytes as a body, decoded whole
// and in pieces whose lengths the input's first byte chooses, with the compares of each width
// the processor has, give the text of the plain rule (httpclient/tests/DecodingRule.h), and the
// single-step decoder gives the rule's code units.
#include "httpclient/modFuncoesUnicode.h"
#include "httpclient/tests/DecodingRule.h"
#include "platform/text/TextBlocks.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

using namespace nerith;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 1 << 16) return 0;
    const std::string_view body(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::string expected = rule::bodyText(body);
    const std::u16string units = rule::text(body);
    for (const int width : {64, 32, 16, 8}) {
        platform::narrowTextBlocksTo(width);
        if (DecodeUtf8(body) != expected || Utf8ToText(body) != units) __builtin_trap();
        // Pieces of 1 to 200 bytes, so that they end anywhere in a block of 64 and across it.
        unsigned split = data[0];
        BodyDecoder decoder;
        std::string text;
        for (std::size_t at = 0; at < body.size();) {
            const std::size_t length = std::min<std::size_t>(body.size() - at, 1 + split % 200);
            split = split * 1103515245u + 12345u;
            decoder.feed(body.substr(at, length), text);
            at += length;
        }
        decoder.finish();
        if (text != expected) __builtin_trap();
    }
    platform::narrowTextBlocksTo(0);
    return 0;
}
