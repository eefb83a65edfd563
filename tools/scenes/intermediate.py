"""\"IntermediateLevels\": ten levels from the pad at (0, 20, 0) heading +Z, a warm desert afternoon.
New in this pack: banked curves, the first gaps, boxes on the deck and split paths."""
from .looks import DESERT
from .pack import timed_pack
from .track import Track

# Each level's `stretch` sets its autopilot time (see the allowance table printed by the tool).
STRETCH = [1.58, 2.04, 1.8, 2.07, 1.66, 2.33, 1.84, 2.14, 2.26, 1.71]


def intermediate_tracks():
    T = []
    k = STRETCH

    # 0 "Banked Bowl": two steeply banked half-bowls, out and back the other way.
    t = Track(stretch=k[0])
    t.straight(220).booster().straight(140).turn(120, 90, bank=16).straight(200)
    t.turn(-120, 90, bank=-16).straight(240).booster().straight(160).turn(60, 150).straight(320)
    T.append(("Banked Bowl", t))

    # 1 "First Gap": two short gaps down onto a lower deck, a bend between them.
    t = Track(stretch=k[1])
    t.straight(200).booster().straight(160).step_gap(8).straight(220).turn(70, 120).straight(200)
    t.step_gap(10).straight(260).turn(-70, 120, bank=-12).straight(340)
    T.append(("First Gap", t))

    # 2 "Crate Alley": boxes standing left and right down the straights.
    t = Track(stretch=k[2])
    t.straight(160).lane(300, 6, 4.2).turn(-60, 130).straight(140).booster().straight(120)
    t.lane(320, 8, 4.2).turn(80, 110, bank=14).straight(200).lane(240, 4, 4.4).straight(260)
    T.append(("Crate Alley", t))

    # 3 "The Fork": the road splits in two and joins again, twice.
    t = Track(stretch=k[3])
    t.straight(180).booster().straight(60)
    t.split(320, side=1).booster(at=None)
    t.straight(120).turn(-70, 140).straight(160)
    t.split(320, side=-1)
    t.straight(140).turn(50, 160).straight(360)
    T.append(("The Fork", t))

    # 4 "Canyon Esses": banked esses, each pair tighter than the last.
    t = Track(stretch=k[4])
    t.straight(200).booster().straight(100)
    for r in (150, 120, 100):
        t.turn(50, r, bank=14).straight(60).turn(-50, r, bank=-14).straight(140)
    t.booster().straight(200).turn(40, 160).straight(340)
    T.append(("Canyon Esses", t))

    # 5 "Twin Gaps": gaps in pairs, a lower deck after each.
    t = Track(stretch=k[5])
    t.straight(220).booster().straight(140).step_gap(9).straight(80).step_gap(11).straight(240)
    t.turn(90, 110, bank=14).straight(200).step_gap(10).straight(80).step_gap(12).straight(220)
    t.turn(-60, 140).straight(340)
    T.append(("Twin Gaps", t))

    # 6 "Box Garden": boxes on banked bends and a fork through a field of them.
    t = Track(width=15, stretch=k[6])
    t.straight(200).lane(260, 6, 4.6).turn(70, 110, bank=15).straight(120)
    t.split(340, side=1)
    t.lane(260, 6, 4.6).turn(-110, 100, bank=-15).straight(160).booster().straight(180)
    t.turn(40, 170).lane(240, 4, 4.6).straight(300)
    T.append(("Box Garden", t))

    # 7 "High Road": a climb to a high fork, a gap at the top and the long way down.
    t = Track(stretch=k[7])
    t.straight(200).booster().straight(100).turn(100, 120, rise=12, bank=12).straight(160)
    t.split(340, side=-1)
    t.straight(80).step_gap(10).straight(200).turn(-100, 120, rise=-6, bank=-12).straight(200, rise=-6)
    t.booster().straight(200).turn(50, 160).straight(340)
    T.append(("High Road", t))

    # 8 "Dune Rollers": rolling dunes with gaps between the crests.
    t = Track(stretch=k[8])
    t.straight(200).booster().straight(80).rolling(360, 3, 2).step_gap(9).straight(100)
    t.turn(-80, 120, bank=-14).rolling(360, 3, 2).straight(60).step_gap(11).straight(160)
    t.turn(80, 120, bank=14).straight(120).booster().rolling(300, 2.5, 2).straight(320)
    T.append(("Dune Rollers", t))

    # 9 "Desert Marathon": the longest, everything of the pack in one run.
    t = Track(width=15, stretch=k[9])
    t.straight(200).booster().straight(100).turn(110, 95, bank=16).straight(120).step_gap(10)
    t.straight(120).lane(240, 6, 4.6).turn(-70, 130, bank=-14).straight(100)
    t.split(340, side=1)
    t.rolling(320, 3, 2).turn(-90, 110, bank=-15).straight(120).booster().step_gap(12).straight(160)
    t.turn(50, 150).turn(-50, 150).lane(200, 4, 4.6).straight(360)
    T.append(("Desert Marathon", t))
    return T


def build_intermediate():
    return timed_pack("IntermediateLevels", intermediate_tracks(), DESERT, 1.45)
