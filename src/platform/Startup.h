// What the program checks first thing in main, before any library is initialised.
#pragma once

namespace tk {

// The text to print on stderr before ending with status 1 when the process was started with
// privileges its user does not have (Linux: file capabilities, set-user-ID or set-group-ID,
// which the kernel marks AT_SECURE). A GUI toolkit loads code named by its environment, so it
// must never run with them. nullptr when the start is sound, and always on Windows.
const char* RaisedPrivilegeRefusal();

} // namespace tk
