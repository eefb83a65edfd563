#!/usr/bin/env python3
"""Builds the garage's cars: one glTF model and one car template each.

    python3 tools/make_cars.py            writes assets/models/Car<n>.glb, assets/prefabs/Car<n>.json,
                                          assets/materials/Neon.json, assets/sprites/neon_glow.png

Each model is low-poly but shaped: a lofted body (bonnet, cabin with glass, boot) with wheel arches,
rounded bumpers, grille, head and tail lights, number plates, exhausts; four wheels (tyre, brake disc
and six rim styles each); three mirror and four spoiler styles; a neon glow under the body. One node
per part that the game switches, the paint its own material ("Paint"). The templates carry the
driving, set-up, sound and effect components; the collision shape stays one box.
"""
import json
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from gltf_writer import Gltf, Mesh, add, cross, lathe, lerp, mul, norm, rounded_box, smoothstep, sub  # noqa: E402
import pngfile  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# ---- the roster -----------------------------------------------------------------------------------
# Body measures in metres, in a frame with the ground at y = 0 and the car's middle at z = 0.
# Zones along z (tail < rear window < roof < windscreen < nose):
#   rw0 boot deck ends / rear window starts, rw1 roof starts, ws1 roof ends, ws0 windscreen meets bonnet.
CARS = [
    dict(name="Verna", kind="saloon", length=4.35, width=1.76, wheelbase=2.60, track=1.52, r=0.33, tyre=0.22,
         clear=0.17, nose_y=0.66, belt=0.88, boot_y=0.95, tail_y=0.86, roof=1.42, crown=0.05, tumble=0.80,
         rw0=-1.40, rw1=-0.72, ws1=0.18, ws0=0.95, b_pillar=-0.25, paint=(0.78, 0.08, 0.07),
         mass=1200, engine=(1500, 2050), speed=(130, 169), brake=3000, grip=1.5, com=(0, -0.25, 0.1),
         price_note="starter"),
    dict(name="Lancer", kind="hatch", length=4.15, width=1.79, wheelbase=2.58, track=1.55, r=0.34, tyre=0.24,
         clear=0.14, nose_y=0.66, belt=0.90, boot_y=1.02, tail_y=0.98, roof=1.46, crown=0.05, tumble=0.80,
         rw0=-1.93, rw1=-1.50, ws1=0.05, ws0=0.92, b_pillar=-0.42, paint=(0.06, 0.25, 0.72),
         mass=1150, engine=(1700, 2350), speed=(134, 174), brake=3100, grip=1.7, com=(0, -0.28, 0.05),
         price_note="hot hatch"),
    dict(name="Ferrari", kind="super", length=4.55, width=1.96, wheelbase=2.65, track=1.64, r=0.35, tyre=0.28,
         clear=0.11, nose_y=0.50, belt=0.80, boot_y=0.92, tail_y=0.90, roof=1.16, crown=0.04, tumble=0.72,
         rw0=-1.55, rw1=-0.55, ws1=-0.05, ws0=0.85, b_pillar=None, paint=(0.86, 0.04, 0.03),
         mass=1350, engine=(2150, 3000), speed=(145, 189), brake=3400, grip=1.8, com=(0, -0.32, 0.0),
         price_note="supercar"),
    dict(name="mercedes", kind="suv", length=4.70, width=1.96, wheelbase=2.86, track=1.64, r=0.38, tyre=0.27,
         clear=0.24, nose_y=0.92, belt=1.12, boot_y=1.16, tail_y=1.10, roof=1.80, crown=0.04, tumble=0.86,
         rw0=-2.20, rw1=-2.02, ws1=0.32, ws0=1.10, b_pillar=-0.62, paint=(0.62, 0.63, 0.66),
         mass=1850, engine=(2600, 3500), speed=(138, 179), brake=3700, grip=1.6, com=(0, -0.35, 0.05),
         price_note="four by four"),
]
# Paint: entry 0 is each car's factory colour, the rest the garage's palette (the same for every car,
# so a swatch in the shop is the colour the car gets).
PALETTE = [(0.92, 0.92, 0.93), (0.06, 0.06, 0.07), (0.80, 0.06, 0.05), (0.08, 0.28, 0.75), (0.98, 0.78, 0.05),
           (0.10, 0.55, 0.25), (0.95, 0.40, 0.05)]
NEON_COLORS = [(0.15, 0.75, 1.0), (1.0, 0.1, 0.1), (0.1, 1.0, 0.3), (1.0, 0.2, 0.9), (1.0, 0.85, 0.1),
               (1.0, 1.0, 1.0), (0.55, 0.2, 1.0), (1.0, 0.45, 0.05)]
RIM_STYLES = 6
MIRROR_STYLES = 3
SPOILER_STYLES = 4

# Wheel colliders: the suspension and where the body rides on them (root frame).
WHEEL_Y = -0.10
SUSPENSION = 0.25
SIDE_GRIP_PEAK = 0.2  # rad of sideways slip where the tyre grips most; beyond it the tyre slides
# Rounding steps of the small parts' edges (lamps, plates, trim, mirrors, spoilers): one step is a
# bevel whose smoothed normals read as round from the chase camera, at a third of the triangles of two.
TRIM_SEGS = 1


def materials(g, car):
    g.material("Paint", car["paint"], metallic=0.6, roughness=0.3)
    g.material("Glass", (0.06, 0.08, 0.11), metallic=0.0, roughness=0.05)
    g.material("Trim", (0.05, 0.05, 0.055), roughness=0.7)
    g.material("Underbody", (0.025, 0.025, 0.03), roughness=0.9)
    g.material("Chrome", (0.80, 0.82, 0.85), metallic=1.0, roughness=0.15)
    g.material("HeadLight", (1.0, 0.98, 0.9), emission=(0.95, 0.93, 0.85))
    g.material("TailLight", (0.55, 0.02, 0.02), emission=(0.35, 0.0, 0.0))
    g.material("Indicator", (1.0, 0.55, 0.05), emission=(0.45, 0.22, 0.0))
    g.material("Plate", (0.92, 0.92, 0.88), roughness=0.5)
    g.material("Tyre", (0.045, 0.045, 0.05), roughness=0.95)
    g.material("Disc", (0.35, 0.35, 0.37), metallic=0.8, roughness=0.4)
    g.material("Carbon", (0.09, 0.09, 0.10), metallic=0.3, roughness=0.35)
    g.material("Flame", (1.0, 0.55, 0.1), emission=(1.0, 0.5, 0.08), unlit=True)
    for i, (n, c, met, rough) in enumerate(RIM_MATERIALS):
        g.material(n, c, metallic=met, roughness=rough)


RIM_MATERIALS = [("RimSilver", (0.72, 0.74, 0.77), 1.0, 0.25), ("RimGunmetal", (0.22, 0.23, 0.25), 1.0, 0.3),
                 ("RimWhite", (0.90, 0.90, 0.90), 0.2, 0.4), ("RimGold", (0.80, 0.62, 0.22), 1.0, 0.25),
                 ("RimBlack", (0.06, 0.06, 0.07), 0.5, 0.4), ("RimChrome", (0.88, 0.90, 0.93), 1.0, 0.1)]


# ---- the body loft --------------------------------------------------------------------------------

class Profile:
    """Side, plan and section shape of one car body as functions of z."""

    def __init__(self, c):
        self.c = c
        self.zt, self.zn = -c["length"] / 2, c["length"] / 2
        self.axles = (c["wheelbase"] / 2, -c["wheelbase"] / 2)

    def half_width(self, z):
        c = self.c
        w = c["width"] / 2
        end = 0.55 if c["kind"] != "super" else 0.75
        if z > self.zn - end:
            u = (z - (self.zn - end)) / end
            w *= 1 - (0.16 if c["kind"] != "super" else 0.24) * u ** 2.2
        elif z < self.zt + end:
            u = ((self.zt + end) - z) / end
            w *= 1 - 0.10 * u ** 2.4
        # A slight hip over the rear axle.
        w *= 1 + 0.015 * math.exp(-((z - self.axles[1]) / 0.5) ** 2)
        return w

    def belt(self, z):
        """Height of the shoulder line: the bonnet at the front, the boot deck behind."""
        c = self.c
        if z >= c["ws0"]:
            u = (z - c["ws0"]) / (self.zn - c["ws0"])
            return lerp(c["belt"], c["nose_y"], u ** 1.6)
        if z <= c["rw0"]:
            u = (c["rw0"] - z) / (c["rw0"] - self.zt)
            deck = lerp(c["boot_y"], c["tail_y"], u ** 2.0)
            return deck
        # Cabin: the belt rises gently from front to back (wedge).
        u = (c["ws0"] - z) / (c["ws0"] - c["rw0"])
        return lerp(c["belt"], c["boot_y"], smoothstep(u) * 0.9 + 0.1 * u)

    def greenhouse(self, z):
        """Height of the glasshouse above the belt (0 over bonnet and boot)."""
        c = self.c
        top = c["roof"]
        if c["ws1"] <= z <= c["ws0"]:
            u = (c["ws0"] - z) / (c["ws0"] - c["ws1"])
            h = lerp(self.belt(z), top, math.sin(u * math.pi / 2) ** 1.15)
        elif c["rw1"] <= z < c["ws1"]:
            u = (z - c["rw1"]) / (c["ws1"] - c["rw1"])
            h = top + 0.015 * math.sin(u * math.pi)
        elif c["rw0"] <= z < c["rw1"]:
            u = (z - c["rw0"]) / (c["rw1"] - c["rw0"])
            h = lerp(self.belt(z), top, math.sin(u * math.pi / 2) ** 0.9)
        else:
            return 0.0
        return max(0.0, h - self.belt(z))

    def bottom(self, z):
        c = self.c
        y = c["clear"]
        # Lip at the nose and the tail.
        if z > self.zn - 0.35:
            y += 0.14 * ((z - (self.zn - 0.35)) / 0.35) ** 2
        if z < self.zt + 0.35:
            y += 0.16 * (((self.zt + 0.35) - z) / 0.35) ** 2
        ra = c["r"] + 0.07
        for za in self.axles:
            d = z - za
            if abs(d) < ra:
                y = max(y, c["r"] + math.sqrt(ra * ra - d * d) * 0.92)
        return y

    def section(self, z):
        """Half section, from the bottom middle round the right side to the top middle."""
        c = self.c
        w = self.half_width(z)
        yb = self.bottom(z)
        yl = self.belt(z)
        h = self.greenhouse(z)
        s = smoothstep(h / 0.22)
        rb = min(0.09, (yl - yb) * 0.3)
        side = yl - yb
        xt = lerp(0.86 * w, c["tumble"] * w, s)
        top = yl + 0.012 + h
        crown = c["crown"] * (0.6 + 0.4 * s)
        return [
            (0.0, yb),
            (w - rb * 1.4, yb),
            (w - rb * 0.35, yb + rb * 0.35),
            (w, yb + rb),
            (w * 1.005, yb + side * 0.45),
            (w * 0.99, yl - 0.035),
            (w * 0.955, yl - 0.005),
            (w * 0.91, yl + 0.008),
            (xt, yl + 0.012 + h * 0.88),
            (xt * 0.9, top - (1 - s) * 0.0 + crown * 0.35 - h * 0.03),
            (xt * 0.5, top + crown * 0.85),
            (0.0, top + crown),
        ]


def stations(p):
    c = p.c
    zs = set()
    # Even steps of 10 cm along the length: between the glasshouse and the arches (which get steps of
    # their own below) the section changes slowly.
    z = p.zt
    while z < p.zn:
        zs.add(round(z, 4))
        z += 0.10
    zs.add(round(p.zn, 4))
    for k in ("rw0", "rw1", "ws1", "ws0"):
        for d in (-0.012, 0.0, 0.012):
            zs.add(round(c[k] + d, 4))
    for za in p.axles:
        ra = c["r"] + 0.07
        for i in range(0, 13):
            a = math.pi * i / 12
            zs.add(round(za + ra * math.cos(a), 4))
        zs.add(round(za + ra + 0.01, 4))
        zs.add(round(za - ra - 0.01, 4))
    # Fine steps where the glasshouse rises.
    for a, b in ((c["ws1"], c["ws0"]), (c["rw0"], c["rw1"])):
        for i in range(1, 8):
            zs.add(round(lerp(a, b, i / 8), 4))
    # Round ends.
    for i in range(1, 6):
        zs.add(round(p.zn - 0.09 * i / 6, 4))
        zs.add(round(p.zt + 0.09 * i / 6, 4))
    return sorted(z for z in zs if p.zt <= z <= p.zn)


def segment_material(p, zm, k):
    """Material of the loft quad in section segment k (point k to k+1) around station zm."""
    c = p.c
    if k <= 1:
        return "Underbody"
    if k == 7:  # side glass band
        h, hmax = p.greenhouse(zm), c["roof"] - p.belt(zm)
        near_front = c["ws1"] - 0.05 <= zm < c["ws0"] and h > 0.72 * hmax and zm < c["ws1"] + 0.5 * (c["ws0"] - c["ws1"])
        near_rear = c["rw0"] < zm <= c["rw1"] + 0.08 and h > 0.8 * hmax and c["kind"] not in ("hatch", "suv")
        if near_front or near_rear:
            return "Glass"
        if c["rw1"] + 0.08 < zm < c["ws1"] - 0.05:
            if c["b_pillar"] is not None and abs(zm - c["b_pillar"]) < 0.05:
                return "Paint"
            return "Glass"
        if c["kind"] == "super" and c["rw0"] + 0.25 < zm < c["ws1"] - 0.05:
            return "Glass"  # the quarter window runs into the engine cover
        return "Paint"
    if k >= 8:
        if c["ws1"] + 0.03 < zm < c["ws0"] - 0.03:
            return "Glass"
        if c["rw0"] + 0.04 < zm < c["rw1"] - 0.03 and k >= 9 - (1 if c["kind"] != "super" else 0):
            return "Glass"
    return "Paint"


def body(p):
    zs = stations(p)
    rings = []
    for z in zs:
        sec = p.section(z)
        # Ends close in: the last stations shrink round the section's middle.
        shrink = 1.0
        if z > p.zn - 0.09:
            shrink = 1 - 0.25 * ((z - (p.zn - 0.09)) / 0.09) ** 2
        if z < p.zt + 0.09:
            shrink = 1 - 0.22 * (((p.zt + 0.09) - z) / 0.09) ** 2
        ym = (sec[0][1] + sec[-1][1]) / 2
        half = [(x * shrink, ym + (y - ym) * (0.6 + 0.4 * shrink)) for x, y in sec]
        full = [(-x, y) for x, y in reversed(half[1:])] + half  # top middle, left side, bottom, right side
        # As one ring: from the top middle down the left, along the bottom, up the right to the top.
        ring = [(x, y, z) for x, y in [(-x, y) for x, y in reversed(half)]] + [(x, y, z) for x, y in half[1:]]
        del full
        rings.append(ring)
    paint = Mesh("Body", "Paint", crease=38)
    glass = Mesh("Glass", "Glass", crease=38)
    under = Mesh("Underside", "Underbody", crease=60)
    meshes = {"Paint": paint, "Glass": glass, "Underbody": under}
    n = len(rings[0])
    half_n = (n + 1) // 2  # index of the bottom middle in the ring
    for i in range(len(rings) - 1):
        a, b = rings[i], rings[i + 1]
        zm = (a[0][2] + b[0][2]) / 2
        for j in range(n - 1):
            # Segment number within the half section (0 at the bottom middle).
            k = (half_n - 1 - j - 1) if j < half_n - 1 else (j - (half_n - 1))
            mat = segment_material(p, zm, k)
            # Ring runs left side down, bottom, right side up; stations run tail to nose.
            meshes[mat].quad(a[j], a[j + 1], b[j + 1], b[j])
    # Caps at the tail and the nose.
    for ring, outward in ((rings[0], (0, 0, -1)), (rings[-1], (0, 0, 1))):
        cx = 0.0
        cy = sum(q[1] for q in ring) / len(ring)
        cz = ring[0][2] + outward[2] * 0.02
        centre = (cx, cy, cz)
        for j in range(n - 1):
            t = (ring[j], ring[j + 1], centre)
            f = cross(sub(t[1], t[0]), sub(t[2], t[0]))
            if f[2] * outward[2] < 0:
                t = (t[0], t[2], t[1])
            paint.tri(*t)
    return paint, glass, under


# ---- parts ----------------------------------------------------------------------------------------

def lights_and_trim(p):
    c = p.c
    parts = {}
    zn, zt = p.zn, p.zt
    wn = p.half_width(zn - 0.08)
    ynose = p.belt(zn - 0.06)
    yb_n = p.bottom(zn - 0.05)
    # Head lights: a lens each side, following the nose's slope.
    head = Mesh("HeadLights", "HeadLight", crease=50)
    ind = Mesh("Indicators", "Indicator", crease=50)
    for sx in (-1, 1):
        hw = 0.21 if c["kind"] != "super" else 0.24
        x = sx * (wn - hw - 0.05)
        y = ynose - (0.07 if c["kind"] != "super" else 0.03)
        hh = 0.055 if c["kind"] != "coupe" else 0.06
        rounded_box(head, (x, y, zn - 0.06), (hw, hh, 0.07), 0.03,
                    axes=((1, 0, 0), norm((0, 1, -0.35)), norm((0, 0.35, 1))), segs=TRIM_SEGS)
        rounded_box(ind, (sx * (wn - 0.05), y - 0.01, zn - 0.13), (0.035, hh * 0.8, 0.06), 0.02, segs=TRIM_SEGS)
    parts["HeadLights"] = head
    parts["Indicators"] = ind
    # Tail lights: a wide cluster each side (the supercar: round pairs).
    tail = Mesh("TailLights", "TailLight", crease=50)
    wt = p.half_width(zt + 0.08)
    ytail = p.belt(zt + 0.05) - 0.09
    for sx in (-1, 1):
        if c["kind"] == "super":
            for k in range(2):
                cx = sx * (wt - 0.18 - k * 0.26)
                m = Mesh("tmp", None)
                lathe(m, [(-0.06, 0.0), (-0.06, 0.075), (0.0, 0.085), (0.02, 0.0)], 16)
                for t, _ in m.tris:
                    tail.tri(*((cx + q[1], ytail + q[2], zt + 0.03 + q[0]) for q in t))
        else:
            rounded_box(tail, (sx * (wt - 0.22), ytail, zt + 0.03), (0.2 if c["kind"] != "suv" else 0.09,
                        0.06 if c["kind"] != "suv" else 0.16, 0.06), 0.025, segs=TRIM_SEGS)
    parts["TailLights"] = tail
    # Grille and bumpers.
    trim = Mesh("Trim", "Trim", crease=45)
    gy = (ynose + yb_n) / 2 - 0.02
    gw = wn - (0.30 if c["kind"] != "super" else 0.2)
    rounded_box(trim, (0, gy, zn - 0.005), (gw, 0.07 if c["kind"] != "super" else 0.05, 0.04), 0.03, segs=TRIM_SEGS)
    rounded_box(trim, (0, yb_n + 0.03, zn - 0.04), (wn - 0.06, 0.045, 0.07), 0.04, segs=TRIM_SEGS)  # front splitter
    ybr = p.bottom(zt + 0.06)
    rounded_box(trim, (0, ybr + 0.05, zt + 0.06), (wt - 0.03, 0.06, 0.08), 0.045, segs=TRIM_SEGS)  # rear bumper
    # Side skirts between the arches.
    for sx in (-1, 1):
        z0, z1 = p.axles[1] + c["r"] + 0.12, p.axles[0] - c["r"] - 0.12
        x = sx * (p.half_width(0) - 0.02)
        rounded_box(trim, (x, c["clear"] + 0.03, (z0 + z1) / 2), (0.04, 0.04, (z1 - z0) / 2), 0.03, segs=TRIM_SEGS)
    parts["Trim"] = trim
    # Plates and exhausts.
    plate = Mesh("Plates", "Plate", crease=50)
    rounded_box(plate, (0, gy - 0.1 if c["kind"] != "super" else yb_n + 0.14, zn + 0.012), (0.24, 0.055, 0.012), 0.01,
                segs=TRIM_SEGS)
    rounded_box(plate, (0, ytail - 0.12, zt - 0.008), (0.24, 0.055, 0.012), 0.01, segs=TRIM_SEGS)
    parts["Plates"] = plate
    chrome = Mesh("Exhausts", "Chrome", crease=50)
    pipes = [-1, 1] if c["kind"] in ("super", "coupe", "sport") else [1]
    for sx in pipes:
        m = Mesh("tmp", None)
        r = 0.045 if c["kind"] != "super" else 0.055
        lathe(m, [(-0.12, r * 0.7), (-0.12, r), (0.03, r), (0.03, r * 0.75), (-0.05, r * 0.72)], 14)
        for t, _ in m.tris:
            chrome.tri(*((sx * (wt - 0.35) + q[1], ybr + 0.02 + q[2], zt + 0.02 - q[0] * 1.0) for q in t))
    parts["Exhausts"] = chrome
    # The floor between the wheels, so no light shows through under the car.
    floor = Mesh("Floor", "Underbody", crease=60)
    rounded_box(floor, (0, c["clear"] + 0.08, 0), (p.half_width(0) - c["tyre"] - 0.06, 0.07,
                                                   c["length"] / 2 - 0.25), 0.03, segs=TRIM_SEGS)
    parts["Floor"] = floor
    return parts


def mirror_meshes(p, style):
    c = p.c
    z = c["ws0"] - 0.18
    yl = p.belt(z)
    w = p.half_width(z)
    housing = Mesh("Mirror%d" % style, "Paint" if style != 2 else "Carbon", crease=45)
    glass = Mesh("MirrorGlass%d" % style, "Chrome", crease=45)
    for sx in (-1, 1):
        if style == 0:  # classic: a box on a short arm
            cx = sx * (w + 0.09)
            rounded_box(housing, (cx, yl + 0.12, z), (0.09, 0.065, 0.05), 0.035, segs=TRIM_SEGS)
            rounded_box(housing, (sx * (w - 0.01), yl + 0.08, z + 0.02), (0.05, 0.025, 0.04), 0.015, segs=TRIM_SEGS)
            rounded_box(glass, (cx, yl + 0.12, z - 0.051), (0.075, 0.052, 0.006), 0.004, segs=TRIM_SEGS)
        elif style == 1:  # aero: a teardrop on a slim stalk
            cx = sx * (w + 0.11)
            taper = lambda q: (q[0], q[1] * (0.75 + 0.25 * (q[2] + 0.07) / 0.14), q[2])
            rounded_box(housing, (cx, yl + 0.15, z), (0.085, 0.05, 0.07), 0.045, deform=taper, segs=TRIM_SEGS)
            rounded_box(housing, (sx * (w + 0.02), yl + 0.08, z + 0.02), (0.015, 0.06, 0.025), 0.012,
                        axes=(norm((1, 0, 0)), norm((sx * -0.5, 1, 0)), (0, 0, 1)), segs=TRIM_SEGS)
            rounded_box(glass, (cx, yl + 0.15, z - 0.071), (0.07, 0.035, 0.005), 0.004, segs=TRIM_SEGS)
        else:  # racing: carbon, flat and wide on two struts
            cx = sx * (w + 0.10)
            rounded_box(housing, (cx, yl + 0.13, z), (0.10, 0.04, 0.045), 0.02, segs=TRIM_SEGS)
            for dz in (-0.02, 0.025):
                rounded_box(housing, (sx * (w + 0.02), yl + 0.08, z + dz), (0.05, 0.012, 0.01), 0.008, segs=TRIM_SEGS)
            rounded_box(glass, (cx, yl + 0.13, z - 0.046), (0.088, 0.03, 0.005), 0.004, segs=TRIM_SEGS)
    return housing, glass


def spoiler_mesh(p, style):
    c = p.c
    zt = p.zt
    mat = "Paint" if style in (0, 1, 3) else "Carbon"
    m = Mesh("Spoiler%d" % style, mat, crease=40)
    w = p.half_width(zt + 0.25)
    deck = p.belt(zt + 0.22)
    if style == 0:  # lip on the boot's edge
        rounded_box(m, (0, deck + 0.025, zt + 0.16), (w - 0.12, 0.02, 0.09), 0.018,
                    axes=((1, 0, 0), norm((0, 1, 0.5)), norm((0, -0.5, 1))), segs=TRIM_SEGS)
    elif style == 1:  # a GT wing on two struts
        y = deck + 0.24
        rounded_box(m, (0, y, zt + 0.2), (w - 0.06, 0.022, 0.15), 0.02,
                    axes=((1, 0, 0), norm((0, 1, 0.18)), norm((0, -0.18, 1))), segs=TRIM_SEGS)
        for sx in (-1, 1):
            rounded_box(m, (sx * (w - 0.35), (deck + y) / 2, zt + 0.24), (0.018, (y - deck) / 2, 0.05), 0.012,
                        segs=TRIM_SEGS)
    elif style == 2:  # a tall wing with end plates
        y = deck + 0.36
        rounded_box(m, (0, y, zt + 0.18), (w, 0.025, 0.17), 0.02,
                    axes=((1, 0, 0), norm((0, 1, 0.25)), norm((0, -0.25, 1))), segs=TRIM_SEGS)
        for sx in (-1, 1):
            rounded_box(m, (sx * (w + 0.01), y - 0.02, zt + 0.18), (0.012, 0.09, 0.2), 0.01, segs=TRIM_SEGS)
            rounded_box(m, (sx * (w - 0.45), (deck + y) / 2, zt + 0.22), (0.02, (y - deck) / 2, 0.06), 0.014,
                        axes=((1, 0, 0), norm((0, 1, -0.3)), norm((0, 0.3, 1))), segs=TRIM_SEGS)
    else:  # roof spoiler over the rear window
        zr = c["rw1"] - 0.02
        y = p.belt(zr) + p.greenhouse(zr) + 0.04
        rounded_box(m, (0, y, zr - 0.08), (p.half_width(zr) * c["tumble"] - 0.02, 0.018, 0.13), 0.016,
                    axes=((1, 0, 0), norm((0, 1, 0.35)), norm((0, -0.35, 1))), segs=TRIM_SEGS)
    return m


def neon_plate(p):
    c = p.c
    m = Mesh("NeonGlow", "Neon", crease=10)
    hw, hl = c["width"] / 2 + 0.7, c["length"] / 2 + 0.7  # the glow spills 0.7 m out round the body
    y = 0.03
    m.quad((-hw, y, -hl), (-hw, y, hl), (hw, y, hl), (hw, y, -hl), uv=((0, 0), (0, 1), (1, 1), (1, 0)))
    return m


def boost_flame(p):
    m = Mesh("BoostFlame", "Flame", crease=60)
    lathe(m, [(-0.5, 0.0), (-0.42, 0.09), (-0.2, 0.13), (0.1, 0.09), (0.5, 0.0)], 12)
    return m.transformed(lambda q: (q[1], q[2], q[0]))  # along z


# ---- wheels ---------------------------------------------------------------------------------------

def tyre_mesh(c):
    R, W = c["r"], c["tyre"]
    rim = R * 0.66
    m = Mesh("Tyre", "Tyre", crease=35)
    hw = W / 2
    # Bead, sidewall bulge, shoulder, tread: the shoulder's curve in one step each side, 24 steps round
    # (the silhouette stays round at the chase camera's distance).
    prof = [(-hw * 0.82, rim * 0.98), (-hw, R * 0.80), (-hw * 0.92, R * 0.96), (-hw * 0.6, R), (hw * 0.6, R),
            (hw * 0.92, R * 0.96), (hw, R * 0.80), (hw * 0.82, rim * 0.98)]
    lathe(m, prof, 24)
    return m


def disc_mesh(c):
    R, W = c["r"], c["tyre"]
    m = Mesh("Disc", "Disc", crease=40)
    rd = R * 0.55
    lathe(m, [(-W * 0.35, 0.0), (-W * 0.35, rd), (-W * 0.25, rd), (-W * 0.25, 0.0)], 20)
    return m


def rim_mesh(c, style):
    R, W = c["r"], c["tyre"]
    rr = R * 0.66  # rim radius (the tyre's bead)
    face = W / 2 - 0.02  # the spoke face sits a little inside the tyre's wall
    name, _, _, _ = RIM_MATERIALS[style]
    m = Mesh("Rim%d" % style, name, crease=40)
    # The barrel and its lip.
    lathe(m, [(-W / 2 + 0.02, rr * 0.96), (face - 0.01, rr * 0.96), (face + 0.005, rr * 1.0),
              (face + 0.008, rr * 1.04), (face - 0.004, rr * 1.05)], 28)
    lathe(m, [(-W / 2 + 0.02, rr * 0.99), (-W / 2 + 0.01, rr * 0.96)], 28)
    # Hub cap.
    hub = rr * 0.2
    lathe(m, [(face - 0.045, 0.0001), (face - 0.045, hub), (face - 0.01, hub), (face, hub * 0.7),
              (face + 0.004, 0.0001)], 16)

    def spoke(angle, inner, outer, width, depth, twist=0.0, lean=0.0, x=None):
        a = math.radians(angle)
        radial = (0, math.cos(a), math.sin(a))
        tangent = (0, -math.sin(a), math.cos(a))
        mid = (inner + outer) / 2
        cx = (face - depth / 2) if x is None else x
        centre = (cx - lean * 0.5, radial[1] * mid, radial[2] * mid)
        t = math.radians(twist)
        ax_t = norm(add(mul(tangent, math.cos(t)), (math.sin(t), 0, 0)))
        ax_x = norm(cross(ax_t, radial))
        rounded_box(m, centre, ((outer - inner) / 2, width / 2, depth / 2), min(width, depth) * 0.35,
                    axes=(radial, ax_t, ax_x if ax_x[0] > 0 else mul(ax_x, -1)), segs=1)

    if style == 0:  # five-spoke star
        for i in range(5):
            spoke(90 + i * 72, hub * 0.8, rr * 0.97, rr * 0.2, 0.04)
    elif style == 1:  # ten thin spokes
        for i in range(10):
            spoke(i * 36, hub * 0.8, rr * 0.97, rr * 0.075, 0.03)
    elif style == 2:  # dish with lug nuts and a ring
        lathe(m, [(face - 0.05, hub * 0.9), (face - 0.015, rr * 0.55), (face - 0.02, rr * 0.75),
                  (face - 0.01, rr * 0.97)], 28)
        for i in range(5):
            a = math.radians(90 + i * 72)
            q = Mesh("tmp", None)
            lathe(q, [(face - 0.03, 0.0001), (face - 0.03, rr * 0.06), (face, rr * 0.05), (face + 0.004, 0.0001)], 8)
            for t, _ in q.tris:
                m.tri(*((v[0], v[1] + math.cos(a) * rr * 0.33, v[2] + math.sin(a) * rr * 0.33) for v in t))
    elif style == 3:  # six split spokes
        for i in range(6):
            for d in (-7, 7):
                spoke(i * 60 + d, hub * 0.9, rr * 0.97, rr * 0.07, 0.035)
    elif style == 4:  # turbine blades
        for i in range(9):
            spoke(i * 40, hub * 0.8, rr * 0.97, rr * 0.16, 0.012, twist=35)
    else:  # crossed mesh
        for i in range(12):
            spoke(i * 30, hub * 0.8, rr * 0.97, rr * 0.05, 0.02, x=face - 0.012)
        lathe(m, [(face - 0.02, rr * 0.52), (face - 0.005, rr * 0.52), (face - 0.005, rr * 0.58),
                  (face - 0.02, rr * 0.58)], 28)
        for i in range(12):
            spoke(i * 30 + 15, rr * 0.55, rr * 0.97, rr * 0.04, 0.02, x=face - 0.025)
    return m


# ---- assembling one car ---------------------------------------------------------------------------

# Parts whose shadow falls inside the body's or a tyre's own (lamps, plates and the like on the
# body, the brake discs inside the wheels): left out of the sun's shadow map, where they would cost
# a frame their triangles and change no pixel of the shadow.
INSIDE_OUTLINE = {"HeadLights", "TailLights", "Indicators", "Plates", "Exhausts", "Floor", "Disc", "Underside"}


def build(index, c):
    p = Profile(c)
    g = Gltf()
    materials(g, c)
    g.material("Neon", (1, 1, 1, 1))  # the template draws the glow with materials/Neon.json
    file = "models/Car%d.glb" % index
    ground_y = WHEEL_Y - SUSPENSION * 0.55 - c["r"]  # where the ground is in the root frame at rest

    ids = iter(range(100, 1000))
    refs = {}

    def nid(key):
        refs[key] = next(ids)
        return refs[key]

    def obj(name, children=(), components=(), position=None, rotation=None, tag=None, active=True, id_key=None,
            scale=None):
        o = {"name": name}
        if id_key:
            o["id"] = nid(id_key)
        if tag:
            o["tag"] = tag
        if not active:
            o["active"] = False
        t = {}
        if position:
            t["position"] = [round(v, 4) for v in position]
        if rotation:
            t["rotation"] = list(rotation)
        if scale:
            t["scale"] = list(scale)
        if t:
            o["transform"] = t
        if components:
            o["components"] = list(components)
        if children:
            o["children"] = list(children)
        return o

    def renderer(mesh, material=None):
        r = {"type": "MeshRenderer", "mesh": file + "#" + mesh.name,
             "material": material or (file + "#" + mesh.material)}
        if mesh.name in INSIDE_OUTLINE or mesh.name.startswith(("MirrorGlass", "Rim")):
            r["castShadows"] = False
        return r

    def part(mesh, parent_node, name=None, material=None, **kw):
        """A glTF node with the mesh and the matching template object."""
        mi = g.mesh(mesh) if mesh.name not in g.mesh_index else g.mesh_index[mesh.name]
        g.node(name or mesh.name, parent=parent_node, mesh=mi, position=kw.get("position"))
        return obj(name or mesh.name, components=[renderer(mesh, material)], **kw)

    # glTF: one root node "Car<n>" holding Model (in the ground frame), the wheels and the lights.
    root_node = g.node("Car%d" % index)
    model_node = g.node("Model", parent=root_node, position=(0, ground_y, 0))
    body_paint, glass, under = body(p)
    trim = lights_and_trim(p)

    lights_obj = obj("Lights", children=[
        obj("BrakeLightL", position=(-0.6, c["tail_y"] - 0.1, p.zt - 0.1), components=[
            {"type": "Light", "id": nid("brakeL"), "lightType": "Point", "color": [1, 0.1, 0.05], "intensity": 0,
             "range": 3}]),
        obj("BrakeLightR", position=(0.6, c["tail_y"] - 0.1, p.zt - 0.1), components=[
            {"type": "Light", "id": nid("brakeR"), "lightType": "Point", "color": [1, 0.1, 0.05], "intensity": 0,
             "range": 3}]),
        obj("ReverseLight", position=(0, c["tail_y"] - 0.15, p.zt - 0.1), components=[
            {"type": "Light", "id": nid("reverse"), "lightType": "Point", "color": [1, 1, 1], "intensity": 0,
             "range": 4}]),
        obj("IndicatorL", position=(-c["width"] / 2, c["nose_y"], p.zn), components=[
            {"type": "Light", "id": nid("indL"), "lightType": "Point", "color": [1, 0.55, 0.05], "intensity": 0,
             "range": 2}]),
        obj("IndicatorR", position=(c["width"] / 2, c["nose_y"], p.zn), components=[
            {"type": "Light", "id": nid("indR"), "lightType": "Point", "color": [1, 0.55, 0.05], "intensity": 0,
             "range": 2}]),
    ])
    g.node("Lights", parent=model_node)
    model_children = [
        part(body_paint, model_node, id_key="paint"),
        lights_obj,
        part(trim["TailLights"], model_node),
    ]
    flame = boost_flame(p)
    mi = g.mesh(flame)
    g.node("BoostFlame", parent=model_node, mesh=mi, position=(0, c["clear"] + 0.12, p.zt - 0.45))
    model_children.append(obj("BoostFlame", active=False, position=(0, c["clear"] + 0.12, p.zt - 0.45),
                              components=[renderer(flame)]))
    model_children.append(part(glass, model_node))
    model_children.append(part(under, model_node))
    for key in ("HeadLights", "Indicators", "Trim", "Plates", "Exhausts", "Floor"):
        model_children.append(part(trim[key], model_node))
    # Mirrors and spoilers: one node per style.
    mirrors = []
    for s in range(MIRROR_STYLES):
        housing, mglass = mirror_meshes(p, s)
        n = g.node("Mirror%d" % s, parent=model_node)
        mirrors.append(obj("Mirror%d" % s, id_key="mirror%d" % s, active=(s == 0), children=[
            part(housing, n, name="Housing"), part(mglass, n, name="Glass")]))
    model_children.append(obj("Mirrors", children=mirrors))
    spoilers = []
    for s in range(SPOILER_STYLES):
        sm = spoiler_mesh(p, s)
        spoilers.append(part(sm, model_node, id_key="spoiler%d" % s, active=(s == 0)))
    model_children.append(obj("Spoilers", children=spoilers))
    # Neon glow under the body: its own object, tagged "Neon".
    glow = neon_plate(p)
    gi = g.mesh(glow)
    neon_node = g.node("Neon", parent=model_node)
    g.node("NeonGlow", parent=neon_node, mesh=gi)
    model_children.append(obj("Neon", tag="Neon", children=[
        obj("NeonGlow", components=[{"type": "MeshRenderer", "mesh": file + "#NeonGlow",
                                     "material": "materials/Neon.json"}]),
        obj("NeonLight", position=(0, 0.12, 0), components=[
            {"type": "Light", "lightType": "Point", "color": list(NEON_COLORS[0]), "intensity": 2.6,
             "range": 5.0}])],
        components=[{"type": "NeonColorLoader", "Colors": [list(col) for col in NEON_COLORS],
                     "mat": "materials/Neon.json", "CarID": str(index)}]))

    # Wheels: colliders and meshes.
    wx = c["track"] / 2
    axle_front, axle_rear = c["wheelbase"] / 2, -c["wheelbase"] / 2
    corners = [("FL", -wx, axle_front), ("FR", wx, axle_front), ("RL", -wx, axle_rear), ("RR", wx, axle_rear)]
    tyre, disc = tyre_mesh(c), disc_mesh(c)
    rims = [rim_mesh(c, s) for s in range(RIM_STYLES)]
    rest_y = WHEEL_Y - SUSPENSION * 0.55
    wheel_meshes, colliders = [], []
    meshes_node = g.node("WheelMeshes", parent=root_node)
    rim_refs = [[] for _ in range(RIM_STYLES)]
    for name, x, z in corners:
        wn = g.node(name, parent=meshes_node, position=(x, rest_y, z))
        inner = g.node("Wheel", parent=wn, rotation_y=180 if x < 0 else None)
        kids = [part(tyre, inner), part(disc, inner)]
        for s, rim in enumerate(rims):
            kids.append(part(rim, inner, id_key="rim%d%s" % (s, name), active=(s == 0)))
            rim_refs[s].append({"ref": refs["rim%d%s" % (s, name)]})
        wheel_meshes.append(obj(name, id_key="mesh" + name, position=(x, rest_y, z), children=[
            obj("Wheel", rotation=[0, 180, 0] if x < 0 else None, children=kids)]))
        friction = c["grip"]
        colliders.append(obj(name, position=(x, WHEEL_Y, z), components=[
            {"type": "WheelCollider", "id": nid("wc" + name), "radius": c["r"], "mass": 20,
             "wheelDampingRate": 0.25, "suspensionDistance": SUSPENSION, "forceAppPointDistance": 0.1,
             "suspensionSpring": {"spring": round(40000 * c["mass"] / 1200), "damper": round(4000 * c["mass"] / 1200),
                                  "targetPosition": 0.5},
             "forwardFriction": {"extremumSlip": 0.4, "extremumValue": 1.0, "asymptoteSlip": 0.8,
                                 "asymptoteValue": 0.6, "stiffness": friction},
             "sidewaysFriction": {"extremumSlip": SIDE_GRIP_PEAK, "extremumValue": 1.0, "asymptoteSlip": 0.5,
                                  "asymptoteValue": 0.75, "stiffness": friction}}],
            children=[obj("Skid", position=(0, -(SUSPENSION * 0.55 + c["r"]) + 0.02, 0), components=[
                {"type": "SkidMarks", "CorrespondingCollider": {"ref": refs["wc" + name]},
                 "skidMarkPrefab": "prefabs/SkidMark.json", "roadFX": "prefabs/RoadDust.json",
                 # A slide from the sideways grip's peak (the wheel's extremumSlip) until the tyre grips
                 # well again: the component's 0.07 / 0.01 leave marks, dust and the screech on a
                 # fifth of a straight drive.
                 "onSlip": SIDE_GRIP_PEAK, "offSlip": 0.05,
                 "skidSound": {"ref": nid("skidsnd" + name)}},
                {"type": "AudioSource", "id": refs["skidsnd" + name], "clip": "sounds/tyre_screech.wav",
                 "loop": True, "playOnAwake": False, "volume": 0.35}])]))

    # Glue: gltf nodes for the colliders are not needed (physics only).
    ups = lambda lo, hi: [round(lo + (hi - lo) * (i / 9) ** 1.1, 1) for i in range(10)]
    brake_table = [round(c["brake"] * (1 + 0.06 * i)) for i in range(10)]
    root = obj("Car%d" % index, tag="Player", components=[
        {"type": "Rigidbody", "mass": c["mass"], "drag": 0.05, "angularDrag": 0.05,
         "centerOfMass": list(c["com"]), "interpolation": "Interpolate", "continuous": True},
        # One box round the lower body: low and flat, which keeps the roll and pitch inertia (and so
        # the handling over jumps) close across the roster.
        {"type": "BoxCollider", "size": [round(c["width"] - 0.06, 3), 0.6, round(c["length"] - 0.3, 3)]},
        {"type": "AudioSource", "id": nid("engine"), "clip": "sounds/engine_loop.wav", "loop": True,
         "volume": 0.6, "playOnAwake": False},
        {"type": "AudioSource", "id": nid("gear"), "clip": "sounds/gear_shift.wav", "playOnAwake": False,
         "volume": 0.45},
        {"type": "VehicleController2017", "canControll": True,
         "Wheel_Colliders": [{"ref": refs["wc" + n]} for n, _, _ in corners],
         "Wheel_Transforms": [{"ref": refs["mesh" + n]} for n, _, _ in corners],
         "steeringWheel": None, "enginePower": c["engine"][0], "brakePower": c["brake"],
         "gearsPower": [1.0, 0.9, 0.82, 0.76, 0.7, 0.65, 0.6, 0.56, 0.52, 0.5], "COM": list(c["com"]),
         "maxSteer": 43, "maxSpeed": c["speed"][0], "numberOfGears": 10, "GearShiftDelay": 0.3,
         "nextGearSpeed": 300, "brakeLights": [{"ref": refs["brakeL"]}, {"ref": refs["brakeR"]}],
         "reverseLights": [{"ref": refs["reverse"]}], "lightMaterial": file + "#TailLight",
         "continueSound": {"ref": refs["engine"]}},
        {"type": "LevelResultScript"},
        {"type": "UpgradeLoader", "enginePower": ups(*c["engine"]), "maxSpeed": ups(*c["speed"]),
         "brakeUpgrade": brake_table},
        {"type": "ColorLoader", "Colors": [list(c["paint"])] + [list(col) for col in PALETTE], "mat": file + "#Paint",
         "CarID": str(index)},
        {"type": "T_Rings", "carID": index, **{"Ring_%d" % s: rim_refs[s] for s in range(RIM_STYLES)}},
        {"type": "T_Mirror", "carID": index, "Mirrors": [{"ref": refs["mirror%d" % s]} for s in range(MIRROR_STYLES)]},
        {"type": "T_Spoiler", "carID": index,
         "Spoilers": [{"ref": refs["spoiler%d" % s]} for s in range(SPOILER_STYLES)]},
        {"type": "GarageSettings", "garageSceneName": "Garage", "cameraParent": {"ref": nid("rig")}},
        {"type": "VehicleAudio2017", "gearSource": {"ref": refs["gear"]}, "gearShiftClip": "sounds/gear_shift.wav",
         "engineSource": {"ref": refs["engine"]}, "PitchMin": 0.55, "PitchMax": 1.7},
        {"type": "FlashLight", "flashLights": [{"ref": refs["indL"]}, {"ref": refs["indR"]}], "isActive": False},
    ], children=[
        obj("Model", position=(0, ground_y, 0), children=model_children),
        obj("WheelColliders", children=colliders),
        obj("WheelMeshes", children=wheel_meshes),
        {"name": "CameraRig", "id": refs["rig"], "transform": {"position": [0, 1.2, -4.5]}},
    ])
    g.write(os.path.join(ROOT, "assets", file))
    tris = sum(len(m["primitives"]) for m in g.meshes)
    return {"objects": [root]}, tris


def neon_texture():
    size = 64
    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            u = (x + 0.5) / size * 2 - 1
            v = (y + 0.5) / size * 2 - 1
            # A rounded rectangle, full under the body, fading out over its outer part.
            d = max(0.0, (abs(u) ** 4 + abs(v) ** 4) ** 0.25)
            a = min(1.0, max(0.0, 1 - d) / 0.6) ** 1.5
            row += [255, 255, 255, int(255 * min(1.0, a * 1.25))]
        rows.append(row)
    return size, size, rows


def main():
    os.makedirs(os.path.join(ROOT, "assets", "models"), exist_ok=True)
    for i, c in enumerate(CARS):
        prefab, _ = build(i, c)
        with open(os.path.join(ROOT, "assets", "prefabs", "Car%d.json" % i), "w") as f:
            json.dump(prefab, f, separators=(",", ":"))
            f.write("\n")
    with open(os.path.join(ROOT, "assets", "materials", "Neon.json"), "w") as f:
        json.dump({"color": list(NEON_COLORS[0]) + [0.85], "texture": "sprites/neon_glow.png", "unlit": True,
                   "transparent": True}, f)
        f.write("\n")
    # The skid trail and the road dust that the wheels' SkidMarks make.
    effects = {
        "SkidMark.json": {"objects": [{"name": "SkidMark", "components": [
            {"type": "SkidTrail", "width": 0.2, "lifetime": 12, "fadeTime": 3, "material": "materials/SkidMark.json"}]}]},
        "RoadDust.json": {"objects": [{"name": "RoadDust", "components": [
            {"type": "DustPuff", "color": [0.72, 0.67, 0.58, 0.4], "interval": 0.07, "puffLife": 0.9,
             "startSize": 0.3, "endSize": 1.6, "rise": 0.5, "idleLife": 2.0, "maxPuffs": 20}]}]},
    }
    for name, data in effects.items():
        with open(os.path.join(ROOT, "assets", "prefabs", name), "w") as f:
            json.dump(data, f)
            f.write("\n")
    with open(os.path.join(ROOT, "assets", "materials", "SkidMark.json"), "w") as f:
        json.dump({"color": [0.03, 0.03, 0.03, 0.72], "transparent": True}, f)
        f.write("\n")
    w, h, rows = neon_texture()
    pngfile.write_png(os.path.join(ROOT, "assets", "sprites", "neon_glow.png"), w, h, rows)


if __name__ == "__main__":
    main()
