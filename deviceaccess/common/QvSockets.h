// Socket helpers of the vendor SDK over the platform's Windows sockets 1.1 calls: start-up, the
// few options the engines set, closing, a stepped select that gives up when its owner is told to
// stop, and recording a socket failure in a last-error record.
//
// The platform's select waits with poll, so descriptor numbers are unlimited. A wait whose run
// flag is cleared does not end the thread itself: it answers QV_SELECT_STOPPED and the caller
// returns from its thread. The platform's sendto and connect refuse destinations outside
// 127.0.0.0/8 while tests run.
#pragma once

#include "deviceaccess/common/QvErrors.h"

#include "platform/net/Winsock.h"

#include <atomic>

using qv_socket_t = SOCKET;

// Option numbers of qv_socket_option.
enum QvSocketOption : int {
    QV_SOCKET_NONBLOCK = 0,   // non-blocking mode on
    QV_SOCKET_NODELAY = 1,    // TCP no-delay on
    QV_SOCKET_REUSEADDR = 2,  // address reuse on
    QV_SOCKET_SNDBUF = 3,     // send buffer of QV_SOCKET_SNDBUF_BYTES
    QV_SOCKET_LINGER = 5,     // linger on with a time of 0 seconds
};
constexpr int QV_SOCKET_SNDBUF_BYTES = 10485760;

// Starts the socket layer asking for version 1.1; 0 or -1. Never matched by a clean-up: the
// engines keep the layer for the life of the process.
int qv_socket_startup();

// Sets one option; 0, or -1 when the call fails. Other numbers change nothing and give 0.
int qv_socket_option(qv_socket_t socket, int option);

// Closes the socket; the platform's result.
int qv_socket_close(qv_socket_t socket);

constexpr int QV_SELECT_SET_SIZE = 64;
constexpr int QV_SELECT_STEP_MS = 1000;
constexpr int QV_SELECT_STOPPED = -2;

// Up to `steps` selects of `step_ms` each over working copies of the given sets (null sets stay
// null). After every select the run flag (when given) is read: 0 answers QV_SELECT_STOPPED at
// once. When a select reports a ready socket, the copies replace the caller's sets and the
// answer is 0; a time-out or a failed select goes on with the next step; -1 after the last.
int qv_select(int count, winsock::fd_set* read, winsock::fd_set* write, winsock::fd_set* except, int steps,
              const std::atomic<int>* run, int step_ms = QV_SELECT_STEP_MS);

// The socket layer's last error number and its text, for a last-error record.
int qv_socket_error();
void qv_socket_error_text(int number, char* out, int out_size);

// Records `sdk_code` with the socket layer's last error number and its text.
void qv_error_record_socket(qv_last_error* record, int sdk_code);
