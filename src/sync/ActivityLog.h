// The activity log Pendulix.log (beside the program, or where the platform keeps it: see
// LogFileName): read at start-up, one line per run that set the clock, read again and
// rewritten whole under the instances' lock after each such run, its folder made when missing.
// Windows-1252 with CR LF on every system.
#pragma once

#include "platform/Classes.h"
#include "platform/DateTime.h"
#include "platform/SystemTime.h"
#include "sync/Settings.h"

#include <chrono>
#include <cstddef>
#include <string>

// A line is added only while the log holds fewer lines than this.
inline constexpr std::size_t LogLineLimit = 32000;
// A log over these bounds is not read: it is then unreadable, as is one that is a link or a
// special file. 16 MiB holds 32000 lines of over 500 bytes; ten times LogLineLimit leaves room
// for logs joined by hand, while a file of short lines cannot cost much memory once held.
inline constexpr std::size_t LogFileByteLimit = 16u << 20;
inline constexpr std::size_t LogFileLineLimit = 10 * LogLineLimit;
// How long the log stage waits for another instance's lock before it writes anyway, and how
// often it tries meanwhile (processing the window's messages between tries).
inline constexpr std::chrono::seconds LogLockWait{5};
inline constexpr std::chrono::milliseconds LogLockRetry{100};

// What a run hands to its log stage.
struct TLogEntry {
    tk::SYSTEMTIME Before{}; // the clock reading, UTC
    tk::SYSTEMTIME After{};  // the value asked of the clock, UTC
    bool OnTime = false;
    std::string CorrectionText;
    bool ConnFailed = false;
    bool ClockRefused = false;
};

// A UTC clock record as a local date and time.
tk::TDateTime UtcToLocalDateTime(const tk::SYSTEMTIME& utc);

// The log line of a run, in the user's date and time formats.
std::string LogLine(const TLogEntry& entry, bool CorrigeDate);

// Start-up: with LogFile, opens the log's folder (TFolder: on Linux never through a link, and
// only the user's own) and keeps it open for the process's life; the log's lines replace
// `lines`. A folder refused, or a log that exists but cannot be read (a link, a FIFO or
// device, over LogFileByteLimit or LogFileLineLimit, unreadable), is reported (unless
// SilentMode) and turns LogFile off, so it is never overwritten; a diagnostics line says why.
void LoadActivityLog(tk::TStringList& lines, const std::string& ProgramDir, bool& LogFile,
                     bool SilentMode);

// The run's log stage: with LogFile, takes the instances' lock (waiting at most LogLockWait),
// reads the log again through the folder opened at start-up (made now when it was missing),
// so that lines other instances wrote meanwhile are kept, adds the run's line (below the
// limit), rewrites the file and lets the lock go. A failure leaves the old file whole and is
// reported (unless SilentMode) with a diagnostics line.
void AppendLogEntry(tk::TStringList& lines, const std::string& ProgramDir,
                    const TSettings& settings, const TLogEntry& entry);
