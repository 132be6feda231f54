#!/usr/bin/env python3
"""With CorrigeDate=1 an unattended run reads the server's clock twice: its Time count, then its
NIST Daytime line, which must agree with it.

The fixture server sends NIST's line advanced by msADV as NIST does. For each case: the exit
status (the sandbox's kernel refuses every setting, so a run that reached the clock ends with
4, one whose answers were refused with 3), the log, and the value asked of the clock (the log's
new date and time). The Linux program also says why on stderr.
"""
import datetime
import os
import re
import sys
from dataclasses import dataclass

import harness
from harness import DAYTIME_PORT, TIME_PORT, Network, ProgramDir, check

END_BOUND = 40  # seconds: the 4.5 s between the queries, sandbox and Wine start, a busy machine
OFFSET = -7200  # the server's clock against the machine's: the log then shows the new value
FORTY_YEARS = 14610 * 86400
SETTINGS = {"SilentMode": 1, "AskDisconnect": 0, "LogFile": 1, "CorrigeDate": 1}
LINUX = not harness.is_windows_program(harness.program_file())

NEW_VALUE = re.compile(
    r" - Nouvelle date : (\d\d/\d\d/\d{4}) - Nouvelle heure : (\d\d:\d\d:\d\d) ")
REFUSED_END = " - Correction refusée par le système.".encode("cp1252")


@dataclass
class Case:
    name: str
    daytime: str  # the fixture's behaviour on port 13
    status: int
    stderr: str | None  # the Linux program's reason line, when the clock was not reached


CASES = [
    Case("healthy", f"nist:{OFFSET}:50:0", 4,
         "pendulix: code de sortie 4: Le système a refusé la mise à l'heure de l'horloge."),
    Case("health 2", f"nist:{OFFSET}:50:2", 3,
         "pendulix: code de sortie 3: Le serveur de temps n'a pas pu être joint, ou ses "
         "réponses ont été refusées."),
    Case("forty years off", f"nist:{OFFSET + FORTY_YEARS}:0:0", 3,
         "pendulix: code de sortie 3: Le serveur de temps n'a pas pu être joint, ou ses "
         "réponses ont été refusées."),
]


def server_now():
    return datetime.datetime.now(datetime.timezone.utc) + datetime.timedelta(seconds=OFFSET)


def run_case(case):
    env = dict(os.environ, LANG="fr_FR.UTF-8", LC_ALL="fr_FR.UTF-8", TZ="UTC")
    with ProgramDir(settings=SETTINGS) as program:
        network = Network({TIME_PORT: f"now:{OFFSET}", DAYTIME_PORT: case.daytime})
        earliest = server_now()
        result = program.run(timeout=END_BOUND, env=env, network=network)
        latest = server_now()
        check(not result.timed_out, f"did not end within {END_BOUND} s", result)
        check(result.status == case.status, f"ended with a status other than {case.status}",
              result)
        if LINUX:
            lines = result.stderr.decode("utf-8", "replace").splitlines()
            check(case.stderr in lines, f"stderr does not say {case.stderr!r}", result)
        if case.status != 4:
            check(result.log is None, "wrote a log line for refused answers", result)
            return result
        check(result.log is not None and result.log.endswith(REFUSED_END + b"\r\n"),
              "no log line ending with the refusal", result)
        found = NEW_VALUE.search(result.log.decode("cp1252"))
        check(found, "no new date and time in the log", result)
        asked = datetime.datetime.strptime(" ".join(found.groups()), "%d/%m/%Y %H:%M:%S")
        asked = asked.replace(tzinfo=datetime.timezone.utc)
        # The log shows whole seconds of the value asked during the run, on the server's date.
        slack = datetime.timedelta(seconds=1)
        check(earliest - slack <= asked <= latest + slack,
              f"asked the clock for {asked:%d/%m/%Y %H:%M:%S}, outside the run "
              f"({earliest:%H:%M:%S.%f} to {latest:%H:%M:%S.%f})", result)
        return result


def main():
    harness.require_sandbox()
    return harness.run_cases(CASES, run_case, sys.argv[1:])


if __name__ == "__main__":
    sys.exit(main())
