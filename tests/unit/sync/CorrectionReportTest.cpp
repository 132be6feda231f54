/*
 * Checks how a clock correction is measured and worded. SplitDuration cuts the distance between
 * two date values into days, hours, minutes and seconds. MeasureCorrection turns two SYSTEMTIME
 * readings into a French sentence or an on-time verdict, and ClockDifference gives whole seconds
 * or no result. ReportCorrection shows the sentence in one dialog, recorded by the fake platform,
 * which each ReportCorrectionTest case resets first. The ClockDifference rows build their date
 * values from the calendar, not through SystemTimeToDateTime, so a fault in that conversion cannot
 * appear on both sides.
 */
#include "sync/CorrectionReport.h"

#include "platform/fake/Fake.h"

#include <gtest/gtest.h>

#include <ostream>

#include <chrono>
#include <cmath>
#include <limits>
#include <optional>

using tk::SYSTEMTIME;

namespace {

SYSTEMTIME At(std::uint16_t day, std::uint16_t h, std::uint16_t m, std::uint16_t s,
              std::uint16_t ms = 0, std::uint16_t month = 3, std::uint16_t year = 2024) {
    // Fields are in SYSTEMTIME order: year, month, day of week, day, hour, minute, second,
    // millisecond. The day of week is left 0, and the defaults put every reading in March 2024.
    return {year, month, 0, day, h, m, s, ms};
}

// One row: the clock's reading before and after the correction, whether the date is corrected, the
// full split of their distance, and the sentence expected.
struct ReportCase {
    const char* name;
    SYSTEMTIME before;
    SYSTEMTIME after;
    // Passed only to MeasureCorrection; when false, whole days are left out of the sentence but
    // stay in the counts.
    bool corrigeDate;
    CorrectionParts counts;
    const char* text; // "" when on time
};

// A failing row is named, not dumped as bytes.
void PrintTo(const ReportCase& c, std::ostream* os) {
    *os << c.name;
}

// Later after than before reads "retardait" and earlier reads "avançait". Ten seconds or less is
// on time and eleven is not, zero units are left out, and units above one take the plural.
// Milliseconds go before the distance is taken, so 08:15:30.900 against 06:15:30.100 is exactly 2
// hours. Without date correction, 2 days 0 h 0 min 5 s leaves 5 s, which is on time.
const ReportCase reportCases[] = {
    {"BehindByAMinuteAndFive",
     At(10, 10, 0, 0),
     At(10, 10, 1, 5),
     false,
     {0, 0, 1, 5},
     "Le PC retardait de 1 minute 5 secondes."},
    {"AheadByAMinuteAndFive",
     At(10, 10, 1, 5),
     At(10, 10, 0, 0),
     false,
     {0, 0, 1, 5},
     "Le PC avançait de 1 minute 5 secondes."},
    {"TenSecondsIsOnTime", At(10, 9, 0, 0), At(10, 9, 0, 10), false, {0, 0, 0, 10}, ""},
    {"ElevenSecondsIsNot",
     At(10, 9, 0, 11),
     At(10, 9, 0, 0),
     false,
     {0, 0, 0, 11},
     "Le PC avançait de 11 secondes."},
    {"SingularMinuteAndSecond",
     At(10, 9, 0, 0),
     At(10, 9, 1, 1),
     false,
     {0, 0, 1, 1},
     "Le PC retardait de 1 minute 1 seconde."},
    {"NoZeroMinutes",
     At(10, 9, 0, 0),
     At(10, 10, 0, 1),
     false,
     {0, 1, 0, 1},
     "Le PC retardait de 1 heure 1 seconde."},
    {"PluralEverywhere",
     At(10, 9, 0, 0),
     At(10, 11, 2, 2),
     false,
     {0, 2, 2, 2},
     "Le PC retardait de 2 heures 2 minutes 2 secondes."},
    {"MillisecondsIgnored",
     At(10, 8, 15, 30, 900),
     At(10, 6, 15, 30, 100),
     false,
     {0, 2, 0, 0},
     "Le PC avançait de 2 heures."},
    {"SixtySecondsIsAMinute",
     At(10, 9, 0, 0),
     At(10, 9, 1, 0),
     false,
     {0, 0, 1, 0},
     "Le PC retardait de 1 minute."},
    {"AnHourExactly",
     At(10, 9, 0, 0),
     At(10, 10, 0, 0),
     false,
     {0, 1, 0, 0},
     "Le PC retardait de 1 heure."},
    {"SameDateKeptAtMidnight",
     At(10, 23, 59, 50),
     At(10, 0, 0, 5),
     false,
     {0, 23, 59, 45},
     "Le PC avançait de 23 heures 59 minutes 45 secondes."},
    {"ADayAhead",
     At(11, 12, 0, 0),
     At(10, 12, 0, 0),
     true,
     {1, 0, 0, 0},
     "Le PC avançait de 1 jour."},
    {"ADayAndSecondsAcrossTwoMidnights",
     At(8, 23, 59, 50),
     At(10, 0, 0, 15),
     true,
     {1, 0, 0, 25},
     "Le PC retardait de 1 jour 25 secondes."},
    {"ThreeDaysFiveHours",
     At(7, 7, 0, 0),
     At(10, 12, 0, 3),
     true,
     {3, 5, 0, 3},
     "Le PC retardait de 3 jours 5 heures 3 secondes."},
    {"TwoWholeDays",
     At(8, 12, 0, 0),
     At(10, 12, 0, 0),
     true,
     {2, 0, 0, 0},
     "Le PC retardait de 2 jours."},
    {"DaysNeverCountedWithoutDateCorrection",
     At(11, 12, 0, 5),
     At(9, 12, 0, 0),
     false,
     {2, 0, 0, 5},
     ""},
    {"DaysDroppedLeaveTheHours",
     At(11, 14, 0, 5),
     At(9, 12, 0, 0),
     false,
     {2, 2, 0, 5},
     "Le PC avançait de 2 heures 5 secondes."},
    {"EightyYearsDoNotOverflow",
     At(1, 0, 0, 0, 0, 1, 1950),
     At(1, 0, 0, 0, 0, 1, 2030),
     true,
     {29220, 0, 0, 0},
     "Le PC retardait de 29220 jours."},
    // Before 1899-12-30 a value's day number counts back while its time of day counts forward.
    {"HalfADayBefore1899",
     At(29, 18, 0, 0, 0, 12, 1899),
     At(29, 6, 0, 0, 0, 12, 1899),
     false,
     {0, 12, 0, 0},
     "Le PC avançait de 12 heures."},
    {"ThirtySecondsInTheFirstWindowsYear",
     At(1, 0, 0, 0, 0, 1, 1601),
     At(1, 0, 0, 30, 0, 1, 1601),
     false,
     {0, 0, 0, 30},
     "Le PC retardait de 30 secondes."},
    {"AcrossTheEpochDay",
     At(29, 23, 59, 50, 0, 12, 1899),
     At(30, 0, 0, 15, 0, 12, 1899),
     true,
     {0, 0, 0, 25},
     "Le PC retardait de 25 secondes."},
    {"From1899Into1900",
     At(1, 0, 0, 5, 0, 1, 1900),
     At(31, 23, 59, 0, 0, 12, 1899),
     true,
     {0, 0, 1, 5},
     "Le PC avançait de 1 minute 5 secondes."},
    {"FromThe1601EpochToToday",
     At(1, 0, 0, 0, 0, 1, 1601),
     At(1, 0, 0, 0, 0, 1, 2024),
     true,
     {154497, 0, 0, 0},
     "Le PC retardait de 154497 jours."},
};

class MeasureCorrectionTest : public testing::TestWithParam<ReportCase> {};

// Without date correction, the dates stand as given: 23:59:50 and 00:00:05 on the same day are 23
// h 59 min 45 s apart, not 15 s. With date correction, 1950-01-01 to 2030-01-01 is 80 × 365 + 20
// leap days = 29220 days.
TEST_P(MeasureCorrectionTest, CountsAndSentence) {
    const ReportCase& c = GetParam();
    // The whole split; whether days count is MeasureCorrection's business, seen in its text.
    const CorrectionParts parts =
        SplitDuration(tk::SystemTimeToDateTime(c.before), tk::SystemTimeToDateTime(c.after));
    // Counts are compared unit by unit, so a failure names the unit that is off.
    EXPECT_EQ(parts.Days, c.counts.Days);
    EXPECT_EQ(parts.Hours, c.counts.Hours);
    EXPECT_EQ(parts.Minutes, c.counts.Minutes);
    EXPECT_EQ(parts.Seconds, c.counts.Seconds);

    // MeasureCorrection takes the SYSTEMTIME readings themselves, so its sentence is checked apart
    // from the split above.
    const TCorrectionReport report = MeasureCorrection(c.before, c.after, c.corrigeDate);
    // OnTime must hold exactly when the row expects no sentence.
    EXPECT_EQ(report.OnTime, std::string(c.text).empty());
    EXPECT_EQ(report.CorrectionText, c.text);
}

// Each case is named after its row, so row names must stay letters and digits.
INSTANTIATE_TEST_SUITE_P(Examples, MeasureCorrectionTest, testing::ValuesIn(reportCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Values made from the calendar, not through the conversion under test.
double DaysFromEpoch(int y, unsigned m, unsigned d, double timeOfDay = 0) {
    using namespace std::chrono;
    // Days since 1899-12-30 in the proleptic Gregorian calendar; for example, 1900-01-01 gives 2
    // and 1899-12-29 gives -1.
    const double number =
        (sys_days{year{y} / month{m} / day{d}} - sys_days{1899y / December / 30}).count();
    // Below zero the time of day is subtracted: 1899-12-29 at 18:00 becomes -1 - 0.75 = -1.75. Day
    // 0 itself takes the positive form.
    return number >= 0 ? number + timeOfDay : number - timeOfDay;
}

struct DifferenceCase {
    const char* name;
    double first;
    double second;
    std::optional<std::chrono::seconds> seconds; // nullopt: cannot be computed
};

// Lets a failing row read as a word in the table below.
constexpr std::nullopt_t Fails = std::nullopt;

// From 09:00:00.999 on the 10th to 08:00:00.001 on the 12th is 2 × 86400 - 3600 = 169200 s once
// each value loses its milliseconds. The last day of 9999 is still computed. Year 30827, ±1e300,
// infinity and NaN give no result.
const DifferenceCase differenceCases[] = {
    // Milliseconds are dropped from each value before the distance is taken.
    {"MillisecondsIgnoredAcrossDays", DaysFromEpoch(2024, 1, 10, (9 * 3600 + 0.999) / 86400),
     DaysFromEpoch(2024, 1, 12, (8 * 3600 + 0.001) / 86400),
     std::chrono::seconds{2 * 86400 - 3600}},
    {"HalfADayBefore1899", DaysFromEpoch(1899, 12, 29, 0.75), DaysFromEpoch(1899, 12, 29, 0.25),
     std::chrono::seconds{43200}},
    {"ThirtySecondsIn1601", DaysFromEpoch(1601, 1, 1), DaysFromEpoch(1601, 1, 1, 30.0 / 86400),
     std::chrono::seconds{30}},
    {"EpochDayAndTheDayBefore", DaysFromEpoch(1899, 12, 29, 0.5), DaysFromEpoch(1899, 12, 30, 0.5),
     std::chrono::seconds{86400}},
    {"From1899To1900", DaysFromEpoch(1899, 12, 31, 0.5), DaysFromEpoch(1900, 1, 1, 0.5),
     std::chrono::seconds{86400}},
    {"LastDayOfYear9999", DaysFromEpoch(9999, 12, 31), DaysFromEpoch(9999, 12, 31, 0.5),
     std::chrono::seconds{43200}},
    // The Windows clock goes to 30827, beyond what a date value decodes: a failure, not a guess.
    {"Year30827", DaysFromEpoch(30827, 12, 31), DaysFromEpoch(30827, 12, 31, 0.5), Fails},
    {"Year0001AndYear30827", DaysFromEpoch(1, 1, 1), DaysFromEpoch(30827, 12, 31), Fails},
    {"FarBeyondAnyDate", 1e300, 0, Fails},
    {"FarBeforeAnyDate", -1e300, 0, Fails},
    {"Infinite", std::numeric_limits<double>::infinity(), 0, Fails},
    {"NotANumber", std::numeric_limits<double>::quiet_NaN(), 0, Fails},
};

void PrintTo(const DifferenceCase& c, std::ostream* os) {
    *os << c.name;
}

class ClockDifferenceTable : public testing::TestWithParam<DifferenceCase> {};

TEST_P(ClockDifferenceTable, WholeSecondsEitherWay) {
    const DifferenceCase& c = GetParam();
    // Checked both ways round: the distance has no sign, and a failure must fail in either order.
    EXPECT_EQ(ClockDifference(c.first, c.second), c.seconds);
    EXPECT_EQ(ClockDifference(c.second, c.first), c.seconds);
    // A difference that cannot be computed splits into four zero counts.
    const CorrectionParts parts = SplitDuration(c.first, c.second);
    // Rebuilds total seconds from the four counts; for example, {1, 0, 0, 25} gives 86425.
    const std::int64_t total =
        ((parts.Days * 24 + parts.Hours) * 60 + parts.Minutes) * 60 + parts.Seconds;
    // value_or turns a failing row into 0 s, which only four zero counts can match.
    EXPECT_EQ(total, c.seconds.value_or(std::chrono::seconds{0}).count());
}

INSTANTIATE_TEST_SUITE_P(Edges, ClockDifferenceTable, testing::ValuesIn(differenceCases),
                         [](const auto& info) { return std::string(info.param.name); });

class ReportCorrectionTest : public testing::Test {
protected:
    // Resets the fake platform before each case, so Dialogs holds only the boxes this case shows.
    void SetUp() override { tk::fake::Reset(); }
    // Joins each box as "caption: text", the form every expected string here is written in.
    static std::vector<std::string> Shown() {
        std::vector<std::string> shown;
        for (const auto& d : tk::fake::Dialogs())
            shown.push_back(d.caption + ": " + d.text);
        return shown;
    }
};

struct OutcomeCase {
    const char* name;
    SYSTEMTIME after; // the clock read 10:10:00
    // How the clock setting ended; this picks the caption and the last sentence.
    tk::TClockSetting setting;
    const char* shown;
};

void PrintTo(const OutcomeCase& c, std::ostream* os) {
    *os << c.name;
}

// A correction is captioned "Information" when accepted and "Erreur" when refused, with the
// outcome after a carriage return. An on-time reading 5 s off shows only the on-time message,
// whatever the setting.
const OutcomeCase outcomeCases[] = {
    {"Accepted", At(10, 12, 0, 0), tk::TClockSetting::Accepted,
     "Information: Le PC retardait de 2 heures.\rLa correction a été faite."},
    {"AcceptedOnTime", At(10, 10, 0, 5), tk::TClockSetting::Accepted,
     "Information: Le PC était parfaitement à l'heure !"},
    {"RefusedForLackOfRights", At(10, 12, 0, 0), tk::TClockSetting::Refused,
     "Erreur: Le PC retardait de 2 heures.\rLa correction a été refusée par le système (droits "
     "d'administrateur requis)."},
    {"RefusedWhileAutomaticSyncIsOn", At(10, 8, 0, 0), tk::TClockSetting::RefusedAutomaticSync,
     "Erreur: Le PC avançait de 2 heures.\rLa correction a été refusée par le système (la "
     "synchronisation automatique de l'heure est active)."},
    // Refused but on time: the on-time message claims no correction, so it stays.
    {"RefusedOnTime", At(10, 10, 0, 5), tk::TClockSetting::Refused,
     "Information: Le PC était parfaitement à l'heure !"},
    {"RefusedOnTimeWhileAutomaticSyncIsOn", At(10, 10, 0, 5),
     tk::TClockSetting::RefusedAutomaticSync, "Information: Le PC était parfaitement à l'heure !"},
};

class ReportOutcome : public ReportCorrectionTest,
                      public testing::WithParamInterface<OutcomeCase> {};

TEST_P(ReportOutcome, ShowsOneBoxWhoseLastSentenceSaysHowTheSettingEnded) {
    const OutcomeCase& c = GetParam();
    // Default TSettings, so the run is not silent.
    ReportCorrection(At(10, 10, 0, 0), c.after, TSettings{}, c.setting);
    // Exactly one box, compared whole, caption included.
    EXPECT_EQ(Shown(), std::vector<std::string>{c.shown});
}

INSTANTIATE_TEST_SUITE_P(Settings, ReportOutcome, testing::ValuesIn(outcomeCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ReportCorrectionTest, SilentModeMeasuresTheSameAndShowsNothing) {
    TSettings silent;
    silent.SilentMode = true;
    // The silent call goes first; any box recorded must then come from the second call.
    const TCorrectionReport quiet =
        ReportCorrection(At(10, 10, 0, 0), At(10, 12, 0, 0), silent, tk::TClockSetting::Accepted);
    const TCorrectionReport shown = ReportCorrection(At(10, 10, 0, 0), At(10, 12, 0, 0),
                                                     TSettings{}, tk::TClockSetting::Accepted);
    EXPECT_EQ(quiet.OnTime, shown.OnTime);
    EXPECT_EQ(quiet.CorrectionText, shown.CorrectionText);
    // One box in all: the silent call added none.
    EXPECT_EQ(tk::fake::Dialogs().size(), 1u);
}

} // namespace
