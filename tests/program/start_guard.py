#!/usr/bin/env python3
"""pendulix refuses to start with privileges raised by its file.

usage: start_guard.py PENDULIX PLUGIN_DIR

A copy of the program is given `cap_sys_time+ep` and started by an ordinary user (uid 65534)
with QT_PLUGIN_PATH naming PLUGIN_DIR, which holds a plugin that writes a marker file when it
is loaded (marker_plugin/). It must end with status 1 and its French message on stderr before
any Qt code runs: no marker. A first run of the same copy, without the capability, inside
scripts/sandbox and with the plugin preloaded (LD_PRELOAD), shows that the plugin does run
when nothing stops it.

File capabilities act only in the machine's first user namespace, so the guarded run cannot
happen inside the sandbox: it runs alone in a network namespace of its own (unshare -n, no
time server reachable), under a time bound, next to a Pendulix.ini of defaults (no start-up
run). Needs root, for setcap; nothing else here runs outside the sandbox.
"""
import os
import shutil
import subprocess
import sys
import tempfile

import harness

BOUND = 30  # seconds; the guard ends the program at once
CONTROL_BOUND = 5  # seconds; the control run's window stays up until it is stopped
DEFAULTS = {"AutoConnect": 0, "AutoSynchro": 0, "AskDisconnect": 1, "AutoDisconnect": 0,
            "SilentMode": 0, "LogFile": 0, "CorrigeDate": 0}
NOBODY = ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"]


def plugin_env(plugins, marker):
    return {
        "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
        "QT_PLUGIN_PATH": plugins,
        "QT_QPA_GENERIC_PLUGINS": "pendulixmarker",
        "QT_QPA_PLATFORM": "offscreen",
        "PENDULIX_MARKER": marker,
    }


def describe(done):
    return (f"status {done.returncode}\nstdout {done.stdout.decode(errors='replace')!r}\n"
            f"stderr {done.stderr.decode(errors='replace')[-1500:]!r}")


def main(program, plugins):
    program, plugins = os.path.abspath(program), os.path.abspath(plugins)
    if harness.in_sandbox():
        print("runs outside scripts/sandbox only (file capabilities act only in the first user "
              "namespace): ctest -L outside_sandbox, as scripts/test does")
        return 77
    if os.geteuid() != 0:
        print("needs root, to give the copy a file capability")
        return 77
    failures = []
    folder = tempfile.mkdtemp(prefix="pendulix-guard.")
    try:
        os.chmod(folder, 0o755)
        copy = os.path.join(folder, "pendulix")
        shutil.copy(program, copy)
        with open(os.path.join(folder, harness.INI_NAME), "wb") as ini:
            ini.write(harness.ini_bytes(DEFAULTS))
        markers = os.path.join(folder, "markers")
        os.mkdir(markers)
        os.chmod(markers, 0o777)

        # The plugin works: without the capability, the same copy runs it when it is preloaded
        # (pendulix itself no longer loads plugins from the folders the environment names, and
        # the dynamic loader ignores LD_PRELOAD in the guarded run below).
        control = os.path.join(markers, "control")
        preload = os.path.join(plugins, "generic", "libpendulix_marker_plugin.so")
        done = subprocess.run([str(harness.SANDBOX), "timeout", "-s", "KILL", str(CONTROL_BOUND),
                               "env", f"LD_PRELOAD={preload}", copy],
                              env={**os.environ, **plugin_env(plugins, control)}, cwd=folder,
                              capture_output=True, timeout=CONTROL_BOUND + 30)
        if not os.path.exists(control):
            failures.append(f"control run: the plugin was not loaded\n{describe(done)}")

        subprocess.run(["setcap", "cap_sys_time+ep", copy], check=True)
        marker = os.path.join(markers, "guarded")
        done = subprocess.run(["timeout", "-s", "KILL", str(BOUND), "unshare", "-n", *NOBODY,
                               copy], env=plugin_env(plugins, marker), cwd=folder,
                              stdin=subprocess.DEVNULL, capture_output=True, timeout=BOUND + 30)
        stderr = done.stderr.decode("utf-8", "replace")
        if done.returncode != 1:
            failures.append(f"status {done.returncode}, not 1\n{describe(done)}")
        if os.path.exists(marker):
            failures.append(f"the user's plugin was loaded\n{describe(done)}")
        for words in ("pendulix : refus de démarrer", "ni capacité ni bit set-user-ID",
                      "systemd-timedated", "« sudo pendulix »"):
            if words not in stderr:
                failures.append(f"no {words!r} on stderr\n{describe(done)}")
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    for failure in failures:
        print(f"FAIL  {failure}")
    if not failures:
        print("ok    a capability on the file: refused before Qt, the plugin never loaded")
    return 1 if failures else 0


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    sys.exit(main(sys.argv[1], sys.argv[2]))
