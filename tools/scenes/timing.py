"""Allowances from measured autopilot times (`stuntcar --headless --autopilot`), and the measuring."""
import json
import math
import os

from .scene import ROOT

# Allowances: autopilot seconds per level (measured with `stuntcar --headless --autopilot`);
# "est" marks an estimate from length / typical speed that is still to be measured.

MEASURING = False  # while measuring, every level gets a long allowance: no run ends by the clock


def allowance(seconds, factor):
    """The m:ss allowance for `seconds` x factor: the clock gives m:ss 59 s per minute plus ss (m:00
    starts at (m-1):59), so pick m, s with 59 m + s >= the time."""
    if MEASURING:
        return 15, 0
    need = int(math.ceil(seconds * factor))
    m, s = divmod(need, 59)
    if s == 0:
        return m, 0
    return m, s


def seconds_of(m, s):
    return 59 * m + s


MEASURED = {}  # (scene, LevelID) -> autopilot seconds, read from tools/level_times.json
REPORT = []


def load_times():
    """Reads tools/level_times.json into MEASURED."""
    path = os.path.join(ROOT, "tools", "level_times.json")
    if os.path.exists(path):
        with open(path) as f:
            for k, v in json.load(f).items():
                scene, n = k.split(":")
                MEASURED[(scene, int(n))] = float(v)


def drive(binary, scene, n):
    """One headless autopilot run of level `n` of `scene`: (result line, driving seconds or None when
    the run was not clean: not finished, or a life lost)."""
    import re
    import subprocess
    import tempfile
    with tempfile.TemporaryDirectory() as data:
        out = subprocess.run([binary, "--headless", "--data-dir", data, "--scene", scene, "--pref",
                              "LevelID=int:%d" % n, "--autopilot", "--seconds", "900"],
                             capture_output=True, text=True, timeout=600)
    lines = [l for l in (out.stdout + out.stderr).splitlines() if l.startswith("autopilot:")]
    line = lines[-1] if lines else "(no result) %s %d" % (scene, n)
    m = re.search(r"driving ([0-9.]+) s, lives lost (\d+)", line)
    clean = out.returncode == 0 and m and int(m.group(2)) == 0
    return line, float(m.group(1)) if clean else None


def measure(binary, plan, jobs=None):
    """Drives every level of `plan` ([(scene, LevelID)]) with the autopilot (headless, `jobs` runs at
    a time) and stores the driving times of the clean runs in tools/level_times.json. Levels not
    driven cleanly keep the time they had."""
    from concurrent.futures import ThreadPoolExecutor
    times = {}
    path = os.path.join(ROOT, "tools", "level_times.json")
    if os.path.exists(path):
        with open(path) as f:
            times = json.load(f)
    jobs = jobs or max(1, (os.cpu_count() or 2) // 2)
    with ThreadPoolExecutor(jobs) as pool:
        results = list(pool.map(lambda p: drive(binary, *p), plan))
    for (scene, n), (line, secs) in zip(plan, results):
        print(line)
        if secs is not None:
            times["%s:%d" % (scene, n)] = secs
        else:
            print("  ^ not a clean run: the level keeps its last time")
    with open(path, "w") as f:
        json.dump(times, f, indent=1, sort_keys=True)
        f.write("\n")


def print_report():
    for r in REPORT:
        scene, n, idea, length, secs, kind, alw = r
        a = "%d:%02d" % alw if alw else "-"
        print("%-15s %d %-16s %5d m  %6.1f s (%s)  allowance %s" % (scene, n, idea, length, secs, kind, a))
