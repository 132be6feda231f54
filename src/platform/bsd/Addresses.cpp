// Socket addresses and getaddrinfo for every backend with BSD-style sockets. "SocketApi.h" is the
// backend's own (posix/ or win32/), found on that backend's include path: the call is the same on
// both.
#include "platform/bsd/Addresses.h"

#include "SocketApi.h"

#include <algorithm>
#include <cstring>

namespace tk {

// Asks the resolver with no port and only for stream sockets, so it does not list each address
// once per socket type. On failure its code goes back as is and `addresses` is left untouched.
int SystemLookupHost(const std::string& host, std::vector<TInetAddress>& addresses) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* answer = nullptr;
    const int rc = ::getaddrinfo(host.c_str(), nullptr, &hints, &answer);
    if (rc != 0)
        return rc;
    std::vector<TInetAddress> found;
    for (const addrinfo* a = answer; a != nullptr; a = a->ai_next) {
        if (a->ai_addr == nullptr)
            continue;
        TInetAddress address;
        // Checking the length before the cast keeps the copy inside the entry. Entries that are
        // too short, or of any other family, are skipped.
        if (a->ai_family == AF_INET && a->ai_addrlen >= sizeof(sockaddr_in)) {
            address.Family = TAddressFamily::IPv4;
            const auto* in = reinterpret_cast<const sockaddr_in*>(a->ai_addr);
            std::memcpy(address.Bytes.data(), &in->sin_addr, 4);
        } else if (a->ai_family == AF_INET6 && a->ai_addrlen >= sizeof(sockaddr_in6)) {
            address.Family = TAddressFamily::IPv6;
            const auto* in6 = reinterpret_cast<const sockaddr_in6*>(a->ai_addr);
            std::memcpy(address.Bytes.data(), &in6->sin6_addr, 16);
        } else {
            continue;
        }
        if (std::find(found.begin(), found.end(), address) == found.end())
            found.push_back(address);
    }
    ::freeaddrinfo(answer);
    // Reached when the resolver answered but gave no IPv4 or IPv6 entry; `addresses` is again left
    // as it was.
    if (found.empty())
        return EAI_NONAME;
    addresses = std::move(found);
    return 0;
}

// Each structure is built on the stack and then copied bytewise, so `storage` needs no particular
// alignment. The returned length is what a connect call takes.
int ToSockAddr(const TInetAddress& address, std::uint16_t port, sockaddr* storage) {
    static_assert(sizeof(sockaddr_storage) <= SockAddrRoom);
    if (address.Family == TAddressFamily::IPv4) {
        sockaddr_in in{};
        in.sin_family = AF_INET;
        // The port arrives in host order and is swapped here. The address bytes are already in
        // network order and are copied unchanged.
        in.sin_port = htons(port);
        std::memcpy(&in.sin_addr, address.Bytes.data(), 4);
        std::memcpy(storage, &in, sizeof in);
        return static_cast<int>(sizeof in);
    }
    if (address.Family == TAddressFamily::IPv6) {
        sockaddr_in6 in6{};
        in6.sin6_family = AF_INET6;
        in6.sin6_port = htons(port);
        std::memcpy(&in6.sin6_addr, address.Bytes.data(), 16);
        std::memcpy(storage, &in6, sizeof in6);
        return static_cast<int>(sizeof in6);
    }
    // An address of no family writes nothing and yields length 0.
    return 0;
}

int SystemFamily(TAddressFamily family) {
    switch (family) {
    case TAddressFamily::IPv4:
        return AF_INET;
    case TAddressFamily::IPv6:
        return AF_INET6;
    case TAddressFamily::None:
        break;
    }
    return -1;
}

} // namespace tk
