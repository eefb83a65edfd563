#pragma once
// Mesh: triangles with per-vertex positions, normals and texture coordinates (local space, metres).
//
// Built-in meshes by name: "box" (1 m cube), "cylinder" (1 m across, 2 m tall, along Y), "sphere"
// (1 m across), "plane" (10 × 10 m in XZ, facing +Y), "quad" (1 × 1 m in XY, facing -Z, toward a
// camera looking along +Z). Game code builds its own (a road ribbon):
//
//   auto mesh = std::make_shared<eng::Mesh>();
//   mesh->vertices = {...}; mesh->uv = {...}; mesh->triangles = {...};
//   mesh->RecalculateNormals();   // or fill normals
//   mesh->MarkChanged();          // after any later edit, so the GPU copy follows
//
// Winding: a triangle (a, b, c) faces the side Vector3::Cross(b - a, c - a) points to (clockwise seen
// from its front). Back faces are not drawn unless the material is doubleSided.
// Bad data never crashes: a mesh whose triangle indices point past the vertices, or whose normals/uv
// do not match the vertex count, is not drawn (the renderer logs it once; see Validate).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Fields.h"
#include "platform/core/Math.h"

namespace eng {

class Mesh {
  public:
    std::string name;
    std::vector<Vector3> vertices;   ///< local positions (m)
    std::vector<Vector3> normals;    ///< unit normals, one per vertex (or empty: RecalculateNormals)
    std::vector<Vector2> uv;         ///< texture coordinates, one per vertex (or empty: all 0)
    std::vector<uint32_t> triangles; ///< three vertex indices per triangle

    /// Smooth normals from the triangles (area-weighted).
    void RecalculateNormals();
    /// Local bounds centre and radius of a sphere holding every vertex (m).
    void RecalculateBounds();
    Vector3 boundsCenter() const { return m_center; }
    float boundsRadius() const { return m_radius; }
    /// A run of consecutive triangles of a large mesh with the bounds of its vertices (local), so the
    /// renderer can leave out the parts outside the view: meshes of more than 2 × kChunkTriangles
    /// triangles are cut into runs of kChunkTriangles when their bounds are computed; smaller meshes
    /// have none. Build long meshes in order along their length (a road, rows of terrain), so each run
    /// covers one stretch.
    struct Chunk {
        uint32_t firstIndex = 0; ///< into `triangles`
        uint32_t indexCount = 0;
        Vector3 center;
        float radius = 0;
    };
    static constexpr uint32_t kChunkTriangles = 512;
    const std::vector<Chunk>& chunks() const { return m_chunks; }
    /// Marks geometry changed: bounds are recomputed and the GPU copy is rebuilt before the next draw.
    void MarkChanged();
    /// Empty when the data is drawable; otherwise the reason.
    std::string Validate() const;
    size_t triangleCount() const { return triangles.size() / 3; }

    /// A built-in mesh ("box", "cylinder", "sphere", "plane", "quad"; shared), or null.
    static std::shared_ptr<Mesh> Builtin(const std::string& name);

    // Renderer side (window runs only).
    uint64_t version() const { return m_version; }
    struct Gpu {
        unsigned vao = 0, vbo = 0, ibo = 0;
        uint64_t version = 0;
        uint32_t context = 0; ///< renderer context the objects belong to
        uint32_t indexCount = 0;
        bool bad = false; ///< failed validation at this version (not drawn)
    };
    Gpu& gpu() const { return m_gpu; }
    ~Mesh();
    Mesh() = default;
    Mesh(const Mesh&) = delete;
    Mesh& operator=(const Mesh&) = delete;
    /// The renderer context alive now (0: none) and its hook that frees a mesh's GPU objects.
    static inline uint32_t s_liveContext = 0;
    static inline void (*s_releaseGpu)(const Gpu&) = nullptr;

  private:
    Vector3 m_center;
    float m_radius = 0;
    std::vector<Chunk> m_chunks;
    uint64_t m_version = 1;
    mutable Gpu m_gpu;
};
using MeshPtr = std::shared_ptr<Mesh>;

namespace detail {
/// Scene fields `std::shared_ptr<Mesh>` take a built-in name ("box") or a Wavefront OBJ file path
/// under the asset folder ("meshes/car.obj": positions, normals, uv, polygons fanned to triangles).
template <>
struct AssetLoader<Mesh> {
    static std::shared_ptr<Mesh> Load(const std::string& path, std::string& error);
    static std::string PathOf(const Mesh& m) { return m.name; }
};
} // namespace detail

} // namespace eng
