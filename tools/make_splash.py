#!/usr/bin/env python3
"""Draws the splash pictures with the standard library only, at the size they are shown:
assets/sprites/splash.png (1920x1080, phones and 16:9 windows) and splash_tablet.png (2048x1536, 4:3),
and splash_backdrop.png (320x180), the same picture small: the splash screen stretches it, dimmed and
soft, behind the picture shown, where that one leaves the screen's sides free.

The picture: an evening sky with the sun low, hills in layers fading into the haze, an elevated
road with red and white kerbs climbing to a ramp on pillars, and a car leaping off it. Shapes are
described in picture units (u right, v down, 0..1 of the height) so both pictures show the same
scene, the tablet's a little taller. Edges are smoothed by 2 x 2 supersampling on the car only.
"""
import math
import sys

import pngfile


def mix(a, b, t):
    t = max(0.0, min(1.0, t))
    return (a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t, a[2] + (b[2] - a[2]) * t)


SKY_TOP = (28, 52, 128)
SKY_MID = (120, 110, 190)
SKY_LOW = (255, 170, 100)
SUN = (255, 240, 190)
ROAD = (58, 60, 70)
KERB_A = (210, 40, 36)
KERB_B = (240, 240, 240)
PILLAR = (70, 62, 88)
CAR = (226, 48, 30)


def hills(x, layer):
    """Height (v) of the hill line of `layer` (0 far .. 2 near) at x (picture units from the centre)."""
    k = layer + 1
    return (0.62 + 0.07 * layer
            - 0.05 * math.sin(x * (2.1 + k) + layer * 1.7) - 0.03 * math.sin(x * (5.3 + 2 * k) + layer * 0.4)
            - 0.015 * math.sin(x * 13.0 + layer))


def road_top(x):
    """The deck's top edge (v) at x: flat on the left, climbing to the ramp's lip at x = 0.28."""
    if x < -0.2:
        return 0.8
    if x < 0.28:
        t = (x + 0.2) / 0.48
        return 0.8 - 0.17 * t * t
    return None  # past the lip: the gap


def car_shape(x, v):
    """Inside the car (leaping, tilted nose up) at picture point x, v?"""
    cx, cy, ang = 0.47, 0.44, math.radians(-12)
    dx, dy = x - cx, v - cy
    rx = dx * math.cos(ang) - dy * math.sin(ang)
    ry = dx * math.sin(ang) + dy * math.cos(ang)
    body = abs(rx) < 0.12 and -0.012 < ry < 0.035
    cabin = -0.06 < rx < 0.05 and -0.05 < ry <= -0.012 and (ry > -0.05 + (abs(rx + 0.005) - 0.03) * 0.9)
    wheel = any(math.hypot(rx - wx, ry - 0.035) < 0.028 for wx in (-0.075, 0.08))
    glass = -0.045 < rx < 0.035 and -0.042 < ry < -0.016 and ry > -0.042 + (abs(rx + 0.005) - 0.02) * 0.9
    if wheel:
        return (20, 20, 24)
    if glass:
        return (120, 170, 210)
    if body or cabin:
        shade = 1.0 - max(0.0, ry + 0.012) * 6
        return tuple(c * shade for c in CAR)
    return None


def pixel(x, v, aspect):
    # sky
    if v < 0.45:
        c = mix(SKY_TOP, SKY_MID, v / 0.45)
    else:
        c = mix(SKY_MID, SKY_LOW, (v - 0.45) / 0.25)
    sx, sy = 0.55 * aspect / 1.7778 * 0 + 0.32, 0.56
    d = math.hypot(x - sx, v - sy)
    if d < 0.055:
        c = SUN
    else:
        c = mix(c, SUN, 0.55 * math.exp(-(d - 0.055) * 9))
    # hills, far to near, each hazier than the next
    for layer in range(3):
        if v > hills(x, layer):
            base = mix((150, 90, 120), (60, 46, 70), layer / 2)
            c = mix(base, SKY_LOW, 0.55 - 0.22 * layer)
    # the road: deck, kerb, side, pillars
    top = road_top(x)
    if top is not None:
        if top <= v < top + 0.022:
            c = ROAD if abs((x * 9) % 1 - 0.5) > 0.18 or abs(v - top - 0.011) > 0.002 else (235, 235, 235)
        elif top + 0.022 <= v < top + 0.034:
            c = KERB_A if int((x + 1) * 30) % 2 else KERB_B
        elif top + 0.034 <= v < top + 0.06:
            c = (84, 80, 96)
        elif v >= top + 0.06 and abs(((x + 1) * 5) % 1 - 0.5) < 0.035:
            c = PILLAR
    # the landing deck far right
    if x > 0.75 and 0.66 <= v < 0.69:
        c = ROAD
    elif x > 0.75 and 0.69 <= v < 0.7:
        c = KERB_B
    return c


def soften(rows, w, h, passes=2):
    """Box-blurs RGB rows (3 x 3, `passes` times): the backdrop is stretched, so it should look soft."""
    px = [list(r) for r in rows]
    for _ in range(passes):
        out = []
        for y in range(h):
            row = bytearray()
            for x in range(w):
                for ch in range(3):
                    acc = n = 0
                    for yy in (y - 1, y, y + 1):
                        if 0 <= yy < h:
                            for xx in (x - 1, x, x + 1):
                                if 0 <= xx < w:
                                    acc += px[yy][xx * 3 + ch]
                                    n += 1
                    row.append(acc // n)
            out.append(row)
        px = out
    return [bytes(r) for r in px]


def draw(path, w, h, soft=False):
    aspect = w / h
    rows = []
    for py in range(h):
        row = bytearray()
        v = (py + 0.5) / h
        for px in range(w):
            x = ((px + 0.5) - w / 2) / h  # picture units from the centre, the height is 1
            c = pixel(x, v, aspect)
            # the car, 2 x 2 supersampled
            if 0.3 < x < 0.64 and 0.35 < v < 0.53:
                acc = [0.0, 0.0, 0.0]
                for sx in (0.25, 0.75):
                    for sy in (0.25, 0.75):
                        cx = ((px + sx) - w / 2) / h
                        cy = (py + sy) / h
                        k = car_shape(cx, cy) or c
                        for i in range(3):
                            acc[i] += k[i] / 4
                c = acc
            row += bytes(int(max(0, min(255, ch))) for ch in c)
        rows.append(bytes(row))
    if soft:
        rows = soften(rows, w, h)
    pngfile.write_png(path, w, h, rows, channels=3)


def main(out_dir):
    draw(out_dir + "/splash.png", 1920, 1080)
    draw(out_dir + "/splash_tablet.png", 2048, 1536)
    draw(out_dir + "/splash_backdrop.png", 320, 180, soft=True)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "assets/sprites")
