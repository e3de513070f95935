// Reads an HTTP/1.0 response as it arrives, for the request engine (BQsock).
//
// The head is everything up to the first empty line (CR LF CR LF, or LF LF from servers that
// end lines with LF alone), gathered across any number of reads; the status code comes from
// its status line. What follows the empty line, in that read and every later one, is body,
// taken whole whatever its size and whatever it contains. A head that grows past kMaxHeadBytes
// without its empty line is refused. The Content-Length field is read for the engine, which
// ends the body there (or at the server's close when the head names no length).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace nerith {

class ResponseReader {
public:
    static constexpr std::size_t kMaxHeadBytes = 1 << 20;

    enum class Result {
        NeedMore,    // the head has not ended yet; nothing for the body
        Body,        // `body` holds the body bytes of this read (perhaps none)
        HeadTooLong, // the head passed kMaxHeadBytes without its empty line
    };

    // Feeds one read; on Body, `body` views the body part of `data`.
    Result feed(std::string_view data, std::string_view& body);

    bool headComplete() const { return headComplete_; }
    // The head without its empty line.
    const std::string& head() const { return head_; }
    // The number in the status line ("HTTP/1.0 404 Not Found" gives 404); 0 when there is none.
    int statusCode() const { return statusCode_; }
    // The value of the head's "Content-Length:" field, 0 when absent or no number.
    std::int64_t contentLength() const { return contentLength_; }

    void reset() { *this = ResponseReader(); }

private:
    void finishHead();

    std::string head_;
    bool headComplete_ = false;
    int statusCode_ = 0;
    std::int64_t contentLength_ = 0;
};

}  // namespace nerith
