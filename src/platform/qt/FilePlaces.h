// Where the Linux program keeps its files: beside itself for a portable copy, else in the
// folders of the XDG base directory rules (and the administrator's settings in /etc); a root
// run's from its account, never from its environment.
#pragma once

#include <functional>
#include <string>

namespace tk::qt {

// The user's base folders, without a trailing "/"; empty when unknown.
struct TUserFolders {
    std::string config; // $XDG_CONFIG_HOME, else ~/.config
    std::string state;  // $XDG_STATE_HOME, else ~/.local/state
};

// The XDG rules: a variable counts only when it holds an absolute path; `home` is the home
// folder ($HOME, else the account's), used only when absolute.
TUserFolders UserFolders(const std::function<const char*(const char*)>& getenv,
                         const std::string& home);

// This run's folders. A root run takes them from its account alone (`accountHome`, the
// effective user's home in the account database): its environment may be a user's, kept by
// `sudo -E` or `su`, and its folders must never be made in that user's home. Any other run
// follows UserFolders over its environment, with $HOME when absolute, else `accountHome`.
TUserFolders RunFolders(bool root, const std::function<const char*(const char*)>& getenv,
                        const std::string& accountHome);

// The administrator's settings, for every user who has none of their own.
inline constexpr const char* SystemSettingsFile = "/etc/pendulix/Pendulix.ini";

struct TFilePlaces {
    std::string settings;
    std::string log;
};

// With a Pendulix.ini in ProgramDir, both files are there. Otherwise the user's settings when
// they exist, else the administrator's when they exist, else the user's (that is, defaults);
// the log in the user's state folder (beside the program when the user has no home).
TFilePlaces FilePlaces(const std::string& ProgramDir, const TUserFolders& user,
                       const std::function<bool(const std::string&)>& exists);

} // namespace tk::qt
