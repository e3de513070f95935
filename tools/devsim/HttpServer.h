// The web server of one simulated device: HTTP/1.0, one request per connection, the connection
// closed after the answer, as the devices do it.
//
//   GET  /values.xml   the current readings (never asks for authorization)
//   GET  /setup.xml    the configuration
//   POST /setup.xml    a setup document; its BinaryOutSet entries (ID = output index + 150,
//                      Value > 0 switches on) switch the outputs, and the answer is the setup
//                      document with the new states (Agent MAC and every BinaryOutSet entry)
//   GET  /spilog.bin, /spilog.txt, /spilog.del, /spilog.delall   the device's log (DeviceLog.h)
// With a user configured, both setup.xml requests and the log requests need "Authorization:
// Basic" with that user and password, else the answer is 401. The HTTP fault switches of Faults.h apply first.
//
// answerHttpRequest() decides the answer; the HttpServer class does the TCP side.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tools/devsim/DeviceState.h"
#include "tools/devsim/EventLoop.h"
#include "tools/devsim/Sockets.h"
#include "tools/devsim/XmlDocuments.h"

namespace devsim {

struct HttpRequest {
    std::string method;
    std::string target;  // as sent, query included
    std::map<std::string, std::string> headers;  // names in lower case
    std::string body;
};

struct HttpReply {
    int status = 200;
    std::string contentType = "text/xml";
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
    std::chrono::milliseconds delay{0};
    bool silent = false;  // hold the connection and never answer
    std::size_t pieceBytes = 0;  // above 0: send the answer in pieces of this size ...
    std::chrono::milliseconds pieceGap{0};  // ... this far apart
    bool keepOpen = false;  // the connection is not closed after the answer
};

struct HttpSettings {
    std::string user;      // empty: no authorization asked for
    std::string password;
    DocumentContext documents;
};

// Limits on what a client may send.
constexpr std::size_t kMaxRequestHead = 16 * 1024;
constexpr std::size_t kMaxRequestBody = 64 * 1024;

// The request head and body once enough bytes have come: nothing while more are needed,
// an error status (400, 411, 413) in badStatus when the request cannot be served.
std::optional<HttpRequest> parseRequest(std::string_view received, int& badStatus);
HttpReply answerHttpRequest(Device& device, const HttpRequest& request, const HttpSettings& settings);
std::string formatReply(const HttpReply& reply);
std::string base64Encode(std::string_view bytes);

class HttpServer {
public:
    HttpServer(EventLoop& loop, Device& device, const HttpSettings& settings, UniqueFd listener, bool verbose);
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // The device moved: new connections come to this listener (bound to the new address); those
    // open now run to their end.
    void replaceListener(UniqueFd listener);

private:
    struct Connection;

    void onAccept();
    void onEvent(std::uint64_t id, short revents);
    void onRequest(std::uint64_t id, const HttpReply& reply);
    void startSending(std::uint64_t id, std::string bytes);
    void close(std::uint64_t id);
    Connection* find(std::uint64_t id);

    EventLoop& loop_;
    Device& device_;
    const HttpSettings& settings_;
    UniqueFd listener_;
    bool verbose_;
    std::uint64_t nextId_ = 1;
    std::map<std::uint64_t, std::unique_ptr<Connection>> connections_;
};

}  // namespace devsim
