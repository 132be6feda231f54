// The log's folder on Windows: missing folders made on the way, a file in the folder's place
// refused with the system's code, and the instances' lock (LockFileEx on a lock file beside
// the log) held by one handle at a time.
#include "platform/Folders.h"

#include "platform/SysUtils.h"
#include "support/TestFolder.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// Each test works under folder_, the folder TestFolder makes with this prefix; Name turns a path
// into the narrow string that TFolder::OfFile takes.
class Win32Folders : public TestFolder {
protected:
    Win32Folders() : TestFolder("pendulix-folders-") {}
    std::string Name(const fs::path& path) const { return path.string(); }
};

// With false, OfFile only opens a folder that already exists, so the first call fails and leaves
// nothing on disk. With true, it makes both missing levels, state and pendulix.
TEST_F(Win32Folders, MissingFoldersAreMadeOnlyWhenAsked) {
    const std::string log = Name(folder_ / "state" / "pendulix" / "Pendulix.log");
    EXPECT_FALSE(tk::TFolder::OfFile(log, false).IsOpen());
    EXPECT_FALSE(fs::exists(folder_ / "state"));
    const tk::TFolder folder = tk::TFolder::OfFile(log, true);
    ASSERT_TRUE(folder.IsOpen());
    EXPECT_TRUE(fs::is_directory(folder_ / "state" / "pendulix"));
    // Path is the folder's name with a trailing backslash, for example "...\state\pendulix\", so a
    // file name can be appended to it directly.
    EXPECT_EQ(folder.Path(), Name(folder_ / "state" / "pendulix") + "\\");
    folder.ReplaceContents("Pendulix.log", "one\r\n");
    EXPECT_TRUE(folder.Holds("Pendulix.log"));
    // The CRLF written by ReplaceContents comes back byte for byte.
    EXPECT_EQ(folder.ReadWhole("Pendulix.log", 100), "one\r\n");
    EXPECT_TRUE(tk::TFolder::OfFile(log, false).IsOpen()) << "an existing folder";
}

TEST_F(Win32Folders, AFileInAFoldersPlaceIsRefusedWithItsCode) {
    // A regular file named state stands where OfFile(log, true) would have to make a folder.
    std::ofstream(folder_ / "state") << "x";
    const std::string log = Name(folder_ / "state" / "pendulix" / "Pendulix.log");
    // Read at start-up: no log yet. Made at the log stage: refused, saying why.
    EXPECT_FALSE(tk::TFolder::OfFile(log, false).IsOpen());
    // OfFile is expected to throw; ADD_FAILURE runs only if it returned a folder instead.
    try {
        tk::TFolder::OfFile(log, true);
        ADD_FAILURE() << "made";
    } catch (const tk::EFCreateError& e) {
        EXPECT_EQ(e.Message, "Impossible de créer le fichier " + log);
        EXPECT_EQ(e.Kind, "pas un dossier");
        // SystemCode carries the Windows error code, here ERROR_DIRECTORY. Kind carries the short
        // French text for it.
        EXPECT_EQ(e.SystemCode, ERROR_DIRECTORY);
    }
    // The refused call leaves the blocking file in place rather than removing it.
    EXPECT_TRUE(fs::is_regular_file(folder_ / "state"));
}

// Two TFolders on the same folder act as two instances of the program. The lock file is the log's
// name followed by ".lock".
TEST_F(Win32Folders, OneHandleHoldsTheLockAtATime) {
    const std::string log = Name(folder_ / "Pendulix.log");
    tk::TFolder first = tk::TFolder::OfFile(log, false);
    tk::TFolder second = tk::TFolder::OfFile(log, false);
    ASSERT_EQ(first.TryLock("Pendulix.log"), tk::TFolder::TLock::Held);
    EXPECT_TRUE(fs::exists(folder_ / "Pendulix.log.lock"));
    EXPECT_EQ(second.TryLock("Pendulix.log"), tk::TFolder::TLock::Busy);
    first.Unlock();
    EXPECT_EQ(second.TryLock("Pendulix.log"), tk::TFolder::TLock::Held);
    EXPECT_EQ(first.TryLock("Pendulix.log"), tk::TFolder::TLock::Busy);
    { const tk::TFolder gone = std::move(second); }
    EXPECT_EQ(first.TryLock("Pendulix.log"), tk::TFolder::TLock::Held)
        << "a TFolder that goes lets its lock go";
    first.Unlock();
    // After the last Unlock, the lock file beside the log is removed.
    EXPECT_FALSE(fs::exists(folder_ / "Pendulix.log.lock")) << "left beside the log";
}

// A default TFolder, and a folder deleted after it was opened, both answer Unavailable at once
// instead of blocking.
TEST_F(Win32Folders, ALockThatCannotBeHadIsNotWaitedFor) {
    EXPECT_EQ(tk::TFolder().TryLock("Pendulix.log"), tk::TFolder::TLock::Unavailable);
    tk::TFolder gone = tk::TFolder::OfFile(Name(folder_ / "gone" / "Pendulix.log"), true);
    ASSERT_TRUE(gone.IsOpen());
    fs::remove(folder_ / "gone");
    EXPECT_EQ(gone.TryLock("Pendulix.log"), tk::TFolder::TLock::Unavailable);
}

} // namespace
