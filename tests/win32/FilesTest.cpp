// Whole-file reading and replacing over Win32 files: the bound, the refusals, a temporary file
// under a fresh name, and the old log's attributes kept by the replace.
#include "platform/Files.h"

#include "platform/SysUtils.h"
#include "support/FileReadCases.h"
#include "support/TestFolder.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

class Win32Files : public TestFolder {
protected:
    Win32Files() : TestFolder("pendulix-files-") {}
    void TearDown() override {
        for (const auto& entry : fs::directory_iterator(folder_))
            SetFileAttributesW(entry.path().c_str(), FILE_ATTRIBUTE_NORMAL);
        TestFolder::TearDown();
    }
};

TEST_F(Win32Files, ReadRegularFileKeepsToItsBoundAndRefusesFolders) {
    for (const auto& c : tk::testing_files::ReadCasesOfEveryBackend()) {
        SCOPED_TRACE(c.name);
        const fs::path file = folder_ / c.name;
        c.make(file);
        std::string bytes = "before";
        EXPECT_EQ(tk::ReadRegularFile(file.string(), tk::testing_files::kReadLimit, bytes), c.read);
        EXPECT_EQ(bytes, c.bytes);
    }
}

// The first rewrite creates the log, the second replaces it; a file at the name older
// versions always wrote to is never opened, and no temporary file stays behind. (That the
// replace keeps the old file's attributes and security descriptor is Windows' own promise for
// ReplaceFileW; Wine does not keep them.)
TEST_F(Win32Files, ReplaceFileContentsUsesAFreshName) {
    const fs::path log = folder_ / "Pendulix.log";
    Write(log.string() + ".tmp", "planted");
    tk::ReplaceFileContents(log.string(), "one\r\n");
    EXPECT_EQ(Read(log), "one\r\n");
    tk::ReplaceFileContents(log.string(), "one\r\ntwo\r\n");
    EXPECT_EQ(Read(log), "one\r\ntwo\r\n");
    EXPECT_EQ(Read(log.string() + ".tmp"), "planted");
    EXPECT_EQ(Names(), (std::vector<std::string>{"Pendulix.log", "Pendulix.log.tmp"}));
}

TEST_F(Win32Files, AFailedReplaceLeavesTheOldLogAndNoTemporaryFile) {
    const fs::path log = folder_ / "Pendulix.log";
    Write(log, "old\r\n");
    // Open without sharing: the replace cannot take the log's place.
    const HANDLE busy = CreateFileW(log.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(busy, INVALID_HANDLE_VALUE);
    EXPECT_THROW(tk::ReplaceFileContents(log.string(), "new\r\n"), tk::EFCreateError);
    CloseHandle(busy);
    EXPECT_EQ(Read(log), "old\r\n");
    // Ours are named after the log (Wine's ReplaceFileW leaves a temporary file of its own).
    for (const std::string& name : Names())
        EXPECT_TRUE(name == "Pendulix.log" || name.rfind("Pendulix.log", 0) != 0) << name;
}

} // namespace
