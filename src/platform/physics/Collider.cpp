/*
 * Turns collider components into physics shapes and registers them with the PhysicsScene of their
 * scene. Enabling adds a collider, while disabling or destroying it removes it. MarkChanged flags
 * both the collider and the scene as out of date. Each MakeShape works the transform's world scale
 * into the shape or insists on scale 1, so a new scale needs a new shape.
 */
#include "platform/physics/Collider.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/physics/PhysicsScene.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Mesh.h"

namespace eng {

REGISTER_COMPONENT(BoxCollider)
REGISTER_COMPONENT(SphereCollider)
REGISTER_COMPONENT(CapsuleCollider)
REGISTER_COMPONENT(MeshCollider)

namespace {
// Mirrored objects have negative scale, but sizes must stay positive.
Vector3 AbsScale(const Transform& t) {
    Vector3 s = t.lossyScale();
    return {std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)};
}
// Keeps flat or zero-sized colliders from giving degenerate shapes; NaN fails the comparison and
// also becomes 1e-4.
float Positive(float v) {
    return v > 1e-4f ? v : 1e-4f;
}
} // namespace

void Collider::Fields(FieldVisitor& v) {
    v(FIELD(isTrigger));
    v(FIELD(center));
    v(FIELD(friction));
    v(FIELD(bounciness));
}

void Collider::OnEnable() {
    if (Scene* s = gameObject().scene()) PhysicsScene::Of(*s).Add(*this);
}

void Collider::OnDisable() {
    if (m_scene) m_scene->Remove(*this);
}

Collider::~Collider() {
    if (m_scene) m_scene->Remove(*this);
}

// While registered, pending changes are applied first so that m_attached is up to date; otherwise
// the parents are searched directly.
Rigidbody* Collider::attachedRigidbody() const {
    if (m_scene) {
        m_scene->Rebuild();
        return m_attached.get();
    }
    return gameObject().GetComponentInParent<Rigidbody>().get();
}

void Collider::MarkChanged() {
    m_dirty = true;
    if (m_scene) m_scene->MarkDirty();
}

void BoxCollider::Fields(FieldVisitor& v) {
    Collider::Fields(v);
    v(FIELD(size));
}
std::shared_ptr<physics::Shape> BoxCollider::MakeShape() const {
    // Half extents: a size of 2 at scale -3 gives 3.
    Vector3 s = Vector3::Scale(size, AbsScale(transform())) * 0.5f;
    return physics::Shape::Box({Positive(s.x), Positive(s.y), Positive(s.z)});
}

void SphereCollider::Fields(FieldVisitor& v) {
    Collider::Fields(v);
    v(FIELD(radius));
}
std::shared_ptr<physics::Shape> SphereCollider::MakeShape() const {
    Vector3 s = AbsScale(transform());
    // A sphere cannot stretch, so the largest axis wins: radius 0.5 at scale (1, 2, 1) becomes 1.
    return physics::Shape::Sphere(Positive(radius * std::max({s.x, s.y, s.z})));
}

void CapsuleCollider::Fields(FieldVisitor& v) {
    Collider::Fields(v);
    v(FIELD(radius));
    v(FIELD(height));
}
std::shared_ptr<physics::Shape> CapsuleCollider::MakeShape() const {
    Vector3 s = AbsScale(transform());
    // The capsule stands along local y: height follows y, and radius the wider of x and z.
    return physics::Shape::Capsule(Positive(radius * std::max(s.x, s.z)), Positive(height * s.y));
}

void MeshCollider::Fields(FieldVisitor& v) {
    Collider::Fields(v);
    v("mesh", sharedMesh);
}

void MeshCollider::SetTriangles(std::vector<Vector3> vertices, std::vector<int> indices) {
    // Built before the other members change, so a throw keeps the previous shape.
    m_codeShape = physics::Shape::Mesh(std::move(vertices), std::move(indices)); // throws on bad data
    m_codeScale = {1, 1, 1};
    MarkChanged();
}

void MeshCollider::SetTriangleShape(std::shared_ptr<physics::Shape> shape) {
    if (!shape || shape->kind() != physics::Shape::Kind::Mesh)
        throw std::invalid_argument("MeshCollider on " + name() + ": the shape given is not a triangle mesh");
    m_codeShape = std::move(shape);
    m_codeScale = {1, 1, 1};
    MarkChanged();
}

std::shared_ptr<physics::Shape> MeshCollider::MakeShape() const {
    // The sign is kept here, unlike in the other colliders, because mirroring changes a mesh.
    Vector3 s = transform().lossyScale();
    // Triangles given by code take precedence over sharedMesh.
    if (m_codeShape && s == Vector3::one()) return m_codeShape;
    if (m_codeShape) {
        // Rebuild a scaled copy from the code-given triangles: rare (scaled road objects).
        throw std::invalid_argument("MeshCollider on " + name() + ": a code-built mesh needs scale 1");
    }
    if (!sharedMesh || sharedMesh->triangles.empty())
        throw std::invalid_argument("MeshCollider on " + name() + " has no mesh");
    // Kept with the mesh asset: a scene loaded again builds no search tree.
    return physics::Shape::MeshOf(sharedMesh, sharedMesh->vertices, sharedMesh->triangles, s);
}

} // namespace eng
