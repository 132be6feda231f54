/*
 * Tests the activity log in two parts: LogLine's text for one run's entry, and the two stages in
 * which LoadActivityLog reads the log at start-up and AppendLogEntry later adds the run's line and
 * rewrites the file. Each fixture test points the program folder at a temporary directory, then
 * seeds or breaks the log file, and runs the stages in that order. It then checks the file's
 * bytes, the lines held in memory, the LogFile setting, and the dialogs and diagnostics the fakes
 * record. Tests that need a file size limit, a read-only mount or a killed writer run the code in
 * a forked child, and the child's exit status carries the verdict so those conditions never touch
 * the test process.
 */
#include "sync/ActivityLog.h"

#include "platform/Files.h"
#include "platform/Folders.h"
#include "platform/MessageLoop.h"
#include "platform/MonotonicClock.h"
#include "support/ProgramFixture.h"

#include <gmock/gmock.h>

#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <functional>
#include <iterator>
#include <optional>
#include <random>
#include <vector>

using tk::SYSTEMTIME;

namespace {

std::string Read(const std::filesystem::path& file) {
    // Binary mode keeps CR LF pairs and NUL bytes exactly as stored, which the byte-for-byte
    // comparisons below rely on.
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The files a rewrite left beside the log: temporary files it should have removed.
std::vector<std::string> Leftovers(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    // Every name but the log's counts, so this is only meaningful in a folder holding nothing
    // else.
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().filename() != "Pendulix.log")
            names.push_back(entry.path().filename().string());
    return names;
}
void Write(const std::filesystem::path& file, const std::string& bytes) {
    // Binary mode, so each "\n" written stays one byte and the test fully controls the line
    // endings the load will see.
    std::ofstream(file, std::ios::binary) << bytes;
}

// 9 December 2004, UTC; the fake local time is UTC + 1 hour.
constexpr SYSTEMTIME Utc(std::uint16_t h, std::uint16_t m, std::uint16_t s, std::uint16_t ms = 0) {
    // The fields follow the SYSTEMTIME order of year, month, day of week, day, hour, minute,
    // second and millisecond, so 4 fills wDayOfWeek and 9 is the day.
    return {2004, 12, 4, 9, h, m, s, ms};
}

// One LogLine row: the entry, the flag passed as LogLine's second argument, and the exact text
// expected.
struct LineCase {
    const char* name;
    TLogEntry entry;
    bool corrigeDate;
    const char* line;
};

// A failing row is named, not dumped as bytes.
void PrintTo(const LineCase& c, std::ostream* os) {
    *os << c.name;
}

const LineCase lineCases[] = {
    {"OnTime",
     {Utc(9, 37, 5), Utc(9, 37, 8), true, "", false, false},
     false,
     "Exécution : 09/12/2004 10:37:05 - PC à l'heure."},
    {"TwoHoursBehind",
     {Utc(7, 37, 5), Utc(9, 37, 5), false, "Le PC retardait de 2 heures.", false, false},
     false,
     "Exécution : 09/12/2004 08:37:05 - Nouvelle heure : 10:37:05 - Le PC retardait de 2 "
     "heures."},
    {"WithTheDateEvenUnchanged",
     {Utc(7, 37, 5), Utc(9, 37, 5), false, "Le PC retardait de 2 heures.", false, false},
     true,
     "Exécution : 09/12/2004 08:37:05 - Nouvelle date : 09/12/2004 - Nouvelle heure : 10:37:05 "
     "- Le PC retardait de 2 heures."},
    {"SecondsCutNotRounded",
     {Utc(9, 37, 5, 999), Utc(9, 37, 5), true, "", false, false},
     false,
     "Exécution : 09/12/2004 10:37:05 - PC à l'heure."},
    {"LocalMidnightBeforeShowsTheDateAlone",
     {Utc(23, 0, 0, 400), Utc(23, 0, 2), true, "", false, false},
     false,
     "Exécution : 10/12/2004 - PC à l'heure."},
    {"LocalMidnightAfterShowsTheTime",
     {Utc(22, 0, 0), Utc(23, 0, 0), false, "Le PC retardait de 1 heure.", false, false},
     false,
     "Exécution : 09/12/2004 23:00:00 - Nouvelle heure : 00:00:00 - Le PC retardait de 1 heure."},
    {"Refused",
     {Utc(7, 37, 5), Utc(9, 37, 5), false, "Le PC retardait de 2 heures.", false, true},
     false,
     "Exécution : 09/12/2004 08:37:05 - Nouvelle heure : 10:37:05 - Le PC retardait de 2 "
     "heures. - Correction refusée par le système."},
    {"ConnectionFailedComesFirst",
     {Utc(9, 37, 5), Utc(9, 37, 5), true, "", true, false},
     true,
     "Exécution : 09/12/2004 10:37:05 - Erreur de connexion au serveur."},
};

class LogLineTest : public ProgramFixture, public testing::WithParamInterface<LineCase> {};

TEST_P(LogLineTest, Text) {
    // Local time becomes UTC + 1 hour, which every expected text above assumes.
    tk::fake::TheClock().localOffsetMinutes = 60;
    EXPECT_EQ(LogLine(GetParam().entry, GetParam().corrigeDate), GetParam().line);
}

// Each instantiated test takes its row's name, so a failure points to the row.
INSTANTIATE_TEST_SUITE_P(Lines, LogLineTest, testing::ValuesIn(lineCases),
                         [](const auto& info) { return std::string(info.param.name); });

class ActivityLogTest : public ProgramFixture {
protected:
    void SetUp() override {
        ProgramFixture::SetUp();
        // The trailing slash matters because the code joins the file name straight onto this
        // string, as the dialog texts below show.
        programDir_ = Dir().string() + "/";
        log_ = Dir() / "Pendulix.log";
        settings_.LogFile = true;
        // An on-time run whose written form is NewLine.
        entry_ = {Utc(9, 37, 5), Utc(9, 37, 6), true, "", false, false};
    }
    // Start-up, then one run's log stage.
    void LoadAndAppend() {
        // This can turn settings_.LogFile off, and AppendLogEntry then sees that through
        // settings_, so the order of these calls matters.
        LoadActivityLog(lines_, programDir_, settings_.LogFile, settings_.SilentMode);
        AppendLogEntry(lines_, programDir_, settings_, entry_);
    }

    std::string programDir_;
    std::filesystem::path log_;
    TSettings settings_;
    TLogEntry entry_;
    tk::TStringList lines_;
};

// entry_'s line as the file holds it, ending in CR LF; it shows 09:37:05 because no local offset
// is set in this fixture.
const std::string NewLine = "Ex\xE9"
                            "cution : 09/12/2004 09:37:05 - PC \xE0 l'heure.\r\n";

TEST_F(ActivityLogTest, FilesInAndOut) {
    const struct {
        const char* name;
        // nullopt means the file is absent, while an empty string means an empty file exists; the
        // two rows must both give NewLine.
        std::optional<std::string> before; // no file when empty
        std::string after;
    } cases[] = {
        {"NoFile", std::nullopt, NewLine},
        {"EmptyFile", std::string(), NewLine},
        {"LineFeedsOnly", std::string("a\nb"), "a\r\nb\r\n" + NewLine},
        {"EmptyLinesAndALoneCarriageReturn", std::string("a\r\n\r\n\nb\r"),
         "a\r\n\r\n\r\nb\r\n" + NewLine},
        {"NulByteKept", std::string("a\0b\r\nc\r\n", 8), std::string("a\0b\r\nc\r\n", 8) + NewLine},
        {"AccentsKept", std::string("\xE9t\xE9 \x80\r\n"), "\xE9t\xE9 \x80\r\n" + NewLine},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both are reset so each row starts as a fresh start-up; otherwise lines_ would still hold
        // the previous row's lines.
        std::filesystem::remove(log_);
        lines_.Clear();
        if (c.before)
            Write(log_, *c.before);
        LoadAndAppend();
        EXPECT_EQ(Read(log_), c.after);
        // The rewrite goes through a temporary file, and none may survive it.
        EXPECT_THAT(Leftovers(Dir()), testing::IsEmpty());
    }
}

TEST_F(ActivityLogTest, TheLineLimit) {
    std::string full;
    // 31999 lines, so the run's line makes exactly 32000.
    for (int i = 1; i < 32000; ++i)
        full += "l" + std::to_string(i) + "\n";
    Write(log_, full);
    LoadAndAppend();
    EXPECT_EQ(lines_.Count(), 32000u);
    EXPECT_EQ(lines_[31999], "Exécution : 09/12/2004 09:37:05 - PC à l'heure.");

    // Full: nothing added, but the file is still rewritten (here: with CR LF).
    Write(log_, full + "last\n");
    lines_.Clear();
    LoadAndAppend();
    EXPECT_EQ(lines_.Count(), 32000u);
    EXPECT_EQ(lines_[31999], "last");
    const std::string bytes = Read(log_);
    // The last six bytes are "last\r\n", which shows the rewrite turned LF into CR LF even though
    // no line was added.
    EXPECT_EQ(bytes.substr(bytes.size() - 6), "last\r\n");
    EXPECT_EQ(bytes.substr(0, 4), "l1\r\n");
}

TEST_F(ActivityLogTest, ALogOfTooManyLinesIsUnreadableAndKept) {
    // Short lines cost far more memory held than read: the line bound keeps that small.
    for (const std::size_t count : {LogFileLineLimit, LogFileLineLimit + 1}) {
        SCOPED_TRACE(count);
        const std::string log(count, '\n');
        Write(log_, log);
        lines_.Clear();
        settings_.LogFile = true;
        // The fakes are reset so that each count's dialogs are counted on their own.
        tk::fake::Reset();
        LoadAndAppend();
        const bool read = count <= LogFileLineLimit;
        EXPECT_EQ(settings_.LogFile, read);
        EXPECT_EQ(lines_.Count(), read ? count : 0u);
        std::string rewritten;
        for (std::size_t i = 0; i < count; ++i)
            rewritten += "\r\n";
        EXPECT_EQ(Read(log_), read ? rewritten : log);
        EXPECT_EQ(tk::fake::Dialogs().size(), read ? 0u : 1u);
    }
}

TEST_F(ActivityLogTest, LogFileOffLeavesTheFileAlone) {
    Write(log_, "a\nb");
    settings_.LogFile = false;
    // With logging off, neither stage reads or rewrites, so the LF-only bytes survive.
    LoadAndAppend();
    EXPECT_EQ(lines_.Count(), 0u);
    EXPECT_EQ(Read(log_), "a\nb");
}

TEST_F(ActivityLogTest, ALogThatCannotBeReadTurnsLoggingOff) {
    // A link is refused, not followed, whatever it leads to.
    std::filesystem::create_symlink("/proc/self/mem", log_);
    LoadActivityLog(lines_, programDir_, settings_.LogFile, settings_.SilentMode);
    EXPECT_FALSE(settings_.LogFile);
    ASSERT_EQ(tk::fake::Dialogs().size(), 1u);
    EXPECT_EQ(tk::fake::Dialogs()[0].caption, "Erreur");
    EXPECT_EQ(tk::fake::Dialogs()[0].text, "Impossible d'ouvrir le fichier " + log_.string());
    // The append that follows, with LogFile now off, must leave the link itself in place.
    AppendLogEntry(lines_, programDir_, settings_, entry_);
    EXPECT_TRUE(std::filesystem::is_symlink(log_));
}

TEST_F(ActivityLogTest, AFolderInTheLogsPlaceIsReportedAndKept) {
    // A non-empty folder sits where the log belongs: the rewrite fails as a create error, and the
    // folder and its content stay.
    std::filesystem::create_directories(log_ / "inside");
    LoadAndAppend();
    EXPECT_TRUE(std::filesystem::is_directory(log_ / "inside"));
    ASSERT_EQ(tk::fake::Dialogs().size(), 1u);
    EXPECT_EQ(tk::fake::Dialogs()[0].text, "Impossible de créer le fichier " + log_.string());
    EXPECT_THAT(Leftovers(Dir()), testing::IsEmpty());
}

TEST_F(ActivityLogTest, TheFirstLineMakesTheLogsFolder) {
    // The whole folder chain is missing, and the first write makes it without any dialog.
    programDir_ = (Dir() / "state" / "pendulix").string() + "/";
    LoadAndAppend();
    EXPECT_EQ(Read(Dir() / "state" / "pendulix" / "Pendulix.log"), NewLine);
    EXPECT_TRUE(tk::fake::Dialogs().empty());
}

TEST_F(ActivityLogTest, AFolderThatCannotBeMadeIsReportedWithTheLogsPath) {
    // A plain file named state blocks the chain, and the dialog still names the log's full path
    // rather than the folder.
    Write(Dir() / "state", "a file where the folder should be");
    programDir_ = (Dir() / "state" / "pendulix").string() + "/";
    LoadAndAppend();
    ASSERT_EQ(tk::fake::Dialogs().size(), 1u);
    EXPECT_EQ(tk::fake::Dialogs()[0].text,
              "Impossible de créer le fichier " + programDir_ + "Pendulix.log");
}

TEST_F(ActivityLogTest, AReadOnlyFolderIsReportedAndTheOldLogKept) {
    Write(log_, "old\r\n");
    // The child takes the read-only state and the test's verdict, so the parent's folder stays
    // writable for cleanup.
    const pid_t child = fork();
    if (child == 0) {
        // Root writes anywhere, so the folder is made read-only by a mount of its own (in a
        // mount namespace of this child); elsewhere its mode is enough.
        const std::string folder = Dir().string();
        // The private mount namespace keeps the read-only bind mount inside this child; it goes
        // away when the child exits.
        const bool mounted =
            unshare(CLONE_NEWNS) == 0 &&
            mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
            mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) == 0 &&
            mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
        // When the mount fails, the child falls back to chmod 0555. Root ignores that mode, so
        // exit status 2 means the setup, not the code, failed.
        if (!mounted && (geteuid() == 0 || chmod(folder.c_str(), 0555) != 0))
            _exit(2);
        LoadAndAppend();
        const bool reported =
            tk::fake::Dialogs().size() == 1 &&
            tk::fake::Dialogs()[0].text == "Impossible de créer le fichier " + log_.string();
        // Exit 0 means exactly one dialog with the create-error text; 1 means anything else.
        _exit(reported ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // The mode is restored before the asserts, so a failure cannot leave the fixture unable to
    // remove the folder.
    chmod(Dir().c_str(), 0755);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_NE(WEXITSTATUS(status), 2) << "could not make the folder read-only";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the failure was not reported as it should";
    EXPECT_EQ(Read(log_), "old\r\n");
    EXPECT_THAT(Leftovers(Dir()), testing::IsEmpty());
}

TEST_F(ActivityLogTest, AWriteThatStopsShortIsReportedAndTheOldLogKept) {
    Write(log_, "old\r\n");
    const pid_t child = fork();
    if (child == 0) {
        // A file size limit makes the write stop short.
        signal(SIGXFSZ, SIG_IGN);
        // Eight bytes is less than "old\r\n" plus NewLine, so the rewrite must stop partway.
        const rlimit limit{8, 8};
        setrlimit(RLIMIT_FSIZE, &limit);
        LoadAndAppend();
        const bool reported = tk::fake::Dialogs().size() == 1 &&
                              tk::fake::Dialogs()[0].text == "Erreur d'écriture dans le flux";
        _exit(reported ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(Read(log_), "old\r\n");
    EXPECT_THAT(Leftovers(Dir()), testing::IsEmpty());
}

TEST_F(ActivityLogTest, AKilledRewriteLeavesTheOldOrTheNewLogNeverAMix) {
    const std::string oldLog(300000, 'o');
    const std::string newLog(600000, 'n');
    Write(log_, oldLog);
    // The fixed seed makes the kill delays, and so any failure, repeat on each run.
    std::mt19937 random(42);
    for (int attempt = 0; attempt < 60; ++attempt) {
        const pid_t child = fork();
        if (child == 0) {
            // Odd attempts write the old text and even ones the new, so both directions of
            // replacement are killed midway; the sizes differ, so a mix or a cut shows in the
            // length.
            tk::ReplaceFileContents(log_.string(), attempt % 2 ? oldLog : newLog);
            _exit(0);
        }
        // A random delay of 0 to 3 ms lands the kill before, during or after the replacement.
        usleep(std::uniform_int_distribution<useconds_t>(0, 3000)(random));
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        const std::string now = Read(log_);
        ASSERT_TRUE(now == oldLog || now == newLog)
            << "attempt " << attempt << ": " << now.size() << " bytes";
    }
}

TEST_F(ActivityLogTest, LinesAnotherInstanceWroteSinceStartUpAreKept) {
    Write(log_, "mine\r\n");
    LoadActivityLog(lines_, programDir_, settings_.LogFile, settings_.SilentMode);
    // A second instance logs its run while this one waits, say on its result box.
    Write(log_, "mine\r\ntheirs\r\n");
    // The append reads the file again instead of writing only what start-up saw, so the other
    // instance's line survives.
    AppendLogEntry(lines_, programDir_, settings_, entry_);
    EXPECT_EQ(Read(log_), "mine\r\ntheirs\r\n" + NewLine);
    // Three lines: the one seen at start-up, the other instance's, and this run's.
    EXPECT_EQ(lines_.Count(), 3u);
}

TEST_F(ActivityLogTest, ALogRemovedSinceStartUpStartsAgainWithTheRunsLine) {
    Write(log_, "old\r\n");
    LoadActivityLog(lines_, programDir_, settings_.LogFile, settings_.SilentMode);
    std::filesystem::remove(log_);
    // The line held since start-up is not restored: only the run's line is written.
    AppendLogEntry(lines_, programDir_, settings_, entry_);
    EXPECT_EQ(Read(log_), NewLine);
}

TEST_F(ActivityLogTest, ALogMadeUnreadableSinceStartUpIsReportedAndKept) {
    LoadActivityLog(lines_, programDir_, settings_.LogFile, settings_.SilentMode);
    std::filesystem::create_symlink("/proc/self/mem", log_);
    AppendLogEntry(lines_, programDir_, settings_, entry_);
    EXPECT_TRUE(std::filesystem::is_symlink(log_));
    ASSERT_EQ(tk::fake::Dialogs().size(), 1u);
    EXPECT_EQ(tk::fake::Dialogs()[0].text, "Impossible d'ouvrir le fichier " + log_.string());
    // The diagnostics line adds the stage, the step and the system error number, here ELOOP.
    ASSERT_EQ(tk::fake::Diagnostics().size(), 1u);
    EXPECT_EQ(tk::fake::Diagnostics()[0],
              "pendulix: journal d'activité: Impossible d'ouvrir le fichier " + log_.string() +
                  " [ouverture du fichier, code " + std::to_string(ELOOP) + "]");
}

// The lock another instance holds: waited for in the message loop, at most LogLockWait.
TEST_F(ActivityLogTest, TheLogStageWaitsForAnotherInstancesLock) {
    const struct {
        const char* name;
        // The lock is released after this delay by a timer; with nullopt it is never released.
        std::optional<std::chrono::milliseconds> releasedAfter; // never when empty
        bool traced;
    } cases[] = {
        {"ReleasedSoon", std::chrono::milliseconds(1200), false},
        {"HeldPastTheBound", std::nullopt, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tk::fake::Reset();
        tk::fake::DriveMonotonicClock();
        Write(log_, "old\r\n");
        lines_.Clear();
        // A second handle on the log's folder takes the lock, as another instance would.
        tk::TFolder other = tk::TFolder::OfFile(log_.string(), false);
        ASSERT_EQ(other.TryLock("Pendulix.log"), tk::TFolder::TLock::Held);
        std::optional<std::string> seenByTheOther;
        if (c.releasedAfter)
            tk::StartTimer(static_cast<unsigned>(c.releasedAfter->count()), [&] {
                seenByTheOther = Read(log_);
                other.Unlock();
            });
        const auto began = tk::MonotonicClock::now();
        LoadAndAppend();
        const auto waited = tk::MonotonicClock::now() - began;
        // The log gets the run's line in both rows, even when the lock was never let go.
        EXPECT_EQ(Read(log_), "old\r\n" + NewLine);
        if (c.releasedAfter) {
            EXPECT_EQ(seenByTheOther, "old\r\n") << "written while the other held the lock";
            EXPECT_GE(waited, *c.releasedAfter);
            // The wait checks the lock every LogLockRetry, so it can overshoot by up to one retry;
            // twice that gives margin.
            EXPECT_LT(waited, *c.releasedAfter + 2 * LogLockRetry);
        } else {
            EXPECT_GE(waited, LogLockWait);
            EXPECT_LT(waited, LogLockWait + 2 * LogLockRetry);
        }
        EXPECT_EQ(tk::fake::Diagnostics().size(), c.traced ? 1u : 0u);
        EXPECT_TRUE(tk::fake::Dialogs().empty());
        EXPECT_NE(
            std::count(tk::fake::Journal().begin(), tk::fake::Journal().end(), "ProcessMessages"),
            0)
            << "the window was not kept drawn";
        // The lock is let go after the log stage: the other can take it again.
        EXPECT_EQ(other.TryLock("Pendulix.log"), tk::TFolder::TLock::Held);
        other.Unlock();
    }
}

// The append writes into the folder opened by LoadActivityLog, not through the path again.
TEST_F(ActivityLogTest, TheFolderOpenedAtStartUpIsTheOneWritten) {
    const auto state = Dir() / "state";
    std::filesystem::create_directory(state);
    std::filesystem::create_directory(Dir() / "root-only");
    programDir_ = state.string() + "/";
    LoadActivityLog(lines_, programDir_, settings_.LogFile, settings_.SilentMode);
    // While the run waits, the folder is swapped for a link to a folder only root may write.
    std::filesystem::rename(state, Dir() / "moved");
    std::filesystem::create_directory_symlink(Dir() / "root-only", state);
    AppendLogEntry(lines_, programDir_, settings_, entry_);
    EXPECT_EQ(Read(Dir() / "moved" / "Pendulix.log"), NewLine);
    // Nothing may land in the folder the link points to.
    EXPECT_TRUE(std::filesystem::is_empty(Dir() / "root-only"));
    EXPECT_TRUE(tk::fake::Dialogs().empty());
}

// A folder the log must not be kept in: logging off from start-up, with the unreadable log's
// text and a diagnostics line saying why; nothing is made or written there.
TEST_F(ActivityLogTest, AFolderRefusedAtStartUpTurnsLoggingOff) {
    const struct {
        const char* name;
        std::function<void(const std::filesystem::path& dir)> make;
        const char* folder; // the log's, under Dir()
        std::string diagnostic;
    } cases[] = {
        {"WritableByOthers",
         [](const auto& d) {
             std::filesystem::create_directory(d / "shared");
             // Permissions all gives everyone write access to the folder, which start-up refuses.
             std::filesystem::permissions(d / "shared", std::filesystem::perms::all);
         },
         "shared", "[dossier modifiable par d'autres]"},
        {"ALinkInThePath",
         [](const auto& d) {
             std::filesystem::create_directories(d / "real" / "pendulix");
             // One component of the log's path is a link, which is refused with ELOOP even though
             // it leads to a real folder.
             std::filesystem::create_directory_symlink(d / "real", d / "state");
         },
         "state/pendulix", "[lien dans le chemin, code " + std::to_string(ELOOP) + "]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tk::fake::Reset();
        settings_.LogFile = true;
        lines_.Clear();
        // Each row builds a different subfolder of Dir(), so the rows do not disturb each other.
        c.make(Dir());
        programDir_ = (Dir() / c.folder).string() + "/";
        LoadAndAppend();
        EXPECT_FALSE(settings_.LogFile);
        ASSERT_EQ(tk::fake::Dialogs().size(), 1u);
        EXPECT_EQ(tk::fake::Dialogs()[0].text,
                  "Impossible d'ouvrir le fichier " + programDir_ + "Pendulix.log");
        ASSERT_EQ(tk::fake::Diagnostics().size(), 1u);
        EXPECT_THAT(tk::fake::Diagnostics()[0],
                    testing::StartsWith("pendulix: journal d'activité, journalisation arrêtée: "
                                        "Impossible d'ouvrir le fichier "));
        EXPECT_THAT(tk::fake::Diagnostics()[0], testing::EndsWith(c.diagnostic));
        // Nothing was created where it was refused, not even an empty log.
        EXPECT_FALSE(std::filesystem::exists(Dir() / c.folder / "Pendulix.log"));
    }
}

} // namespace
