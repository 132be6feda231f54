// A root run's environment: an allowlist, applied to the array the process was started with.
#include "platform/qt/RootEnvironment.h"

#include <string_view>

namespace tk::qt {

namespace {

// Taken as they are: where to draw.
constexpr std::string_view kAsGiven[] = {"DISPLAY", "XAUTHORITY", "WAYLAND_DISPLAY"};
// Taken unless they name a file: the C library reads a locale from any path given here.
constexpr std::string_view kLanguage[] = {"LANG", "LANGUAGE"};
// Platforms from Qt's own plugin folder; their options (after ':') could name files.
constexpr std::string_view kPlatforms[] = {"xcb", "wayland", "offscreen"};

bool OneOf(std::string_view name, const auto& names) {
    for (std::string_view candidate : names)
        if (name == candidate)
            return true;
    return false;
}

// "unix:path=" and an absolute path of the bytes D-Bus leaves unescaped: no second address
// (';'), no further key (','), no escape ('%'), so nothing but a socket's path is given.
bool PlainUnixPath(std::string_view address) {
    constexpr std::string_view kPrefix = "unix:path=/";
    if (address.substr(0, kPrefix.size()) != kPrefix)
        return false;
    for (char c : address.substr(kPrefix.size())) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '/' || c == '.';
        if (!plain)
            return false;
    }
    return true;
}

// A zone by its rules or its name under the system's zone folder: the C library reads a zone
// file from any absolute path, or one a ".." leads out of that folder to.
bool ZoneOfTheSystem(std::string_view zone) {
    if (!zone.empty() && zone.front() == ':')
        zone.remove_prefix(1);
    return (zone.empty() || zone.front() != '/') && zone.find("..") == std::string_view::npos;
}

bool Kept(std::string_view name, std::string_view value) {
    if (OneOf(name, kAsGiven))
        return true;
    if (name == "TZ")
        return ZoneOfTheSystem(value);
    if (OneOf(name, kLanguage) || name.substr(0, 3) == "LC_")
        return value.find('/') == std::string_view::npos;
    if (name == "DBUS_SYSTEM_BUS_ADDRESS")
        return PlainUnixPath(value);
    if (name == "QT_QPA_PLATFORM")
        return OneOf(value, kPlatforms);
    return false;
}

} // namespace

void KeepRootEnvironment(char** env) {
    char** out = env;
    bool pathPlaced = false;
    bool slotFreed = false;
    for (char** in = env; *in != nullptr; ++in) {
        const std::string_view entry(*in);
        const auto equals = entry.find('=');
        const std::string_view name = entry.substr(0, equals);
        if (equals != std::string_view::npos && name == "PATH" && !pathPlaced) {
            *out++ = const_cast<char*>(kRootPath);
            pathPlaced = true;
        } else if (equals != std::string_view::npos && Kept(name, entry.substr(equals + 1))) {
            *out++ = *in;
        } else {
            slotFreed = true;
        }
    }
    if (!pathPlaced && slotFreed)
        *out++ = const_cast<char*>(kRootPath);
    *out = nullptr;
}

} // namespace tk::qt
