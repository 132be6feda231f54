#!/usr/bin/env python3
"""scripts/sandbox hides the machine's D-Bus system bus and passes on only a private one.

A system bus socket is a file: a network namespace does not cut it off, and the machine's time
service behind it could set the real clock. This test plays the machine inside its own sandbox:
it listens on /run/dbus/system_bus_socket there and sets DBUS_SYSTEM_BUS_ADDRESS, then looks
from a sandbox nested in it. The folder must be empty and the variable gone; with --system-bus,
a private bus started by the test (harness.SystemBus) is the one the nested sandbox reaches.
"""
import json
import os
import socket
import subprocess
import sys
import time
from dataclasses import dataclass

import harness
from harness import SANDBOX, SYSTEM_PYTHON, SystemBus, check

MACHINE_BUS_DIRS = ("/run/dbus", "/var/run/dbus")
MACHINE_BUS = "unix:path=/run/dbus/system_bus_socket"

# What the nested sandbox reports: its bus folders' contents, its bus address, and which bus
# names it can see over the default system bus.
LOOK = f"""
import json, os, subprocess
seen = {{d: sorted(os.listdir(d)) for d in {MACHINE_BUS_DIRS!r} if os.path.isdir(d)}}
try:
    names = subprocess.run([{SYSTEM_PYTHON!r}, {str(harness.DBUS_CLIENT)!r}, "names"],
                           capture_output=True, text=True, timeout=5).stdout.strip()
except subprocess.TimeoutExpired:
    names = "a bus socket that accepts connections"
print(json.dumps({{"dirs": seen, "address": os.environ.get("DBUS_SYSTEM_BUS_ADDRESS"),
                  "names": names}}))
"""


@dataclass
class Case:
    name: str
    private_bus: bool  # hand a private bus over with --system-bus


CASES = [Case("machine bus hidden", False), Case("private bus passed on", True)]


class Result:
    def __init__(self, done, elapsed):
        self.done, self.elapsed = done, elapsed

    def describe(self):
        return f"status {self.done.returncode}\nstdout {self.done.stdout!r}\nstderr " \
               f"{self.done.stderr[-1500:]!r}"


def look_from_nested(extra_options, env):
    began = time.monotonic()
    done = subprocess.run([str(SANDBOX), "--isolate", *extra_options, SYSTEM_PYTHON, "-c", LOOK],
                          env=env, capture_output=True, text=True, timeout=60)
    result = Result(done, time.monotonic() - began)
    check(done.returncode == 0, "the nested sandbox failed", result)
    return json.loads(done.stdout), result


def run_case(case):
    env = {**os.environ, "DBUS_SYSTEM_BUS_ADDRESS": MACHINE_BUS}
    if not case.private_bus:
        seen, result = look_from_nested([], env)
        check(all(files == [] for files in seen["dirs"].values()),
              f"the machine's bus folder is not empty: {seen['dirs']}", result)
        check("/run/dbus" in seen["dirs"], "no /run/dbus folder in the sandbox", result)
        check(seen["address"] is None, f"DBUS_SYSTEM_BUS_ADDRESS kept: {seen['address']}",
              result)
        check(seen["names"] == "", f"reached a system bus: {seen['names']}", result)
        return result
    with SystemBus() as bus:
        timedate = bus.mock("timedated")
        seen, result = look_from_nested(["--system-bus", bus.address], env)
        check(seen["address"] == bus.address, f"the bus address is {seen['address']}", result)
        check(timedate.name in seen["names"], f"the private bus's names: {seen['names']}",
              result)
        check(all(files == [] for files in seen["dirs"].values()),
              f"the machine's bus folder is not empty: {seen['dirs']}", result)
    return result


def main():
    if harness.is_windows_program(harness.program_file()):
        return 77  # about the sandbox, not the program: the Linux tree runs it
    harness.require_sandbox()
    # The machine's bus, as the sandbox around this test would see it without the hiding: a
    # listening socket where libdbus looks first.
    machine_dir = "/run/dbus"
    subprocess.run(["mount", "-t", "tmpfs", "tmpfs", machine_dir], check=True)
    listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    listener.bind(os.path.join(machine_dir, "system_bus_socket"))
    listener.listen(4)
    try:
        return harness.run_cases(CASES, run_case, sys.argv[1:])
    finally:
        listener.close()


if __name__ == "__main__":
    sys.exit(main())
