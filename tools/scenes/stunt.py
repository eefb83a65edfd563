"""\"Stunt\": a stunt park of checkpoint gates on the +Z axis; each level is its own course between them."""
import math

from . import timing
from .layout import CAR_HEIGHT, level_scene, vehicle_loader_obj
from .looks import ABOVE_CLOUDS, scenery
from .pieces import level_obj
from .scene import comp, obj, tr
from .timing import allowance
from .track import Track

STUNT_Y = 60.0
GATE_SPACING = 900.0
STUNT_GATES = [(0.0, STUNT_Y, 0.0)] + [(0.0, STUNT_Y, GATE_SPACING * k) for k in range(1, 7)]


def stunt_gate(k, look):
    x, y, z = STUNT_GATES[k]
    comps = [] if k == 0 else [comp("BoxCollider", isTrigger=True, size=[16, 7, 2]), comp("SavePoint")]
    name = "Start" if k == 0 else "Gate%d" % k
    kids = [] if k == 0 else [
        obj("Arch", tr((0, 4.3 - CAR_HEIGHT, 0), scale=(16.5, 0.7, 0.7)),
            [comp("MeshRenderer", mesh="box", material="materials/LevelGate.json")])]
    return obj(name, tr((x, y + CAR_HEIGHT, z)), comps, kids)


def stunt_track(stretches):
    """stretches: for each stretch from gate k to k+1, the parts drawn on it (see `stretch`)."""
    t = Track(start=(0.0, STUNT_Y, -12.0), width=13)
    t.straight(12, step=12)
    for parts in stretches:
        stretch(t, parts)
    t.straight(60)
    return t


# Parts of a stretch: (metres along the gate axis, a function drawing it). Each ends on the axis,
# heading +Z, at the deck height it started at; `stretch` pads them with straights to the next gate.

def detour(offset, angle=45.0, middle=40.0):
    """Out to one side by `offset` m (negative: left), along, and back onto the axis."""
    a = abs(angle)
    radius = abs(offset) / (2 * (1 - math.cos(math.radians(a))))
    along = 4 * radius * math.sin(math.radians(a)) + middle
    sign = 1 if offset > 0 else -1

    def f(t):
        t.turn(sign * a, radius).turn(-sign * a, radius).straight(middle, step=20)
        t.turn(-sign * a, radius).turn(sign * a, radius)
    return along, f


def jump(gap, angle=8.0, ramp=36.0, land=90.0, narrow=None, boost=True):
    """A kicker over a gap; with `narrow`, the landing is a deck that narrow without rails. Reset
    volumes along the landing's edges put a car back on its wheels."""
    def f(t):
        if boost:
            t.booster()
        t.straight(30, step=15)
        lip = ramp * math.tan(math.radians(angle)) / 2
        t.ramp(ramp, lip)
        t.gap(gap, 0.3)
        w, r = t.width, t.rails
        if narrow:
            t.width, t.rails = narrow, False
        start = t.d
        t.landing(ramp, lip - 0.3)
        t.straight(land - ramp, step=15)
        if t.rails:
            # Where a car that landed on its side slides to a stop: against the rails, past the landing.
            for side in (-1, 1):
                t.reset(at=start + 55, across=side * (t.width / 2 - 0.75), length=30)
        t.width, t.rails = w, r
        t.straight(12, step=12)
    return 30 + ramp + gap + land + 12, f


def hills(length, height=3.0, count=2):
    def f(t):
        t.rolling(length, height, count)
    return length, f


def narrow(length, width=8.0):
    def f(t):
        t.narrow(length, width)
    return length + 24, f


def crates(length, count, across=3.6, kind="stc"):
    def f(t):
        t.lane(length, count, across, kind=kind)
    return length, f


def step_gap(gap, drop=2.2):
    """A gap down onto a lower deck, and the climb back to the stretch's height."""
    def f(t):
        t.step_gap(gap, drop)
        t.straight(120, rise=drop, step=20)
    return 30 + gap + 20 + 120, f


def stretch(t, parts):
    used = sum(p[0] for p in parts)
    rest = GATE_SPACING - used
    if rest < 40:
        raise SystemExit("stunt stretch: parts take %.0f m of %.0f m" % (used, GATE_SPACING))
    gaps = len(parts) + 1
    z0 = t.z
    for along, f in parts:
        t.straight(rest / gaps)
        f(t)
    t.straight(rest / gaps)
    assert abs(t.z - z0 - GATE_SPACING) < 0.5 and abs(t.x) < 0.5 and abs(t.h) < 0.01, (t.x, t.z - z0, t.h)
    assert abs(t.y - STUNT_Y) < 0.05, t.y


STUNT_LEVELS = [  # (idea, the parts of each stretch; the level ends after the last gate it reaches)
    ("Park Opening", [[detour(70, angle=60), jump(10, 7)], [detour(-70, angle=60), hills(200, 2.5)]]),
    ("Over the Gap", [[jump(14, 8), detour(-60)], [step_gap(12), detour(70), jump(14, 8)]]),
    ("Sky Deck", [[narrow(160, 9), detour(50)], [jump(12, 7, narrow=9), detour(-60)],
                  [hills(220, 2.5), narrow(140, 8.5)]]),
    ("Crate Run", [[crates(200, 5), detour(60)], [jump(14, 8), crates(160, 4)],
                   [detour(-70), crates(220, 6, 3.4, kind="box")]]),
    ("Long Jumps", [[jump(18, 9), detour(50)], [jump(22, 10)], [detour(-60), jump(20, 9)],
                    [jump(24, 10), hills(160, 2)]]),
    ("Deck Hopper", [[jump(12, 7, narrow=9), narrow(120, 8.5)], [jump(14, 8, narrow=8.5), detour(-50)],
                     [narrow(160, 8), jump(12, 7, narrow=8.5)], [detour(60), jump(16, 8, narrow=9)]]),
    ("Cloud Slalom", [[detour(60), detour(-60)], [crates(180, 5), detour(70)], [hills(240, 3), detour(-50)],
                      [jump(16, 8), detour(60)], [crates(200, 6, 3.4), narrow(120, 9)]]),
    ("Big Air", [[jump(20, 9)], [jump(24, 10), detour(-50)], [jump(26, 10)], [detour(60), jump(22, 9)],
                 [jump(28, 11)]]),
    ("Sky Gauntlet", [[crates(180, 5), jump(16, 8)], [narrow(140, 8.5), detour(-60)],
                      [jump(14, 8, narrow=9), crates(140, 4)], [hills(220, 3), jump(20, 9)],
                      [detour(60), step_gap(14)], [jump(22, 10), narrow(120, 8.5)]]),
    ("Stunt Master", [[jump(18, 9), detour(-60)], [crates(200, 6, 3.4), jump(16, 8, narrow=8.5)],
                      [detour(70), narrow(160, 8)], [jump(24, 10), hills(160, 2.5)],
                      [step_gap(16), crates(160, 5), jump(14, 8, narrow=8.5)], [detour(-60), jump(26, 10)]]),
]
GATES_REACHED = [len(s) for _, s in STUNT_LEVELS]


def build_stunt():
    look = ABOVE_CLOUDS
    gates = [stunt_gate(k, look) for k in range(len(STUNT_GATES))]
    levels, allowances, tracks = [], [], []
    for n, (idea, segs) in enumerate(STUNT_LEVELS):
        t = stunt_track(segs)
        tracks.append(t)
        lvl, _ = level_obj("Level%d" % n, t, look, idea, active=(n == 0))
        levels.append(lvl)
        measured = timing.MEASURED.get(("Stunt", n))
        secs = measured if measured else t.d / 22.0
        allowances.append(allowance(secs, 1.3))
        timing.REPORT.append(("Stunt", n, idea, round(t.d), round(secs, 1), "measured" if measured else "est",
                       allowances[-1]))
    loader = vehicle_loader_obj(STUNT_GATES[0], 0, gates)
    look = dict(look, world=scenery(look, tracks, ground_y=-30))
    return level_scene("Stunt", levels, look, allowances, loader, checkpoints=gates)
