// The system clock on Linux: the kernel's real-time clock, read and set in UTC; set directly
// by a process that holds the right, through the system's time service otherwise.
#include "platform/SystemTime.h"

#include "platform/qt/TimeService.h"

#include <linux/capability.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <chrono>

namespace tk {

using namespace std::chrono;

void GetSystemTime(SYSTEMTIME& utc) {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const auto instant = ClockInstant{seconds{now.tv_sec} + milliseconds{now.tv_nsec / 1'000'000}};
    utc = SystemTimeAt(instant);
}

namespace {

// CAP_SYS_TIME in the effective set: started by root (sudo), or in the tests' sandbox. The
// C library has no wrapper for capget.
bool MaySetTheClock() {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3]{};
    if (::syscall(SYS_capget, &header, data) != 0)
        return false;
    return (data[CAP_SYS_TIME / 32].effective & (1u << (CAP_SYS_TIME % 32))) != 0;
}

} // namespace

// The only place where pendulix changes the computer's real clock. Directly (clock_settime)
// when the process holds the right: the kernel still refuses it (EPERM) without CAP_SYS_TIME in
// the first user namespace, as in the tests' sandbox. Otherwise systemd-timedated moves the
// clock by the run's correction, once an administrator has agreed.
TClockSetting SetSystemTime(const SYSTEMTIME& utc, const SYSTEMTIME& readAt) {
    if (!MaySetTheClock())
        return qt::AskTimeService(duration_cast<microseconds>(InstantOf(utc) - InstantOf(readAt)));
    const auto sinceEpoch = InstantOf(utc).time_since_epoch();
    const auto whole = floor<seconds>(sinceEpoch);
    timespec value{};
    value.tv_sec = static_cast<time_t>(whole.count());
    value.tv_nsec = static_cast<long>(duration_cast<nanoseconds>(sinceEpoch - whole).count());
    return ::clock_settime(CLOCK_REALTIME, &value) == 0 ? TClockSetting::Accepted
                                                        : TClockSetting::Refused;
}

// Desktop clocks follow the kernel's clock: nobody needs telling.
void NotifyTaskbarTimeChange() {}

void UtcToLocalSystemTime(const SYSTEMTIME& utc, SYSTEMTIME& local) {
    const auto sinceEpoch = InstantOf(utc).time_since_epoch();
    const auto whole = floor<seconds>(sinceEpoch);
    const time_t when = static_cast<time_t>(whole.count());
    tm fields{};
    if (::localtime_r(&when, &fields) == nullptr) {
        local = utc;
        return;
    }
    local = {static_cast<std::uint16_t>(fields.tm_year + 1900),
             static_cast<std::uint16_t>(fields.tm_mon + 1),
             static_cast<std::uint16_t>(fields.tm_wday),
             static_cast<std::uint16_t>(fields.tm_mday),
             static_cast<std::uint16_t>(fields.tm_hour),
             static_cast<std::uint16_t>(fields.tm_min),
             static_cast<std::uint16_t>(fields.tm_sec),
             static_cast<std::uint16_t>((sinceEpoch - whole).count())};
}

} // namespace tk
