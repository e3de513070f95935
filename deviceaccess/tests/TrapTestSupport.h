// Helpers of the trap receiver's tests: loopback ports, traps sent by net-snmp's snmptrap,
// raw datagrams, and waiting for what another thread or process does.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/net/testing/LoopbackPorts.h"
#include "platform/win/MessageLoop.h"
#include "tools/devsim/testing/ChildProcess.h"
#include "tools/devsim/tests/TestTools.h"

namespace ventrel::testing {

using platform::testing::HeldPort;
using platform::testing::ReservedPort;

// True when a UDP socket can be bound to 127.0.0.1:port now.
inline bool udpPortIsFree(int port) {
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in where{};
    where.sin_family = AF_INET;
    where.sin_port = htons(static_cast<std::uint16_t>(port));
    where.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&where), sizeof where) == 0;
    ::close(fd);
    return bound;
}

// Sends one datagram to 127.0.0.1:port.
inline void sendDatagram(int port, const std::vector<std::uint8_t>& bytes) {
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in where{};
    where.sin_family = AF_INET;
    where.sin_port = htons(static_cast<std::uint16_t>(port));
    where.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&where), sizeof where);
    ::close(fd);
}

// Sends an SNMPv1 trap with net-snmp's snmptrap, reading no configuration and no MIB:
// objects are triples of numeric identifier, type letter and value ("s", "i", ...).
inline devsim::testing::ProgramResult snmptrap(int port, const std::string& enterprise, int genericTrap,
                                              int specificTrap, const std::vector<std::string>& objects,
                                              const std::string& community = "public") {
    std::vector<std::string> arguments{"snmptrap", "-v1", "-c", community, "127.0.0.1:" + std::to_string(port),
                                       enterprise, "127.0.0.2", std::to_string(genericTrap),
                                       std::to_string(specificTrap), "0"};
    arguments.insert(arguments.end(), objects.begin(), objects.end());
    return devsim::testing::runProgram(arguments, {}, std::chrono::seconds(20),
                                       {"SNMPCONFPATH=/nonexistent", "SNMP_PERSISTENT_DIR=/nonexistent", "MIBS=",
                                        "MIBDIRS=/nonexistent"});
}

// Sends an SNMPv2c trap (snmpTrapOID `trapOid`, uptime 0) with net-snmp's snmptrap, objects as
// for snmptrap above.
inline devsim::testing::ProgramResult snmptrapV2c(int port, const std::string& trapOid,
                                                 const std::vector<std::string>& objects,
                                                 const std::string& community = "public") {
    std::vector<std::string> arguments{"snmptrap", "-v2c", "-c", community, "127.0.0.1:" + std::to_string(port), "0",
                                       trapOid};
    arguments.insert(arguments.end(), objects.begin(), objects.end());
    return devsim::testing::runProgram(arguments, {}, std::chrono::seconds(20),
                                       {"SNMPCONFPATH=/nonexistent", "SNMP_PERSISTENT_DIR=/nonexistent", "MIBS=",
                                        "MIBDIRS=/nonexistent"});
}

// Waits (in real time, at most `limit`) until `done`, letting the thread's messages run.
inline bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end) return false;
        platform::MessageLoop::doEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Waits (in real time, at most `limit`) until `done`.
inline bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// The devices' object identifiers.
inline const std::string kHalcyr = ".1.3.6.1.4.1.21796.3.3";
inline const std::string kTarvos = ".1.3.6.1.4.1.21796.3.4";
inline const std::string kSysName = ".1.3.6.1.2.1.1.5.0";

}  // namespace ventrel::testing
