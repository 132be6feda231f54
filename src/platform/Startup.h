// What the program checks before anything else: the start-up guard.
#pragma once

namespace tk {

// The text to print on stderr before ending with status 1 when the process was started with
// privileges its user does not have (Linux: file capabilities, set-user-ID or set-group-ID,
// which the kernel marks AT_SECURE). A GUI toolkit loads code named by its environment, so it
// must never run with them. nullptr when the start is sound, and always on Windows.
// Linux makes the same check earlier, before any shared library's initialiser, and ends the
// process there; it also cuts a root run's environment down to what such a run may take from
// its caller (platform/qt/RootEnvironment.h). main's call is where the other systems check.
const char* RaisedPrivilegeRefusal();

} // namespace tk
