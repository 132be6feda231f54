// The run's time model: readings of the server's clock, the estimate made from them, and the
// clock value a run asks for with the instant to ask for it.
//
// Units and signs: instants of the server's clock are UTC (ServerInstant, microseconds);
// instants of the run are on the monotonic clock; every duration is a std::chrono duration,
// positive when the later minus the earlier.
#pragma once

#include "platform/MonotonicClock.h"
#include "platform/SystemTime.h"

#include <chrono>
#include <cstdint>

// A UTC instant to the microsecond.
using ServerInstant = std::chrono::sys_time<std::chrono::microseconds>;

// A server that names a whole second is somewhere inside it: its middle is the best guess.
inline constexpr std::chrono::milliseconds MiddleOfSecond{500};
// How far the two readings of one server may disagree before its answers are refused.
inline constexpr std::chrono::seconds ReadingsAgreement{2};

// The instant a Time count (RFC 868, seconds since 1900) names, the 2036 wrap allowed for.
std::chrono::sys_seconds InstantOfCount(std::uint32_t count);

// One reading of the server's clock: the whole second it named, how far ahead of its clock it
// named it (NIST's msADV; 0 for a Time count), and on the monotonic clock when the connection
// was established and when the answer arrived.
struct TServerReading {
    std::chrono::sys_seconds Named{};
    std::chrono::microseconds Advance{0};
    tk::MonotonicClock::time_point Connected{};
    tk::MonotonicClock::time_point Arrived{};

    // The answer's round trip, connection established to answer.
    tk::MonotonicClock::duration RoundTrip() const { return Arrived - Connected; }
};

// When the server read its clock for an answer: half way from the connection being established
// to the answer arriving.
tk::MonotonicClock::time_point ServerReadAt(tk::MonotonicClock::time_point connected,
                                            tk::MonotonicClock::time_point arrived);

// The server's clock as a run knows it: its time at one monotonic instant, running at the
// monotonic clock's pace from there.
struct TServerClock {
    tk::MonotonicClock::time_point At{};
    ServerInstant Time{};

    ServerInstant TimeAt(tk::MonotonicClock::time_point at) const { return Time + (at - At); }
};

// What one reading alone says: the middle of the second it named (less its advance), at the
// instant the server read its clock.
TServerClock EstimateFrom(const TServerReading& reading);

// How a run uses a Time reading and a second, Daytime reading of the same server.
enum class TReadingsUse {
    Both,      // the centre of the two one-second windows' intersection
    TimeAlone, // the Daytime reading is too slow, or its window misses the Time one's
    Disagree,  // the two are more than ReadingsAgreement apart: the answers are refused
};
struct TCombinedEstimate {
    TReadingsUse Use = TReadingsUse::TimeAlone;
    TServerClock Clock;
};
// A Daytime answer slower than this adds nothing to a Time reading, however slow that was.
inline constexpr std::chrono::milliseconds SlowestUsefulDaytimeTrip{500};
// The Daytime round trip above which its reading adds nothing: min(SlowestUsefulDaytimeTrip,
// 1.5 x the Time round trip + 50 ms).
tk::MonotonicClock::duration SlowestUsefulDaytime(tk::MonotonicClock::duration timeRoundTrip);
// Each reading puts the server's time, when it read its clock, inside a one-second window; the
// estimate is the centre of where the two windows meet. The two estimates are first compared,
// once the monotonic time between the readings is counted: more than ReadingsAgreement apart,
// plus half of each round trip (the server read its clock somewhere within it), they disagree.
TCombinedEstimate CombineReadings(const TServerReading& time, const TServerReading& daytime);

// `before` with its time of day replaced, on whichever of its day, the day before or the day
// after puts the result nearest to `before` (so they lie within 12 hours; the same day on a
// tie). Milliseconds 0; the day of week follows the date.
tk::SYSTEMTIME NearestWithTimeOfDay(const tk::SYSTEMTIME& before, std::uint16_t hour,
                                    std::uint16_t minute, std::uint16_t second);

// The day of week (0 = Sunday) of a date that exists.
std::uint16_t DayOfWeek(std::uint16_t year, std::uint16_t month, std::uint16_t day);

// The clock is set to a whole second (milliseconds 0) at the instant it begins: the next whole
// second of the server's time from `now` (`now` itself when the estimate is whole), and the
// monotonic instant when it begins (at most a second after `now`).
struct TSetting {
    tk::ClockInstant Value;
    tk::MonotonicClock::time_point When;
};
TSetting NextWholeSecond(const TServerClock& server, tk::MonotonicClock::time_point now);

// `value` on the date of a Daytime answer: moved by whole days so that the server's time when
// its Daytime answer was read, `serverAtDaytime`, falls on year-month-day. Within DateSlack of
// that day no move is made: near midnight the count's own date and the Daytime date may differ
// by the estimate's error only. The date must exist.
inline constexpr std::chrono::seconds DateSlack{2};
tk::SYSTEMTIME OnDaytimeDate(tk::ClockInstant value, ServerInstant serverAtDaytime,
                             std::uint16_t year, std::uint16_t month, std::uint16_t day);
