#!/usr/bin/env python3
"""A wininet.dll planted beside Pendulix.exe is not loaded: WinInet comes from System32 only.
Wine is told to prefer a DLL found on the search path to its own (WINEDLLOVERRIDES=wininet=n,b),
as Windows would, and the same planted DLL beside a program that imports WinInet the ordinary
way is loaded, so the check can fail. The planted DLL leaves the file "planted-dll-loaded"
beside itself when it is loaded."""
import os
import shutil
import sys

import harness
from harness import DAYTIME_PORT, TIME_PORT, Network, ProgramDir, check

ONLY_FOR = "windows"  # tests/program/CMakeLists.txt registers it for that program only

END_BOUND = 30  # seconds for one whole run, sandbox and Wine start included
MARKER = "planted-dll-loaded"
NATIVE_FIRST = "wininet=n,b;mscoree,mshtml="
# A logged run: its line shows that the connection stage found the real WinInet ("connected").
SETTINGS = {"SilentMode": 1, "AskDisconnect": 0, "LogFile": 1}


def main():
    harness.require_sandbox()
    if not harness.is_windows_program(harness.program_file()):
        print("a Windows program's DLL search; the Linux program has none to check")
        return 77
    planted = harness.env_path("PENDULIX_PLANTED_WININET")
    control = harness.env_path("PENDULIX_WININET_CONTROL")
    env = dict(os.environ, WINEDLLOVERRIDES=NATIVE_FIRST)
    network = Network({TIME_PORT: "now", DAYTIME_PORT: "daytime-now"})

    with ProgramDir(settings=SETTINGS) as program:
        shutil.copy2(planted, program.path / "wininet.dll")
        result = program.run(timeout=END_BOUND, env=env, network=network)
        check(not result.timed_out and result.status == harness.CLOCK_SET, "Pendulix.exe did not end", result)
        check(not (program.path / MARKER).exists(),
              "Pendulix.exe loaded the wininet.dll beside it", result)
        check(result.log is not None and result.log.count(b"\r\n") == 1,
              "no logged run: the real WinInet was not used", result)
    print("ok    Pendulix.exe: the planted wininet.dll was not loaded")

    with ProgramDir(program=control) as other:
        shutil.copy2(planted, other.path / "wininet.dll")
        result = other.run(timeout=END_BOUND, env=env, network=network)
        check(not result.timed_out, "the control program did not end", result)
        check((other.path / MARKER).exists(),
              "the control program did not load the planted wininet.dll: this test cannot "
              "tell a safe program from an unsafe one", result)
    print("ok    control: an ordinary import loads the planted wininet.dll")
    return 0


if __name__ == "__main__":
    sys.exit(main())
