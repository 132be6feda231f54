// The monotonic clock on Windows: the performance counter.
#include "platform/MonotonicClock.h"

#include <windows.h>

namespace tk {

MonotonicClock::time_point MonotonicClock::now() {
    static const std::int64_t frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f); // never fails from Windows XP on
        return static_cast<std::int64_t>(f.QuadPart);
    }();
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    const auto ticks = static_cast<std::int64_t>(counter.QuadPart);
    // Whole seconds and the rest apart: ticks * 1,000,000 would overflow after a few weeks.
    const std::int64_t us =
        ticks / frequency * 1'000'000 + ticks % frequency * 1'000'000 / frequency;
    return time_point{duration{us}};
}

} // namespace tk
