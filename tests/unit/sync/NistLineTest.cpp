/*
 * Checks ReadNistLine against NIST Daytime replies and other replies. It checks which replies are
 * taken as a NIST line and the health digit and msADV advance read from them. Through AgreedDay
 * and NamedSecond, it checks the second a line names when its MJD matches its two-digit-year date.
 * Describe prints that second, so a mismatch reads as a date.
 */
#include "sync/NistLine.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>

namespace {

using namespace std::chrono;

// Health, advance and named are checked only when nist is true; named stays null when the MJD and
// date disagree or the date does not exist.
struct LineCase {
    const char* name;
    std::string reply;
    bool nist;                   // read as NIST's line
    int health = 0;              // when nist
    microseconds advance{0};     // when nist
    const char* named = nullptr; // the second it names, when its MJD agrees with its date
};

void PrintTo(const LineCase& c, std::ostream* os) {
    *os << c.name;
}

// The MJD has five or six digits, and the mark must be UTC(NIST) followed by * or # and nothing
// more. Line breaks may surround a single line. msADV may be missing and counts as 0 unless 0 ≤
// msADV < 1000. The only second 60 taken is 23:59:60, naming the next midnight. The century
// follows the MJD: MJD 100000 with 32-09-01 is 2132.
const LineCase lineCases[] = {
    {"AsNistSendsIt", "\n60324 24-01-15 12:34:56 00 0 0  50.0 UTC(NIST) * \n", true, 0, 50ms,
     "2024-01-15 12:34:56"},
    {"OneSpaceEach", "60324 24-01-15 12:34:56 00 0 0 50.0 UTC(NIST) *", true, 0, 50ms,
     "2024-01-15 12:34:56"},
    {"HashMark", "60324 24-01-15 12:34:56 50 1 0 0.0 UTC(NIST) #\r\n", true, 0, 0ms,
     "2024-01-15 12:34:56"},
    {"FractionOfAMillisecond", "60324 24-01-15 12:34:56 00 0 0 12.345 UTC(NIST) *", true, 0,
     12345us, "2024-01-15 12:34:56"},
    {"NoMsAdv", "60324 24-01-15 12:34:56 00 0 0 UTC(NIST) *", true, 0, 0ms, "2024-01-15 12:34:56"},
    {"MsAdvOfAThousandIsZero", "60324 24-01-15 12:34:56 00 0 0 1000.0 UTC(NIST) *", true, 0, 0ms,
     "2024-01-15 12:34:56"},
    {"NineDigitMsAdvIsZero", "60324 24-01-15 12:34:56 00 0 0 999999999.9 UTC(NIST) *", true, 0, 0ms,
     "2024-01-15 12:34:56"},
    {"NegativeMsAdvIsZero", "60324 24-01-15 12:34:56 00 0 0 -5.0 UTC(NIST) *", true, 0, 0ms,
     "2024-01-15 12:34:56"},
    {"Unhealthy", "60324 24-01-15 12:34:56 00 0 2 0.0 UTC(NIST) *", true, 2, 0ms,
     "2024-01-15 12:34:56"},
    {"LeapSecondIsTheNextMidnight", "57753 16-12-31 23:59:60 00 1 0 0.0 UTC(NIST) *", true, 0, 0ms,
     "2017-01-01 00:00:00"},
    {"MjdADayAfterTheDate", "60325 24-01-15 12:34:56 00 0 0 0.0 UTC(NIST) *", true},
    {"DateThatDoesNotExist", "60324 24-02-30 12:34:56 00 0 0 0.0 UTC(NIST) *", true},
    {"SixDigitMjd", "100000 32-09-01 00:00:00 00 0 0 0.0 UTC(NIST) *", true, 0, 0ms,
     "2132-09-01 00:00:00"},
    {"Inetd", "24-01-15 12:34:56\r\n", false},
    {"AnotherMark", "60324 24-01-15 12:34:56 00 0 0 50.0 UTC(USNO) *", false},
    {"NoOnTimeMarker", "60324 24-01-15 12:34:56 00 0 0 50.0 UTC(NIST)", false},
    {"TextAfterTheMarker", "60324 24-01-15 12:34:56 00 0 0 50.0 UTC(NIST) * x", false},
    {"FourDigitMjd", "6032 24-01-15 12:34:56 00 0 0 50.0 UTC(NIST) *", false},
    {"OneDigitMonth", "60324 24-1-15 12:34:56 00 0 0 50.0 UTC(NIST) *", false},
    {"TwoDigitHealth", "60324 24-01-15 12:34:56 00 0 10 50.0 UTC(NIST) *", false},
    {"Hour24", "60324 24-01-15 24:00:00 00 0 0 50.0 UTC(NIST) *", false},
    {"SecondSixtyBeforeTheDaysEnd", "60324 24-01-15 12:00:60 00 0 0 50.0 UTC(NIST) *", false},
    {"MsAdvWithoutDigitsAfterThePoint", "60324 24-01-15 12:34:56 00 0 0 50. UTC(NIST) *", false},
    {"TwoLines",
     "60324 24-01-15 12:34:56 00 0 0 0.0 UTC(NIST) *\n60324 24-01-15 12:34:57 00 0 "
     "0 0.0 UTC(NIST) *",
     false},
    {"Empty", "", false},
};

// Formats a second as "YYYY-MM-DD hh:mm:ss" by splitting it at its day's midnight.
std::string Describe(sys_seconds t) {
    const year_month_day ymd{floor<days>(t)};
    const hh_mm_ss<seconds> tod{t - floor<days>(t)};
    char text[64];
    // The hh_mm_ss counts are cast to long to match %ld.
    std::snprintf(text, sizeof text, "%04d-%02u-%02u %02ld:%02ld:%02ld", int{ymd.year()},
                  unsigned{ymd.month()}, unsigned{ymd.day()},
                  static_cast<long>(tod.hours().count()), static_cast<long>(tod.minutes().count()),
                  static_cast<long>(tod.seconds().count()));
    return text;
}

class NistLineTable : public testing::TestWithParam<LineCase> {};

TEST_P(NistLineTable, ShapeAndFields) {
    const LineCase& c = GetParam();
    const auto line = ReadNistLine(c.reply);
    // Stops the case when the shape verdict is wrong, so the fields of a missing line are never
    // read.
    ASSERT_EQ(line.has_value(), c.nist);
    if (!line)
        return;
    EXPECT_EQ(line->Health, c.health);
    EXPECT_EQ(line->Advance, c.advance);
    // NamedSecond is asked only for a day AgreedDay has accepted.
    const auto day = AgreedDay(*line);
    ASSERT_EQ(day.has_value(), c.named != nullptr);
    if (day) {
        EXPECT_EQ(Describe(NamedSecond(*line, *day)), c.named);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, NistLineTable, testing::ValuesIn(lineCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
