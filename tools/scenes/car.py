"""The level car: TestCar plus the level's needs, and the level materials."""
import json
import os

from .scene import ROOT


def build_car():
    with open(os.path.join(ROOT, "assets", "prefabs", "TestCar.json")) as f:
        car = json.load(f)
    root = car["objects"][0]
    root["name"] = "LevelCar0"
    root["tag"] = "Player"
    model = root["children"][0]  # first child: the body; its child 3 is the boost effect
    assert model["children"][3]["name"] == "BoostFlame", "TestCar's boost effect moved"
    model["children"].append({"name": "Neon", "tag": "Neon", "transform": {"position": [0, -0.28, 0]},
                              "components": [{"type": "Light", "lightType": "Point", "color": [0.2, 0.8, 1.0],
                                              "intensity": 1.2, "range": 4.5}]})
    model["children"].append({"name": "HeadLights", "transform": {"position": [0, 0.12, 2.02],
                                                                  "scale": [1.3, 0.1, 0.04]},
                              "components": [{"type": "MeshRenderer", "mesh": "box",
                                              "material": "materials/LevelHeadLight.json"}]})
    root["components"].append({"type": "LevelResultScript"})
    return car


MATERIALS = {
    "LevelBooster.json": {"color": [1, 0.55, 0.1, 1], "emission": [0.9, 0.4, 0.05]},
    "LevelBoosterCore.json": {"color": [1, 0.95, 0.6, 1], "emission": [1.0, 0.9, 0.4], "unlit": True},
    "LevelKicker.json": {"color": [1, 0.78, 0.1, 1]},
    "LevelPusher.json": {"color": [0.55, 0.2, 0.75, 1], "emission": [0.08, 0.02, 0.12]},
    "LevelObstacle.json": {"color": [0.85, 0.3, 0.12, 1], "emission": [0.12, 0.03, 0.0]},
    "LevelGate.json": {"color": [0.2, 0.85, 0.45, 1], "emission": [0.1, 0.45, 0.2]},
    "LevelHeadLight.json": {"color": [1, 1, 0.9, 1], "emission": [1, 1, 0.85], "unlit": True},
}
