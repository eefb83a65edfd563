#!/usr/bin/env python3
"""Draws the splash pictures (assets/sprites/splash.png and splash_tablet.png) with the standard library only."""
import math
import sys

import pngfile


def png(path, w, h, pixel):
    rows = []
    for y in range(h):
        row = bytearray()
        for x in range(w):
            row.extend(pixel(x / w, y / h, w / h))
        rows.append(bytes(row))
    pngfile.write_png(path, w, h, rows, channels=3)


def mix(a, b, t):
    return tuple(int(a[i] + (b[i] - a[i]) * t) for i in range(3))


def scene(u, v, aspect, sky_top, sky_low):
    # Sky gradient, a sun, a ramp on an elevated road, pillars below.
    c = mix(sky_top, sky_low, v)
    sx, sy = 0.78, 0.3
    d = math.hypot((u - sx) * aspect, v - sy)
    if d < 0.07:
        c = (255, 236, 170)
    elif d < 0.18:
        c = mix((255, 220, 150), c, (d - 0.07) / 0.11)
    road = 0.72 - 0.25 * max(0.0, min(1.0, (u - 0.35) / 0.3)) if u < 0.65 else 0.47 + (u - 0.65) * 0.05
    if road - 0.035 < v < road:
        c = (60, 62, 70) if abs((u * 24) % 1 - 0.5) > 0.1 or abs(v - road + 0.017) > 0.003 else (240, 240, 240)
    elif road <= v < road + 0.012:
        c = (200, 40, 40) if int(u * 40) % 2 else (240, 240, 240)
    elif v > road + 0.012 and abs((u * 6) % 1 - 0.5) < 0.03:
        c = mix((90, 90, 100), c, 0.3)
    return c


def main(out_dir):
    png(out_dir + "/splash.png", 640, 360, lambda u, v, a: scene(u, v, a, (40, 90, 200), (250, 170, 90)))
    png(out_dir + "/splash_tablet.png", 640, 480, lambda u, v, a: scene(u, v, a, (30, 60, 160), (250, 150, 80)))


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "assets/sprites")
