// Settings and log beside the program: always so on Windows, and in the test backend. Built into
// those two backends; the Linux program has places of its own (qt/FilePlaces.cpp).
#include "platform/SysUtils.h"

namespace tk {

std::string SettingsFileName(const std::string& ProgramDir) {
    return ProgramDir + SettingsFileLeaf;
}

std::string LogFileName(const std::string& ProgramDir) {
    return ProgramDir + LogFileLeaf;
}

} // namespace tk
