#!/usr/bin/env python3
"""NetworkManager as the Linux program's connection service, through a real D-Bus: the
networkmanager template of python3-dbusmock on a private system bus. The sandbox has no default
route (offline), so a run that goes on shows that NetworkManager's State decided. The question
is answered with xdotool on the sandbox's display; a run without a question ends by itself."""
import json
import os
import subprocess
import sys
import time
from dataclasses import dataclass

import harness
from harness import Network, ProgramDir, SystemBus, check, default_listen

WORKS_THE_DISPLAY = True  # tests/program/CMakeLists.txt: never beside another such test
END_BOUND = 30  # seconds for one whole run, sandbox start included
QUESTION_BOUND = 15  # seconds for the question to show

NM = "org.freedesktop.NetworkManager"
MANAGER = "/org/freedesktop/NetworkManager"
CONNECTED_GLOBAL, DISCONNECTED = 70, 20

# Builds the stand-in's network from a JSON description; prints the paths it made. Run by
# Debian's python3 (its dbus module) on the private bus.
SETUP = r"""
import json, sys, dbus
wanted = json.loads(sys.argv[1])
bus = dbus.SystemBus()
MOCK = "org.freedesktop.DBus.Mock"
NM = "org.freedesktop.NetworkManager"
root = dbus.Interface(bus.get_object(NM, "/org/freedesktop"), MOCK)
manager = dbus.Interface(bus.get_object(NM, "/org/freedesktop/NetworkManager"), MOCK)
settings = dbus.Interface(bus.get_object(NM, "/org/freedesktop/NetworkManager/Settings"),
                          NM + ".Settings")
device = root.AddEthernetDevice("dev0", "eth0", 100 if wanted["active"] else 30)
connection = {"id": "Lien", "type": wanted["type"], "uuid": "0f0e0d0c-0b0a-0908-0706-050403020100"}
if not wanted["autoconnect"]:
    connection["autoconnect"] = dbus.Boolean(False)  # absent: NetworkManager's default, yes
profile = settings.AddConnection({"connection": connection})
primary = "/"
if wanted["active"]:
    primary = root.AddActiveConnection([device], profile, "/", "ac0", dbus.UInt32(2))
manager.AddProperty(NM, "PrimaryConnection", dbus.ObjectPath(primary))
manager.AddProperty(NM, "Metered", dbus.UInt32(wanted["metered"]))
print(json.dumps({"profile": str(profile), "primary": str(primary)}))
"""

# ActivateConnection that reaches global connectivity half a second after it answers, as a
# modem would: the program has to wait for it.
ACTIVATE = """
ret = self.activate_connection(self, args[0], args[1], args[2])
import dbus
from gi.repository import GLib

def online(manager=self, active=ret):
    manager.Set('org.freedesktop.NetworkManager', 'PrimaryConnection', active)
    manager.Set('org.freedesktop.NetworkManager', 'State', dbus.UInt32(70))
    manager.EmitSignal('org.freedesktop.NetworkManager', 'StateChanged', 'u', [dbus.UInt32(70)])
    return False
GLib.timeout_add(500, online)
"""

SILENT = {"SilentMode": 1, "LogFile": 1}


@dataclass
class Case:
    name: str
    settings: dict
    manager: bool = True  # whether NetworkManager runs
    state: int = CONNECTED_GLOBAL
    type: str = "802-3-ethernet"
    metered: int = 2  # NMMetered: 1 yes, 2 no, 3 guess yes
    active: bool = True
    autoconnect: bool = True
    key: str | None = None  # the answer to the question; None: no question may show
    online: bool = False  # a default route in the sandbox
    deactivated: bool = False
    activated: bool = False
    runs: bool = True  # the run goes on to the server (a log line)


CASES = [
    Case("ethernet: no question", SILENT),
    Case("gsm: question, Oui closes it", SILENT, type="gsm", key="Return", deactivated=True),
    Case("gsm: question, Non keeps it", SILENT, type="gsm", key="alt+n"),
    Case("gsm: question, Escape keeps it", SILENT, type="gsm", key="Escape"),
    Case("metered wifi: question, Oui closes it", SILENT, type="802-11-wireless", metered=1,
         key="Return", deactivated=True),
    Case("guessed metered: question, Oui closes it", SILENT, metered=3, key="Return",
         deactivated=True),
    Case("pppoe with AutoDisconnect: closed without a question",
         {**SILENT, "AskDisconnect": 0, "AutoDisconnect": 1}, type="pppoe", deactivated=True),
    Case("ethernet with AutoDisconnect: nothing closed",
         {**SILENT, "AskDisconnect": 0, "AutoDisconnect": 1}),
    Case("not connected, AutoConnect: the auto-connect profile brought up, run follows",
         {**SILENT, "AutoConnect": 1}, state=DISCONNECTED, active=False, activated=True),
    Case("not connected, no auto-connect profile: ends silently",
         {**SILENT, "AutoConnect": 1}, state=DISCONNECTED, active=False, autoconnect=False,
         runs=False),
    Case("not connected without AutoConnect: ends silently despite a default route",
         SILENT, state=DISCONNECTED, active=False, online=True, runs=False),
    Case("no NetworkManager, default route: no question", SILENT, manager=False, online=True),
    Case("no NetworkManager, no default route: ends silently", SILENT, manager=False,
         runs=False),
]


def answer(key, deadline):
    """Waits for the question on the display and presses `key`; True when it showed."""
    window = harness.wait_for_window("^Confirmation$", seconds=deadline - time.monotonic())
    if window is None:
        return False
    # No window manager here: the dialog takes the focus itself once shown.
    subprocess.run(["xdotool", "windowfocus", "--sync", window], check=False, capture_output=True)
    subprocess.run(["xdotool", "key", key], check=True)
    return True


def run_case(case):
    env = dict(os.environ)
    if case.key:
        env["QT_QPA_PLATFORM"] = "xcb"  # the question must show on the display
    network = Network(default_listen(), online=case.online)
    with ProgramDir(settings=case.settings) as program, SystemBus() as bus:
        paths = {}
        if case.manager:
            bus.mock("networkmanager", {"State": case.state})
            wanted = dict(type=case.type, metered=case.metered, active=case.active,
                        autoconnect=case.autoconnect)
            done = subprocess.run([harness.SYSTEM_PYTHON, "-c", SETUP, json.dumps(wanted)],
                                  env=bus.env(), capture_output=True, text=True, timeout=30)
            check(done.returncode == 0, f"stand-in setup failed: {done.stderr}")
            paths = json.loads(done.stdout)
            bus.client("add-method", NM, MANAGER, NM, "ActivateConnection", "ooo", "o", ACTIVATE)
            bus.client("clear", NM, MANAGER)
        asked = []
        while_running = None
        if case.key:
            def while_running(process):
                asked.append(answer(case.key, time.monotonic() + QUESTION_BOUND))
        result = program.run(timeout=END_BOUND, env=env, network=network, system_bus=bus,
                             while_running=while_running)
        status = harness.SETTING_REFUSED if case.runs else harness.NO_CONNECTION
        check(not result.timed_out and result.status == status,
              "did not end by itself" + ("" if case.key else " (a question nobody answers?)"),
              result)
        if case.key:
            check(asked == [True], "the question did not show", result)
        check((result.log is not None) == case.runs,
              "the run went on" if not case.runs else "the run did not go on", result)
        if case.manager:
            calls = bus.client("calls", NM, MANAGER)
            deactivated = [c["args"] for c in calls if c["method"] == "DeactivateConnection"]
            activated = [c["args"] for c in calls if c["method"] == "ActivateConnection"]
            want = [[paths["primary"]]] if case.deactivated else []
            check(deactivated == want, f"DeactivateConnection {deactivated}, not {want}", result)
            want = [[paths["profile"], "/", "/"]] if case.activated else []
            check(activated == want, f"ActivateConnection {activated}, not {want}", result)
        return result


def main():
    return harness.main_of_cases(CASES, run_case,
                                 linux_only="skipped: NetworkManager is the Linux program's")


if __name__ == "__main__":
    sys.exit(main())
