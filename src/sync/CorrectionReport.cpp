// Measuring and reporting the correction of a run.
#include "sync/CorrectionReport.h"

#include "platform/Dialogs.h"

#include <chrono>

using namespace tk;

namespace {

constexpr std::int64_t SecondsPerDay = 86400;
constexpr std::int64_t OnTimeToleranceSeconds = 10;

// Whole seconds since 1899-12-30 00:00, milliseconds dropped, read from the value's calendar
// fields: before that day the day number counts back while the time of day still counts
// forward, so the value's own arithmetic would measure the wrong way there. False for a value
// that names no date in years 1-9999 (the decoding checks the range before any conversion).
bool WholeSeconds(TDateTime value, std::int64_t& seconds) {
    std::uint16_t y, mo, d, h, mi, s, ms;
    DecodeDate(value, y, mo, d);
    if (y == 0)
        return false;
    DecodeTime(value, h, mi, s, ms);
    using namespace std::chrono;
    const sys_days date{year{y} / month{mo} / day{d}};
    const std::int64_t dayNumber = (date - sys_days{1899y / December / 30}).count();
    seconds = dayNumber * SecondsPerDay + h * 3600 + mi * 60 + s;
    return true;
}

} // namespace

std::optional<std::chrono::seconds> ClockDifference(TDateTime First, TDateTime Second) {
    std::int64_t first = 0;
    std::int64_t second = 0;
    if (!WholeSeconds(First, first) || !WholeSeconds(Second, second))
        return std::nullopt;
    return std::chrono::seconds{first <= second ? second - first : first - second};
}

CorrectionParts SplitDuration(TDateTime Before, TDateTime After) {
    const auto difference = ClockDifference(Before, After);
    if (!difference)
        return {};
    const std::int64_t v = difference->count();
    return {v / SecondsPerDay, (v % SecondsPerDay) / 3600, (v % 3600) / 60, v % 60};
}

TCorrectionReport MeasureCorrection(const SYSTEMTIME& Before, const SYSTEMTIME& After,
                                    bool CorrigeDate) {
    const TDateTime B = SystemTimeToDateTime(Before);
    const TDateTime A = SystemTimeToDateTime(After);
    CorrectionParts parts = SplitDuration(B, A);
    if (!CorrigeDate)
        parts.Days = 0;

    TCorrectionReport report;
    report.OnTime = parts.Days == 0 && parts.Hours == 0 && parts.Minutes == 0 &&
                    parts.Seconds <= OnTimeToleranceSeconds;
    if (report.OnTime)
        return report;

    std::string text;
    auto append = [&text](std::int64_t count, const char* one, const char* many) {
        if (count != 0)
            text += std::to_string(count) + (count <= 1 ? one : many);
    };
    if (CorrigeDate)
        append(parts.Days, " jour ", " jours ");
    append(parts.Hours, " heure ", " heures ");
    append(parts.Minutes, " minute ", " minutes ");
    append(parts.Seconds, " seconde ", " secondes ");
    text.pop_back(); // the blank that ends the last unit word
    text += ".";

    // Compared as points in time, milliseconds included: before 1899-12-30 the order of the
    // date values within a day is the reverse of the clock's.
    const bool ahead = InstantOf(Before) >= InstantOf(After);
    report.CorrectionText = (ahead ? "Le PC avançait de " : "Le PC retardait de ") + text;
    return report;
}

const char* SettingOutcomeText(TClockSetting setting) {
    switch (setting) {
    case TClockSetting::Accepted:
        return "La correction a été faite.";
    case TClockSetting::RefusedAutomaticSync:
        // The system's own synchronisation would undo the correction anyway.
        return "La correction a été refusée par le système (la synchronisation automatique de "
               "l'heure est active).";
    case TClockSetting::Refused:
        break;
    }
    return "La correction a été refusée par le système (droits d'administrateur requis).";
}

TCorrectionReport ReportCorrection(const SYSTEMTIME& Before, const SYSTEMTIME& After,
                                   const TSettings& settings, TClockSetting setting) {
    TCorrectionReport report = MeasureCorrection(Before, After, settings.CorrigeDate);
    if (settings.SilentMode)
        return report;
    if (report.OnTime)
        MessageDlg("Le PC était parfaitement à l'heure !", TMsgDlgType::mtInformation, mbOK);
    else
        MessageDlg(report.CorrectionText + "\r" + SettingOutcomeText(setting),
                   setting == TClockSetting::Accepted ? TMsgDlgType::mtInformation
                                                      : TMsgDlgType::mtError,
                   mbOK);
    return report;
}
