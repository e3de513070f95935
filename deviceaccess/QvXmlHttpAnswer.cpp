// The HTTP answer reader (QvXmlHttpAnswer.h).
#include "deviceaccess/QvXmlHttpAnswer.h"

#include <cstring>

#include "deviceaccess/common/QvErrors.h"

namespace ventrel {
namespace {

// The head's end: states 0-4 over three character classes (other 0, CR 1, LF 2); state 4 is
// CR LF CR LF seen. Indexed class * 4 + state.
constexpr int kTransitions[12] = {0, 0, 0, 0, /* CR */ 1, 0, 3, 0, /* LF */ 0, 2, 0, 4};
constexpr int kHeadEnd = 4;
constexpr int kFirstScannedIndex = 14;

int nextState(int state, char c) {
    const int kind = c == '\r' ? 1 : c == '\n' ? 2 : 0;
    return kTransitions[kind * 4 + state];
}

// The three characters at indexes 9-11 as a decimal number (digits up to the first other one).
int statusNumber(const char* head) {
    int number = 0;
    for (int i = 9; i < 12 && head[i] >= '0' && head[i] <= '9'; ++i) number = number * 10 + (head[i] - '0');
    return number;
}

}  // namespace

int qvxml_http_status_error(int status) {
    if (status >= 400 && status <= 417) return 47 + (status - 400);
    if (status >= 500 && status <= 505) return 65 + (status - 500);
    return 0;
}

QvxmlHttpAnswer::QvxmlHttpAnswer(char* body, int capacity) : body_(body), capacity_(capacity) { body_[0] = '\0'; }

QvxmlHttpAnswer::QvxmlHttpAnswer(BodySink& sink) : sink_(&sink) {}

int QvxmlHttpAnswer::appendBody(const char* bytes, int length) {
    if (length <= 0) return 0;
    if (sink_ != nullptr) {
        if (const int code = sink_->append(bytes, length)) return code;
        bodyLength_ += length;
        return 0;
    }
    if (bodyLength_ + length >= capacity_) return 12;  // "File size >= buffer_size_max"
    std::memcpy(body_ + bodyLength_, bytes, static_cast<std::size_t>(length));
    bodyLength_ += length;
    body_[bodyLength_] = '\0';
    return 0;
}

int QvxmlHttpAnswer::feed(const char* chunk, int length) {
    if (length <= 0) return 0;
    received_ += static_cast<std::size_t>(length);
    if (headDone_ || headless_) return appendBody(chunk, length);
    for (int i = 0; i < length; ++i) {
        if (headLength_ == kMaxHeadBytes) {
            // Too long for a head: the device sends something else, which is body.
            headless_ = true;
            if (const int code = appendBody(head_.data(), headLength_)) return code;
            return appendBody(chunk + i, length - i);
        }
        const int at = headLength_;
        head_[static_cast<std::size_t>(headLength_++)] = chunk[i];
        if (at < kFirstScannedIndex) continue;
        scanState_ = nextState(scanState_, chunk[i]);
        if (scanState_ == kHeadEnd) {
            headDone_ = true;
            status_ = statusNumber(head_.data());
            if (const int code = qvxml_http_status_error(status_)) return code;
            return appendBody(chunk + i + 1, length - i - 1);
        }
    }
    return 0;
}

int QvxmlHttpAnswer::finish() {
    if (headDone_ || headless_) return 0;
    headless_ = true;
    return appendBody(head_.data(), headLength_);
}

}  // namespace ventrel
