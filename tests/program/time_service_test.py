#!/usr/bin/env python3
"""pendulix without the right to set the clock asks systemd-timedated over the system bus.

The real program runs without CAP_SYS_TIME (harness.WITHOUT_CLOCK_RIGHT), on a private system
bus (harness.SystemBus) where python3-dbusmock's timedated template stands in for the service,
against the fixture server two hours ahead. A start-up run (AutoSynchro=1) shows its result box
on a private Xvfb; the test photographs the box, closes it and reads the log. The box must be
the very picture of the one the program's own toolkit draws with the expected text
(tests/program/show_box, PENDULIX_SHOW_BOX).

Each row says what the service does and what must come out: the SetTime call (relative, by
+7200 s within a second, interactive), the box's last sentence and the log line's end. The
whole test runs in one sandbox of its own (--isolate --x11), so no other test's window can be
mistaken for this one's.
"""
import os
import subprocess
import sys
import tempfile
import time
from contextlib import ExitStack
from dataclasses import dataclass
from pathlib import Path

import harness
from harness import DAYTIME_PORT, TIME_PORT, ProgramDir, SystemBus, TimeServer, check

WORKS_THE_DISPLAY = True  # tests/program/CMakeLists.txt: never beside another such test

AHEAD = 7200  # seconds the server's clock is ahead of the machine's
BOUND = 60  # seconds for one run; the slow answer takes SLOW of them
SLOW = 27  # beyond the 25 s that D-Bus gives an answer by default
DRAW_BOUND = 10  # seconds for a window to be drawn
SETTINGS = {"AutoSynchro": 1, "AskDisconnect": 0, "LogFile": 1}
DONE = "La correction a été faite."
NO_RIGHTS = "La correction a été refusée par le système (droits d'administrateur requis)."
SYNC_ON = ("La correction a été refusée par le système (la synchronisation automatique de "
           "l'heure est active).")
REFUSED_END = " - Correction refusée par le système."

AUTOMATIC_SYNC_ERROR = (
    "raise dbus.exceptions.DBusException('Automatic time synchronization is enabled', "
    "name='org.freedesktop.timedate1.AutomaticTimeSyncEnabled')")
OTHER_ERROR = ("raise dbus.exceptions.DBusException('Access denied', "
               "name='org.freedesktop.DBus.Error.AccessDenied')")


CORRECTIONS = ("Le PC retardait de 2 heures.", "Le PC retardait de 2 heures 1 seconde.")


@dataclass
class Case:
    name: str
    bus: str  # "timedated": the stand-in; "empty": a bus without it; "none": no bus at all
    set_time: str | None  # dbusmock code replacing SetTime's; None: the template's (accepts)
    box: str  # the result box's last sentence
    slow: bool = False  # the answer comes after SLOW seconds: the window must stay drawn


CASES = [
    Case("accepted: SetTime relative +7200 s, interactive", "timedated", None, DONE),
    Case("automatic sync on: refused, says why", "timedated", AUTOMATIC_SYNC_ERROR, SYNC_ON),
    Case("any other error: refused for rights", "timedated", OTHER_ERROR, NO_RIGHTS),
    Case("no timedated on the bus: refused", "empty", None, NO_RIGHTS),
    Case("no system bus: refused", "none", None, NO_RIGHTS),
    Case(f"answer after {SLOW} s: the window is redrawn meanwhile, then accepted", "timedated",
         f"open(ASKED, 'w').close(); time.sleep({SLOW})", DONE, slow=True),
]


def xdotool(*args):
    return subprocess.run(["xdotool", *args], capture_output=True, text=True, timeout=20)


def drawn_as(window, like):
    """`like` once the window shows it again (a window shown anew is drawn in a few passes)."""
    try:
        return like if like is not None and harness.picture(window) == like else None
    except (harness.HarnessError, subprocess.CalledProcessError):
        return None  # not mapped again yet


def size(picture):
    return f"{picture.width}x{picture.height}" if picture is not None else "none: never drawn"


class Driver:
    """Works the program's windows on this sandbox's display while it runs."""

    def __init__(self, case, asked):
        self.case = case
        self.asked_file = asked
        self.box = None  # (caption, harness.Picture)
        self.redrawn = None  # (window before, window after it was hidden and shown again)

    def asked(self, process):
        """Waits until the program has asked timedated (its answer is then SLOW s away): the
        stand-in's SetTime makes a file first (the mock, asleep, answers nothing else)."""
        deadline = time.monotonic() + BOUND
        while time.monotonic() < deadline and process.poll() is None:
            if self.asked_file.exists():
                return True
            time.sleep(0.1)
        return False

    def __call__(self, process):
        if self.case.slow:
            main = harness.wait_for_window("^Pendulix$", process, 20)
            if main is not None and self.asked(process):
                before = harness.drawn_picture(main, DRAW_BOUND)
                xdotool("windowunmap", "--sync", main)
                xdotool("windowmap", "--sync", main)
                after = harness.wait_for(lambda: drawn_as(main, before), DRAW_BOUND, poll=0.05)
                self.redrawn = (before, after)
        self.box = harness.message_box(process, BOUND - 5)


def start_bus(stack, case, asked):
    if case.bus == "none":
        return None, None
    bus = stack.enter_context(SystemBus())
    if case.bus == "empty":
        return bus, None
    timedate = bus.mock("timedated")
    if case.set_time is not None:
        timedate.add_method("SetTime", "xbb", "", case.set_time.replace("ASKED", repr(str(asked))))
    return bus, timedate


def run_case(case):
    with ExitStack() as stack:
        stack.enter_context(TimeServer({TIME_PORT: f"now:{AHEAD}",
                                        DAYTIME_PORT: f"daytime-now:{AHEAD}"}))
        asked = Path(stack.enter_context(tempfile.TemporaryDirectory(prefix="pendulix-asked."))) \
            / "asked"
        bus, timedate = start_bus(stack, case, asked)
        program = stack.enter_context(ProgramDir(settings=SETTINGS))
        driver = Driver(case, asked)
        env = {**os.environ, "QT_QPA_PLATFORM": "xcb"}
        result = program.run(timeout=BOUND, env=env, prefix=harness.WITHOUT_CLOCK_RIGHT,
                             system_bus=bus, while_running=driver)
        check(not result.timed_out, f"did not end within {BOUND} s", result)
        check(result.status == 0, "ended with a status other than 0", result)

        if case.slow:
            check(driver.redrawn is not None, "the main window was not found", result)
            before, after = driver.redrawn
            check(before is not None and before == after,
                  "the window was not redrawn while the answer was awaited", result)
            check(result.elapsed >= SLOW, "the answer was not awaited", result)
        check(driver.box is not None, "no result box was shown", result)
        lines = (result.log or b"").decode("cp1252").split("\r\n")
        check(len(lines) == 2 and lines[1] == "", "the log has not one line", result)
        # The clock is set as the server's second begins, and the report counts whole seconds
        # of a reading taken just then: 2 hours can read as one second more.
        corrections = [c for c in CORRECTIONS if f"- {c}" in lines[0]]
        check(len(corrections) == 1, "the log misses the correction", result)

        kind = "information" if case.box == DONE else "error"
        expected = harness.show_box(kind, f"{corrections[0]}\r{case.box}")
        check(expected is not None and expected[1] is not None,
              "the toolkit's own box did not show", result)
        caption, picture = expected
        check(driver.box[0] == caption, f"the box is {driver.box[0]!r}, not {caption!r}",
              result)
        drawn = driver.box[1]
        check(drawn is not None and drawn == picture,
              f"the box is not the one that reads {corrections[0]!r} then {case.box!r} "
              f"(size {size(drawn)}, expected {size(picture)})", result)
        check(lines[0].endswith(REFUSED_END) == (case.box != DONE),
              f"the log line's end is wrong: {lines[0]!r}", result)

        if timedate is not None:
            calls = timedate.calls("SetTime")
            check(len(calls) == 1, f"SetTime was called {len(calls)} times: {calls}", result)
            usec, relative, interactive = calls[0]["args"]
            check(relative is True, f"not a relative setting: {calls[0]}", result)
            check(interactive is True, f"not interactive: {calls[0]}", result)
            check(abs(usec - AHEAD * 1_000_000) <= 1_000_000,
                  f"the correction is {usec} µs, not +{AHEAD} s", result)
        return result


def main():
    if harness.is_windows_program(harness.program_file()):
        return 77  # Windows sets its clock itself; this is the Linux program's service
    harness.require_sandbox()
    if os.environ.get("PENDULIX_TIME_SERVICE_SANDBOX") != "1":
        # A display, a network and ports 37 and 13 of this test's own.
        env = {**os.environ, "PENDULIX_TIME_SERVICE_SANDBOX": "1"}
        return subprocess.call([str(harness.SANDBOX), "--isolate", "--x11", "--online",
                                "--hosts", harness.SERVER_NAME, "--", sys.executable,
                                os.path.abspath(__file__), *sys.argv[1:]], env=env)
    return harness.run_cases(CASES, run_case, sys.argv[1:])


if __name__ == "__main__":
    sys.exit(main())
