#include "platform/physics/Shape.h"

#include <stdexcept>
#include <string>

#include "platform/physics/BulletMath.h"

namespace eng::physics {

Shape::Shape(Kind kind) : m_kind(kind) {}

Shape::~Shape() = default;

std::shared_ptr<Shape> Shape::Box(const Vector3& halfExtents) {
    std::shared_ptr<Shape> s(new Shape(Kind::Box));
    Vector3 h{std::max(halfExtents.x, 1e-3f), std::max(halfExtents.y, 1e-3f), std::max(halfExtents.z, 1e-3f)};
    s->m_shape = std::make_unique<btBoxShape>(ToBt(h));
    return s;
}

std::shared_ptr<Shape> Shape::Sphere(float radius) {
    std::shared_ptr<Shape> s(new Shape(Kind::Sphere));
    s->m_shape = std::make_unique<btSphereShape>(std::max(radius, 1e-3f));
    return s;
}

std::shared_ptr<Shape> Shape::Capsule(float radius, float height) {
    std::shared_ptr<Shape> s(new Shape(Kind::Capsule));
    radius = std::max(radius, 1e-3f);
    float cylinder = std::max(height - 2.0f * radius, 0.0f);
    s->m_shape = std::make_unique<btCapsuleShape>(radius, cylinder);
    return s;
}

std::shared_ptr<Shape> Shape::Mesh(std::vector<Vector3> vertices, std::vector<int> indices) {
    if (vertices.empty() || indices.size() < 3 || indices.size() % 3 != 0)
        throw std::invalid_argument("mesh shape needs vertices and a whole number of triangles");
    for (int i : indices)
        if (i < 0 || static_cast<size_t>(i) >= vertices.size())
            throw std::invalid_argument("mesh shape index " + std::to_string(i) + " out of range (" +
                                        std::to_string(vertices.size()) + " vertices)");
    std::shared_ptr<Shape> s(new Shape(Kind::Mesh));
    s->m_vertices.reserve(vertices.size() * 3);
    for (const Vector3& v : vertices) {
        s->m_vertices.push_back(v.x);
        s->m_vertices.push_back(v.y);
        s->m_vertices.push_back(v.z);
    }
    s->m_indices = std::move(indices);
    s->m_meshArray = std::make_unique<btTriangleIndexVertexArray>(
        static_cast<int>(s->m_indices.size() / 3), s->m_indices.data(), static_cast<int>(3 * sizeof(int)),
        static_cast<int>(vertices.size()), s->m_vertices.data(), static_cast<int>(3 * sizeof(float)));
    s->m_shape = std::make_unique<btBvhTriangleMeshShape>(s->m_meshArray.get(), true);
    return s;
}

std::shared_ptr<Shape> Shape::Compound(std::vector<ChildShape> children) {
    std::shared_ptr<Shape> s(new Shape(Kind::Compound));
    auto compound = std::make_unique<btCompoundShape>(true, static_cast<int>(children.size()));
    for (const ChildShape& c : children) {
        if (!c.shape || c.shape->kind() == Kind::Mesh || c.shape->kind() == Kind::Compound)
            throw std::invalid_argument("compound children must be boxes, spheres or capsules");
        compound->addChildShape(ToBt(c.position, c.rotation.normalized()), c.shape->bt());
    }
    s->m_shape = std::move(compound);
    s->m_children = std::move(children);
    return s;
}

} // namespace eng::physics
