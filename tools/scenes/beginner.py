"""\"BeginnerLevels\": ten levels from one pad at (0, 20, 0) heading +Z."""
from .looks import BRIGHT_DAY
from .pack import timed_pack
from .track import Track

# Each level's `stretch` sets its autopilot time (see the allowance table printed by the tool).
BEGINNER_STRETCH = [2.31, 1.82, 1.96, 1.51, 1.62, 1.36, 1.5, 1.65, 1.79, 1.15]


def beginner_tracks():
    T = []
    k = BEGINNER_STRETCH

    # 0 "First Drive": a long straight and one wide sweeping S.
    t = Track(stretch=k[0])
    t.straight(160).booster().straight(60).turn(45, 160).straight(120).turn(-45, 160).straight(300)
    T.append(("First Drive", t))

    # 1 "Boost Lane": three boosters down a straight, then a wide right-hander and a long run home.
    t = Track(stretch=k[1])
    t.straight(90).booster().straight(90).booster().straight(90).booster().straight(120)
    t.turn(90, 120).straight(160).turn(-30, 200).straight(220)
    T.append(("Boost Lane", t))

    # 2 "Little Kickers": two small kickers on the straights between gentle bends.
    t = Track(stretch=k[2])
    t.straight(140).hump(height=0.9).straight(160).turn(-40, 150).straight(100)
    t.hump(height=1.0).straight(150).turn(50, 140).booster().straight(260)
    T.append(("Little Kickers", t))

    # 3 "Rolling Hills": long low humps on the straights, then a climbing curve.
    t = Track(stretch=k[3])
    t.straight(100).rolling(480, 3, 3).turn(60, 130, rise=6).straight(80).booster()
    t.rolling(340, 3, 2).turn(-60, 130, rise=-6).straight(260)
    T.append(("Rolling Hills", t))

    # 4 "Hairpin Hello": out, a wide U-turn, and back alongside.
    t = Track(width=15, stretch=k[4])
    t.straight(300).booster().straight(120).turn(180, 48, reset=True).straight(160).booster()
    t.straight(200).turn(-60, 120).straight(320)
    T.append(("Hairpin Hello", t))

    # 5 "Spiral Up": a long climbing right-hand spiral, the view from the top, and a run down.
    t = Track(stretch=k[5])
    t.straight(160).turn(270, 70, rise=18, reset=True).straight(120).booster().straight(160, rise=-10)
    t.straight(60).hump(height=1.0).straight(200, rise=-8).turn(-70, 220).straight(320)
    T.append(("Spiral Up", t))

    # 6 "Slalom": alternating bends with boosters on the short straights.
    t = Track(stretch=k[6])
    t.straight(160)
    for i in range(6):
        t.turn(55 if i % 2 == 0 else -55, 85).straight(50)
        if i % 2 == 1:
            t.booster()
        t.straight(40)
    t.turn(27.5, 120).straight(320)
    T.append(("Slalom", t))

    # 7 "Kicker Row": three kickers in a row, a bigger one last, and curves between the runs.
    t = Track(stretch=k[7])
    t.straight(160).hump(height=1.0).straight(130).hump(height=1.1).straight(130)
    t.hump(height=1.3).straight(180).turn(80, 110).booster().straight(200)
    t.turn(-80, 110).straight(160).rolling(320, 3, 2).straight(320)
    T.append(("Kicker Row", t))

    # 8 "The Pusher": a long lap with the first pusher on the last straight, beside the line.
    t = Track(width=15, stretch=k[8])
    t.straight(150).booster().straight(100).turn(90, 120).straight(140).rolling(320, 3, 2)
    t.turn(-120, 100, reset=True).straight(100).booster().straight(120).turn(60, 140).straight(120)
    t.pusher(across=5.3).straight(100).hump(height=1.0).straight(150)
    T.append(("The Pusher", t))

    # 9 "Grand Tour": the longest, everything of the pack in one run.
    t = Track(width=15, stretch=k[9])
    t.straight(150).booster().straight(80).hump(height=1.0).straight(100)
    t.turn(90, 110, rise=6).rolling(320, 3, 2).turn(-150, 80, reset=True).straight(80).booster()
    for i in range(2):
        t.turn(50 if i % 2 == 0 else -50, 90).straight(60)
    t.turn(120, 90, rise=10, reset=True).straight(100).pusher(across=-5.3).straight(100)
    t.hump(height=1.1).straight(160, rise=-16).booster().straight(100).turn(-60, 150).straight(220)
    T.append(("Grand Tour", t))
    return T


def build_beginner():
    return timed_pack("BeginnerLevels", beginner_tracks(), BRIGHT_DAY, 1.6)
