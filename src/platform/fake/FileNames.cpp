// File names in the test backend, which runs on POSIX systems: a directory ends at "/", and the
// settings and the log are beside the program (the Linux program's user folders are the qt
// backend's, tested there).
#include "platform/SysUtils.h"

namespace tk {

const char* const PathDelimiters = "/";

std::string SettingsFileName(const std::string& ProgramDir) {
    return ProgramDir + "Pendulix.ini";
}

std::string LogFileName(const std::string& ProgramDir) {
    return ProgramDir + "Pendulix.log";
}

} // namespace tk
