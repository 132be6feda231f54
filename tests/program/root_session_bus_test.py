#!/usr/bin/env python3
"""pendulix run as root under X starts no session bus and takes no bus address from X.

`sudo pendulix` keeps DISPLAY but not DBUS_SESSION_BUS_ADDRESS. The D-Bus library, asked for a
session bus by Qt, then runs dbus-launch, which first reads an address from the X display:
the owner of the selection _DBUS_SESSION_BUS_SELECTION_root_<machine id> names it in its
_DBUS_SESSION_BUS_ADDRESS property, and any client of the display may own that selection. An
address "unixexec:path=PROGRAM" makes the library run PROGRAM, here as root. Without such an
owner, dbus-launch starts a session dbus-daemon as root that outlives the program.

Each case runs the program as root (the sandbox's uid 0) on the sandbox's X display, with a
fresh HOME, and checks that its window shows, that the named program never ran and that no
session bus was started: none recorded under that HOME's .dbus (where dbus-launch records
one), and no session dbus-daemon or dbus-launch left running in the sandbox (a root run keeps
no HOME, and the bus outlives the program).
"""
import ctypes
import os
import subprocess
import sys
import tempfile
import threading
import time
from dataclasses import dataclass
from pathlib import Path

import harness
from harness import ProgramDir, check

WORKS_THE_DISPLAY = True  # tests/program/CMakeLists.txt: never beside another such test

WINDOW_BOUND = 15  # seconds for the window to show
OWNER_BOUND = 10  # seconds for the X server to give the selection
SHOWN_FOR = 2  # seconds the window stays up before the run is stopped
INTERACTIVE = {"AutoConnect": 0, "AutoSynchro": 0, "AskDisconnect": 1, "AutoDisconnect": 0,
               "SilentMode": 0, "LogFile": 0, "CorrigeDate": 0}
XA_CARDINAL, XA_STRING = 6, 31
MACHINE_ID_FILES = (Path("/var/lib/dbus/machine-id"), Path("/etc/machine-id"))


@dataclass
class Case:
    name: str
    x_owner: bool  # a client of the display names a bus address that runs a program


CASES = [Case("an X client names a program as the bus", True),
         Case("no bus named anywhere", False)]


def name_bus_on_display(address, owned, stop):
    """Owns root's autolaunch selection on the display and names `address`, sets `owned` once
    the X server has taken that, and holds it until `stop`."""
    x11 = ctypes.CDLL("libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XDefaultRootWindow.restype = ctypes.c_ulong
    x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XCreateSimpleWindow.restype = ctypes.c_ulong
    x11.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int,
                                        ctypes.c_int, ctypes.c_uint, ctypes.c_uint,
                                        ctypes.c_uint, ctypes.c_ulong, ctypes.c_ulong]
    x11.XSetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong,
                                       ctypes.c_ulong]
    x11.XChangeProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong,
                                    ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                    ctypes.c_void_p, ctypes.c_int]
    x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    x11.XGetSelectionOwner.restype = ctypes.c_ulong
    x11.XGetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    display = x11.XOpenDisplay(None)
    if not display:
        raise harness.HarnessError("cannot open the X display")
    window = x11.XCreateSimpleWindow(display, x11.XDefaultRootWindow(display), 0, 0, 1, 1, 0,
                                     0, 0)
    machine = machine_id()
    selection = x11.XInternAtom(display, f"_DBUS_SESSION_BUS_SELECTION_root_{machine}".encode(),
                                0)
    address = address.encode()
    x11.XChangeProperty(display, window, x11.XInternAtom(display, b"_DBUS_SESSION_BUS_ADDRESS", 0),
                        XA_STRING, 8, 0, address, len(address))
    pid = (ctypes.c_long * 1)(os.getpid())
    x11.XChangeProperty(display, window, x11.XInternAtom(display, b"_DBUS_SESSION_BUS_PID", 0),
                        XA_CARDINAL, 32, 0, pid, 1)
    x11.XSetSelectionOwner(display, selection, window, 0)
    x11.XSync(display, 0)
    if x11.XGetSelectionOwner(display, selection) == window:
        owned.set()
    stop.wait()
    x11.XCloseDisplay(display)


def session_buses():
    """The session buses and their launchers running in this sandbox (its own PID space)."""
    found = []
    for entry in Path("/proc").iterdir():
        try:
            command = (entry / "cmdline").read_bytes().split(b"\0")
        except (OSError, ValueError):
            continue
        name = os.path.basename(command[0]).decode(errors="replace")
        if name == "dbus-launch" or (name == "dbus-daemon" and b"--session" in command):
            found.append(b" ".join(command).decode(errors="replace").strip())
    return found


def machine_id():
    """The D-Bus library's machine id (its autolaunch needs one), or None."""
    for path in MACHINE_ID_FILES:
        if path.exists():
            return path.read_text().strip()
    return None


def run_case(case):
    with ProgramDir(settings=INTERACTIVE) as program, \
            tempfile.TemporaryDirectory(prefix="pendulix-bus.") as scratch:
        scratch = Path(scratch)
        home = scratch / "home"
        home.mkdir()
        ran = scratch / "ran"
        intruder = scratch / "intruder"
        intruder.write_text(f"#!/bin/sh\nid -u > {ran}\n")
        intruder.chmod(0o755)
        stop, owned = threading.Event(), threading.Event()
        owner = None
        if case.x_owner:
            owner = threading.Thread(target=name_bus_on_display,
                                     args=(f"unixexec:path={intruder}", owned, stop))
            owner.start()
            if not owned.wait(OWNER_BOUND):
                stop.set()
                owner.join()
                raise harness.HarnessError("the selection could not be owned")
        # What sudo leaves: no session bus address, the display kept, root's own HOME.
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": str(home),
               "DISPLAY": os.environ["DISPLAY"], "QT_QPA_PLATFORM": "xcb"}
        shown = {}

        def watch(process):
            shown["window"] = harness.wait_for_window("^Pendulix$", process,
                                                           WINDOW_BOUND) is not None
            time.sleep(SHOWN_FOR)
            shown["running"] = process.poll() is None
            harness.stop_group(process)

        try:
            result = program.run(timeout=WINDOW_BOUND + SHOWN_FOR + 10, env=env,
                                 while_running=watch)
        finally:
            stop.set()
            if owner is not None:
                owner.join()
        check(shown["window"] and shown["running"], "the window did not show and stay", result)
        check(not ran.exists(), "the program named by the X display ran", result)
        check(not (home / ".dbus").exists(), "a session bus was started for root", result)
        # A root run keeps no HOME: dbus-launch would record its bus in root's own home, so
        # what shows is the bus itself, which outlives the program.
        started = session_buses()
        check(not started, f"a session bus was started for root: {started}", result)
        return result


def main():
    return harness.main_of_cases(
        CASES, run_case, linux_only="the Linux program's check",
        root="runs as the sandbox's root only",
        display="needs an X display (scripts/sandbox --x11) and xdotool",
        also=[(lambda: machine_id() is not None,
               "no D-Bus machine id: the D-Bus library would start no session bus anyway")])


if __name__ == "__main__":
    sys.exit(main())
