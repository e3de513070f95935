// The response head across reads, its status line and Content-Length.
#include "httpclient/ResponseReader.h"

#include "httpclient/modBVsocket.h"

#include <algorithm>
#include <charconv>

namespace nerith {
namespace {

// Where the first empty line starts in `text` and the length of its marker (4 for CR LF CR LF,
// 2 for LF LF); npos when there is none.
std::pair<std::size_t, std::size_t> findHeadEnd(std::string_view text) {
    const std::size_t crlf = text.find("\r\n\r\n");
    // An LF LF before the CR LF CR LF lies wholly before it.
    const std::size_t lf = text.substr(0, crlf).find("\n\n");
    if (lf != std::string_view::npos) return {lf, 2};
    if (crlf != std::string_view::npos) return {crlf, 4};
    return {std::string_view::npos, 0};
}

// "HTTP/1.0 404 Not Found" -> 404: the second word of the first line, when it is a number.
int statusOf(std::string_view head) {
    std::string_view line = head.substr(0, head.find_first_of("\r\n"));
    const auto blank = line.find(' ');
    if (blank == std::string_view::npos) return 0;
    line.remove_prefix(blank);
    line.remove_prefix(std::min(line.find_first_not_of(' '), line.size()));
    int code = 0;
    const auto [end, error] = std::from_chars(line.data(), line.data() + line.size(), code);
    if (error != std::errc() || end == line.data()) return 0;
    return code;
}

std::int64_t contentLengthOf(std::string_view head) {
    std::string value = GetHeaderValue(head, "Content-Length:");
    const auto first = value.find_first_not_of(' ');
    if (first == std::string::npos) return 0;
    std::int64_t length = 0;
    const auto [end, error] = std::from_chars(value.data() + first, value.data() + value.size(), length);
    return error == std::errc() && length > 0 ? length : 0;
}

}  // namespace

ResponseReader::Result ResponseReader::feed(std::string_view data, std::string_view& body) {
    body = {};
    if (headComplete_) {
        body = data;
        return Result::Body;
    }
    constexpr std::size_t npos = std::string_view::npos;
    const std::size_t before = head_.size();
    // The empty line may straddle two reads: look at the head's last three bytes joined with
    // this read's first three, then at this read alone.
    const std::size_t kept = std::min<std::size_t>(before, 3);
    const std::string joint = head_.substr(before - kept) + std::string(data.substr(0, 3));
    std::size_t headEnd = npos;   // in the coordinates of the head so far followed by `data`
    std::size_t bodyStart = 0;    // in `data`
    if (const auto [at, length] = findHeadEnd(joint); at != npos && at < kept) {
        headEnd = before - kept + at;
        bodyStart = at + length - kept;
    } else if (const auto [at, length] = findHeadEnd(data); at != npos) {
        headEnd = before + at;
        bodyStart = at + length;
    }
    if (headEnd == npos) {
        if (before + data.size() > kMaxHeadBytes) return Result::HeadTooLong;
        head_.append(data);
        return Result::NeedMore;
    }
    if (headEnd > before) head_.append(data.substr(0, headEnd - before));
    else head_.resize(headEnd);
    finishHead();
    body = data.substr(bodyStart);
    return Result::Body;
}

void ResponseReader::finishHead() {
    headComplete_ = true;
    statusCode_ = statusOf(head_);
    contentLength_ = contentLengthOf(head_);
}

}  // namespace nerith
