// Host-name look-up behind gethostbyname(), and the hook tests use to replace it.
//
// gethostbyname() asks the installed resolver; by default that is the system's (getaddrinfo,
// IPv4 only). A test installs its own so that a name resolves to loopback only, to a second
// address, or to nothing, without any name server. Numeric dotted addresses never reach the
// resolver: gethostbyname() answers them itself, as the platform does.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace platform::net {

struct HostLookup {
    int error = 0;                         // 0, or a Windows sockets number (WSAHOST_NOT_FOUND...)
    std::string officialName;              // empty: the name that was asked for
    std::vector<std::uint32_t> addresses;  // IPv4, network byte order, in the resolver's order
};

using HostResolver = std::function<HostLookup(const std::string& name)>;

// The system resolver. "localhost", with or without a domain ("localhost.localdomain"), is
// 127.0.0.1 whatever the workstation is called. The workstation's own host name (or its first
// label) is answered as the desktop system answers it: with the IPv4 addresses of the interfaces
// that are up and connected (IpHelper.h, so an installed interface source answers it too),
// loopback excluded, and 127.0.0.1 alone when there is no other; the hosts file's line for the
// name is not read. A workstation called "localhost" has no own name answered that way. While
// the loopback-only switch is on (LoopbackGuard.h) it answers those names and numeric addresses
// only and finds no other name.
HostLookup systemResolve(const std::string& name);

// Asks the installed resolver (or the system's) about a name, on the calling thread.
HostLookup resolveHostName(const std::string& name);

// Installs `resolver` for every thread (an empty one restores the system's) and returns the
// one it replaces. The answers kept by HostNameCache.h are forgotten.
HostResolver setHostResolver(HostResolver resolver);

// Replaces the host name that gethostname() reports; an empty text restores the system's.
void setHostNameOverride(std::string name);

// Installs a resolver and, optionally, a host name for the life of a test.
class ScopedHostResolver {
public:
    explicit ScopedHostResolver(HostResolver resolver, std::string hostName = {});
    ~ScopedHostResolver();
    ScopedHostResolver(const ScopedHostResolver&) = delete;
    ScopedHostResolver& operator=(const ScopedHostResolver&) = delete;

private:
    HostResolver previous_;
};

// A resolver that answers every name with these dotted addresses, in this order (none: host
// not found).
HostResolver fixedHostResolver(std::vector<std::string> dottedAddresses);

}  // namespace platform::net
