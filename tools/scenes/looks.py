"""Looks: sky, fog, sun and road colours of each pack, and the scenery far below the tracks."""
from .scene import comp, obj, tr

BRIGHT_DAY = {
    "sky": [0.52, 0.76, 0.98], "ambient": [0.42, 0.45, 0.5], "fog": [0.74, 0.85, 0.96],
    "fogStart": 220, "fogEnd": 1300, "sun": (48, -35, 0), "sunColor": [1, 0.97, 0.9], "sunIntensity": 1.15,
    "road": [0.28, 0.29, 0.32], "kerb": [0.9, 0.16, 0.12], "kerb2": [0.96, 0.96, 0.96],
    "structure": [0.62, 0.64, 0.68], "ground": [0.36, 0.62, 0.3],
}
ABOVE_CLOUDS = {
    "sky": [0.34, 0.56, 0.92], "ambient": [0.48, 0.5, 0.58], "fog": [0.92, 0.94, 0.98],
    "fogStart": 150, "fogEnd": 1100, "sun": (35, 20, 0), "sunColor": [1, 0.98, 0.94], "sunIntensity": 1.2,
    "road": [0.22, 0.24, 0.3], "kerb": [0.1, 0.45, 0.95], "kerb2": [0.98, 0.98, 0.98],
    "structure": [0.78, 0.8, 0.86], "ground": [0.95, 0.96, 0.98],
}
SUNSET = {
    "sky": [0.95, 0.55, 0.35], "ambient": [0.45, 0.36, 0.38], "fog": [0.96, 0.62, 0.42],
    "fogStart": 160, "fogEnd": 1000, "sun": (12, -60, 0), "sunColor": [1, 0.72, 0.45], "sunIntensity": 1.05,
    "road": [0.25, 0.22, 0.26], "kerb": [0.98, 0.75, 0.1], "kerb2": [0.2, 0.16, 0.22],
    "structure": [0.5, 0.42, 0.45], "ground": [0.42, 0.34, 0.26],
}

DESERT = {  # a warm desert afternoon
    "sky": [0.66, 0.78, 0.92], "ambient": [0.5, 0.44, 0.38], "fog": [0.93, 0.82, 0.64],
    "fogStart": 200, "fogEnd": 1200, "sun": (38, 50, 0), "sunColor": [1, 0.88, 0.68], "sunIntensity": 1.2,
    "road": [0.33, 0.29, 0.26], "kerb": [0.92, 0.46, 0.12], "kerb2": [0.98, 0.92, 0.8],
    "structure": [0.76, 0.6, 0.44], "ground": [0.86, 0.7, 0.46],
}
DUSK = {
    "sky": [0.36, 0.32, 0.56], "ambient": [0.34, 0.3, 0.42], "fog": [0.56, 0.42, 0.56],
    "fogStart": 160, "fogEnd": 1000, "sun": (8, 120, 0), "sunColor": [1, 0.62, 0.5], "sunIntensity": 0.9,
    "road": [0.22, 0.21, 0.26], "kerb": [0.85, 0.2, 0.45], "kerb2": [0.9, 0.88, 0.95],
    "structure": [0.42, 0.4, 0.5], "ground": [0.2, 0.22, 0.3],
}
NIGHT = {  # night, the road edges lit
    "sky": [0.03, 0.04, 0.1], "ambient": [0.16, 0.18, 0.26], "fog": [0.05, 0.06, 0.14],
    "fogStart": 140, "fogEnd": 900, "sun": (40, -150, 0), "sunColor": [0.6, 0.68, 0.95], "sunIntensity": 0.45,
    "road": [0.16, 0.17, 0.2], "kerb": [0.1, 0.95, 0.9], "kerb2": [0.95, 0.2, 0.8],
    "structure": [0.24, 0.26, 0.34], "ground": [0.04, 0.05, 0.09], "litEdges": True,
}


def centre_of(tracks):
    """The middle of the tracks' control points (x, z) and the size of a square that holds them."""
    xs = [p["position"][0] for t in tracks for p in t.points]
    zs = [p["position"][2] for t in tracks for p in t.points]
    return ((min(xs) + max(xs)) / 2, 0, (min(zs) + max(zs)) / 2), max(max(xs) - min(xs), max(zs) - min(zs))


def scenery(look, tracks, ground_y=-40):
    """The pack's world beside and below its tracks: for now the ground. Scenery art hooks in here."""
    centre, extent = centre_of(tracks)
    return world_for(look, centre=centre, size=max(4000, extent + 3000), ground_y=ground_y)


def world_for(look, centre=(0, 0, 600), size=4000, ground_y=-40):
    """Scenery far below the tracks: ground and a few pillars (no colliders)."""
    g = obj("Ground", tr((centre[0], ground_y, centre[2]), scale=(size, 1, size)),
            [comp("MeshRenderer", mesh="box", color=look["ground"])])
    return [g]
