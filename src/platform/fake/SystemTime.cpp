// The fake clock: reads what the test set, records every setting, refuses on request.
#include "platform/SystemTime.h"
#include "platform/fake/Fake.h"

#include <chrono>

namespace tk {

void GetSystemTime(SYSTEMTIME& utc) {
    utc = fake::TheClock().now;
}

// Every call, refused or not, is appended to set, readAt and setAt and journaled. A refused call
// returns the scripted refusal and leaves now unchanged; an accepted one makes the next
// GetSystemTime return utc.
TClockSetting SetSystemTime(const SYSTEMTIME& utc, const SYSTEMTIME& readAt) {
    auto& clock = fake::TheClock();
    clock.set.push_back(utc);
    clock.readAt.push_back(readAt);
    clock.setAt.push_back(MonotonicClock::now());
    fake::Journal().push_back("SetSystemTime " + fake::Describe(utc) +
                              (clock.refuse ? " refused" : ""));
    if (clock.refuse)
        return clock.refusal;
    clock.now = utc;
    return TClockSetting::Accepted;
}

void NotifyTaskbarTimeChange() {
    ++fake::TheClock().taskbarNotices;
    fake::Journal().push_back("taskbar notified");
}

// Local time is UTC plus localOffsetMinutes. For example, 60 adds an hour and -90 takes away an
// hour and a half.
void UtcToLocalSystemTime(const SYSTEMTIME& utc, SYSTEMTIME& local) {
    local =
        SystemTimeAt(InstantOf(utc) + std::chrono::minutes{fake::TheClock().localOffsetMinutes});
}

} // namespace tk
