"""Allowances from measured autopilot times (`stuntcar --headless --autopilot`), and the measuring."""
import json
import math
import os

from .scene import ROOT

# Allowances: autopilot seconds per level (measured with `stuntcar --headless --autopilot`);
# "est" marks an estimate from length / typical speed that is still to be measured.

def allowance(seconds, factor):
    """The m:ss allowance for `seconds` x factor: the clock gives m:ss 59 s per minute plus ss (m:00
    starts at (m-1):59), so pick m, s with 59 m + s >= the time."""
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


def measure(binary, plan):
    """Drives every level of `plan` ([(scene, LevelID)]) with the autopilot (headless) and stores the
    driving times."""
    import re
    import subprocess
    import tempfile
    times = {}
    for scene, n in plan:
        with tempfile.TemporaryDirectory() as data:
            out = subprocess.run([binary, "--headless", "--data-dir", data, "--scene", scene, "--pref",
                                  "LevelID=int:%d" % n, "--autopilot", "--seconds", "900"],
                                 capture_output=True, text=True, timeout=600)
        line = [l for l in (out.stdout + out.stderr).splitlines() if l.startswith("autopilot:")]
        line = line[-1] if line else "(no result)"
        print(line)
        m = re.search(r"driving ([0-9.]+) s, lives lost (\d+)", line)
        if out.returncode == 0 and m and int(m.group(2)) == 0:
            times["%s:%d" % (scene, n)] = float(m.group(1))
        else:
            print("  ^ not a clean run: the level keeps its estimate")
    with open(os.path.join(ROOT, "tools", "level_times.json"), "w") as f:
        json.dump(times, f, indent=1, sort_keys=True)
        f.write("\n")


def print_report():
    for r in REPORT:
        scene, n, idea, length, secs, kind, alw = r
        a = "%d:%02d" % alw if alw else "-"
        print("%-15s %d %-16s %5d m  %6.1f s (%s)  allowance %s" % (scene, n, idea, length, secs, kind, a))
