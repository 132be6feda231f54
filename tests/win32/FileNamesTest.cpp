// Windows keeps the settings and the log beside the program.
#include "platform/SysUtils.h"

#include <gtest/gtest.h>

namespace {

TEST(FileNames, BothFilesBesideTheProgram) {
    EXPECT_EQ(tk::SettingsFileName("C:\\Pendulix\\"), "C:\\Pendulix\\Pendulix.ini");
    EXPECT_EQ(tk::LogFileName("C:\\Pendulix\\"), "C:\\Pendulix\\Pendulix.log");
}

} // namespace
