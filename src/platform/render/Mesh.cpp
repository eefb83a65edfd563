/*
 * Supplies triangle meshes from three sources: shapes generated in code, OBJ text and parts of
 * model files. Load tries them by name in a fixed order and caches what it reads from OBJ files.
 * The generators and the parser fill the vertex, normal, uv and index arrays directly, so
 * MarkChanged has to follow to bring the bounds, the chunks and the version up to date. Front
 * faces obey one winding rule throughout: Cross(b - a, c - a) points out of the surface.
 */
#include "platform/render/Mesh.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>
#include <tuple>

#include "platform/core/Assets.h"
#include "platform/render/Model.h"

namespace eng {

// Adds each triangle's face normal to its three corners and normalizes the sums, so vertices
// shared by several triangles come out smooth. The cross product's length is twice the triangle's
// area, which makes large triangles weigh more.
void Mesh::RecalculateNormals() {
    normals.assign(vertices.size(), Vector3{});
    const size_t n = vertices.size();
    // An incomplete last triangle is left out: with 7 indices the loop runs for i = 0 and 3 and
    // stops at 6.
    for (size_t i = 0; i + 2 < triangles.size(); i += 3) {
        uint32_t a = triangles[i], b = triangles[i + 1], c = triangles[i + 2];
        if (a >= n || b >= n || c >= n) continue;
        Vector3 f = Vector3::Cross(vertices[b] - vertices[a], vertices[c] - vertices[a]);
        normals[a] += f;
        normals[b] += f;
        normals[c] += f;
    }
    // A vertex that no triangle uses, or whose face normals cancel out, has a zero sum and no
    // direction to normalize, so it gets up.
    for (auto& v : normals)
        v = v.sqrMagnitude() > 0 ? v.normalized() : Vector3::up();
    ++m_version;
}

void Mesh::RecalculateBounds() {
    if (vertices.empty()) {
        m_center = {};
        m_radius = 0;
        return;
    }
    Vector3 lo = vertices[0], hi = vertices[0];
    for (const auto& v : vertices) {
        lo = {std::min(lo.x, v.x), std::min(lo.y, v.y), std::min(lo.z, v.z)};
        hi = {std::max(hi.x, v.x), std::max(hi.y, v.y), std::max(hi.z, v.z)};
    }
    // The sphere is centred on the middle of the bounding box, not on the average vertex, and
    // reaches to the farthest vertex. The built-in box, with corners at ±0.5, gets radius
    // sqrt(0.75), about 0.87.
    m_center = (lo + hi) * 0.5f;
    float r2 = 0;
    for (const auto& v : vertices)
        r2 = std::max(r2, (v - m_center).sqrMagnitude());
    m_radius = std::sqrt(r2);

    m_chunks.clear();
    const size_t n = vertices.size();
    const size_t per = static_cast<size_t>(kChunkTriangles) * 3;
    // Only a mesh with more than two chunks' worth of triangles is split. The cuts follow index
    // order, so each chunk is one contiguous index range and the last may be shorter: 2 × per + 3
    // indices give three chunks, the last with 3.
    if (triangles.size() <= 2 * per) return;
    for (size_t first = 0; first < triangles.size(); first += per) {
        const size_t end = std::min(triangles.size(), first + per);
        Vector3 clo{}, chi{};
        // The first valid vertex seeds both corners; starting from the zero vectors would pull the
        // origin into the box. A chunk without a valid index keeps centre and radius zero.
        bool any = false;
        for (size_t i = first; i < end; ++i) {
            if (triangles[i] >= n) continue; // not drawn anyway (Validate)
            const Vector3& v = vertices[triangles[i]];
            if (!any) clo = chi = v;
            clo = {std::min(clo.x, v.x), std::min(clo.y, v.y), std::min(clo.z, v.z)};
            chi = {std::max(chi.x, v.x), std::max(chi.y, v.y), std::max(chi.z, v.z)};
            any = true;
        }
        Chunk c;
        c.firstIndex = static_cast<uint32_t>(first);
        c.indexCount = static_cast<uint32_t>(end - first);
        c.center = (clo + chi) * 0.5f;
        // Half the box diagonal encloses the chunk's vertices without a second pass over them; it
        // can be larger than the tightest radius.
        c.radius = (chi - clo).magnitude() * 0.5f;
        m_chunks.push_back(c);
    }
}

// Call this after editing the vertex or index arrays directly. RecalculateNormals raises the
// version too, but does not touch the bounds.
void Mesh::MarkChanged() {
    RecalculateBounds();
    ++m_version;
}

// An empty string means the mesh is consistent. Normals and uv may be absent altogether, but when
// present they need one entry per vertex.
std::string Mesh::Validate() const {
    if (triangles.size() % 3 != 0) return "triangle index count is not a multiple of 3";
    if (!normals.empty() && normals.size() != vertices.size())
        return "normal count differs from vertex count";
    if (!uv.empty() && uv.size() != vertices.size()) return "uv count differs from vertex count";
    for (uint32_t i : triangles)
        if (i >= vertices.size()) return "triangle index " + std::to_string(i) + " past the vertices";
    return {};
}

Mesh::~Mesh() {
    // GPU names mean something only in the context that created them, so they are released only
    // while that context is still the live one and a release function is set.
    if (m_gpu.vao != 0 && m_gpu.context == s_liveContext && s_releaseGpu) s_releaseGpu(m_gpu);
}

namespace {

/// Adds triangle (a, b, c), turned so it faces along `outward`.
void AddFacing(Mesh& m, uint32_t a, uint32_t b, uint32_t c, const Vector3& outward) {
    // The cross product gives the side the triangle faces now; a negative dot product means it
    // faces away, and swapping two corners reverses it. This lets the generators below list
    // corners in either order.
    Vector3 f = Vector3::Cross(m.vertices[b] - m.vertices[a], m.vertices[c] - m.vertices[a]);
    if (Vector3::Dot(f, outward) < 0) std::swap(b, c);
    m.triangles.insert(m.triangles.end(), {a, b, c});
}

// Appends to all three arrays together, which keeps their lengths equal as Validate demands, and
// returns the new vertex's index.
uint32_t AddVertex(Mesh& m, Vector3 p, Vector3 n, Vector2 t) {
    m.vertices.push_back(p);
    m.normals.push_back(n);
    m.uv.push_back(t);
    return static_cast<uint32_t>(m.vertices.size() - 1);
}

// Each face has four vertices of its own, 24 in all, because a corner shared between faces could
// hold only one normal and the edges would look rounded.
std::shared_ptr<Mesh> MakeBox() {
    auto m = std::make_shared<Mesh>();
    const Vector3 axes[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (const Vector3& n : axes) {
        // Two axes spanning the face.
        Vector3 u = std::fabs(n.y) > 0.5f ? Vector3{1, 0, 0} : Vector3{0, 1, 0};
        // u is X for the top and bottom faces and Y for the others, so it is never parallel to n
        // and this product is never zero.
        Vector3 v = Vector3::Cross(n, u);
        Vector3 c = n * 0.5f;
        uint32_t i0 = AddVertex(*m, c - u * 0.5f - v * 0.5f, n, {0, 0});
        uint32_t i1 = AddVertex(*m, c + u * 0.5f - v * 0.5f, n, {1, 0});
        uint32_t i2 = AddVertex(*m, c + u * 0.5f + v * 0.5f, n, {1, 1});
        uint32_t i3 = AddVertex(*m, c - u * 0.5f + v * 0.5f, n, {0, 1});
        AddFacing(*m, i0, i1, i2, n);
        AddFacing(*m, i0, i2, i3, n);
    }
    return m;
}

// There is one more vertex than cells along each side: 10 cells give 11 × 11 = 121 vertices and
// 200 triangles. `cells` must be at least 1, as it is a divisor.
std::shared_ptr<Mesh> MakePlane(int cells, float size) {
    auto m = std::make_shared<Mesh>();
    for (int z = 0; z <= cells; ++z)
        for (int x = 0; x <= cells; ++x) {
            float fx = static_cast<float>(x) / cells, fz = static_cast<float>(z) / cells;
            AddVertex(*m, {(fx - 0.5f) * size, 0, (fz - 0.5f) * size}, Vector3::up(), {fx, fz});
        }
    for (int z = 0; z < cells; ++z)
        for (int x = 0; x < cells; ++x) {
            // Index of the cell's lowest corner in the row-by-row grid. With 10 cells the first
            // cell has corners 0, 1, 12 and 11, since the next row starts 11 further on.
            uint32_t i = z * (cells + 1) + x;
            AddFacing(*m, i, i + 1, i + cells + 2, Vector3::up());
            AddFacing(*m, i, i + cells + 2, i + cells + 1, Vector3::up());
        }
    return m;
}

std::shared_ptr<Mesh> MakeQuad() {
    auto m = std::make_shared<Mesh>();
    Vector3 n = Vector3::back();
    uint32_t a = AddVertex(*m, {-0.5f, -0.5f, 0}, n, {0, 0});
    uint32_t b = AddVertex(*m, {0.5f, -0.5f, 0}, n, {1, 0});
    uint32_t c = AddVertex(*m, {0.5f, 0.5f, 0}, n, {1, 1});
    uint32_t d = AddVertex(*m, {-0.5f, 0.5f, 0}, n, {0, 1});
    AddFacing(*m, a, b, c, n);
    AddFacing(*m, a, c, d, n);
    return m;
}

std::shared_ptr<Mesh> MakeSphere(int slices, int stacks) {
    auto m = std::make_shared<Mesh>();
    for (int s = 0; s <= stacks; ++s) {
        float phi = kPi * s / stacks; // 0 top .. pi bottom
        // The last column repeats the first one's positions with u = 1 instead of 0, so the
        // texture does not run backwards across the seam.
        for (int i = 0; i <= slices; ++i) {
            float th = 2 * kPi * i / slices;
            Vector3 n{std::sin(phi) * std::cos(th), std::cos(phi), std::sin(phi) * std::sin(th)};
            AddVertex(*m, n * 0.5f, n,
                      {static_cast<float>(i) / slices, 1.0f - static_cast<float>(s) / stacks});
        }
    }
    for (int s = 0; s < stacks; ++s)
        for (int i = 0; i < slices; ++i) {
            uint32_t a = s * (slices + 1) + i, b = a + 1, c = a + slices + 1, d = c + 1;
            // a and d are opposite corners of the patch and the sphere is centred on the origin,
            // so their sum points outwards.
            Vector3 out = m->vertices[a] + m->vertices[d];
            // At the top a and b are both the pole, and at the bottom c and d are, so one triangle
            // of those patches would have no area and is left out. With 24 slices and 16 stacks,
            // 768 - 48 = 720 triangles remain.
            if (s != 0) AddFacing(*m, a, b, d, out);
            if (s != stacks - 1) AddFacing(*m, a, d, c, out);
        }
    return m;
}

// The side has radius 0.5 and runs from y = -1 to 1. Its vertices alternate bottom and top, so
// column i starts at index 2 × i.
std::shared_ptr<Mesh> MakeCylinder(int slices) {
    auto m = std::make_shared<Mesh>();
    for (int i = 0; i <= slices; ++i) {
        float th = 2 * kPi * i / slices;
        Vector3 n{std::cos(th), 0, std::sin(th)};
        float u = static_cast<float>(i) / slices;
        AddVertex(*m, n * 0.5f + Vector3{0, -1, 0}, n, {u, 0});
        AddVertex(*m, n * 0.5f + Vector3{0, 1, 0}, n, {u, 1});
    }
    for (int i = 0; i < slices; ++i) {
        uint32_t a = 2 * i, b = a + 1, c = a + 2, d = a + 3;
        Vector3 out = m->normals[a] + m->normals[c];
        AddFacing(*m, a, c, d, out);
        AddFacing(*m, a, d, b, out);
    }
    // The caps get their own rim vertices, because the side's normals point sideways and these
    // must point straight down or up.
    for (float y : {-1.0f, 1.0f}) {
        Vector3 n{0, y, 0};
        uint32_t centre = AddVertex(*m, {0, y, 0}, n, {0.5f, 0.5f});
        uint32_t first = static_cast<uint32_t>(m->vertices.size());
        for (int i = 0; i <= slices; ++i) {
            float th = 2 * kPi * i / slices;
            AddVertex(*m, {0.5f * std::cos(th), y, 0.5f * std::sin(th)}, n,
                      {0.5f + 0.5f * std::cos(th), 0.5f + 0.5f * std::sin(th)});
        }
        for (int i = 0; i < slices; ++i)
            AddFacing(*m, centre, first + i, first + i + 1, n);
    }
    return m;
}

} // namespace

// Each shape is built on first request and then held for good by a strong pointer, so all users
// share one object. An unknown name gives null without a message, which tells the loader to look
// elsewhere.
std::shared_ptr<Mesh> Mesh::Builtin(const std::string& name) {
    static std::map<std::string, std::shared_ptr<Mesh>> cache;
    if (auto it = cache.find(name); it != cache.end()) return it->second;
    std::shared_ptr<Mesh> m;
    if (name == "box" || name == "cube")
        m = MakeBox();
    else if (name == "plane")
        m = MakePlane(10, 10.0f);
    else if (name == "quad")
        m = MakeQuad();
    else if (name == "sphere")
        m = MakeSphere(24, 16);
    else if (name == "cylinder")
        m = MakeCylinder(24);
    if (!m) return nullptr;
    m->name = name;
    // The generators fill the arrays without computing bounds, so this must come before the mesh
    // is handed out.
    m->MarkChanged();
    cache[name] = m;
    return m;
}

namespace {
/// A small Wavefront OBJ reader: v, vn, vt, f (polygons fanned; negative indices allowed).
std::shared_ptr<Mesh> ParseObj(const std::string& text, std::string& error) {
    std::vector<Vector3> pos, nor;
    std::vector<Vector2> tex;
    auto m = std::make_shared<Mesh>();
    // Maps a resolved position/uv/normal triple to its output vertex. Corners with the same triple
    // share one; a cube with 8 positions and a normal per face, without uv, ends up with 24.
    std::map<std::tuple<long, long, long>, uint32_t> seen;
    std::istringstream in(text);
    std::string line;
    int lineNo = 0;
    constexpr size_t kMaxVertices = 4'000'000;
    // Turns the file's 1-based or relative index into a 0-based one: 1 becomes 0, and -1 with 8
    // entries read so far becomes 7. An omitted index stays 0 and becomes -1.
    auto resolve = [](long i, size_t n) -> long {
        return i > 0 ? i - 1 : (i < 0 ? static_cast<long>(n) + i : -1);
    };
    while (std::getline(in, line)) {
        ++lineNo;
        std::istringstream ls(line);
        std::string tag;
        ls >> tag;
        if (tag == "v") {
            Vector3 p;
            ls >> p.x >> p.y >> p.z;
            pos.push_back(p);
        } else if (tag == "vn") {
            Vector3 p;
            ls >> p.x >> p.y >> p.z;
            nor.push_back(p.normalized());
        } else if (tag == "vt") {
            Vector2 t;
            ls >> t.x >> t.y;
            tex.push_back(t);
        } else if (tag == "f") {
            // Four corners become the triangles (0, 1, 2) and (0, 2, 3); fewer than three give
            // none.
            std::vector<uint32_t> face;
            std::string corner;
            while (ls >> corner) {
                long vi = 0, ti = 0, ni = 0;
                const char* c = corner.c_str();
                // The corner forms are tried from longest to shortest: "1/2/3", "1//3", "1/2",
                // then "1". Each is accepted only if all its numbers were read.
                if (std::sscanf(c, "%ld/%ld/%ld", &vi, &ti, &ni) != 3 &&
                    std::sscanf(c, "%ld//%ld", &vi, &ni) != 2 && std::sscanf(c, "%ld/%ld", &vi, &ti) != 2)
                    std::sscanf(c, "%ld", &vi);
                long p = resolve(vi, pos.size()), t = resolve(ti, tex.size()), n = resolve(ni, nor.size());
                // A position is required, so p must not be negative, while t and n may be -1 for
                // absent. The sizes are those read so far, so a face can only use entries listed
                // above it.
                if (p < 0 || p >= static_cast<long>(pos.size()) || t >= static_cast<long>(tex.size()) ||
                    n >= static_cast<long>(nor.size())) {
                    error = "line " + std::to_string(lineNo) + ": face index out of range";
                    return nullptr;
                }
                auto key = std::make_tuple(p, t, n);
                auto it = seen.find(key);
                if (it == seen.end()) {
                    if (m->vertices.size() >= kMaxVertices) {
                        error = "too many vertices";
                        return nullptr;
                    }
                    m->vertices.push_back(pos[p]);
                    m->uv.push_back(t >= 0 ? tex[t] : Vector2{});
                    m->normals.push_back(n >= 0 ? nor[n] : Vector3{});
                    it = seen.emplace(key, static_cast<uint32_t>(m->vertices.size() - 1)).first;
                }
                face.push_back(it->second);
            }
            // The file's numbers are taken as they are (a right-handed model shows mirrored); its
            // counter-clockwise fronts then satisfy our Cross(b - a, c - a) rule unchanged.
            for (size_t i = 1; i + 1 < face.size(); ++i)
                m->triangles.insert(m->triangles.end(), {face[0], face[i], face[i + 1]});
        }
    }
    if (m->triangles.empty()) {
        error = "no faces";
        return nullptr;
    }
    bool anyNormal = !nor.empty();
    // Runs only when the file has no vn lines at all, replacing the zero placeholders stored for
    // each vertex.
    if (!anyNormal) m->RecalculateNormals();
    return m;
}
} // namespace

namespace detail {
std::shared_ptr<Mesh> AssetLoader<Mesh>::Load(const std::string& path, std::string& error) {
    // Built-in names come first, so a file called exactly "box" cannot be reached through this
    // function.
    if (auto b = Mesh::Builtin(path)) return b;
    // "models/car.glb#Body": a part of a model file.
    std::string file, part;
    size_t primitive = 0;
    if (SplitModelPartPath(path, file, part, primitive)) {
        auto model = Model::Load(file, error);
        if (!model) return nullptr;
        auto m = model->FindMesh(part, primitive);
        if (!m) error = "no mesh '" + part + "' (primitive " + std::to_string(primitive) + ") in " + file;
        return m;
    }
    // Holds weak pointers, unlike the built-in cache: a mesh from a file is freed with its last
    // user and parsed again on the next request.
    static std::map<std::string, std::weak_ptr<Mesh>> cache;
    if (auto it = cache.find(path); it != cache.end())
        if (auto m = it->second.lock()) return m;
    auto text = Assets::ReadText(path);
    if (!text) {
        error = "not a built-in mesh (box, cylinder, sphere, plane, quad) and no such file under " +
                Assets::Root();
        return nullptr;
    }
    auto m = ParseObj(*text, error);
    if (!m) return nullptr;
    m->name = path;
    m->MarkChanged();
    cache[path] = m;
    return m;
}
} // namespace detail

} // namespace eng
