// The settings file on Windows: the system's profile reader is given only a file that keeps the
// rules the other systems' reader keeps (a regular file of at most SettingsFileByteLimit bytes);
// any other file reads as the defaults, and the file read cannot change while it is being read.
#include "platform/IniFiles.h"

#include "support/TestFolder.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace tk {
namespace {

namespace fs = std::filesystem;

class SettingsFile : public TestFolder {
protected:
    SettingsFile() : TestFolder("pendulix-settings-") {}
    // Settings that say LogFile=1, padded with blank bytes to `size`.
    static std::string Padded(std::size_t size) {
        std::string bytes = "[config]\r\nLogFile=1\r\n";
        if (size > bytes.size())
            bytes.resize(size, ' ');
        return bytes;
    }
};

TEST_F(SettingsFile, AFileOutsideTheRulesGivesTheDefaults) {
    const struct {
        const char* name;
        std::function<void(const fs::path& file)> make;
        std::int32_t logFile; // with 7 as the default
    } cases[] = {
        {"Regular", [](const fs::path& f) { Write(f, Padded(0)); }, 1},
        {"AtTheBound", [](const fs::path& f) { Write(f, Padded(SettingsFileByteLimit)); }, 1},
        {"OverTheBound", [](const fs::path& f) { Write(f, Padded(SettingsFileByteLimit + 1)); }, 7},
        {"TwoMiB", [](const fs::path& f) { Write(f, Padded(2u << 20)); }, 7},
        {"Folder", [](const fs::path& f) { fs::create_directory(f); }, 7},
        {"Missing", [](const fs::path&) {}, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = folder_ / c.name / "Pendulix.ini";
        fs::create_directories(file.parent_path());
        c.make(file);
        const TIniFile ini(file.string());
        EXPECT_EQ(ini.ReadInteger("config", "LogFile", 7), c.logFile);
    }
}

// Between the check and the reads nobody may write, rename or replace the file.
TEST_F(SettingsFile, TheFileReadIsTheFileChecked) {
    const fs::path file = folder_ / "Pendulix.ini";
    Write(file, Padded(0));
    const TIniFile ini(file.string());
    ASSERT_EQ(ini.ReadInteger("config", "LogFile", 7), 1);
    HANDLE writer = CreateFileW(file.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    const DWORD error = GetLastError();
    if (writer != INVALID_HANDLE_VALUE)
        CloseHandle(writer);
    EXPECT_EQ(writer, INVALID_HANDLE_VALUE) << "the settings file could be written while read";
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    const fs::path other = folder_ / "other.ini";
    Write(other, "[config]\r\nLogFile=2\r\n");
    EXPECT_FALSE(MoveFileExW(other.c_str(), file.c_str(), MOVEFILE_REPLACE_EXISTING))
        << "the settings file could be replaced while read";
    EXPECT_EQ(ini.ReadInteger("config", "LogFile", 7), 1);
}

} // namespace
} // namespace tk
