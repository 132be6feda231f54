// The log's folder over POSIX: reached one component at a time and never through a link, made
// for the owner alone, refused when another user owns it or others may write in it; what is
// read, written and locked through it stays in the folder that was opened, whatever its path
// becomes afterwards.
#include "platform/Folders.h"

#include "platform/SysUtils.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>

namespace tk {
namespace {

namespace fs = std::filesystem;

// Writes in binary mode, so the "\r\n" endings the tests compare come back byte for byte. An
// existing file is truncated first.
void Write(const fs::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary) << bytes;
}
// Reads the whole file in binary mode. A file that cannot be opened yields an empty string rather
// than an error.
std::string Read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
// The mode is set after creation so that the umask does not change it. fs::perms::all, for
// example, gives the 0777 folder of the WritableByAll row.
void MakeFolder(const fs::path& folder, fs::perms perms = fs::perms::owner_all) {
    fs::create_directories(folder);
    fs::permissions(folder, perms);
}

// Gives each test its own top folder under the test temporary directory, named after the test, so
// that rows do not see each other's leftovers.
class Folders : public testing::Test {
protected:
    void SetUp() override {
        const auto* info = testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string("pendulix-folders-") + info->name();
        // A parameterised test is named like "OpenedMissingOrRefused/OwnFolder". Replacing '/'
        // keeps the name a single path component rather than a nested path.
        for (char& ch : name)
            ch = ch == '/' ? '_' : ch;
        top_ = fs::path(testing::TempDir()) / name;
        // Clears what a run that stopped early left behind before the folder is made again.
        fs::remove_all(top_);
        fs::create_directories(top_);
        // Makes the top folder the owner's alone (0700), so that no check on it is refused for
        // group or others' write bits.
        fs::permissions(top_, fs::perms::owner_all);
    }
    void TearDown() override { fs::remove_all(top_); }

    fs::path top_;
};

// Open: OfFile returns an open folder. Missing: it returns one that is not open, without throwing.
// Refused: it throws an EStreamError.
enum class Outcome { Open, Missing, Refused };

struct FolderCase {
    const char* name;
    std::function<void(const fs::path& top)> make;
    // A relative path that is joined to top_ before the call.
    const char* log; // under top
    // Passed as OfFile's second argument. In a refused row it also chooses EFCreateError and the
    // "créer" message instead of "ouvrir".
    bool create;
    Outcome outcome;
    // Compared with the exception's Kind, the French text naming why the folder was turned down.
    const char* kind = ""; // for Refused
    // Compared with the exception's SystemCode as it stands. The rows refused for the folder's
    // owner or mode carry 0.
    int code = 0;          // for Refused; -1: any system code
    // Such a row runs only when the effective uid is 0 and the chown in make really took effect.
    bool needsRoot = false;
};

// AFileOnTheWayIsNoLogYet and AFileOnTheWay share one setup and differ only in create: without it
// the log is simply Missing, with it the walk stops on the file with ENOTDIR.
const FolderCase folderCases[] = {
    {"OwnFolder", [](const fs::path& t) { fs::create_directory(t / "own"); }, "own/Pendulix.log",
     false, Outcome::Open},
    {"MissingFolderNotMade", [](const fs::path&) {}, "state/pendulix/Pendulix.log", false,
     Outcome::Missing},
    {"MissingFoldersMade", [](const fs::path&) {}, "state/pendulix/Pendulix.log", true,
     Outcome::Open},
    {"LinkAsTheFolder",
     [](const fs::path& t) {
         // The link replaces the log's own folder, so even a plain open, without create, has to
         // meet it.
         fs::create_directory(t / "real");
         fs::create_directory_symlink(t / "real", t / "state");
     },
     "state/Pendulix.log", false, Outcome::Refused, "lien dans le chemin", ELOOP},
    {"LinkHigherUp",
     [](const fs::path& t) {
         // Here the link is a component above the log's folder, and "real/pendulix" exists, so
         // following it would have succeeded.
         fs::create_directories(t / "real" / "pendulix");
         fs::create_directory_symlink(t / "real", t / "state");
     },
     "state/pendulix/Pendulix.log", true, Outcome::Refused, "lien dans le chemin", ELOOP},
    {"LinkWhereAFolderWouldBeMade",
     [](const fs::path& t) { fs::create_directory_symlink(t / "elsewhere", t / "state"); },
     "state/pendulix/Pendulix.log", true, Outcome::Refused, "lien dans le chemin", ELOOP},
    {"AFileOnTheWayIsNoLogYet", [](const fs::path& t) { Write(t / "state", "x"); },
     "state/pendulix/Pendulix.log", false, Outcome::Missing},
    {"AFileOnTheWay", [](const fs::path& t) { Write(t / "state", "x"); },
     "state/pendulix/Pendulix.log", true, Outcome::Refused, "pas un dossier", ENOTDIR},
    {"WritableByAll", [](const fs::path& t) { MakeFolder(t / "shared", fs::perms::all); },
     "shared/Pendulix.log", false, Outcome::Refused, "dossier modifiable par d'autres", 0},
    {"WritableByTheGroup",
     [](const fs::path& t) {
         // group_all includes group write, which is refused just like write for everyone.
         MakeFolder(t / "shared", fs::perms::owner_all | fs::perms::group_all);
     },
     "shared/Pendulix.log", true, Outcome::Refused, "dossier modifiable par d'autres", 0},
    {"StickyAndWritableByAll",
     [](const fs::path& t) { MakeFolder(t / "tmp", fs::perms::all | fs::perms::sticky_bit); },
     "tmp/Pendulix.log", false, Outcome::Refused, "dossier modifiable par d'autres", 0},
    {"AnotherUsersFolder",
     [](const fs::path& t) {
         // 0755: others may read and enter but not write, so only the owner check can refuse this
         // folder.
         MakeFolder(t / "theirs", fs::perms::owner_all | fs::perms::group_read |
                                      fs::perms::group_exec | fs::perms::others_read |
                                      fs::perms::others_exec);
         // Fails where uid 65534 is not mapped: the row is then skipped.
         (void)::chown((t / "theirs").c_str(), 65534, 65534);
     },
     "theirs/Pendulix.log", false, Outcome::Refused, "dossier d'un autre utilisateur", 0, true},
};

// Makes gtest print a row by its name instead of dumping the bytes of a struct that holds a
// std::function.
void PrintTo(const FolderCase& c, std::ostream* os) {
    *os << c.name;
}

// Combines the per-test top folder with one FolderCase row as the parameter.
class FolderShapes : public Folders, public testing::WithParamInterface<FolderCase> {};

TEST_P(FolderShapes, OpenedMissingOrRefused) {
    const FolderCase& c = GetParam();
    // Skips before make runs, so a non-root run does not even try the chown.
    if (c.needsRoot && ::geteuid() != 0)
        GTEST_SKIP() << "only root can give a folder to another user";
    c.make(top_);
    // make ignores chown's result, so the owner is checked here. If the folder is still the
    // effective user's own, the row has nothing to test.
    struct stat theirs;
    if (c.needsRoot &&
        (::stat((top_ / "theirs").c_str(), &theirs) != 0 || theirs.st_uid == ::geteuid()))
        GTEST_SKIP() << "no other user to give the folder to";
    const std::string log = (top_ / c.log).string();
    switch (c.outcome) {
    case Outcome::Open: {
        // With create set, OfFile here makes every missing folder on the way, as the
        // MissingFoldersMade row asks.
        const TFolder folder = TFolder::OfFile(log, c.create);
        ASSERT_TRUE(folder.IsOpen());
        // Path() reports the folder part of the log's path, as ExtractFilePath gives it.
        EXPECT_EQ(folder.Path(), ExtractFilePath(log));
        // Every folder made on the way is the owner's alone.
        for (fs::path made = fs::path(log).parent_path(); c.create && made != top_;
             made = made.parent_path())
            EXPECT_EQ(fs::status(made).permissions() & fs::perms::all, fs::perms::owner_all)
                << made;
        break;
    }
    case Outcome::Missing:
        // A missing folder is not an error when create is false: the TFolder is just not open.
        EXPECT_FALSE(TFolder::OfFile(log, c.create).IsOpen());
        // In AFileOnTheWayIsNoLogYet "state" is a file, so this also holds when something already
        // stands under that name.
        EXPECT_FALSE(fs::is_directory(top_ / "state")) << "made without being asked";
        break;
    case Outcome::Refused:
        try {
            TFolder::OfFile(log, c.create);
            ADD_FAILURE() << "opened";
        } catch (const EStreamError& e) {
            // The message names the log file, not the folder that was refused, and its verb
            // follows create.
            EXPECT_EQ(e.Message, (c.create ? "Impossible de créer le fichier "
                                           : "Impossible d'ouvrir le fichier ") +
                                     log);
            // EFCreateError is thrown exactly when create was asked for, and only then.
            EXPECT_EQ(c.create, dynamic_cast<const EFCreateError*>(&e) != nullptr);
            EXPECT_EQ(e.Kind, c.kind);
            EXPECT_EQ(e.SystemCode, c.code);
        }
        // Nothing made through a link or where a file stands.
        EXPECT_FALSE(fs::exists(top_ / "elsewhere"));
        // LinkHigherUp leaves "real/pendulix" in place, so a log here would mean the walk went
        // through the link.
        EXPECT_FALSE(fs::exists(top_ / "real" / "Pendulix.log"));
        break;
    }
}

// The row's name becomes the test's name suffix, which is why SetUp replaces the '/' before it.
INSTANTIATE_TEST_SUITE_P(Table, FolderShapes, testing::ValuesIn(folderCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Folders, AFolderSwappedForALinkAfterOpeningChangesNothing) {
    MakeFolder(top_ / "state");
    Write(top_ / "state" / "Pendulix.log", "old\r\n");
    MakeFolder(top_ / "root-only");
    // Opened before the swap: from here on the TFolder works on the folder it reached, not on the
    // path.
    TFolder folder = TFolder::OfFile((top_ / "state" / "Pendulix.log").string(), false);
    ASSERT_TRUE(folder.IsOpen());

    // The attacker's move: the folder goes away and a link to a root-only folder takes its
    // name, with a log of their own there.
    fs::rename(top_ / "state", top_ / "moved");
    fs::create_directory_symlink(top_ / "root-only", top_ / "state");
    Write(top_ / "root-only" / "Pendulix.log", "planted\r\n");

    // Holds, ReadWhole and ReplaceContents all see the old log in the opened folder, not the
    // planted one the path now leads to.
    EXPECT_TRUE(folder.Holds("Pendulix.log"));
    EXPECT_EQ(folder.ReadWhole("Pendulix.log", 100), "old\r\n");
    folder.ReplaceContents("Pendulix.log", "old\r\nnew\r\n");
    EXPECT_EQ(Read(top_ / "moved" / "Pendulix.log"), "old\r\nnew\r\n");
    EXPECT_EQ(Read(top_ / "root-only" / "Pendulix.log"), "planted\r\n");
    // Exactly one entry in "root-only": the planted log, with no temporary file left there by the
    // rewrite.
    EXPECT_EQ(std::distance(fs::directory_iterator(top_ / "root-only"), fs::directory_iterator()),
              1);
}

TEST_F(Folders, FilesAreReadAndCheckedWithoutFollowingALink) {
    MakeFolder(top_ / "state");
    Write(top_ / "secret", "secret\n");
    fs::create_symlink(top_ / "secret", top_ / "state" / "Pendulix.log");
    fs::create_symlink(top_ / "nowhere", top_ / "state" / "dangling");
    fs::create_directory(top_ / "state" / "folder");
    // Only the folder part of this path is used. "x" itself need not exist.
    const TFolder folder = TFolder::OfFile((top_ / "state" / "x").string(), false);
    // These four lines show what Holds counts: any link, even a dangling one, but neither a
    // subfolder nor a name that is absent.
    EXPECT_TRUE(folder.Holds("Pendulix.log")) << "a link counts, so that it is refused";
    EXPECT_TRUE(folder.Holds("dangling"));
    EXPECT_FALSE(folder.Holds("folder"));
    EXPECT_FALSE(folder.Holds("missing"));
    try {
        folder.ReadWhole("Pendulix.log", 100);
        ADD_FAILURE() << "read through a link";
    } catch (const EFOpenError& e) {
        EXPECT_EQ(e.Message,
                  "Impossible d'ouvrir le fichier " + (top_ / "state").string() + "/Pendulix.log");
        EXPECT_EQ(e.Kind, "ouverture du fichier");
        // ELOOP: the open refused to follow the link, rather than failing for any other reason.
        EXPECT_EQ(e.SystemCode, ELOOP);
    }
    // A rewrite replaces the link itself, never what it leads to.
    folder.ReplaceContents("Pendulix.log", "new\r\n");
    EXPECT_EQ(Read(top_ / "secret"), "secret\n");
    // The log is now a regular file in the folder, while the secret it used to lead to keeps its
    // bytes.
    EXPECT_FALSE(fs::is_symlink(top_ / "state" / "Pendulix.log"));
    EXPECT_EQ(Read(top_ / "state" / "Pendulix.log"), "new\r\n");
}

TEST_F(Folders, OneInstanceHoldsTheLockAtATime) {
    MakeFolder(top_ / "state");
    const std::string log = (top_ / "state" / "Pendulix.log").string();
    // Two TFolders on one folder stand for two running instances.
    TFolder first = TFolder::OfFile(log, false);
    TFolder second = TFolder::OfFile(log, false);
    ASSERT_EQ(first.TryLock("Pendulix.log"), TFolder::TLock::Held);
    // Asking again while already holding the lock still answers Held, not Busy.
    EXPECT_EQ(first.TryLock("Pendulix.log"), TFolder::TLock::Held) << "held already";
    EXPECT_EQ(second.TryLock("Pendulix.log"), TFolder::TLock::Busy);
    // Unlock releases the lock for the other TFolder, which can now take it.
    first.Unlock();
    EXPECT_EQ(second.TryLock("Pendulix.log"), TFolder::TLock::Held);
    EXPECT_EQ(first.TryLock("Pendulix.log"), TFolder::TLock::Busy);
    { const TFolder gone = std::move(second); }
    // second was moved into gone, which is destroyed at the end of that block, so the lock second
    // held is free again.
    EXPECT_EQ(first.TryLock("Pendulix.log"), TFolder::TLock::Held)
        << "a TFolder that goes lets its lock go";
    // A default-constructed TFolder has no folder open, so there is nothing to lock: Unavailable.
    EXPECT_EQ(TFolder().TryLock("Pendulix.log"), TFolder::TLock::Unavailable);
}

} // namespace
} // namespace tk
