// Clock values near a reading.
#include "sync/ClockValue.h"

#include "netclients/TimeAnswer.h"

using namespace std::chrono;
using tk::SYSTEMTIME;

SYSTEMTIME NearestWithTimeOfDay(const SYSTEMTIME& before, std::uint16_t hour, std::uint16_t minute,
                                std::uint16_t second) {
    const auto reading = tk::InstantOf(before);
    const auto timeOfDay = hours{hour} + minutes{minute} + seconds{second};
    auto best = floor<days>(reading) + timeOfDay;
    for (const auto candidate : {best - days{1}, best + days{1}}) {
        if (abs(candidate - reading) < abs(best - reading))
            best = candidate;
    }
    return tk::SystemTimeAt(best);
}

std::uint16_t DayOfWeek(std::uint16_t y, std::uint16_t m, std::uint16_t d) {
    return static_cast<std::uint16_t>(weekday{sys_days{year{y} / month{m} / day{d}}}.c_encoding());
}

ServerInstant ServerTimeAt(const TServerReading& reading, tk::MonotonicClock::time_point at) {
    const auto since1970 = static_cast<std::int64_t>(netclients::SecondsSince1900(reading.Count) -
                                                     netclients::SecondsFrom1900To1970);
    const sys_seconds counted{seconds{since1970}};
    return counted + milliseconds{500} + (reading.Arrived - reading.Connected) / 2 +
           (at - reading.Arrived);
}

TSetting NextWholeSecond(const TServerReading& reading, tk::MonotonicClock::time_point now) {
    const ServerInstant estimate = ServerTimeAt(reading, now);
    const auto value = ceil<seconds>(estimate);
    return {tk::ClockInstant{value}, now + (value - estimate)};
}

SYSTEMTIME OnDaytimeDate(tk::ClockInstant value, ServerInstant serverAtDaytime, std::uint16_t y,
                         std::uint16_t m, std::uint16_t d) {
    const sys_days date{year{y} / month{m} / day{d}};
    days shift{0};
    if (serverAtDaytime < date - DateSlack || serverAtDaytime >= date + days{1} + DateSlack)
        shift = date - floor<days>(serverAtDaytime);
    return tk::SystemTimeAt(value + shift);
}
