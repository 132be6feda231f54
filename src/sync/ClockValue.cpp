// The run's time model: readings, estimates and clock values near them.
#include "sync/ClockValue.h"

#include "netclients/TimeAnswer.h"

#include <algorithm>

using namespace std::chrono;
using tk::MonotonicClock;
using tk::SYSTEMTIME;

// SecondsSince1900 gives the count's seconds since 1900, and the 1900-to-1970 offset is taken off
// in signed 64 bits, so an instant before 1970 comes out negative rather than wrapping.
sys_seconds InstantOfCount(std::uint32_t count) {
    const auto since1970 = static_cast<std::int64_t>(netclients::SecondsSince1900(count)) -
                           static_cast<std::int64_t>(netclients::SecondsFrom1900To1970);
    return sys_seconds{seconds{since1970}};
}

MonotonicClock::time_point ServerReadAt(MonotonicClock::time_point connected,
                                        MonotonicClock::time_point arrived) {
    // The midpoint is the connection instant plus half the elapsed duration. For example,
    // connected at 100 ms and arrived at 140 ms gives 120 ms.
    return connected + (arrived - connected) / 2;
}

TServerClock EstimateFrom(const TServerReading& reading) {
    // For example, a named 12:00:05 with a 50 ms advance gives 12:00:05.450, timed at the middle
    // of the exchange.
    return {ServerReadAt(reading.Connected, reading.Arrived),
            reading.Named - reading.Advance + MiddleOfSecond};
}

MonotonicClock::duration SlowestUsefulDaytime(MonotonicClock::duration timeRoundTrip) {
    // For example, a 200 ms Time trip gives 350 ms, and a 400 ms trip gives 650 ms, which is
    // capped to 500 ms.
    return std::min<MonotonicClock::duration>(SlowestUsefulDaytimeTrip,
                                              timeRoundTrip * 3 / 2 + milliseconds{50});
}

TCombinedEstimate CombineReadings(const TServerReading& time, const TServerReading& daytime) {
    const TServerClock byTime = EstimateFrom(time);
    // The Daytime reading, carried back to the instant of the Time reading.
    const ServerInstant byDaytime = EstimateFrom(daytime).TimeAt(byTime.At);
    // Each server read its clock somewhere between its connection and its answer, not
    // necessarily half way: a slow answer widens what counts as agreeing by half its trip.
    const auto allowance = ReadingsAgreement + (time.RoundTrip() + daytime.RoundTrip()) / 2;
    // Agreement is tested before speed, so a slow Daytime reading that also disagrees still
    // refuses the answers. For example, trips of 100 and 300 ms allow 2.2 s.
    if (abs(byDaytime - byTime.Time) > allowance)
        return {TReadingsUse::Disagree, byTime};
    // This case keeps byTime unchanged, as the other TimeAlone return below does.
    if (daytime.RoundTrip() > SlowestUsefulDaytime(time.RoundTrip()))
        return {TReadingsUse::TimeAlone, byTime};
    // Each window is its estimate's second, centred on it.
    const ServerInstant start = std::max(byTime.Time, byDaytime) - MiddleOfSecond;
    // For example, byTime 10.5 s and byDaytime 10.8 s give start 10.3 s and end 11.0 s. The
    // intersection is empty once the estimates are a whole second or more apart, which the
    // two-second allowance still lets through.
    const ServerInstant end = std::min(byTime.Time, byDaytime) + MiddleOfSecond;
    if (start >= end)
        return {TReadingsUse::TimeAlone, byTime};
    // The combined clock keeps the Time reading's monotonic instant, since byDaytime was already
    // carried to it.
    return {TReadingsUse::Both, {byTime.At, start + (end - start) / 2}};
}

SYSTEMTIME NearestWithTimeOfDay(const SYSTEMTIME& before, std::uint16_t hour, std::uint16_t minute,
                                std::uint16_t second) {
    const auto reading = tk::InstantOf(before);
    const auto timeOfDay = hours{hour} + minutes{minute} + seconds{second};
    // For example, a reading at 23:50 on day D with 00:10 asked gives D 00:10, which is 23 h 40
    // min away. The loop then picks D+1 00:10, only 20 min away. The strict comparison keeps the
    // same day on a tie.
    auto best = floor<days>(reading) + timeOfDay;
    for (const auto candidate : {best - days{1}, best + days{1}}) {
        if (abs(candidate - reading) < abs(best - reading))
            best = candidate;
    }
    return tk::SystemTimeAt(best);
}

std::uint16_t DayOfWeek(std::uint16_t y, std::uint16_t m, std::uint16_t d) {
    // c_encoding numbers Sunday 0 through Saturday 6.
    return static_cast<std::uint16_t>(weekday{sys_days{year{y} / month{m} / day{d}}}.c_encoding());
}

TSetting NextWholeSecond(const TServerClock& server, MonotonicClock::time_point now) {
    const ServerInstant estimate = server.TimeAt(now);
    // For example, an estimate of 12:00:05.300 gives the value 12:00:06, due 700 ms after now. An
    // estimate that is already whole gives now itself.
    const auto value = ceil<seconds>(estimate);
    return {tk::ClockInstant{value}, now + (value - estimate)};
}

SYSTEMTIME OnDaytimeDate(tk::ClockInstant value, ServerInstant serverAtDaytime, std::uint16_t y,
                         std::uint16_t m, std::uint16_t d) {
    const sys_days date{year{y} / month{m} / day{d}};
    days shift{0};
    // For example, with date D, a serverAtDaytime of D-1 23:59:59 falls inside the slack and
    // nothing moves. A serverAtDaytime of D-2 12:00 moves the value forward two days.
    if (serverAtDaytime < date - DateSlack || serverAtDaytime >= date + days{1} + DateSlack)
        shift = date - floor<days>(serverAtDaytime);
    return tk::SystemTimeAt(value + shift);
}
