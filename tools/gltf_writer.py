"""A small glTF 2.0 binary (.glb) writer and the mesh building blocks of our models.

Geometry is built in the game's own frame (left-handed: +X right, +Y up, +Z forward; a triangle's
front is the side Cross(b - a, c - a) points to) and converted to glTF's right-handed frame
(-X right) when written: X is mirrored and every triangle turned round, which the game's loader
undoes. Normals come from an auto-smooth pass: faces meeting at less than the crease angle share
a smooth normal, sharper edges stay crisp.
"""
import json
import math
import struct


# ---- small vector helpers -------------------------------------------------------------------------

def add(a, b):
    return (a[0] + b[0], a[1] + b[1], a[2] + b[2])


def sub(a, b):
    return (a[0] - b[0], a[1] - b[1], a[2] - b[2])


def mul(a, s):
    return (a[0] * s, a[1] * s, a[2] * s)


def dot(a, b):
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]


def cross(a, b):
    return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


def length(a):
    return math.sqrt(dot(a, a))


def norm(a):
    n = length(a)
    return (a[0] / n, a[1] / n, a[2] / n) if n > 1e-12 else (0.0, 1.0, 0.0)


def lerp(a, b, t):
    return a + (b - a) * t


def smoothstep(t):
    t = max(0.0, min(1.0, t))
    return t * t * (3 - 2 * t)


# ---- meshes ---------------------------------------------------------------------------------------

class Mesh:
    """Triangles as corner positions; `finish` welds them and computes auto-smooth normals."""

    def __init__(self, name, material, crease=40.0):
        self.name = name
        self.material = material
        self.crease = crease
        self.tris = []  # ((p0, p1, p2), (uv0, uv1, uv2) or None)

    def tri(self, a, b, c, uv=None):
        self.tris.append(((a, b, c), uv))

    def quad(self, a, b, c, d, uv=None):
        """Quad a b c d, clockwise seen from its front."""
        self.tri(a, b, c, None if uv is None else (uv[0], uv[1], uv[2]))
        self.tri(a, c, d, None if uv is None else (uv[0], uv[2], uv[3]))

    def oriented_quad(self, a, b, c, d, outward):
        """Quad whose front faces along `outward` whatever order the corners came in."""
        f = cross(sub(b, a), sub(c, a))
        if dot(f, outward) < 0:
            a, b, c, d = a, d, c, b
        self.quad(a, b, c, d)

    def extend(self, other):
        self.tris.extend(other.tris)

    def transformed(self, fn):
        """A copy with every position mapped by fn (winding kept: fn must keep handedness)."""
        m = Mesh(self.name, self.material, self.crease)
        m.tris = [(tuple(fn(p) for p in t), uv) for t, uv in self.tris]
        return m

    def finish(self):
        """Welded vertices (positions, normals, uvs) and triangle indices."""
        key = lambda p: (round(p[0], 5), round(p[1], 5), round(p[2], 5))
        face_normals = []
        by_point = {}
        for fi, (t, _) in enumerate(self.tris):
            n = cross(sub(t[1], t[0]), sub(t[2], t[0]))
            face_normals.append(n)
            for p in t:
                by_point.setdefault(key(p), []).append(fi)
        cos_crease = math.cos(math.radians(self.crease))
        unit = [norm(n) for n in face_normals]
        verts, index_of, tris = [], {}, []
        has_uv = any(uv is not None for _, uv in self.tris)
        for fi, (t, uv) in enumerate(self.tris):
            if length(face_normals[fi]) < 1e-12:
                continue  # degenerate
            ids = []
            for ci, p in enumerate(t):
                s = (0.0, 0.0, 0.0)
                for fj in by_point[key(p)]:
                    if dot(unit[fj], unit[fi]) >= cos_crease:
                        s = add(s, face_normals[fj])
                n = norm(s)
                u = uv[ci] if uv is not None else (0.0, 0.0)
                k = (key(p), round(n[0], 3), round(n[1], 3), round(n[2], 3), round(u[0], 4), round(u[1], 4))
                if k not in index_of:
                    index_of[k] = len(verts)
                    verts.append((p, n, u))
                ids.append(index_of[k])
            tris.append(ids)
        return verts, tris, has_uv


def lathe(mesh, profile, segments, axis_x=0.0, phase=0.0):
    """Revolves `profile` [(x, r), ...] about the X axis. Walk the profile so that its outside is on
    the left when x grows to the right and r up (the faces then face outward)."""
    rings = []
    for s in range(segments + 1):
        a = 2 * math.pi * s / segments + phase
        ca, sa = math.cos(a), math.sin(a)
        rings.append([(axis_x + x, r * ca, r * sa) for x, r in profile])
    for s in range(segments):
        r0, r1 = rings[s], rings[s + 1]
        for i in range(len(profile) - 1):
            mesh.quad(r0[i], r1[i], r1[i + 1], r0[i + 1])


def rounded_box(mesh, center, half, radius, axes=((1, 0, 0), (0, 1, 0), (0, 0, 1)), segs=2, deform=None):
    """A box with rounded edges: half extents `half`, edge radius `radius`, oriented by `axes`
    (unit right/up/forward of the box). `deform` maps box-local points before placing them."""
    hx, hy, hz = half
    r = min(radius, hx, hy, hz)

    def samples(h):
        # On each face the rounding covers half of the edge's quarter circle: even angle steps.
        lo = [-h + r * (1 - math.tan(math.radians(45.0 * k / segs))) for k in range(segs, 0, -1)]
        inner = [-h + r, h - r] if h - r > 1e-6 else [0.0]
        return lo + inner + [-v for v in reversed(lo)]

    sx, sy, sz = samples(hx), samples(hy), samples(hz)

    def place(q):
        inner = (max(-hx + r, min(hx - r, q[0])), max(-hy + r, min(hy - r, q[1])), max(-hz + r, min(hz - r, q[2])))
        d = sub(q, inner)
        p = add(inner, mul(norm(d), r)) if length(d) > 1e-9 else q
        if deform:
            p = deform(p)
        ax, ay, az = axes
        return add(center, add(add(mul(ax, p[0]), mul(ay, p[1])), mul(az, p[2])))

    def face(fixed_axis, sign, us, vs):
        for i in range(len(us) - 1):
            for j in range(len(vs) - 1):
                pts = []
                for (u, v) in ((us[i], vs[j]), (us[i + 1], vs[j]), (us[i + 1], vs[j + 1]), (us[i], vs[j + 1])):
                    q = [0, 0, 0]
                    q[fixed_axis] = sign * half[fixed_axis]
                    q[(fixed_axis + 1) % 3] = u
                    q[(fixed_axis + 2) % 3] = v
                    pts.append(place(tuple(q)))
                out = [0, 0, 0]
                out[fixed_axis] = sign
                ax, ay, az = axes
                world_out = add(add(mul(ax, out[0]), mul(ay, out[1])), mul(az, out[2]))
                mesh.oriented_quad(pts[0], pts[1], pts[2], pts[3], world_out)

    face(0, 1, sy, sz)
    face(0, -1, sy, sz)
    face(1, 1, sz, sx)
    face(1, -1, sz, sx)
    face(2, 1, sx, sy)
    face(2, -1, sx, sy)


def cylinder_x(mesh, x0, x1, radius, segments, center=(0, 0, 0), caps=True):
    """A cylinder along X from x0 to x1 at `center` (y, z taken from it)."""
    cy, cz = center[1], center[2]
    prof = [(x0, 0.0), (x0, radius), (x1, radius), (x1, 0.0)] if caps else [(x0, radius), (x1, radius)]
    m = Mesh("tmp", None)
    lathe(m, prof, segments)
    for t, uv in m.tris:
        mesh.tri(*(add(p, (0, cy, cz)) for p in t))


# ---- the .glb file --------------------------------------------------------------------------------

class Gltf:
    def __init__(self):
        self.materials = []
        self.material_index = {}
        self.meshes = []
        self.mesh_index = {}
        self.nodes = []
        self.roots = []
        self.bin = bytearray()
        self.views = []
        self.accessors = []

    def material(self, name, color, metallic=0.0, roughness=0.6, emission=None, unlit=False, blend=False,
                 double_sided=False):
        if name in self.material_index:
            return self.material_index[name]
        m = {"name": name, "pbrMetallicRoughness": {"baseColorFactor": list(color) + ([1.0] if len(color) == 3 else []),
                                                     "metallicFactor": metallic, "roughnessFactor": roughness}}
        if emission:
            m["emissiveFactor"] = list(emission)
        if unlit:
            m["extensions"] = {"KHR_materials_unlit": {}}
        if blend:
            m["alphaMode"] = "BLEND"
        if double_sided:
            m["doubleSided"] = True
        self.materials.append(m)
        self.material_index[name] = len(self.materials) - 1
        return self.material_index[name]

    def _view(self, data, target):
        while len(self.bin) % 4:
            self.bin.append(0)
        off = len(self.bin)
        self.bin += data
        self.views.append({"buffer": 0, "byteOffset": off, "byteLength": len(data), "target": target})
        return len(self.views) - 1

    def _accessor(self, view, ctype, count, typ, mn=None, mx=None):
        a = {"bufferView": view, "componentType": ctype, "count": count, "type": typ}
        if mn is not None:
            a["min"], a["max"] = mn, mx
        self.accessors.append(a)
        return len(self.accessors) - 1

    def mesh(self, mesh):
        """Adds a Mesh (game frame) and returns its index; meshes are named uniquely."""
        if mesh.name in self.mesh_index:
            raise ValueError("mesh name used twice: " + mesh.name)
        verts, tris, has_uv = mesh.finish()
        if not verts:
            raise ValueError("empty mesh: " + mesh.name)
        pos = [(-p[0], p[1], p[2]) for p, _, _ in verts]
        nor = [(-n[0], n[1], n[2]) for _, n, _ in verts]
        pos_b = b"".join(struct.pack("<3f", *p) for p in pos)
        nor_b = b"".join(struct.pack("<3f", *n) for n in nor)
        flat = []
        for a, b, c in tris:
            flat += [a, c, b]  # mirrored X: turn round so the front stays outside
        big = len(verts) > 65535
        idx_b = b"".join(struct.pack("<I" if big else "<H", i) for i in flat)
        mn = [min(p[k] for p in pos) for k in range(3)]
        mx = [max(p[k] for p in pos) for k in range(3)]
        attrs = {"POSITION": self._accessor(self._view(pos_b, 34962), 5126, len(pos), "VEC3", mn, mx),
                 "NORMAL": self._accessor(self._view(nor_b, 34962), 5126, len(nor), "VEC3")}
        if has_uv:
            uv_b = b"".join(struct.pack("<2f", u[0], 1.0 - u[1]) for _, _, u in verts)
            attrs["TEXCOORD_0"] = self._accessor(self._view(uv_b, 34962), 5126, len(verts), "VEC2")
        ind = self._accessor(self._view(idx_b, 34963), 5125 if big else 5123, len(flat), "SCALAR")
        self.meshes.append({"name": mesh.name, "primitives": [
            {"attributes": attrs, "indices": ind, "material": self.material_index[mesh.material]}]})
        self.mesh_index[mesh.name] = len(self.meshes) - 1
        return len(self.meshes) - 1

    def node(self, name, parent=None, mesh=None, position=None, rotation_y=None, scale=None):
        """A node; position in the game frame; rotation_y in degrees about +Y (game convention)."""
        n = {"name": name}
        if mesh is not None:
            n["mesh"] = mesh
        if position:
            n["translation"] = [-position[0], position[1], position[2]]
        if rotation_y:
            # Game: +angle turns +Z toward +X. Mirrored into glTF that is -angle about +Y.
            h = math.radians(-rotation_y) / 2
            n["rotation"] = [0.0, math.sin(h), 0.0, math.cos(h)]
        if scale:
            n["scale"] = list(scale)
        self.nodes.append(n)
        i = len(self.nodes) - 1
        if parent is None:
            self.roots.append(i)
        else:
            self.nodes[parent].setdefault("children", []).append(i)
        return i

    def write(self, path):
        while len(self.bin) % 4:
            self.bin.append(0)
        doc = {"asset": {"version": "2.0", "generator": "tools/make_cars.py"}, "scene": 0,
               "scenes": [{"nodes": self.roots}], "nodes": self.nodes, "meshes": self.meshes,
               "materials": self.materials, "buffers": [{"byteLength": len(self.bin)}],
               "bufferViews": self.views, "accessors": self.accessors}
        if any("extensions" in m for m in self.materials):
            doc["extensionsUsed"] = ["KHR_materials_unlit"]
        js = json.dumps(doc, separators=(",", ":")).encode()
        while len(js) % 4:
            js += b" "
        total = 12 + 8 + len(js) + 8 + len(self.bin)
        with open(path, "wb") as f:
            f.write(struct.pack("<4sII", b"glTF", 2, total))
            f.write(struct.pack("<I4s", len(js), b"JSON"))
            f.write(js)
            f.write(struct.pack("<I4s", len(self.bin), b"BIN\x00"))
            f.write(self.bin)
