// A root run's environment: what the allowlist keeps, drops, and where PATH goes.
#include "platform/qt/RootEnvironment.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Entries = std::vector<std::string>;

// One row: the environment entries in order, and the entries expected to remain, in order.
struct EnvironmentCase {
    const char* name;
    Entries given;
    Entries kept;
};

// The fixed PATH a root run gets in place of its own.
const char* const kPath = "PATH=/usr/sbin:/usr/bin:/sbin:/bin";

// Display, X authority, Wayland, language, locale and zone entries are kept. Home, XDG, session
// bus, accessibility bus and library or plugin settings are dropped. The system bus is kept only
// as one unix:path= with an absolute path, no other key and no escapes. A locale or zone that
// names a file outside the system, or uses "..", is dropped. Of the QT_QPA_PLATFORM rows, only
// "offscreen" stays. PATH is replaced where it stood, and a second PATH is dropped. With no PATH,
// kPath fills a slot freed by a dropped entry; if nothing was dropped, none is added.
const EnvironmentCase environmentCases[] = {
    {"DisplayLanguageAndZoneKept",
     {"DISPLAY=:1", "XAUTHORITY=/home/u/.Xauthority", "WAYLAND_DISPLAY=wayland-0",
      "LANG=fr_FR.UTF-8", "LANGUAGE=fr:en", "LC_ALL=fr_FR.UTF-8", "LC_TIME=C", "TZ=Europe/Paris"},
     {"DISPLAY=:1", "XAUTHORITY=/home/u/.Xauthority", "WAYLAND_DISPLAY=wayland-0",
      "LANG=fr_FR.UTF-8", "LANGUAGE=fr:en", "LC_ALL=fr_FR.UTF-8", "LC_TIME=C", "TZ=Europe/Paris"}},
    {"UserPlacesAndBusesDropped",
     {"HOME=/home/u", "XDG_STATE_HOME=/home/u/s", "XDG_RUNTIME_DIR=/run/user/1000",
      "DBUS_SESSION_BUS_ADDRESS=unix:path=/run/user/1000/bus",
      "AT_SPI_BUS_ADDRESS=unix:path=/run/user/1000/at-spi", "DISPLAY=:0"},
     {"DISPLAY=:0", kPath}},
    {"LibraryAndPluginSettingsDropped",
     {"QT_PLUGIN_PATH=/tmp/p", "QT_QPA_PLATFORM_PLUGIN_PATH=/tmp/p", "OMP_NUM_THREADS=1",
      "G_MESSAGES_DEBUG=all", "QT_HASH_SEED=0", "GCONV_PATH=/tmp/g", "LD_PRELOAD=/tmp/x.so"},
     {kPath}},
    {"PlainSystemBusKept",
     {"DBUS_SYSTEM_BUS_ADDRESS=unix:path=/tmp/pendulix-bus.a_1/system_bus_socket"},
     {"DBUS_SYSTEM_BUS_ADDRESS=unix:path=/tmp/pendulix-bus.a_1/system_bus_socket"}},
    {"SystemBusThatRunsAProgram", {"DBUS_SYSTEM_BUS_ADDRESS=unixexec:path=/tmp/x"}, {kPath}},
    {"SystemBusWithASecondAddress",
     {"DBUS_SYSTEM_BUS_ADDRESS=unix:path=/run/dbus/s;unixexec:path=/tmp/x"},
     {kPath}},
    {"SystemBusWithAnotherKey", {"DBUS_SYSTEM_BUS_ADDRESS=unix:path=/run/s,guid=00"}, {kPath}},
    {"SystemBusWithEscapes", {"DBUS_SYSTEM_BUS_ADDRESS=unix:path=/run/%3bx"}, {kPath}},
    {"SystemBusRelativePath", {"DBUS_SYSTEM_BUS_ADDRESS=unix:path=run/s"}, {kPath}},
    {"SystemBusAbstractSocket", {"DBUS_SYSTEM_BUS_ADDRESS=unix:abstract=/s"}, {kPath}},
    {"LocaleNamingAFileDropped",
     {"LANG=/tmp/locale", "LC_MESSAGES=../x/y", "LANGUAGE=fr:/tmp/l", "LC_CTYPE=C.UTF-8"},
     {"LC_CTYPE=C.UTF-8", kPath}},
    {"ZoneByNameOrRulesKept",
     {"TZ=:Europe/Paris", "TZ=CET-1CEST,M3.5.0,M10.5.0/3", "TZ=UTC"},
     {"TZ=:Europe/Paris", "TZ=CET-1CEST,M3.5.0,M10.5.0/3", "TZ=UTC"}},
    {"ZoneFileOutsideTheSystemsDropped",
     {"TZ=/home/u/zone", "TZ=:/home/u/zone", "TZ=../../../home/u/zone", "TZ=Europe/../../x"},
     {kPath}},
    {"QtPlatformOnlyByBareName",
     {"QT_QPA_PLATFORM=offscreen", "QT_QPA_PLATFORM=xcb:foo", "QT_QPA_PLATFORM=vnc"},
     {"QT_QPA_PLATFORM=offscreen", kPath}},
    {"PathReplacedInItsSlot",
     {"DISPLAY=:0", "PATH=/home/u/bin:/usr/bin", "TZ=UTC"},
     {"DISPLAY=:0", kPath, "TZ=UTC"}},
    {"SecondPathDropped", {"PATH=/a", "PATH=/b"}, {kPath}},
    {"NamesAreWholeWords",
     {"DISPLAYX=1", "XDISPLAY=1", "LANGX=1", "TZ2=1", "LC=1", "PATHX=1"},
     {kPath}},
    {"EntryWithoutValueDropped", {"DISPLAY", "TZ=UTC"}, {"TZ=UTC", kPath}},
    {"NoPathNorSlotToSpare", {"DISPLAY=:0", "TZ=UTC"}, {"DISPLAY=:0", "TZ=UTC"}},
    {"Empty", {}, {}},
};

class RootEnvironment : public testing::TestWithParam<EnvironmentCase> {};

TEST_P(RootEnvironment, KeepsOnlyTheAllowlist) {
    const EnvironmentCase& c = GetParam();
    // The strings are owned by storage; env holds pointers into it, ending in nullptr like
    // environ, so storage must outlive the call.
    Entries storage = c.given;
    std::vector<char*> env;
    for (std::string& entry : storage)
        env.push_back(entry.data());
    env.push_back(nullptr);
    // Edits the array in place: kept entries move forward in order, PATH may point at kPath, and a
    // nullptr ends the result.
    tk::qt::KeepRootEnvironment(env.data());
    Entries kept;
    // Reads back the edited array up to its new terminator.
    for (char** entry = env.data(); *entry != nullptr; ++entry)
        kept.emplace_back(*entry);
    EXPECT_EQ(kept, c.kept);
}

INSTANTIATE_TEST_SUITE_P(Table, RootEnvironment, testing::ValuesIn(environmentCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
