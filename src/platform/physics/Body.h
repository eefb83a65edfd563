#pragma once
// One body in a PhysicsWorld: a Bullet rigid body plus the settings the engine's Rigidbody exposes.
//
// Poses are those of the body's object (its Transform), not of the centre of mass; Bullet's own transform
// is the centre-of-mass frame, shifted by `centerOfMass`. Velocities are world space: m/s and rad/s.
// Every body is owned by its world: create with PhysicsWorld::CreateBody, end with DestroyBody.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/Math.h"
#include "platform/physics/Shape.h"

class btRigidBody;
class btCollisionShape;
class btTransform;

namespace eng::physics {

class PhysicsWorld;
class WheelSet;

enum class BodyType {
    Static,    ///< never moves (tracks, walls, fixed triggers)
    Kinematic, ///< moved by its owner (MoveKinematic / SetPose); pushes dynamic bodies, is not pushed
    Dynamic,   ///< moved by the simulation
};

/// How AddForce reads its vector: a force, an acceleration, an impulse or a velocity change.
enum class ForceMode {
    Force,          ///< N, spread over the next step (× Δt / mass)
    Acceleration,   ///< m/s², spread over the next step, whatever the mass
    Impulse,        ///< N·s, at once (/ mass)
    VelocityChange, ///< m/s, at once, whatever the mass
};

struct BodyDesc {
    BodyType type = BodyType::Dynamic;
    std::shared_ptr<Shape> shape; ///< required; a Mesh only on a Static body
    float mass = 1.0f;            ///< kg, > 0 (dynamic bodies only)
    Vector3 position;             ///< m, the object's pose
    Quaternion rotation;
    bool isTrigger = false; ///< overlaps are reported, nothing is pushed
    /// A kinematic body that is scenery moved by hand (a spinning pick-up, a moved wall), not a body the
    /// game simulates: with no dynamic body in the pair it meets no trigger and is no trigger for others.
    bool scenery = false;
    void* user = nullptr;     ///< owner (the engine's Rigidbody or Collider), handed back in events
    float friction = 0.6f;    ///< Coulomb coefficient for body contacts (not wheels)
    float restitution = 0.0f; ///< 0..1
};

class Body {
  public:
    ~Body();
    Body(const Body&) = delete;
    Body& operator=(const Body&) = delete;

    /// Creation order within the world; orders events deterministically.
    uint64_t id() const { return m_id; }
    BodyType type() const { return m_type; }
    bool isTrigger() const { return m_isTrigger; }
    /// Static, or kinematic scenery (BodyDesc::scenery).
    bool isScenery() const { return m_type == BodyType::Static || m_scenery; }
    PhysicsWorld& world() const { return *m_world; }
    const std::shared_ptr<Shape>& shape() const { return m_shape; }
    /// Replaces the shape (colliders added or removed). Keeps pose and velocity.
    void SetShape(std::shared_ptr<Shape> shape);
    void SetTrigger(bool trigger);

    // --- pose -----------------------------------------------------------------------------------------
    Vector3 position() const;
    Quaternion rotation() const;
    /// Teleports the object (a respawn, a reset volume). Velocities are kept; a kinematic body gets none
    /// from the jump.
    void SetPose(const Vector3& position, const Quaternion& rotation);
    /// Kinematic bodies: be at this pose at the end of the next step, with the velocity that implies.
    void MoveKinematic(const Vector3& position, const Quaternion& rotation);
    /// Pose blended between the last two steps; `alpha` 0 (previous step) .. 1 (latest). Needs
    /// SetInterpolate(true), else gives the latest pose.
    void InterpolatedPose(float alpha, Vector3& position, Quaternion& rotation) const;
    void SetInterpolate(bool on);
    bool interpolate() const { return m_interpolate; }

    // --- motion ---------------------------------------------------------------------------------------
    Vector3 velocity() const; ///< m/s, world
    void SetVelocity(const Vector3& v);
    Vector3 angularVelocity() const; ///< rad/s, world
    void SetAngularVelocity(const Vector3& w);
    /// Velocity of a world point fixed to the body, m/s.
    Vector3 PointVelocity(const Vector3& worldPoint) const;
    /// Adds at the centre of mass. Ignored by static and kinematic bodies.
    void AddForce(const Vector3& force, ForceMode mode = ForceMode::Force);
    /// `force` given in the object's local axes.
    void AddRelativeForce(const Vector3& force, ForceMode mode = ForceMode::Force);
    void AddForceAtPosition(const Vector3& force, const Vector3& worldPoint,
                            ForceMode mode = ForceMode::Force);
    /// Torque in N·m (Force), rad/s² (Acceleration), N·m·s (Impulse) or rad/s (VelocityChange), world.
    void AddTorque(const Vector3& torque, ForceMode mode = ForceMode::Force);

    // --- mass -----------------------------------------------------------------------------------------
    float mass() const { return m_mass; }
    void SetMass(float kg); ///< clamped to >= 1e-3
    /// Centre of mass in the object's local space, m. Moves the shape inside Bullet's body.
    Vector3 centerOfMass() const { return m_com; }
    void SetCenterOfMass(const Vector3& local);
    Vector3 worldCenterOfMass() const;
    /// Linear drag, 1/s: each step v *= 1 / (1 + drag * Δt). Angular drag likewise for ω.
    float drag() const { return m_drag; }
    void SetDrag(float drag);
    float angularDrag() const { return m_angularDrag; }
    void SetAngularDrag(float drag);
    bool useGravity() const { return m_useGravity; }
    void SetUseGravity(bool on);
    bool isKinematic() const { return m_type == BodyType::Kinematic; }
    /// Switches a dynamic body to kinematic and back (static bodies stay static).
    void SetKinematic(bool on);
    /// Continuous collision against tunnelling at speed (a swept sphere inside the shape).
    void SetContinuous(bool on);

    // --- sleeping -------------------------------------------------------------------------------------
    bool IsSleeping() const;
    void WakeUp();
    void Sleep();
    /// false keeps the body awake (a car).
    void SetSleepingAllowed(bool allowed);

    // --- owners ---------------------------------------------------------------------------------------
    void* user() const { return m_user; }
    void SetUser(void* user) { m_user = user; }
    /// The collider behind child `child` of a compound shape (or the whole shape for -1). Falls back to
    /// user() where none was set.
    void SetColliderUser(int child, void* collider);
    void* colliderUser(int child) const;
    /// Child index of a contact or ray hit as Bullet reports it, mapped to our children (-1: whole shape).
    int MapChildIndex(int bulletIndex) const;

    /// Wheels of this body, made on first use (dynamic bodies only; throws std::logic_error otherwise).
    WheelSet& wheels();
    bool hasWheels() const { return m_wheels != nullptr; }

    btRigidBody* bt() const { return m_body.get(); }
    /// The object's frame (not the centre-of-mass frame).
    btTransform objectTransform() const;

  private:
    friend class PhysicsWorld;
    Body(PhysicsWorld& world, uint64_t id, const BodyDesc& desc);
    void RebuildShape();
    void UpdateMassProps();
    void UpdateDamping();
    void ReAdd();
    void SavePreviousPose();

    PhysicsWorld* m_world;
    uint64_t m_id;
    BodyType m_type;
    bool m_isTrigger;
    bool m_scenery;
    std::shared_ptr<Shape> m_shape;
    std::unique_ptr<btCollisionShape> m_offsetShape; ///< the shape shifted by -centerOfMass, when needed
    bool m_offsetWrapsSingle = false;                ///< m_offsetShape's only child is the whole shape
    std::unique_ptr<btRigidBody> m_body;
    float m_mass = 1;
    Vector3 m_com;
    float m_drag = 0, m_angularDrag = 0.05f;
    bool m_useGravity = true;
    bool m_interpolate = false;
    bool m_continuous = false;
    bool m_sleepingAllowed = true;
    Vector3 m_prevPosition;
    Quaternion m_prevRotation;
    void* m_user = nullptr;
    void* m_wholeColliderUser = nullptr;
    std::vector<void*> m_childUsers;
    std::unique_ptr<WheelSet> m_wheels;
    size_t m_index = 0; ///< slot in the world's body list
    size_t m_interpIndex = SIZE_MAX;
};

} // namespace eng::physics
