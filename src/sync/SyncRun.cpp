// The synchronisation run, stage by stage.
#include "sync/SyncRun.h"

#include "platform/Dialogs.h"
#include "platform/Forms.h"
#include "platform/MonotonicClock.h"
#include "platform/SystemTime.h"
#include "platform/Trace.h"
#include "sync/ActivityLog.h"
#include "sync/ClockValue.h"
#include "sync/Connection.h"
#include "sync/CorrectionReport.h"
#include "sync/DateCorrection.h"
#include "sync/NistLine.h"

#include <chrono>
#include <exception>
#include <new>
#include <optional>

using namespace tk;

namespace {

using tk::MonotonicClock;

// The server's operator refuses clients that query its servers more often than once every
// 4 seconds, and a refused client's later queries go unanswered. A quarter second more keeps
// the connections 4 s apart as the server sees them, whatever the network's jitter.
constexpr auto QuerySpacing = std::chrono::milliseconds{4250};
// The Daytime query starts this long after the Time query's connection: its one-second window
// then lies half a second off the Time one's, whatever the server's phase, so the two meet
// over half a second.
constexpr auto DaytimeDelay = std::chrono::milliseconds{4500};
// A wait for the second to begin that ended later than this (a window being dragged can hold
// the loop) aims at a later second instead, at most SettingAttempts times in all.
constexpr auto SettingLateness = std::chrono::milliseconds{50};
constexpr int SettingAttempts = 3;

constexpr const char* QueryStage = "requête au serveur";

// Waits in the loop until QuerySpacing after the last connection either client started.
void WaitForQueryTurn(const TPowersock& a, const TPowersock& b) {
    auto last = a.ConnectionStartedAt();
    if (const auto other = b.ConnectionStartedAt(); other && (!last || *other > *last))
        last = other;
    if (last)
        ProcessMessagesUntilTime(*last + QuerySpacing);
}

// The Daytime query, to the server that answered the Time query, DaytimeDelay after that
// query's connection started.
std::string AskDaytime(TNMDayTime& daytime, const TNMTime& time) {
    WaitForQueryTurn(time, daytime);
    if (const auto timeStart = time.ConnectionStartedAt())
        ProcessMessagesUntilTime(*timeStart + DaytimeDelay);
    daytime.PinAddress(time.AnsweredAddress()); // the same server for both readings
    return daytime.DayTimeText();
}

// Tells on stderr what a failed query was: a network failure, or anything else under its own
// kind, so that a lack of memory or of timers never passes for an unreachable server.
void TraceQueryFailure(const std::exception_ptr& failure) noexcept {
    try {
        std::rethrow_exception(failure);
    } catch (const Exception&) {
        TraceException(QueryStage, failure);
    } catch (const std::bad_alloc& e) {
        TraceFailure(QueryStage, e.what(), "mémoire insuffisante");
    } catch (const std::exception& e) {
        TraceFailure(QueryStage, e.what(), "erreur interne");
    } catch (...) {
        TraceFailure(QueryStage, "exception inconnue", "erreur interne");
    }
}

// Waits in the loop until the server's time reaches its next whole second; returns that second.
ClockInstant WaitForWholeSecond(const TServerClock& server) {
    TSetting setting = NextWholeSecond(server, MonotonicClock::now());
    for (int attempt = 1;; ++attempt) {
        ProcessMessagesUntilTime(setting.When);
        const auto now = MonotonicClock::now();
        if (now - setting.When <= SettingLateness)
            return setting.Value;
        if (attempt == SettingAttempts)
            return ClockInstant{std::chrono::floor<std::chrono::seconds>(server.TimeAt(now))};
        setting = NextWholeSecond(server, now);
    }
}

TTimeOfDay TimeOfDayOf(ServerInstant t) {
    const std::chrono::hh_mm_ss<std::chrono::seconds> tod{
        std::chrono::floor<std::chrono::seconds>(t - std::chrono::floor<std::chrono::days>(t))};
    return {static_cast<std::uint16_t>(tod.hours().count()),
            static_cast<std::uint16_t>(tod.minutes().count()),
            static_cast<std::uint16_t>(tod.seconds().count())};
}

// What the run makes of its answers: the server's clock, and where the date comes from.
struct TAnswers {
    TServerClock Server;
    // A Daytime reply that is not NIST's: only its date counts, by the date rules, and the
    // server's time when it read its clock for it.
    std::optional<std::string> DateReply;
    ServerInstant ServerAtDaytime{};
    // A NIST line that agreed with the Time count: the count's own date stands.
    bool DateFromCount = false;
};

// Why the two readings of a NIST line's server are refused; empty when they are not.
std::string Refusal(const TNistLine& line, const std::optional<std::chrono::sys_days>& day,
                    TReadingsUse use) {
    if (line.Health != 0)
        return "le serveur se dit défaillant (H=" + std::to_string(line.Health) + ")";
    if (!day)
        return "le jour julien modifié ne donne pas la date de la ligne";
    if (use == TReadingsUse::Disagree)
        return "les heures Time et Daytime ne concordent pas";
    return {};
}

// The value asked of the clock: the whole second `value` of the server's time, on the day
// nearest to the reading, or with CorrigeDate on the server's date.
SYSTEMTIME NewClockValue(const SYSTEMTIME& before, ClockInstant value, const TAnswers& answers,
                         bool corrigeDate) {
    if (corrigeDate && answers.DateFromCount)
        return SystemTimeAt(value);
    if (!corrigeDate || !answers.DateReply) {
        const TTimeOfDay server = TimeOfDayOf(value);
        return NearestWithTimeOfDay(before, server.Hour, server.Minute, server.Second);
    }
    std::uint16_t year, month, day;
    DateFromDayTime(*answers.DateReply, before, TimeOfDayOf(answers.ServerAtDaytime), year, month,
                    day);
    return OnDaytimeDate(value, answers.ServerAtDaytime, year, month, day);
}

} // namespace

std::string_view OutcomeText(TRunOutcome outcome) {
    switch (outcome) {
    case TRunOutcome::ClockSet:
        return "L'horloge a été mise à l'heure.";
    case TRunOutcome::NoConnection:
        return "Pas de connexion à Internet.";
    case TRunOutcome::ServerFailed:
        return "Le serveur de temps n'a pas pu être joint, ou ses réponses ont été refusées.";
    case TRunOutcome::SettingRefused:
        break;
    }
    return "Le système a refusé la mise à l'heure de l'horloge.";
}

void TSyncRun::EndSilently(TRunOutcome outcome) {
    if (!Settings.SilentMode)
        return;
    Application->ExitCode = static_cast<int>(outcome);
    if (outcome != TRunOutcome::ClockSet)
        TraceFailure("code de sortie " + std::to_string(static_cast<int>(outcome)),
                     OutcomeText(outcome));
}

void TSyncRun::QueryFailed() {
    if (!Settings.SilentMode)
        MessageDlg(ConnectionErrorText, TMsgDlgType::mtError, mbOK);
    Button1.SetEnabled(true);
    // A hidden window could never be used for another try.
    if (Settings.SilentMode) {
        EndSilently(TRunOutcome::ServerFailed);
        Application->Terminate();
    }
}

void TSyncRun::Execute() {
    Button1.SetEnabled(false); // no second run inside this one

    if (!EnsureConnection(Settings.AutoConnect, Window)) {
        EndSilently(TRunOutcome::NoConnection);
        Button1.SetEnabled(true);
        Application->Terminate();
        return;
    }

    ConnFailed = false;
    TAnswers answers;
    try {
        WaitForQueryTurn(NMTime1, NMDayTime1);
        const auto count = static_cast<std::uint32_t>(NMTime1.TimeInt());
        const TServerReading timeReading{InstantOfCount(count), std::chrono::microseconds{0},
                                         NMTime1.ConnectedAt(), NMTime1.ReceivedAt()};
        answers.Server = EstimateFrom(timeReading);
        if (Settings.CorrigeDate) {
            std::string reply = AskDaytime(NMDayTime1, NMTime1);
            if (const auto line = ReadNistLine(reply)) {
                const auto day = AgreedDay(*line);
                TCombinedEstimate combined{TReadingsUse::Disagree, answers.Server};
                if (day)
                    combined = CombineReadings(timeReading,
                                               {NamedSecond(*line, *day), line->Advance,
                                                NMDayTime1.ConnectedAt(), NMDayTime1.ReceivedAt()});
                if (const std::string why = Refusal(*line, day, combined.Use); !why.empty()) {
                    TraceFailure(QueryStage, "réponses refusées : " + why, "réponse du serveur");
                    QueryFailed();
                    return;
                }
                answers.Server = combined.Clock;
                answers.DateFromCount = true;
            } else {
                answers.ServerAtDaytime = answers.Server.TimeAt(
                    ServerReadAt(NMDayTime1.ConnectedAt(), NMDayTime1.ReceivedAt()));
                answers.DateReply = std::move(reply);
            }
        }
    } catch (...) {
        TraceQueryFailure(std::current_exception());
        QueryFailed();
        return;
    }

    TLogEntry entry;
    try {
        entry.ConnFailed = ConnFailed;
        if (ConnFailed) {
            GetSystemTime(entry.Before);
            entry.After = entry.Before;
            if (!Settings.SilentMode)
                MessageDlg(ConnectionErrorText, TMsgDlgType::mtError, mbOK);
            EndSilently(TRunOutcome::ServerFailed);
        } else {
            // The clock is read and set at once, as the server's time begins a whole second.
            const ClockInstant value = WaitForWholeSecond(answers.Server);
            GetSystemTime(entry.Before);
            entry.After = NewClockValue(entry.Before, value, answers, Settings.CorrigeDate);
            const TClockSetting setting = SetSystemTime(entry.After, entry.Before);
            if (setting == TClockSetting::Accepted)
                NotifyTaskbarTimeChange();
            entry.ClockRefused = setting != TClockSetting::Accepted;
            EndSilently(entry.ClockRefused ? TRunOutcome::SettingRefused : TRunOutcome::ClockSet);
            const TCorrectionReport report =
                ReportCorrection(entry.Before, entry.After, Settings, setting);
            entry.OnTime = report.OnTime;
            entry.CorrectionText = report.CorrectionText;
        }
        DisconnectIfWanted(Settings.AskDisconnect, Settings.AutoDisconnect);
        AppendLogEntry(LogLines, ProgramDir, Settings, entry);
    } catch (const std::exception& e) {
        // Whatever failed after the queries, the program must still end.
        TraceException("fin de la synchronisation", std::current_exception());
        if (!Settings.SilentMode)
            Application->ShowException(e);
    }

    Button1.SetEnabled(true);
    Application->Terminate();
}
