// The seven settings: each one's key in Pendulix.ini, default and effect, in the one table
// that the reader, the main window, the run and the packaging check all take them from.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

struct TSettings;

// One key of section [config]. Its value is an integer: any other than 0 turns the setting on,
// 0 turns it off, and anything else (missing, empty, a word, out of range) gives the default.
struct TSettingKey {
    std::string_view Name; // the key, and the member's name
    bool TSettings::*Member;
    bool Default;
    std::string_view Effect; // what "on" does
};

// The default of one member, looked up in SettingKeys (defined below it).
constexpr bool SettingDefault(bool TSettings::*member);

// The settings a run reads, as the main window holds them after start-up.
struct TSettings {
    bool AutoConnect = SettingDefault(&TSettings::AutoConnect);
    bool AutoSynchro = SettingDefault(&TSettings::AutoSynchro);
    bool AskDisconnect = SettingDefault(&TSettings::AskDisconnect);
    bool AutoDisconnect = SettingDefault(&TSettings::AutoDisconnect);
    bool SilentMode = SettingDefault(&TSettings::SilentMode);
    bool LogFile = SettingDefault(&TSettings::LogFile);
    bool CorrigeDate = SettingDefault(&TSettings::CorrigeDate);

    friend bool operator==(const TSettings&, const TSettings&) = default;
};

inline constexpr std::string_view SettingsSection = "config";

// In the order the program reads them.
inline constexpr std::array<TSettingKey, 7> SettingKeys{{
    {"AutoConnect", &TSettings::AutoConnect, false,
     "without an Internet connection, dial the default one without asking"},
    {"AutoSynchro", &TSettings::AutoSynchro, false, "perform a run as soon as the program starts"},
    {"AskDisconnect", &TSettings::AskDisconnect, true,
     "after a run, ask whether to close the Internet connection (AutoDisconnect is then off)"},
    {"AutoDisconnect", &TSettings::AutoDisconnect, false,
     "after a run, close the Internet connection without asking"},
    {"SilentMode", &TSettings::SilentMode, false,
     "keep the window hidden, run at once (AutoSynchro on), show no result or error box"},
    {"LogFile", &TSettings::LogFile, false, "keep the activity log Pendulix.log"},
    {"CorrigeDate", &TSettings::CorrigeDate, false,
     "also set the date from the server's Daytime reply"},
}};

constexpr bool SettingDefault(bool TSettings::*member) {
    for (const TSettingKey& key : SettingKeys)
        if (key.Member == member)
            return key.Default;
    throw "a member of TSettings without a row in SettingKeys";
}

// Built at compile time, so a member without a row, or a row given twice, does not compile.
inline constexpr TSettings DefaultSettings{};
static_assert([] {
    for (std::size_t i = 0; i < SettingKeys.size(); ++i)
        for (std::size_t j = 0; j < i; ++j)
            if (SettingKeys[i].Member == SettingKeys[j].Member ||
                SettingKeys[i].Name == SettingKeys[j].Name)
                return false;
    return SettingKeys.size() == sizeof(TSettings) / sizeof(bool);
}());

// A key's value in the file (its integer, once converted) as the setting: the value rule.
constexpr bool SettingValue(std::int32_t value) {
    return value != 0;
}
