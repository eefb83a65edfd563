"""One command writes every generated level output: the pack scenes, the level car, its materials
and the HUD sprites."""
import os

from . import beginner, endless, stunt, timing
from .car import MATERIALS, build_car
from .scene import ROOT, write_json


def plan():
    """Every level the autopilot drives: [(scene, LevelID)]."""
    return [("BeginnerLevels", n) for n in range(10)] + [("Stunt", n) for n in range(len(stunt.STUNT_LEVELS))] + [
        ("EndLess", 0)]


def main(argv):
    if "--measure" in argv:
        timing.measure(argv[argv.index("--measure") + 1], plan())
        argv = [a for a in argv if a != "--measure"]
    timing.load_times()
    if "--no-sprites" not in argv:
        import level_sprites
        level_sprites.main(ROOT)
    for name, m in MATERIALS.items():
        write_json(os.path.join("assets", "materials", name), m, compact=False)
    outputs = {
        "assets/prefabs/LevelCar0.json": build_car(),
        "assets/scenes/BeginnerLevels.json": beginner.build_beginner(),
        "assets/scenes/Stunt.json": stunt.build_stunt(),
        "assets/scenes/EndLess.json": endless.build_endless(),
    }
    for path, data in outputs.items():
        write_json(path, data)
    timing.print_report()
