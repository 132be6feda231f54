// The Time protocol's four bytes: decoding, the time of day in both kinds of long time format,
// the raw count, and the 2036 wrap.
#include "netclients/TimeAnswer.h"
#include "netclients/Query.h"
#include "platform/DateTime.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace {

using namespace std::chrono;
using namespace netclients;

// The count a server sends for a UTC instant: seconds since 1900, modulo 2^32, from the
// calendar (the program's constants are what is under test).
std::uint32_t CountAt(sys_seconds utc) {
    // The difference is counted from the calendar's 1900-01-01 and not from the program's
    // constants, so each expected count is checked independently. Taking it modulo 2^32 reproduces
    // the server's wrap: 2036-02-07 06:28:16 is exactly 2^32 seconds on and gives 0, as the later
    // test checks.
    const auto since1900 = (utc - sys_seconds{sys_days{year{1900} / January / 1}}).count();
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(since1900) % (1ULL << 32));
}

sys_seconds Utc(int y, unsigned mo, unsigned d, int h, int mi, int s) {
    return sys_days{year{y} / mo / d} + hours{h} + minutes{mi} + seconds{s};
}

// The 24-hour form pads the hour to two digits ("03:14:08"). The 12-hour form does not pad it and
// adds the AM/PM mark ("3:14:08 AM"), as the table rows show.
const tk::TFormatSettings TwentyFourHours{"dd/MM/yyyy", "HH:mm:ss", "AM", "PM"};
const tk::TFormatSettings TwelveHours{"M/d/yyyy", "h:mm:ss tt", "AM", "PM"};

// Each row gives four bytes as received, the time of day they should show in both formats, and the
// signed value TimeIntValue should give for the same count.
struct AnswerCase {
    const char* name;
    std::string bytes;
    const char* clock24;
    const char* clock12;
    std::int32_t timeInt;
};
// gtest prints a parameter with this function, so a failure names the row instead of dumping its
// bytes.
void PrintTo(const AnswerCase& c, std::ostream* os) {
    *os << c.name;
}

// The bytes are built most significant first, the order the protocol sends them in. Each cast
// keeps only the low eight bits, so 0xEA0593F0 becomes EA 05 93 F0.
std::string Hex(std::uint32_t v) {
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
            static_cast<char>(v)};
}

// TimeIntValue reads the count as a signed 32-bit value, so 0x80000000 gives -2147483648 and
// 0xFFFFFFFF gives -1. The last three rows fall after the 2036 wrap: 0 is 06:28:16, and 3600 is
// one hour later at 07:28:16.
const AnswerCase answerCases[] = {
    {"June2024Afternoon", Hex(0xEA0593F0), "12:34:56", "12:34:56 PM", -368733200},
    {"Year2000Midnight", Hex(0xBC17C200), "00:00:00", "12:00:00 AM", -1139293696},
    {"FirstNegativeCount1968", Hex(0x80000000), "03:14:08", "3:14:08 AM", -2147483647 - 1},
    {"LastCountBeforeWrap", Hex(0xFFFFFFFF), "06:28:15", "6:28:15 AM", -1},
    {"WrapItself", Hex(0x00000000), "06:28:16", "6:28:16 AM", 0},
    {"HourAfterWrap", Hex(3600), "07:28:16", "7:28:16 AM", 3600},
    {"LastCountReadAfterWrap", Hex(0x7FFFFFFF), "09:42:23", "9:42:23 AM", 2147483647},
};

class TimeAnswers : public testing::TestWithParam<AnswerCase> {};

TEST_P(TimeAnswers, TimeOfDayAndRawCount) {
    const AnswerCase& c = GetParam();
    // Decoding must succeed here; the only input refused in this file is one of the wrong length.
    std::uint32_t count = DecodeTimeAnswer(c.bytes);
    EXPECT_EQ(tk::TimeToStr(TimeOfDayValue(count), TwentyFourHours), c.clock24);
    EXPECT_EQ(tk::TimeToStr(TimeOfDayValue(count), TwelveHours), c.clock12);
    EXPECT_EQ(TimeIntValue(count), c.timeInt);
}

INSTANTIATE_TEST_SUITE_P(Bytes, TimeAnswers, testing::ValuesIn(answerCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TimeAnswer, BytesAreBigEndian) {
    // The first check pins the byte order. The other two tie the table's counts to their calendar
    // instants.
    EXPECT_EQ(DecodeTimeAnswer(std::string("\x01\x02\x03\x04", 4)), 0x01020304u);
    EXPECT_EQ(DecodeTimeAnswer(Hex(0xEA0593F0)), CountAt(Utc(2024, 6, 1, 12, 34, 56)));
    EXPECT_EQ(DecodeTimeAnswer(Hex(0xBC17C200)), CountAt(Utc(2000, 1, 1, 0, 0, 0)));
}

// The examples the protocol's own definition gives, read back as seconds since 1900; and the
// two ends of the window of counts, at their instants.
TEST(TimeAnswer, CountsOfTheProtocolsExamples) {
    // Every example falls at midnight, so each must show 00:00:00. The test also expects
    // SecondsSince1900 to return these counts unchanged.
    const struct {
        sys_seconds instant;
        std::uint32_t count;
    } examples[] = {{Utc(1970, 1, 1, 0, 0, 0), 2208988800u},
                    {Utc(1976, 1, 1, 0, 0, 0), 2398291200u},
                    {Utc(1980, 1, 1, 0, 0, 0), 2524521600u},
                    {Utc(1983, 5, 1, 0, 0, 0), 2629584000u}};
    for (const auto& e : examples) {
        EXPECT_EQ(CountAt(e.instant), e.count);
        EXPECT_EQ(SecondsSince1900(e.count), e.count);
        EXPECT_EQ(tk::TimeToStr(TimeOfDayValue(e.count), TwentyFourHours), "00:00:00");
    }
    // At the wrap instant the count is 0. SecondsSince1900 must read that 0 as CountWrap seconds,
    // not as 1900.
    EXPECT_EQ(CountAt(Utc(2036, 2, 7, 6, 28, 16)), 0u);
    EXPECT_EQ(SecondsSince1900(0), CountWrap);
    EXPECT_EQ(CountAt(Utc(1968, 1, 20, 3, 14, 8)), EarliestUnwrappedCount);
    EXPECT_EQ(SecondsSince1900(EarliestUnwrappedCount), EarliestUnwrappedCount);
    // A count just below EarliestUnwrappedCount is taken to lie after the wrap, so CountWrap is
    // added to it.
    EXPECT_EQ(SecondsSince1900(EarliestUnwrappedCount - 1), EarliestUnwrappedCount - 1 + CountWrap);
}

// After the wrap the time of day stays right: every instant of the decades around it gives
// its own UTC time of day.
TEST(TimeAnswer, TimeOfDayIsRightAcrossTheWrap) {
    // The instants run from before the wrap, across it, over a midnight after it, and out to
    // 2104-02-26 09:42:23. That last one has the time of day of the LastCountReadAfterWrap row.
    const sys_seconds instants[] = {Utc(2024, 6, 1, 12, 34, 56), Utc(2036, 2, 7, 6, 28, 15),
                                    Utc(2036, 2, 7, 6, 28, 16),  Utc(2036, 2, 7, 23, 59, 59),
                                    Utc(2036, 2, 8, 0, 0, 1),    Utc(2050, 12, 31, 18, 5, 9),
                                    Utc(2104, 2, 26, 9, 42, 23)};
    for (sys_seconds t : instants) {
        // The expected time of day is computed with chrono, separately from the code under test.
        // For example, 2036-02-08 00:00:01 minus the start of its day leaves one second, which
        // prints as 00:00:01.
        auto dayTime = hh_mm_ss{t - floor<days>(t)};
        char expected[16];
        std::snprintf(expected, sizeof expected, "%02d:%02d:%02d",
                      static_cast<int>(dayTime.hours().count()),
                      static_cast<int>(dayTime.minutes().count()),
                      static_cast<int>(dayTime.seconds().count()));
        EXPECT_EQ(tk::TimeToStr(TimeOfDayValue(CountAt(t)), TwentyFourHours), expected)
            << "count " << CountAt(t);
    }
}

TEST(TimeAnswer, OtherLengthsAreRefused) {
    // The two-byte case needs an explicit length, because its first byte is NUL and would
    // otherwise end the string. The sizes 0, 2 and 5 fall on both sides of four.
    for (std::string bytes : {std::string(), std::string("\x00\x3C", 2), std::string(5, '\x01')}) {
        try {
            DecodeTimeAnswer(bytes);
            // A non-fatal failure is used so the loop goes on to check the remaining lengths.
            ADD_FAILURE() << bytes.size() << " bytes accepted";
        } catch (const tk::Exception& e) {
            EXPECT_EQ(e.Message, BadAnswerText);
        }
    }
}

} // namespace
