#!/usr/bin/env python3
"""Writes the garage scene from its description in tools/scenes/garage.py.

    python3 tools/make_garage.py            # scene, materials and sprites
    python3 tools/make_garage.py --no-sprites

Outputs (all generated, do not edit by hand):
    assets/scenes/Garage.json
    assets/materials/Garage*.json
    assets/sprites/garage/*.png         (tools/garage_sprites.py)
"""
import os
import sys

if __name__ == "__main__":
    sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
    from scenes.garage import main
    main(sys.argv[1:])
