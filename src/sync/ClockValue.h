// Building the clock value a run asks for, from the clock reading and the server's answers, and
// the instant to ask for it.
#pragma once

#include "platform/MonotonicClock.h"
#include "platform/SystemTime.h"

#include <chrono>
#include <cstdint>

// `before` with its time of day replaced, on whichever of its day, the day before or the day
// after puts the result nearest to `before` (so they lie within 12 hours; the same day on a
// tie). Milliseconds 0; the day of week follows the date.
tk::SYSTEMTIME NearestWithTimeOfDay(const tk::SYSTEMTIME& before, std::uint16_t hour,
                                    std::uint16_t minute, std::uint16_t second);

// The day of week (0 = Sunday) of a date that exists.
std::uint16_t DayOfWeek(std::uint16_t year, std::uint16_t month, std::uint16_t day);

// What the Time query saw: the server's count (seconds since 1900, RFC 868) and, on the
// monotonic clock, when the connection was established and when the answer arrived.
struct TServerReading {
    std::uint32_t Count = 0;
    tk::MonotonicClock::time_point Connected{};
    tk::MonotonicClock::time_point Arrived{};
};

// A UTC instant to the microsecond.
using ServerInstant = std::chrono::sys_time<std::chrono::microseconds>;

// The server's UTC time at the monotonic instant `at`, as well as a whole-second count tells
// it: the count (after the 2036 wrap when below 2^31) stands for the middle of its second; the
// server read its clock when it accepted, half a round trip (Connected to Arrived) before its
// answer arrived; and `at` - Arrived has passed since.
ServerInstant ServerTimeAt(const TServerReading& reading, tk::MonotonicClock::time_point at);

// The clock is set to a whole second (milliseconds 0) at the instant it begins: the next whole
// second of the server's time from `now` (`now` itself when the estimate is whole), and the
// monotonic instant when it begins (at most a second after `now`).
struct TSetting {
    tk::ClockInstant Value;
    tk::MonotonicClock::time_point When;
};
TSetting NextWholeSecond(const TServerReading& reading, tk::MonotonicClock::time_point now);

// `value` on the date of a Daytime answer: moved by whole days so that the server's time when
// its Daytime answer was read, `serverAtDaytime`, falls on year-month-day. Within DateSlack of
// that day no move is made: near midnight the count's own date and the Daytime date may differ
// by the estimate's error only. The date must exist.
inline constexpr std::chrono::seconds DateSlack{2};
tk::SYSTEMTIME OnDaytimeDate(tk::ClockInstant value, ServerInstant serverAtDaytime,
                             std::uint16_t year, std::uint16_t month, std::uint16_t day);
