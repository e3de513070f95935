// Maps POSIX socket and resolver errors onto the Windows sockets numbers and gives the texts
// the Winsock control reports with them.
#include "platform/net/WinsockErrors.h"

#include <netdb.h>

#include <cerrno>
#include <unordered_map>

namespace platform::net {

// Looks the number up in a table built on the first call. Several errno values can share one
// result: EMFILE and ENFILE both give WSAEMFILE, so the mapping cannot be reversed. EWOULDBLOCK
// needs no entry of its own because Linux gives it the same value as EAGAIN.
int winsockErrorFromErrno(int error) {
    static const std::unordered_map<int, int> numbers = {
        {EINTR, WSAEINTR},
        {EBADF, WSAENOTSOCK},  // a SOCKET that is no descriptor is "not a socket" to callers
        {EACCES, WSAEACCES},
        {EPERM, WSAEACCES},
        {EFAULT, WSAEFAULT},
        {EINVAL, WSAEINVAL},
        {EMFILE, WSAEMFILE},
        {ENFILE, WSAEMFILE},
        {EAGAIN, WSAEWOULDBLOCK},
        {EINPROGRESS, WSAEINPROGRESS},
        {EALREADY, WSAEALREADY},
        {ENOTSOCK, WSAENOTSOCK},
        {EDESTADDRREQ, WSAEDESTADDRREQ},
        {EMSGSIZE, WSAEMSGSIZE},
        {EPROTOTYPE, WSAEPROTOTYPE},
        {ENOPROTOOPT, WSAENOPROTOOPT},
        {EPROTONOSUPPORT, WSAEPROTONOSUPPORT},
        {ESOCKTNOSUPPORT, WSAESOCKTNOSUPPORT},
        {EOPNOTSUPP, WSAEOPNOTSUPP},
        {EPFNOSUPPORT, WSAEPFNOSUPPORT},
        {EAFNOSUPPORT, WSAEAFNOSUPPORT},
        {EADDRINUSE, WSAEADDRINUSE},
        {EADDRNOTAVAIL, WSAEADDRNOTAVAIL},
        {ENETDOWN, WSAENETDOWN},
        {ENETUNREACH, WSAENETUNREACH},
        {ENETRESET, WSAENETRESET},
        {ECONNABORTED, WSAECONNABORTED},
        {ECONNRESET, WSAECONNRESET},
        // Writing to a connection the peer has dropped: the platform reports a reset.
        {EPIPE, WSAECONNRESET},
        {ENOBUFS, WSAENOBUFS},
        {ENOMEM, WSAENOBUFS},
        {EISCONN, WSAEISCONN},
        {ENOTCONN, WSAENOTCONN},
        {ESHUTDOWN, WSAESHUTDOWN},
        {ETOOMANYREFS, WSAETOOMANYREFS},
        {ETIMEDOUT, WSAETIMEDOUT},
        {ECONNREFUSED, WSAECONNREFUSED},
        {ELOOP, WSAELOOP},
        {ENAMETOOLONG, WSAENAMETOOLONG},
        {EHOSTDOWN, WSAEHOSTDOWN},
        {EHOSTUNREACH, WSAEHOSTUNREACH},
    };
    // 0 is not in the table and would come out as WSAEINVAL. getsockopt(SO_ERROR) passes 0 here
    // when no error is pending, and callers must see it as 0.
    if (error == 0) return 0;
    const auto it = numbers.find(error);
    // An errno outside the table becomes WSAEINVAL, so a failed call is not reported with 0.
    return it != numbers.end() ? it->second : WSAEINVAL;
}

// `savedErrno` counts only for EAI_SYSTEM, so the caller must copy errno right after the resolver
// returns, before another call changes it.
int winsockErrorFromResolver(int eaiError, int savedErrno) {
    switch (eaiError) {
    case 0: return 0;
    case EAI_NONAME: return WSAHOST_NOT_FOUND;
#ifdef EAI_NODATA
    // EAI_NODATA and EAI_ADDRFAMILY are extensions that netdb.h may leave undefined, hence the
    // guards. Both mean that the name has no address of the wanted kind.
    case EAI_NODATA: return WSANO_DATA;
#endif
#ifdef EAI_ADDRFAMILY
    case EAI_ADDRFAMILY: return WSANO_DATA;
#endif
    case EAI_AGAIN: return WSATRY_AGAIN;
    case EAI_MEMORY: return WSAENOBUFS;
    // Here the real cause is in errno: with ECONNREFUSED saved, the result is WSAECONNREFUSED.
    case EAI_SYSTEM: return winsockErrorFromErrno(savedErrno);
    // EAI_FAIL ends here, along with codes that point to a wrong request, such as EAI_FAMILY or
    // EAI_SERVICE.
    default: return WSANO_RECOVERY;
    }
}

// Takes a Windows sockets number, so an errno must go through winsockErrorFromErrno() first. The
// caller gets a string of its own, not a pointer into the table.
std::string winsockErrorDescription(int number) {
    // The Winsock control's own texts; a few numbers it never raised itself carry the
    // platform's short description.
    static const std::unordered_map<int, const char*> texts = {
        {WSAEINTR, "A blocking call was interrupted."},
        {WSAEACCES, "Permission denied."},
        {WSAEFAULT, "The requested address is a broadcast address, but flag is not set."},
        {WSAEINVAL, "Invalid argument."},
        {WSAEMFILE, "Too many open sockets."},
        {WSAEWOULDBLOCK, "Socket is non-blocking and the specified operation will block."},
        {WSAEINPROGRESS, "A blocking Winsock operation in progress."},
        {WSAEALREADY, "The operation is completed. No blocking operation in progress."},
        {WSAENOTSOCK, "The descriptor is not a socket."},
        {WSAEMSGSIZE, "The datagram is too large to fit into the buffer and is truncated."},
        {WSAEPROTONOSUPPORT, "The specified port is not supported."},
        {WSAEAFNOSUPPORT, "Address family not supported."},
        {WSAEADDRINUSE, "Address in use."},
        {WSAEADDRNOTAVAIL, "Address not available from the local machine."},
        {WSAENETDOWN, "Network subsystem failed."},
        {WSAENETUNREACH, "The network cannot be reached from this host at this time."},
        {WSAENETRESET, "Connection has timed out when SO_KEEPALIVE is set."},
        {WSAECONNABORTED, "Connection is aborted due to timeout or other failure."},
        {WSAECONNRESET, "The connection is reset by remote side."},
        {WSAENOBUFS, "No buffer space is available."},
        {WSAEISCONN, "Socket is already connected."},
        {WSAENOTCONN, "Socket is not connected."},
        {WSAESHUTDOWN, "Socket has been shut down."},
        {WSAETIMEDOUT, "Connection timed out."},
        {WSAECONNREFUSED, "Connection is forcefully rejected."},
        {WSAEHOSTDOWN, "Host is down."},
        {WSAEHOSTUNREACH, "No route to host."},
        {WSANOTINITIALISED, "WinsockInit should be called first."},
        {WSAHOST_NOT_FOUND, "Authoritative answer: Host not found."},
        {WSATRY_AGAIN, "Non-Authoritative answer: Host not found."},
        {WSANO_RECOVERY, "Non-recoverable errors."},
        {WSANO_DATA, "Valid name, no data record of requested type."},
    };
    const auto it = texts.find(number);
    // A number without a text still gives a message: WSAELOOP, which winsockErrorFromErrno() can
    // return, has no entry and gives "Unknown error 10062.". 0 has none either, so test for
    // success first.
    return it != texts.end() ? it->second : "Unknown error " + std::to_string(number) + ".";
}

}  // namespace platform::net
