#pragma once
// The physics world of one scene: a Bullet discrete dynamics world stepped at a fixed 0.02 s.
//
// Events: after each Step the world lists the pairs of colliders that touch (collisions) or overlap
// (triggers), with duplicates from several contact points or manifolds removed, and compares them with
// the previous step's pairs: a new pair gives one Enter, a pair gone gives one Exit. A pair stays while
// Bullet keeps any contact point for it; it starts only on a point that really overlaps, so resting
// contacts do not flicker. Sleeping bodies keep their pairs. events() is valid until the next Step;
// read it after the step, never from inside one. Destroying a body drops its pairs and its pending events
// without Exit (the owner is going away anyway).
//
// A pair is reported when at least one side is dynamic, or one side is a trigger and either side a
// kinematic body that is not scenery (BodyDesc::scenery): static bodies and scenery never meet a trigger
// by themselves.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/Math.h"
#include "platform/physics/Body.h"

class btDiscreteDynamicsWorld;
class btDefaultCollisionConfiguration;
class btCollisionDispatcher;
class btBroadphaseInterface;
class btSequentialImpulseConstraintSolver;
struct btOverlapFilterCallback;

namespace eng::physics {

/// One side of a pair or a ray hit: the body, which child of its compound (-1: the whole shape), and the
/// owner pointers the engine registered (collider: Body::colliderUser, body: Body::user).
struct ColliderRef {
    Body* body = nullptr;
    int child = -1;
    void* collider = nullptr;
    void* bodyUser = nullptr;
    explicit operator bool() const { return body != nullptr; }
};

struct ContactPoint {
    Vector3 point;    ///< m, world, on b's surface
    Vector3 normal;   ///< unit, world, from b toward a
    float separation; ///< m, negative when overlapping
};

struct ContactEvent {
    enum class Type { Enter, Exit };
    Type type = Type::Enter;
    bool trigger = false; ///< either side is a trigger
    ColliderRef a, b;     ///< a is the side created first
    /// Collision Enter only: the contact points of the step that made the pair.
    std::array<ContactPoint, 4> points{};
    int pointCount = 0;
    float impulse = 0;        ///< N·s, total normal impulse of that step (collision Enter)
    Vector3 relativeVelocity; ///< m/s, a's velocity minus b's at the centres of mass, after the step
};

struct RayHit {
    Vector3 point;      ///< m, world
    Vector3 normal;     ///< unit, world, facing the ray's origin
    float distance = 0; ///< m from the origin
    ColliderRef collider;
};

struct RayQuery {
    bool hitTriggers = true;      ///< false skips trigger bodies
    const Body* ignore = nullptr; ///< a body the ray passes through (the caster's own)
};

class PhysicsWorld {
  public:
    static constexpr float kFixedDeltaTime = 0.02f; ///< s, one step

    PhysicsWorld();
    ~PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    /// Throws std::invalid_argument on a missing shape or a mesh on a non-static body.
    Body& CreateBody(const BodyDesc& desc);
    /// Removes and frees `body` (any reference to it is dead afterwards). Unknown bodies are ignored.
    void DestroyBody(Body& body);
    size_t bodyCount() const { return m_bodies.size(); }

    /// One simulation step of `dt` seconds (the frame loop passes kFixedDeltaTime), then the events.
    void Step(float dt = kFixedDeltaTime);
    const std::vector<ContactEvent>& events() const { return m_events; }
    /// Steps taken so far.
    uint64_t stepCount() const { return m_stepCount; }

    /// Closest hit along `direction` (need not be unit) within `maxDistance` m.
    bool Raycast(const Vector3& origin, const Vector3& direction, float maxDistance, RayHit& hit,
                 const RayQuery& query = {}) const;

    Vector3 gravity() const { return m_gravity; }
    void SetGravity(const Vector3& g);

    btDiscreteDynamicsWorld& bt() const { return *m_world; }
    /// The ColliderRef of a Bullet object of this world (empty for foreign objects).
    static ColliderRef RefOf(const void* collisionObject, int bulletChildIndex);

  private:
    friend class Body;
    struct Pair {
        Body* a;
        int childA;
        Body* b;
        int childB;
        bool trigger;
        bool operator<(const Pair& o) const;
        bool SameAs(const Pair& o) const;
    };
    void CollectEvents();

    Vector3 m_gravity{0, -9.81f, 0};
    std::shared_ptr<btDefaultCollisionConfiguration> m_config; ///< shared by the thread's worlds
    std::unique_ptr<btCollisionDispatcher> m_dispatcher;
    std::unique_ptr<btBroadphaseInterface> m_broadphase;
    std::unique_ptr<btSequentialImpulseConstraintSolver> m_solver;
    std::unique_ptr<btOverlapFilterCallback> m_filter;
    std::unique_ptr<btDiscreteDynamicsWorld> m_world;
    std::vector<std::unique_ptr<Body>> m_bodies;
    std::vector<Body*> m_interpolated;
    std::vector<WheelSet*> m_wheelSets;
    uint64_t m_nextId = 1;
    uint64_t m_stepCount = 0;
    std::vector<Pair> m_pairs;   ///< sorted, last step
    std::vector<Pair> m_scratch; ///< this step's, being built
    std::vector<ContactEvent> m_events;
};

} // namespace eng::physics
