#!/usr/bin/env python3
"""The server's operator refuses clients that query it more often than once every 4 seconds.

With CorrigeDate=1 a run asks the same server for the time, then for the date: the fixture
server notes when it accepts each connection, and the Daytime connection comes at least 4 s
after the Time connection. The clock is asked for a value (the log's new date and time) that
lies within the run, on the server's clock.
"""
import datetime
import os
import sys
import tempfile
from pathlib import Path

import harness
from harness import DAYTIME_PORT, TIME_PORT, Network, ProgramDir, check

END_BOUND = 40  # seconds: the 4-second spacing, sandbox and Wine start, a loaded machine
SPACING = 4.0
OFFSET = -7200  # the server's clock against the machine's: the log then shows the new value
SETTINGS = {"SilentMode": 1, "AskDisconnect": 0, "LogFile": 1, "CorrigeDate": 1}


def server_now():
    return datetime.datetime.now(datetime.timezone.utc) + datetime.timedelta(seconds=OFFSET)


def main():
    harness.require_sandbox()
    env = dict(os.environ, LANG="fr_FR.UTF-8", LC_ALL="fr_FR.UTF-8", TZ="UTC")
    with ProgramDir(settings=SETTINGS) as program, tempfile.TemporaryDirectory() as scratch:
        record = Path(scratch) / "connections"
        network = Network({TIME_PORT: f"now:{OFFSET}", DAYTIME_PORT: f"daytime-now:{OFFSET}"},
                          record=str(record))
        earliest = server_now()
        result = program.run(timeout=END_BOUND, env=env, network=network)
        latest = server_now()
        check(not result.timed_out and result.status == harness.SETTING_REFUSED,
              "did not end by itself with 4 (the sandbox refuses the setting)", result)
        seen = harness.connections(record)
        ports = [port for port, _ in seen]
        check(ports == [TIME_PORT, DAYTIME_PORT],
              f"the server saw connections to {ports}, not one Time then one Daytime", result)
        gap = seen[1][1] - seen[0][1]
        check(gap >= SPACING, f"the Daytime connection came {gap:.3f} s after the Time one",
              result)
        line = (result.log or b"").decode("cp1252")
        check(" - Nouvelle heure : " in line, "no new time in the log", result)
        new_time = line.split(" - Nouvelle heure : ")[1][:8]
        new_date = line.split(" - Nouvelle date : ")[1][:10]
        asked = datetime.datetime.strptime(f"{new_date} {new_time}", "%d/%m/%Y %H:%M:%S")
        asked = asked.replace(tzinfo=datetime.timezone.utc)
        check(earliest - datetime.timedelta(seconds=1) <= asked <=
              latest + datetime.timedelta(seconds=1),
              f"asked the clock for {asked:%H:%M:%S}, outside the run ({earliest:%H:%M:%S.%f} "
              f"to {latest:%H:%M:%S.%f})", result)
    print(f"ok    connections {gap:.3f} s apart; {result.elapsed:.1f} s")
    return 0


if __name__ == "__main__":
    sys.exit(main())
