// A clock that only runs forward, at the pace of real time, whatever is done to the system
// clock: what round trips and waits are measured with. Its readings mean nothing on their own,
// only their differences.
#pragma once

#include <chrono>
#include <cstdint>

namespace tk {

struct MonotonicClock {
    using duration = std::chrono::microseconds;
    using rep = duration::rep;
    using period = duration::period;
    using time_point = std::chrono::time_point<MonotonicClock>;
    static constexpr bool is_steady = true;

    // backend: QueryPerformanceCounter on Windows, CLOCK_MONOTONIC on Linux, the tests' own
    // clock in the fake backend.
    static time_point now();
};

// Processes messages, asleep between them (one-shot timers of the loop), until the clock
// reaches `deadline`; returns at once when it already has. The window keeps being drawn and
// used meanwhile. Exception "Aucun timer" when the system refuses a timer.
void ProcessMessagesUntilTime(MonotonicClock::time_point deadline);

} // namespace tk
