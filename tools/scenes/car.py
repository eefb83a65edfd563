"""The garage's cars as the level scenes list them (built by tools/make_cars.py), and the level
materials."""
import glob
import os

from .scene import ROOT


def car_prefabs():
    """Every car template, by car number: assets/prefabs/Car0.json, Car1.json, ..."""
    found = glob.glob(os.path.join(ROOT, "assets", "prefabs", "Car[0-9]*.json"))
    numbers = sorted(int(os.path.basename(p)[3:-5]) for p in found)
    assert numbers == list(range(len(numbers))) and numbers, "car templates missing: run tools/make_cars.py"
    return ["prefabs/Car%d.json" % n for n in numbers]


MATERIALS = {
    "LevelBooster.json": {"color": [1, 0.55, 0.1, 1], "emission": [0.9, 0.4, 0.05]},
    "LevelBoosterCore.json": {"color": [1, 0.95, 0.6, 1], "emission": [1.0, 0.9, 0.4], "unlit": True},
    "LevelKicker.json": {"color": [1, 0.78, 0.1, 1]},
    "LevelPusher.json": {"color": [0.55, 0.2, 0.75, 1], "emission": [0.08, 0.02, 0.12]},
    "LevelObstacle.json": {"color": [0.85, 0.3, 0.12, 1], "emission": [0.12, 0.03, 0.0]},
    "LevelGate.json": {"color": [0.2, 0.85, 0.45, 1], "emission": [0.1, 0.45, 0.2]},
    "LevelHeadLight.json": {"color": [1, 1, 0.9, 1], "emission": [1, 1, 0.85], "unlit": True},
}
