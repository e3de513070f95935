// Socket helpers over the platform's Windows sockets calls, shared by the engines of both
// vendor libraries.
#include "deviceaccess/common/QvSockets.h"

#include <algorithm>
#include <cstring>
#include <string>

// Wraps socket calls so that the setup helpers answer 0 or -1, and turns the socket layer's last
// error into a last-error record. Startup has to succeed before the other helpers are used on a
// socket. Long waits go through qv_select, which cuts them into short steps and looks at the
// owner's run flag after each one, so a worker can be stopped without closing its socket.
int qv_socket_startup() {
    WSADATA data;
    return WSAStartup(0x0101, &data) == 0 ? 0 : -1;
}

int qv_socket_option(qv_socket_t socket, int option) {
    const int on = 1;
    const char* onValue = reinterpret_cast<const char*>(&on);
    switch (option) {
    case QV_SOCKET_NONBLOCK: {
        ULONG nonBlocking = 1;
        return ioctlsocket(socket, FIONBIO, &nonBlocking) == 0 ? 0 : -1;
    }
    case QV_SOCKET_NODELAY:
        return winsock::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, onValue, sizeof on) == 0 ? 0 : -1;
    case QV_SOCKET_REUSEADDR:
        return winsock::setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, onValue, sizeof on) == 0 ? 0 : -1;
    case QV_SOCKET_SNDBUF: {
        const int bytes = QV_SOCKET_SNDBUF_BYTES;
        return winsock::setsockopt(socket, SOL_SOCKET, SO_SNDBUF, reinterpret_cast<const char*>(&bytes),
                                   sizeof bytes) == 0
                   ? 0
                   : -1;
    }
    case QV_SOCKET_LINGER: {
        // Linger on with zero seconds makes a later close of a TCP connection drop unsent data and
        // reset the connection instead of finishing it in the background.
        const linger value{1, 0};
        return winsock::setsockopt(socket, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&value),
                                   sizeof value) == 0
                   ? 0
                   : -1;
    }
    default:
        return 0;
    }
}

int qv_socket_close(qv_socket_t socket) {
    return closesocket(socket);
}

int qv_select(int count, winsock::fd_set* read, winsock::fd_set* write, winsock::fd_set* except, int steps,
              const std::atomic<int>* run, int step_ms) {
    // The longest wait is about steps times step_ms. A failed select uses up a step without
    // waiting its time, and zero steps give -1 without any select.
    for (int step = 0; step < steps; ++step) {
        winsock::fd_set readCopy, writeCopy, exceptCopy;
        // select overwrites the sets it is given, so each step starts from fresh copies; reusing
        // them after a time-out would watch no sockets.
        if (read) readCopy = *read;
        if (write) writeCopy = *write;
        if (except) exceptCopy = *except;
        // Splits milliseconds into seconds and microseconds: 1500 becomes 1 and 500000.
        const timeval timeout{step_ms / 1000, (step_ms % 1000) * 1000};
        const int ready = winsock::select(count, read ? &readCopy : nullptr, write ? &writeCopy : nullptr,
                                          except ? &exceptCopy : nullptr, &timeout);
        // Tested before the result, so a stop wins over a ready socket and the caller's sets stay
        // as they were.
        if (run != nullptr && run->load() == 0) return QV_SELECT_STOPPED;
        if (ready > 0) {
            if (read) *read = readCopy;
            if (write) *write = writeCopy;
            if (except) *except = exceptCopy;
            return 0;
        }
    }
    return -1;
}

int qv_socket_error() {
    return WSAGetLastError();
}

void qv_socket_error_text(int number, char* out, int out_size) {
    if (out == nullptr || out_size <= 0) return;
    const std::string text = number != 0 ? platform::net::winsockErrorDescription(number) : std::string();
    const std::size_t length = std::min(text.size(), static_cast<std::size_t>(out_size - 1));
    std::memcpy(out, text.data(), length);
    out[length] = '\0';
}

void qv_error_record_socket(qv_last_error* record, int sdk_code) {
    // Fetched first, so that no later call can replace the number. It comes from the socket layer,
    // which is why qv_error_record with its errno is not used here.
    const int number = qv_socket_error();
    if (record == nullptr) return;
    record->sys_code = number;
    record->sdk_code = sdk_code;
    qv_socket_error_text(number, record->sys_text, sizeof record->sys_text);
    const char* text = qv_error_text(sdk_code);
    // Copied uncut, which holds because the list's longest text needs 38 bytes and the field has
    // 104.
    std::memcpy(record->sdk_text, text, std::strlen(text) + 1);
}
