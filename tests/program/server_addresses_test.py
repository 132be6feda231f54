#!/usr/bin/env python3
"""The server's name with several addresses, IPv4 and IPv6, through the sandbox's hosts file.

The program tries the next address where one refuses, or accepts and then stays silent (the run
then still ends well inside 20 s of its first connection); it reaches a name that has only an
IPv6 address; it asks the Daytime question of the address that gave the Time answer, never of
another; and when every address fails it shows the error box, sets nothing and keeps running.
The fixture server notes which address each connection reached.
"""
import os
import subprocess
import sys
import tempfile
import time
from dataclasses import dataclass, field
from pathlib import Path

import harness
from harness import (DAYTIME_PORT, SERVER_NAME, TIME_PORT, Network, ProgramDir, check,
                     hosts_entry, listen)

WORKS_THE_DISPLAY = True  # tests/program/CMakeLists.txt: never beside another such test

END_BOUND = 60  # seconds: a silent address costs 5 s, the 4-second spacing, Wine's start
QUERY_BOUND = 20  # seconds: from the first connection to the last
COMPLETE = {"SilentMode": 1, "AskDisconnect": 0, "LogFile": 1, "CorrigeDate": 1}
# A visible run that starts at once; no log, so a failed run leaves no file at all.
SHOWN = {"AutoSynchro": 1, "AskDisconnect": 0, "LogFile": 1}


@dataclass
class Case:
    name: str
    addresses: tuple  # the name's addresses, in the hosts file's order
    servers: dict  # (address, port) -> behaviour; nothing listens elsewhere (refused)
    reached: list  # (port, address) of every connection the server accepted, in order
    complete: bool = True
    extra: dict = field(default_factory=dict)


CASES = [
    Case("the first address refuses, the second answers",
         ("127.0.0.2", "127.0.0.3"),
         {("127.0.0.3", TIME_PORT): "now", ("127.0.0.3", DAYTIME_PORT): "daytime-now"},
         [(TIME_PORT, "127.0.0.3"), (DAYTIME_PORT, "127.0.0.3")]),
    # Daytime would answer on 127.0.0.2 too: it must not be asked there.
    Case("the first address stays silent, the next answers",
         ("127.0.0.2", "127.0.0.3"),
         {("127.0.0.2", TIME_PORT): "silent", ("127.0.0.3", TIME_PORT): "now",
          ("127.0.0.2", DAYTIME_PORT): "daytime-now",
          ("127.0.0.3", DAYTIME_PORT): "daytime-now"},
         [(TIME_PORT, "127.0.0.2"), (TIME_PORT, "127.0.0.3"), (DAYTIME_PORT, "127.0.0.3")]),
    Case("the name has only an IPv6 address",
         ("::1",),
         {("::1", TIME_PORT): "now", ("::1", DAYTIME_PORT): "daytime-now"},
         [(TIME_PORT, "::1"), (DAYTIME_PORT, "::1")]),
    # The resolver puts ::1 first (RFC 6724); it accepts and closes without an answer.
    Case("every address fails",
         ("127.0.0.2", "::1"),
         {("::1", TIME_PORT): "send:"},
         [(TIME_PORT, "::1")],
         complete=False),
]


def network(case, record):
    servers = {listen(address, port): behaviour
               for (address, port), behaviour in case.servers.items()}
    return Network(servers, hosts=(hosts_entry(SERVER_NAME, *case.addresses),),
                   record=str(record))


def run_complete(case, program, net):
    env = dict(os.environ, LANG="fr_FR.UTF-8", LC_ALL="fr_FR.UTF-8", TZ="UTC")
    result = program.run(timeout=END_BOUND, env=env, network=net)
    # A silent run that asked the clock for the server's time, the machine's own.
    check(not result.timed_out and result.status == harness.same_time_status(),
          "did not end by itself with the status of a setting at the machine's own time", result)
    # One log line, written only by a run whose queries answered; a failed one writes none.
    check(result.log is not None and result.log.count(b"\r\n") == 1,
          "no log line: the run failed", result)
    return result


def run_failing(program, net):
    """A visible run: the error box comes, is closed, and the program is still there."""
    env = dict(os.environ, LANG="fr_FR.UTF-8", LC_ALL="fr_FR.UTF-8", TZ="UTC")
    if not harness.is_windows_program(program.program):
        env["QT_QPA_PLATFORM"] = "xcb"
    seen = {}

    def drive(process):
        seen["box"] = harness.wait_for_window("^Erreur$", process, END_BOUND - 10)
        if seen["box"]:
            subprocess.run(["xdotool", "windowactivate", "--sync", seen["box"], "key", "Return"],
                           capture_output=True, timeout=20)
            deadline = time.monotonic() + 3
            while time.monotonic() < deadline and process.poll() is None:
                time.sleep(0.1)
            seen["running"] = process.poll() is None
        harness.stop_group(process)

    result = program.run(timeout=END_BOUND, env=env, network=net, while_running=drive)
    check(seen.get("box"), "no error box", result)
    check(seen.get("running"), "the program ended after the error box", result)
    check(result.log is None, "wrote a log: the clock was set", result)
    return result


def run_case(case):
    with ProgramDir(settings=COMPLETE if case.complete else SHOWN) as program, \
            tempfile.TemporaryDirectory() as scratch:
        record = Path(scratch) / "connections"
        net = network(case, record)
        if case.complete:
            result = run_complete(case, program, net)
        else:
            result = run_failing(program, net)
        seen = harness.connections_with_addresses(record)
        reached = [(port, address) for port, _, address in seen]
        check(reached == case.reached, f"the server saw {reached}, not {case.reached}", result)
        span = seen[-1][1] - seen[0][1] if seen else 0
        check(span < QUERY_BOUND, f"the connections spanned {span:.1f} s", result)
        return result


def main():
    harness.require_sandbox()
    if not os.environ.get("DISPLAY"):
        print("skipped: no DISPLAY for the error box (run inside scripts/sandbox --x11)")
        return 77
    return harness.run_cases(CASES, run_case, sys.argv[1:])


if __name__ == "__main__":
    sys.exit(main())
