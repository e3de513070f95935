// The XML engine's HTTP exchanges with a device's built-in web server, and the POST requests
// that callers' threads prepare for them.
//
// Plain HTTP/1.0: one TCP connection per exchange, one request, the answer read until the
// device closes the connection (QvxmlHttpAnswer finds the head and checks the status), then the
// connection is closed. The workers (QvXmlWorker, QvXmlManyDevices) run the exchanges; the
// request functions build the POST texts on the caller's thread. Every failure is recorded in
// module `id`'s last-error record with the codes below; `index` is -1 for a single-device
// module and the device's index in a many-device module (whose credentials are then used).
//
// The connection, send and receive steps with their time limits and error codes are the ones all
// of Ventrel's engines share (QvHttpExchange.h). Further codes here:
//   12 body of 20,000 bytes or more   5 memory   81 a POST that does not fit its buffer
//   13 / 72 a trap destination's address / port
#pragma once

#include "deviceaccess/QvXmlEngine.h"
#include "deviceaccess/common/QvSockets.h"

namespace ventrel {

// How an exchange ended. Stopped: the module was closed meanwhile; nothing is recorded and no
// callback follows.
enum QvxmlExchange : int {
    QVXML_EXCHANGE_DONE = 0,
    QVXML_EXCHANGE_FAILED = -1,
    QVXML_EXCHANGE_STOPPED = -2,
};

// GET documents.
enum QvxmlDocument : int { QVXML_DOCUMENT_VALUES = 0, QVXML_DOCUMENT_SETUP = 1 };

// A new non-blocking connection in `socket`. Calls the module's cb_connect, or cb_error with a
// copy of the module's last-error record after the error was recorded.
int qvxml_http_connect(int id, int index, const char* ip, int port, qv_socket_t& socket);
// Sends all `length` bytes.
int qvxml_http_send(int id, qv_socket_t socket, const char* text, int length);
// Reads the answer into `buffer`; `length`: in the buffer's size, out the body's length.
int qvxml_http_recv(int id, qv_socket_t socket, char* buffer, int& length);

// One GET exchange: values.xml, or setup.xml with the module's (device's) GET credentials; the
// body is parsed under the parse lock into the module's records. `length`: in the buffer's size,
// out the body's length (0 after any failure).
int qvxml_http_request(int id, const char* ip, int port, char* buffer, int& length, int document, int index);
// One POST exchange with the complete `request`; the answer is parsed as a setup document into
// the module's records. `length` as above.
int qvxml_http_post_setup(int id, int index, const char* ip, int port, const char* request, char* answer,
                          int& length);

// POST requests for `target` (QVXML_TEXT_SIZE bytes), with the Authorization line of the
// settings' set_user and set_password when set_user is not empty. 0 or -1; `target` is touched
// only on success.
// From a caller's setup.xml text (run through the POST filter first).
int qvxml_build_post_text(int id, const char* text, int length, const qvxml_settings& settings, char* target);
// From a parsed setup record (written by the setup writer, then filtered).
int qvxml_build_post_setup(int id, const qvxml_setup& setup, const qvxml_setup_counts& counts,
                           const qvxml_settings& settings, char* target);
// The document that makes `ip`:`port` the device's first SNMP trap destination, enabled, with
// the community of the settings file.
int qvxml_build_manager_post(int id, const char* ip, int port, const qvxml_settings& settings, char* target);

}  // namespace ventrel
