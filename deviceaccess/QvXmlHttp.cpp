// The HTTP exchanges of the XML engine and its POST builders (QvXmlHttp.h).
#include "deviceaccess/QvXmlHttp.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string>

#include "deviceaccess/QvHttpExchange.h"
#include "deviceaccess/QvXmlHttpAnswer.h"
#include "deviceaccess/QvXmlModuleTable.h"
#include "deviceaccess/QvXmlPostFilter.h"
#include "deviceaccess/QvXmlReader.h"
#include "deviceaccess/QvXmlSetupWriter.h"
#include "deviceaccess/VentrelSettings.h"
#include "deviceaccess/XmlSaxParser.h"
#include "deviceaccess/XmlTextBuffer.h"

namespace ventrel {

// Runs one GET or POST exchange with a device over its own connection and builds the POST texts
// sent that way. An exchange connects, sends, receives and closes, then parses the body into the
// module's records; the builders check or filter a document and let formatPost put the request
// head before it. The slot's run flag is shared by all steps, so a module closed meanwhile ends
// its exchange as stopped. Results of the shared HTTP layer are returned here unconverted, which
// holds only while both sets of codes have equal values.
static_assert(int{QVXML_EXCHANGE_DONE} == int{QV_HTTP_DONE} && int{QVXML_EXCHANGE_FAILED} == int{QV_HTTP_FAILED} &&
                  int{QVXML_EXCHANGE_STOPPED} == int{QV_HTTP_STOPPED},
              "an exchange ends the same way in both vocabularies");

namespace {

// "Authorization: Basic " + 268 Base64 characters + CR LF, and a GET line around it.
constexpr std::size_t kAuthorizationSize = 300;
// The longest setup request takes 25 characters for the GET line, 291 for the Authorization line
// and 2 for the empty line: 318, plus the NUL.
constexpr std::size_t kGetRequestSize = 400;

bool stopped(int id) { return qvxml_slot(id).run.load() == 0; }

// A module as the owner of its exchanges: its record, its run flag.
class ModuleExchange final : public QvHttpOwner {
public:
    explicit ModuleExchange(int id) : id_(id) {}
    void recordSocketError(int sdk_code) override { qvxml_record_socket_error(id_, sdk_code); }
    void recordError(int sdk_code) override { qvxml_record_own_error(id_, sdk_code); }
    // Hands out the flag's address, not its value, so a close that happens during a running
    // exchange can still be seen.
    const std::atomic<int>* runFlag() const override { return &qvxml_slot(id_).run; }
    int stepMs() const override { return qvxml_network_step_ms(); }

private:
    int id_;
};

// "Authorization: Basic <user:password in Base64>\r\n", or an empty text without a user.
bool authorizationLine(const char* user, const char* password, char* out, std::size_t size) {
    // Callers print this text with %s, so without a user it must be a valid empty string that adds
    // no header line.
    out[0] = '\0';
    // The bound keeps the read inside the field even when it holds no NUL. An empty user means no
    // credentials at all, whatever the password says.
    const std::size_t userLength = strnlen(user, QVXML_AUTHENTICATE_MAX - 1);
    if (userLength == 0) return true;
    return qv_http_basic_authorization(user, userLength, password, strnlen(password, QVXML_AUTHENTICATE_MAX - 1), out,
                                       size);
}

// The credentials of an exchange: the device entry's in a many-device module, else the module's.
qvxml_settings credentialsOf(int id, int index) {
    // Returns a copy made under the slot lock, so the request can be formatted after the lock is
    // released. An index of -1, one past the count or an empty entry falls back to the module's
    // own settings.
    QvxmlSlot& slot = qvxml_slot(id);
    std::lock_guard guard(slot.lock);
    if (index >= 0 && index < slot.devices.count && slot.devices.entries[static_cast<std::size_t>(index)])
        return slot.devices.entries[static_cast<std::size_t>(index)]->settings;
    return slot.module.settings;
}

// "POST /setup.xml HTTP/1.0" with the document into `target`; 81 when it does not fit.
int formatPost(int id, const char* document, const qvxml_settings& settings, char* target) {
    char authorization[kAuthorizationSize];
    if (!authorizationLine(settings.set_user, settings.set_password, authorization, sizeof authorization)) {
        qvxml_record_own_error(id, QV_ERR_LENGTH_MAX);
        return -1;
    }
    // The request is put together in a work buffer because `target` must stay untouched when the
    // text turns out too long.
    auto post = std::unique_ptr<char[]>(new (std::nothrow) char[QVXML_TEXT_SIZE]);
    if (!post) {
        qvxml_record_error(id, QV_ERR_MEMORY);
        return -1;
    }
    const int length = std::snprintf(post.get(), QVXML_TEXT_SIZE,
                                     "POST /setup.xml HTTP/1.0\r\n%sContent-Type: text/xml\r\nContent-Length: %i\r\n\r\n%s",
                                     authorization, static_cast<int>(std::strlen(document)), document);
    explicit_bzero(authorization, sizeof authorization);
    // snprintf returns the length the whole text needs, without the NUL. A result equal to
    // QVXML_TEXT_SIZE therefore already means a cut last character.
    if (length < 0 || length >= QVXML_TEXT_SIZE) {
        explicit_bzero(post.get(), QVXML_TEXT_SIZE);
        qvxml_record_own_error(id, QV_ERR_LENGTH_MAX);
        return -1;
    }
    // The extra byte copies the NUL, by which qvxml_http_post_setup later finds the end of the
    // request.
    std::memcpy(target, post.get(), static_cast<std::size_t>(length) + 1);
    explicit_bzero(post.get(), static_cast<std::size_t>(length));
    return 0;
}

// Parses a received body under the parse lock.
int parseBody(int id, char* buffer, int length, int kind) {
    // The lock takes no module id, so parses of different modules wait for each other; network
    // steps stay outside it.
    std::lock_guard parse(qvxml_parse_lock());
    return qvxml_parse(id, buffer, length, kind);
}

}  // namespace

int qvxml_http_connect(int id, int index, const char* ip, int port, qv_socket_t& socket) {
    ModuleExchange exchange(id);
    const int result = qv_http_connect(exchange, ip, port, socket);
    if (result == QV_HTTP_STOPPED) return QVXML_EXCHANGE_STOPPED;
    QvxmlSlot& slot = qvxml_slot(id);
    qvxml_callbacks callbacks;
    void* user;
    qv_last_error error;
    {
        // Callbacks and error record are copied under the lock and used after its release. The
        // callback thus runs without this lock held, and its error pointer refers to a local copy
        // that other threads do not change.
        std::lock_guard guard(slot.lock);
        callbacks = slot.module.settings.callbacks;
        user = slot.module.user;
        error = slot.lastError;
    }
    if (result == QVXML_EXCHANGE_DONE) {
        if (callbacks.cb_connect != nullptr) callbacks.cb_connect(id, user, index);
    } else if (callbacks.cb_error != nullptr) {
        callbacks.cb_error(id, user, index, &error);
    }
    if (stopped(id)) {  // closed from the callback
        // Callers take over the socket only on QVXML_EXCHANGE_DONE, so a connection given up here
        // must be closed here.
        if (socket != INVALID_SOCKET) qv_socket_close(socket);
        socket = INVALID_SOCKET;
        return QVXML_EXCHANGE_STOPPED;
    }
    return result;
}

int qvxml_http_send(int id, qv_socket_t socket, const char* text, int length) {
    ModuleExchange exchange(id);
    return qv_http_send(exchange, socket, text, length);
}

int qvxml_http_recv(int id, qv_socket_t socket, char* buffer, int& length) {
    // The reader takes its capacity from `length`, so it must be constructed before `length` is
    // cleared. It keeps one byte for the NUL: with a capacity of 20,000, a body of 19,999 bytes
    // fits and one of 20,000 fails.
    QvxmlHttpAnswer answer(buffer, length);
    length = 0;
    ModuleExchange exchange(id);
    const int result = qv_http_receive(exchange, socket, answer);
    if (result == QV_HTTP_DONE) length = answer.bodyLength();
    return result;
}

int qvxml_http_request(int id, const char* ip, int port, char* buffer, int& length, int document, int index) {
    // The size is saved and `length` cleared first, so every early return reports a body of 0
    // bytes.
    const int size = length;
    length = 0;
    if (stopped(id)) return QVXML_EXCHANGE_STOPPED;

    char request[kGetRequestSize];
    if (document == QVXML_DOCUMENT_VALUES) {
        std::snprintf(request, sizeof request, "GET /values.xml HTTP/1.0\r\n\r\n");  // never with credentials
    } else {
        qvxml_settings credentials = credentialsOf(id, index);
        char authorization[kAuthorizationSize];
        // A failure is not returned at once: the credentials and the line made from them are wiped
        // first, then the check below covers both this step and a cut request.
        const bool built =
            authorizationLine(credentials.get_user, credentials.get_password, authorization, sizeof authorization);
        const int written = std::snprintf(request, sizeof request, "GET /setup.xml HTTP/1.0\r\n%s\r\n", authorization);
        explicit_bzero(authorization, sizeof authorization);
        explicit_bzero(&credentials, sizeof credentials);
        if (!built || written < 0 || static_cast<std::size_t>(written) >= sizeof request) {
            qvxml_record_own_error(id, QV_ERR_LENGTH_MAX);
            return QVXML_EXCHANGE_FAILED;
        }
    }

    qv_socket_t socket;
    int result = qvxml_http_connect(id, index, ip, port, socket);
    if (result != QVXML_EXCHANGE_DONE) return result;
    // Set up only after a successful connect; the early returns below leave the closing to it.
    QvSocketCloser closer(socket);
    result = qvxml_http_send(id, socket, request, static_cast<int>(std::strlen(request)));
    // Wiped before the send result is looked at, so the credentials go on failure too.
    explicit_bzero(request, sizeof request);
    if (result != QVXML_EXCHANGE_DONE) return result;
    // A separate count, because `length` may change only after the parse has succeeded.
    int received = size;
    result = qvxml_http_recv(id, socket, buffer, received);
    if (result != QVXML_EXCHANGE_DONE) return result;
    // Closes before parsing, so the device's connection is not held open while this thread waits
    // for the parse lock.
    closer.close();
    if (parseBody(id, buffer, received, document) != 0) return QVXML_EXCHANGE_FAILED;
    length = received;
    return QVXML_EXCHANGE_DONE;
}

int qvxml_http_post_setup(int id, int index, const char* ip, int port, const char* request, char* answer,
                          int& length) {
    const int size = length;
    length = 0;
    if (stopped(id)) return QVXML_EXCHANGE_STOPPED;
    qv_socket_t socket;
    int result = qvxml_http_connect(id, index, ip, port, socket);
    if (result != QVXML_EXCHANGE_DONE) return result;
    QvSocketCloser closer(socket);
    // `request` must be a NUL-terminated text from one of the builders; the bound is the size of
    // their target buffer.
    result = qvxml_http_send(id, socket, request, static_cast<int>(strnlen(request, QVXML_TEXT_SIZE)));
    if (result != QVXML_EXCHANGE_DONE) return result;
    int received = size;
    result = qvxml_http_recv(id, socket, answer, received);
    if (result != QVXML_EXCHANGE_DONE) return result;
    closer.close();
    if (parseBody(id, answer, received, QVXML_KIND_SETUP) != 0) return QVXML_EXCHANGE_FAILED;
    length = received;
    return QVXML_EXCHANGE_DONE;
}

int qvxml_build_post_text(int id, const char* text, int length, const qvxml_settings& settings, char* target) {
    if (text == nullptr || length < 0) {
        qvxml_record_own_error(id, QV_ERR_POINTER_NULL);
        return -1;
    }
    if (static_cast<std::size_t>(length) > kMaxXmlTextBytes) {
        qvxml_record_own_error(id, QV_ERR_LENGTH_MAX);
        return -1;
    }
    // Room for what the filter adds (its own declaration, moved Idx elements).
    const int size = length + 1024;
    // The trailing parentheses zero the buffer. The copy below brings no NUL of its own and relies
    // on the zeros behind it: for a length of 5,000 the buffer has 6,024 bytes, and at least 1,024
    // zeros follow the text.
    auto work = std::unique_ptr<char[]>(new (std::nothrow) char[static_cast<std::size_t>(size)]());
    if (!work) {
        qvxml_record_error(id, QV_ERR_MEMORY);
        return -1;
    }
    std::memcpy(work.get(), text, strnlen(text, static_cast<std::size_t>(length)));
    if (qvxml_post_filter(id, work.get(), size) != 0) return -1;
    return formatPost(id, work.get(), settings, target);
}

int qvxml_build_post_setup(int id, const qvxml_setup& setup, const qvxml_setup_counts& counts,
                           const qvxml_settings& settings, char* target) {
    auto work = std::unique_ptr<char[]>(new (std::nothrow) char[QVXML_TEXT_SIZE]());
    if (!work) {
        qvxml_record_error(id, QV_ERR_MEMORY);
        return -1;
    }
    // A negative result is recorded as a document too long for the buffer, and nothing reaches the
    // filter.
    if (qvxml_setup_writer(setup, counts, work.get(), QVXML_TEXT_SIZE) < 0) {
        qvxml_record_own_error(id, QV_ERR_LENGTH_MAX);
        return -1;
    }
    if (qvxml_post_filter(id, work.get(), QVXML_TEXT_SIZE) != 0) return -1;
    return formatPost(id, work.get(), settings, target);
}

int qvxml_build_manager_post(int id, const char* ip, int port, const qvxml_settings& settings, char* target) {
    // The address and port go into the device's setup: only a dotted IPv4 address and a 16-bit
    // port, so the text cannot add elements of its own.
    in_addr address{};
    // The order matters: null is ruled out first, then the length check proves a NUL within
    // QVXML_IP_SIZE, and only then does inet_pton read the text. It refuses host names and short
    // forms such as "192.168.1"; the parsed address itself is not used.
    if (ip == nullptr || strnlen(ip, QVXML_IP_SIZE) >= QVXML_IP_SIZE || inet_pton(AF_INET, ip, &address) != 1) {
        qvxml_record_own_error(id, QV_ERR_IP_NOT_VALID);
        return -1;
    }
    if (port < 1 || port > 65535) {
        qvxml_record_own_error(id, QV_ERR_NUMBER_RANGE);
        return -1;
    }
    char document[1024];
    XmlTextBuffer xml(document, sizeof document);
    xml.append("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Root>\n<SnmpTraps>\n<Entry>\n<Idx>1</Idx>\n<Community>");
    // The community is free text from the settings, so characters such as "<" must be escaped. The
    // address and port were checked above and go in as they are.
    xml.appendEscaped(qvxml_manager_community());
    xml.append("</Community>\n<IPaddr>");
    xml.append(ip);
    xml.append("</IPaddr>\n<Port>");
    xml.append(std::to_string(port));
    xml.append("</Port>\n<E>1</E>\n</Entry>\n</SnmpTraps>\n</Root>");
    // The appends are not checked one by one; this single test after the last one covers them all
    // and must come before the document is used.
    if (xml.full()) {
        qvxml_record_own_error(id, QV_ERR_LENGTH_MAX);
        return -1;
    }
    // This document goes out without the POST filter that the other two builders run.
    return formatPost(id, document, settings, target);
}

}  // namespace ventrel
