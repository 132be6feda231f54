#!/usr/bin/env python3
"""How far from the true time each program leaves the clock: the value it asks the clock for
against the true time at the moment of asking, for pendulix, Pendulix.exe (under Wine) and
`rdate -s`, against the fixture server with chosen delays.

Runs inside scripts/sandbox (bench/run-accuracy-bench.sh starts it there), where the kernel
refuses every clock change. The server's clock is the machine's plus OFFSET (120 s): the true
time at any instant is the machine's clock plus OFFSET, and a value asked differs from the
clock by more than half a second, which Wine needs to tell it (below).

What each program asked for, and when:
  - pendulix and rdate run under strace, which notes every clock_settime call on CLOCK_REALTIME
    and every settimeofday call with the value asked and the machine's clock as the call is made (the
    kernel then refuses it);
  - Wine never sets the clock: its NtSetSystemTime compares the value asked with the clock at
    the call and, when they differ by half a second or more, says "not allowed: difference N
    ms" (WINEDEBUG=err+sync), which is the same measure.
Error = value asked - (machine's clock at the call + OFFSET), in milliseconds: negative when
the clock is left behind.

Each run starts at a random fraction of a second. Cases:
  normal       the server reads its clock when it accepts and answers at once
  two-readings CorrigeDate=1, normal answers: NIST's Daytime line (msADV 50, advanced by it as
               NIST does) is a second reading of the server's clock (not for rdate)
  daytime-late CorrigeDate=1; the Daytime server answers 3 s after accepting (not for rdate)
  old-answer   the Time server waits 0.4 s, reads its clock, waits 0.4 s and answers: the
               answer is 0.4 s old on arrival, the round trip 0.8 s

  accuracy_bench.py --pendulix PATH [--exe PATH] [--runs N] [--cases A,B]
"""
import argparse
import os
import random
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]
TIMESERVER = ROOT / "tests" / "fixtures" / "timeserver.py"
WINE_RUN = ROOT / "cmake" / "wine-run.sh"
RDATE = shutil.which("rdate") or "/usr/sbin/rdate"
SERVER = "time.nist.gov"
OFFSET = 120  # seconds: the server's clock against the machine's
RUN_BOUND = 60

# Goals in ms: median |error| and max |error|. One whole-second reading cannot do better than
# about 250 and 500; two readings half a second out of phase halve that.
ONE_READING = (300, 600)
TWO_READINGS = (150, 300)
CASES = {
    "normal": dict(time=f"now:{OFFSET}", daytime=f"daytime-now:{OFFSET}", corrige=0, rdate=True,
                   goal=ONE_READING),
    "two-readings": dict(time=f"now:{OFFSET}", daytime=f"nist:{OFFSET}:50:0", corrige=1,
                         rdate=False, goal=TWO_READINGS),
    "daytime-late": dict(time=f"now:{OFFSET}", daytime=f"daytime-now:{OFFSET}:3000:0",
                         corrige=1, rdate=False, goal=ONE_READING),
    "old-answer": dict(time=f"now:{OFFSET}:400:400", daytime=f"daytime-now:{OFFSET}",
                       corrige=0, rdate=True, goal=ONE_READING),
}
WINE_DIFFERENCE = re.compile(rb"NtSetSystemTime not allowed: difference (-?\d+) ms")


class Fixture:
    def __init__(self, case):
        self.case = case
        self.ready = tempfile.mktemp(prefix="pendulix-accuracy-ready.")

    def __enter__(self):
        subprocess.run([sys.executable, str(TIMESERVER), "--background", "--ready-file",
                        self.ready, "--lifetime", "3600",
                        "--listen", f"37:{self.case['time']}",
                        "--listen", f"13:{self.case['daytime']}"], check=True)
        return self

    def __exit__(self, *exc):
        subprocess.run([sys.executable, str(TIMESERVER), "--stop", self.ready], check=False)


def start_at_random_fraction():
    now = time.time()
    target = int(now) + 1 + random.random()
    time.sleep(target - now)


# strace -f -ttt writes a line per traced call: the process id, the clock at the call, then the
# call as written in C with its time argument shown as {tv_sec=S, tv_nsec=N} (clock_settime on
# CLOCK_REALTIME) or {tv_sec=S, tv_usec=U} (settimeofday).
SETTING = re.compile(r"^\d+ +(\d+\.\d+) (?:clock_settime\(CLOCK_REALTIME, |settimeofday\()"
                     r"\{tv_sec=(\d+), tv_(nsec|usec)=(\d+)\}", re.M)


def traced_error(trace):
    found = SETTING.findall(trace)
    if not found:
        return None
    at, seconds, unit, fraction = found[-1]
    asked = int(seconds) + int(fraction) / (1e9 if unit == "nsec" else 1e6)
    return (asked - (float(at) + OFFSET)) * 1000


def run_native(command, env=None, cwd=None):
    with tempfile.TemporaryDirectory() as scratch:
        log = Path(scratch) / "trace"
        traced = ["strace", "-f", "-qq", "--seccomp-bpf", "-ttt", "-o", str(log),
                  "-e", "trace=clock_settime,settimeofday", "--", *command]
        start_at_random_fraction()
        subprocess.run(traced, env=env, cwd=cwd, stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=RUN_BOUND)
        return traced_error(log.read_text()) if log.exists() else None


def program_folder(program, corrige):
    folder = Path(tempfile.mkdtemp(prefix="pendulix-accuracy."))
    shutil.copy2(program, folder / Path(program).name)
    (folder / "Pendulix.ini").write_bytes(
        (f"[config]\r\nSilentMode=1\r\nAskDisconnect=0\r\nLogFile=0\r\nCorrigeDate={corrige}\r\n")
        .encode("cp1252"))
    return folder


def run_pendulix(program, corrige):
    folder = program_folder(program, corrige)
    try:
        env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
        env.pop("DISPLAY", None)
        return run_native([str(folder / "pendulix")], env=env, cwd=folder)
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def run_exe(program, corrige):
    folder = program_folder(program, corrige)
    try:
        env = dict(os.environ, WINEDEBUG="-all,err+sync")
        start_at_random_fraction()
        done = subprocess.run(["sh", str(WINE_RUN), str(folder / "Pendulix.exe")], env=env,
                              cwd=folder, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                              stderr=subprocess.PIPE, timeout=RUN_BOUND)
        found = WINE_DIFFERENCE.findall(done.stderr)
        return int(found[-1]) - OFFSET * 1000 if found else None
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def run_rdate():
    return run_native([RDATE, "-s", SERVER])


def summary(errors):
    magnitudes = [abs(e) for e in errors]
    return (f"{len(errors):3d} runs  median {statistics.median(errors):+7.0f}  "
            f"median|e| {statistics.median(magnitudes):5.0f}  max|e| {max(magnitudes):5.0f}  "
            f"min {min(errors):+6.0f}  max {max(errors):+6.0f}")


def main():
    p = argparse.ArgumentParser(description=__doc__,
                                formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--pendulix")
    p.add_argument("--exe")
    p.add_argument("--runs", type=int, default=15)
    p.add_argument("--cases", default=",".join(CASES))
    p.add_argument("--no-rdate", action="store_true")
    p.add_argument("--verbose", action="store_true", help="every run's error")
    a = p.parse_args()
    with open("/proc/self/uid_map") as uid_map:
        if uid_map.read().split()[2] == "4294967295":
            sys.exit("accuracy_bench.py: run it inside scripts/sandbox (run-accuracy-bench.sh)")
    if a.exe:
        subprocess.run(["sh", str(WINE_RUN), "--prepare"], check=True)
    failed = False
    for name in a.cases.split(","):
        case = CASES[name]
        programs = []
        if a.pendulix:
            programs.append(("pendulix", lambda c=case: run_pendulix(a.pendulix, c["corrige"])))
        if a.exe:
            programs.append(("Pendulix.exe", lambda c=case: run_exe(a.exe, c["corrige"])))
        if case["rdate"] and not a.no_rdate:
            programs.append(("rdate -s", run_rdate))
        errors = {label: [] for label, _ in programs}
        missing = {label: 0 for label, _ in programs}
        with Fixture(case):
            for round_ in range(a.runs):
                order = programs if round_ % 2 == 0 else list(reversed(programs))
                for label, run in order:
                    error = run()
                    if a.verbose:
                        print(f"  {name} {label}: {error}", flush=True)
                    if error is None:
                        missing[label] += 1
                    else:
                        errors[label].append(error)
        for label, _ in programs:
            line = summary(errors[label]) if errors[label] else "no value seen"
            if missing[label]:
                line += f"  ({missing[label]} runs without a value)"
            goal = ""
            if label != "rdate -s" and errors[label]:
                magnitudes = [abs(e) for e in errors[label]]
                median_goal, max_goal = case["goal"]
                ok = statistics.median(magnitudes) <= median_goal and max(magnitudes) <= max_goal
                goal = "  goal met" if ok else "  GOAL MISSED"
                failed = failed or not ok
            print(f"{name:13s} {label:13s} {line}{goal}", flush=True)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
