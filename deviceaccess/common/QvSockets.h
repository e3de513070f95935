// Socket helpers of the vendor SDK: start-up, the few options the engines set, closing, a
// stepped wait that gives up when its owner is told to stop, and the one guarded way out.
//
// Waits use poll (no limit on descriptor numbers). A wait whose run flag is cleared does not
// end the thread itself: it answers QV_SELECT_STOPPED and the caller returns from its thread.
// While LANTRIX_TESTING=1 no datagram or connection may leave for an address outside
// 127.0.0.0/8 (qv_destination_allowed), so a forgotten default address never leaves the machine.
#pragma once

#include <atomic>
#include <cstddef>

#include <netinet/in.h>
#include <poll.h>
#include <sys/types.h>

using qv_socket_t = int;
constexpr qv_socket_t QV_INVALID_SOCKET = -1;

// Option numbers of qv_socket_option.
enum QvSocketOption : int {
    QV_SOCKET_NONBLOCK = 0,   // non-blocking mode on
    QV_SOCKET_NODELAY = 1,    // TCP no-delay on
    QV_SOCKET_REUSEADDR = 2,  // address reuse on
    QV_SOCKET_SNDBUF = 3,     // send buffer of QV_SOCKET_SNDBUF_BYTES
    QV_SOCKET_LINGER = 5,     // linger on with a time of 0 seconds
};
constexpr int QV_SOCKET_SNDBUF_BYTES = 10485760;

// Starts the socket layer (version 1.1 of the desktop interface); nothing is needed on this
// platform. 0.
int qv_socket_startup();

// Sets one option; 0, or -1 when the system call fails. Other numbers change nothing and give 0.
int qv_socket_option(qv_socket_t socket, int option);

// Closes the socket; the system's result.
int qv_socket_close(qv_socket_t socket);

constexpr int QV_SELECT_STEP_MS = 1000;
constexpr int QV_SELECT_STOPPED = -2;

// Waits for the events asked in `fds` in up to `steps` waits of `step_ms` each. After every
// wait the run flag (when given) is read: 0 answers QV_SELECT_STOPPED at once. Answers 0 when
// at least one descriptor became ready (its revents tell which), -1 when none did within the
// steps. A failed wait counts as a step without result, as a time-out does.
int qv_select(pollfd* fds, std::size_t count, int steps, const std::atomic<int>* run,
              int step_ms = QV_SELECT_STEP_MS);

// False while LANTRIX_TESTING=1 and the address lies outside 127.0.0.0/8.
bool qv_destination_allowed(const sockaddr_in& destination);

// sendto without SIGPIPE, refused with EACCES (-1) when qv_destination_allowed says no.
ssize_t qv_sendto(qv_socket_t socket, const void* bytes, std::size_t length,
                  const sockaddr_in& destination);
