// Settings of the UDP setup protocol.
//
// Where datagrams go and where the job's socket binds are settings, so the protocol can run on a
// test network (tests use 127.255.255.255, a loopback bind address and high ports). The vendor's
// search key and query marker are values the devices share with the vendor; they are
// configuration only, never written in the code, and never logged.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lorvik {

using TeaKeyWords = std::array<std::uint32_t, 4>;

struct UdpsConfig {
    std::string broadcastAddress = "255.255.255.255";  // every datagram goes here
    std::uint16_t port = 9999;                         // destination port, and the first local port tried
    std::string bindAddress = "0.0.0.0";               // local address of the job's socket
    std::optional<TeaKeyWords> searchKey;              // the search key's default words
    std::string queryMarker;                           // 16 printable ASCII characters
    int replyWaitMs = 1000;                            // a search ends this long after the last datagram
    int searchDeadlineMs = 10000;                      // and at the latest this long after it began, so
                                                       // a stream of datagrams cannot hold it open
    int setupSettleMs = 6000;                          // time a device takes to apply a setup
    int httpWaitMs = 2000;                             // each wait of a name exchange over HTTP
    int httpExchangeMs = 5000;                         // one name exchange in all, connect to close
};

// The local ports a job tries: the configured port, then one lower each time, 99 in all (9999
// down to 9901 by default).
constexpr int kBindAttempts = 99;

// The settings file of the library: "Lorvik.ini" in the program's folder.
std::string udpsSettingsFile();

// Reads section "Udps" of an INI file: "BroadcastAddress", "Port", "BindAddress", "SearchKey"
// (32 hexadecimal digits) and "QueryMarker" (16 printable characters). A missing or unusable
// value keeps the default; the key and the marker have none, so without them no search can run.
UdpsConfig loadUdpsConfig(const std::string& iniFile);

// Parses a key written as 32 hexadecimal digits (k0 first, each word big-endian; blanks between
// digits are allowed). False for anything else.
bool parseKeyText(std::string_view text, TeaKeyWords& words);

}  // namespace lorvik
