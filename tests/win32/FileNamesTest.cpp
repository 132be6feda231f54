// Windows keeps the settings and the log beside the program, and can make a missing folder.
#include "platform/SysUtils.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(FileNames, BothFilesBesideTheProgram) {
    EXPECT_EQ(tk::SettingsFileName("C:\\Pendulix\\"), "C:\\Pendulix\\Pendulix.ini");
    EXPECT_EQ(tk::LogFileName("C:\\Pendulix\\"), "C:\\Pendulix\\Pendulix.log");
}

TEST(ForceDirectories, MakesEveryMissingFolder) {
    wchar_t temp[MAX_PATH];
    ASSERT_NE(::GetTempPathW(MAX_PATH, temp), 0u);
    std::string top;
    for (const wchar_t* c = temp; *c != L'\0'; ++c)
        top += static_cast<char>(*c); // the prefix's temporary folder is ASCII
    top += "pendulix-force-" + std::to_string(::GetCurrentProcessId());
    const std::string deep = top + "\\state\\pendulix";
    EXPECT_TRUE(tk::ForceDirectories(deep + "\\"));
    const DWORD attributes = ::GetFileAttributesA(deep.c_str());
    ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(attributes & FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_TRUE(tk::ForceDirectories(deep)) << "an existing folder";

    const std::string file = top + "\\file";
    const HANDLE handle = ::CreateFileA(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    ::CloseHandle(handle);
    EXPECT_FALSE(tk::ForceDirectories(file)) << "a file is no folder";
    EXPECT_FALSE(tk::ForceDirectories(file + "\\below"));

    ::DeleteFileA(file.c_str());
    ::RemoveDirectoryA(deep.c_str());
    ::RemoveDirectoryA((top + "\\state").c_str());
    ::RemoveDirectoryA(top.c_str());
}

} // namespace
