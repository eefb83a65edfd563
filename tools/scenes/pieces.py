"""A track made into scene objects: the Road with its control points and the pieces along it."""
import math

from . import scenery
from .scene import comp, obj, ref, tr
from .track import check_crossings


def road_obj(track, look, name="Road", finish=True, step=2.0, order=0):
    # The deck's renderer comes first with the look's road surface (markings); the Road keeps it.
    deck = comp("MeshRenderer", material=scenery.look_materials(look)["road"]) if "name" in look else None
    road = obj(name, tr(), ([deck] if deck else []) + [comp("Road", points=track.points, step=step, thickness=1.2,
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
        elif kind == "stc":
            # Respawns at its holder's place: the holder rides on the road, the obstacle is its child.
            pieces.append(obj("Obstacle%d" % i, None, [anchor(across=p[2], height=1.01)], [
                obj("Crate", tr(scale=(2.0, 2.0, 2.0)), [
                    comp("Rigidbody", mass=220), comp("BoxCollider"), comp("Hardens"),
                    comp("MeshRenderer", mesh="box", material="materials/LevelObstacle.json")], tag="Stc")]))
        elif kind == "reset":
            pieces.append(obj("ResetVolume%d" % i, None, [
                anchor(across=p[2], height=0.9), comp("BoxCollider", isTrigger=True, size=[1.4, 1.6, p[3]]),
                comp("ResetCar")]))
    if "name" in look:
        scenery.record(track)
        pieces += scenery.road_props(track, road, look)
    return road, pieces


def fall_zones(track, width_margin=12.0, below=4.5, high=6.0, every=40.0):
    """Game-over zones just under and beside the elevated stretches (`high` m or more above the
    course's lowest deck) and under every gap, so a car that falls there is caught at once instead
    of after the long drop to the zone under the whole course. No zone where another stretch of the
    course passes below."""
    pts = track.points
    dist = [0.0]
    for a, b in zip(pts, pts[1:]):
        dist.append(dist[-1] + math.dist(a["position"], b["position"]))
    low = min(p["position"][1] for p in pts)
    zones = []
    i = 0
    while i < len(pts) - 1:
        j = i + 1
        while j < len(pts) - 1 and dist[j] - dist[i] < every and not pts[j - 1].get("gap"):
            j += 1
        a, b = pts[i]["position"], pts[j]["position"]
        gap = any(pts[k].get("gap") for k in range(i, j))
        y = min(a[1], b[1])
        if gap or y - low >= high:
            mid = [(a[0] + b[0]) / 2, y - below, (a[2] + b[2]) / 2]
            w = max(pts[i]["width"], pts[j]["width"]) + 2 * width_margin
            length = math.hypot(b[0] - a[0], b[2] - a[2])
            clear = True
            for k, q in enumerate(pts):
                if abs(dist[k] - (dist[i] + dist[j]) / 2) < length / 2 + 30:
                    continue
                c = q["position"]
                if c[1] < y and math.hypot(c[0] - mid[0], c[2] - mid[2]) < length / 2 + w / 2 + q["width"]:
                    clear = False
                    break
            if clear:
                heading = math.degrees(math.atan2(b[0] - a[0], b[2] - a[2]))
                zones.append(obj("FallZone%d" % len(zones), tr(mid, (0, heading, 0)), [
                    comp("BoxCollider", isTrigger=True, size=[round(w, 2), 2.0, round(length + 8, 2)])],
                    tag="GameOver"))
        i = j
    return zones


def level_obj(name, track, look, idea, active=True, extra=()):
    check_crossings(name + " " + idea, track)
    road, pieces = road_obj(track, look)
    kids = [road] + pieces
    for k, b in enumerate(track.branches):
        broad, bpieces = road_obj(b, look, name="SideRoad%d" % k, finish=False, order=-1)
        kids += [broad] + bpieces
    kids += fall_zones(track)
    return obj(name, None, None, kids + list(extra), active=active), track


def start_pad(pos, heading, look):
    """A gate over the start pad (scenery, no colliders)."""
    x, y, z = pos
    post = lambda dx: obj("Post", tr((dx, 4.6, 0), scale=(0.6, 9.2, 0.6)),
                          [comp("MeshRenderer", mesh="box", color=look["kerb"])])
    return obj("StartGate", tr((x, y, z + 4), (0, heading, 0)), None, [
        post(-7.6), post(7.6),
        obj("Beam", tr((0, 9.4, 0), scale=(15.8, 0.9, 0.7)), [comp("MeshRenderer", mesh="box", color=look["kerb2"])])])
