// Fuzz target for how the HTTP transfer library reads a server's answer: the answer arrives in
// reads whose lengths the input's first byte chooses, and must give the same head, status and
// body as when it arrives at once; the body decoded piece by piece must equal the body decoded
// whole. The answer also goes through the URL and header helpers as a caller would use them.
#include "httpclient/ResponseReader.h"
#include "httpclient/modBVsocket.h"
#include "httpclient/modFuncoesUnicode.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

using namespace nerith;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    unsigned split = data[0];
    const std::string_view answer(reinterpret_cast<const char*>(data + 1), size - 1);

    ResponseReader whole;
    std::string_view part;
    whole.feed(answer, part);
    const std::string wholeBody(part);

    ResponseReader reads;
    BodyDecoder decoder;
    std::string body, text;
    for (std::size_t at = 0; at < answer.size();) {
        const std::size_t length = std::min<std::size_t>(answer.size() - at, 1 + split % 23);
        split = split * 1103515245u + 12345u;
        if (reads.feed(answer.substr(at, length), part) == ResponseReader::Result::HeadTooLong) break;
        body.append(part);
        decoder.feed(part, text);
        at += length;
    }
    decoder.finish();

    if (whole.headComplete() != reads.headComplete()) std::abort();
    if (whole.headComplete()) {
        if (whole.head() != reads.head() || whole.statusCode() != reads.statusCode() ||
            whole.contentLength() != reads.contentLength() || wholeBody != body)
            std::abort();
        if (text != DecodeUtf8(body)) std::abort();
        std::string unit;
        FormatSize(static_cast<std::int64_t>(body.size()), unit);
    }

    std::string full, segment, host;
    SplitUrl(std::string(answer), full, segment, host);
    GetHeaderValue(answer, "Content-Length:");
    return 0;
}
