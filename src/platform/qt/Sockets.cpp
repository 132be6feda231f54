// The qt backend's sockets: the system's, as they are.
#include "platform/Sockets.h"
#include "platform/bsd/Addresses.h"
#include "platform/posix/Connecting.h"

namespace tk {

// Each socket call goes straight to its POSIX counterpart, with the same arguments, return value
// and error code.
SocketHandle OpenTcpSocket(TAddressFamily family, int& error) {
    return posix::OpenTcpSocket(family, error);
}

int StartConnect(SocketHandle s, const TInetAddress& address, std::uint16_t port) {
    return posix::StartConnect(s, address, port);
}

int Receive(SocketHandle s, char* buffer, int size, int& error) {
    return posix::Receive(s, buffer, size, error);
}

int CloseSocket(SocketHandle s) {
    return posix::CloseSocket(s);
}

// Name lookup goes to the system resolver wrapper from the BSD address code, which fills
// `addresses` and gives its result back unchanged.
int LookupHost(const std::string& host, std::vector<TInetAddress>& addresses) {
    return SystemLookupHost(host, addresses);
}

} // namespace tk
