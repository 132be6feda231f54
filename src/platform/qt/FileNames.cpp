// File names on Linux: a directory ends at "/"; the settings and the log are where a portable
// copy or the desktop's rules put them (FilePlaces), for a root run by its account alone.
#include "platform/SysUtils.h"
#include "platform/qt/FilePlaces.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace tk {

const char* const PathDelimiters = "/";

namespace qt {

namespace {

// The effective user's home as the account database says; empty when unknown or relative.
std::string AccountHome() {
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 &&
        found != nullptr && found->pw_dir != nullptr && found->pw_dir[0] == '/')
        return found->pw_dir;
    return {};
}

TFilePlaces Places(const std::string& ProgramDir) {
    const TUserFolders folders = RunFolders(
        ::geteuid() == 0, [](const char* name) { return std::getenv(name); }, AccountHome());
    return FilePlaces(ProgramDir, folders, FileExists);
}

} // namespace

} // namespace qt

std::string SettingsFileName(const std::string& ProgramDir) {
    return qt::Places(ProgramDir).settings;
}

std::string LogFileName(const std::string& ProgramDir) {
    return qt::Places(ProgramDir).log;
}

} // namespace tk
