#!/usr/bin/env python3
"""Draws the garage menu sprites (assets/sprites/garage/*.png) with the standard library only.

Icons are white on a transparent background (an Image's colour tints them); the button and panel
shapes are white rounded rectangles with a soft top light, drawn at the aspect they are shown at.
Called by make_garage.py; safe to run on its own.
"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from level_sprites import bolt, in_triangle, render, seg_dist, star  # noqa: E402

W = (1, 1, 1, 1)


def rounded_box(x, y, hw, hh, r):
    """Signed distance to a rounded box centred at 0 (negative inside)."""
    qx, qy = abs(x) - hw + r, abs(y) - hh + r
    return math.hypot(max(qx, 0), max(qy, 0)) + min(max(qx, qy), 0) - r


def shape(aspect, radius, rim=0.0):
    """A rounded rectangle filling the picture (x in -1..1 along the long side); a lighter top half
    and, with `rim`, a darker edge band of that width."""
    hw, hh = (1.0, 1.0 / aspect) if aspect >= 1 else (aspect, 1.0)

    def f(x, y):
        d = rounded_box(x, y, hw - 0.01, hh - 0.01, radius)
        if d > 0:
            return None
        t = (y / hh + 1) / 2  # 0 bottom, 1 top
        shade = 0.86 + 0.14 * t
        if rim and d > -rim:
            shade *= 0.78
        return (shade, shade, shade, 1)
    return f


def coin(x, y):
    r = math.hypot(x, y)
    if r > 0.95:
        return None
    if r > 0.78:
        return (0.85, 0.85, 0.85, 1)
    # an embossed star in the middle
    a = math.atan2(y, x) + math.pi / 2
    k = math.cos(2.5 * a)
    if r < 0.28 + 0.2 * k * k:
        return (0.82, 0.82, 0.82, 1)
    return W


def lock(x, y):
    if -0.62 <= x <= 0.62 and -0.85 <= y <= 0.12:
        if math.hypot(x, y + 0.3) < 0.12 or (abs(x) < 0.05 and -0.62 < y < -0.3):
            return None  # key hole
        return W
    r = math.hypot(x, y - 0.12)
    if 0.30 <= r <= 0.46 and y >= 0.12:
        return W
    return None


def play(x, y):
    return W if in_triangle(x, y, (-0.55, -0.75), (-0.55, 0.75), (0.8, 0)) else None


def gear(x, y):
    r = math.hypot(x, y)
    a = math.atan2(y, x)
    tooth = 0.72 + (0.18 if math.cos(8 * a) > 0.2 else 0)
    if r < 0.28:
        return None
    return W if r < tooth else None


def speaker(on):
    def f(x, y):
        if -0.75 <= x <= -0.4 and -0.25 <= y <= 0.25:
            return W
        if in_triangle(x, y, (-0.45, -0.25), (-0.45, 0.25), (0.05, 0.7)) or \
                in_triangle(x, y, (-0.45, -0.25), (0.05, -0.7), (0.05, 0.7)):
            return W
        r = math.hypot(x - 0.05, y)
        if on:
            if x > 0.12 and abs(math.atan2(y, x - 0.05)) < 0.8 and (0.35 < r < 0.47 or 0.62 < r < 0.74):
                return W
        else:
            if seg_dist(x, y, (0.25, -0.3), (0.8, 0.3)) < 0.08 or seg_dist(x, y, (0.25, 0.3), (0.8, -0.3)) < 0.08:
                return W
        return None
    return f


def note(on):
    def f(x, y):
        if math.hypot((x + 0.35) / 1.2, y + 0.55) < 0.22 or math.hypot((x - 0.45) / 1.2, y + 0.4) < 0.22:
            return W
        if -0.17 <= x <= -0.07 and -0.55 <= y <= 0.75:
            return W
        if 0.63 <= x <= 0.73 and -0.4 <= y <= 0.9:
            return W
        if -0.17 <= x <= 0.73 and 0.6 + 0.15 * (x + 0.17) / 0.9 <= y <= 0.8 + 0.15 * (x + 0.17) / 0.9:
            return W
        if not on and seg_dist(x, y, (-0.8, -0.85), (0.85, 0.9)) < 0.09:
            return W
        return None
    return f


def share(x, y):
    pts = [(0.55, 0.6), (-0.55, 0.0), (0.55, -0.6)]
    for p in pts:
        if math.hypot(x - p[0], y - p[1]) < 0.24:
            return W
    if seg_dist(x, y, pts[0], pts[1]) < 0.07 or seg_dist(x, y, pts[1], pts[2]) < 0.07:
        return W
    return None


def apps(x, y):
    for cx in (-0.48, 0.48):
        for cy in (-0.48, 0.48):
            if rounded_box(x - cx, y - cy, 0.36, 0.36, 0.12) < 0:
                return W
    return None


def power(x, y):
    r = math.hypot(x, y)
    a = math.degrees(math.atan2(x, y))
    if 0.55 < r < 0.72 and abs(a) > 35:
        return W
    if abs(x) < 0.08 and -0.05 < y < 0.85:
        return W
    return None


def video(x, y):
    if rounded_box(x + 0.15, y, 0.62, 0.48, 0.12) < 0:
        if in_triangle(x, y, (-0.35, -0.22), (-0.35, 0.22), (0.02, 0)):
            return None
        return W
    if in_triangle(x, y, (0.5, 0), (0.9, 0.4), (0.9, -0.4)):
        return W
    return None


def wrench(x, y):
    # handle along the diagonal, an open ring at the top right
    if seg_dist(x, y, (-0.62, -0.62), (0.25, 0.25)) < 0.14:
        return W
    r = math.hypot(x - 0.42, y - 0.42)
    if r < 0.4 and not (seg_dist(x, y, (0.42, 0.42), (0.9, 0.9)) < 0.14):
        return W if r > 0.16 else None
    return None


def brush(x, y):
    if seg_dist(x, y, (0.7, 0.7), (0.05, 0.05)) < 0.1:
        return W
    d = seg_dist(x, y, (0.0, 0.0), (-0.45, -0.45))
    return W if d < 0.2 else None


def back(x, y):
    if in_triangle(x, y, (-0.8, 0), (-0.2, 0.55), (-0.2, -0.55)):
        return W
    if -0.25 <= x <= 0.75 and abs(y) < 0.16:
        return W
    return None


def check(x, y):
    if seg_dist(x, y, (-0.6, 0.0), (-0.15, -0.45)) < 0.13 or seg_dist(x, y, (-0.15, -0.45), (0.7, 0.5)) < 0.13:
        return W
    return None


def cross(x, y):
    if seg_dist(x, y, (-0.55, -0.55), (0.55, 0.55)) < 0.13 or seg_dist(x, y, (-0.55, 0.55), (0.55, -0.55)) < 0.13:
        return W
    return None


def chevron(direction):
    def f(x, y):
        s = 1 if direction == "right" else -1
        if seg_dist(s * x, y, (-0.3, 0.65), (0.35, 0)) < 0.16 or seg_dist(s * x, y, (0.35, 0), (-0.3, -0.65)) < 0.16:
            return W
        return None
    return f


def car(x, y):
    """A side view of a sports car."""
    body = rounded_box(x, y + 0.12, 0.92, 0.2, 0.12) < 0
    roof = in_triangle(x, y, (-0.5, 0.05), (0.45, 0.05), (0.2, 0.45)) or \
        in_triangle(x, y, (-0.5, 0.05), (0.2, 0.45), (-0.25, 0.45))
    for wx in (-0.52, 0.55):
        r = math.hypot(x - wx, y + 0.35)
        if r < 0.24:
            return (0.35, 0.35, 0.38, 1) if r > 0.1 else W
    return W if body or roof else None


def cart(x, y):
    if in_triangle(x, y, (-0.6, 0.45), (0.8, 0.45), (0.55, -0.2)) or \
            in_triangle(x, y, (-0.6, 0.45), (0.55, -0.2), (-0.4, -0.2)):
        return W
    if seg_dist(x, y, (-0.9, 0.65), (-0.6, 0.45)) < 0.07:
        return W
    for wx in (-0.35, 0.45):
        if math.hypot(x - wx, y + 0.5) < 0.15:
            return W
    return None


def trophy(x, y):
    if in_triangle(x, y, (-0.55, 0.75), (0.55, 0.75), (0, -0.1)) or rounded_box(x, y - 0.45, 0.55, 0.3, 0.2) < 0:
        return W
    if abs(x) < 0.1 and -0.6 < y < 0:
        return W
    if rounded_box(x, y + 0.75, 0.4, 0.1, 0.05) < 0:
        return W
    r = math.hypot(abs(x) - 0.55, y - 0.4)
    if 0.18 < r < 0.28 and abs(x) > 0.55:
        return W
    return None


def infinity(x, y):
    """Two loops that cross in the middle."""
    for cx in (-0.4, 0.4):
        r = math.hypot((x - cx) / 1.15, y)
        if 0.26 < r < 0.42:
            return W
    if abs(x) < 0.2 and abs(abs(y) - abs(x) * 1.1) < 0.09:
        return W
    return None


def flame(x, y):
    r = math.hypot(x, (y + 0.3) * 1.1)
    if r < 0.55:
        return W
    if in_triangle(x, y, (-0.5, -0.1), (0.5, -0.1), (0.1, 0.95)):
        return W
    return None


def wallet(x, y):
    """A wallet: the body with a flap across its top and the clasp's tab on the right."""
    body = rounded_box(x, y + 0.08, 0.82, 0.58, 0.18)
    if body > 0:
        return None
    tab = rounded_box(x - 0.56, y + 0.02, 0.3, 0.2, 0.1)
    if tab < 0:
        return None if math.hypot(x - 0.5, y - 0.02) < 0.07 else (0.8, 0.8, 0.8, 1)
    if body > -0.07 or abs(y - 0.36) < 0.045:
        return (0.82, 0.82, 0.82, 1)  # the rim and the flap's edge
    return W


GREY = (0.55, 0.55, 0.58, 1)  # the part around the one for sale, darker than the part itself


def spokes(x, y, n, half_width, twist=0.0):
    """Inside one of `n` straight spokes from the hub (turned by `twist` radians per unit of radius)."""
    r = math.hypot(x, y)
    a = math.atan2(y, x) - twist * r
    k = round(a * n / (2 * math.pi))
    return r * abs(math.sin(a - k * 2 * math.pi / n)) < half_width and math.cos(a - k * 2 * math.pi / n) > 0


def rim_icon(style):
    """A wheel face on: the tyre (grey), the rim's lip and its hub, and the style's centre."""
    def f(x, y):
        r = math.hypot(x, y)
        if r > 0.98:
            return None
        if r > 0.8:
            return GREY
        if r > 0.68 or 0.07 < r < 0.18:
            return W
        if r <= 0.07:
            return None
        if style == 0:  # star: five broad spokes
            on = spokes(x, y, 5, 0.1)
        elif style == 1:  # ten thin spokes
            on = spokes(x, y, 10, 0.045)
        elif style == 2:  # dish: solid, five round holes
            on = all(math.hypot(x - 0.43 * math.cos(k * 1.2566), y - 0.43 * math.sin(k * 1.2566)) > 0.12
                     for k in range(5))
        elif style == 3:  # split: five pairs
            on = any(spokes(x * math.cos(d) - y * math.sin(d), x * math.sin(d) + y * math.cos(d), 5, 0.04)
                     for d in (-0.14, 0.14))
        elif style == 4:  # turbine: curved blades
            on = spokes(x, y, 12, 0.05, twist=1.6)
        else:  # mesh: a fine lattice
            u, v = (x + y) / 0.19, (x - y) / 0.19
            on = abs(u - round(u)) < 0.16 or abs(v - round(v)) < 0.16
        return W if on else None
    return f


def spoiler_icon(style):
    """The back of a car from the side (grey) with the spoiler for sale (white)."""
    def f(x, y):
        part = False
        if style == 0:  # lip: a small wedge on the boot's edge
            part = in_triangle(x, y, (0.35, -0.05), (0.85, -0.05), (0.85, 0.08))
        elif style == 1:  # GT wing on two short posts
            part = rounded_box(x - 0.55, y - 0.22, 0.32, 0.05, 0.04) < 0 or (abs(x - 0.55) < 0.03 and -0.05 < y < 0.2)
        elif style == 2:  # race wing: tall posts, a broad plane, end plates
            part = rounded_box(x - 0.55, y - 0.4, 0.38, 0.06, 0.04) < 0 or \
                (abs(x - 0.55) < 0.03 and -0.05 < y < 0.36) or (abs(x - 0.94) < 0.03 and 0.28 < y < 0.52)
        else:  # roof: a blade over the rear window
            part = rounded_box(x + 0.05, y - 0.47, 0.3, 0.04, 0.03) < 0
        if part:
            return W
        body = rounded_box(x, y + 0.3, 0.95, 0.25, 0.12) < 0
        cabin = in_triangle(x, y, (-0.75, -0.05), (0.3, -0.05), (0.2, 0.42)) or \
            in_triangle(x, y, (-0.75, -0.05), (0.2, 0.42), (-0.45, 0.42))
        if body or cabin:
            return GREY
        return None
    return f


def mirror_icon(style):
    """A door mirror head on its arm (white) on a strip of door (grey)."""
    def f(x, y):
        if style == 0:  # classic: a rounded box
            head = rounded_box(x - 0.1, y - 0.15, 0.55, 0.34, 0.14) < 0
        elif style == 1:  # aero: a long drop
            head = ((x - 0.1) / 0.62) ** 2 + ((y - 0.15) / 0.26) ** 2 < 1 and not (x > 0.45 and y < 0.05)
        else:  # carbon: angular, with a weave
            head = in_triangle(x, y, (-0.5, -0.2), (0.7, -0.1), (0.6, 0.5)) or \
                in_triangle(x, y, (-0.5, -0.2), (0.6, 0.5), (-0.45, 0.45))
            if head and (math.floor((x + y) * 6) + math.floor((x - y) * 6)) % 2 == 0:
                return (0.8, 0.8, 0.8, 1)
        if head:
            return W
        if abs(y + 0.35) < 0.08 and -0.55 < x < -0.1:
            return W  # the arm
        if -0.95 < x < -0.5 and -0.9 < y < 0.7:
            return GREY  # the door
        return None
    return f


def control_picture(kind):
    """The five control layouts as small screen diagrams (wheel or arrows left/right, tilt)."""
    def f(x, y):
        if rounded_box(x, y, 0.98, 0.58, 0.08) > 0:
            return None
        if rounded_box(x, y, 0.9, 0.5, 0.05) > 0:
            return (0.9, 0.9, 0.9, 1)
        inside = None
        side = -1 if kind in (0, 2) else 1
        if kind in (0, 1):
            r = math.hypot(x - side * 0.55, y + 0.12)
            if 0.2 < r < 0.3 or (r < 0.3 and (abs(y + 0.12) < 0.04 or (abs(x - side * 0.55) < 0.04 and y < -0.12))):
                inside = W
        elif kind in (2, 3):
            for dx, d in ((-0.2, -1), (0.12, 1)):
                cx = side * 0.55 + dx
                if in_triangle(x, y, (cx + d * 0.12, -0.12), (cx - d * 0.06, 0.02), (cx - d * 0.06, -0.26)):
                    inside = W
        else:
            if abs(x * 0.94 + y * 0.34) < 0.05 and abs(x) < 0.5 or rounded_box(x - 0.0, y + 0.3, 0.12, 0.06, 0.02) < 0:
                inside = W
        # pedals on the other side
        pedal = -side * 0.62 if kind != 4 else 0.62
        if kind != 4 and rounded_box(x - pedal, y + 0.18, 0.1, 0.16, 0.04) < 0:
            inside = W
        if inside:
            return inside
        return (0.14, 0.16, 0.2, 1)
    return f


def level_tile(locked):
    base = shape(1.0, 0.3)

    def f(x, y):
        c = base(x, y)
        if c is None:
            return None
        if locked:
            # a padlock low on the tile, cut out of a darker face
            lx, ly = x / 0.28, (y + 0.5) / 0.28
            if lock(lx, ly):
                return (0.95, 0.95, 0.95, 1)
            return (c[0] * 0.42, c[1] * 0.42, c[2] * 0.46, 1)
        if in_triangle(x, y, (-0.13, -0.38), (-0.13, -0.72), (0.17, -0.55)):
            return (0.25, 0.25, 0.25, 1)  # a small play mark under the number
        return c
    return f


ICONS = {
    "coin.png": coin, "lock.png": lock, "play.png": play, "gear.png": gear,
    "sound_on.png": speaker(True), "sound_off.png": speaker(False),
    "music_on.png": note(True), "music_off.png": note(False),
    "share.png": share, "apps.png": apps, "power.png": power, "video.png": video,
    "wrench.png": wrench, "brush.png": brush, "back.png": back, "check.png": check,
    "cross.png": cross, "chevron_left.png": chevron("left"), "chevron_right.png": chevron("right"),
    "car.png": car, "cart.png": cart, "trophy.png": trophy, "infinity.png": infinity,
    "star.png": star, "bolt.png": bolt, "flame.png": flame, "wallet.png": wallet,
}
SHAPES = {  # name: (width, height, radius in the long side's -1..1 units, rim)
    "pill.png": (240, 80, 0.3, 0.0),
    "button.png": (240, 120, 0.16, 0.0),
    "square.png": (120, 120, 0.3, 0.0),
    "panel.png": (400, 260, 0.07, 0.0),
    "card.png": (200, 240, 0.16, 0.0),
}


def main(root):
    out = os.path.join(root, "assets", "sprites", "garage")
    os.makedirs(out, exist_ok=True)
    for name, fn in ICONS.items():
        render(os.path.join(out, name), 96, 96, fn)
    for k in range(5):
        render(os.path.join(out, "control%d.png" % k), 160, 96, control_picture(k))
    for k in range(6):
        render(os.path.join(out, "rim%d.png" % k), 96, 96, rim_icon(k))
    for k in range(4):
        render(os.path.join(out, "spoiler%d.png" % k), 128, 96, spoiler_icon(k))
    for k in range(3):
        render(os.path.join(out, "mirror%d.png" % k), 96, 96, mirror_icon(k))
    render(os.path.join(out, "level_open.png"), 150, 150, level_tile(False))
    render(os.path.join(out, "level_locked.png"), 150, 150, level_tile(True))
    for name, (w, h, r, rim) in SHAPES.items():
        render(os.path.join(out, name), w, h, shape(w / h, r, rim))


if __name__ == "__main__":
    main(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
