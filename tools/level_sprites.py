#!/usr/bin/env python3
"""Draws the level HUD sprites (assets/sprites/level/*.png) with the standard library only.

Shapes are white or lightly shaded on a transparent background, so an Image's colour tints them.
Each pixel is supersampled 3x3 for smooth edges. Called by make_levels.py; safe to run on its own.
"""
import math
import os

import pngfile

SS = 3  # supersamples per axis


def write_png(path, w, h, rgba_rows):
    pngfile.write_png(path, w, h, rgba_rows, channels=4)


def render(path, w, h, shade):
    """shade(x, y) -> (r, g, b, a) or None, x and y in -1..1 (y up), aspect kept on the longer side."""
    s = max(w, h)
    rows = []
    for py in range(h):
        row = bytearray()
        for px in range(w):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(SS):
                for sx in range(SS):
                    x = ((px + (sx + 0.5) / SS) * 2 - w) / s
                    y = (h - (py + (sy + 0.5) / SS) * 2) / s
                    c = shade(x, y)
                    if c:
                        a = c[3]
                        acc[0] += c[0] * a
                        acc[1] += c[1] * a
                        acc[2] += c[2] * a
                        acc[3] += a
            n = SS * SS
            a = acc[3] / n
            if a > 0:
                row.extend([int(min(1, acc[0] / acc[3]) * 255), int(min(1, acc[1] / acc[3]) * 255),
                            int(min(1, acc[2] / acc[3]) * 255), int(min(1, a) * 255)])
            else:
                row.extend([0, 0, 0, 0])
        rows.append(row)
    write_png(path, w, h, rows)


def in_triangle(x, y, a, b, c):
    def side(p, q):
        return (q[0] - p[0]) * (y - p[1]) - (q[1] - p[1]) * (x - p[0])

    d1, d2, d3 = side(a, b), side(b, c), side(c, a)
    neg = d1 < 0 or d2 < 0 or d3 < 0
    pos = d1 > 0 or d2 > 0 or d3 > 0
    return not (neg and pos)


def seg_dist(x, y, a, b):
    ax, ay = a
    bx, by = b
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(x - ax - t * dx, y - ay - t * dy)


WHITE = (1, 1, 1, 1)


def wheel(x, y):
    r = math.hypot(x, y)
    if 0.80 <= r <= 0.97:
        grip = 0.85 + 0.15 * math.cos(math.atan2(y, x) * 24)
        return (grip, grip, grip, 1)
    if r <= 0.22:
        return (0.75, 0.75, 0.78, 1)
    # three spokes: left, right, down
    for a in ((-0.85, 0.05), (0.85, 0.05), (0.0, -0.85)):
        if seg_dist(x, y, (0, 0), a) < 0.09:
            return (0.9, 0.9, 0.92, 1)
    if r < 0.97 and y > 0.62 and abs(x) < 0.06:
        return (1, 0.3, 0.2, 1)  # top marker
    return None


def circle(x, y):
    r = math.hypot(x, y)
    if r <= 0.96:
        edge = 1.0 if r < 0.86 else 0.8
        return (edge, edge, edge, 1)
    return None


def arrow(direction):
    def f(x, y):
        if math.hypot(x, y) > 0.96:
            return None
        tip = (0.55 * direction, 0)
        if in_triangle(x, y, tip, (-0.35 * direction, 0.55), (-0.35 * direction, -0.55)):
            return WHITE
        return (0.2, 0.22, 0.26, 0.75)

    return f


def pedal(x, y):
    # a rounded plate in a 2:3 picture (x -0.67..0.67, y -1..1)
    if abs(x) > 0.64 or abs(y) > 0.97:
        return None
    cx, cy = max(abs(x) - 0.44, 0), max(abs(y) - 0.77, 0)
    if math.hypot(cx, cy) > 0.2:
        return None
    groove = (y * 6.0) % 1.0 < 0.22 and abs(x) < 0.48 and abs(y) < 0.8
    v = 0.62 if groove else 0.95
    return (v, v, v, 1)


def chevron(up):
    def f(x, y):
        r = math.hypot(x, y)
        if r > 0.96:
            return None
        s = 1 if up else -1
        if seg_dist(x, y * s, (-0.42, -0.18), (0, 0.26)) < 0.11 or seg_dist(x, y * s, (0.42, -0.18), (0, 0.26)) < 0.11:
            return WHITE
        return (0.86, 0.86, 0.86, 0.0) if r < 0.86 else (1, 1, 1, 0.9)

    return f


def spinner(x, y):
    r = math.hypot(x, y)
    if not 0.62 <= r <= 0.95:
        return None
    a = (math.atan2(y, x) + math.pi) / (2 * math.pi)  # 0..1 round
    if a > 0.8:
        return None
    return (1, 1, 1, 0.25 + 0.75 * a / 0.8)


def star(x, y):
    pts = []
    for i in range(10):
        ang = math.pi / 2 + i * math.pi / 5
        rad = 0.95 if i % 2 == 0 else 0.42
        pts.append((rad * math.cos(ang), rad * math.sin(ang) - 0.05))
    for i in range(10):
        if in_triangle(x, y, (0, -0.05), pts[i], pts[(i + 1) % 10]):
            return WHITE
    return None


def heart(x, y):
    y = y + 0.15
    a = x * x + y * y - 0.55
    if a * a * a - x * x * y * y * y <= 0:
        return WHITE
    return None


def bolt(x, y):
    if in_triangle(x, y, (0.25, 0.95), (-0.45, -0.05), (0.1, 0.05)) or in_triangle(
            x, y, (-0.25, -0.95), (0.45, 0.05), (-0.1, -0.05)) or in_triangle(
            x, y, (-0.45, -0.05), (0.45, 0.05), (0.1, 0.05)) or in_triangle(x, y, (-0.45, -0.05), (0.45, 0.05), (-0.1, -0.05)):
        return WHITE
    return None


def pause_icon(x, y):
    if abs(y) < 0.5 and (0.12 < abs(x) < 0.38):
        return WHITE
    return None


def main(root):
    out = os.path.join(root, "assets", "sprites", "level")
    os.makedirs(out, exist_ok=True)
    jobs = [
        ("wheel.png", 256, 256, wheel),
        ("circle.png", 128, 128, circle),
        ("arrow_left.png", 128, 128, arrow(-1)),
        ("arrow_right.png", 128, 128, arrow(1)),
        ("pedal.png", 128, 192, pedal),
        ("gear_drive.png", 128, 128, chevron(True)),
        ("gear_reverse.png", 128, 128, chevron(False)),
        ("spinner.png", 128, 128, spinner),
        ("star.png", 128, 128, star),
        ("heart.png", 64, 64, heart),
        ("bolt.png", 64, 64, bolt),
        ("pause.png", 64, 64, pause_icon),
    ]
    for name, w, h, fn in jobs:
        render(os.path.join(out, name), w, h, fn)


if __name__ == "__main__":
    main(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
