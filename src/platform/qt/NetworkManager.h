// NetworkManager, over the D-Bus system bus, as Linux's connection service: whether the machine
// is online, which connection a person may want closed, closing it, bringing one up.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tk::qt {

// NMState: connected with Internet access.
inline constexpr std::uint32_t NM_STATE_CONNECTED_GLOBAL = 70;
// NMMetered values that count as metered.
inline constexpr std::uint32_t NM_METERED_YES = 1;
inline constexpr std::uint32_t NM_METERED_GUESS_YES = 3;

// A connection a person may want closed after the run: a dial-up-like link (mobile broadband,
// PPPoE, a telephone over Bluetooth) or one NetworkManager counts as metered.
bool WorthClosing(const std::string& connectionType, std::uint32_t metered);

// A saved connection profile, as far as choosing one to bring up goes.
struct TProfile {
    std::string path;
    bool autoconnect = true; // NetworkManager's default when the profile does not say
    std::int32_t priority = 0;
    std::uint64_t timestamp = 0; // last activation, seconds since 1970; 0 = never
};
// The profile NetworkManager would bring up by itself: auto-connecting, highest priority,
// then the most recently used. Empty when no profile auto-connects.
std::string ProfileToActivate(const std::vector<TProfile>& profiles);

// Each call to NetworkManager, or to the bus about it, is bounded by this; a local service
// answers at once, so it only bounds a stuck one. The calls are waited on in the toolkit's
// message loop (the window stays drawn).
inline constexpr int kNetworkManagerCallBoundMs = 5000;

// The answers below come from NetworkManager when it runs on the system bus; nullopt (or
// false) when it does not, so the caller keeps its own rules.

// True when NetworkManager's State is NM_STATE_CONNECTED_GLOBAL.
std::optional<bool> NetworkManagerConnected();
// True when the primary connection is WorthClosing.
bool NetworkManagerCanClose();
// Deactivates the primary connection when it is WorthClosing, reading it once: true when that
// was done, false when NetworkManager refused, nullopt when there was nothing to close.
std::optional<bool> NetworkManagerClose();
// Activates ProfileToActivate and waits, at most `boundMs` milliseconds in the message loop
// (beyond the calls' own bounds), for global connectivity: true when reached. Without a timer
// for the bound, it does not wait (and leaves a diagnostics line).
bool NetworkManagerActivate(int boundMs);

} // namespace tk::qt
