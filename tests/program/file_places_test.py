#!/usr/bin/env python3
"""Where the Linux program finds its settings and writes its log: beside itself for a portable
copy; else the user's XDG folders (~/.config, ~/.local/state by default; empty or relative
XDG_* values ignored); else the administrator's /etc/pendulix/Pendulix.ini. Each run reads one
settings file that logs, and the log must appear where that file's place says, its folder made
for the user alone; a link in the state path turns logging off instead, with nothing made
through it. Settings that would not end the run by themselves (the defaults: a window
waiting for a click) show as a run stopped at its bound.

The program runs as an ordinary user (a root run takes its folders from its account, never
from its environment: state_folder_test.py). Needs a second user: scripts/sandbox --users."""
import os
import shutil
import stat
import sys
import tempfile
from dataclasses import dataclass, field
from pathlib import Path

import harness
from harness import Network, ProgramDir, check, default_listen, ini_bytes

END_BOUND = 30  # seconds for one whole run, sandbox start included

LOGS = {"SilentMode": 1, "AskDisconnect": 0, "LogFile": 1}
NO_LOG = {"SilentMode": 1, "AskDisconnect": 0, "LogFile": 0}

# /etc seen through an overlay in the run's own sandbox, with the administrator's file added.
# The sandbox's /etc/hosts (the time server's name) lies over the real one, which the overlay
# would show again: it is copied into the upper layer.
WITH_ETC = """set -e
mkdir -p "$ETC_LAYER/upper/pendulix" "$ETC_LAYER/work"
cp /etc/hosts "$ETC_LAYER/upper/hosts"
cp "$ETC_LAYER/Pendulix.ini" "$ETC_LAYER/upper/pendulix/Pendulix.ini"
mount -t overlay overlay -o "lowerdir=/etc,upperdir=$ETC_LAYER/upper,workdir=$ETC_LAYER/work" /etc
exec "$@"
"""

SKIPPED_NOTE = "needs a second user: run ctest inside scripts/sandbox --users"


@dataclass
class Case:
    name: str
    beside: dict | None = None  # Pendulix.ini beside the program
    user: dict | None = None  # the settings file in the user's config folder
    etc: dict | None = None  # /etc/pendulix/Pendulix.ini
    variables: dict = field(default_factory=dict)  # XDG_* ("{root}" is the case's folder)
    config: str = "home/.config"  # where the user's folder is, under the case's folder
    log: str | None = None  # where the log must be, under the case's folder ("program/" for
    # the program's own); None: nowhere
    made: tuple = ()  # folders the run must have made, for the user alone
    links: dict = field(default_factory=dict)  # link -> folder it leads to, under the case's


CASES = [
    Case("portable copy keeps both files beside the program",
         beside=LOGS, user=NO_LOG,
         variables={"XDG_CONFIG_HOME": "{root}/cfg", "XDG_STATE_HOME": "{root}/state"},
         config="cfg", log="program/Pendulix.log"),
    Case("XDG folders: read there, log made there with its folder",
         user=LOGS, etc=NO_LOG,
         variables={"XDG_CONFIG_HOME": "{root}/cfg", "XDG_STATE_HOME": "{root}/state/deep"},
         config="cfg", log="state/deep/pendulix/Pendulix.log",
         made=("state/deep", "state/deep/pendulix")),
    Case("neither variable: ~/.config and ~/.local/state",
         user=LOGS, log="home/.local/state/pendulix/Pendulix.log",
         made=("home/.local", "home/.local/state", "home/.local/state/pendulix")),
    Case("empty or relative variables are ignored",
         user=LOGS, variables={"XDG_CONFIG_HOME": "", "XDG_STATE_HOME": "state"},
         log="home/.local/state/pendulix/Pendulix.log"),
    Case("/etc/pendulix when the user has no settings",
         etc=LOGS, log="home/.local/state/pendulix/Pendulix.log"),
    Case("the user's own settings win over /etc/pendulix",
         user=NO_LOG, etc=LOGS, log=None),
    Case("a link in the state path: logging off, nothing written through it",
         user=LOGS, variables={"XDG_STATE_HOME": "{root}/link/state"},
         links={"link": "elsewhere"}, log=None),
]


def as_user(uid):
    """The command prefix that runs the program as `uid`, in no group but its own."""
    return ("setpriv", f"--reuid={uid}", f"--regid={uid}", "--clear-groups")


def give(path, uid):
    for folder, dirs, files in os.walk(path):
        for name in [folder, *(os.path.join(folder, n) for n in dirs + files)]:
            os.lchown(name, uid, uid)


def run_case(case, user):
    root = Path(tempfile.mkdtemp(prefix="pendulix-places."))
    try:
        (root / "home").mkdir()
        for name, target in case.links.items():
            (root / target).mkdir(parents=True)
            (root / name).symlink_to(root / target)
        env = {k: v for k, v in os.environ.items() if not k.startswith("XDG_")}
        env["HOME"] = str(root / "home")
        env.update({k: v.format(root=root) for k, v in case.variables.items()})
        if case.user is not None:
            folder = root / case.config / "pendulix"
            folder.mkdir(parents=True)
            (folder / "Pendulix.ini").write_bytes(ini_bytes(case.user))
        prefix = as_user(user)
        give(root, user)
        if case.etc is not None:
            layer = root / "etc-layer"
            layer.mkdir()
            (layer / "Pendulix.ini").write_bytes(ini_bytes(case.etc))
            env["ETC_LAYER"] = str(layer)
            prefix = ("sh", "-c", WITH_ETC, "sh", *prefix)
        with ProgramDir(settings=case.beside) as program:
            give(program.path, user)
            result = program.run(timeout=END_BOUND, env=env, prefix=prefix,
                                 network=Network(default_listen(), users=True))
            files = sorted(str(p.relative_to(root)) for p in root.rglob("Pendulix.log"))
            if program.log_path.exists():
                files.insert(0, "program/Pendulix.log")
            check(not result.timed_out and result.status == harness.SETTING_REFUSED,
                  f"did not end by itself: the wrong settings were read ({files})", result)
            want = [case.log] if case.log else []
            check(files == want, f"logs at {files}, not at {want}", result)
            for made in case.made:
                mode = stat.S_IMODE((root / made).stat().st_mode)
                check(mode == 0o700, f"{made} made with mode {mode:o}, not 700", result)
            for target in case.links.values():
                inside = sorted(p.name for p in (root / target).iterdir())
                check(not inside, f"made through the link: {inside}", result)
                check("journalisation arrêtée" in result.stderr.decode(errors="replace"),
                      "no diagnostics line for logging off", result)
            return result
    finally:
        shutil.rmtree(root, ignore_errors=True)


def main():
    return harness.main_of_cases(
        CASES, run_case,
        linux_only="skipped: the Windows program keeps its files beside itself",
        second_user=SKIPPED_NOTE)


if __name__ == "__main__":
    sys.exit(main())
