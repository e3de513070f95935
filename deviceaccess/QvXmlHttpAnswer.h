// The reader of a device's HTTP answer: it finds the end of the head, checks the status and
// stores the body.
//
// The engine's workers feed it every read of an exchange (QvXmlHttp); it holds no socket, so
// tests and the fuzz target feed it answers split any way they like. The head is gathered
// across reads, so a status line or an empty line that arrives in pieces is still found.
//
// Format notes. A device answers "HTTP/1.x NNN Reason" CR LF, header lines, an empty line, then
// the body until it closes the connection. The head ends at the first CR LF CR LF whose first
// CR lies at index 14 or later of the answer; the status is the three characters at indexes
// 9-11. Statuses 400-417 and 500-505 fail the exchange with SDK codes 47-64 and 65-70; every
// other status (200, redirections, the rest) lets the body through. Bytes that never reach a
// head end (an answer of fewer than 15 bytes, a connection closed before the empty line, a head
// above kMaxHeadBytes) are taken whole as body. The body is kept NUL-terminated in a buffer of
// `capacity` bytes, so at most capacity - 1 bytes fit.
#pragma once

#include <array>
#include <cstddef>

namespace ventrel {

// The SDK code of an HTTP status: 47-70 for the error statuses the engine knows, else 0.
int qvxml_http_status_error(int status);

class QvxmlHttpAnswer {
public:
    static constexpr int kMaxHeadBytes = 8192;

    // Takes the body piece by piece, in order.
    class BodySink {
    public:
        // 0, or the SDK code that ends the exchange.
        virtual int append(const char* bytes, int length) = 0;

    protected:
        ~BodySink() = default;
    };

    // `body` of `capacity` bytes (at least 1) receives the body.
    QvxmlHttpAnswer(char* body, int capacity);
    explicit QvxmlHttpAnswer(BodySink& sink);

    // One read. 0, or the SDK code that ends the exchange: 47-70 an HTTP error status, 12 a body
    // that does not fit. After a code, feed nothing more.
    int feed(const char* chunk, int length);
    // The device closed the connection or went silent: bytes still waiting for a head end are
    // body after all. 0 or 12.
    int finish();

    int bodyLength() const { return bodyLength_; }
    // Bytes fed so far, head included.
    std::size_t received() const { return received_; }
    bool headComplete() const { return headDone_; }
    // The head's status number (0 without a head).
    int status() const { return status_; }

private:
    int appendBody(const char* bytes, int length);

    char* body_ = nullptr;
    int capacity_ = 0;
    BodySink* sink_ = nullptr;
    int bodyLength_ = 0;
    std::array<char, kMaxHeadBytes> head_{};
    int headLength_ = 0;
    int scanState_ = 0;
    bool headDone_ = false;
    bool headless_ = false;  // no head end will come: everything is body
    std::size_t received_ = 0;
    int status_ = 0;
};

}  // namespace ventrel
