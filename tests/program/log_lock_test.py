#!/usr/bin/env python3
"""Two instances of the Linux program share one log without losing a line: the log stage
reads the log again under a lock on its folder, adds its line and rewrites it.

- two instances started together, whose runs reach the log stage within one second: both
  lines are in the log, after the old one;
- the lock held by a stuck process for longer than the bound: the run waits about 5 s, then
  writes its line anyway and says so on stderr.

The Windows program's lock (LockFileEx) is tried in tests/win32/FoldersTest.cpp: runs under
Wine in sandboxes of their own have wineservers of their own, which share no locks."""
import fcntl
import os
import subprocess
import sys

import harness
from harness import DAYTIME_PORT, TIME_PORT, Network, ProgramDir, check

ONLY_FOR = "linux"  # tests/program/CMakeLists.txt registers it for that program only

END_BOUND = 40  # seconds for one whole run, sandbox start and the lock's bound included
LOCK_BOUND = 5  # seconds the log stage waits for another instance's lock
SETTINGS = {"SilentMode": 1, "AskDisconnect": 0, "LogFile": 1}
OLD_LOG = b"Ex\xe9cution : 01/01/2020 10:00:00 - PC \xe0 l'heure.\r\n"
# Both servers answer 1.5 s after they accept, so that both runs are past start-up (where the
# log is first read) before either reaches its log stage.
NETWORK = Network({TIME_PORT: "now:-7200:0:1500", DAYTIME_PORT: "daytime-now:-7200"})
ENV = dict(os.environ, LANG="fr_FR.UTF-8", LC_ALL="fr_FR.UTF-8")


def finish(process):
    try:
        stdout, stderr = process.communicate(timeout=END_BOUND)
        return process.returncode, stderr
    except subprocess.TimeoutExpired:
        harness.stop_group(process)
        process.communicate()
        return None, b""


def two_instances():
    with ProgramDir(settings=SETTINGS, log=OLD_LOG) as program:
        first = program.start(env=ENV, network=NETWORK)
        second = program.start(env=ENV, network=NETWORK)
        outcomes = [finish(first), finish(second)]
        log = program.read_log() or b""
        # Silent runs whose setting the sandbox refused.
        check(all(status == harness.SETTING_REFUSED for status, _ in outcomes),
              f"the runs did not both end by themselves: {outcomes}")
        lines = log.split(b"\r\n")[:-1]
        check(len(lines) == 3 and log.startswith(OLD_LOG) and log.endswith(b"\r\n"),
              f"the log does not hold the old line and both runs': {log!r}")
        check(all(line.startswith(b"Ex\xe9cution : ") for line in lines[1:]),
              f"not two run lines: {log!r}")
    print("ok    two instances at once: both lines kept")


def stuck_lock():
    with ProgramDir(settings=SETTINGS, log=OLD_LOG) as program:
        # This process is the stuck instance: it holds the folder's lock for the whole run.
        held = os.open(program.path, os.O_RDONLY | os.O_DIRECTORY)
        try:
            fcntl.flock(held, fcntl.LOCK_EX)
            result = program.run(timeout=END_BOUND, env=ENV, network=NETWORK)
        finally:
            os.close(held)
        check(not result.timed_out and result.status == harness.SETTING_REFUSED,
              "the run did not end by itself with the refused setting's status",
              result)
        log = result.log or b""
        check(log.startswith(OLD_LOG) and log.count(b"\r\n") == 2,
              "the line was not written past the lock's bound", result)
        check(result.elapsed >= LOCK_BOUND, "the run did not wait for the lock", result)
        check(b"verrou toujours pris" in result.stderr, "no diagnostics line for the lock",
              result)
    print(f"ok    a stuck lock: written anyway after {result.elapsed:.1f} s")


def main():
    harness.require_sandbox()
    two_instances()
    stuck_lock()
    return 0


if __name__ == "__main__":
    sys.exit(main())
