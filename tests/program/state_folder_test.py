#!/usr/bin/env python3
"""A root run of the Linux program keeps its log in root's own state folder, found from its
account (the home the account database gives), never from HOME or XDG_* that a user's kept
environment may hold; the folder is reached one component at a time and never through a
link, and must be root's alone. Rows:

- a link at each level of the state path, a folder of another user, a folder others can
  write: logging is off, nothing is written through the link or in the folder;
- the folder swapped for a link to a root-only folder while the run waits for its server: the
  line goes to the folder opened at start-up, nothing to the root-only one;
- HOME and XDG_* pointing into another user's home: nothing is made there.

Root's home is a temporary folder bound over /root inside each run's own sandbox.
Needs root and a second user: scripts/sandbox --users."""
import os
import stat
import sys
import tempfile
import threading
import time
from dataclasses import dataclass, field
from pathlib import Path
from typing import Callable

import harness
from harness import DAYTIME_PORT, LOG_NAME, TIME_PORT, Network, ProgramDir, check, ini_bytes

ONLY_FOR = "linux"  # tests/program/CMakeLists.txt registers it for that program only

END_BOUND = 40  # seconds for one whole run, sandbox start and the server's hold included
HOLD_MS = 3000  # how long the server holds its Time answer in the swap row
LOGS = {"SilentMode": 1, "AskDisconnect": 0, "LogFile": 1}
NO_LOG = {"SilentMode": 1, "AskDisconnect": 0, "LogFile": 0}
OLD_LOG = b"Ex\xe9cution : 01/01/2020 10:00:00 - PC \xe0 l'heure.\r\n"
STATE = Path(".local/state/pendulix")  # under root's home

# Root's home seen at /root in the run's sandbox only.
AS_ROOT_HOME = 'mount --bind "$ROOT_HOME" /root && exec "$@"'


@dataclass
class Places:
    home: Path  # bound over /root
    target: Path  # a root-only folder that links lead to
    user_home: Path  # another user's home
    other: int  # that user's uid


@dataclass
class Case:
    name: str
    make: Callable  # make(places): shapes root's home
    outcome: str  # "log": the log in root's state folder; "off": logging off, nothing written
    log_in: Path = STATE  # for "log", under root's home
    log_lines: int = 1
    env: Callable = lambda p: {}  # variables the run gets beside the test's own
    swap: bool = False  # swap the state folder for a link to the target while the run waits
    made: tuple = ()  # folders the run must have made, for root alone
    needs_other: bool = False


def folder(path, mode=0o700, owner=0):
    path.mkdir(parents=True, exist_ok=True)
    os.chown(path, owner, owner)
    os.chmod(path, mode)


def link(path, target):
    path.parent.mkdir(parents=True, exist_ok=True)
    os.symlink(target, path)


def with_state(p, mode=0o700, owner=0, log=True):
    folder(p.home / ".local", 0o700)
    folder(p.home / ".local/state", 0o700)
    folder(p.home / STATE, mode, owner)
    if log:
        (p.home / STATE / LOG_NAME).write_bytes(OLD_LOG)
        os.chown(p.home / STATE / LOG_NAME, owner, owner)


def users_environment(p):
    return {"HOME": str(p.user_home), "XDG_CONFIG_HOME": str(p.user_home / ".config"),
            "XDG_STATE_HOME": str(p.user_home / ".local/state")}


CASES = [
    Case("no state folder: made for root alone", lambda p: None, "log",
         made=(".local", ".local/state", str(STATE))),
    Case("a user's HOME and XDG_* kept: nothing made in their home", lambda p: None, "log",
         env=users_environment, made=(".local", ".local/state", str(STATE))),
    Case("existing state folder: the old lines kept", lambda p: with_state(p), "log",
         log_lines=2),
    Case(".local is a link to a root-only folder",
         lambda p: (folder(p.target / "state/pendulix"), link(p.home / ".local", p.target)),
         "off"),
    Case("state is a link to a root-only folder",
         lambda p: (folder(p.home / ".local"), folder(p.target / "pendulix"),
                    link(p.home / ".local/state", p.target)), "off"),
    Case("pendulix is a link to a root-only folder",
         lambda p: (folder(p.home / ".local/state"), link(p.home / STATE, p.target)), "off"),
    Case("the state folder is another user's",
         lambda p: with_state(p, owner=p.other), "off", needs_other=True),
    Case("the state folder is writable by others", lambda p: with_state(p, mode=0o777), "off"),
    Case("the state folder swapped for a link while the run waits",
         lambda p: with_state(p), "log", log_in=Path(".local/state/pendulix.moved"),
         log_lines=2, swap=True),
]


def snapshot(path):
    """Every name under `path` (links not followed) with its kind, owner and mode."""
    found = {}
    for root, dirs, files in os.walk(path):
        for name in dirs + files:
            full = Path(root) / name
            info = os.lstat(full)
            found[str(full.relative_to(path))] = (stat.S_IFMT(info.st_mode), info.st_uid,
                                                  stat.S_IMODE(info.st_mode))
    return found


def swap_when_connected(record, state, target):
    """Once the program has asked the server (start-up, and the log's reading, are behind
    it), the state folder goes and a link to the target takes its name."""
    deadline = time.monotonic() + END_BOUND
    while time.monotonic() < deadline:
        if record.exists() and record.read_text().strip():
            os.rename(state, state.with_name("pendulix.moved"))
            os.symlink(target, state)
            return True
        time.sleep(0.05)
    return False


def run_case(case, other):
    with ProgramDir() as program, tempfile.TemporaryDirectory(prefix="pendulix-state.") as top:
        top = Path(top)
        os.chmod(top, 0o755)
        places = Places(top / "root-home", top / "root-only", top / "user-home", other)
        folder(places.home, 0o700)
        folder(places.target, 0o700)
        folder(places.user_home, 0o755, other)
        folder(places.user_home / ".config/pendulix", 0o755, other)
        # The user's settings would turn the log off: read, they would hide the log.
        (places.user_home / ".config/pendulix/Pendulix.ini").write_bytes(ini_bytes(NO_LOG))
        folder(places.home / ".config/pendulix")
        (places.home / ".config/pendulix/Pendulix.ini").write_bytes(ini_bytes(LOGS))
        case.make(places)
        target_before = snapshot(places.target)
        user_before = snapshot(places.user_home)

        record = top / "record"
        hold = f":0:{HOLD_MS}" if case.swap else ""
        network = Network({TIME_PORT: f"now:-7200{hold}", DAYTIME_PORT: "daytime-now:-7200"},
                          users=True, record=str(record) if case.swap else None)
        env = {k: v for k, v in os.environ.items()
               if k not in ("HOME",) and not k.startswith("XDG_")}
        env.update(ROOT_HOME=str(places.home), LANG="fr_FR.UTF-8", LC_ALL="fr_FR.UTF-8")
        env.update(case.env(places))
        swapped = []
        watcher = None
        if case.swap:
            watcher = threading.Thread(target=lambda: swapped.append(
                swap_when_connected(record, places.home / STATE, places.target)))
        result = program.run(timeout=END_BOUND, env=env, network=network,
                             prefix=("sh", "-c", AS_ROOT_HOME, "sh"),
                             while_running=(lambda _: watcher.start()) if watcher else None)
        if watcher:
            watcher.join()
            check(swapped == [True], "the run never asked its server: no swap", result)

        check(not result.timed_out and result.status == harness.SETTING_REFUSED,
              "the run did not end by itself with the refused setting's status",
              result)
        check(snapshot(places.target) == target_before,
              f"the root-only folder changed: {snapshot(places.target)}", result)
        check(snapshot(places.user_home) == user_before,
              f"the user's home changed: {snapshot(places.user_home)}", result)
        check(not program.log_path.exists(), "a log beside the program", result)
        logs = sorted(name for name, (kind, _, _) in snapshot(places.home).items()
                      if Path(name).name == LOG_NAME and kind == stat.S_IFREG)
        stderr = result.stderr.decode(errors="replace")
        if case.outcome == "off":
            # Only a refused folder's own old log, untouched.
            want = [str(STATE / LOG_NAME)] if not (places.home / STATE).is_symlink() and \
                (places.home / STATE / LOG_NAME).exists() else []
            check(logs == want, f"logs at {logs}", result)
            if want:
                check((places.home / STATE / LOG_NAME).read_bytes() == OLD_LOG,
                      "the refused folder's log was rewritten", result)
            check("journalisation arrêtée: Impossible d'ouvrir le fichier /root/" +
                  str(STATE / LOG_NAME) in stderr, "no diagnostics line for logging off",
                  result)
            return result
        check(logs == [str(case.log_in / LOG_NAME)], f"logs at {logs}", result)
        log = places.home / case.log_in / LOG_NAME
        data = log.read_bytes()
        check(data.count(b"\r\n") == case.log_lines and
              (case.log_lines == 1 or data.startswith(OLD_LOG)),
              f"the log does not hold the old lines and the run's: {data!r}", result)
        for made in case.made:
            info = os.lstat(places.home / made)
            check(stat.S_ISDIR(info.st_mode) and info.st_uid == 0 and
                  stat.S_IMODE(info.st_mode) == 0o700,
                  f"{made} not made for root alone: {oct(info.st_mode)} {info.st_uid}", result)
        return result


def main():
    harness.require_sandbox()
    other = harness.other_user()
    if os.geteuid() != 0 or other is None:
        print("needs root and a second user: run ctest inside scripts/sandbox --users")
        return 77
    cases = [c for c in CASES if other is not None or not c.needs_other]
    return harness.run_cases(cases, lambda case: run_case(case, other), sys.argv[1:])


if __name__ == "__main__":
    sys.exit(main())
