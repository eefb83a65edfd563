"""\"EndLess\": one long ride with twelve save points and a finish after the twelfth."""
from . import timing
from .layout import CAR_HEIGHT, level_scene, vehicle_loader_obj
from .looks import SUNSET, scenery
from .pieces import fall_zones, road_obj
from .scene import comp, obj, ref, tr
from .track import Track, check_crossings

ENDLESS_Y = 30.0
STRETCH = 2.1  # sets the ride's length: five to eight minutes of driving


def build_endless():
    look = SUNSET
    t = Track(start=(0.0, ENDLESS_Y, -12.0), width=14, stretch=STRETCH)
    saves = []  # distances of the save points
    t.straight(200).booster().straight(150)
    recipe = [
        lambda: t.turn(90, 140).straight(250).booster().straight(150),
        lambda: t.rolling(480, 2.5, 3).straight(100).step_gap(10, 2.0).straight(100),
        lambda: t.turn(-120, 110, rise=8).straight(200).hump(height=1.0).straight(250),
        lambda: t.straight(150).booster().turn(60, 160, bank=12).narrow(160, 9).straight(200),
        lambda: t.turn(-60, 120).turn(60, 120).straight(150).lane(200, 4, 4.2).straight(100),
        lambda: t.straight(200, rise=-8).turn(150, 90).straight(250),
        lambda: t.rolling(420, 2.5, 3).booster().straight(100).step_gap(12, 2.2).straight(150),
        lambda: t.turn(-90, 130, rise=10).straight(150).jump(12, 7).straight(150),
        lambda: t.turn(45, 150).turn(-45, 150).straight(100).narrow(160, 9).booster().straight(150),
        lambda: t.straight(200, rise=-10).turn(120, 100).straight(200),
        lambda: t.turn(-70, 140).rolling(420, 2.5, 3).straight(60).step_gap(10, 2.0).straight(100),
        lambda: t.straight(150).booster().turn(50, 160).straight(250),
    ]
    gate_objs = [obj("Start", tr((0, ENDLESS_Y + CAR_HEIGHT, 0)))]
    for k, step in enumerate(recipe):
        step()
        # a save point on the straight just walked: 40 m back from here
        saves.append(t.d - 40)
    t.straight(300).booster().straight(200)
    check_crossings("EndLess", t)
    road, pieces = road_obj(t, look, step=3.0)
    # Save points ride on the road too (RoadAnchor), at the deck's height plus the car's.
    for k, at in enumerate(saves):
        gate = obj("SavePoint%d" % (k + 1), None, [
            comp("RoadAnchor", road=ref(road), distance=round(at, 2), height=CAR_HEIGHT),
            comp("BoxCollider", isTrigger=True, size=[17, 7, 2]), comp("SavePoint")], [
            obj("Arch", tr((0, 4.3 - CAR_HEIGHT, 0), scale=(17.5, 0.7, 0.7)),
                [comp("MeshRenderer", mesh="box", material="materials/LevelGate.json")])])
        gate_objs.append(gate)
    level = obj("Level0", None, None, [road] + pieces + fall_zones(t))
    measured = timing.MEASURED.get(("EndLess", 0))
    secs = measured if measured else t.d / 22.0
    timing.REPORT.append(("EndLess", 0, "Sunset Ride", round(t.d), round(secs, 1), "measured" if measured else "est",
                   None))
    # The clock counts up in "EndLess"; entry 0 only has to exist for the finish.
    allowances = [(59, 59)]
    loader = vehicle_loader_obj((0, ENDLESS_Y, 0), 0, gate_objs)
    look = dict(look, world=scenery(look, [t], ground_y=-20))
    # The save points are part of the level (they sit on its road); the start entry with them.
    level["children"].extend(gate_objs)
    return level_scene("EndLess", [level], look, allowances, loader)
