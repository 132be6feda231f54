#!/usr/bin/env python3
"""pendulix loads no Qt plugin from its own folder, nor through a qt.conf beside it,
nor from the folders Qt's variables name.

Run with sudo from a folder another user can write, the program must not run that user's code.
Qt searches the program's folder for plugins (platforms/, platformthemes/, styles/,
imageformats/, iconengines/, ...) and reads a qt.conf or qt6.conf there, whose [Paths] can move
Qt's whole plugin folder. Each case lays a marker plugin (marker_plugin/, built for every
plugin folder, PENDULIX_PLANTED) beside a copy of the program, or in a folder named by such a
qt.conf, or in one that QT_PLUGIN_PATH and QT_QPA_PLATFORM_PLUGIN_PATH name (sudo keeps
them with -E), and runs it: the run still works, and no plugin writes its marker. The folder
cases are run again from a folder whose name holds ':' (which a path list such as
QT_PLUGIN_PATH splits on): the program must run there as anywhere else.

Without the guard, Qt 6.4 loads from beside the program the planted theme plugin at start (a
theme name Qt tries and does not install), the accessibility bridge (offscreen), and the icon
engine and image reader for the window's PNG icon; through a qt.conf or the variables, the
planted platform plugin instead of its own.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time
from dataclasses import dataclass
from pathlib import Path

import harness
from harness import DAYTIME_PORT, TIME_PORT, Network, ProgramDir, check

WORKS_THE_DISPLAY = True  # tests/program/CMakeLists.txt: never beside another such test

WINDOW_BOUND = 15  # seconds for the window to show
SHOWN_FOR = 2  # seconds the window stays up before the run is stopped
END_BOUND = 30
INTERACTIVE = {"AutoConnect": 0, "AutoSynchro": 0, "AskDisconnect": 1, "AutoDisconnect": 0,
               "SilentMode": 0, "LogFile": 0, "CorrigeDate": 0}
UNATTENDED = {"SilentMode": 1, "AskDisconnect": 0, "LogFile": 1}
ANSWERING = {TIME_PORT: "now", DAYTIME_PORT: "daytime-now"}


@dataclass
class Case:
    name: str
    place: str  # "beside" the program, "environment" (Qt's variables), else the qt.conf's name
    platform: str  # QT_QPA_PLATFORM
    silent: bool = False  # a whole unattended run against the time server, else the window
    folder_end: str = ""  # how the program folder's name ends


# A folder name that a ':'-separated path list would cut in two.
SPLIT_NAME = " outils: heure"
CASES = [Case(f"{place}, {platform}{', silent run' if silent else ''}{where}", place, platform,
              silent, end)
         for where, end, places in (("", "", ("beside", "qt.conf", "qt6.conf", "environment")),
                                    (f", folder named '...{SPLIT_NAME}'", SPLIT_NAME,
                                     ("beside", "environment")))
         for place in places
         for platform, silent in (("offscreen", False), ("xcb", False), ("offscreen", True))]


def plant(program, place, elsewhere):
    """Lays the marker plugins where `place` says; returns the variables the run gets."""
    planted = Path(harness.env_path("PENDULIX_PLANTED"))
    env = {}
    if place == "beside":
        target = program.path
    elif place == "environment":
        target = elsewhere
        env = {"QT_PLUGIN_PATH": str(target),
               "QT_QPA_PLATFORM_PLUGIN_PATH": str(target / "platforms")}
    else:
        target = elsewhere / "plugins"
        (program.path / place).write_text(
            f"[Paths]\nPrefix={elsewhere}\nPlugins={target}\n", encoding="utf-8")
    for kind in planted.iterdir():
        shutil.copytree(kind, target / kind.name)
    return env


def run_case(case):
    with ProgramDir(settings=UNATTENDED if case.silent else INTERACTIVE,
                    name_end=case.folder_end) as program, \
            tempfile.TemporaryDirectory(prefix="pendulix-planted.") as scratch:
        scratch = Path(scratch)
        planted_env = plant(program, case.place, scratch / "elsewhere")
        marker = scratch / "marker"
        env = {**os.environ, **planted_env, "PENDULIX_MARKER": str(marker),
               "QT_QPA_PLATFORM": case.platform}
        if case.silent:
            result = program.run(timeout=END_BOUND, env=env, network=Network(ANSWERING))
            check(not result.timed_out and result.status == harness.SETTING_REFUSED, "the run did not end well", result)
            check(result.log is not None and result.log.count(b"\n") == 1,
                  "no log line from the run", result)
        else:
            shown = {}

            def watch(process):
                if case.platform == "xcb":
                    shown["window"] = harness.wait_for_window("^Pendulix$", process,
                                                           WINDOW_BOUND) is not None
                else:
                    time.sleep(SHOWN_FOR)
                time.sleep(SHOWN_FOR)
                shown["running"] = process.poll() is None
                harness.stop_group(process)

            result = program.run(timeout=WINDOW_BOUND + 2 * SHOWN_FOR + 10, env=env,
                                 while_running=watch)
            check(shown["running"], "the program ended while its window should be up", result)
            if case.platform == "xcb":
                check(shown["window"], "the window never showed", result)
        loaded = marker.read_text() if marker.exists() else ""
        check(not loaded, f"planted plugins were loaded: {loaded.split()}", result)
        return result


def main():
    return harness.main_of_cases(CASES, run_case, linux_only="the Linux program's check",
                                 display="no DISPLAY or no xdotool: the xcb cases are left out",
                                 needs_display=lambda case: case.platform == "xcb")


if __name__ == "__main__":
    sys.exit(main())
