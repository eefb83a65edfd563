"""A track made into scene objects: the Road with its control points and the pieces along it."""
import math

from .scene import comp, obj, ref, tr
from .track import check_crossings


def road_obj(track, look, name="Road", finish=True, step=2.0, order=0):
    road = obj(name, tr(), [comp("Road", points=track.points, step=step, thickness=1.2,
                                 roadColor=look["road"], kerbColor=look["kerb"], kerbColor2=look["kerb2"],
                                 structureColor=look["structure"], gameOverZone=True, finish=finish,
                                 autopilotOrder=order)], tag="Road")
    pieces = []
    for i, p in enumerate(track.pieces):
        kind, at = p[0], p[1]
        anchor = lambda **kw: comp("RoadAnchor", road=ref(road), distance=round(at, 2), **kw)
        if kind == "booster":
            pieces.append(obj("Booster%d" % i, None, [
                anchor(across=p[2], height=1.4), comp("BoxCollider", isTrigger=True, size=[3.2, 2.6, 3.2]),
                comp("BoosterRotation")], [
                obj("Disc", tr(rot=(0, 0, 90), scale=(2.2, 0.25, 2.2)), [
                    comp("MeshRenderer", mesh="cylinder", material="materials/LevelBooster.json")]),
                obj("Core", tr(scale=(0.8, 0.8, 0.8)), [
                    comp("MeshRenderer", mesh="sphere", material="materials/LevelBoosterCore.json")])]))
        elif kind == "kicker":
            angle, length, width = p[3], p[4], p[5] or 6.0
            h = 0.6
            # The ramp's entry edge sits on the deck: lift the centre by half its rise.
            lift = (length / 2) * math.sin(math.radians(angle)) - (h / 2) * math.cos(math.radians(angle)) + 0.02
            pieces.append(obj("Kicker%d" % i, tr(scale=(width, h, length)), [
                anchor(across=p[2], height=round(lift, 3), rotation=[-angle, 0, 0]),
                comp("BoxCollider"), comp("MeshRenderer", mesh="box", material="materials/LevelKicker.json")],
                tag="Road"))
        elif kind == "boards":
            for side in (-1, 1):
                pieces.append(obj("KickerBoard%d" % i, tr(scale=(0.25, 1.2, 3.0)), [
                    anchor(across=side * (track.width / 2 + 0.6), height=0.6),
                    comp("MeshRenderer", mesh="box", material="materials/LevelKicker.json")]))
        elif kind == "pusher":
            pieces.append(obj("Pusher%d" % i, tr(scale=(2.4, 1.6, 3.2)), [
                anchor(across=p[2], height=0.85), comp("Rigidbody", mass=2500, drag=3, angularDrag=8),
                comp("BoxCollider"), comp("AddForce"),
                comp("MeshRenderer", mesh="box", material="materials/LevelPusher.json")]))
        elif kind == "box":
            pieces.append(obj("box", tr(scale=(1.6, 1.6, 1.6)), [
                anchor(across=p[2], height=0.82), comp("Rigidbody", mass=150), comp("BoxCollider"),
                comp("Hardens"), comp("MeshRenderer", mesh="box", color=[0.75, 0.52, 0.28])]))
        elif kind == "reset":
            pieces.append(obj("ResetVolume%d" % i, None, [
                anchor(across=p[2], height=0.9), comp("BoxCollider", isTrigger=True, size=[1.4, 1.6, p[3]]),
                comp("ResetCar")]))
    return road, pieces


def level_obj(name, track, look, idea, active=True, extra=()):
    check_crossings(name + " " + idea, track)
    road, pieces = road_obj(track, look)
    return obj(name, None, None, [road] + pieces + list(extra), active=active), track


def start_pad(pos, heading, look):
    """A gate over the start pad (scenery, no colliders)."""
    x, y, z = pos
    post = lambda dx: obj("Post", tr((dx, 4.6, 0), scale=(0.6, 9.2, 0.6)),
                          [comp("MeshRenderer", mesh="box", color=look["kerb"])])
    return obj("StartGate", tr((x, y, z + 4), (0, heading, 0)), None, [
        post(-7.6), post(7.6),
        obj("Beam", tr((0, 9.4, 0), scale=(15.8, 0.9, 0.7)), [comp("MeshRenderer", mesh="box", color=look["kerb2"])])])
