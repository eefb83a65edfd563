"""A timed pack: ten levels in one scene, all starting on the pack's one start pad."""
from . import timing
from .layout import level_scene, vehicle_loader_obj
from .looks import scenery
from .pieces import level_obj, start_pad
from .timing import allowance

PAD = (0, 20, 0)  # every timed pack's start pad, heading +Z


def typical_speed(track):
    """A rough autopilot speed for an estimate, m/s: slower on twisty tracks."""
    turns = sum(1 for p in track.points if p.get("bank"))
    return max(16.0, 27.0 - 0.08 * turns)


def timed_pack(scene, tracks, look, factor):
    """tracks: [(idea, Track)] for LevelID 0..9."""
    levels, allowances = [], []
    for n, (idea, t) in enumerate(tracks):
        lvl, _ = level_obj("Level%d" % n, t, look, idea, active=(n == 0))
        levels.append(lvl)
        measured = timing.MEASURED.get((scene, n))
        secs = measured if measured else t.d / typical_speed(t)
        allowances.append(allowance(secs, factor))
        timing.REPORT.append((scene, n, idea, round(t.d), round(secs, 1), "measured" if measured else "est",
                              allowances[-1]))
    loader = vehicle_loader_obj(PAD, 0)
    look = dict(look, world=scenery(look, [t for _, t in tracks]))
    pad = start_pad(PAD, 0, look)
    return level_scene(scene, levels, look, allowances, loader, extra_roots=[pad])
