// The device name over HTTP: read from a device's values document after a search, written into
// its setup document after a setup. Only devices of the name table carry a name this way; the
// UDP record of the older device types has no room for it.
//
// The discovery engine's worker runs these exchanges one device at a time over a plain TCP
// connection: non-blocking, opened per exchange and closed at its end, also after a failure.
// Every wait (connect, send, data) is limited to httpWaitMs (2 s), and the whole exchange to
// httpExchangeMs (5 s), so a device that accepts and then trickles bytes cannot hold the search
// longer than that; a job stop ends the exchange at once. Failures are recorded in the engine's
// last-error record; none of them fails the search or the setup.
//
//     UdpsHttpName http(config, lastError, &control);
//     http.qvudps_read_xml_name(record.ip, record.port, record.name);   // 0 or -1
//     http.qvudps_write_xml_name(request.ip, request.port, request.name);
#pragma once

#include "lansetup/UdpsConfig.h"
#include "lansetup/UdpsJobControl.h"
#include "lansetup/UdpsLastError.h"

#include "deviceaccess/common/QvSockets.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace lorvik {

// The answer buffer: an answer is held NUL-terminated, so at most 99999 of its bytes.
constexpr std::size_t UDPS_XML_FILE_SIZE = 100000;
constexpr std::size_t kNameFieldSize = 100;  // qvudps_module::name
constexpr std::size_t kHttpChunk = 1024;     // bytes asked for per receive

// The request that reads the values document.
constexpr std::string_view kReadNameRequest = "GET /values.xml HTTP/1.0\r\n\r\n";

// The POST that writes `name` (the record's text) into the setup document: request line,
// Content-Type, Content-Length, empty line, body. The name is XML-escaped, and a name that is
// not UTF-8 is taken as the 8-bit code page and converted, since the body declares "utf-8".
std::string buildWriteNameRequest(std::string_view name);

// The name between the first "<DeviceName>" and the first "</DeviceName>" of an answer (head
// included), as it stands, cut to 99 characters, into `name` (kNameFieldSize bytes). False when
// a tag is missing or the closing one starts before the end of the opening one; `name` is then
// left as it was.
bool findDeviceName(std::string_view answer, char* name);

class UdpsHttpName {
public:
    UdpsHttpName(const UdpsConfig& config, UdpsLastError& lastError, const UdpsJobControl* control = nullptr)
        : config_(config), lastError_(lastError), control_(control) {}
    ~UdpsHttpName() { qvudps_tcp_close(); }
    UdpsHttpName(const UdpsHttpName&) = delete;
    UdpsHttpName& operator=(const UdpsHttpName&) = delete;

    // Reads the device's name into `name` (kNameFieldSize bytes); on failure it stays as it was.
    int qvudps_read_xml_name(const char* ip, std::uint16_t port, char* name);

    // Writes `name` to the device; 0 once the request went out (the answer is read and ignored).
    int qvudps_write_xml_name(const char* ip, std::uint16_t port, const char* name);

    // The connection steps, each 0 or -1. Connecting starts the exchange's overall deadline.
    int qvudps_tcp_connect(const char* ip, std::uint16_t port);
    int qvudps_tcp_send(const char* bytes, std::size_t length);
    // Appends the answer to `buffer` (UDPS_XML_FILE_SIZE bytes), keeping it NUL-terminated;
    // `length` ends as the number of bytes held. -1 after a failed receive or when the answer
    // would fill the buffer (what arrived before is kept).
    int qvudps_tcp_read(char* buffer, std::size_t& length);
    void qvudps_tcp_close();

private:
    enum class Wait { Ready, TimedOut, Failed };
    // Waits for the socket to become readable or writable, at most httpWaitMs and never past
    // the exchange's deadline or a job stop.
    Wait waitFor(bool write);
    int fail(const char* message);

    const UdpsConfig& config_;
    UdpsLastError& lastError_;
    const UdpsJobControl* control_;
    qv_socket_t socket_ = INVALID_SOCKET;
    std::uint64_t deadline_ = 0;  // on the process clock (platform/base/Clock.h), in ms
};

}  // namespace lorvik
