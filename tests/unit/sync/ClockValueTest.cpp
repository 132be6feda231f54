#include "sync/ClockValue.h"

#include "platform/fake/Fake.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

using namespace std::chrono;
using tk::MonotonicClock;

// An arbitrary monotonic origin: only differences count.
const MonotonicClock::time_point T0{seconds{5000}};

// The Time protocol's count for `t`: seconds since 1900-01-01, modulo 2^32, from the calendar.
std::uint32_t CountOf(sys_seconds t) {
    return static_cast<std::uint32_t>((t - sys_days{1900y / January / 1}).count());
}

std::string Describe(tk::ClockInstant t) {
    return tk::fake::Describe(tk::SystemTimeAt(t));
}

struct SettingCase {
    const char* name;
    sys_seconds counted;    // what the server's four bytes say
    microseconds connected; // monotonic, from T0
    microseconds arrived;   // monotonic, from T0
    microseconds now;       // monotonic, from T0
    const char* value;      // the whole second the clock is set to
    microseconds wait;      // from `now` to the instant it begins
};

void PrintTo(const SettingCase& c, std::ostream* os) {
    *os << c.name;
}

constexpr sys_days Jan15 = 2024y / January / 15;
constexpr sys_seconds Noon = Jan15 + 12h;

const SettingCase settingCases[] = {
    // The count stands for the middle of its second.
    {"FreshAnswer", Noon, 0ms, 0ms, 0ms, "2024-01-15 12:00:01.000", 500ms},
    {"AnswerThreeSecondsBeforeTheSetting", Noon, 0ms, 0ms, 3000ms, "2024-01-15 12:00:04.000",
     500ms},
    // Half of the 0.8 s from connection to answer had passed when the server read its clock.
    {"RoundTripOfEightTenths", Noon, 0ms, 800ms, 800ms, "2024-01-15 12:00:01.000", 100ms},
    {"RoundTripThenTwoSeconds", Noon, 0ms, 800ms, 2800ms, "2024-01-15 12:00:03.000", 100ms},
    {"EstimateJustBeforeAWholeSecond", Noon, 0ms, 998ms, 998ms, "2024-01-15 12:00:01.000", 1ms},
    {"EstimateOnAWholeSecond", Noon, 0ms, 1000ms, 1000ms, "2024-01-15 12:00:01.000", 0ms},
    {"EstimateJustAfterAWholeSecond", Noon, 0ms, 1002ms, 1002ms, "2024-01-15 12:00:02.000", 999ms},
    {"MicrosecondsCount", Noon, 0us, 2us, 500'000us, "2024-01-15 12:00:01.000", 1us},
    {"AcrossMidnight", Jan15 + 23h + 59min + 59s, 0ms, 0ms, 0ms, "2024-01-16 00:00:00.000", 500ms},
    {"AcrossTheYearsEnd", sys_days{2024y / December / 31} + 23h + 59min + 59s, 0ms, 400ms, 400ms,
     "2025-01-01 00:00:00.000", 300ms},
    {"LastCountBefore2036Rollover", sys_days{2036y / February / 7} + 6h + 28min + 15s, 0ms, 0ms,
     0ms, "2036-02-07 06:28:16.000", 500ms},
    {"FirstCountAfter2036Rollover", sys_days{2036y / February / 7} + 6h + 28min + 16s, 0ms, 0ms,
     0ms, "2036-02-07 06:28:17.000", 500ms},
    {"AfterTheRolloverAnswerThreeSecondsOld", sys_days{2036y / February / 7} + 6h + 28min + 14s,
     0ms, 0ms, 3000ms, "2036-02-07 06:28:18.000", 500ms},
};

class NextWholeSecondTest : public testing::TestWithParam<SettingCase> {};

TEST_P(NextWholeSecondTest, ValueAndInstant) {
    const SettingCase& c = GetParam();
    const TServerReading reading{InstantOfCount(CountOf(c.counted)), 0us, T0 + c.connected,
                                 T0 + c.arrived};
    const TServerClock server = EstimateFrom(reading);
    const TSetting setting = NextWholeSecond(server, T0 + c.now);
    EXPECT_EQ(Describe(setting.Value), c.value);
    EXPECT_EQ(setting.When - (T0 + c.now), c.wait);
    // At that instant the estimate is exactly the value.
    EXPECT_EQ(server.TimeAt(setting.When), setting.Value);
}

INSTANTIATE_TEST_SUITE_P(Table, NextWholeSecondTest, testing::ValuesIn(settingCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct DaytimeDateCase {
    const char* name;
    sys_seconds value;
    ServerInstant serverAtDaytime;
    year_month_day date; // from the Daytime answer
    const char* expected;
};

void PrintTo(const DaytimeDateCase& c, std::ostream* os) {
    *os << c.name;
}

const DaytimeDateCase daytimeDateCases[] = {
    {"SameDay", Noon + 1s, Noon + 500ms, 2024y / January / 15, "2024-01-15 12:00:01.000"},
    // The server read its date just before midnight; the clock is set just after.
    {"MidnightAfterTheDaytimeReading", Jan15 + days{1}, Jan15 + 23h + 59min + 59s + 500ms,
     2024y / January / 15, "2024-01-16 00:00:00.000"},
    // The estimate runs a little ahead of the server: the count's date stands.
    {"EstimatePastMidnightBeforeTheServer", Jan15 + days{1} + 1s, Jan15 + days{1} + 300ms,
     2024y / January / 15, "2024-01-16 00:00:01.000"},
    {"EstimateBeforeMidnightAfterTheServer", Jan15 + 23h + 59min + 59s,
     Jan15 + 23h + 59min + 59s + 800ms, 2024y / January / 16, "2024-01-15 23:59:59.000"},
    // Beyond the estimate's error the Daytime date rules.
    {"DaytimeDateDaysBehind", Noon + 1s, Noon + 500ms, 2024y / January / 10,
     "2024-01-10 12:00:01.000"},
    {"DaytimeDateADayAheadNearMidnight", Jan15 + 23h + 59min + 50s,
     Jan15 + 23h + 59min + 49s + 500ms, 2024y / January / 16, "2024-01-16 23:59:50.000"},
    {"LeapDay", Noon + 1s, Noon + 500ms, 2024y / February / 29, "2024-02-29 12:00:01.000"},
};

class OnDaytimeDateTest : public testing::TestWithParam<DaytimeDateCase> {};

TEST_P(OnDaytimeDateTest, Date) {
    const DaytimeDateCase& c = GetParam();
    const tk::SYSTEMTIME t =
        OnDaytimeDate(c.value, c.serverAtDaytime, static_cast<std::uint16_t>(int{c.date.year()}),
                      static_cast<std::uint16_t>(unsigned{c.date.month()}),
                      static_cast<std::uint16_t>(unsigned{c.date.day()}));
    EXPECT_EQ(tk::fake::Describe(t), c.expected);
    EXPECT_EQ(t.wDayOfWeek, weekday{floor<days>(tk::InstantOf(t))}.c_encoding());
}

INSTANTIATE_TEST_SUITE_P(Table, OnDaytimeDateTest, testing::ValuesIn(daytimeDateCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Two readings of one server, the Time one read at T0: what the run makes of them. Times of the
// Daytime reading are from T0 too; the estimate is the server's time at the Time reading.
struct CombineCase {
    const char* name;
    microseconds timeArrived; // the Time connection is established at T0
    sys_seconds dayTimeNamed;
    microseconds advance;
    microseconds dayTimeConnected, dayTimeArrived;
    TReadingsUse use;
    microseconds estimate; // past Noon, at the Time reading's instant
};

void PrintTo(const CombineCase& c, std::ostream* os) {
    *os << c.name;
}

// The Time count names Noon throughout.
const CombineCase combineCases[] = {
    // Read 4.5 s later the Daytime window lies half a second before the Time one.
    {"WindowsMeetOverHalfASecond", 0ms, Noon + 4s, 0ms, 4500ms, 4500ms, TReadingsUse::Both, 250ms},
    // msADV 50 moves the Daytime window 50 ms back: one edge of the meeting, half of it.
    {"AdvanceMovesTheDaytimeWindow", 0ms, Noon + 4s, 50ms, 4500ms, 4500ms, TReadingsUse::Both,
     225ms},
    {"ThreeSecondsOff", 0ms, Noon + 7s, 0ms, 4500ms, 4500ms, TReadingsUse::Disagree, 500ms},
    // min(500 ms, 1.5 x 0 + 50 ms)
    {"DaytimeOverTheGate", 0ms, Noon + 4s, 0ms, 4500ms, 4551ms, TReadingsUse::TimeAlone, 500ms},
    {"DaytimeAtTheGate", 0ms, Noon + 4s, 0ms, 4475ms, 4525ms, TReadingsUse::Both, 250ms},
    // A 4 s Time trip: its server read its clock anywhere in it, so 2 s more count as agreeing.
    {"WithinASlowTripsAllowance", 4000ms, Noon + 8s, 0ms, 6500ms, 6500ms, TReadingsUse::TimeAlone,
     500ms},
    {"BeyondASlowTripsAllowance", 4000ms, Noon + 9s, 0ms, 6500ms, 6500ms, TReadingsUse::Disagree,
     500ms},
};

class CombineReadingsTest : public testing::TestWithParam<CombineCase> {};

TEST_P(CombineReadingsTest, UseAndEstimate) {
    const CombineCase& c = GetParam();
    const TServerReading time{Noon, 0us, T0, T0 + c.timeArrived};
    const TServerReading dayTime{c.dayTimeNamed, c.advance, T0 + c.dayTimeConnected,
                                 T0 + c.dayTimeArrived};
    const TCombinedEstimate combined = CombineReadings(time, dayTime);
    EXPECT_EQ(combined.Use, c.use);
    EXPECT_EQ(combined.Clock.TimeAt(T0 + c.timeArrived / 2), Noon + c.estimate);
}

INSTANTIATE_TEST_SUITE_P(Table, CombineReadingsTest, testing::ValuesIn(combineCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
