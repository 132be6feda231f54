// Where the Linux program's files are: the portable rule, the XDG base folders, the
// administrator's settings, a root run's folders from its account.
#include "platform/qt/FilePlaces.h"

#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <set>
#include <string>

namespace {

// One row for UserFolders: the environment its lookup answers from, the home it is given, and the
// config and state folders it should return. An empty expected folder means none is given.
struct FoldersCase {
    const char* name;
    std::map<std::string, std::string> environment;
    std::string home;
    std::string config;
    std::string state;
};

// Lets gtest print a row by its name alone, not by its maps and strings.
void PrintTo(const FoldersCase& c, std::ostream* os) {
    *os << c.name;
}

// With no variables and home /home/ana, the folders are home + "/.config" and home +
// "/.local/state". A variable counts only when it is set, not empty and absolute. A trailing slash
// is dropped, so "/home/ana/" still gives "/home/ana/.local/state". An empty or relative home
// gives nothing of its own, but an absolute variable still does: NoHomeButVariables gets state
// "/srv/state" and an empty config.
const FoldersCase foldersCases[] = {
    {"HomeDefaults", {}, "/home/ana", "/home/ana/.config", "/home/ana/.local/state"},
    {"BothSet",
     {{"XDG_CONFIG_HOME", "/srv/cfg"}, {"XDG_STATE_HOME", "/srv/state"}},
     "/home/ana",
     "/srv/cfg",
     "/srv/state"},
    {"EmptyValuesIgnored",
     {{"XDG_CONFIG_HOME", ""}, {"XDG_STATE_HOME", ""}},
     "/home/ana",
     "/home/ana/.config",
     "/home/ana/.local/state"},
    {"RelativeValuesIgnored",
     {{"XDG_CONFIG_HOME", "cfg"}, {"XDG_STATE_HOME", "./state"}},
     "/home/ana",
     "/home/ana/.config",
     "/home/ana/.local/state"},
    {"TrailingSlashesDropped",
     {{"XDG_CONFIG_HOME", "/srv/cfg/"}},
     "/home/ana/",
     "/srv/cfg",
     "/home/ana/.local/state"},
    {"NoHome", {}, "", "", ""},
    {"RelativeHome", {}, "home/ana", "", ""},
    {"NoHomeButVariables", {{"XDG_STATE_HOME", "/srv/state"}}, "", "", "/srv/state"},
};

class UserFolders : public testing::TestWithParam<FoldersCase> {};

TEST_P(UserFolders, FollowTheXdgRules) {
    const FoldersCase& c = GetParam();
    const auto folders = tk::qt::UserFolders(
        [&](const char* name) -> const char* {
            const auto found = c.environment.find(name);
            return found == c.environment.end() ? nullptr : found->second.c_str();
        },
        c.home);
    EXPECT_EQ(folders.config, c.config);
    EXPECT_EQ(folders.state, c.state);
}

INSTANTIATE_TEST_SUITE_P(Table, UserFolders, testing::ValuesIn(foldersCases),
                         [](const auto& info) { return std::string(info.param.name); });

// One row for RunFolders: whether the run is root, its environment, the account's home it is
// given, and the folders it should return.
struct RunCase {
    const char* name;
    bool root;
    std::map<std::string, std::string> environment;
    std::string accountHome;
    std::string config;
    std::string state;
};

void PrintTo(const RunCase& c, std::ostream* os) {
    *os << c.name;
}

const std::map<std::string, std::string> kUsersEnvironment = {
    {"HOME", "/home/ana"},
    {"XDG_CONFIG_HOME", "/home/ana/.config"},
    {"XDG_STATE_HOME", "/home/ana/.local/state"}};

// Root ignores HOME and the XDG variables, even ones naming a user's folders, and builds on the
// account home alone; with none, it has no folders. Others follow the environment. When HOME is
// missing or relative they fall back to the account home: "ana" with account "/home/bo" gives
// "/home/bo/.config".
const RunCase runCases[] = {
    {"RootIgnoresAUsersKeptEnvironment", true, kUsersEnvironment, "/root", "/root/.config",
     "/root/.local/state"},
    {"RootWithoutEnvironment", true, {}, "/root", "/root/.config", "/root/.local/state"},
    {"RootWithoutAnAccountHomeHasNoFolders", true, kUsersEnvironment, "", "", ""},
    {"UserFollowsTheEnvironment", false, kUsersEnvironment, "/home/bo", "/home/ana/.config",
     "/home/ana/.local/state"},
    {"UserHomeFromHome",
     false,
     {{"HOME", "/home/ana"}},
     "/home/bo",
     "/home/ana/.config",
     "/home/ana/.local/state"},
    {"UserWithoutHomeTakesTheAccounts",
     false,
     {},
     "/home/bo",
     "/home/bo/.config",
     "/home/bo/.local/state"},
    {"UserWithARelativeHomeTakesTheAccounts",
     false,
     {{"HOME", "ana"}},
     "/home/bo",
     "/home/bo/.config",
     "/home/bo/.local/state"},
};

class RunFolders : public testing::TestWithParam<RunCase> {};

TEST_P(RunFolders, RootFromItsAccountOthersFromTheirEnvironment) {
    const RunCase& c = GetParam();
    const auto folders = tk::qt::RunFolders(
        c.root,
        [&](const char* name) -> const char* {
            const auto found = c.environment.find(name);
            return found == c.environment.end() ? nullptr : found->second.c_str();
        },
        c.accountHome);
    EXPECT_EQ(folders.config, c.config);
    EXPECT_EQ(folders.state, c.state);
}

INSTANTIATE_TEST_SUITE_P(Table, RunFolders, testing::ValuesIn(runCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Ends in a slash, so the files beside the program are this folder + file name.
const std::string kProgramDir = "/opt/pendulix/";
const tk::qt::TUserFolders kUser{"/home/ana/.config", "/home/ana/.local/state"};
const std::string kOwn = "/home/ana/.config/pendulix/Pendulix.ini";
const std::string kOwnLog = "/home/ana/.local/state/pendulix/Pendulix.log";
const std::string kSystem = "/etc/pendulix/Pendulix.ini";

struct PlacesCase {
    const char* name;
    // The row's set answers the exists callback that FilePlaces is given.
    std::set<std::string> files; // which of the candidates exist
    tk::qt::TUserFolders user;
    std::string settings;
    std::string log;
};

void PrintTo(const PlacesCase& c, std::ostream* os) {
    *os << c.name;
}

// Pendulix.ini beside the program wins and puts the log beside it too. Next comes the user's own
// file under config/pendulix, then the administrator's /etc file, with the log kept under the
// user's state folder. If neither exists, the user's own path is still chosen. Without user
// folders, the log goes beside the program.
const PlacesCase placesCases[] = {
    {"PortableCopyKeepsBothBeside",
     {kProgramDir + "Pendulix.ini", kOwn, kSystem},
     kUser,
     kProgramDir + "Pendulix.ini",
     kProgramDir + "Pendulix.log"},
    {"UsersOwnSettings", {kOwn, kSystem}, kUser, kOwn, kOwnLog},
    {"AdministratorsWhenUserHasNone", {kSystem}, kUser, kSystem, kOwnLog},
    {"NoneAtAllMeansDefaults", {}, kUser, kOwn, kOwnLog},
    {"NoHomeAdministratorsAndLogBeside", {kSystem}, {}, kSystem, kProgramDir + "Pendulix.log"},
};

class FilePlaces : public testing::TestWithParam<PlacesCase> {};

TEST_P(FilePlaces, SettingsAndLog) {
    const PlacesCase& c = GetParam();
    const auto places = tk::qt::FilePlaces(
        kProgramDir, c.user, [&](const std::string& name) { return c.files.count(name) > 0; });
    EXPECT_EQ(places.settings, c.settings);
    EXPECT_EQ(places.log, c.log);
}

INSTANTIATE_TEST_SUITE_P(Table, FilePlaces, testing::ValuesIn(placesCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
