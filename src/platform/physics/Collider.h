#pragma once
// Colliders: the shapes of physics objects. A collider under a Rigidbody (on its object or a child,
// down to the next Rigidbody) is one part of that body's compound shape; a collider with no Rigidbody
// above it is static (it becomes kinematic once its transform is moved, a moving platform).
// A trigger reports overlaps (OnTriggerEnter/Exit) and pushes nothing; a trigger under a dynamic
// Rigidbody gets a kinematic body of its own that follows it.
//
// Contact callbacks go to the collider's object and, when that differs, to its Rigidbody's object;
// each side of a pair gets its callback with the other side.
//
// Pairs are of colliders, not of bodies: a body of several colliders that enters one trigger gives
// one OnTriggerEnter per collider that overlaps it (and one OnTriggerExit per collider that leaves),
// to the trigger and to the body's object alike; several contact points of one collider pair count
// once. A script that must act once per body (a finish line paying its reward) keeps its own flag.
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/TypeRegistry.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/Shape.h"

namespace eng {

class PhysicsScene;
class Mesh;
namespace physics {
class Body;
}

class Collider : public Behaviour {
  public:
    // Scene-set.
    bool isTrigger = false;
    Vector3 center;          ///< m, in the collider object's local space
    float friction = 0.6f;   ///< Coulomb coefficient against other bodies (tyres use their own curves)
    float bounciness = 0.0f; ///< 0..1

    void Fields(FieldVisitor& v) override;
    void OnEnable() override;
    void OnDisable() override;
    ~Collider() override;

    /// The Rigidbody this collider belongs to (nullptr for a static collider).
    Rigidbody* attachedRigidbody() const;
    /// Call after changing the size, centre or trigger flag in code: the shape is rebuilt.
    void MarkChanged();

    /// The shape in the collider object's frame, scaled by the object's world scale (no centre).
    virtual std::shared_ptr<physics::Shape> MakeShape() const = 0;
    /// Only static triangle meshes say no.
    virtual bool CanBeDynamic() const { return true; }

  private:
    friend class PhysicsScene;
    PhysicsScene* m_scene = nullptr;
    Ref<Rigidbody> m_attached;          ///< as found at the last rebuild
    physics::Body* m_ownBody = nullptr; ///< static, kinematic or trigger body (not part of a Rigidbody)
    bool m_dirty = true;
    bool m_movable = false; ///< has been moved: its own body is kinematic
    uint64_t m_stamp = 0;
    bool m_watching = false; ///< its own body is static: its transform chain is watched for moves
    /// Its own body kinematic: the parent's part of the pose, from the step the parent chain was last
    /// seen as it is (same trees, same parent, same parent stamp).
    struct ParentPose {
        bool valid = false;
        bool hasPoint = false;
        uint64_t tree = 0;
        const Transform* parent = nullptr;
        uint64_t stamp = 0;
        Quaternion rotation; ///< the parent's world rotation
        Vector3 local;       ///< the centre in the parent's frame, when `point` was found
        Vector3 point;       ///< `local` in the world
    } m_parentPose;
};

class BoxCollider : public Collider {
    COMPONENT(BoxCollider)
  public:
    Vector3 size{1, 1, 1}; ///< m, full extents in the object's local axes (× its scale)
    void Fields(FieldVisitor& v) override;
    std::shared_ptr<physics::Shape> MakeShape() const override;
};

class SphereCollider : public Collider {
    COMPONENT(SphereCollider)
  public:
    float radius = 0.5f; ///< m (× the largest scale axis)
    void Fields(FieldVisitor& v) override;
    std::shared_ptr<physics::Shape> MakeShape() const override;
};

class CapsuleCollider : public Collider {
    COMPONENT(CapsuleCollider)
  public:
    float radius = 0.5f; ///< m
    float height = 2.0f; ///< m, end to end along local Y, caps included
    void Fields(FieldVisitor& v) override;
    std::shared_ptr<physics::Shape> MakeShape() const override;
};

/// A static triangle mesh (tracks). The triangles come from a mesh asset ("meshes/x.obj" or a
/// built-in), or from code: SetTriangles (a road builder), which replaces the asset.
class MeshCollider : public Collider {
    COMPONENT(MeshCollider)
  public:
    std::shared_ptr<Mesh> sharedMesh; ///< scene field "mesh"
    void Fields(FieldVisitor& v) override;
    /// `vertices` in the object's local space (m), three indices per triangle. Invalid data is refused
    /// with std::invalid_argument and leaves the collider as it was.
    void SetTriangles(std::vector<Vector3> vertices, std::vector<int> indices);
    /// A triangle shape made earlier (physics::Shape::Mesh), shared: a mesh built once is given to
    /// later colliders instead of building its search tree again. Object-local, scale 1. A null or
    /// non-mesh shape is refused with std::invalid_argument.
    void SetTriangleShape(std::shared_ptr<physics::Shape> shape);
    std::shared_ptr<physics::Shape> MakeShape() const override;
    bool CanBeDynamic() const override { return false; }

  private:
    std::shared_ptr<physics::Shape> m_codeShape;
    Vector3 m_codeScale{1, 1, 1};
};

/// One contact point of a collision.
struct ContactPoint {
    Vector3 point;        ///< m, world
    Vector3 normal;       ///< unit, world, from the other collider toward this one
    float separation = 0; ///< m, negative when overlapping
};

/// What OnCollisionEnter/Exit hands over: the other side.
class Collision {
  public:
    Collision(Collider* other, Rigidbody* otherBody) : m_collider(other), m_rigidbody(otherBody) {}

    /// The other collider; throws MissingReference once it is gone.
    Collider& collider() const { return *m_collider; }
    /// The other side's object: its Rigidbody's object when it has one (a car whose colliders sit on
    /// child objects is the car), else the collider's.
    GameObject& gameObject() const {
        return m_rigidbody ? m_rigidbody->gameObject() : m_collider->gameObject();
    }
    Transform& transform() const { return gameObject().transform(); }
    const std::string& tag() const { return gameObject().tag(); }
    bool CompareTag(std::string_view tag) const {
        return (m_rigidbody || m_collider) && gameObject().CompareTag(tag);
    }
    /// The other side's Rigidbody (nullptr for a static collider).
    Rigidbody* rigidbody() const { return m_rigidbody.get(); }

    std::vector<ContactPoint> contacts; ///< Enter only
    Vector3 relativeVelocity;           ///< m/s, this side's velocity minus the other's, after the step
    float impulse = 0;                  ///< N·s, normal impulse of the step that made the contact

  private:
    Ref<Collider> m_collider;
    Ref<Rigidbody> m_rigidbody;
};

} // namespace eng
