#!/usr/bin/env python3
"""The Linux program, whole: settings file in; log file, window, result box and exit out.

Each case runs the program in a sandbox of its own (harness.Network) with the fixture time
server on ports 37 and 13, its clock five minutes ahead. The kernel refuses every clock change
there, so a run reports the refusal. The window case runs on this sandbox's display (ctest in
scripts/sandbox --x11): it finds the window, checks what is drawn in it, clicks the button at
the point the window's place gives, and compares the result box with the same box drawn by the
program's toolkit (PENDULIX_SHOW_BOX) from the correction the log wrote.
"""
import os
import re
import subprocess
import sys
from dataclasses import dataclass

import harness
from harness import (DAYTIME_PORT, NO_CONNECTION, SETTING_REFUSED, TIME_PORT, Network, ProgramDir,
                     check)

ONLY_FOR = "linux"
WORKS_THE_DISPLAY = True  # tests/program/CMakeLists.txt: never beside another such test

AHEAD = 300  # seconds the server's clock is ahead of the machine's
AHEAD_SERVER = {TIME_PORT: f"now:{AHEAD}", DAYTIME_PORT: f"daytime-now:{AHEAD}"}
UNATTENDED = {"SilentMode": 1, "AskDisconnect": 0, "LogFile": 1}
END_BOUND = 30
WINDOW_BOUND = 20
REFUSED_END = " - Correction refusée par le système."
# The box's second line, by what refused the new time (the program tells them apart).
REFUSALS = ("La correction a été refusée par le système (droits d'administrateur requis).",
            "La correction a été refusée par le système (la synchronisation automatique de "
            "l'heure est active).")
CORRECTION = re.compile(r" - Nouvelle heure : \S+ - (.+) - Correction refusée par le système\.$")


@dataclass
class Case:
    name: str
    check: object  # check(program): runs the program and checks; returns the last Result


def log_lines(result):
    check(result.log is None or result.log.endswith(b"\r\n"), "log does not end with CR LF",
          result)
    return (result.log or b"").decode("cp1252").split("\r\n")[:-1]


def silent_run(program):
    program.write_settings(UNATTENDED)
    result = program.run(timeout=END_BOUND, network=Network(AHEAD_SERVER))
    check(result.status == SETTING_REFUSED, "did not end by itself with status 4 (refused)",
          result)
    lines = log_lines(result)
    check(len(lines) == 1 and lines[0].endswith(REFUSED_END),
          "the log has not one line that says the correction was refused", result)
    # The server was five minutes ahead: the clock was behind.
    check("retardait" in lines[0], "the log does not say the clock was behind", result)
    return result


def second_run_appends(program):
    program.write_settings(UNATTENDED)
    for runs in (1, 2):
        result = program.run(timeout=END_BOUND, network=Network(AHEAD_SERVER))
        check(result.status == SETTING_REFUSED, "did not end by itself with status 4", result)
        check(len(log_lines(result)) == runs, f"the log has not {runs} line(s)", result)
    return result


def offline(program):
    program.write_settings(UNATTENDED)
    result = program.run(timeout=END_BOUND, network=Network(AHEAD_SERVER, online=False))
    check(result.status == NO_CONNECTION, "did not end by itself with status 2", result)
    check(result.log is None, "wrote a log line without a connection", result)
    check(result.elapsed < 10, "took its time to end without a connection", result)
    return result


def check_window_drawn(picture):
    """The window as its layout draws it: 379 x 85, one background colour around the button,
    and the button's caption (dark text) inside it. A blank or buttonless window fails."""
    if (picture.width, picture.height) != (379, 85):
        return f"the window is {picture.width} x {picture.height}, not 379 x 85"
    background = picture.pixel(2, 2)
    left, top, width, height = harness.BUTTON1
    around = (picture.differing(background, 0, 0, picture.width, top)
              + picture.differing(background, 0, top + height, picture.width,
                                  picture.height - top - height)
              + picture.differing(background, 0, top, left, height)
              + picture.differing(background, left + width, top,
                                  picture.width - left - width, height))
    if around:
        return f"{around} pixels around the button are not the background"
    dark = sum(max(picture.pixel(x, y)) < 0x80
               for y in range(top + 4, top + height - 4) for x in range(left + 4, left + width - 4))
    if dark < 100:
        return f"the button holds {dark} dark pixels: no caption drawn"
    return None


class Driver:
    """Works the window while the program runs: looks at it, clicks its button, photographs
    the result box and closes it."""

    def __init__(self):
        self.window_fault = "the window did not show"
        self.box = None  # harness.Picture of the result box

    def __call__(self, process):
        window = harness.wait_for_window("^Pendulix$", process, WINDOW_BOUND)
        if window is None:
            return
        drawn = harness.drawn_picture(window)
        harness.screenshot("pendulix-qt-window", window)
        self.window_fault = check_window_drawn(drawn) if drawn else "the window was not drawn"
        harness.click(harness.button_point(window), window)
        box = harness.wait_for_window("^Erreur$", process, END_BOUND)
        if box is None:
            return
        self.box = harness.drawn_picture(box)
        harness.screenshot("pendulix-qt-result", box)
        subprocess.run(["xdotool", "key", "Return"], capture_output=True, timeout=20)


def window_and_result(program):
    program.write_settings({"AskDisconnect": 0, "LogFile": 1})
    driver = Driver()
    env = {**os.environ, "QT_QPA_PLATFORM": "xcb"}
    result = program.run(timeout=60, env=env, network=Network(AHEAD_SERVER),
                         while_running=driver)
    check(driver.window_fault is None, f"{driver.window_fault}", result)
    check(driver.box is not None, "no error box (a refused correction) after the click", result)
    check(not result.timed_out and result.status == 0, "did not end by itself", result)
    lines = log_lines(result)
    check(len(lines) == 1, "the log has not one line", result)
    found = CORRECTION.search(lines[0])
    check(found is not None, "the log line holds no correction", result)
    references = [harness.show_box("error", f"{found.group(1)}\r{refusal}")
                  for refusal in REFUSALS]
    check(("Erreur", driver.box) in references,
          f"the box is not the one that reads {found.group(1)!r} then a refusal", result)
    return result


CASES = [
    Case("silent run: refused, logged, ends by itself", silent_run),
    Case("a second run appends to the log", second_run_appends),
    Case("offline: ends at once without a log line", offline),
    Case("window, click on its button, result box", window_and_result),
]


def run_case(case):
    with ProgramDir() as program:
        return case.check(program)


def main():
    return harness.main_of_cases(
        CASES, run_case, display="no DISPLAY or no xdotool: the window case is left out",
        needs_display=lambda case: case.check is window_and_result)


if __name__ == "__main__":
    sys.exit(main())
