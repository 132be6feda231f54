// Waiting in the message loop for an instant of the monotonic clock.
#include "platform/MonotonicClock.h"

#include "platform/Forms.h"
#include "platform/MessageLoop.h"
#include "platform/SysUtils.h"

#include <algorithm>
#include <limits>

namespace tk {

void ProcessMessagesUntilTime(MonotonicClock::time_point deadline) {
    using std::chrono::milliseconds;
    for (;;) {
        const auto left = deadline - MonotonicClock::now();
        if (left <= MonotonicClock::duration::zero())
            return;
        const auto ms = std::chrono::ceil<milliseconds>(left).count();
        bool elapsed = false;
        const TimerId timer = StartTimer(
            static_cast<unsigned>(std::min<long long>(ms, std::numeric_limits<unsigned>::max())),
            [&elapsed] { elapsed = true; });
        if (timer == 0)
            throw Exception(NoTimerText, NoTimerKind);
        try {
            while (!elapsed) {
                Application->ProcessMessages();
                if (!elapsed)
                    Application->WaitMessage();
            }
        } catch (...) {
            StopTimer(timer);
            throw;
        }
        // A timer may fire a little early on some systems: the loop looks at the clock again.
    }
}

} // namespace tk
