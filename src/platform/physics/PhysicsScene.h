#pragma once
// The physics of one scene: a PhysicsWorld attached to the Scene as an extension (made when the first
// physics component of the scene comes alive), the components that feed it, and the step the physics
// subsystem runs at every fixed step:
//   1. rebuild bodies whose colliders, wheels or Rigidbody changed;
//   2. push settings, driving inputs and poses moved by hand (transforms) into the bodies;
//   3. step the world (wheels, then Bullet);
//   4. write dynamic bodies' poses back to their transforms;
//   5. dispatch the step's trigger and collision events (both sides, after the step, guarded).
// After LateUpdate, bodies that ask for interpolation get their drawn pose blended between the last two
// steps (the body keeps the real one).
#include <memory>
#include <vector>

#include "platform/core/Math.h"
#include "platform/core/Scene.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"

namespace eng {

class Rigidbody;
class Collider;
class WheelCollider;

struct RaycastHit {
    Vector3 point;                ///< m, world
    Vector3 normal;               ///< unit, world
    float distance = 0;           ///< m
    Collider* collider = nullptr; ///< valid during the frame
    Rigidbody* rigidbody = nullptr;
};

class PhysicsScene : public Scene::Extension {
  public:
    PhysicsScene();
    ~PhysicsScene() override;

    /// The scene's physics, made on first use.
    static PhysicsScene& Of(Scene& scene);
    physics::PhysicsWorld& world() { return m_world; }

    /// Fixed step: steps 1 to 5 above.
    void Step(float dt);
    /// Drawn poses of interpolated bodies.
    void Interpolate();
    /// Builds what changed (bodies asked for before the first step).
    void Rebuild();

    bool Raycast(const Vector3& origin, const Vector3& direction, float maxDistance, RaycastHit& hit,
                 bool hitTriggers = false) const;

    // Registration (components call these from OnEnable/OnDisable).
    void Add(Rigidbody& rb);
    void Remove(Rigidbody& rb);
    void Add(Collider& c);
    void Remove(Collider& c);
    void Add(WheelCollider& w);
    void Remove(WheelCollider& w);
    /// Something needs building: the next Rebuild looks at colliders, wheels and bodies.
    void MarkDirty() { m_dirty = true; }

  private:
    /// One step's contact event, copied out of the world before any handler runs.
    struct DispatchEvent {
        bool enter;
        bool trigger;
        Ref<Collider> a, b;
        Ref<Rigidbody> ra, rb;
        size_t firstPoint; ///< index into the step's contact points
        size_t pointCount;
        float impulse;            ///< N·s
        Vector3 relativeVelocity; ///< m/s, a's velocity minus b's
    };

    /// The Rigidbody of this scene nearest `go` or above it (none: nullptr).
    Rigidbody* OwningRigidbody(const GameObject& go) const;
    void BuildRigidbody(Rigidbody& rb);
    void BuildOwnBody(Collider& c);
    void DestroyOwnBody(Collider& c);
    /// Watches (or stops watching) the transform chain of a collider whose own body is static.
    static void WatchFixed(Collider& c, bool on);
    /// The same for a Rigidbody resting asleep.
    static void WatchResting(Rigidbody& rb, bool on);
    void DropWheels(Rigidbody& rb);
    /// The pose of the shape of a collider whose own body is kinematic; `parentStamp` is ChainStamp of
    /// its parent (0 without one).
    static void KinematicColliderPose(Collider& c, uint64_t parentStamp, Vector3& position,
                                      Quaternion& rotation);
    void SyncIn();
    void SyncOut();
    void Dispatch();
    static void CopyEvents(const std::vector<physics::ContactEvent>& raw, std::vector<DispatchEvent>& events,
                           std::vector<ContactPoint>& points);
    void Deliver(std::vector<DispatchEvent>& events, const std::vector<ContactPoint>& points);

    physics::PhysicsWorld m_world;
    std::vector<Rigidbody*> m_rigidbodies;
    std::vector<Collider*> m_colliders;
    std::vector<Collider*> m_kinematicOwn; ///< colliders whose own body is kinematic (followed each step)
    std::vector<WheelCollider*> m_wheels;
    bool m_dirty = false; ///< set by anything that needs a rebuild; Rebuild returns at once when clear
    std::vector<DispatchEvent> m_events;        ///< kept between steps (capacity reused)
    std::vector<ContactPoint> m_points;         ///< contact points of m_events, kept between steps
    std::vector<ContactPoint> m_contactScratch; ///< lent to each Collision handed over (capacity kept)
    bool m_dispatching = false;
    double m_simTime = 0; ///< s of scaled time the steps have covered
    uint64_t m_watchedMoves =
        ~uint64_t{0}; ///< Transform::watchedMoves() when fixed bodies were last looked at
};

/// Queries on the active scene's physics.
struct Physics {
    static bool Raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit,
                        float maxDistance = 1e6f, bool hitTriggers = false);
};

/// Sum of the transform versions from `t` to its root: changes whenever `t` or a parent moves.
uint64_t ChainStamp(const Transform& t);

} // namespace eng
