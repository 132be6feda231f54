// The few socket calls the socket component makes, per backend: Winsock on Windows, BSD
// sockets elsewhere. TCP over IPv4 or IPv6. Ports in host order; addresses as their bytes in
// network order.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace tk {

using SocketHandle = std::intptr_t;
inline constexpr SocketHandle InvalidSocket = -1;

enum class TAddressFamily : std::uint8_t { None, IPv4, IPv6 };

// An IP address: 4 bytes (IPv4) or 16 (IPv6) in network order; the rest of Bytes is zero.
struct TInetAddress {
    TAddressFamily Family = TAddressFamily::None;
    std::array<std::uint8_t, 16> Bytes{};
    bool operator==(const TInetAddress&) const = default;
};

// Portable: "a.b.c.d" (four decimal parts of at most three digits, each 0-255) or an IPv6
// literal ("::1", "2001:db8::5", "::ffff:1.2.3.4"); false for anything else.
bool ParseAddressLiteral(const std::string& text, TInetAddress& address);
// Portable: the address as text: dotted IPv4, or IPv6 in its short form (RFC 5952).
std::string AddressText(const TInetAddress& address);
// Portable: true for 0.0.0.0, :: and an address of no family: nothing can be reached there.
bool IsUnspecified(const TInetAddress& address);
// Portable: the order to try a name's addresses in, as RFC 8305 section 4 says: the system's
// order (RFC 6724) kept within each family, the families alternating from the first address's
// family on; duplicates dropped.
std::vector<TInetAddress> InterleaveFamilies(const std::vector<TInetAddress>& addresses);

// Prepares the socket layer once per process (WSAStartup). False when it cannot.
bool SocketsStartup();
// A new non-blocking TCP socket of that family, or InvalidSocket (with `error` set to the
// system's error number).
SocketHandle OpenTcpSocket(TAddressFamily family, int& error);
// Starts a connection to `address` (of the socket's family) on `port`; its outcome arrives as
// a Connect notification (MessageLoop.h). Returns 0 (started), or the system's error number
// when the call fails at once.
int StartConnect(SocketHandle s, const TInetAddress& address, std::uint16_t port);
// Reads what is waiting: the number of bytes (> 0); 0 when the peer has closed; -1 when
// nothing is waiting or on error, with `error` set (0 for nothing waiting).
int Receive(SocketHandle s, char* buffer, int size, int& error);
// Closes the socket: 0, or the system's error number.
int CloseSocket(SocketHandle s);
// The system socket errors the program has a French description for, whatever system
// reported them.
enum class SocketErrorKind {
    Unknown,
    Refused,
    Reset,
    Aborted,
    TimedOut,
    NetworkUnreachable,
    HostUnreachable,
    NetworkDown,
    NotASocket,
    NotConnected,
    AlreadyConnected,
    AddressNotAvailable,
    Interrupted,
    InputOutput,
    NotInitialised,
    WouldBlock,
    InProgress,
};
// Backend: the kind of a system socket error number; Unknown for any other.
SocketErrorKind SocketErrorKindOf(int error);
// "<number>: <description>" for a system socket error, or "No. d'erreur inconnu <number>".
std::string SocketErrorText(int error);
// Blocking name lookup of every IPv4 and IPv6 address of `host` (getaddrinfo, AF_UNSPEC), in
// the system's order (RFC 6724), meant for a worker thread: 0 and at least one address, or the
// resolver's error number (EAI_*; on Windows a WSA error number).
int LookupHost(const std::string& host, std::vector<TInetAddress>& addresses);

} // namespace tk
