// What a root run of the Linux program keeps of the environment it was started with.
#pragma once

namespace tk::qt {

// The search path a root run gets, whatever it was given.
inline constexpr const char* kRootPath = "PATH=/usr/sbin:/usr/bin:/sbin:/bin";

// Keeps in `env` (a null-terminated array of "NAME=value", edited in place: the entries kept
// move to the front, in order) only what a root run may take from whoever started it:
// DISPLAY, XAUTHORITY, WAYLAND_DISPLAY; LANG, LANGUAGE and LC_* when they name no file (no
// '/'); TZ unless it names a zone file outside the system's (an absolute path, or '..');
// DBUS_SYSTEM_BUS_ADDRESS only as "unix:path=/absolute/path"; QT_QPA_PLATFORM only
// as the bare name of one of Qt's own platforms. PATH becomes kRootPath, in its own slot or in
// one freed by a dropped entry (with neither, there is none, and the C library's own fixed
// search path applies). Nothing is allocated: it runs before the C library is initialised.
void KeepRootEnvironment(char** env);

} // namespace tk::qt
