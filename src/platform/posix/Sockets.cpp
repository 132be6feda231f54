// BSD sockets for the backends that run on POSIX systems (fake and qt): the system's calls,
// which the qt backend passes on as they are and the fake one for what it does not script.
#include "platform/Sockets.h"
#include "platform/bsd/Addresses.h"
#include "platform/posix/Connecting.h"
#include "platform/posix/SocketApi.h"

#include <cerrno>
#include <unistd.h>

namespace tk {

bool SocketsStartup() {
    return true;
}

namespace posix {

SocketHandle OpenTcpSocket(TAddressFamily family, int& error) {
    int fd =
        ::socket(SystemFamily(family), SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP);
    error = fd < 0 ? errno : 0;
    return fd < 0 ? InvalidSocket : fd;
}

int StartConnect(SocketHandle s, const TInetAddress& address, std::uint16_t port) {
    sockaddr_storage remote{};
    auto* to = reinterpret_cast<sockaddr*>(&remote);
    const int length = ToSockAddr(address, port, to);
    if (length == 0)
        return EAFNOSUPPORT;
    int rc = ::connect(static_cast<int>(s), to, static_cast<socklen_t>(length));
    int error = rc == 0 || errno == EINPROGRESS ? 0 : errno;
    // A call that fails at once (as Winsock's connect can) gives no notification.
    if (error == 0)
        ConnectStarted(s);
    return error;
}

int Receive(SocketHandle s, char* buffer, int size, int& error) {
    ssize_t n = ::recv(static_cast<int>(s), buffer, static_cast<std::size_t>(size), 0);
    if (n >= 0) {
        error = 0;
        return static_cast<int>(n);
    }
    error = errno == EAGAIN || errno == EWOULDBLOCK ? 0 : errno;
    return -1;
}

int CloseSocket(SocketHandle s) {
    return ::close(static_cast<int>(s)) == 0 ? 0 : errno;
}

} // namespace posix

SocketErrorKind SocketErrorKindOf(int error) {
    switch (error) {
    case ECONNREFUSED:
        return SocketErrorKind::Refused;
    case ECONNRESET:
        return SocketErrorKind::Reset;
    case ECONNABORTED:
        return SocketErrorKind::Aborted;
    case ETIMEDOUT:
        return SocketErrorKind::TimedOut;
    case ENETUNREACH:
        return SocketErrorKind::NetworkUnreachable;
    case EHOSTUNREACH:
        return SocketErrorKind::HostUnreachable;
    case ENETDOWN:
        return SocketErrorKind::NetworkDown;
    case EBADF:
    case ENOTSOCK:
        return SocketErrorKind::NotASocket;
    case ENOTCONN:
        return SocketErrorKind::NotConnected;
    case EISCONN:
        return SocketErrorKind::AlreadyConnected;
    case EADDRNOTAVAIL:
        return SocketErrorKind::AddressNotAvailable;
    case EINTR:
        return SocketErrorKind::Interrupted;
    case EIO:
        return SocketErrorKind::InputOutput;
    default:
        // EAGAIN and EWOULDBLOCK may be one number: not a case label.
        return error == EWOULDBLOCK || error == EAGAIN ? SocketErrorKind::WouldBlock
                                                       : SocketErrorKind::Unknown;
    }
}

} // namespace tk
