// The activity log.
#include "sync/ActivityLog.h"

#include "platform/Dialogs.h"
#include "platform/Folders.h"
#include "platform/MonotonicClock.h"
#include "platform/SysUtils.h"
#include "platform/Trace.h"

#include <algorithm>

using namespace tk;

TDateTime UtcToLocalDateTime(const SYSTEMTIME& utc) {
    SYSTEMTIME local;
    UtcToLocalSystemTime(utc, local);
    return SystemTimeToDateTime(local);
}

std::string LogLine(const TLogEntry& entry, bool CorrigeDate) {
    std::string line = "Exécution : " + DateTimeToStr(UtcToLocalDateTime(entry.Before));
    const TDateTime after = UtcToLocalDateTime(entry.After);
    if (entry.ConnFailed) {
        line += " - Erreur de connexion au serveur.";
    } else if (entry.OnTime) {
        line += " - PC à l'heure.";
    } else {
        if (CorrigeDate)
            line += " - Nouvelle date : " + DateToStr(after);
        line += " - Nouvelle heure : " + TimeToStr(after) + " - " + entry.CorrectionText;
    }
    if (entry.ClockRefused)
        line += " - Correction refusée par le système.";
    return line;
}

namespace {

// The log's folder, opened at start-up (or by the first log stage when it was missing) and
// kept, as the log's lines are, for the life of the process: the log stage writes through it
// whatever its path has become meanwhile (a folder swapped for a link, say).
struct TOpenLog {
    std::string fileName;
    TFolder folder;
};

TOpenLog& OpenLog() {
    static TOpenLog log;
    return log;
}

std::string NameIn(const TFolder& folder, const std::string& fileName) {
    return fileName.substr(folder.Path().size());
}

// The log's lines replace `lines`; none when there is no log.
void ReadLog(const TFolder& folder, const std::string& name, TStringList& lines) {
    if (!folder.IsOpen() || !folder.Holds(name)) {
        lines.Clear();
        return;
    }
    const std::string bytes = folder.ReadWhole(name, LogFileByteLimit);
    if (TStringList::CountLines(bytes) > LogFileLineLimit)
        throw EFOpenError("Impossible d'ouvrir le fichier " + folder.Path() + name,
                          "trop de lignes");
    lines.SetText(bytes);
}

// The instances' lock, held from here to the end of the log stage. A second instance waits
// for it at most LogLockWait, trying every LogLockRetry and processing the window's messages
// in between, so the window stays drawn and the wait always ends; past the bound it writes
// anyway: an instance stuck with the lock must not cost this run its line. A lock that cannot
// be had at all is not waited for.
class LogLock {
public:
    LogLock(TFolder& folder, const std::string& name) : folder_(folder) {
        const MonotonicClock::time_point deadline = MonotonicClock::now() + LogLockWait;
        for (;;) {
            const TFolder::TLock lock = folder_.TryLock(name);
            if (lock == TFolder::TLock::Held)
                return;
            if (lock == TFolder::TLock::Unavailable) {
                TraceFailure("journal d'activité", "verrou impossible, écrit sans lui",
                             "prise du verrou");
                return;
            }
            const MonotonicClock::time_point now = MonotonicClock::now();
            if (now >= deadline) {
                TraceFailure("journal d'activité", "verrou toujours pris, écrit sans lui",
                             "attente du verrou");
                return;
            }
            try {
                ProcessMessagesUntilTime(
                    std::min<MonotonicClock::time_point>(deadline, now + LogLockRetry));
            } catch (const Exception& e) {
                TraceFailure("journal d'activité, écrit sans verrou", e.Message, e.Kind,
                             e.SystemCode);
                return;
            }
        }
    }
    LogLock(const LogLock&) = delete;
    LogLock& operator=(const LogLock&) = delete;
    ~LogLock() { folder_.Unlock(); }

private:
    TFolder& folder_;
};

} // namespace

void LoadActivityLog(TStringList& lines, const std::string& ProgramDir, bool& LogFile,
                     bool SilentMode) {
    if (!LogFile)
        return;
    TOpenLog& log = OpenLog();
    log = {LogFileName(ProgramDir), TFolder()};
    try {
        log.folder = TFolder::OfFile(log.fileName, false);
        ReadLog(log.folder, NameIn(log.folder, log.fileName), lines);
    } catch (const EStreamError& e) {
        // Writing a shorter list over a log we could not read would lose it.
        LogFile = false;
        log.folder = TFolder();
        TraceFailure("journal d'activité, journalisation arrêtée", e.Message, e.Kind, e.SystemCode);
        if (!SilentMode)
            MessageDlg(e.Message, TMsgDlgType::mtError, mbOK);
    }
}

void AppendLogEntry(TStringList& lines, const std::string& ProgramDir, const TSettings& settings,
                    const TLogEntry& entry) {
    if (!settings.LogFile)
        return;
    TOpenLog& log = OpenLog();
    const std::string fileName = LogFileName(ProgramDir);
    try {
        // The first line may also be the first file in the user's state folder.
        if (log.fileName != fileName || !log.folder.IsOpen())
            log = {fileName, TFolder::OfFile(fileName, true)};
        const std::string name = NameIn(log.folder, fileName);
        const LogLock lock(log.folder, name);
        // Another instance may have written since start-up: its lines stay.
        ReadLog(log.folder, name, lines);
        if (lines.Count() < LogLineLimit)
            lines.Add(LogLine(entry, settings.CorrigeDate));
        log.folder.ReplaceContents(name, lines.Text());
    } catch (const EStreamError& e) {
        TraceFailure("journal d'activité", e.Message, e.Kind, e.SystemCode);
        if (!settings.SilentMode)
            MessageDlg(e.Message, TMsgDlgType::mtError, mbOK);
    }
}
