// File names on Linux: a directory ends at "/"; the settings and the log are where a portable
// copy or the desktop's rules put them.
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

bool Absolute(const char* path) {
    return path != nullptr && path[0] == '/';
}

std::string WithoutTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// $HOME as the desktop uses it; the account's home when it is unset or not absolute.
std::string HomeFolder() {
    const char* home = std::getenv("HOME");
    if (Absolute(home))
        return home;
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 &&
        found != nullptr && Absolute(found->pw_dir))
        return found->pw_dir;
    return {};
}

TFilePlaces Places(const std::string& ProgramDir) {
    return FilePlaces(ProgramDir,
                      UserFolders([](const char* name) { return std::getenv(name); }, HomeFolder()),
                      FileExists);
}

} // namespace

TUserFolders UserFolders(const std::function<const char*(const char*)>& getenv,
                         const std::string& home) {
    auto base = [&](const char* variable, const char* underHome) -> std::string {
        const char* value = getenv(variable);
        if (Absolute(value))
            return WithoutTrailingSlashes(value);
        if (!home.empty() && home[0] == '/')
            return WithoutTrailingSlashes(home) + underHome;
        return {};
    };
    return {base("XDG_CONFIG_HOME", "/.config"), base("XDG_STATE_HOME", "/.local/state")};
}

TFilePlaces FilePlaces(const std::string& ProgramDir, const TUserFolders& user,
                       const std::function<bool(const std::string&)>& exists) {
    const std::string portable = ProgramDir + "Pendulix.ini";
    if (exists(portable))
        return {portable, ProgramDir + "Pendulix.log"};
    TFilePlaces places;
    const std::string own = user.config.empty() ? "" : user.config + "/pendulix/Pendulix.ini";
    if (!own.empty() && exists(own))
        places.settings = own;
    else if (exists(SystemSettingsFile) || own.empty())
        places.settings = SystemSettingsFile;
    else
        places.settings = own;
    places.log =
        user.state.empty() ? ProgramDir + "Pendulix.log" : user.state + "/pendulix/Pendulix.log";
    return places;
}

} // namespace qt

std::string SettingsFileName(const std::string& ProgramDir) {
    return qt::Places(ProgramDir).settings;
}

std::string LogFileName(const std::string& ProgramDir) {
    return qt::Places(ProgramDir).log;
}

} // namespace tk
