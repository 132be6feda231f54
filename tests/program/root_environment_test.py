#!/usr/bin/env python3
"""pendulix run as root keeps only an allowlist of its caller's environment.

A root run started with the user's environment kept (sudo -E, env_keep, su without '-') would
otherwise take its bus addresses from it: libdbus runs the program an address
"unixexec:path=PROGRAM" names, here as root. The system bus is reached by the connection check
(NetworkManager), the accessibility bus by Qt on a display.

Each case runs the program as the sandbox's root, on the sandbox's display (xcb, so that Qt's
accessibility bridge starts), for a start-up run against the time server:
- both addresses name a marker program: it never runs, and the run still ends well;
- a private bus in the plain form "unix:path=/absolute/path" with a stand-in timedated, and
  the clock right taken away: the program still reaches it (SetTime is called).
The user's HOME and XDG_* given beside them must not matter.
"""
import os
import sys
import tempfile
from dataclasses import dataclass
from pathlib import Path

import harness
from harness import DAYTIME_PORT, TIME_PORT, Network, ProgramDir, SystemBus, check

ONLY_FOR = "linux"
WORKS_THE_DISPLAY = True  # tests/program/CMakeLists.txt: never beside another such test
BOUND = 60  # seconds for one run
SETTINGS = {"AutoSynchro": 1, "SilentMode": 1, "AskDisconnect": 0, "LogFile": 1}
ANSWERING = {TIME_PORT: "now", DAYTIME_PORT: "daytime-now"}


@dataclass
class Case:
    name: str
    bus: str  # "unixexec": both buses name the marker program; "private": a unix:path= bus


CASES = [Case("unixexec: addresses for the system and accessibility buses run nothing",
              "unixexec"),
         Case("a private unix:path= system bus is still reached", "private")]


class Address:
    """A system bus address for harness.Network, as a SystemBus would give it."""

    def __init__(self, address):
        self.address = address


def marker_program(folder, name, ran):
    program = folder / name
    program.write_text(f"#!/bin/sh\necho {name} $(id -u) >> {ran}\n")
    program.chmod(0o755)
    return program


def run_case(case):
    with ProgramDir(settings=SETTINGS) as program, \
            tempfile.TemporaryDirectory(prefix="pendulix-rootenv.") as scratch:
        scratch = Path(scratch)
        os.chmod(scratch, 0o755)
        ran = scratch / "ran"
        user = scratch / "user"
        user.mkdir()
        env = {**os.environ, "QT_QPA_PLATFORM": "xcb", "HOME": str(user),
               "XDG_STATE_HOME": str(user / "state"), "XDG_CONFIG_HOME": str(user / "config"),
               "XDG_RUNTIME_DIR": str(user / "run")}
        if case.bus == "unixexec":
            system = marker_program(scratch, "system-bus", ran)
            accessibility = marker_program(scratch, "accessibility-bus", ran)
            env["AT_SPI_BUS_ADDRESS"] = f"unixexec:path={accessibility}"
            result = program.run(timeout=BOUND, env=env, network=Network(ANSWERING),
                                 system_bus=Address(f"unixexec:path={system}"))
            ran_text = ran.read_text() if ran.exists() else ""
            check(not ran.exists(), f"a bus address ran a program: {ran_text!r}", result)
            # The kernel refused the setting (no bus to ask instead).
            expected = harness.SETTING_REFUSED
        else:
            with SystemBus() as bus:
                check(bus.address.startswith("unix:path=/") and "," not in bus.address,
                      f"the private bus's address is not in the plain form: {bus.address}")
                timedate = bus.mock("timedated")
                result = program.run(timeout=BOUND, env=env, network=Network(ANSWERING),
                                     system_bus=bus, prefix=harness.WITHOUT_CLOCK_RIGHT)
                check(timedate.calls("SetTime"), "timedated was never asked", result)
                expected = harness.CLOCK_SET
        check(not result.timed_out and result.status == expected, "the run did not end well",
              result)
        check(result.log is not None and result.log.count(b"\n") == 1,
              "no log line from the run", result)
        check(not any(user.iterdir()), f"made in the user's home: {list(user.iterdir())}",
              result)
        return result


def main():
    return harness.main_of_cases(CASES, run_case, linux_only="the Linux program's check",
                                 root="runs as the sandbox's root only",
                                 display="needs an X display (scripts/sandbox --x11)")


if __name__ == "__main__":
    sys.exit(main())
