#!/usr/bin/env python3
"""Writes the level scenes from compact descriptions (the cars they list come from tools/make_cars.py).

    python3 tools/make_levels.py            # all outputs
    python3 tools/make_levels.py --no-sprites

Outputs (all generated, do not edit by hand):
    assets/scenes/BeginnerLevels.json, Stunt.json, EndLess.json
    assets/materials/Level*.json
    assets/sprites/level/*.png          (tools/level_sprites.py)

Every pack shares one layout (`level_scene`): the HUD canvas (children 7, 8 and 10 are the
level-complete dialog, the game-over dialog and the upgrade notice), the driver controls, the clock,
the loader, the camera and the sky. A pack adds its tracks: each level is one object under "Levels"
holding a Road (a path of control points) and the pieces placed along it with RoadAnchor.

The code lives in the package tools/scenes/ (scene and UI helpers shared with the other scene
generators, the level-scene layout, the track builder and its pieces, the looks, one module per pack,
the measuring). Tracks are written as turtle paths: `straight`, `turn` and `hill` steps from the start pad, with
marks for the pieces. Allowances in MinList/SecList come from `time` (autopilot seconds) x the pack
factor; levels whose time was not measured yet are marked "est" in ALLOWANCES below.
"""
import os
import sys

if __name__ == "__main__":
    sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
    from scenes.build import main
    main(sys.argv[1:])
