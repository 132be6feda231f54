// Winsock for the Windows backend.
#include "platform/Sockets.h"
#include "platform/bsd/Addresses.h"
#include "platform/win32/SocketApi.h"

namespace tk {

// WSAStartup runs once, on the first call. A failure is kept and is not retried.
bool SocketsStartup() {
    static const bool started = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    return started;
}

SocketHandle OpenTcpSocket(TAddressFamily family, int& error) {
    SOCKET s = ::socket(SystemFamily(family), SOCK_STREAM, IPPROTO_TCP);
    if (s == INVALID_SOCKET) {
        error = WSAGetLastError();
        return InvalidSocket;
    }
    error = 0;
    u_long nonBlocking = 1;
    // Non-blocking, so connect and recv return WSAEWOULDBLOCK instead of waiting, and the loop's
    // notifications report progress.
    ioctlsocket(s, FIONBIO, &nonBlocking);
    return static_cast<SocketHandle>(s);
}

int StartConnect(SocketHandle s, const TInetAddress& address, std::uint16_t port) {
    sockaddr_storage remote{};
    auto* to = reinterpret_cast<sockaddr*>(&remote);
    const int length = ToSockAddr(address, port, to);
    // A length of 0 means the address could not be put in a sockaddr for its family.
    if (length == 0)
        return WSAEAFNOSUPPORT;
    if (::connect(static_cast<SOCKET>(s), to, length) == 0)
        return 0;
    int error = WSAGetLastError();
    // WSAEWOULDBLOCK means the connect has started. Its result comes later as an FD_CONNECT
    // notification, so it counts as success here.
    return error == WSAEWOULDBLOCK ? 0 : error;
}

// Returns the byte count (0 when the peer has closed), or -1 with an error. A -1 with error 0
// means no data has arrived yet.
int Receive(SocketHandle s, char* buffer, int size, int& error) {
    int n = ::recv(static_cast<SOCKET>(s), buffer, size, 0);
    if (n != SOCKET_ERROR) {
        error = 0;
        return n;
    }
    error = WSAGetLastError();
    if (error == WSAEWOULDBLOCK)
        error = 0;
    return -1;
}

int CloseSocket(SocketHandle s) {
    return ::closesocket(static_cast<SOCKET>(s)) == 0 ? 0 : WSAGetLastError();
}

SocketErrorKind SocketErrorKindOf(int error) {
    // Only these Winsock codes have a kind of their own; every other code, including 0, gives
    // Unknown.
    switch (error) {
    case WSAECONNREFUSED:
        return SocketErrorKind::Refused;
    case WSAECONNRESET:
        return SocketErrorKind::Reset;
    case WSAECONNABORTED:
        return SocketErrorKind::Aborted;
    case WSAETIMEDOUT:
        return SocketErrorKind::TimedOut;
    case WSAENETUNREACH:
        return SocketErrorKind::NetworkUnreachable;
    case WSAEHOSTUNREACH:
        return SocketErrorKind::HostUnreachable;
    case WSAENETDOWN:
        return SocketErrorKind::NetworkDown;
    case WSAENOTSOCK:
        return SocketErrorKind::NotASocket;
    case WSAENOTCONN:
        return SocketErrorKind::NotConnected;
    case WSAEISCONN:
        return SocketErrorKind::AlreadyConnected;
    case WSAEADDRNOTAVAIL:
        return SocketErrorKind::AddressNotAvailable;
    case WSAEINTR:
        return SocketErrorKind::Interrupted;
    case WSANOTINITIALISED:
        return SocketErrorKind::NotInitialised;
    case WSAEWOULDBLOCK:
        return SocketErrorKind::WouldBlock;
    case WSAEINPROGRESS:
        return SocketErrorKind::InProgress;
    default:
        return SocketErrorKind::Unknown;
    }
}

int LookupHost(const std::string& host, std::vector<TInetAddress>& addresses) {
    return SystemLookupHost(host, addresses);
}

} // namespace tk
