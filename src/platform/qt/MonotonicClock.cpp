// The monotonic clock on Linux: CLOCK_MONOTONIC, which setting the real-time clock leaves alone.
#include "platform/MonotonicClock.h"

#include <time.h>

namespace tk {

MonotonicClock::time_point MonotonicClock::now() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return time_point{std::chrono::seconds{now.tv_sec} +
                      std::chrono::duration_cast<duration>(std::chrono::nanoseconds{now.tv_nsec})};
}

} // namespace tk
