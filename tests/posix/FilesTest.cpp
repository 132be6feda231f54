// Reading and replacing files where another user may have put links, FIFOs, devices or huge
// files: nothing is read through a link, nothing blocks, nothing is read past its bound, and a
// rewrite never writes through a name it did not create.
#include "platform/Files.h"

#include "platform/SysUtils.h"
#include "support/FileReadCases.h"
#include "support/TestFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace tk {
namespace {

namespace fs = std::filesystem;

// A hanging read ends the test program instead of the whole test run.
class Bounded {
public:
    Bounded() { alarm(20); }
    ~Bounded() { alarm(0); }
};

class FilesTest : public TestFolder {
protected:
    FilesTest() : TestFolder("pendulix-files-") {}
    void SetUp() override {
        TestFolder::SetUp();
        // What another user owns elsewhere and must never see written or read through a link.
        secret_ = folder_.string() + ".secret";
        Write(secret_, "secret\n");
        fs::permissions(secret_, fs::perms::owner_read | fs::perms::owner_write);
    }
    void TearDown() override {
        TestFolder::TearDown();
        fs::remove(secret_);
    }

    fs::path secret_;
};

// Descriptors open in this process: every path of a read or a rewrite closes its own.
std::size_t OpenDescriptors() {
    return static_cast<std::size_t>(
        std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator()));
}

TEST_F(FilesTest, ReadRegularFileRefusesEveryHostileShape) {
    std::vector<testing_files::ReadCase> cases = testing_files::ReadCasesOfEveryBackend();
    const fs::path secret = secret_;
    cases.insert(
        cases.end(),
        {
            {"LinkToAPrivateFile", [secret](auto& f) { fs::create_symlink(secret, f); }, false, ""},
            {"LinkToARegularFile",
             [](auto& f) {
                 Write(fs::path(f).replace_filename("target"), "target");
                 fs::create_symlink("target", f);
             },
             false, ""},
            {"LinkToDevZero", [](auto& f) { fs::create_symlink("/dev/zero", f); }, false, ""},
            {"Fifo", [](auto& f) { ASSERT_EQ(mkfifo(f.c_str(), 0666), 0); }, false, ""},
        });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = folder_ / c.name;
        c.make(file);
        std::string bytes = "before";
        const Bounded bounded;
        const std::size_t open = OpenDescriptors();
        EXPECT_EQ(ReadRegularFile(file.string(), testing_files::kReadLimit, bytes), c.read);
        EXPECT_EQ(bytes, c.bytes);
        EXPECT_EQ(OpenDescriptors(), open);
    }
    EXPECT_EQ(Read(secret_), "secret\n");
}

TEST_F(FilesTest, ADeviceIsRefusedWithoutBlockingOrGrowing) {
    std::string bytes;
    const Bounded bounded;
    EXPECT_FALSE(ReadRegularFile("/dev/zero", 1 << 20, bytes));
    EXPECT_FALSE(ReadRegularFile("/dev/null", 1 << 20, bytes));
    EXPECT_TRUE(bytes.empty());
}

TEST_F(FilesTest, ReadWholeFileNamesTheFileItCannotRead) {
    const fs::path file = folder_ / "Pendulix.log";
    fs::create_symlink(secret_, file);
    try {
        ReadWholeFile(file.string(), 100);
        FAIL() << "read through a link";
    } catch (const EFOpenError& e) {
        EXPECT_EQ(e.Message, "Impossible d'ouvrir le fichier " + file.string());
    }
}

struct ReplaceCase {
    const char* name;
    std::function<void(const fs::path& log, const fs::path& secret)> make;
};

// Whatever another user left beside the log, the rewrite gives a regular log with the new
// bytes, leaves every other file as it was, and no temporary file behind.
TEST_F(FilesTest, ReplaceFileContentsNeverWritesThroughANameItDidNotCreate) {
    const ReplaceCase cases[] = {
        {"NoLogYet", [](auto&, auto&) {}},
        {"OldLog", [](auto& log, auto&) { Write(log, "old\r\n"); }},
        {"OldTemporaryNameTaken",
         [](auto& log, auto&) {
             Write(log.string() + ".tmp", "planted");
             fs::permissions(log.string() + ".tmp", fs::perms::all);
         }},
        {"OldTemporaryNameLinksToAPrivateFile",
         [](auto& log, auto& secret) { fs::create_symlink(secret, log.string() + ".tmp"); }},
        {"LogLinksToAPrivateFile",
         [](auto& log, auto& secret) { fs::create_symlink(secret, log); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        const fs::path log = folder_ / "Pendulix.log";
        c.make(log, secret_);
        std::vector<std::string> before = Names();
        if (std::find(before.begin(), before.end(), "Pendulix.log") == before.end())
            before.insert(std::lower_bound(before.begin(), before.end(), "Pendulix.log"),
                          "Pendulix.log");
        const std::string planted =
            fs::is_regular_file(log.string() + ".tmp") ? Read(log.string() + ".tmp") : "";

        const std::size_t open = OpenDescriptors();
        ReplaceFileContents(log.string(), "new\r\n");
        EXPECT_EQ(OpenDescriptors(), open);

        EXPECT_FALSE(fs::is_symlink(log));
        EXPECT_EQ(Read(log), "new\r\n");
        EXPECT_EQ(Read(secret_), "secret\n");
        EXPECT_EQ(Names(), before);
        if (!planted.empty()) {
            EXPECT_EQ(Read(log.string() + ".tmp"), planted);
        }
    }
}

TEST_F(FilesTest, ReplaceFileContentsKeepsTheOldPermissions) {
    const fs::path log = folder_ / "Pendulix.log";
    for (const mode_t mode : {0600, 0640, 0604, 0664}) {
        SCOPED_TRACE(mode);
        Write(log, "old\r\n");
        ASSERT_EQ(chmod(log.c_str(), mode), 0);
        ReplaceFileContents(log.string(), "new\r\n");
        struct stat status;
        ASSERT_EQ(stat(log.c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 07777, mode);
    }
    // A new log gets the usual mode.
    fs::remove(log);
    const mode_t mask = umask(022);
    ReplaceFileContents(log.string(), "new\r\n");
    umask(mask);
    struct stat status;
    ASSERT_EQ(stat(log.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0644u);
}

// Needs a second user: root in scripts/sandbox --users.
TEST_F(FilesTest, ReplaceFileContentsKeepsTheOldOwner) {
    const fs::path log = folder_ / "Pendulix.log";
    Write(log, "old\r\n");
    if (geteuid() != 0 || chown(log.c_str(), 1000, 1001) != 0)
        GTEST_SKIP() << "no second user here: run as root in scripts/sandbox --users";
    ASSERT_EQ(chmod(log.c_str(), 0640), 0);
    ReplaceFileContents(log.string(), "new\r\n");
    struct stat status;
    ASSERT_EQ(stat(log.c_str(), &status), 0);
    EXPECT_EQ(status.st_uid, 1000u);
    EXPECT_EQ(status.st_gid, 1001u);
    EXPECT_EQ(status.st_mode & 07777, 0640u);
    EXPECT_EQ(Read(log), "new\r\n");
}

} // namespace
} // namespace tk
