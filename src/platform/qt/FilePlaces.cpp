// Where the Linux program keeps its files: the portable rule, the XDG base folders, and a root
// run's folders taken from its account alone.
#include "platform/qt/FilePlaces.h"

#include "platform/SysUtils.h"

namespace tk::qt {

namespace {

bool Absolute(const char* path) {
    // A null value, an unset variable, counts as not absolute and falls through to the home
    // folder.
    return path != nullptr && path[0] == '/';
}

std::string WithoutTrailingSlashes(std::string path) {
    // A lone "/" is kept: "/home/u//" becomes "/home/u", while "/" stays "/".
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

} // namespace

TUserFolders UserFolders(const std::function<const char*(const char*)>& getenv,
                         const std::string& home) {
    // A relative variable is ignored like an unset one. With XDG_CONFIG_HOME unset and home
    // "/home/u/", the result is "/home/u/.config"; with no usable home either, the result is
    // empty.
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

TUserFolders RunFolders(bool root, const std::function<const char*(const char*)>& getenv,
                        const std::string& accountHome) {
    // A root run ignores the whole environment and takes both folders from the account's home.
    if (root)
        return UserFolders([](const char*) -> const char* { return nullptr; }, accountHome);
    const char* home = getenv("HOME");
    // HOME is used only when it is absolute; otherwise the account database's home is used.
    return UserFolders(getenv, Absolute(home) ? std::string(home) : accountHome);
}

TFilePlaces FilePlaces(const std::string& ProgramDir, const TUserFolders& user,
                       const std::function<bool(const std::string&)>& exists) {
    const std::string portable = ProgramDir + SettingsFileLeaf;
    // Settings beside the program make a portable copy, and its log goes there too.
    if (exists(portable))
        return {portable, ProgramDir + LogFileLeaf};
    TFilePlaces places;
    const std::string own =
        user.config.empty() ? "" : user.config + "/pendulix/" + SettingsFileLeaf;
    // Order: the user's own file when it exists; else the system file when it exists or there is
    // no config folder; else the user's own path, not yet made.
    if (!own.empty() && exists(own))
        places.settings = own;
    else if (exists(SystemSettingsFile) || own.empty())
        places.settings = SystemSettingsFile;
    else
        places.settings = own;
    // Without a state folder, the log goes beside the program.
    places.log =
        user.state.empty() ? ProgramDir + LogFileLeaf : user.state + "/pendulix/" + LogFileLeaf;
    return places;
}

} // namespace tk::qt
