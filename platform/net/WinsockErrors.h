// The Windows sockets error numbers, how POSIX errors map onto them, and their texts.
//
// Callers compare WSAGetLastError() with these numbers and show them to the operator (the HTTP
// library reports a refused connection as 310061), so the numbers keep the platform's values.
// The socket calls (Winsock.h) and the Winsock control (platform/controls) map every errno and
// resolver failure through here, so one table says what each POSIX error means to a caller.
#pragma once

#include <string>

// Error numbers of Windows sockets 1.1 (WSABASEERR 10000 plus the BSD error number).
constexpr int WSABASEERR = 10000;
constexpr int WSAEINTR = 10004;
constexpr int WSAEBADF = 10009;
constexpr int WSAEACCES = 10013;
constexpr int WSAEFAULT = 10014;
constexpr int WSAEINVAL = 10022;
constexpr int WSAEMFILE = 10024;
constexpr int WSAEWOULDBLOCK = 10035;
constexpr int WSAEINPROGRESS = 10036;
constexpr int WSAEALREADY = 10037;
constexpr int WSAENOTSOCK = 10038;
constexpr int WSAEDESTADDRREQ = 10039;
constexpr int WSAEMSGSIZE = 10040;
constexpr int WSAEPROTOTYPE = 10041;
constexpr int WSAENOPROTOOPT = 10042;
constexpr int WSAEPROTONOSUPPORT = 10043;
constexpr int WSAESOCKTNOSUPPORT = 10044;
constexpr int WSAEOPNOTSUPP = 10045;
constexpr int WSAEPFNOSUPPORT = 10046;
constexpr int WSAEAFNOSUPPORT = 10047;
constexpr int WSAEADDRINUSE = 10048;
constexpr int WSAEADDRNOTAVAIL = 10049;
constexpr int WSAENETDOWN = 10050;
constexpr int WSAENETUNREACH = 10051;
constexpr int WSAENETRESET = 10052;
constexpr int WSAECONNABORTED = 10053;
constexpr int WSAECONNRESET = 10054;
constexpr int WSAENOBUFS = 10055;
constexpr int WSAEISCONN = 10056;
constexpr int WSAENOTCONN = 10057;
constexpr int WSAESHUTDOWN = 10058;
constexpr int WSAETOOMANYREFS = 10059;
constexpr int WSAETIMEDOUT = 10060;
constexpr int WSAECONNREFUSED = 10061;
constexpr int WSAELOOP = 10062;
constexpr int WSAENAMETOOLONG = 10063;
constexpr int WSAEHOSTDOWN = 10064;
constexpr int WSAEHOSTUNREACH = 10065;
constexpr int WSASYSNOTREADY = 10091;
constexpr int WSAVERNOTSUPPORTED = 10092;
constexpr int WSANOTINITIALISED = 10093;
// Host look-up failures.
constexpr int WSAHOST_NOT_FOUND = 11001;
constexpr int WSATRY_AGAIN = 11002;
constexpr int WSANO_RECOVERY = 11003;
constexpr int WSANO_DATA = 11004;

namespace platform::net {

// The Windows sockets number for a POSIX errno value of a socket call. EINPROGRESS maps to
// WSAEINPROGRESS here; connect() turns it into WSAEWOULDBLOCK itself, as the platform does.
int winsockErrorFromErrno(int error);

// The Windows sockets number for a getaddrinfo() result (EAI_NONAME gives WSAHOST_NOT_FOUND).
int winsockErrorFromResolver(int eaiError, int savedErrno);

// The text the Winsock control shows for an error number in its Error event ("Connection is
// forcefully rejected." for 10061). Numbers it does not know give "Unknown error <n>.".
std::string winsockErrorDescription(int number);

}  // namespace platform::net
