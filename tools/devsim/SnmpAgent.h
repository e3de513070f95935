// The SNMP agent of one simulated device: get and get-next (SNMPv1 and SNMPv2c) on the device's
// family tables, with the SNMP fault switches applied.
//
// answerRequest() decides what the device answers; the SnmpAgent class does the UDP input and
// output on the device's own address, so answers (and the device's traps, sent through send())
// leave from the address the device is known by.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/devsim/DeviceState.h"
#include "tools/devsim/EventLoop.h"
#include "tools/devsim/SnmpCodec.h"
#include "tools/devsim/Sockets.h"

namespace devsim {

struct AgentDecision {
    bool answer = false;  // false: the request is dropped
    std::chrono::milliseconds delay{0};
    SnmpResponse response;
};

// What the device answers to one decoded request. Requests with another community are dropped,
// as are those that a snmp-silent fault covers.
AgentDecision answerRequest(const Device& device, const SnmpRequest& request, const std::string& community,
                            std::uint32_t uptimeTicks);

class SnmpAgent {
public:
    SnmpAgent(EventLoop& loop, const Device& device, const std::string& community, UniqueFd socket, bool verbose);
    ~SnmpAgent();
    SnmpAgent(const SnmpAgent&) = delete;
    SnmpAgent& operator=(const SnmpAgent&) = delete;

    // Sends a datagram from the device's address and SNMP port.
    bool send(const sockaddr_in& to, const std::vector<std::uint8_t>& datagram);
    // sysUpTime: hundredths of a second since the agent started.
    std::uint32_t uptimeTicks() const;
    // The device moved: the agent answers on this socket (bound to the new address) from now on.
    void replaceSocket(UniqueFd socket);

private:
    void onReadable();

    EventLoop& loop_;
    const Device& device_;
    const std::string& community_;
    UniqueFd socket_;
    bool verbose_;
    EventLoop::Clock::time_point started_;
};

}  // namespace devsim
