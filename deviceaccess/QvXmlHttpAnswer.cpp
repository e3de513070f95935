// The HTTP answer reader (QvXmlHttpAnswer.h).
#include "deviceaccess/QvXmlHttpAnswer.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string_view>

#include "deviceaccess/common/QvErrors.h"

namespace ventrel {
namespace {

// The head's end: states 0-4 over three character classes (other 0, CR 1, LF 2); state 4 is
// CR LF CR LF seen. Indexed class * 4 + state.
constexpr int kTransitions[12] = {0, 0, 0, 0, /* CR */ 1, 0, 3, 0, /* LF */ 0, 2, 0, 4};
constexpr int kHeadEnd = 4;
constexpr int kFirstScannedIndex = 14;
constexpr std::string_view kProtocol = "HTTP/";
constexpr int kStatusFirst = 9;
constexpr int kStatusLast = 11;
constexpr int kStatusUnknown = 71;  // "HTTP unknown"

int nextState(int state, char c) {
    const int kind = c == '\r' ? 1 : c == '\n' ? 2 : 0;
    return kTransitions[kind * 4 + state];
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Whether the byte at `index` of an answer can belong to a status line "HTTP/x.x NNN".
bool fitsStatusLine(int index, char c) {
    if (index < static_cast<int>(kProtocol.size())) return c == kProtocol[static_cast<std::size_t>(index)];
    if (index >= kStatusFirst && index <= kStatusLast) return isDigit(c);
    return true;
}

int statusNumber(const char* head) {
    int number = 0;
    for (int i = kStatusFirst; i <= kStatusLast; ++i) number = number * 10 + (head[i] - '0');
    return number;
}

bool sameLetters(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return (x >= 'A' && x <= 'Z' ? x + 32 : x) == (y >= 'A' && y <= 'Z' ? y + 32 : y);
           });
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
    return text;
}

// A length of any number of decimal digits (one beyond any buffer stays beyond it); -1 when the
// text is no such number (empty, signed, anything but digits).
std::int64_t decimalLength(std::string_view value) {
    constexpr std::int64_t kBeyond = std::numeric_limits<std::int64_t>::max() / 2;
    if (value.empty() || !std::all_of(value.begin(), value.end(), isDigit)) return -1;
    std::int64_t length = 0;
    for (const char digit : value) length = length >= kBeyond / 10 ? kBeyond : length * 10 + (digit - '0');
    return length;
}

// How a head frames its body.
struct HeadFraming {
    std::int64_t firstLength = -1;  // the first Content-Length field's value when it is a number
    std::int64_t length = -1;       // the one length the fields give; -1 without one
    // Every Content-Length value is a number, all of them the same, and no transfer coding is named.
    bool plain = true;
};

// The head's Content-Length and Transfer-Encoding fields (names in any letter case). A field may
// repeat, and a value may be a list ("10, 10"): the length counts only when every value agrees.
HeadFraming framingOf(std::string_view head) {
    HeadFraming framing;
    bool first = true;
    std::size_t start = head.find('\n');  // the status line is no field
    while (start != std::string_view::npos && start + 1 < head.size()) {
        const std::size_t end = head.find('\n', start + 1);
        const std::string_view line = head.substr(start + 1, end == std::string_view::npos ? end : end - start - 1);
        start = end;
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        const std::string_view name = trimmed(line.substr(0, colon));
        const std::string_view value = trimmed(line.substr(colon + 1));
        if (sameLetters(name, "Transfer-Encoding")) {
            if (!value.empty()) framing.plain = false;
            continue;
        }
        if (!sameLetters(name, "Content-Length")) continue;
        if (first) framing.firstLength = decimalLength(value);
        first = false;
        for (std::size_t from = 0; from <= value.size();) {
            const std::size_t comma = std::min(value.find(',', from), value.size());
            const std::int64_t length = decimalLength(trimmed(value.substr(from, comma - from)));
            if (length < 0 || (framing.length >= 0 && length != framing.length)) framing.plain = false;
            else framing.length = length;
            from = comma + 1;
        }
    }
    if (!framing.plain) framing.length = -1;
    return framing;
}

}  // namespace

int qvxml_http_status_error(int status) {
    if (status >= 400 && status <= 417) return 47 + (status - 400);
    if (status >= 500 && status <= 505) return 65 + (status - 500);
    return 0;
}

QvxmlHttpAnswer::QvxmlHttpAnswer(char* body, int capacity, const QvHttpAnswerRules& rules)
    : body_(body), capacity_(capacity), rules_(rules) {
    body_[0] = '\0';
}

QvxmlHttpAnswer::QvxmlHttpAnswer(BodySink& sink, const QvHttpAnswerRules& rules) : sink_(&sink), rules_(rules) {}

int QvxmlHttpAnswer::appendBody(const char* bytes, std::int64_t length) {
    // Bytes past the announced length are no part of this answer.
    if (contentLength_ >= 0) length = std::min(length, contentLength_ - bodyLength_);
    if (length <= 0) return 0;
    if (sink_ != nullptr) {
        if (const int code = sink_->append(bytes, static_cast<int>(length))) return code;
        bodyLength_ += length;
        return 0;
    }
    if (bodyLength_ + length >= capacity_) return QV_ERR_FILE_SIZE;
    std::memcpy(body_ + bodyLength_, bytes, static_cast<std::size_t>(length));
    bodyLength_ += length;
    body_[bodyLength_] = '\0';
    return 0;
}

int QvxmlHttpAnswer::endHead() {
    headDone_ = true;
    status_ = statusNumber(head_.data());
    if (const int code = qvxml_http_status_error(status_)) return code;
    if (rules_.onlyStatus200 && status_ != 200) return kStatusUnknown;
    const HeadFraming framing = framingOf(std::string_view(head_.data(), static_cast<std::size_t>(headLength_)));
    if (rules_.unframedHead != 0) {
        if (!framing.plain) return rules_.unframedHead;
        contentLength_ = framing.length;
    } else {
        contentLength_ = framing.firstLength;
    }
    if (contentLength_ < 0) return 0;
    // A body announced larger than its place fails before any of it is read.
    if (sink_ != nullptr) return sink_->expect(contentLength_);
    return contentLength_ >= capacity_ ? QV_ERR_FILE_SIZE : 0;
}

int QvxmlHttpAnswer::feed(const char* chunk, int length) {
    if (length <= 0) return 0;
    received_ += static_cast<std::size_t>(length);
    if (headDone_) return appendBody(chunk, length);
    for (int i = 0; i < length; ++i) {
        // Something other than an HTTP answer is refused at once rather than read to its end.
        if (headLength_ == kMaxHeadBytes) return rules_.noHead;
        const int at = headLength_;
        head_[static_cast<std::size_t>(headLength_++)] = chunk[i];
        if (!fitsStatusLine(at, chunk[i])) return rules_.noHead;
        if (at < kFirstScannedIndex) continue;
        scanState_ = nextState(scanState_, chunk[i]);
        if (scanState_ == kHeadEnd) {
            if (const int code = endHead()) return code;
            return appendBody(chunk + i + 1, length - i - 1);
        }
    }
    return 0;
}

char* QvxmlHttpAnswer::bodyRoom(int& capacity) {
    capacity = 0;
    if (!headDone_ || sink_ == nullptr) return nullptr;
    int room = 0;
    char* at = sink_->room(room);
    if (contentLength_ >= 0) room = static_cast<int>(std::min<std::int64_t>(room, contentLength_ - bodyLength_));
    if (at == nullptr || room <= 0) return nullptr;
    capacity = room;
    return at;
}

int QvxmlHttpAnswer::feedInPlace(int length) {
    if (length <= 0) return 0;
    received_ += static_cast<std::size_t>(length);
    if (const int code = sink_->appendInPlace(length)) return code;
    bodyLength_ += length;
    return 0;
}

int QvxmlHttpAnswer::finish(End how) {
    if (headDone_ && contentLength_ >= 0 && bodyLength_ == contentLength_) return 0;
    // Without a length the close ends the body, and silence where the rules let it.
    if (headDone_ && contentLength_ < 0 && (how == End::Closed || rules_.silenceEndsBody)) return 0;
    if (how == End::Silent) return rules_.stalled;
    return headDone_ ? rules_.cutBody : rules_.noHead;
}

}  // namespace ventrel
