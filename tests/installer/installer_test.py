#!/usr/bin/env python3
"""Pendulix-<version>-setup.exe under Wine, as an administrator who deploys it would use it.

  installer_test.py FOLDER VERSION    FOLDER holds the one Pendulix-*-setup.exe to try

One Wine prefix of its own (scripts/sandbox --isolate --wine: a layer over the shared prefix,
thrown away at the end) goes through a life: an unknown option refused, silent install, update
over changed settings and a log, update with the log-on component, a silent run of the
installed program against the fixture time server, update that keeps the component, update that
drops it, silent uninstall, and an install removed whole with /EFFACER. Each step starts from
what the previous ones left, so the first failure ends the test. icacls.exe is a recorder from
the start: the install folder's permissions are set before any file is written, and an install
whose folder cannot be closed to other users writes nothing. A folder with a % in its name
installs, but not with the log-on task. Last, schtasks.exe is replaced by the same recorder, to
read the task definition that the installer hands over. Restarts itself in that sandbox.
"""
import os
import select
import shutil
import subprocess
import sys
import tempfile
import time
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parent / "program"))
import harness  # noqa: E402  (tests/program/harness.py)

SOURCE = HERE.parents[1]
UNINSTALL_KEY = r"HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Pendulix"
WIN_DIR = r"C:\Program Files\Pendulix"
WIN_EXE = WIN_DIR + r"\Pendulix.exe"
WIN_UNINSTALLER = WIN_DIR + r"\Uninstall.exe"
# The permissions the installer gives its folder: no inherited rule; Administrators and SYSTEM
# in full, Users read and run.
ICACLS_ARGUMENTS = ["/inheritance:r", "/grant:r", "*S-1-5-32-544:(OI)(CI)F",
                    "*S-1-5-18:(OI)(CI)F", "*S-1-5-32-545:(OI)(CI)RX"]
# A folder name that the task scheduler would expand: %WINDIR% becomes C:\windows.
PERCENT_DIR = r"C:\Outils%WINDIR%\Pendulix"
ELSEWHERE_DIR = r"C:\Ailleurs\Pendulix"
INSTALL_BOUND = 60  # a silent install takes about 3 s under Wine
RUN_BOUND = 30  # a silent run on the loopback takes about 3 s


def prefix():
    return Path(os.environ["WINEPREFIX"])


def unix_path(windows_path):
    assert windows_path.startswith("C:\\")
    return prefix() / "drive_c" / windows_path[3:].replace("\\", "/")


def install_dir():
    return unix_path(WIN_DIR)


def shortcut():
    return prefix() / "drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Pendulix.lnk"


def task_file():
    # Where Wine's task scheduler keeps a registered task: its XML, as Windows does. Wine keeps
    # only part of it (no log-on trigger, no run level): the recorder below shows the rest.
    return prefix() / "drive_c/windows/system32/tasks/Pendulix"


def wine(*args, timeout=INSTALL_BOUND, env=None):
    return subprocess.run(["sh", str(SOURCE / "cmake/wine-run.sh"), *args],
                          capture_output=True, timeout=timeout, env=env)


class Recorder:
    """tests/installer/command_recorder.exe, put in place of icacls.exe (from the start) and of
    schtasks.exe (at the end): the installer's calls, the task definitions they hand over and
    what the install folder held at each call are recorded, nothing more."""

    def __init__(self):
        self.folder = Path(tempfile.mkdtemp(prefix="pendulix-record."))
        self.env = dict(os.environ)
        self.env["PENDULIX_RECORD"] = "Z:" + str(self.folder).replace("/", "\\")
        self.programs = []

    def put_in_place(self, program):
        shutil.copyfile(harness.env_path("PENDULIX_COMMAND_RECORDER"),
                        prefix() / "drive_c/windows/system32" / program)
        self.programs.append(program)
        # Wine prefers its own program to a file in system32 unless told otherwise.
        self.env["WINEDLLOVERRIDES"] = "mscoree,mshtml=;" + ",".join(self.programs) + "=n"

    def take(self, program):
        """`program`'s calls since the last take: [{"arg": [...], "as": the program as named,
        "folder": names or None, "entry": "yes"/"no", "xml": text or None}]."""
        record = self.folder / (Path(program).stem + ".txt")
        try:
            text = record.read_bytes().decode("utf-8")
        except FileNotFoundError:
            return []
        record.unlink()
        calls = []
        for part in text.split("call: ")[1:]:
            head, _, xml = part.partition("xml:\n")
            call = {"arg": [], "as": None, "folder": None, "entry": None,
                    "xml": xml.split("\nend xml\n", 1)[0] if xml else None}
            for line in head.splitlines()[1:]:
                name, _, value = line.partition(": ")
                if name == "arg":
                    call["arg"].append(value)
                elif name in ("as", "folder", "entry"):
                    call[name] = value
            calls.append(call)
        return calls


def registry_values():
    """The uninstall entry's values, {name: value}; None when the key is missing."""
    done = wine("reg", "query", UNINSTALL_KEY)
    if done.returncode != 0:
        return None
    values = {}
    for line in done.stdout.decode("utf-8", "replace").splitlines():
        parts = line.strip().split(None, 2)
        if len(parts) == 3 and parts[1].startswith("REG_"):
            values[parts[0]] = parts[2]
    return values


def uninstaller_copies(folder):
    """The processes of the uninstaller's copy working on `folder`."""
    # The uninstaller copies itself to a temporary folder, starts that copy and returns at once;
    # the copy is named with the folder it works on.
    found = []
    for entry in Path("/proc").iterdir():
        if entry.name.isdigit():
            try:
                command = (entry / "cmdline").read_bytes()
            except OSError:
                continue
            if b"_?=" + folder.encode() in command:
                found.append(int(entry.name))
    return found


def uninstall(env, *options, folder=WIN_DIR):
    # Wine's CreateProcess returns once the new process has started, so the copy is there by the
    # time the first uninstaller has ended: its end is the end of the uninstall.
    done = wine(folder + r"\Uninstall.exe", "/S", *options, env=env)
    harness.check(done.returncode == 0,
                  f"uninstaller ended with {done.returncode}: {done.stderr!r}")
    deadline = time.monotonic() + INSTALL_BOUND
    for pid in uninstaller_copies(folder):
        try:
            ended = os.pidfd_open(pid)
        except ProcessLookupError:
            continue
        try:
            ready, _, _ = select.select([ended], [], [], max(0.0, deadline - time.monotonic()))
        finally:
            os.close(ended)
        harness.check(bool(ready), f"uninstall not over after {INSTALL_BOUND} s")
    harness.check(not (unix_path(folder) / "Uninstall.exe").exists(),
                  "the uninstaller left Uninstall.exe")


def without_blank_lines(data):
    return [line for line in data.split(b"\r\n") if line.strip()]


class Life:
    def __init__(self, setup, version):
        self.setup = setup
        self.version = version
        self.ini = None  # the settings the user has made, as the next step expects them
        self.log = None
        self.recorder = Recorder()

    def install(self, *options, status=0, folder=WIN_DIR):
        """Runs the installer; returns its icacls calls, which must be the one that closes the
        folder when it installed."""
        done = wine(str(self.setup), "/S", *options, env=self.recorder.env)
        harness.check(done.returncode == status,
                      f"installer {' '.join(options)} ended with {done.returncode}, not "
                      f"{status}: {done.stderr.decode(errors='replace')[-2000:]}")
        calls = self.recorder.take("icacls.exe")
        if status == 0:
            self.check_icacls(calls, folder)
        return calls

    def check_icacls(self, calls, folder):
        arguments = [call["arg"] for call in calls]
        harness.check(arguments == [[folder] + ICACLS_ARGUMENTS],
                      f"icacls calls {arguments}, expected one for {folder}")
        # By its full name in System32, never from the search path.
        named = calls[0]["as"].lower()
        harness.check(named == r"c:\windows\system32\icacls.exe",
                      f"icacls started as {calls[0]['as']}")

    def check_installed(self):
        folder = install_dir()
        for name in ("LISEZMOI.txt",):
            harness.check((folder / name).read_bytes() ==
                          (SOURCE / "packaging/windows" / name).read_bytes(),
                          f"installed {name} differs from packaging/windows/{name}")
        harness.check((folder / "Pendulix.exe").read_bytes()[:2] == b"MZ",
                      "no Pendulix.exe installed")
        harness.check((folder / "Uninstall.exe").is_file(), "no Uninstall.exe installed")
        harness.check(not (prefix() / "drive_c/Program Files (x86)/Pendulix").exists(),
                      "the 64-bit program went into Program Files (x86)")
        values = registry_values()
        harness.check(values is not None, f"no uninstall entry {UNINSTALL_KEY}")
        expected = {
            "DisplayName": "Pendulix",
            "DisplayVersion": self.version,
            "Publisher": "Pendulix",
            "DisplayIcon": WIN_EXE + ",0",
            "InstallLocation": WIN_DIR,
            "UninstallString": f'"{WIN_UNINSTALLER}"',
            "QuietUninstallString": f'"{WIN_UNINSTALLER}" /S',
        }
        for name, value in expected.items():
            harness.check(values.get(name) == value,
                          f"uninstall entry {name} is {values.get(name)!r}, expected {value!r}")
        link = shortcut().read_bytes() if shortcut().is_file() else b""
        harness.check(WIN_EXE.encode("utf-16-le") in link or WIN_EXE.encode() in link,
                      f"no Start-menu shortcut to {WIN_EXE} at {shortcut()}")

    def check_settings_kept(self):
        harness.check(install_dir().joinpath("Pendulix.ini").read_bytes() == self.ini,
                      "Pendulix.ini was changed")
        harness.check(install_dir().joinpath("Pendulix.log").read_bytes() == self.log,
                      "Pendulix.log was changed")

    def task(self):
        return task_file().read_bytes().decode("utf-8-sig") if task_file().is_file() else None

    def check_task_calls(self, expected):
        """The installer's calls of schtasks since the last check: `expected` lists the start
        of each one's arguments."""
        calls = self.recorder.take("schtasks.exe")
        got = [" ".join(call["arg"]) for call in calls]
        harness.check(len(got) == len(expected) and
                      all(g.startswith(e) for g, e in zip(got, expected)),
                      f"schtasks calls {got}, expected {expected}")
        return calls

    # The steps, in order.

    def installer_asks_for_elevation(self):
        data = self.setup.read_bytes()
        harness.check(data[:2] == b"MZ", f"{self.setup} is not a Windows program")
        harness.check(b'level="requireAdministrator"' in data,
                      "the installer's manifest does not ask for the administrator's right")

    def unknown_option_refused(self):
        done = wine(str(self.setup), "/S", "/OUVERTURE=oui")
        harness.check(done.returncode == 2, f"/OUVERTURE=oui: status {done.returncode}, not 2")
        harness.check(not install_dir().exists(), "/OUVERTURE=oui installed all the same")

    def icacls_failure_writes_nothing(self):
        self.recorder.put_in_place("icacls.exe")
        self.recorder.env["PENDULIX_RECORD_FAIL"] = "icacls.exe"
        try:
            calls = self.install("/OUVERTURE=1", status=2)
        finally:
            del self.recorder.env["PENDULIX_RECORD_FAIL"]
        self.check_icacls(calls, WIN_DIR)
        self.check_nothing_installed(install_dir())

    def file_planted_before_lock_refused(self):
        # Another user drops a file in the new folder before its rules are changed.
        self.recorder.env["PENDULIX_RECORD_PLANT"] = "version.dll"
        try:
            calls = self.install("/D=" + ELSEWHERE_DIR, status=2)
        finally:
            del self.recorder.env["PENDULIX_RECORD_PLANT"]
        self.check_icacls(calls, ELSEWHERE_DIR)
        folder = unix_path(ELSEWHERE_DIR)
        left = sorted(p.name for p in folder.iterdir())
        harness.check(left == ["version.dll"], f"the installer wrote {left} beside a planted file")
        harness.check(registry_values() is None and not shortcut().exists(),
                      "the installer went on beside a planted file")
        shutil.rmtree(folder.parent)

    def percent_folder_refuses_task(self):
        calls = self.install("/OUVERTURE=1", "/D=" + PERCENT_DIR, status=2)
        harness.check(calls == [], f"icacls called before the refusal: {calls}")
        self.check_nothing_installed(unix_path(PERCENT_DIR))

    def check_nothing_installed(self, folder):
        harness.check(not folder.exists(), f"{folder} made all the same")
        harness.check(not (prefix() / "drive_c/Outils%WINDIR%").exists(),
                      "the refused install left a folder")
        harness.check(registry_values() is None, "the refused install wrote its uninstall entry")
        harness.check(not shortcut().exists(), "the refused install made its shortcut")
        harness.check(self.task() is None, "the refused install registered a task")

    def first_install(self):
        calls = self.install()
        # When icacls ran, the installer had written nothing: no file, no uninstall entry.
        harness.check(calls[0]["folder"] == "" and calls[0]["entry"] == "no",
                      f"icacls ran after the install began: {calls[0]}")
        self.check_installed()
        shipped = (SOURCE / "packaging/windows/Pendulix.ini").read_bytes()
        harness.check(install_dir().joinpath("Pendulix.ini").read_bytes() == shipped,
                      "installed Pendulix.ini differs from packaging/windows/Pendulix.ini")
        harness.check(self.task() is None, "a log-on task without the component")

    def update_keeps_settings_and_log(self):
        ini = install_dir() / "Pendulix.ini"
        self.ini = ini.read_bytes().replace(b"LogFile=0", b"LogFile=1") + \
            "; mon réglage à moi\r\n".encode("cp1252")
        ini.write_bytes(self.ini)
        self.log = "Exécution : 09/12/2004 10:37:05 - PC à l'heure.\r\n".encode("cp1252")
        install_dir().joinpath("Pendulix.log").write_bytes(self.log)
        self.install()
        self.check_installed()
        self.check_settings_kept()

    def logon_component(self):
        self.install("/OUVERTURE=1")
        self.check_installed()
        # What Wine keeps of the installer's task: its description and time limit.
        task = self.task()
        harness.check(task is not None and "ouverture de session" in task and
                      "<ExecutionTimeLimit>PT10M</ExecutionTimeLimit>" in task,
                      f"no task registered ({task_file()}): {task}")
        # The unattended settings, and everything else of the user's file as it was. Wine's
        # profile writer leaves out blank lines when it rewrites a file; Windows keeps them.
        after = install_dir().joinpath("Pendulix.ini").read_bytes()
        expected = self.ini.replace(b"SilentMode=0", b"SilentMode=1")
        expected = expected.replace(b"AskDisconnect=1", b"AskDisconnect=0")
        harness.check(without_blank_lines(after) == without_blank_lines(expected),
                      f"Pendulix.ini after the component:\n{after.decode('cp1252')}")
        self.ini = after
        harness.check(install_dir().joinpath("Pendulix.log").read_bytes() == self.log,
                      "Pendulix.log was changed")

    def installed_program_runs(self):
        with harness.TimeServer({harness.TIME_PORT: "now", harness.DAYTIME_PORT: "daytime-now"}):
            done = wine(WIN_EXE, timeout=RUN_BOUND)
        harness.check(done.returncode == 0, f"silent run ended with {done.returncode}")
        log = install_dir().joinpath("Pendulix.log").read_bytes()
        harness.check(log.startswith(self.log), f"the log lost its earlier lines: {log!r}")
        added = log[len(self.log):].split(b"\r\n")
        harness.check(len(added) == 2 and added[1] == b"" and added[0].startswith(b"Ex"),
                      f"the run did not add one log line: {log!r}")
        self.log = log

    def update_keeps_component(self):
        self.install()
        harness.check(self.task() is not None, "an update without /OUVERTURE dropped the task")
        self.check_settings_kept()

    def update_drops_component(self):
        self.install("/OUVERTURE=0")
        harness.check(self.task() is None, "/OUVERTURE=0 left the task")
        self.check_settings_kept()

    def uninstall_keeps_settings_and_log(self):
        uninstall(self.recorder.env)
        left = sorted(p.name for p in install_dir().iterdir())
        harness.check(left == ["Pendulix.ini", "Pendulix.log"], f"left after uninstall: {left}")
        self.check_settings_kept()
        harness.check(registry_values() is None, "the uninstall entry is still there")
        harness.check(not shortcut().exists(), "the Start-menu shortcut is still there")

    def uninstall_removes_task(self):
        self.install("/OUVERTURE=1")
        harness.check(self.task() is not None, "no task registered")
        uninstall(self.recorder.env)
        harness.check(self.task() is None, "the uninstaller left the log-on task")
        self.check_settings_kept()

    def uninstall_everything(self):
        self.install()
        uninstall(self.recorder.env, "/EFFACER")
        left = sorted(p.name for p in install_dir().iterdir()) if install_dir().exists() else None
        harness.check(left is None, f"/EFFACER left {left}")
        harness.check(registry_values() is None, "the uninstall entry is still there")

    def percent_folder_without_task(self):
        self.install("/D=" + PERCENT_DIR, folder=PERCENT_DIR)
        folder = unix_path(PERCENT_DIR)
        harness.check((folder / "Pendulix.exe").read_bytes()[:2] == b"MZ",
                      f"no Pendulix.exe in {folder}")
        harness.check(self.task() is None, "a log-on task without the component")
        uninstall(self.recorder.env, "/EFFACER", folder=PERCENT_DIR)
        harness.check(not folder.exists(), f"{folder} left after /EFFACER")
        shutil.rmtree(folder.parent)

    def task_definition(self):
        """The task as the installer hands it to schtasks, and its removal."""
        self.recorder.put_in_place("schtasks.exe")
        self.install("/OUVERTURE=1")
        calls = self.check_task_calls(["/Create /TN Pendulix /XML "])
        definition = calls[0]["xml"] or ""
        # Any user's log-on, in the users' group, with each one's highest right.
        for part in ("<LogonTrigger>", "<GroupId>S-1-5-32-545</GroupId>",
                     "<RunLevel>HighestAvailable</RunLevel>",
                     f"<Command>\"{WIN_EXE}\"</Command>"):
            harness.check(part in definition, f"the task definition lacks {part}:\n{definition}")
        uninstall(self.recorder.env)
        self.check_task_calls(["/Delete /TN Pendulix /F"])


STEPS = [
    "installer_asks_for_elevation",
    "unknown_option_refused",
    "icacls_failure_writes_nothing",
    "file_planted_before_lock_refused",
    "percent_folder_refuses_task",
    "first_install",
    "update_keeps_settings_and_log",
    "logon_component",
    "installed_program_runs",
    "update_keeps_component",
    "update_drops_component",
    "uninstall_keeps_settings_and_log",
    "uninstall_removes_task",
    "uninstall_everything",
    "percent_folder_without_task",
    "task_definition",
]


def inside(setup, version):
    life = Life(setup, version)
    try:
        for step in STEPS:
            began = time.monotonic()
            try:
                getattr(life, step)()
            except (AssertionError, OSError, subprocess.TimeoutExpired) as failure:
                print(f"FAIL  {step}: {failure}")
                print("(the later steps build on this one: not run)")
                return 1
            print(f"ok    {step}: {time.monotonic() - began:.1f} s")
            sys.stdout.flush()
    finally:
        shutil.rmtree(life.recorder.folder, ignore_errors=True)
    return 0


def main():
    if sys.argv[1:2] == ["--inside"] and len(sys.argv) == 4:
        harness.require_sandbox()
        return inside(Path(sys.argv[2]), sys.argv[3])
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    found = sorted(Path(sys.argv[1]).resolve().glob("Pendulix-*setup.exe"))
    if len(found) != 1:
        sys.exit(f"{sys.argv[1]}: expected one installer (cpack -G NSIS makes it), "
                 f"found {[p.name for p in found]}")
    setup = found[0]
    # A prefix, network and wineserver of its own: the time server's ports, the machine online
    # (Wine then does not dial), and no install seen by any other test.
    command = [str(harness.SANDBOX), "--isolate", "--display", "--online", "--wine",
               "--hosts", harness.SERVER_NAME, "--",
               sys.executable, str(Path(__file__).resolve()), "--inside", str(setup), sys.argv[2]]
    return subprocess.call(command, stdin=subprocess.DEVNULL)


if __name__ == "__main__":
    sys.exit(main())
