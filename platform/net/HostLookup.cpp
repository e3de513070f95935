// gethostname() and gethostbyname() of the socket layer, over the installable resolver.
#include "platform/net/HostLookup.h"

#include "platform/net/HostNameCache.h"
#include "platform/net/IpHelper.h"
#include "platform/net/LoopbackGuard.h"
#include "platform/net/SocketState.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <optional>

namespace platform::net {
namespace {

std::mutex hookLock;
HostResolver installedResolver;
std::string hostNameOverride;

// The answer of gethostbyname(): the platform hands out one structure per thread.
struct HostEntryStorage {
    hostent entry{};
    std::string name;
    std::vector<std::uint32_t> addresses;
    std::vector<char*> addressPointers;
    char* noAliases[1] = {nullptr};
};
thread_local HostEntryStorage hostStorage;

hostent* fillHostEntry(const std::string& askedName, HostLookup&& lookup) {
    auto& storage = hostStorage;
    storage.name = lookup.officialName.empty() ? askedName : std::move(lookup.officialName);
    storage.addresses = std::move(lookup.addresses);
    storage.addressPointers.clear();
    for (auto& address : storage.addresses) storage.addressPointers.push_back(reinterpret_cast<char*>(&address));
    storage.addressPointers.push_back(nullptr);
    storage.entry.h_name = storage.name.data();
    storage.entry.h_aliases = storage.noAliases;
    storage.entry.h_addrtype = AF_INET;
    storage.entry.h_length = sizeof(std::uint32_t);
    storage.entry.h_addr_list = storage.addressPointers.data();
    return &storage.entry;
}

bool parseDottedAddress(const std::string& text, std::uint32_t& address) {
    in_addr parsed{};
    if (::inet_pton(AF_INET, text.c_str(), &parsed) != 1) return false;
    address = parsed.s_addr;
    return true;
}

std::string currentHostName() {
    {
        const std::lock_guard lock(hookLock);
        if (!hostNameOverride.empty()) return hostNameOverride;
    }
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0) return {};
    return name;
}

std::string lowerCase(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// A host name as it compares: letter case and the root's trailing dot do not count.
std::string comparableName(const std::string& name) {
    std::string text = lowerCase(name);
    if (!text.empty() && text.back() == '.') text.pop_back();
    return text;
}

std::string firstLabel(const std::string& name) { return name.substr(0, name.find('.')); }

// "localhost", also with a domain ("localhost.localdomain"): this machine over loopback, wherever
// the network card is and whatever the workstation is called.
bool isLocalhostName(const std::string& comparable) { return firstLabel(comparable) == "localhost"; }

// The workstation's name as gethostname() gives it, or its first label ("vm" of "vm.lan"). A
// workstation called "localhost" (with or without a domain, as some installers leave it) has no
// name of its own besides the loopback one.
bool isOwnHostName(const std::string& comparable) {
    const std::string own = comparableName(currentHostName());
    if (own.empty() || isLocalhostName(own)) return false;
    return comparable == own || comparable == firstLabel(own);
}

bool isLoopbackAddress(std::uint32_t networkOrder) { return (ntohl(networkOrder) >> 24) == 127; }

// The desktop system answers its own name with the addresses of its network adapters that are
// up, and with loopback only when none is: the hosts file's line for the name (a Debian installer
// writes "127.0.1.1 <host>") does not count. Nothing when the interfaces cannot be listed.
std::optional<HostLookup> ownHostAddresses() {
    const auto interfaces = currentInterfaces();
    if (!interfaces) return std::nullopt;
    HostLookup lookup;
    for (const NetworkInterface& item : *interfaces) {
        if (!item.adminUp || item.operStatus != IF_OPER_STATUS_OPERATIONAL || item.type == IF_TYPE_SOFTWARE_LOOPBACK)
            continue;
        for (const std::uint32_t address : item.ipv4Addresses)
            if (!isLoopbackAddress(address) &&
                std::find(lookup.addresses.begin(), lookup.addresses.end(), address) == lookup.addresses.end())
                lookup.addresses.push_back(address);
    }
    if (lookup.addresses.empty()) lookup.addresses.push_back(htonl(INADDR_LOOPBACK));
    return lookup;
}

}  // namespace

HostLookup systemResolve(const std::string& name) {
    // Neither asks a name server, also while testing. Loopback comes first: a device or simulator
    // reached as localhost:port is on this machine, not behind its network card.
    HostLookup lookup;
    const std::string comparable = comparableName(name);
    if (isLocalhostName(comparable)) {
        lookup.addresses.push_back(htonl(INADDR_LOOPBACK));
        return lookup;
    }
    if (isOwnHostName(comparable))
        if (auto own = ownHostAddresses()) return std::move(*own);
    if (loopbackOnly()) {
        // No name query may leave the machine while testing; gethostbyname() has already
        // answered numeric addresses.
        lookup.error = WSAHOST_NOT_FOUND;
        return lookup;
    }
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;  // one entry per address
    hints.ai_flags = AI_CANONNAME;
    addrinfo* found = nullptr;
    const int result = ::getaddrinfo(name.c_str(), nullptr, &hints, &found);
    if (result != 0) {
        lookup.error = winsockErrorFromResolver(result, errno);
        return lookup;
    }
    for (const addrinfo* each = found; each != nullptr; each = each->ai_next) {
        if (each->ai_canonname != nullptr && lookup.officialName.empty()) lookup.officialName = each->ai_canonname;
        if (each->ai_family != AF_INET || each->ai_addr == nullptr) continue;
        sockaddr_in address{};
        std::memcpy(&address, each->ai_addr, sizeof address);
        if (std::find(lookup.addresses.begin(), lookup.addresses.end(), address.sin_addr.s_addr) == lookup.addresses.end())
            lookup.addresses.push_back(address.sin_addr.s_addr);
    }
    ::freeaddrinfo(found);
    if (lookup.addresses.empty()) lookup.error = WSANO_DATA;
    return lookup;
}

HostLookup resolveHostName(const std::string& name) {
    HostResolver resolver;
    {
        const std::lock_guard lock(hookLock);
        resolver = installedResolver;
    }
    HostLookup lookup = resolver ? resolver(name) : systemResolve(name);
    if (lookup.error == 0 && lookup.addresses.empty()) lookup.error = WSANO_DATA;
    return lookup;
}

HostResolver setHostResolver(HostResolver resolver) {
    {
        const std::lock_guard lock(hookLock);
        std::swap(installedResolver, resolver);
    }
    forgetHostAddresses();
    return resolver;
}

void setHostNameOverride(std::string name) {
    const std::lock_guard lock(hookLock);
    hostNameOverride = std::move(name);
}

ScopedHostResolver::ScopedHostResolver(HostResolver resolver, std::string hostName)
    : previous_(setHostResolver(std::move(resolver))) {
    if (!hostName.empty()) setHostNameOverride(std::move(hostName));
}

ScopedHostResolver::~ScopedHostResolver() {
    setHostResolver(std::move(previous_));
    setHostNameOverride({});
}

HostResolver fixedHostResolver(std::vector<std::string> dottedAddresses) {
    return [dottedAddresses = std::move(dottedAddresses)](const std::string&) {
        HostLookup lookup;
        for (const auto& text : dottedAddresses) {
            std::uint32_t address = 0;
            if (parseDottedAddress(text, address)) lookup.addresses.push_back(address);
        }
        if (lookup.addresses.empty()) lookup.error = WSAHOST_NOT_FOUND;
        return lookup;
    };
}

}  // namespace platform::net

namespace winsock {

int gethostname(char* name, int namelen) {
    if (name == nullptr || namelen <= 0) return platform::net::fail(WSAEFAULT);
    const std::string current = platform::net::currentHostName();
    if (current.empty()) return platform::net::failFromErrno();
    if (current.size() >= static_cast<std::size_t>(namelen)) return platform::net::fail(WSAEFAULT);
    std::memcpy(name, current.c_str(), current.size() + 1);
    return 0;
}

hostent* gethostbyname(const char* name) {
    using namespace platform::net;
    if (startupCount() == 0) {
        fail(WSANOTINITIALISED);
        return nullptr;
    }
    const std::string asked = name != nullptr && *name != '\0' ? std::string(name) : currentHostName();
    std::uint32_t numeric = 0;
    if (parseDottedAddress(asked, numeric)) return fillHostEntry(asked, HostLookup{0, asked, {numeric}});

    HostLookup lookup = resolveHostName(asked);
    if (lookup.error != 0) {
        fail(lookup.error);
        return nullptr;
    }
    return fillHostEntry(asked, std::move(lookup));
}

}  // namespace winsock
