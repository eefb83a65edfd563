"""\"AdvanceLevels\": ten levels from the pad at (0, 20, 0) heading +Z, at night with lit road edges.
Everything of the earlier packs, tighter lines, landings onto curves and obstacle lanes."""
from .looks import NIGHT
from .pack import timed_pack
from .track import Track

# Each level's `stretch` sets its autopilot time (see the allowance table printed by the tool).
STRETCH = [2.1, 3.55, 2.77, 2.94, 2.97, 4.24, 3.17, 3.21, 3.15, 2.6]


def advance_tracks():
    T = []
    k = STRETCH

    # 0 "Night Lanes": crates staggered across the middle of the straights: weave between them.
    t = Track(stretch=k[0])
    t.straight(240).booster().straight(100).lane(320, 8, 1.8).turn(70, 130, bank=12).straight(120)
    t.lane(320, 8, 1.6, kind="stc").turn(-100, 110, bank=-14).straight(200).booster().straight(120)
    t.lane(300, 6, 1.8).turn(40, 170).straight(460)
    T.append(("Night Lanes", t))

    # 1 "Curve Landing": every gap lands on the way into a bend.
    t = Track(stretch=k[1])
    t.straight(240).booster().straight(140).step_gap(12, 2.2).turn(60, 120, bank=12).straight(200)
    t.step_gap(13, 2.4).turn(-90, 110, bank=-14).straight(200).booster().straight(100)
    t.step_gap(14, 2.4).turn(50, 140, bank=12).straight(460)
    T.append(("Curve Landing", t))

    # 2 "Hairpin Heights": climbing hairpins with reset volumes on their outer rails.
    t = Track(width=15, stretch=k[2])
    t.straight(260).booster().straight(100).turn(170, 55, rise=10, reset=True).straight(240)
    t.turn(-80, 100, bank=-12).straight(200).turn(-100, 60, rise=-8, reset=True).straight(200).booster()
    t.straight(160).turn(80, 120, bank=12).straight(480)
    T.append(("Hairpin Heights", t))

    # 3 "The Needle": narrow bridges on bends.
    t = Track(stretch=k[3])
    t.straight(240).booster().straight(120).narrow(200, 8).turn(60, 140, bank=10).straight(100)
    t.narrow(220, 7.5).turn(-100, 120, bank=-12).straight(200).booster().straight(100)
    t.narrow(240, 7.5).straight(100).turn(40, 170).straight(460)
    T.append(("The Needle", t))

    # 4 "Lane Change": forks with crates in the main lane.
    t = Track(width=15, stretch=k[4])
    t.straight(200).booster().straight(80)
    b = t.split(360, side=1)
    b.booster(at=120)
    t.straight(60).turn(-80, 120, bank=-12).lane(280, 6, 2.0, kind="stc").straight(100)
    t.split(360, side=-1)
    t.straight(80).turn(70, 130, bank=12).lane(260, 6, 4.0).straight(460)
    T.append(("Lane Change", t))

    # 5 "Sky Curves": kicker jumps that land on the way into banked bends, high above the ground.
    t = Track(stretch=k[5])
    t.straight(240).booster().straight(100).turn(90, 120, rise=12, bank=12).straight(140).jump(12, 6, land=50)
    t.turn(-70, 120, bank=-14).straight(160).booster().straight(100).jump(13, 6, land=50)
    t.turn(80, 120, bank=14).straight(200, rise=-12).step_gap(13, 2.4).turn(-50, 140, bank=-12).straight(460)
    T.append(("Sky Curves", t))

    # 6 "Gauntlet": pushers and respawning crates down a long run.
    t = Track(width=15, stretch=k[6])
    t.straight(200).booster().straight(100).pusher(across=5.6).straight(120).lane(280, 6, 4.4, kind="stc")
    t.turn(90, 110, bank=14).straight(120).pusher(across=-5.6).straight(120).lane(280, 6, 4.4, kind="stc")
    t.turn(-120, 100, bank=-14).straight(140).booster().pusher(across=5.6).straight(160)
    t.lane(240, 4, 4.4).turn(40, 170).straight(460)
    T.append(("Gauntlet", t))

    # 7 "Night Bridges": narrow bridges ending in gaps that land on curves.
    t = Track(stretch=k[7])
    t.straight(240).booster().straight(120).narrow(200, 8).step_gap(12, 2.2).turn(60, 130, bank=12)
    t.straight(200).narrow(220, 8).step_gap(14, 2.4).turn(-90, 120, bank=-14).straight(160).booster()
    t.straight(100).rolling(300, 3, 2).straight(60).jump(13, 7).straight(200).turn(40, 170).straight(460)
    T.append(("Night Bridges", t))

    # 8 "Twister": tight banked esses on a narrowed deck, crates at the exits.
    t = Track(width=12, stretch=k[8])
    t.straight(240).booster().straight(100)
    for r in (110, 95, 85, 80):
        t.turn(55, r, bank=15).straight(40).turn(-55, r, bank=-15).straight(60).stc(across=3.2).straight(80)
    t.booster().straight(200).step_gap(12, 2.2).straight(160).turn(40, 170).straight(460)
    T.append(("Twister", t))

    # 9 "Grand Finale": the longest, everything in one run.
    t = Track(width=15, stretch=k[9])
    t.straight(200).booster().straight(100).lane(260, 6, 1.8).turn(100, 110, rise=10, bank=14)
    t.straight(120).jump(13, 6, land=50).turn(-80, 120, bank=-14).narrow(200, 8).step_gap(14, 2.4)
    t.straight(160).pusher(across=5.6).straight(100).turn(-90, 110, bank=-14).straight(60)
    t.split(360, side=1)
    t.lane(260, 6, 4.4, kind="stc").turn(70, 130, bank=12).straight(160, rise=-10).booster()
    t.step_gap(15, 2.6).turn(-40, 160).straight(460)
    T.append(("Grand Finale", t))
    return T


def build_advance():
    return timed_pack("AdvanceLevels", advance_tracks(), NIGHT, 1.25)
