// The settings reader: TIniFile's integer rule on real files, and the portable profile reader
// against what the Windows reader returns.
#include "platform/IniFiles.h"

#include "unit/platform/ProfileCases.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

namespace tk {
namespace {

namespace fs = std::filesystem;

// A folder of its own for each test, removed afterwards.
class IniFolder : public testing::Test {
protected:
    // Parameterized test names contain '/', which would make a nested path, so each '/' is
    // replaced before the folder is made. Removing the folder first clears anything left by an
    // interrupted earlier run.
    void SetUp() override {
        const auto* info = testing::UnitTest::GetInstance()->current_test_info();
        std::string name =
            std::string("pendulix-ini-") + info->test_suite_name() + "-" + info->name();
        for (char& ch : name)
            ch = ch == '/' ? '_' : ch;
        folder_ = fs::path(testing::TempDir()) / name;
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }

    // The file is written in binary so "\r\n" stays as given. The temporary stream is closed at
    // the end of the statement, before the path is returned.
    std::string Write(const std::string& name, const std::string& bytes) {
        const fs::path path = folder_ / name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path.string();
    }
    std::string PathOf(const std::string& name) const { return (folder_ / name).string(); }

    fs::path folder_;
};

struct ValueCase {
    const char* name;
    std::string value;     // written as "AutoConnect=<value>"
    std::int32_t expected; // with 7 as the default
};

class SettingsValue : public IniFolder, public testing::WithParamInterface<ValueCase> {};

TEST_P(SettingsValue, ReadIntegerAppliesTheValueRule) {
    const ValueCase& c = GetParam();
    // The lines end in CRLF, as a Windows-written settings file would.
    const TIniFile ini(Write("Pendulix.ini", "[config]\r\nAutoConnect=" + c.value + "\r\n"));
    EXPECT_EQ(ini.ReadInteger("config", "AutoConnect", 7), c.expected);
}

// Unlike TryStrToInt alone, the reader drops blanks around the value and the surrounding quotes.
// Words, signed hex and anything outside 32-bit range give the default 7.
INSTANTIATE_TEST_SUITE_P(
    Table, SettingsValue,
    testing::Values(ValueCase{"One", "1", 1}, ValueCase{"Zero", "0", 0}, ValueCase{"Two", "2", 2},
                    ValueCase{"MinusOne", "-1", -1}, ValueCase{"HexZeroX", "0x1", 1},
                    ValueCase{"HexDollar", "$1F", 31}, ValueCase{"HexLoneX", "x10", 16},
                    ValueCase{"BlanksAround", "   12   ", 12}, ValueCase{"Quoted", "\"1\"", 1},
                    ValueCase{"Yes", "yes", 7}, ValueCase{"True", "true", 7},
                    ValueCase{"On", "on", 7}, ValueCase{"Empty", "", 7},
                    ValueCase{"TrailingWord", "1 oui", 7}, ValueCase{"SignedHex", "-0x1", 7},
                    ValueCase{"TooBig", "2147483648", 7}, ValueCase{"HexAllOnes", "0xFFFFFFFF", 7},
                    ValueCase{"MaxInt", "2147483647", 2147483647}),
    [](const testing::TestParamInfo<ValueCase>& info) { return std::string(info.param.name); });

// Section and key names match without regard to case. Keys that sit in another section are not
// seen.
TEST_F(IniFolder, SectionInCapitalsFoundOtherSectionsIgnored) {
    const TIniFile ini(Write("Pendulix.ini", "[OTHER]\r\nLogFile=1\r\nAutoSynchro=1\r\n"
                                             "[CONFIG]\r\nautosynchro=0\r\nSilentMode=1\r\n"));
    EXPECT_EQ(ini.ReadInteger("config", "AutoSynchro", 5), 0);
    EXPECT_EQ(ini.ReadInteger("config", "SilentMode", 5), 1);
    EXPECT_EQ(ini.ReadInteger("config", "LogFile", 5), 5);
    EXPECT_EQ(ini.ReadString("config", "SilentMode", "x"), "1");
    EXPECT_EQ(ini.ReadString("config", "LogFile", "x"), "x");
}

// An absent file, section or key is not an error; each gives the caller's default.
TEST_F(IniFolder, MissingFileSectionOrKeyGiveTheDefault) {
    const TIniFile missingFile(PathOf("absent.ini"));
    EXPECT_EQ(missingFile.ReadInteger("config", "AskDisconnect", 1), 1);
    EXPECT_EQ(missingFile.ReadString("config", "AskDisconnect", "oui"), "oui");
    const TIniFile noSection(Write("a.ini", "[other]\r\nAskDisconnect=0\r\n"));
    EXPECT_EQ(noSection.ReadInteger("config", "AskDisconnect", 1), 1);
    const TIniFile noKey(Write("b.ini", "[config]\r\nAutoDisconnect=0\r\n"));
    EXPECT_EQ(noKey.ReadInteger("config", "AskDisconnect", 1), 1);
    EXPECT_EQ(noKey.FileName(), PathOf("b.ini"));
}

// Construction reads nothing, so a file written after it is still seen at the first ask.
TEST_F(IniFolder, ReadsNothingBeforeAValueIsAskedFor) {
    const TIniFile ini(PathOf("later.ini"));
    Write("later.ini", "[config]\r\nLogFile=1\r\n");
    EXPECT_EQ(ini.ReadInteger("config", "LogFile", 0), 1);
}

// The whole file is kept at the first ask. SilentMode was never asked for before the rewrite, yet
// it still gives the first version's 1.
TEST_F(IniFolder, TheFileIsReadOnceAtTheFirstAsk) {
    const TIniFile ini(Write("Pendulix.ini", "[config]\r\nLogFile=1\r\nSilentMode=1\r\n"));
    EXPECT_EQ(ini.ReadInteger("config", "LogFile", 0), 1);
    Write("Pendulix.ini", "[config]\r\nLogFile=0\r\nSilentMode=0\r\n");
    EXPECT_EQ(ini.ReadInteger("config", "LogFile", 7), 1);
    EXPECT_EQ(ini.ReadInteger("config", "SilentMode", 7), 1);
}

// A settings file another user could shape: each counts as absent (the defaults), at once.
TEST_F(IniFolder, HostileFilesGiveTheDefaults) {
    // The file is read only if it is a regular file of at most SettingsFileByteLimit bytes. A
    // link, a FIFO or a larger file gives the defaults.
    const std::string settings = "[config]\r\nLogFile=1\r\n";
    const std::string secret = Write("secret.ini", settings);
    const struct {
        const char* name;
        std::function<void(const std::string& file)> make;
        std::int32_t logFile; // with 7 as the default
    } cases[] = {
        {"Regular", [&](const std::string& f) { Write(fs::path(f).filename(), settings); }, 1},
        {"AtTheBound",
         [&](const std::string& f) {
             std::string bytes = settings;
             bytes.resize(SettingsFileByteLimit, ' ');
             Write(fs::path(f).filename(), bytes);
         },
         1},
        {"OverTheBound",
         [&](const std::string& f) {
             std::string bytes = settings;
             bytes.resize(SettingsFileByteLimit + 1, ' ');
             Write(fs::path(f).filename(), bytes);
         },
         7},
        {"Link", [&](const std::string& f) { fs::create_symlink(secret, f); }, 7},
        {"Fifo", [](const std::string& f) { ASSERT_EQ(mkfifo(f.c_str(), 0666), 0); }, 7},
        {"LinkToDevZero", [](const std::string& f) { fs::create_symlink("/dev/zero", f); }, 7},
    };
    // The old file is removed first, because creating a link or FIFO fails when the name already
    // exists.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(PathOf("Pendulix.ini"));
        c.make(PathOf("Pendulix.ini"));
        // If the read blocks, SIGALRM's default action ends the process; alarm(0) then cancels the
        // pending alarm.
        alarm(20); // a read that blocks ends the test program, not the whole run
        const TIniFile ini(PathOf("Pendulix.ini"));
        EXPECT_EQ(ini.ReadInteger("config", "LogFile", 7), c.logFile);
        // The default's own quotes are stripped too, so "'d'" comes back as "d".
        EXPECT_EQ(ini.ReadString("config", "Other", "'d'"), "d");
        alarm(0);
    }
}

TEST_F(IniFolder, PortableReaderGivesWhatWindowsGives) {
    const auto cases = testing_profiles::ProfileCases();
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.name);
        // This writes case i's file into the test's folder and returns its path.
        const std::string file = testing_profiles::PrepareProfileCase(folder_, i, c);
        EXPECT_EQ(PortableProfileString(file, c.section, c.key, c.fallback), c.expected);
    }
}

TEST_F(IniFolder, TheTestBackendReadsWithThePortableReader) {
    const std::string file = Write("p.ini", "[config]\r\nA=\"1\"\r\n");
    // The quotes around the stored value are removed, as the Windows reader does.
    EXPECT_EQ(ReadProfileString(file, "config", "A", "d"), "1");
    EXPECT_EQ(ReadProfileString(file, "config", "B", "d"), "d");
}

} // namespace
} // namespace tk
