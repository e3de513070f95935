// Host names resolved off the user-interface thread, with their answers kept for a while.
//
// A name server that does not answer holds a look-up for many seconds; made on the user-interface
// thread (the SNMP control before a device's walk, the trap check), it would freeze the window
// and stop the polling of every other device, walk after walk. cachedHostAddress() never waits
// long: a dotted address answers at once; a name answers from what an earlier look-up found;
// otherwise a worker thread asks the resolver that gethostbyname() uses (HostLookup.h), the call
// waits for it at most `wait`, and while the answer has not come it says so (WSATRY_AGAIN). One
// look-up per name runs at a time, however often the name is asked for.
//
// Answers are kept on the process clock (platform/base/Clock.h): an address for
// kKeepHostAddress, a failure only for kRetryHostFailure (one poll interval by default), so a name
// that failed once is tried again soon (a name server that was down, a device renamed). Once
// that time is up the next ask starts a new look-up and is answered from the old answer until the
// new one comes. Installing another resolver (setHostResolver) forgets every answer.
//
// Any thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace platform::net {

inline constexpr std::chrono::milliseconds kKeepHostAddress{5 * 60 * 1000};
inline constexpr std::chrono::milliseconds kRetryHostFailure{5000};

struct HostAddress {
    std::optional<std::uint32_t> address;  // IPv4, network byte order
    int error = 0;  // without an address: WSATRY_AGAIN while the look-up runs, else the resolver's number
};

HostAddress cachedHostAddress(const std::string& name,
                              std::chrono::milliseconds wait = std::chrono::milliseconds::zero());

// Forgets every answer; look-ups still running are no longer waited for or kept.
void forgetHostAddresses();

// For tests: waits until no look-up is running (true), or `limit` of real time has passed.
bool waitForHostLookUps(std::chrono::milliseconds limit = std::chrono::seconds(10));

}  // namespace platform::net
