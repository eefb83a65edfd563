#!/usr/bin/env python3
"""Draws the local services' promotion pictures with the standard library only:
services/data/files/icons/<app>.png (128 x 128 app icons) and services/data/files/promo/<app>.png
(800 x 480 full-screen pictures, with the app's title in block letters; the game draws its own
install button over them), plus the promoted sibling
app's picture. Run from the repository root: python3 tools/make_promo.py"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pngfile  # noqa: E402

OUT = os.path.join("services", "data", "files")

# file name, title, two background colours, emblem
APPS = [
    ("megaramp", "MEGA RAMP RACER", (250, 120, 30), (150, 30, 20), "ramp"),
    ("skytrucks", "SKY TRACK TRUCKS", (40, 150, 230), (20, 40, 120), "truck"),
    ("drift island", "DRIFT ISLAND", (40, 200, 170), (10, 90, 110), "wave"),
    ("nightrun", "NIGHT RUN", (120, 60, 200), (20, 10, 60), "moon"),
]
SIBLING = ("limo", "CITY LIMO DRIVER", (230, 200, 60), (120, 70, 10), "car")

# 5 x 7 block letters, one string of five '#' or '.' per row.
FONT = {
    "A": [".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"],
    "B": ["####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."],
    "C": [".###.", "#...#", "#....", "#....", "#....", "#...#", ".###."],
    "D": ["####.", "#...#", "#...#", "#...#", "#...#", "#...#", "####."],
    "E": ["#####", "#....", "#....", "####.", "#....", "#....", "#####"],
    "F": ["#####", "#....", "#....", "####.", "#....", "#....", "#...."],
    "G": [".###.", "#...#", "#....", "#.###", "#...#", "#...#", ".####"],
    "H": ["#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"],
    "I": ["#####", "..#..", "..#..", "..#..", "..#..", "..#..", "#####"],
    "K": ["#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#"],
    "L": ["#....", "#....", "#....", "#....", "#....", "#....", "#####"],
    "M": ["#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"],
    "N": ["#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#", "#...#"],
    "O": [".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."],
    "P": ["####.", "#...#", "#...#", "####.", "#....", "#....", "#...."],
    "R": ["####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"],
    "S": [".####", "#....", "#....", ".###.", "....#", "....#", "####."],
    "T": ["#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."],
    "U": ["#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."],
    "V": ["#...#", "#...#", "#...#", "#...#", "#...#", ".#.#.", "..#.."],
    "Y": ["#...#", "#...#", ".#.#.", "..#..", "..#..", "..#..", "..#.."],
    " ": ["....."] * 7,
}


def mix(a, b, t):
    t = max(0.0, min(1.0, t))
    return tuple(int(a[i] + (b[i] - a[i]) * t) for i in range(3))


def emblem(kind, u, v):
    """True where the emblem covers the point (u, v in 0..1, v down)."""
    if kind == "ramp":
        return 0.15 < u < 0.85 and v > 0.78 - (u - 0.15) * 0.6 and v < 0.8
    if kind == "truck":
        body = 0.15 < u < 0.62 and 0.38 < v < 0.66
        cab = 0.62 <= u < 0.85 and 0.48 < v < 0.66
        wheel = math.hypot(u - 0.3, v - 0.7) < 0.08 or math.hypot(u - 0.72, v - 0.7) < 0.08
        return body or cab or wheel
    if kind == "wave":
        return abs(v - (0.55 + 0.12 * math.sin(u * math.pi * 3))) < 0.07 or math.hypot(u - 0.7, v - 0.28) < 0.1
    if kind == "moon":
        return math.hypot(u - 0.5, v - 0.45) < 0.28 and math.hypot(u - 0.62, v - 0.38) > 0.24
    # car: a low body and two wheels
    body = 0.12 < u < 0.88 and 0.5 < v < 0.66
    roof = 0.32 < u < 0.68 and 0.38 < v <= 0.5
    wheel = math.hypot(u - 0.3, v - 0.68) < 0.08 or math.hypot(u - 0.7, v - 0.68) < 0.08
    return body or roof or wheel


def icon(path, top, bottom, kind, size=128):
    rows = []
    r = 0.18  # corner radius (fraction of the side)
    for y in range(size):
        row = bytearray()
        for x in range(size):
            u, v = (x + 0.5) / size, (y + 0.5) / size
            # rounded square: distance to the inner rectangle
            dx = max(r - u, 0.0, u - (1 - r))
            dy = max(r - v, 0.0, v - (1 - r))
            d = math.hypot(dx, dy)
            alpha = 255 if d <= r - 0.01 else (0 if d >= r else int(255 * (r - d) / 0.01))
            c = mix(top, bottom, v)
            if emblem(kind, u, v):
                c = (250, 250, 245)
            row.extend((*c, alpha))
        rows.append(bytes(row))
    pngfile.write_png(path, size, size, rows, channels=4)


def text_mask(title, w, h, top, scale=None):
    """Pixels covered by the title in block letters, centred horizontally from row `top`."""
    if scale is None:
        scale = max(2, min(10, (w - 80) // max(1, len(title) * 6)))
    width = len(title) * 6 * scale
    left = (w - width) // 2
    covered = set()
    for i, ch in enumerate(title):
        glyph = FONT.get(ch, FONT[" "])
        for gy, line in enumerate(glyph):
            for gx, bit in enumerate(line):
                if bit != "#":
                    continue
                for sy in range(scale):
                    for sx in range(scale):
                        covered.add((left + (i * 6 + gx) * scale + sx, top + gy * scale + sy))
    return covered, top + 7 * scale


def poster(path, title, top, bottom, kind, w=800, h=480):
    letters, _ = text_mask(title, w, h, 40)
    rows = []
    for y in range(h):
        row = bytearray()
        for x in range(w):
            u, v = x / w, y / h
            c = mix(top, bottom, v)
            # the emblem, large, in the lower two thirds
            eu, ev = (u - 0.25) / 0.5, (v - 0.3) / 0.66
            if 0 <= eu <= 1 and 0 <= ev <= 1 and emblem(kind, eu, ev):
                c = mix(c, (255, 255, 255), 0.85)
            if (x, y) in letters:
                c = (255, 255, 255)
            elif (x - 3, y - 3) in letters:
                c = mix(c, (0, 0, 0), 0.6)
            row.extend(c)
        rows.append(bytes(row))
    pngfile.write_png(path, w, h, rows, channels=3)


def main():
    os.makedirs(os.path.join(OUT, "icons"), exist_ok=True)
    os.makedirs(os.path.join(OUT, "promo"), exist_ok=True)
    for name, title, top, bottom, kind in APPS:
        icon(os.path.join(OUT, "icons", name + ".png"), top, bottom, kind)
        poster(os.path.join(OUT, "promo", name + ".png"), title, top, bottom, kind)
    name, title, top, bottom, kind = SIBLING
    icon(os.path.join(OUT, "icons", name + ".png"), top, bottom, kind)
    poster(os.path.join(OUT, "promo", name + ".png"), title, top, bottom, kind)


if __name__ == "__main__":
    main()
