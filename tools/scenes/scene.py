"""Scene files: objects, components, transforms and references, written as the engine reads them."""
import json
import os

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


class Ids:
    def __init__(self):
        self.n = 0

    def __call__(self):
        self.n += 1
        return self.n


ID = Ids()


def ref(x):
    if x is None:
        return None
    return {"ref": x["id"] if isinstance(x, dict) else x}


def obj(name, transform=None, components=None, children=None, tag=None, active=True, oid=None):
    o = {"id": oid if oid is not None else ID(), "name": name}
    if tag:
        o["tag"] = tag
    if not active:
        o["active"] = False
    if transform:
        o["transform"] = transform
    if components:
        o["components"] = components
    if children:
        o["children"] = children
    return o


def comp(type_, **fields):
    c = {"type": type_, "id": ID()}
    c.update(fields)
    return c


def tr(pos=(0, 0, 0), rot=(0, 0, 0), scale=None):
    t = {"position": [round(v, 3) for v in pos], "rotation": [round(v, 3) for v in rot]}
    if scale:
        t["scale"] = [round(v, 3) for v in scale]
    return t


def write_json(path, data, compact=True):
    """Writes `data` to `path` under the repository root (compact for scenes, as the game ships them)."""
    with open(os.path.join(ROOT, path), "w") as f:
        if compact:
            json.dump(data, f, separators=(",", ":"))
        else:
            json.dump(data, f)
        f.write("\n")
