// The Time protocol's epoch against the Unix one, for tests that write or check a server's
// count from a calendar date (the client itself never needs it).
#pragma once

#include <cstdint>

// Seconds from 1900-01-01 to 1970-01-01 (UTC).
inline constexpr std::uint64_t SecondsFrom1900To1970 = 2208988800ULL;
