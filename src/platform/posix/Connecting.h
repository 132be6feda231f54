// Between the BSD sockets and the loop of a POSIX backend (fake, qt). poll() reports a fresh,
// unconnected TCP socket as hung up, so a loop cannot watch a socket for a connection's outcome
// before one has been started; StartConnect tells it when.
#pragma once

#include "platform/Sockets.h"

#include <cstdint>

namespace tk::posix {

// Defined by each POSIX backend's loop: a connection has been started on `s`, its outcome is
// now worth watching.
void ConnectStarted(SocketHandle s);

// The system's own socket calls, as Sockets.h describes them; each POSIX backend's Sockets.h
// functions pass on to these.
SocketHandle OpenTcpSocket(TAddressFamily family, int& error);
int StartConnect(SocketHandle s, const TInetAddress& address, std::uint16_t port);
int Receive(SocketHandle s, char* buffer, int size, int& error);
int CloseSocket(SocketHandle s);

} // namespace tk::posix
