#pragma once
// Collision shapes. A shape is immutable once made and may be shared by several bodies (a track mesh
// used by two scenes' bodies, say). Only static bodies may use a triangle mesh.
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "platform/core/Math.h"

class btCollisionShape;
class btTriangleIndexVertexArray;

namespace eng::physics {

class Shape;

/// One child of a compound shape, posed in the compound's (the body object's) local space.
struct ChildShape {
    std::shared_ptr<Shape> shape; ///< box, sphere or capsule (no mesh, no nested compound)
    Vector3 position;             ///< m, local to the body object
    Quaternion rotation;
};

class Shape {
  public:
    enum class Kind { Box, Sphere, Capsule, Mesh, Compound };

    /// Box of `halfExtents` (m, each > 0).
    static std::shared_ptr<Shape> Box(const Vector3& halfExtents);
    /// Sphere of `radius` (m, > 0).
    static std::shared_ptr<Shape> Sphere(float radius);
    /// Capsule along local Y: `radius` (m, > 0), `height` (m) end to end including the caps (clamped to
    /// at least 2 * radius).
    static std::shared_ptr<Shape> Capsule(float radius, float height);
    /// Static triangle mesh: `vertices` (m, local), `indices` three per triangle. Either winding; both
    /// sides collide. Throws std::invalid_argument on an empty mesh or an index out of range.
    static std::shared_ptr<Shape> Mesh(std::vector<Vector3> vertices, std::vector<int> indices);
    /// The triangle mesh of `vertices` (scaled by `scale`) and `triangles` that `owner` holds (a mesh
    /// asset), kept while the owner lives: a body built again from the same data (a scene loaded
    /// again) reuses the shape and its search tree. Data changed since is built anew. A kept shape
    /// whose owner is gone is let go at the next call. Throws as Mesh does.
    static std::shared_ptr<Shape> MeshOf(const std::shared_ptr<const void>& owner,
                                         std::span<const Vector3> vertices,
                                         std::span<const uint32_t> triangles, const Vector3& scale);
    /// Several primitives posed in one body. Throws std::invalid_argument on a mesh or compound child.
    static std::shared_ptr<Shape> Compound(std::vector<ChildShape> children);

    ~Shape();
    Shape(const Shape&) = delete;
    Shape& operator=(const Shape&) = delete;

    Kind kind() const { return m_kind; }
    /// Children of a compound (empty for the others).
    const std::vector<ChildShape>& children() const { return m_children; }
    btCollisionShape* bt() const { return m_shape.get(); }

  private:
    explicit Shape(Kind kind); // out of line: the Bullet members need complete types

    Kind m_kind;
    std::unique_ptr<btCollisionShape> m_shape;
    std::vector<ChildShape> m_children;
    // Mesh data: Bullet reads the arrays in place, so they live as long as the shape.
    std::vector<float> m_vertices;
    std::vector<int> m_indices;
    std::unique_ptr<btTriangleIndexVertexArray> m_meshArray;
};

} // namespace eng::physics
