// Fuzz target for the reader of a device's HTTP answer: any bytes as the answer, read whole and
// again in reads of a size the first byte gives, under the rules of device documents and of
// device logs. However the reads split it, the answer must end the same way (the same SDK code,
// the same body), the body stays inside its buffer, NUL-terminated, and never passes the
// Content-Length the head announced.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "deviceaccess/QvXmlHttpAnswer.h"

using ventrel::QvHttpAnswerRules;
using ventrel::QvxmlHttpAnswer;

namespace {

constexpr int kCapacity = 20000;

struct Outcome {
    int code = 0;
    std::string body;
};

Outcome read(const std::uint8_t* data, std::size_t size, std::size_t piece, const QvHttpAnswerRules& rules) {
    std::vector<char> buffer(kCapacity + 1, '\x7f');  // one guard byte past the buffer
    QvxmlHttpAnswer answer(buffer.data(), kCapacity, rules);
    Outcome outcome;
    for (std::size_t at = 0; at < size && outcome.code == 0 && !answer.complete(); at += piece) {
        const std::size_t length = size - at < piece ? size - at : piece;
        outcome.code = answer.feed(reinterpret_cast<const char*>(data + at), static_cast<int>(length));
    }
    if (outcome.code == 0) outcome.code = answer.finish(QvxmlHttpAnswer::End::Closed);
    if (buffer[kCapacity] != '\x7f') __builtin_trap();
    if (outcome.code == 0) {
        const int length = answer.bodyLength();
        if (length < 0 || length >= kCapacity || buffer[static_cast<std::size_t>(length)] != '\0') __builtin_trap();
        if (answer.contentLength() >= 0 && length != answer.contentLength()) __builtin_trap();
        outcome.body.assign(buffer.data(), static_cast<std::size_t>(length));
    }
    return outcome;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::size_t piece = data[0] == 0 ? 1 : data[0];
    ++data;
    --size;
    for (const QvHttpAnswerRules& rules : {ventrel::kXmlDocumentAnswer, ventrel::kDeviceLogAnswer}) {
        const Outcome whole = read(data, size, size == 0 ? 1 : size, rules);
        const Outcome split = read(data, size, piece, rules);
        if (whole.code != split.code || whole.body != split.body) __builtin_trap();
    }
    return 0;
}
