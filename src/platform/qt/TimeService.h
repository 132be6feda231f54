// The system's time service, systemd-timedated, asked over the D-Bus system bus to set the
// clock for a process that may not set it itself.
#pragma once

#include "platform/SystemTime.h"

#include <chrono>

namespace tk::qt {

// Asks timedated to move the clock by `correction` (SetTime, relative, interactive: polkit may
// ask for an administrator's password). Processes messages in the toolkit's loop until the
// answer comes, with no bound: the answer waits on a person typing a password (only a broken
// connection to the bus ends the wait early). Refused when there is no system bus, no timedated, or
// any error; RefusedAutomaticSync when timedated answers that its automatic synchronisation is on.
TClockSetting AskTimeService(std::chrono::microseconds correction);

} // namespace tk::qt
