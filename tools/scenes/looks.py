"""Looks: sky, fog, sun and road colours of each pack, and the scenery round the tracks.

A look's sky is a gradient from `fog` at the horizon to `sky` overhead with clouds over `clouds` of
it; the sun shines along `sun` (Euler degrees) and is seen in the sky opposite that way. `terrain`
picks the ground ("grass": green hills, trees and houses; "sand": desert hills and rocks; "cloud": a
sea of cloud far below), `ground` its colour; `crown` colours the trees; `night` puts lamps on the
rails. The suns come from behind the start so the car's back is lit and its shadow falls beside it.
"""
from . import scenery as scenery_art

BRIGHT_DAY = {
    "name": "Day", "terrain": "grass", "clouds": 0.42,
    "sky": [0.3, 0.56, 0.92], "ambient": [0.46, 0.49, 0.55], "fog": [0.76, 0.86, 0.96],
    "fogStart": 260, "fogEnd": 1500, "sun": (42, 38, 0), "sunColor": [1, 0.96, 0.88], "sunIntensity": 1.15,
    "road": [0.3, 0.31, 0.34], "kerb": [0.9, 0.16, 0.12], "kerb2": [0.96, 0.96, 0.96],
    "structure": [0.66, 0.67, 0.7], "ground": [0.4, 0.64, 0.3], "crown": [0.17, 0.46, 0.2],
}
ABOVE_CLOUDS = {
    "name": "Clouds", "terrain": "cloud", "clouds": 0.25, "terrainDepth": 70,
    "sky": [0.2, 0.42, 0.9], "ambient": [0.5, 0.52, 0.6], "fog": [0.9, 0.93, 0.98],
    "fogStart": 200, "fogEnd": 1300, "sun": (38, 30, 0), "sunColor": [1, 0.98, 0.94], "sunIntensity": 1.2,
    "road": [0.26, 0.28, 0.34], "kerb": [0.1, 0.45, 0.95], "kerb2": [0.98, 0.98, 0.98],
    "structure": [0.8, 0.82, 0.88], "ground": [0.93, 0.95, 0.98],
}
SUNSET = {
    "name": "Sunset", "terrain": "sand", "clouds": 0.5,
    "sky": [0.42, 0.36, 0.62], "ambient": [0.58, 0.48, 0.48], "fog": [0.98, 0.66, 0.44],
    "fogStart": 200, "fogEnd": 1200, "sun": (20, 35, 0), "sunColor": [1, 0.78, 0.55], "sunIntensity": 1.15,
    "road": [0.36, 0.33, 0.36], "kerb": [0.98, 0.75, 0.1], "kerb2": [0.97, 0.95, 0.92],
    "roadLine": [0.98, 0.92, 0.8], "roadDash": [0.98, 0.78, 0.2],
    "structure": [0.62, 0.52, 0.5], "ground": [0.72, 0.52, 0.36], "crown": [0.36, 0.42, 0.18],
    "wall": [0.9, 0.78, 0.62], "roof": [0.55, 0.3, 0.22],
}
DESERT = {  # a warm desert afternoon
    "name": "Desert", "terrain": "sand", "clouds": 0.3, "crown": [0.3, 0.45, 0.2],
    "wall": [0.92, 0.84, 0.7], "roof": [0.7, 0.4, 0.25],
    "sky": [0.66, 0.78, 0.92], "ambient": [0.5, 0.44, 0.38], "fog": [0.93, 0.82, 0.64],
    "fogStart": 200, "fogEnd": 1200, "sun": (38, 50, 0), "sunColor": [1, 0.88, 0.68], "sunIntensity": 1.2,
    "road": [0.33, 0.29, 0.26], "kerb": [0.92, 0.46, 0.12], "kerb2": [0.98, 0.92, 0.8],
    "structure": [0.76, 0.6, 0.44], "ground": [0.86, 0.7, 0.46],
}
DUSK = {
    "name": "Dusk", "terrain": "grass", "clouds": 0.45, "crown": [0.14, 0.3, 0.2],
    "sky": [0.36, 0.32, 0.56], "ambient": [0.34, 0.3, 0.42], "fog": [0.56, 0.42, 0.56],
    "fogStart": 160, "fogEnd": 1000, "sun": (8, 120, 0), "sunColor": [1, 0.62, 0.5], "sunIntensity": 0.9,
    "road": [0.22, 0.21, 0.26], "kerb": [0.85, 0.2, 0.45], "kerb2": [0.9, 0.88, 0.95],
    "structure": [0.42, 0.4, 0.5], "ground": [0.2, 0.22, 0.3],
}
NIGHT = {  # night, the road edges lit
    "name": "Night", "terrain": "grass", "clouds": 0.25, "night": True, "crown": [0.08, 0.2, 0.12],
    "sky": [0.03, 0.04, 0.1], "ambient": [0.3, 0.32, 0.42], "fog": [0.05, 0.06, 0.14],
    "fogStart": 140, "fogEnd": 900, "sun": (45, 25, 0), "sunColor": [0.6, 0.68, 0.95], "sunIntensity": 0.65,
    "road": [0.26, 0.27, 0.32], "kerb": [0.1, 0.95, 0.9], "kerb2": [0.95, 0.2, 0.8],
    "structure": [0.3, 0.32, 0.4], "ground": [0.1, 0.14, 0.12], "litEdges": True,
}


def centre_of(tracks):
    """The middle of the tracks' control points (x, z) and the size of a square that holds them."""
    xs = [p["position"][0] for t in tracks for p in t.points]
    zs = [p["position"][2] for t in tracks for p in t.points]
    return ((min(xs) + max(xs)) / 2, 0, (min(zs) + max(zs)) / 2), max(max(xs) - min(xs), max(zs) - min(zs))


def scenery(look, tracks, ground_y=-40):
    """The pack's world beside and below its tracks (see scenery.world): terrain, trees, rocks,
    buildings; the pillars of the roads already built stand on it. `ground_y` is kept for callers:
    the terrain follows the roads."""
    centre, extent = centre_of(tracks)
    return scenery_art.world(look, tracks, size=max(4000, extent + 3000))


def world_for(look, centre=(0, 0, 600), size=4000, ground_y=-40, tracks=()):
    """The same for callers that name no tracks: the roads built with this look so far."""
    return scenery_art.world(look, list(tracks), size=size)
