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


def world_for(look, centre=(0, 0, 600), size=4000, ground_y=-40):
    """Scenery far below the tracks: ground and a few pillars (no colliders)."""
    g = obj("Ground", tr((centre[0], ground_y, centre[2]), scale=(size, 1, size)),
            [comp("MeshRenderer", mesh="box", color=look["ground"])])
    return [g]
