"""Runs the real program, as its users do, for program-level tests.

A test gets a folder of its own holding a copy of the program file and a Pendulix.ini, starts
the scripted time server on ports 37 and 13, runs the program from a chosen current directory
with a time bound, and reads what came out: exit status, output, the log file, the time taken.

The programs run only inside scripts/sandbox, where the kernel refuses clock changes and only
loopback exists; require_sandbox() stops a test that was started anywhere else.

What the build knows comes through the environment (tests/program/CMakeLists.txt sets it):
  PENDULIX_PROGRAM      the program file: Pendulix.exe (run under Wine) or pendulix
  PENDULIX_WINE_RUN     cmake/wine-run.sh, for .exe files
  PENDULIX_TIMESERVER   tests/fixtures/timeserver.py
  PENDULIX_WININSPECT   wininspect.exe, when the Windows tree has it
  PENDULIX_ARTIFACTS    a folder for screenshots and the output of failed runs
Standard library only; SystemBus runs Debian's /usr/bin/python3 for dbus-daemon's stand-ins.
"""

import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import dataclasses
from dataclasses import dataclass
from pathlib import Path

INI_NAME = "Pendulix.ini"
LOG_NAME = "Pendulix.log"
TIME_PORT = 37  # RFC 868
DAYTIME_PORT = 13  # RFC 867
SERVER_NAME = "time.nist.gov"  # the program's server, mapped to 127.0.0.1 by the sandbox
SANDBOX = Path(__file__).resolve().parents[2] / "scripts" / "sandbox"
DBUS_CLIENT = Path(__file__).resolve().parent / "dbus_client.py"
SYSTEM_PYTHON = "/usr/bin/python3"  # the interpreter with Debian's dbus and dbusmock modules
# A command prefix that starts the program without the right to set the clock itself, as an
# ordinary user: it then has to ask the system's time service.
WITHOUT_CLOCK_RIGHT = ("setpriv", "--inh-caps=-all", "--ambient-caps=-all",
                       "--bounding-set=-sys_time")
# What AddressSanitizer, LeakSanitizer and UndefinedBehaviorSanitizer print when they find a
# fault (the sanitizer tree's program): whatever its exit status, such a run has failed.
SANITIZER_REPORT = re.compile(rb"ERROR: (Address|Leak)Sanitizer|: runtime error: ")


class HarnessError(Exception):
    """The test could not be set up: a missing file, a server that did not start."""


def in_sandbox():
    # Outside any user namespace, uid_map maps the whole range: "0 0 4294967295".
    with open("/proc/self/uid_map") as uid_map:
        return uid_map.read().split()[2] != "4294967295"


def require_sandbox():
    """Ends the test with a clear message unless it runs inside scripts/sandbox."""
    if not in_sandbox():
        sys.exit(
            "program tests start the real program, which may set the clock: run them "
            "inside the sandbox, e.g. scripts/sandbox --x11 --wine --hosts time.nist.gov "
            "ctest --preset linux -L program"
        )


def env_path(name, required=True):
    value = os.environ.get(name, "")
    if not value:
        if required:
            raise HarnessError(f"{name} is not set; run the test through ctest")
        return None
    path = Path(value)
    if not path.exists():
        if required:
            raise HarnessError(f"{name}={value}: no such file (not built?)")
        return None
    return path


def other_user():
    """A uid (and gid) other than root that exists in this sandbox, or None: only a sandbox
    started with --users maps more than root."""
    with open("/proc/self/uid_map") as uid_map:
        for line in uid_map:
            inside, _, count = (int(field) for field in line.split())
            if inside <= 1000 < inside + count:
                return 1000
    return None


def program_file():
    return env_path("PENDULIX_PROGRAM")


def is_windows_program(path):
    return Path(path).suffix.lower() == ".exe"


def ini_bytes(settings, section="config"):
    """Settings file text: Windows-1252, CR LF. `settings` maps keys to values, or section
    names to such maps; values are written as given (str() of numbers)."""
    if all(isinstance(v, dict) for v in settings.values()) and settings:
        sections = settings
    else:
        sections = {section: settings}
    lines = []
    for name, keys in sections.items():
        lines.append(f"[{name}]")
        lines.extend(f"{key}={value}" for key, value in keys.items())
    return ("\r\n".join(lines) + "\r\n").encode("cp1252")


@dataclass
class Result:
    status: int | None  # None when the run was stopped at its time bound
    stdout: bytes
    stderr: bytes
    elapsed: float  # seconds, wall clock
    log: bytes | None  # Pendulix.log after the run, None when there is none
    timed_out: bool

    def text(self, data):
        # A Windows program's output has CR LF line ends.
        return data.decode("cp1252", "replace").replace("\r\n", "\n")

    def describe(self):
        return (
            f"status {self.status} after {self.elapsed:.2f} s"
            f"{' (stopped at its time bound)' if self.timed_out else ''}\n"
            f"stdout: {self.text(self.stdout)!r}\nstderr: {self.text(self.stderr)[-2000:]!r}\n"
            f"log: {self.log!r}"
        )


class ProgramDir:
    """A temporary folder with a copy of the program file; removed on exit."""

    def __init__(self, program=None, settings=None, log=None, name_end=""):
        """`name_end` ends the folder's name (e.g. characters a path list would split on)."""
        self.program_source = Path(program) if program else program_file()
        self.name_end = name_end
        self.settings = settings
        self.initial_log = log
        self.path = None

    def __enter__(self):
        self.path = Path(tempfile.mkdtemp(prefix="pendulix-program.", suffix=self.name_end))
        self.program = self.path / self.program_source.name
        shutil.copy2(self.program_source, self.program)
        if self.settings is not None:
            self.write_settings(self.settings)
        if self.initial_log is not None:
            self.log_path.write_bytes(self.initial_log)
        return self

    def __exit__(self, *exc):
        shutil.rmtree(self.path, ignore_errors=True)

    @property
    def ini_path(self):
        return self.path / INI_NAME

    @property
    def log_path(self):
        return self.path / LOG_NAME

    def write_settings(self, settings, section="config"):
        self.ini_path.write_bytes(ini_bytes(settings, section))

    def read_log(self):
        try:
            return self.log_path.read_bytes()
        except FileNotFoundError:
            return None

    def command(self, network=None, prefix=()):
        """The command that runs the program. With a Network, it runs in a sandbox of its own
        (scripts/sandbox --isolate) together with its time server. `prefix` goes right before
        the program (e.g. WITHOUT_CLOCK_RIGHT)."""
        program = [*prefix, str(self.program)]
        if is_windows_program(self.program):
            program = ["sh", str(env_path("PENDULIX_WINE_RUN")), str(self.program)]
        if network is None:
            return program
        return network.sandbox_command(windows=is_windows_program(self.program)) + program

    def start(self, cwd=None, env=None, network=None, prefix=(), system_bus=None):
        """Starts the program without waiting; returns the Popen (own process group). The Linux
        program draws offscreen unless the test asks for a platform: these runs need no screen,
        and a display shared by runs side by side is one more thing that can fail.
        `system_bus` (a SystemBus) is the only system bus the program can reach."""
        env = dict(os.environ if env is None else env)
        if not is_windows_program(self.program):
            env.setdefault("QT_QPA_PLATFORM", "offscreen")
        if system_bus is not None and network is None:
            env["DBUS_SYSTEM_BUS_ADDRESS"] = system_bus.address
        if network is not None:
            network = network.with_system_bus(system_bus)
        return subprocess.Popen(
            self.command(network, prefix),
            cwd=cwd or self.path,
            env=env,
            stdin=subprocess.DEVNULL,
            stdout=subprocess.PIPE,
            stderr=subprocess.PIPE,
            start_new_session=True,
        )

    def run(self, timeout, cwd=None, env=None, network=None, prefix=(), system_bus=None,
            while_running=None):
        """Runs the program to its end, at most `timeout` seconds, and collects a Result.
        With a Network, the time includes starting its sandbox and wineserver: about 2 s.
        `while_running(process)`, when given, is called once the program has started."""
        began = time.monotonic()
        process = self.start(cwd, env, network, prefix, system_bus)
        if while_running is not None:
            while_running(process)
        timed_out = False
        try:
            stdout, stderr = process.communicate(timeout=timeout)
        except subprocess.TimeoutExpired:
            timed_out = True
            stop_group(process)
            stdout, stderr = process.communicate()
        elapsed = time.monotonic() - began
        result = Result(
            status=None if timed_out else process.returncode,
            stdout=stdout,
            stderr=stderr,
            elapsed=elapsed,
            log=self.read_log(),
            timed_out=timed_out,
        )
        report = SANITIZER_REPORT.search(stderr)
        check(report is None, "sanitizer report:\n"
              + stderr[report.start() if report else 0:][:6000].decode(errors="replace"), result)
        return result


def stop_group(process):
    try:
        os.killpg(process.pid, signal.SIGKILL)
    except ProcessLookupError:
        pass


@dataclass
class Network:
    """What the program sees of the network when it runs in a sandbox of its own: its time
    server's ports and behaviours, whether a default route makes the machine look connected,
    and the host names that lead to 127.0.0.1. Nothing else runs in that network, so runs
    never compete for ports 37 and 13."""

    # port -> behaviour of tests/fixtures/timeserver.py; {} for nothing listening. A key may be
    # "ADDRESS@PORT" (listen("127.0.0.2", 37)) for a port on another loopback address.
    listen: dict
    online: bool = True
    # Names that lead to 127.0.0.1, or "NAME=ADDRESS+ADDRESS..." for a name with its own
    # addresses (see hosts_entry).
    hosts: tuple = (SERVER_NAME,)
    system_bus: str | None = None  # the D-Bus address to hand over as the system bus
    users: bool = False  # keep the test's other users (its sandbox was started with --users)
    record: str | None = None  # a file where the server notes each connection it accepts

    def with_system_bus(self, bus):
        if bus is None:
            return self
        return dataclasses.replace(self, system_bus=bus.address)

    def sandbox_command(self, windows):
        command = [str(SANDBOX), "--isolate", "--display"]
        if self.online:
            command.append("--online")
        if self.users:
            command.append("--users")
        if self.hosts:
            command += ["--hosts", ",".join(self.hosts)]
        if self.system_bus:
            command += ["--system-bus", self.system_bus]
        if windows:
            command.append("--wine")
        command += ["--", sys.executable, str(Path(__file__).resolve())]
        if self.record:
            command += ["--record", str(self.record)]
        for port, behaviour in self.listen.items():
            command += ["--serve", f"{port}:{behaviour}"]
        return command + ["--"]


def listen(address, port):
    """A Network.listen key for `port` on another loopback address (IPv4 or IPv6)."""
    return f"{address}@{port}"


def hosts_entry(name, *addresses):
    """A Network.hosts entry: `name` resolves to these addresses (IPv4 or IPv6), in this order
    in the sandbox's hosts file; the resolver then sorts them as RFC 6724 says."""
    return f"{name}={'+'.join(addresses)}"


def default_listen():
    return {TIME_PORT: "now", DAYTIME_PORT: "daytime-now"}


class TimeServer:
    """The scripted time server (tests/fixtures/timeserver.py) on 127.0.0.1.

    `listen` maps ports to behaviours in the server's own words, e.g.
    {37: "now", 13: "daytime-now"} or {37: "send:EA0593F0", 13: "silent"}. With `record`, the
    server appends "PORT SECONDS" to that file for every connection it accepts (SECONDS on the
    machine's monotonic clock); connections() reads them back."""

    def __init__(self, listen=None, lifetime=300, record=None):
        self.listen = listen if listen is not None else default_listen()
        self.lifetime = lifetime
        self.record = record
        self.process = None

    def __enter__(self):
        server = env_path("PENDULIX_TIMESERVER")
        self.dir = tempfile.mkdtemp(prefix="pendulix-timeserver.")
        ready = Path(self.dir) / "ready"
        args = [sys.executable, str(server), "--ready-file", str(ready)]
        args += ["--lifetime", str(self.lifetime)]
        if self.record:
            args += ["--record", str(self.record)]
        for port, behaviour in self.listen.items():
            args += ["--listen", f"{port}:{behaviour}"]
        self.process = subprocess.Popen(
            args, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE
        )
        deadline = time.monotonic() + 10
        while not ready.exists():
            if self.process.poll() is not None:
                err = self.process.stderr.read().decode(errors="replace")
                raise HarnessError(f"time server did not start: {err.strip()}")
            if time.monotonic() > deadline:
                self.__exit__()
                raise HarnessError("time server not ready after 10 s")
            time.sleep(0.02)
        return self

    def __exit__(self, *exc):
        if self.process and self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        if self.process:
            self.process.stderr.close()
        shutil.rmtree(self.dir, ignore_errors=True)

SYSTEM_BUS_CONFIG = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path={socket}</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow own="*"/>
    <allow send_destination="*"/>
    <allow receive_sender="*"/>
  </policy>
</busconfig>
"""


class SystemBus:
    """A private D-Bus system bus: a dbus-daemon of its own, its socket in a temporary folder,
    stopped (with every stand-in on it) on exit. Only inside scripts/sandbox, which hides the
    machine's bus; hand it to the program with run(system_bus=...).

        with SystemBus() as bus:
            timedate = bus.mock("timedated", {"NTP": False})
            timedate.add_method("SetTime", "xbb", "", "raise ...")
            program.run(..., system_bus=bus)
            timedate.calls()  # [{"method": "SetTime", "args": [7200000000, True, True]}]
    """

    def __init__(self):
        self.dir = None
        self.daemon = None
        self.mocks = []
        self.address = None

    def __enter__(self):
        require_sandbox()
        self.dir = Path(tempfile.mkdtemp(prefix="pendulix-bus."))
        config = self.dir / "system.conf"
        config.write_text(SYSTEM_BUS_CONFIG.format(socket=self.dir / "system_bus_socket"))
        self.daemon = subprocess.Popen(
            ["dbus-daemon", "--nofork", "--nopidfile", f"--config-file={config}",
             "--print-address=1"],
            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        line = self.daemon.stdout.readline().decode().strip()
        if not line:
            err = self.daemon.stderr.read().decode(errors="replace")
            self.__exit__()
            raise HarnessError(f"dbus-daemon did not start: {err.strip()}")
        # Without the ",guid=..." the daemon adds: the plain form a root run accepts.
        self.address = line.split(",guid=")[0]
        return self

    def __exit__(self, *exc):
        for process in [*self.mocks, self.daemon]:
            if process and process.poll() is None:
                process.terminate()
                try:
                    process.wait(timeout=5)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
        for process in [*self.mocks, self.daemon]:
            if process:
                for stream in (process.stdout, process.stderr):
                    if stream:
                        stream.close()
        self.mocks = []
        if self.dir:
            shutil.rmtree(self.dir, ignore_errors=True)

    def env(self):
        return {**os.environ, "DBUS_SYSTEM_BUS_ADDRESS": self.address}

    def client(self, *args, timeout=30):
        """Runs dbus_client.py on this bus; returns its JSON answer."""
        done = subprocess.run([SYSTEM_PYTHON, str(DBUS_CLIENT), *map(str, args)],
                              env=self.env(), capture_output=True, timeout=timeout)
        if done.returncode != 0:
            raise HarnessError(f"dbus_client.py {args[0]}: {done.stderr.decode().strip()}")
        return json.loads(done.stdout)

    def mock(self, template, parameters=None):
        """Starts a python3-dbusmock template (e.g. "timedated", "networkmanager") on this bus,
        with its parameters (a dict), and waits until it owns its name."""
        names = subprocess.run(
            [SYSTEM_PYTHON, "-c",
             "import importlib, sys; t = importlib.import_module('dbusmock.templates.' + "
             "sys.argv[1]); print(t.BUS_NAME, t.MAIN_OBJ, getattr(t, 'MAIN_IFACE', ''))",
             template], capture_output=True, text=True, check=True).stdout.split()
        command = [SYSTEM_PYTHON, "-m", "dbusmock", "--system", "--template", template]
        if parameters:
            command += ["--parameters", json.dumps(parameters)]
        process = subprocess.Popen(command, env=self.env(), stdin=subprocess.DEVNULL,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        self.mocks.append(process)
        if not self.client("wait", names[0], 10):
            raise HarnessError(f"dbusmock {template} did not take {names[0]} within 10 s")
        return Mock(self, process, *names)


class Mock:
    """A python3-dbusmock stand-in on a SystemBus: its bus name, main object and interface."""

    def __init__(self, bus, process, name, path, interface=""):
        self.bus, self.process = bus, process
        self.name, self.path, self.interface = name, path, interface

    def calls(self, method=None):
        """The calls made to the main object so far, oldest first: dicts with "time" (seconds
        since 1970), "method" and "args" (JSON values); only those of `method` when given."""
        calls = self.bus.client("calls", self.name, self.path)
        return [c for c in calls if method is None or c["method"] == method]

    def clear_calls(self):
        self.bus.client("clear", self.name, self.path)

    def add_method(self, method, in_sig, out_sig, code, interface=None):
        """Adds or replaces a method of the main object: `code` is Python run by dbusmock with
        `args` (the call's arguments) and `self` (the object); it sets `ret` to answer, or
        raises dbus.exceptions.DBusException(text, name=ERROR) to answer with an error."""
        self.bus.client("add-method", self.name, self.path, interface or self.interface,
                        method, in_sig, out_sig, code)


def connections(record):
    """The connections a server noted in its record file: (port, seconds) pairs in order."""
    return [(port, seconds) for port, seconds, _ in connections_with_addresses(record)]


def connections_with_addresses(record):
    """The same as (port, seconds, address) triples; address None for a port on 127.0.0.1
    given without one."""
    try:
        with open(record) as f:
            rows = [line.split() for line in f if line.strip()]
    except FileNotFoundError:
        return []
    return [(int(r[0]), float(r[1]), r[2] if len(r) > 2 else None) for r in rows]


def artifacts_dir():
    path = Path(os.environ.get("PENDULIX_ARTIFACTS") or tempfile.gettempdir())
    path.mkdir(parents=True, exist_ok=True)
    return path


def screenshot(name, window="root"):
    """Saves a PNG of the display (or of one X window id) in the artifacts folder."""
    if not os.environ.get("DISPLAY"):
        raise HarnessError("no DISPLAY for a screenshot; run inside scripts/sandbox --x11")
    path = artifacts_dir() / f"{name}.png"
    subprocess.run(["import", "-window", str(window), str(path)], check=True, timeout=30,
                   stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    return path


def wait_for(condition, seconds, process=None, poll=0.1):
    """Looks at condition() until it gives something true, and returns that; None when the
    bound passed first, or `process` (a Popen) ended."""
    deadline = time.monotonic() + seconds
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() >= deadline or (process is not None and process.poll() is not None):
            return None
        time.sleep(poll)


def find_window(name):
    """The id of a visible X window whose name matches the regular expression `name` on this
    sandbox's display (the first xdotool lists), or None."""
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", name],
                           capture_output=True, text=True, timeout=20)
    ids = found.stdout.split() if found.returncode == 0 else []
    return ids[0] if ids else None


def wait_for_window(name, process=None, seconds=30):
    """Waits, while `process` runs, for a visible X window whose name matches the regular
    expression `name`: its id, or None at the bound."""
    return wait_for(lambda: find_window(name), seconds, process)


def window_geometry(window):
    """An X window's place on the screen and its size: (x, y, width, height)."""
    done = subprocess.run(["xdotool", "getwindowgeometry", "--shell", str(window)],
                          capture_output=True, text=True, timeout=20, check=True)
    fields = dict(line.split("=", 1) for line in done.stdout.split() if "=" in line)
    return tuple(int(fields[key]) for key in ("X", "Y", "WIDTH", "HEIGHT"))


# Button1 in the main window's client area: left, top, width, height (the window's layout).
BUTTON1 = (16, 16, 345, 49)


def button_point(window):
    """The screen point at the middle of the main window's button, from the window's place."""
    x, y, _, _ = window_geometry(window)
    left, top, width, height = BUTTON1
    return x + left + width // 2, y + top + height // 2


def click(point, window=None):
    """A click at a point of the screen; `window`, when given, is raised first, so that no
    other window shown meanwhile (a Wine desktop) takes the click."""
    if window is not None:
        subprocess.run(["xdotool", "windowraise", window], check=True, capture_output=True,
                       timeout=20)
    x, y = point
    subprocess.run(["xdotool", "mousemove", str(x), str(y), "click", "1"], check=True,
                   capture_output=True, timeout=20)


@dataclass
class Picture:
    """An X window's pixels as raw RGB, row after row."""
    width: int
    height: int
    rgb: bytes

    def pixel(self, x, y):
        at = 3 * (y * self.width + x)
        return self.rgb[at:at + 3]

    def colours(self):
        return {self.rgb[i:i + 3] for i in range(0, len(self.rgb), 3)}

    def differing(self, colour, left, top, width, height):
        """How many pixels of the rectangle are not `colour`."""
        return sum(self.pixel(x, y) != colour
                   for y in range(top, top + height) for x in range(left, left + width))


def picture(window):
    """The pixels of an X window as they are now."""
    _, _, width, height = window_geometry(window)
    done = subprocess.run(["import", "-window", str(window), "-depth", "8", "rgb:-"],
                          capture_output=True, timeout=30, check=True)
    if len(done.stdout) != 3 * width * height:
        raise HarnessError(f"window {window}: {len(done.stdout)} bytes of pixels for "
                           f"{width}x{height}")
    return Picture(width, height, done.stdout)


def drawn_picture(window, seconds=10):
    """The window's pixels once it is drawn: more than one colour, and the same in two looks
    in a row (a toolkit draws a shown window in a few passes). None at the bound."""
    last = [None]

    def settled():
        now = picture(window)
        same = last[0] is not None and now == last[0] and len(now.colours()) > 1
        last[0] = now
        return now if same else None

    return wait_for(settled, seconds, poll=0.05)


def message_box(process, seconds):
    """Waits, while `process` runs, for one of its message boxes ("Information" or "Erreur"),
    takes its caption and its drawn Picture (None when it was never drawn) and closes it with
    Return: (caption, Picture), or None when no box showed within `seconds`."""
    box = wait_for_window("^(Information|Erreur)$", process, seconds)
    if box is None:
        return None
    caption = subprocess.run(["xdotool", "getwindowname", box], capture_output=True,
                             text=True, timeout=20).stdout.strip()
    drawn = drawn_picture(box)
    subprocess.run(["xdotool", "key", "Return"], capture_output=True, timeout=20)
    return caption, drawn


def show_box(kind, text, seconds=20):
    """The message box that the Linux program's toolkit draws with `text` ("\r" breaks a line),
    through PENDULIX_SHOW_BOX on this display: kind "error" or "information". Returns its
    caption and its drawn Picture, or None when it did not show."""
    process = subprocess.Popen([str(env_path("PENDULIX_SHOW_BOX")), kind, text],
                               env={**os.environ, "QT_QPA_PLATFORM": "xcb"},
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        return message_box(process, seconds)
    finally:
        try:
            process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


def wininspect():
    """wininspect.exe from the Windows tree, or None when it is not there."""
    return env_path("PENDULIX_WININSPECT", required=False)


# A silent run's exit status (README, "Exit status"): the clock set or already right, no
# Internet connection, the server unreachable or its answers refused, the setting refused by the
# system. Inside the sandbox the kernel refuses every setting, and Wine every one that moves the
# clock by half a second or more: a silent run that reached the clock ends with SETTING_REFUSED,
# except under Wine against a server on the machine's own time (see same_time_status).
CLOCK_SET, NO_CONNECTION, SERVER_FAILED, SETTING_REFUSED = 0, 2, 3, 4


def same_time_status():
    """A silent run's status when it asked the clock for the machine's own time: Wine takes a
    change of under half a second as made; the Linux program's setting is refused."""
    return CLOCK_SET if is_windows_program(program_file()) else SETTING_REFUSED


def check(condition, message, result=None):
    """Fails the test with `message` (and the run's details) unless `condition` holds."""
    if not condition:
        details = f"\n{result.describe()}" if result is not None else ""
        raise AssertionError(f"{message}{details}")


def run_cases(cases, run_case, wanted=()):
    """Runs each named case (only those in `wanted`, when given) through `run_case`, which
    raises AssertionError on failure and returns its Result; prints one line a case. Returns
    the exit status: 1 when any case failed."""
    failures = 0
    for case in cases:
        if wanted and case.name not in wanted:
            continue
        try:
            result = run_case(case)
            print(f"ok    {case.name}: {result.elapsed:.1f} s")
        except AssertionError as failure:
            failures += 1
            print(f"FAIL  {case.name}: {failure}")
        sys.stdout.flush()
    return 1 if failures else 0


SKIPPED = 77  # ctest's SKIP_RETURN_CODE for the program tests


def main_of_cases(cases, run_case, linux_only=None, root=None, second_user=None, display=None,
                  needs_display=None, also=()):
    """A program test's main(): inside the sandbox, runs the cases named on the command line
    (all when none is) through run_cases, unless this run lacks what they need; then it prints
    the need's note and returns SKIPPED. Each keyword given is one need's note, looked at in
    this order:
      linux_only  the Linux program (the Windows one has nothing of this to check)
      root        the sandbox's root
      second_user root and a second user; run_case is then called as run_case(case, uid)
      display     an X display and xdotool; with `needs_display` (case -> bool) only the cases
                  that need them are left out, and the others run
      also        more needs, as (holds, note) pairs: holds() says whether this run has it"""
    require_sandbox()

    def skip(note):
        print(note)
        return SKIPPED

    if linux_only is not None and is_windows_program(program_file()):
        return skip(linux_only)
    if root is not None and os.geteuid() != 0:
        return skip(root)
    run = run_case
    if second_user is not None:
        uid = other_user()
        if os.geteuid() != 0 or uid is None:
            return skip(second_user)

        def run(case):
            return run_case(case, uid)
    if display is not None and (not os.environ.get("DISPLAY") or shutil.which("xdotool") is None):
        if needs_display is None:
            return skip(display)
        print(display)
        cases = [case for case in cases if not needs_display(case)]
    for holds, note in also:
        if not holds():
            return skip(note)
    return run_cases(cases, run, sys.argv[1:])


def serve_and_run(argv):
    """Inside a Network's sandbox: start the time server, run the program, pass on its status."""
    listen = {}
    record = None
    while argv and argv[0] in ("--serve", "--record"):
        if argv[0] == "--record":
            record = argv[1]
        else:
            address, at, rest = argv[1].partition("@")
            port, _, behaviour = (rest if at else argv[1]).partition(":")
            listen[f"{address}@{port}" if at else int(port)] = behaviour
        argv = argv[2:]
    if argv[:1] == ["--"]:
        argv = argv[1:]
    if not argv:
        sys.exit("usage: harness.py [--record FILE] [--serve PORT:BEHAVIOUR]... -- PROGRAM...")
    require_sandbox()
    with TimeServer(listen, record=record):
        sys.stdout.flush()
        return subprocess.call(argv)


if __name__ == "__main__":
    sys.exit(serve_and_run(sys.argv[1:]))
