#!/usr/bin/python3
"""Talks to a python3-dbusmock stand-in on a private system bus, for harness.SystemBus.

Run with Debian's /usr/bin/python3 (its dbus module), DBUS_SYSTEM_BUS_ADDRESS naming the
private bus. Prints its answer as one line of JSON.

usage: dbus_client.py wait NAME SECONDS
       dbus_client.py calls NAME PATH                 the mock's recorded calls
       dbus_client.py clear NAME PATH                 forgets them
       dbus_client.py add-method NAME PATH INTERFACE METHOD IN_SIG OUT_SIG CODE
       dbus_client.py names                           the names owned on the bus
"""
import json
import sys
import time

import dbus

MOCK_IFACE = "org.freedesktop.DBus.Mock"


def plain(value):
    """D-Bus values as JSON: booleans stay booleans, integers numbers, the rest by kind."""
    if isinstance(value, dbus.Boolean):
        return bool(value)
    if isinstance(value, int):
        return int(value)
    if isinstance(value, float):
        return float(value)
    if isinstance(value, str):
        return str(value)
    if isinstance(value, dict):
        return {plain(k): plain(v) for k, v in value.items()}
    if isinstance(value, (list, tuple)):
        return [plain(v) for v in value]
    return repr(value)


def mock(bus, name, path):
    return dbus.Interface(bus.get_object(name, path), MOCK_IFACE)


def main(argv):
    bus = dbus.SystemBus()
    command, args = argv[0], argv[1:]
    if command == "wait":
        name, deadline = args[0], time.monotonic() + float(args[1])
        while not bus.name_has_owner(name):
            if time.monotonic() > deadline:
                return False
            time.sleep(0.05)
        return True
    if command == "names":
        return plain(bus.list_names())
    if command == "calls":
        return [
            {"time": float(when), "method": str(method), "args": plain(list(call_args))}
            for when, method, call_args in mock(bus, args[0], args[1]).GetCalls()
        ]
    if command == "clear":
        mock(bus, args[0], args[1]).ClearCalls()
        return True
    if command == "add-method":
        name, path, interface, method, in_sig, out_sig, code = args
        mock(bus, name, path).AddMethod(interface, method, in_sig, out_sig, code)
        return True
    raise SystemExit(f"dbus_client.py: unknown command {command}")


if __name__ == "__main__":
    print(json.dumps(main(sys.argv[1:])))
