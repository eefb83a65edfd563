"""\"Stunt\": a stunt park of checkpoint gates on the +Z axis; each level is its own course between them."""
import math

from . import timing
from .layout import CAR_HEIGHT, level_scene, vehicle_loader_obj
from .looks import ABOVE_CLOUDS, world_for
from .pieces import level_obj
from .scene import comp, obj, tr
from .timing import allowance
from .track import Track

STUNT_Y = 60.0
STUNT_GATES = [(0.0, STUNT_Y, 0.0)] + [(0.0, STUNT_Y, 300.0 * k) for k in range(1, 7)]


def stunt_gate(k, look):
    x, y, z = STUNT_GATES[k]
    comps = [] if k == 0 else [comp("BoxCollider", isTrigger=True, size=[16, 7, 2]), comp("SavePoint")]
    name = "Start" if k == 0 else "Gate%d" % k
    kids = [] if k == 0 else [
        obj("Arch", tr((0, 4.3 - CAR_HEIGHT, 0), scale=(16.5, 0.7, 0.7)),
            [comp("MeshRenderer", mesh="box", material="materials/LevelGate.json")])]
    return obj(name, tr((x, y + CAR_HEIGHT, z)), comps, kids)


def stunt_track(segments):
    """segments: for each stretch from gate k to k+1, a function drawing it on the track; every
    stretch must end back on the axis heading +Z at the next gate (the functions below do)."""
    t = Track(start=(0.0, STUNT_Y, -12.0), width=13)
    t.straight(12, step=12)
    for seg in segments:
        seg(t)
    return t


def s_bend(offset, radius=70.0):
    """Side-step by 2 x the arc's sideways travel and back on the axis: 300 m in all."""
    def f(t):
        a = 40.0
        side = radius * (1 - math.cos(math.radians(a)))
        along = radius * math.sin(math.radians(a))
        rest = 300 - 4 * along
        t.straight(rest / 2)
        sign = 1 if offset > 0 else -1
        t.turn(sign * a, radius).turn(-sign * a, radius).turn(-sign * a, radius).turn(sign * a, radius)
        t.straight(rest / 2)
    return f


def jump_run(gap_len=14.0, kicker_angle=12.0):
    def f(t):
        lip = 40 * math.tan(math.radians(kicker_angle)) / 2
        t.straight(90).booster().straight(40).ramp(40, lip)
        t.gap(gap_len)
        t.straight(300 - 170 - gap_len - 6, rise=0.8 - lip, step=14)
        t.straight(6, step=6)
    return f


def hills_run(height=5.0):
    def f(t):
        t.straight(40).rolling(220, height, 2).booster().straight(40)
    return f


def narrow_deck(width=8.0):
    def f(t):
        w = t.width
        t.straight(70)
        t.width = width
        t.rails = False
        t.straight(160, step=20)
        t.width = w
        t.rails = True
        t.straight(70)
    return f


STUNT_LEVELS = [  # (idea, stretches between gates; the level ends after the last one)
    ("Park Opening", [s_bend(1), jump_run(10, 10)]),
    ("Over the Gap", [jump_run(12, 11), hills_run(1.5), s_bend(-1)]),
    ("Sky Deck", [narrow_deck(9), jump_run(14, 12), s_bend(1), hills_run(1.5)]),
]


def build_stunt():
    look = ABOVE_CLOUDS
    gates = [stunt_gate(k, look) for k in range(len(STUNT_GATES))]
    levels, allowances = [], []
    for n, (idea, segs) in enumerate(STUNT_LEVELS):
        t = stunt_track(segs)
        t.straight(30)
        lvl, _ = level_obj("Level%d" % n, t, look, idea, active=(n == 0))
        levels.append(lvl)
        measured = timing.MEASURED.get(("Stunt", n))
        secs = measured if measured else t.d / 22.0
        allowances.append(allowance(secs, 1.3))
        timing.REPORT.append(("Stunt", n, idea, round(t.d), round(secs, 1), "measured" if measured else "est",
                       allowances[-1]))
    # Stunt levels 3..9 are still to be built: their entries repeat the last course for now.
    allowances += [allowances[-1]] * (10 - len(allowances))
    loader = vehicle_loader_obj(STUNT_GATES[0], 0, gates)
    # the loader's CheckPoint refs need the gate ids: vehicle_loader_obj took them
    look = dict(look, world=world_for(look, ground_y=-30))
    return level_scene("Stunt", levels, look, allowances, loader, checkpoints=gates)
