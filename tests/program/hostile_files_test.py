#!/usr/bin/env python3
"""The Linux program run as root in a folder where another user has shaped the log, its old
temporary name or the settings file: links to a root-only file, FIFOs, a link to /dev/zero,
files far over their bounds, files of another user. The folder is root's and closed to others
by the time the program runs, except in the rows about the folder itself: one that others can
write, or that another user owns, is refused and logging is off. Each row says what must come out: nothing
written or read through a link, the old log kept byte for byte or rewritten with its mode and
owner, the defaults for a settings file that breaks a rule, an end within the usual bound and a
peak memory well under 100 MB.

Needs root and a second user: scripts/sandbox --users (scripts/test starts ctest so)."""
import os
import stat
import subprocess
import sys
import tempfile
import time
from dataclasses import dataclass, field
from pathlib import Path
from typing import Callable

import harness
from harness import DAYTIME_PORT, INI_NAME, LOG_NAME, TIME_PORT, Network, ProgramDir, check

ONLY_FOR = "linux"  # tests/program/CMakeLists.txt registers it for that program only

END_BOUND = 30  # seconds for one whole run, sandbox start included
WINDOW_WAIT = 4  # seconds after which a program with the default settings shows its window
MEMORY_BOUND_KB = 100 * 1024
SECRET = b"root only\n"
OLD_LOG = b"Ex\xe9cution : 01/01/2020 10:00:00 - PC \xe0 l'heure.\r\n"
SILENT = {"SilentMode": 1, "AskDisconnect": 0, "LogFile": 1}
SILENT_INI = harness.ini_bytes(SILENT)
TEMP_NAME = LOG_NAME + ".tmp"  # the name older versions always wrote to


@dataclass
class Case:
    name: str
    make: Callable  # make(folder, secret, other_uid): plants the files
    # "log": a silent run that logs; "logging-off": a silent run that must not touch the log;
    # "defaults": the settings are refused, so the window waits for a click.
    outcome: str
    log_lines: int = 0  # for "log": the lines the log must hold after the run
    log_owner: str = "root"  # for "log": "root" or "other"
    log_mode: int = 0o644  # for "log"
    kept: tuple = ()  # names whose file (link, FIFO, bytes, owner, mode) must stay as made
    folder_mode: int = 0o755  # the program's folder when the program runs
    folder_owner: str = "root"  # "root" or "other"
    extra: set = field(default_factory=set)  # names beside the program the run may leave


def write(path, data, owner=0, mode=0o644):
    path.write_bytes(data)
    os.chown(path, owner, owner)
    os.chmod(path, mode)


def link(path, target, owner):
    os.symlink(target, path)
    os.lchown(path, owner, owner)


def fifo(path, owner):
    os.mkfifo(path, 0o666)
    os.chown(path, owner, owner)


def sparse(path, head, size, owner):
    with open(path, "wb") as out:
        out.write(head)
        out.truncate(size)
    os.chown(path, owner, owner)


def long_lines(size):
    """Log lines of 100 bytes, `size` bytes in all (the last line cut)."""
    return ((b"l" * 98 + b"\r\n") * (size // 100 + 1))[:size]


CASES = [
    Case("log is a link to a root-only file", lambda d, s, u: link(d / LOG_NAME, s, u),
         "logging-off", kept=(LOG_NAME,)),
    Case("old temporary name is a link to a root-only file",
         lambda d, s, u: (write(d / LOG_NAME, OLD_LOG), link(d / TEMP_NAME, s, u)),
         "log", log_lines=2, kept=(TEMP_NAME,)),
    Case("log is a FIFO", lambda d, s, u: fifo(d / LOG_NAME, u), "logging-off", kept=(LOG_NAME,)),
    Case("old temporary name is a FIFO",
         lambda d, s, u: (write(d / LOG_NAME, OLD_LOG), fifo(d / TEMP_NAME, u)),
         "log", log_lines=2, kept=(TEMP_NAME,)),
    Case("log is a link to /dev/zero", lambda d, s, u: link(d / LOG_NAME, "/dev/zero", u),
         "logging-off", kept=(LOG_NAME,)),
    Case("log just over its 16 MiB bound",
         lambda d, s, u: write(d / LOG_NAME, long_lines(16 * 2**20 + 1)),
         "logging-off", kept=(LOG_NAME,)),
    Case("log of 16 MiB of empty lines",
         lambda d, s, u: write(d / LOG_NAME, b"\n" * (16 * 2**20 - 100)),
         "logging-off", kept=(LOG_NAME,)),
    Case("log of 1 GiB", lambda d, s, u: sparse(d / LOG_NAME, OLD_LOG, 2**30, 0),
         "logging-off", kept=(LOG_NAME,)),
    Case("old temporary name made beforehand by another user, writable by all",
         lambda d, s, u: (write(d / LOG_NAME, OLD_LOG),
                          write(d / TEMP_NAME, b"planted\r\n", owner=u, mode=0o666)),
         "log", log_lines=2, kept=(TEMP_NAME,)),
    Case("log readable by root only", lambda d, s, u: write(d / LOG_NAME, OLD_LOG, mode=0o600),
         "log", log_lines=2, log_mode=0o600),
    Case("log of another user", lambda d, s, u: write(d / LOG_NAME, OLD_LOG, owner=u, mode=0o640),
         "log", log_lines=2, log_owner="other", log_mode=0o640),
    Case("settings file is a link to a root-only settings file",
         lambda d, s, u: (s.write_bytes(SILENT_INI), link(d / INI_NAME, s, u)),
         "defaults", kept=(INI_NAME,)),
    Case("settings file is a FIFO", lambda d, s, u: fifo(d / INI_NAME, u), "defaults",
         kept=(INI_NAME,)),
    Case("settings file just over its 1 MiB bound",
         lambda d, s, u: write(d / INI_NAME, SILENT_INI.ljust(2**20 + 1, b" ")),
         "defaults", kept=(INI_NAME,)),
    Case("settings file of 108 MB", lambda d, s, u: sparse(d / INI_NAME, SILENT_INI, 108 * 10**6, u),
         "defaults", kept=(INI_NAME,)),
    Case("folder writable by others", lambda d, s, u: write(d / LOG_NAME, OLD_LOG),
         "logging-off", kept=(LOG_NAME,), folder_mode=0o777),
    Case("folder of another user", lambda d, s, u: write(d / LOG_NAME, OLD_LOG),
         "logging-off", kept=(LOG_NAME,), folder_owner="other"),
]


def shape(path):
    """What must not change about a planted file: its kind, owner, mode, target or bytes."""
    try:
        info = os.lstat(path)
    except FileNotFoundError:
        return ("missing",)
    if stat.S_ISLNK(info.st_mode):
        what = ("link", os.readlink(path))
    elif stat.S_ISFIFO(info.st_mode):
        what = ("fifo",)
    elif info.st_size > 2**24:
        what = ("big", info.st_size, info.st_ino, info.st_mtime_ns)
    else:
        what = ("file", path.read_bytes())
    return what + (info.st_uid, info.st_gid, stat.S_IMODE(info.st_mode))


def find_program(path):
    """The pid of the running program file `path`, or None."""
    for entry in Path("/proc").iterdir():
        if entry.name.isdigit():
            try:
                if os.readlink(entry / "exe") == str(path):
                    return int(entry.name)
            except OSError:
                pass
    return None


def proc_field(pid, name, key):
    try:
        for line in (Path("/proc") / str(pid) / name).read_text().splitlines():
            if line.startswith(key):
                return line.split(None, 1)[1]
    except OSError:
        pass
    return None


@dataclass
class Outcome:
    status: int | None
    timed_out: bool
    elapsed: float
    peak_kb: int | None
    waiting_in: str  # for a program still running: where its main thread sleeps
    stderr: bytes

    def describe(self):
        return (f"status {self.status}{' (stopped at the bound)' if self.timed_out else ''} "
                f"after {self.elapsed:.1f} s, peak {self.peak_kb} kB, waiting in "
                f"{self.waiting_in!r}, stderr {self.stderr[-500:]!r}")


def run(program, network, bound, window):
    """Runs the program; with `window` it is expected to wait for a click: after WINDOW_WAIT
    seconds, it is looked at and stopped."""
    peak_file = program.path / ".peak"  # written by GNU time; dot-named: not one of the program's
    command = network.sandbox_command(windows=False) + [
        "/usr/bin/time", "-f", "%M", "-o", str(peak_file), str(program.program)]
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen", LANG="fr_FR.UTF-8", LC_ALL="fr_FR.UTF-8")
    began = time.monotonic()
    process = subprocess.Popen(command, cwd=program.path, env=env, stdin=subprocess.DEVNULL,
                               stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                               start_new_session=True)
    peak_kb, waiting_in, timed_out = None, "", False
    try:
        _, stderr = process.communicate(timeout=WINDOW_WAIT + 2 if window else bound)
    except subprocess.TimeoutExpired:
        timed_out = True
        pid = find_program(program.program)
        if pid is not None:
            waiting_in = (Path("/proc") / str(pid) / "wchan").read_text()
            high = proc_field(pid, "status", "VmHWM:")
            peak_kb = int(high.split()[0]) if high else None
        harness.stop_group(process)
        _, stderr = process.communicate()
    elapsed = time.monotonic() - began
    if peak_file.exists():
        text = peak_file.read_text().split()
        peak_kb = int(text[-1]) if text and text[-1].isdigit() else peak_kb
        peak_file.unlink()
    return Outcome(None if timed_out else process.returncode, timed_out, elapsed, peak_kb,
                   waiting_in, stderr)


def run_case(case, other):
    network = Network({TIME_PORT: "now:-7200", DAYTIME_PORT: "daytime-now:-7200"}, users=True)
    with ProgramDir() as program, tempfile.TemporaryDirectory(prefix="pendulix-root.") as private:
        folder = program.path
        os.chmod(folder, 0o777)  # another user could write beside the program meanwhile
        secret = Path(private) / "secret"
        write(secret, SECRET, mode=0o600)
        case.make(folder, secret, other)
        if not (folder / INI_NAME).exists() and not (folder / INI_NAME).is_symlink():
            program.write_settings(SILENT)
        os.chmod(folder, case.folder_mode)
        if case.folder_owner == "other":
            os.chown(folder, other, other)
        kept = {name: shape(folder / name) for name in case.kept}
        secret_before = shape(secret)
        before = {p.name for p in folder.iterdir()}

        outcome = run(program, network, END_BOUND, window=case.outcome == "defaults")
        print(f"      {case.name}: peak {outcome.peak_kb} kB")

        check(outcome.peak_kb is not None and outcome.peak_kb < MEMORY_BOUND_KB,
              f"peak memory not bounded: {outcome.describe()}")
        check(shape(secret) == secret_before, "the root-only file changed")
        for name, was in kept.items():
            check(shape(folder / name) == was, f"{name} changed: {shape(folder / name)}")
        after = {p.name for p in folder.iterdir()}
        check(after - before <= {LOG_NAME}, f"files left beside the log: {after - before}")
        if case.outcome == "defaults":
            # Defaults: the window waits for a click, asleep in the event loop, and no run
            # started (the settings asked for a silent logged run).
            check(outcome.timed_out and "poll" in outcome.waiting_in,
                  f"not waiting in the event loop: {outcome.describe()}")
            check(not (folder / LOG_NAME).exists(), "a run started: the settings were read")
            return outcome
        check(not outcome.timed_out and outcome.status == harness.SETTING_REFUSED and outcome.elapsed < END_BOUND,
              f"the run did not end by itself: {outcome.describe()}")
        if case.outcome == "logging-off":
            return outcome
        log = folder / LOG_NAME
        info = os.lstat(log)
        check(stat.S_ISREG(info.st_mode), "the log is no regular file")
        data = log.read_bytes()
        check(data.startswith(OLD_LOG) and data.count(b"\r\n") == case.log_lines,
              f"log not the old lines plus one: {data!r}")
        owner = other if case.log_owner == "other" else 0
        check((info.st_uid, info.st_gid) == (owner, owner),
              f"log owner {info.st_uid}:{info.st_gid}, not {owner}")
        check(stat.S_IMODE(info.st_mode) == case.log_mode,
              f"log mode {oct(stat.S_IMODE(info.st_mode))}, not {oct(case.log_mode)}")
        return outcome


def main():
    return harness.main_of_cases(
        CASES, run_case,
        linux_only="the Windows program has no other users to try here; see dll_search_test.py",
        second_user="needs root and a second user: run ctest inside scripts/sandbox --users")


if __name__ == "__main__":
    sys.exit(main())
