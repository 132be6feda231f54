// The fake monotonic clock: the machine's steady clock, or the tests' own when they drive it.
#include "platform/MonotonicClock.h"
#include "platform/fake/Fake.h"

namespace tk {

MonotonicClock::time_point MonotonicClock::now() {
    const auto& monotonic = fake::TheMonotonicClock();
    if (monotonic.driven)
        return monotonic.now;
    return time_point{
        std::chrono::duration_cast<duration>(std::chrono::steady_clock::now().time_since_epoch())};
}

} // namespace tk
