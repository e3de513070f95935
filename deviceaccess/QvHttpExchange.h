// The HTTP steps that every engine of Ventrel takes with a device's built-in web server: the
// connection, the send loop and the receive loop around the one answer reader (QvXmlHttpAnswer.h),
// and the Basic authorization line.
//
// Plain HTTP/1.0: one TCP connection per exchange, one request, the answer read until the device
// closes the connection, has sent the body its Content-Length announced, or stays silent. The XML
// engine (QvXmlHttp) and the device-log engine (QvPldEngine) run their exchanges through these;
// each tells where failures are recorded and when to stop through a QvHttpOwner.
//
// Time limits are counted on the process clock (platform/base/Clock.h), so a test's virtual clock
// moves them: 5 s to connect, 5 s to send the whole request, 10 s of silence per read, and the
// owner's bound on a whole answer (the XML engine's setting ExchangeSeconds, VentrelSettings.h),
// so a device that sends a byte now and then cannot hold a worker for hours. The sockets are
// waited on in steps (one second; shorter in tests) that look at the owner's run flag and the
// clock, so a closed module's worker leaves an exchange within a step.
//
//   26 socket layer   27 socket   29 non-blocking mode   28 connect (refused, 5 s, no peer)
//   30 send: 5 s without room   35 send   34 receive
//   33 a device that sent nothing for 10 s (time-out); once it has sent something, 10 silent
//      seconds end its answer (whole or not, as the answer reader judges)
//   19 the whole answer took longer than the owner's bound (time-out)
//   what the answer reader or its body sink refuses (47-71 HTTP, 12 size, 5 memory, the rules'
//   codes for an answer that is no whole answer)
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "deviceaccess/QvXmlHttpAnswer.h"
#include "deviceaccess/common/QvSockets.h"

namespace ventrel {

// How an exchange step ended. Stopped: the owner's run flag went to 0 meanwhile; nothing is
// recorded.
// More: the answer goes on (the steps of a receive below).
enum QvHttpResult : int {
    QV_HTTP_DONE = 0,
    QV_HTTP_FAILED = -1,
    QV_HTTP_STOPPED = -2,
    QV_HTTP_MORE = 1,
};

// The side of an exchange that keeps its last-error record and its run flag.
class QvHttpOwner {
public:
    // Records `sdk_code` with the socket layer's last error number.
    virtual void recordSocketError(int sdk_code) = 0;
    // Records a failure that is not the system's (an HTTP status, a size, memory).
    virtual void recordError(int sdk_code) = 0;
    // Network waits end when it is 0.
    virtual const std::atomic<int>* runFlag() const = 0;
    // How long one step of a network wait lasts at most, in milliseconds of real time: how soon
    // a wait sees its run flag cleared or the clock moved on.
    virtual int stepMs() const = 0;
    // The longest a whole answer may take on the clock, in milliseconds, 0 for no bound; the
    // setting ExchangeSeconds unless an owner needs another bound.
    virtual std::uint64_t answerLimitMs() const;

protected:
    ~QvHttpOwner() = default;
};

// Closes a socket at the end of a scope unless released.
class QvSocketCloser {
public:
    explicit QvSocketCloser(qv_socket_t socket) : socket_(socket) {}
    ~QvSocketCloser() { close(); }
    QvSocketCloser(const QvSocketCloser&) = delete;
    QvSocketCloser& operator=(const QvSocketCloser&) = delete;
    void close() {
        if (socket_ != INVALID_SOCKET) qv_socket_close(socket_);
        socket_ = INVALID_SOCKET;
    }
    // The caller keeps the socket open.
    qv_socket_t release() {
        const qv_socket_t socket = socket_;
        socket_ = INVALID_SOCKET;
        return socket;
    }

private:
    qv_socket_t socket_;
};

// A new non-blocking connection to `ip`:`port` in `socket` (INVALID_SOCKET unless done).
int qv_http_connect(QvHttpOwner& owner, const char* ip, int port, qv_socket_t& socket);
// Sends all `length` bytes within 5 s.
int qv_http_send(QvHttpOwner& owner, qv_socket_t socket, const char* text, int length);
// Feeds what the socket holds to `answer` until the answer is complete, the device closes the
// connection or stays silent for 10 s, then finishes the answer. Once the head is read, the body
// is read straight into its sink's store where the sink offers one. A code of the reader is recorded
// as the owner's error; a device silent from the start, or slower than the owner's bound, as a
// time-out (WSAETIMEDOUT).
int qv_http_receive(QvHttpOwner& owner, qv_socket_t socket, QvxmlHttpAnswer& answer);

// The steps of qv_http_receive on what the socket gave, which need no socket: a read's `length`
// bytes (0: the device closed the connection), and the device's 10 s of silence. Done or failed
// (the code recorded as the owner's) once the answer ended; more while it goes on.
int qv_http_take(QvHttpOwner& owner, QvxmlHttpAnswer& answer, const char* bytes, int length);
// The same for `length` bytes (more than 0) read into the answer's body room (bodyRoom).
int qv_http_take_in_place(QvHttpOwner& owner, QvxmlHttpAnswer& answer, int length);
int qv_http_silence(QvHttpOwner& owner, QvxmlHttpAnswer& answer);

// "Authorization: Basic <user:password in Base64>\r\n" into `out` (NUL-terminated), for any
// user and password, empty ones included. False (and `out` empty) when it does not fit.
bool qv_http_basic_authorization(const char* user, std::size_t userLength, const char* password,
                                 std::size_t passwordLength, char* out, std::size_t size);

}  // namespace ventrel
