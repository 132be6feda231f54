// The dial-up services on Linux: NetworkManager where it runs (connected = global
// connectivity; an unattended dial brings up the profile it would auto-connect; hanging up
// closes a dial-up-like or metered primary connection). Without it: connected = a default
// route, no dialling (the run then ends silently, as when dialling fails on Windows), and
// nothing to hang up.
#include "platform/DialUp.h"
#include "platform/qt/DefaultRoute.h"
#include "platform/qt/NetworkManager.h"

#include <fstream>
#include <optional>
#include <sstream>
#include <string>

namespace tk {

namespace {

std::string ReadTable(const char* path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

inline constexpr std::uint32_t kConnectionLan = 0x02;     // INTERNET_CONNECTION_LAN
inline constexpr std::uint32_t kConnectionOffline = 0x20; // INTERNET_CONNECTION_OFFLINE

// How long an unattended dial may take to bring Internet access, as a modem may need.
inline constexpr int kActivationBoundMs = 60000;

bool InternetGetConnectedState(std::uint32_t& flags, std::uint32_t /*reserved*/) {
    const std::optional<bool> managed = qt::NetworkManagerConnected();
    const bool connected = managed ? *managed
                                   : qt::HasDefaultRoute(ReadTable("/proc/net/route"),
                                                         ReadTable("/proc/net/ipv6_route"));
    flags = connected ? kConnectionLan : kConnectionOffline;
    return connected;
}

bool InternetAutodial(std::uint32_t flags, std::uintptr_t /*parentWindow*/) {
    // There is no dialling window to offer: only an unattended dial has something to do.
    if ((flags & INTERNET_AUTODIAL_FORCE_UNATTENDED) == 0)
        return false;
    return qt::NetworkManagerActivate(kActivationBoundMs);
}

bool InternetCanHangUp() {
    return qt::NetworkManagerCanClose();
}

bool InternetAutodialHangup(std::uint32_t /*reserved*/) {
    // As WinInet's: nothing to close is no failure.
    return qt::NetworkManagerClose().value_or(true);
}

} // namespace tk
