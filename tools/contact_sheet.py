#!/usr/bin/env python3
"""Screenshots of the game as a player sees it, put together on one contact sheet.

    python3 tools/contact_sheet.py [--binary build/stuntcar] [--out docs/images/contact_sheet.png]

Takes, in window runs under Xvfb (or the display in DISPLAY): every level pack's start and a moment
of its first level mid-drive (the autopilot driving); then at 1280x720, 1920x1080 and 960x540 the pause
menu, the notice before harder levels, the level-complete and the game-over dialogs. Each shot is kept beside
the sheet (docs/images/shots/) and scaled down onto the sheet, a row per kind. Needs only Python and
the game; runs several shots at once.
"""
import argparse
import concurrent.futures
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pngfile  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
PACKS = ["BeginnerLevels", "IntermediateLevels", "ExpertLevels", "AdvanceLevels", "Stunt", "EndLess"]
SIZES = [(1280, 720), (1920, 1080), (960, 540)]


def read_png(path):
    """(width, height, rows of RGB bytes) of an 8-bit RGB or RGBA PNG."""
    with open(path, "rb") as f:
        data = f.read()
    pos, idat, w, h, channels = 8, b"", 0, 0, 4
    while pos < len(data):
        n = int.from_bytes(data[pos:pos + 4], "big")
        tag = data[pos + 4:pos + 8]
        body = data[pos + 8:pos + 8 + n]
        if tag == b"IHDR":
            w, h = int.from_bytes(body[0:4], "big"), int.from_bytes(body[4:8], "big")
            channels = {2: 3, 6: 4}[body[9]]
        elif tag == b"IDAT":
            idat += body
        pos += 12 + n
    raw = zlib.decompress(idat)
    stride = w * channels
    rows, prev = [], bytearray(stride)
    for y in range(h):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        if kind == 1:
            for i in range(channels, stride):
                line[i] = (line[i] + line[i - channels]) & 255
        elif kind == 2:
            for i in range(stride):
                line[i] = (line[i] + prev[i]) & 255
        elif kind == 3:
            for i in range(stride):
                left = line[i - channels] if i >= channels else 0
                line[i] = (line[i] + ((left + prev[i]) >> 1)) & 255
        elif kind == 4:
            for i in range(stride):
                a = line[i - channels] if i >= channels else 0
                b = prev[i]
                c = prev[i - channels] if i >= channels else 0
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(bytes(line))
        prev = line
    if channels == 4:
        rows = [bytes(b for i, b in enumerate(r) if i % 4 != 3) for r in rows]
    return w, h, rows


def shot(binary, name, scene, size, frames, out_dir, prefs=(), script=None, autopilot=False):
    """One window run that writes out_dir/name.png; returns the path or None (with the reason printed)."""
    data = tempfile.mkdtemp(prefix="sheet_")
    path = os.path.join(out_dir, name + ".png")
    cmd = [binary, "--data-dir", data, "--scene", scene, "--size", "%dx%d" % size, "--frames", str(frames),
           "--screenshot", path]
    for p in prefs:
        cmd += ["--pref", p]
    if autopilot:
        cmd.append("--autopilot")
    if script:
        with open(os.path.join(data, "script.json"), "w") as f:
            json.dump(script, f)
        cmd += ["--script", os.path.join(data, "script.json")]
    if not os.environ.get("DISPLAY"):
        cmd = ["xvfb-run", "-a", "-s", "-screen 0 %dx%dx24" % (max(size[0], 1280), max(size[1], 720))] + cmd
    proc = subprocess.Popen(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
    try:
        proc.wait(timeout=300)
    except subprocess.TimeoutExpired:
        os.killpg(proc.pid, signal.SIGTERM)  # the run and its X server with it
        proc.wait()
    shutil.rmtree(data, ignore_errors=True)
    if not os.path.exists(path):
        print("  %s: no screenshot" % name)
        return None
    print("  %s" % name)
    return path


def show(dialog):
    """A script that opens a dialog of the level canvas as the game does (its texts as laid out)."""
    return [{"wait_frames": 60}, {"call": "InputSystem.ToggleObject", "arg": {"object": "Canvas/" + dialog}}]


def plan():
    """[(row title, [(shot name, kwargs)])]"""
    rows = [("pack starts", [("start_" + p, dict(scene=p, size=SIZES[0], frames=90)) for p in PACKS]),
            ("mid-drive", [("drive_" + p, dict(scene=p, size=SIZES[0], frames=420, autopilot=True)) for p in PACKS])]
    for w, h in SIZES:
        tag = "%dx%d" % (w, h)
        rows.append(("dialogs " + tag, [
            # the pause button answers once the level's start fade (3 s) is over, however fast the frames
            ("pause_" + tag, dict(scene="BeginnerLevels", size=(w, h), frames=300,
                                  script=[{"wait_seconds": 3.5}, {"call": "PauseMen.Pause"}])),
            ("notice_" + tag, dict(scene="BeginnerLevels", size=(w, h), frames=60, prefs=["needUpgrade=int:1"])),
            ("complete_" + tag, dict(scene="Stunt", size=(w, h), frames=90, script=show("LevelCompleteDialog"))),
            ("gameover_" + tag, dict(scene="Stunt", size=(w, h), frames=90, script=show("GameOverDialog"))),
        ]))
    return rows


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--binary", default=os.path.join(ROOT, "build", "stuntcar"))
    ap.add_argument("--out", default=os.path.join(ROOT, "docs", "images", "contact_sheet.png"))
    ap.add_argument("--jobs", type=int, default=4)
    a = ap.parse_args()
    out_dir = os.path.join(os.path.dirname(a.out), "shots")
    os.makedirs(out_dir, exist_ok=True)
    rows = plan()
    with concurrent.futures.ThreadPoolExecutor(a.jobs) as pool:
        futures = {name: pool.submit(shot, a.binary, name, out_dir=out_dir, **kw)
                   for _, shots in rows for name, kw in shots}
        paths = {name: f.result() for name, f in futures.items()}

    # The sheet: 320-pixel-wide thumbnails (height by aspect), six to a row, a gap between.
    tw, gap = 320, 8
    cols = max(len(s) for _, s in rows)
    row_h = [max((tw * 9 // 16 if "dialogs" not in t else tw * 9 // 16) for _ in s) for t, s in rows]
    W = cols * (tw + gap) + gap
    H = sum(h + gap for h in row_h) + gap
    sheet = [bytearray([24, 26, 32] * W) for _ in range(H)]
    y0 = gap
    for (title, shots), rh in zip(rows, row_h):
        for k, (name, _) in enumerate(shots):
            p = paths.get(name)
            if not p:
                continue
            w, h, img = read_png(p)
            th = min(rh, h * tw // w)
            x0 = gap + k * (tw + gap)
            for ty in range(th):
                src = img[ty * h // th]
                line = sheet[y0 + ty]
                for tx in range(tw):
                    sx = tx * w // tw * 3
                    line[(x0 + tx) * 3:(x0 + tx) * 3 + 3] = src[sx:sx + 3]
        y0 += rh + gap
    pngfile.write_png(a.out, W, H, [bytes(r) for r in sheet], channels=3)
    print("contact sheet: %s (%dx%d)" % (a.out, W, H))


if __name__ == "__main__":
    main()
