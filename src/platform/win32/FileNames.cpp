// File names on Windows: a directory ends at "\" or at the drive's ":". The settings and the
// log are always beside the program.
#include "platform/SysUtils.h"

namespace tk {

const char* const PathDelimiters = "\\:";

std::string SettingsFileName(const std::string& ProgramDir) {
    return ProgramDir + "Pendulix.ini";
}

std::string LogFileName(const std::string& ProgramDir) {
    return ProgramDir + "Pendulix.log";
}

} // namespace tk
