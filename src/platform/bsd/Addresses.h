// Addresses between the system's socket structures and ours, written once for Winsock and BSD
// sockets (both offer getaddrinfo and the same sockaddr layouts). Each backend's LookupHost and
// StartConnect (Sockets.h) use it; the fake one only for what it does not script.
#pragma once

#include "platform/Sockets.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct sockaddr;

namespace tk {

// getaddrinfo(AF_UNSPEC, SOCK_STREAM): 0 and every IPv4 and IPv6 address in the system's
// order, or the resolver's error number (EAI_NONAME when it gave none of these families).
int SystemLookupHost(const std::string& host, std::vector<TInetAddress>& addresses);

// Writes `address` and `port` (host order) as a sockaddr_in or sockaddr_in6 into `storage`, of
// at least SockAddrRoom bytes; returns its length, or 0 for an address of no family.
inline constexpr std::size_t SockAddrRoom = 128;
int ToSockAddr(const TInetAddress& address, std::uint16_t port, sockaddr* storage);
// The system's number for the family (AF_INET, AF_INET6), or -1.
int SystemFamily(TAddressFamily family);

} // namespace tk
