"""\"ExpertLevels\": ten levels from the pad at (0, 20, 0) heading +Z, at dusk. New in this pack: narrow
bridges, bigger gaps, respawning obstacles and hills before the jumps."""
from .looks import DUSK
from .pack import timed_pack
from .track import Track

# Each level's `stretch` sets its autopilot time (see the allowance table printed by the tool).
STRETCH = [2.1, 2.24, 2.18, 2.22, 2.99, 2.71, 2.83, 2.59, 2.62, 2.12]


def expert_tracks():
    T = []
    k = STRETCH

    # 0 "Narrow Bridge": one long bridge without rails across the middle of the course.
    t = Track(stretch=k[0])
    t.straight(240).booster().straight(160).turn(60, 140).straight(120).narrow(240, 8)
    t.straight(160).turn(-90, 120, bank=-12).straight(200).booster().straight(160).turn(30, 200).straight(400)
    T.append(("Narrow Bridge", t))

    # 1 "Long Gap": gaps of 14 and 16 m down onto lower decks.
    t = Track(stretch=k[1])
    t.straight(240).booster().straight(160).step_gap(14, 2.4).straight(260).turn(-80, 120, bank=-12)
    t.straight(200).booster().straight(100).step_gap(16, 2.6).straight(260).turn(60, 150).straight(400)
    T.append(("Long Gap", t))

    # 2 "Rolling Crates": crates that slide away when hit and are back in place 10 s later.
    t = Track(stretch=k[2])
    t.straight(200).booster().straight(100).lane(300, 5, 4.0, kind="stc").turn(70, 130, bank=12)
    t.straight(160).lane(300, 6, 4.0, kind="stc").turn(-100, 110, bank=-14).straight(200).booster()
    t.straight(140).lane(240, 4, 4.0, kind="stc").straight(380)
    T.append(("Rolling Crates", t))

    # 3 "Hill Jump": rolling hills, then a kicker over a gap at the bottom of the last one.
    t = Track(stretch=k[3])
    t.straight(200).booster().straight(80).rolling(320, 3, 2).straight(60).jump(12, 7)
    t.straight(160).turn(80, 120, bank=14).straight(160).rolling(320, 3.5, 2).straight(60).jump(14, 7)
    t.straight(160).turn(-50, 160).straight(400)
    T.append(("Hill Jump", t))

    # 4 "Tightrope": two narrow bridges with a bend between them.
    t = Track(stretch=k[4])
    t.straight(240).booster().straight(120).narrow(200, 8).straight(100).turn(-90, 130, bank=-12)
    t.straight(120).narrow(240, 7.5).straight(160).booster().straight(120).turn(60, 150).straight(400)
    T.append(("Tightrope", t))

    # 5 "Gap Ladder": three gaps, each longer than the last.
    t = Track(stretch=k[5])
    t.straight(240).booster().straight(120).step_gap(12, 2.2).straight(200).turn(70, 130, bank=12)
    t.straight(160).step_gap(14, 2.4).straight(200).turn(-110, 110, bank=-14).straight(140).booster()
    t.straight(100).step_gap(17, 2.8).straight(260).turn(40, 170).straight(400)
    T.append(("Gap Ladder", t))

    # 6 "Crate Storm": respawning crates on bends and on a narrow stretch.
    t = Track(width=15, stretch=k[6])
    t.straight(200).booster().straight(80).lane(260, 6, 4.4, kind="stc").turn(90, 110, bank=14)
    t.lane(240, 4, 4.4, kind="stc").narrow(160, 9).straight(100).turn(-120, 100, bank=-14)
    t.straight(120).booster().lane(300, 8, 4.4, kind="stc").turn(40, 170).straight(420)
    T.append(("Crate Storm", t))

    # 7 "Bridge and Gap": a narrow bridge ending in a gap, twice.
    t = Track(stretch=k[7])
    t.straight(240).booster().straight(120).narrow(180, 8.5).step_gap(12, 2.2).straight(200)
    t.turn(80, 120, bank=12).straight(200).booster().straight(80).narrow(200, 8).step_gap(14, 2.4)
    t.straight(200).turn(-80, 130, bank=-12).straight(160).rolling(300, 3, 2).straight(400)
    T.append(("Bridge and Gap", t))

    # 8 "Dusk Mountain": a long climb, hills and jumps at the top, and the run down.
    t = Track(stretch=k[8])
    t.straight(200).booster().straight(100).turn(120, 110, rise=14, bank=12).straight(160, rise=6)
    t.rolling(300, 3, 2).straight(60).jump(13, 7).straight(160).turn(-120, 110, rise=-8, bank=-12)
    t.narrow(200, 8.5).straight(120).step_gap(15, 2.6).straight(200, rise=-10).booster()
    t.straight(160).turn(60, 150).straight(400)
    T.append(("Dusk Mountain", t))

    # 9 "Expert Finale": the longest, everything of the pack in one run.
    t = Track(width=15, stretch=k[9])
    t.straight(200).booster().straight(100).narrow(200, 8.5).straight(80).step_gap(14, 2.4)
    t.straight(160).turn(100, 110, bank=14).lane(240, 5, 4.4, kind="stc").rolling(300, 3, 2)
    t.straight(60).jump(14, 7).straight(140).turn(-130, 100, bank=-14).straight(120).booster()
    t.narrow(220, 8).straight(100).step_gap(16, 2.6).straight(200).turn(50, 160)
    t.lane(240, 4, 4.4, kind="stc").straight(420)
    T.append(("Expert Finale", t))
    return T


def build_expert():
    return timed_pack("ExpertLevels", expert_tracks(), DUSK, 1.35)
