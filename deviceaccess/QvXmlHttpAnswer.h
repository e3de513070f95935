// The reader of a device's HTTP answer: it checks the status line, finds the end of the head,
// reads the status and the Content-Length, and stores the body.
//
// The engines' receive loop (QvHttpExchange) feeds it every read of an exchange; it holds no
// socket, so tests and the fuzz target feed it answers split any way they like. The head is
// gathered across reads, so a status line or an empty line that arrives in pieces is still found.
//
// Format notes. A device answers "HTTP/1.x NNN Reason" CR LF, header lines, an empty line, then
// the body: as many bytes as its Content-Length field says, or, without one, everything until it
// closes the connection. The head ends at the first CR LF CR LF whose first CR lies at index 14 or
// later of the answer; the status is the three digits at indexes 9-11.
//
// An answer counts only when it is whole: it begins with "HTTP/" and a three-digit status, its
// head ends within kMaxHeadBytes, and its body holds every byte its Content-Length announced.
// Bytes past that length belong to no answer: they are left out and the answer is complete.
// Statuses 400-417 and 500-505 fail with SDK codes 47-64 and 65-70; the engine's rules say what
// the other statuses do, which code an answer fails with when it has no head or is cut short,
// whether a head must frame its body plainly (one length that is a decimal number, however often
// it is repeated, and no transfer coding, whose chunk sizes would pass for the body), and whether
// silence may end a body without a length.
// The body is kept NUL-terminated in a buffer of `capacity` bytes (at most capacity - 1 bytes),
// or handed piece by piece to a sink.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace ventrel {

// The SDK code of an HTTP status: 47-70 for the error statuses the engine knows, else 0.
int qvxml_http_status_error(int status);

// What an engine takes as an answer.
struct QvHttpAnswerRules {
    // Only status 200 is an answer; another status fails with 71 "HTTP unknown" (the error
    // statuses keep their own codes). Otherwise every status but the error ones lets the body
    // through.
    bool onlyStatus200 = false;
    int noHead = 0;   // the answer ended before a status line and the end of the head
    int cutBody = 0;  // the device closed the connection before the body was whole
    int stalled = 0;  // the device fell silent before the answer was whole
    // A head whose Content-Length fields are not one decimal number (two that differ, a negative
    // one, no number) or that names a transfer coding. 0: such a head is read as before, its
    // first Content-Length taken when it is a number, none otherwise.
    int unframedHead = 0;
    // Silence ends a body without a length as the close does; otherwise only the close ends it,
    // and a device that falls silent has stalled.
    bool silenceEndsBody = true;
};

// Device documents: a redirection's body is still parsed (and fails as XML if it is none); an
// answer that is no whole answer is no document (45).
inline constexpr QvHttpAnswerRules kXmlDocumentAnswer{
    .onlyStatus200 = false, .noHead = 45, .cutBody = 45, .stalled = 45, .unframedHead = 0, .silenceEndsBody = true};
// Device logs: a log is a whole 200 answer, framed plainly, and without a length it ends only
// when the device closes the connection. No HTTP answer at all is 46 "HTTP not found", a head
// the engine cannot frame 71 "HTTP unknown", a body cut short 11 "File not valid", a device that
// stalls 33 (a time-out).
inline constexpr QvHttpAnswerRules kDeviceLogAnswer{
    .onlyStatus200 = true, .noHead = 46, .cutBody = 11, .stalled = 33, .unframedHead = 71, .silenceEndsBody = false};
// A device's answer to a delete: a 200 answer as for a log, but its body is not examined, so its
// head's framing does not matter and silence may end it.
inline constexpr QvHttpAnswerRules kDeviceLogDeleteAnswer{
    .onlyStatus200 = true, .noHead = 46, .cutBody = 11, .stalled = 33, .unframedHead = 0, .silenceEndsBody = true};

class QvxmlHttpAnswer {
public:
    static constexpr int kMaxHeadBytes = 8192;

    // Takes the body piece by piece, in order.
    class BodySink {
    public:
        // The head announced a body of `length` bytes: room may be made for it at once. 0, or
        // the SDK code that refuses it (12 for a body too large).
        virtual int expect(std::int64_t length) = 0;
        // 0, or the SDK code that ends the exchange.
        virtual int append(const char* bytes, int length) = 0;
        // Where the next bytes of the body may be read straight into the sink's own store, and at
        // most how many: a large body then costs no copy. Null when the sink takes its pieces only
        // through append.
        virtual char* room(int& capacity) {
            capacity = 0;
            return nullptr;
        }
        // `length` bytes (at most the capacity room() gave) were read into that room: as append.
        virtual int appendInPlace(int length) { return length > 0 ? -1 : 0; }

    protected:
        ~BodySink() = default;
    };

    // How the device ended its answer.
    enum class End { Closed, Silent };

    // `body` of `capacity` bytes (at least 1) receives the body.
    QvxmlHttpAnswer(char* body, int capacity, const QvHttpAnswerRules& rules = kXmlDocumentAnswer);
    QvxmlHttpAnswer(BodySink& sink, const QvHttpAnswerRules& rules);

    // One read. 0, or the SDK code that ends the exchange: 47-70 an HTTP error status, 71 a
    // status the rules refuse, 12 a body that does not fit, the rules' code for an answer that
    // is no HTTP answer or whose head frames no body. After a code, feed nothing more.
    int feed(const char* chunk, int length);
    // Where a read may put the next bytes of the body straight into its sink's store, and at most
    // how many (never past the length the head announced): null until the head is read, or when
    // the sink keeps no store to read into. feedInPlace then takes the `length` bytes read there.
    char* bodyRoom(int& capacity);
    int feedInPlace(int length);
    // The body the head announced has all arrived: nothing more is read.
    bool complete() const { return headDone_ && contentLength_ >= 0 && bodyLength_ == contentLength_; }
    // The device closed the connection or fell silent: 0 when the answer is whole (a body without
    // a length ends with silence only where the rules let it), else the rules' code.
    int finish(End how);

    int bodyLength() const { return static_cast<int>(bodyLength_); }
    // Bytes fed so far, head included.
    std::size_t received() const { return received_; }
    bool headComplete() const { return headDone_; }
    // The head's status number (0 without a head).
    int status() const { return status_; }
    // The head's Content-Length, -1 when it gives none.
    std::int64_t contentLength() const { return contentLength_; }

private:
    int appendBody(const char* bytes, std::int64_t length);
    int endHead();

    char* body_ = nullptr;
    int capacity_ = 0;
    BodySink* sink_ = nullptr;
    QvHttpAnswerRules rules_;
    std::int64_t bodyLength_ = 0;
    std::int64_t contentLength_ = -1;
    std::array<char, kMaxHeadBytes> head_{};
    int headLength_ = 0;
    int scanState_ = 0;
    bool headDone_ = false;
    std::size_t received_ = 0;
    int status_ = 0;
};

}  // namespace ventrel
