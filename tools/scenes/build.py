"""One command writes every generated level output: the pack scenes, their materials
and the HUD sprites."""
import os

from . import advance, beginner, endless, expert, intermediate, scene, stunt, timing
from .car import MATERIALS
from .scene import ROOT, write_json


PACKS = [  # scene, levels, builder
    ("BeginnerLevels", 10, beginner.build_beginner),
    ("IntermediateLevels", 10, intermediate.build_intermediate),
    ("ExpertLevels", 10, expert.build_expert),
    ("AdvanceLevels", 10, advance.build_advance),
    ("Stunt", len(stunt.STUNT_LEVELS), stunt.build_stunt),
    ("EndLess", 1, endless.build_endless),
]


def plan():
    """Every level the autopilot drives: [(scene, LevelID)]."""
    return [(name, n) for name, count, _ in PACKS for n in range(count)]


def write_all(sprites=True):
    timing.MEASURED.clear()
    timing.REPORT.clear()
    timing.load_times()
    if sprites:
        import level_sprites
        level_sprites.main(ROOT)
    for name, m in MATERIALS.items():
        write_json(os.path.join("assets", "materials", name), m, compact=False)
    for name, _, build in PACKS:
        scene.ID.n = 0  # ids count from 1 in every scene
        write_json("assets/scenes/%s.json" % name, build())


def main(argv):
    sprites = "--no-sprites" not in argv
    if "--measure" in argv:
        # The tracks as they are now, driven; then the allowances from the new times.
        timing.MEASURING = True
        write_all(sprites)
        timing.measure(argv[argv.index("--measure") + 1], plan())
        timing.MEASURING = False
    write_all(sprites)
    timing.print_report()
