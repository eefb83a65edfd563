"""Tracks: a turtle walks from the start pad and drops road points; pieces are placed by distance."""
import math


class Track:
    def __init__(self, start=(0.0, 20.0, -12.0), heading=0.0, width=14.0, stretch=1.0):
        """`stretch` lengthens every straight and hill run (not the bends): the knob that sets a
        level's autopilot time."""
        self.k = stretch
        self.x, self.y, self.z = start
        self.h = heading  # degrees, + turns right (clockwise from above)
        self.d = 0.0
        self.width = width
        self.bank = 0.0
        self.rails = True
        self.points = [self._pt()]
        self.pieces = []
        self.branches = []  # side roads of split paths (Tracks, not followed by the autopilot)

    def _pt(self, gap=False):
        p = {"position": [round(self.x, 2), round(self.y, 2), round(self.z, 2)], "width": self.width}
        if self.bank:
            p["bank"] = round(self.bank, 1)
        if not self.rails:
            p["rails"] = False
        if gap:
            p["gap"] = True
        return p

    def _advance(self, ds, dh=0.0, dy=0.0):
        hr = math.radians(self.h + dh / 2)
        self.x += ds * math.sin(hr)
        self.z += ds * math.cos(hr)
        self.y += dy
        self.h += dh
        self.d += ds

    def straight(self, length, rise=0.0, step=20.0):
        """Straight on; `rise` m climbed (eased, so the slope starts and ends flat)."""
        length *= self.k
        n = max(1, int(math.ceil(length / step)))
        y0 = self.y
        for i in range(1, n + 1):
            t = i / n
            target = y0 + rise * (0.5 - 0.5 * math.cos(math.pi * t))
            self._advance(length / n, 0, target - self.y)
            self.bank = 0.0
            self.points.append(self._pt())
        return self

    def turn(self, angle, radius, rise=0.0, bank=None, step=10.0, reset=False):
        """A curve of `angle` degrees (+ right) on `radius` m; banked into the bend. With `reset`, a
        reset volume along the outer rail at the middle of the bend (where a car ends on its side)."""
        length = abs(math.radians(angle)) * radius
        if reset:
            self.reset(self.d + length / 2, across=(-1 if angle > 0 else 1) * (self.width / 2 - 1.25),
                       length=min(14.0, length / 2))
        n = max(2, int(math.ceil(length / step)))
        if bank is None:
            bank = max(-12.0, min(12.0, 320.0 / radius)) * (1 if angle > 0 else -1)
        y0 = self.y
        for i in range(1, n + 1):
            t = i / n
            target = y0 + rise * (0.5 - 0.5 * math.cos(math.pi * t))
            self._advance(length / n, angle / n, target - self.y)
            self.bank = bank * math.sin(math.pi * t)
            self.points.append(self._pt())
        self.bank = 0.0
        return self

    def rolling(self, length, height, count):
        """`count` humps of `height` m over `length` m. A hump crest throws the car when
        v^2 x curvature > g: at 50 m/s keep each hump >= 140 m long for 3.5 m of height."""
        length *= self.k
        n = count * 8
        y0 = self.y
        for i in range(1, n + 1):
            t = i / n
            target = y0 + height * math.sin(math.pi * count * t) ** 2
            self._advance(length / n, 0, target - self.y)
            self.points.append(self._pt())
        return self

    def hump(self, length=44.0, height=1.1):
        """A small kicker built into the deck: a short smooth hump whose crest lifts a fast car into
        a short hop (no step for the suspension to hit). Marked by yellow boards at the sides."""
        n = 11
        y0 = self.y
        self.pieces.append(("boards", self.d + length / 2, 0))
        for i in range(1, n + 1):
            t = i / n
            target = y0 + height * math.sin(math.pi * t) ** 2
            self._advance(length / n, 0, target - self.y)
            self.points.append(self._pt())
        return self

    def ramp(self, length, rise):
        """An up-ramp that ends steep (slope 2 x rise / length at its lip): put a gap after it."""
        n = max(4, int(length / 5))
        y0 = self.y
        for i in range(1, n + 1):
            t = i / n
            self._advance(length / n, 0, y0 + rise * t * t - self.y)
            self.points.append(self._pt())
        return self

    def mark(self):
        return self.d

    # pieces -------------------------------------------------------------------------------------
    def booster(self, at=None, across=0.0):
        self.pieces.append(("booster", self.d if at is None else at, across))
        return self

    def kicker(self, at=None, angle=9.0, length=7.0, across=0.0, width=None):
        self.pieces.append(("kicker", self.d if at is None else at, across, angle, length, width))
        return self

    def pusher(self, at=None, across=4.0):
        self.pieces.append(("pusher", self.d if at is None else at, across))
        return self

    def box(self, at=None, across=0.0):
        self.pieces.append(("box", self.d if at is None else at, across))
        return self

    def reset(self, at=None, across=0.0, length=12.0):
        self.pieces.append(("reset", self.d if at is None else at, across, length))
        return self

    def stc(self, at=None, across=0.0):
        """A respawning obstacle: back at its place every 10 s however far it was pushed."""
        self.pieces.append(("stc", self.d if at is None else at, across))
        return self

    def gap(self, length, drop=0.8, edge=1.5):
        """A jump: no deck from the last point for `length` m (not stretched); the far deck `drop` m
        lower. Two points in the gap, `edge` m from either side, keep the deck's slope up to the lip
        and from the far edge on (the centre line would otherwise round the lip off toward the far
        side and kick the car's nose down)."""
        a, b = self.points[-2]["position"], self.points[-1]["position"]
        run = math.hypot(b[0] - a[0], b[2] - a[2])
        slope = (b[1] - a[1]) / run if run > 1e-6 else 0.0
        lip_y = self.y
        self.points[-1]["gap"] = True
        self._advance(edge, 0, slope * edge)
        self.points.append(self._pt(gap=True))
        self._advance(length - 2 * edge, 0, lip_y - drop - self.y)
        self.points.append(self._pt(gap=True))
        self._advance(edge, 0, 0)
        self.points.append(self._pt())
        return self

    def step_gap(self, length, drop=1.6):
        """A gap with no ramp before it: the far deck is lower, so any fair speed clears it."""
        self.straight(30 / self.k, step=15)
        self.gap(length, drop)
        self.straight(20 / self.k, step=10)
        return self

    def jump(self, length, angle=8.0, ramp=36.0, land=90.0):
        """A kicker ramp in the deck, a gap and a landing ramp that runs back down to the deck's height."""
        lip = ramp * math.tan(math.radians(angle)) / 2
        self.ramp(ramp, lip)
        self.gap(length, 0.3)
        self.landing(ramp, lip - 0.3)
        self.straight(max(12.0, land - ramp) / self.k, step=15)
        return self

    def landing(self, length, drop):
        """A landing ramp: the kicker mirrored, steepest where it starts and flat at its foot."""
        n = max(4, int(length / 5))
        y0 = self.y
        for i in range(1, n + 1):
            t = i / n
            self._advance(length / n, 0, y0 - drop * (1 - (1 - t) ** 2) - self.y)
            self.points.append(self._pt())
        return self

    def narrow(self, length, width=8.0, rails=False):
        """A narrow bridge: the deck narrows (rails off unless asked) and widens again after it."""
        w, r = self.width, self.rails
        self.straight(12 / self.k, step=12)
        self.width, self.rails = width, rails
        self.straight(length, step=20)
        self.width, self.rails = w, r
        self.straight(12 / self.k, step=12)
        return self

    def lane(self, length, count, across=3.2, kind="box"):
        """An obstacle lane: `count` obstacles staggered left and right down a straight."""
        d0 = self.d
        self.straight(length)
        gap = (self.d - d0) / (count + 1)
        for i in range(count):
            self.pieces.append((kind, d0 + gap * (i + 1), across if i % 2 == 0 else -across))
        return self

    def split(self, length, side=1, offset=26.0, angle=22.0):
        """A split path: a side road leaves this straight, runs `offset` m beside it and joins it again
        `length` m on. Where they meet neither has rails, and the side road starts on this deck."""
        length *= self.k
        radius = offset / (2 * (1 - math.cos(math.radians(angle))))
        along = 2 * radius * math.sin(math.radians(angle))
        if length < 2 * along + 40:
            raise SystemExit("split: %.0f m is too short for a %.0f m side-step" % (length, offset))
        hr = math.radians(self.h)
        rx, rz = math.cos(hr), -math.sin(hr)  # right of the heading
        shift = side * self.width / 2
        b = Track(start=(self.x + rx * shift, self.y, self.z + rz * shift), heading=self.h, width=self.width)
        b.rails = False
        b.points[0]["rails"] = False
        a = angle * side
        b.turn(a, radius, bank=0).turn(-a, radius, bank=0)
        b.rails = True
        b.straight(length - 2 * along - 2, step=20)
        b.rails = False
        b.turn(-a, radius, bank=0).turn(a, radius, bank=0)
        b.straight(2, step=2)
        self.branches.append(b)
        k, r = self.k, self.rails
        self.k = 1.0
        self.rails = False
        self.straight(along + 10, step=10)
        self.rails = r
        self.straight(length - 2 * along - 20)
        self.rails = False
        self.straight(along + 10, step=10)
        self.rails, self.k = r, k
        return b


def check_crossings(name, track, clearance=7.0):
    """Refuses a track that crosses itself without `clearance` m of height between the decks."""
    pts = [p["position"] for p in track.points]
    dist = [0.0]
    for a, b in zip(pts, pts[1:]):
        dist.append(dist[-1] + math.hypot(b[0] - a[0], b[2] - a[2]))

    def cross(p1, p2, q1, q2):
        def orient(a, b, c):
            return (b[0] - a[0]) * (c[2] - a[2]) - (b[2] - a[2]) * (c[0] - a[0])
        return (orient(p1, p2, q1) * orient(p1, p2, q2) < 0) and (orient(q1, q2, p1) * orient(q1, q2, p2) < 0)

    def near(p1, p2, q1, q2, r):
        # segment midpoints closer than r (parallel stretches too close for their rails)
        m1 = ((p1[0] + p2[0]) / 2, (p1[2] + p2[2]) / 2)
        m2 = ((q1[0] + q2[0]) / 2, (q1[2] + q2[2]) / 2)
        return math.hypot(m1[0] - m2[0], m1[1] - m2[1]) < r

    for i in range(len(pts) - 1):
        for j in range(i + 2, len(pts) - 1):
            if dist[j] - dist[i + 1] < 40:
                continue
            dy = abs((pts[i][1] + pts[i + 1][1]) / 2 - (pts[j][1] + pts[j + 1][1]) / 2)
            if (cross(pts[i], pts[i + 1], pts[j], pts[j + 1]) or near(pts[i], pts[i + 1], pts[j], pts[j + 1], track.width + 2)) and dy < clearance:
                raise SystemExit("%s: the road meets itself at %.0f m and %.0f m (%.1f m apart in height)"
                                 % (name, dist[i], dist[j], dy))
