// The synchronisation run, stage by stage.
#include "sync/SyncRun.h"

#include "platform/Dialogs.h"
#include "platform/Forms.h"
#include "platform/MonotonicClock.h"
#include "platform/SystemTime.h"
#include "sync/ActivityLog.h"
#include "sync/ClockValue.h"
#include "sync/Connection.h"
#include "sync/CorrectionReport.h"
#include "sync/DateCorrection.h"

#include <chrono>
#include <exception>

using namespace tk;

namespace {

using tk::MonotonicClock;

// The server's operator refuses clients that query its servers more often than once every
// 4 seconds, and a refused client's later queries go unanswered. A quarter second more keeps
// the connections 4 s apart as the server sees them, whatever the network's jitter.
constexpr auto QuerySpacing = std::chrono::milliseconds{4250};
// A wait for the second to begin that ended later than this (a window being dragged can hold
// the loop) aims at a later second instead, at most SettingAttempts times in all.
constexpr auto SettingLateness = std::chrono::milliseconds{50};
constexpr int SettingAttempts = 3;

// Waits in the loop until QuerySpacing after the last connection either client started.
void WaitForQueryTurn(const TPowersock& a, const TPowersock& b) {
    auto last = a.ConnectionStartedAt();
    if (const auto other = b.ConnectionStartedAt(); other && (!last || *other > *last))
        last = other;
    if (last)
        ProcessMessagesUntilTime(*last + QuerySpacing);
}

// Waits in the loop until the server's time reaches its next whole second; returns that second.
ClockInstant WaitForWholeSecond(const TServerReading& reading) {
    TSetting setting = NextWholeSecond(reading, MonotonicClock::now());
    for (int attempt = 1;; ++attempt) {
        ProcessMessagesUntilTime(setting.When);
        const auto now = MonotonicClock::now();
        if (now - setting.When <= SettingLateness)
            return setting.Value;
        if (attempt == SettingAttempts)
            return ClockInstant{
                std::chrono::floor<std::chrono::seconds>(ServerTimeAt(reading, now))};
        setting = NextWholeSecond(reading, now);
    }
}

TTimeOfDay TimeOfDayOf(ServerInstant t) {
    const std::chrono::hh_mm_ss<std::chrono::seconds> tod{
        std::chrono::floor<std::chrono::seconds>(t - std::chrono::floor<std::chrono::days>(t))};
    return {static_cast<std::uint16_t>(tod.hours().count()),
            static_cast<std::uint16_t>(tod.minutes().count()),
            static_cast<std::uint16_t>(tod.seconds().count())};
}

// The value asked of the clock: the whole second `value` of the server's time, on the day
// nearest to the reading, or with CorrigeDate on the server's date as its Daytime answer gives
// it (when the server read its clock for that answer, the estimate said `serverAtDaytime`).
SYSTEMTIME NewClockValue(const SYSTEMTIME& before, ClockInstant value,
                         const std::string* dayTimeText, ServerInstant serverAtDaytime) {
    if (dayTimeText == nullptr) {
        const TTimeOfDay server = TimeOfDayOf(value);
        return NearestWithTimeOfDay(before, server.Hour, server.Minute, server.Second);
    }
    std::uint16_t year, month, day;
    DateFromDayTime(*dayTimeText, before, TimeOfDayOf(serverAtDaytime), year, month, day);
    return OnDaytimeDate(value, serverAtDaytime, year, month, day);
}

} // namespace

void TSyncRun::Execute() {
    Button1.SetEnabled(false); // no second run inside this one

    if (!EnsureConnection(Settings.AutoConnect, Window)) {
        Button1.SetEnabled(true);
        Application->Terminate();
        return;
    }

    ConnFailed = false;
    TServerReading reading;
    std::string dayTimeText;
    MonotonicClock::time_point dayTimeRead{};
    try {
        WaitForQueryTurn(NMTime1, NMDayTime1);
        reading.Count = static_cast<std::uint32_t>(NMTime1.TimeInt());
        reading.Connected = NMTime1.ConnectedAt();
        reading.Arrived = NMTime1.ReceivedAt();
        if (Settings.CorrigeDate) {
            WaitForQueryTurn(NMTime1, NMDayTime1);
            NMDayTime1.PinAddress(NMTime1.AnsweredAddress()); // the same server for both
            dayTimeText = NMDayTime1.DayTimeText();
            // Its server read the date half a round trip before the answer arrived.
            dayTimeRead =
                NMDayTime1.ConnectedAt() + (NMDayTime1.ReceivedAt() - NMDayTime1.ConnectedAt()) / 2;
        }
    } catch (...) {
        if (!Settings.SilentMode)
            MessageDlg(ConnectionErrorText, TMsgDlgType::mtError, mbOK);
        Button1.SetEnabled(true);
        // A hidden window could never be used for another try.
        if (Settings.SilentMode)
            Application->Terminate();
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
        } else {
            // The clock is read and set at once, as the server's time begins a whole second.
            const ClockInstant value = WaitForWholeSecond(reading);
            GetSystemTime(entry.Before);
            entry.After =
                NewClockValue(entry.Before, value, Settings.CorrigeDate ? &dayTimeText : nullptr,
                              ServerTimeAt(reading, dayTimeRead));
            const TClockSetting setting = SetSystemTime(entry.After, entry.Before);
            if (setting == TClockSetting::Accepted)
                NotifyTaskbarTimeChange();
            entry.ClockRefused = setting != TClockSetting::Accepted;
            const TCorrectionReport report =
                ReportCorrection(entry.Before, entry.After, Settings, setting);
            entry.OnTime = report.OnTime;
            entry.CorrectionText = report.CorrectionText;
        }
        DisconnectIfWanted(Settings.AskDisconnect, Settings.AutoDisconnect);
        AppendLogEntry(LogLines, ProgramDir, Settings, entry);
    } catch (const std::exception& e) {
        // Whatever failed after the queries, the program must still end.
        if (!Settings.SilentMode)
            Application->ShowException(e);
    }

    Button1.SetEnabled(true);
    Application->Terminate();
}
