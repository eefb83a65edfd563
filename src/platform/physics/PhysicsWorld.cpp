#include "platform/physics/PhysicsWorld.h"

#include <algorithm>
#include <stdexcept>
#include <tuple>

#include <BulletCollision/CollisionDispatch/btSimulationIslandManager.h>

#include "platform/physics/BulletMath.h"
#include "platform/physics/RayTest.h"
#include "platform/physics/WheelSet.h"

namespace eng::physics {

namespace {

Body* BodyOf(const btCollisionObject* o) {
    return o ? static_cast<Body*>(o->getUserPointer()) : nullptr;
}

/// Which pairs the broadphase keeps: at least one dynamic side, or a trigger and a kinematic body the
/// game simulates (not scenery). So a spinning pick-up (kinematic scenery) on the road never pairs with
/// the road, which would run the narrow phase against the road's triangles every step for nothing.
struct PairFilter : btOverlapFilterCallback {
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
        Body* a = BodyOf(static_cast<const btCollisionObject*>(p0->m_clientObject));
        Body* b = BodyOf(static_cast<const btCollisionObject*>(p1->m_clientObject));
        if (!a || !b)
            return (p0->m_collisionFilterGroup & p1->m_collisionFilterMask) &&
                   (p1->m_collisionFilterGroup & p0->m_collisionFilterMask);
        if (a->type() == BodyType::Dynamic || b->type() == BodyType::Dynamic) return true;
        if (!a->isTrigger() && !b->isTrigger()) return false;
        return !a->isScenery() || !b->isScenery();
    }
};

/// Bodies that can move (dynamic and kinematic), in the world's object order: the order Bullet's own
/// passes over every object meet them in, which decides the order of new pairs and of islands. Sorted
/// again only after bodies were added or removed (nothing else changes the world's order).
struct MovingBodies {
    const btAlignedObjectArray<btRigidBody*>* nonStatic = nullptr;
    std::vector<btCollisionObject*> list;
    bool stale = true;
    const std::vector<btCollisionObject*>& InOrder() {
        if (!stale) return list;
        stale = false;
        list.clear();
        for (int i = 0; i < nonStatic->size(); ++i)
            list.push_back((*nonStatic)[i]);
        std::sort(list.begin(), list.end(), [](const btCollisionObject* a, const btCollisionObject* b) {
            return a->getWorldArrayIndex() < b->getWorldArrayIndex();
        });
        return list;
    }
};

/// Bullet's island bookkeeping over the bodies that can move only. The stock passes also visit every
/// static body each step, only to write the same three values into it again (no island, no companion,
/// a full hit fraction); a static body gets them in one stock pass after bodies were added or removed.
class Islands : public btSimulationIslandManager {
  public:
    bool fullPass = true; ///< bodies were added or removed since the last step
    MovingBodies* moving = nullptr;

    void updateActivationState(btCollisionWorld* world, btDispatcher* dispatcher) override {
        m_full = fullPass;
        fullPass = false;
        if (m_full) {
            btSimulationIslandManager::updateActivationState(world, dispatcher);
            return;
        }
        int index = 0;
        for (btCollisionObject* o : moving->InOrder()) {
            if (!o->isStaticOrKinematicObject()) o->setIslandTag(index++);
            o->setCompanionId(-1);
            o->setHitFraction(btScalar(1.));
        }
        initUnionFind(index);
        FindUnions(world);
    }

    void storeIslandActivationState(btCollisionWorld* world) override {
        if (m_full) {
            btSimulationIslandManager::storeIslandActivationState(world);
            // Bodies were added or removed: room for the steps to come, made in this step.
            const size_t n = moving->InOrder().size();
            m_bodies.reserve(n);
            m_keep.reserve(n);
            m_newIndex.reserve(n);
            m_pushed.reserve(n);
            return;
        }
        m_bodies.clear();
        int index = 0;
        for (btCollisionObject* o : moving->InOrder()) {
            if (!o->isStaticOrKinematicObject()) {
                o->setIslandTag(getUnionFind().find(index));
                getUnionFind().getElement(index).m_sz = o->getWorldArrayIndex();
                o->setCompanionId(-1);
                m_bodies.push_back(o);
                ++index;
            } else {
                o->setIslandTag(-1);
                o->setCompanionId(-2);
            }
        }
        LeaveOutSleepingIslands();
    }

  private:
    /// Bullet's findUnions (the same unions in the same order), noting on the way the dynamic bodies
    /// an awake kinematic body pushes: the walk that leaves out sleeping islands needs them, and would
    /// otherwise go over every pair again.
    void FindUnions(btCollisionWorld* world) {
        m_pushed.clear();
        btOverlappingPairCache* cache = world->getPairCache();
        const int n = cache->getNumOverlappingPairs();
        if (n == 0) return;
        const btBroadphasePair* pairs = cache->getOverlappingPairArrayPtr();
        for (int i = 0; i < n; ++i) {
            auto* a = static_cast<btCollisionObject*>(pairs[i].m_pProxy0->m_clientObject);
            auto* b = static_cast<btCollisionObject*>(pairs[i].m_pProxy1->m_clientObject);
            if (!a || !b) continue;
            if (a->mergesSimulationIslands() && b->mergesSimulationIslands()) {
                getUnionFind().unite(a->getIslandTag(), b->getIslandTag());
                continue;
            }
            for (int side = 0; side < 2; ++side, std::swap(a, b))
                if (a->isKinematicObject() && a->getActivationState() != ISLAND_SLEEPING &&
                    a->hasContactResponse() && !b->isStaticOrKinematicObject())
                    m_pushed.push_back(b);
        }
    }

    /// An island whose bodies all sleep, and that touches no awake kinematic body, stays asleep this
    /// step whatever happens: building and walking it (every step, for each of a level's resting
    /// crates) changes nothing. Such islands are taken out of the union-find before the islands are
    /// built. The others keep their order and their bodies, so they are solved exactly as before.
    void LeaveOutSleepingIslands() {
        const int n = static_cast<int>(m_bodies.size());
        if (getUnionFind().getNumElements() != n) return; // every island tag below is an element < n
        m_keep.assign(static_cast<size_t>(n), 0);
        bool anyAsleep = false;
        for (int i = 0; i < n; ++i) {
            const int root = m_bodies[static_cast<size_t>(i)]->getIslandTag();
            if (m_bodies[static_cast<size_t>(i)]->getActivationState() != ISLAND_SLEEPING)
                m_keep[static_cast<size_t>(root)] = 1;
            else
                anyAsleep = true;
        }
        if (!anyAsleep) return;
        // A kinematic body that is awake wakes what it touches when the islands are built.
        for (const btCollisionObject* b : m_pushed)
            if (b->getIslandTag() >= 0) m_keep[static_cast<size_t>(b->getIslandTag())] = 1;
        int kept = 0;
        m_newIndex.assign(static_cast<size_t>(n), -1);
        for (int i = 0; i < n; ++i)
            if (m_keep[static_cast<size_t>(m_bodies[static_cast<size_t>(i)]->getIslandTag())])
                m_newIndex[static_cast<size_t>(i)] = kept++;
        if (kept == n) return;
        // The kept bodies renumbered in order: every island keeps its root, and islands their order.
        initUnionFind(kept);
        for (int i = 0; i < n; ++i) {
            btCollisionObject* o = m_bodies[static_cast<size_t>(i)];
            const int at = m_newIndex[static_cast<size_t>(i)];
            if (at < 0) {
                o->setIslandTag(-1);
                continue;
            }
            const int root = m_newIndex[static_cast<size_t>(o->getIslandTag())];
            getUnionFind().getElement(at).m_id = root;
            getUnionFind().getElement(at).m_sz = o->getWorldArrayIndex();
            o->setIslandTag(root);
        }
    }

    bool m_full = true;
    std::vector<btCollisionObject*> m_bodies;       ///< the union-find's bodies, by element
    std::vector<const btCollisionObject*> m_pushed; ///< dynamic bodies touched by an awake kinematic
    std::vector<char> m_keep;                       ///< by island root: the island is built this step
    std::vector<int> m_newIndex;                    ///< by element: its place among the kept, or -1
};

/// Bullet's world with its per-step passes over every object cut to the bodies that can move. A level
/// holds a couple of hundred static bodies (the road, rails, coins, zones) and only a handful that move.
class World : public btDiscreteDynamicsWorld {
  public:
    World(btDispatcher* dispatcher, btBroadphaseInterface* broadphase, btConstraintSolver* solver,
          btCollisionConfiguration* config)
        : btDiscreteDynamicsWorld(dispatcher, broadphase, solver, config) {
        m_islandManager->~btSimulationIslandManager();
        btAlignedFree(m_islandManager);
        m_islands = new (btAlignedAlloc(sizeof(Islands), 16)) Islands();
        m_moving.nonStatic = &m_nonStaticRigidBodies;
        m_islands->moving = &m_moving;
        m_islandManager = m_islands; // the base class frees it
    }

    // Adding or removing a body changes the world's object order (a removal moves the last object
    // into the gap). Bullet's removeRigidBody goes past the virtual removeCollisionObject: both count.
    void addCollisionObject(btCollisionObject* o, int group, int mask) override {
        Changed();
        btDiscreteDynamicsWorld::addCollisionObject(o, group, mask);
    }
    void removeCollisionObject(btCollisionObject* o) override {
        Changed();
        btDiscreteDynamicsWorld::removeCollisionObject(o);
    }
    void removeRigidBody(btRigidBody* body) override {
        Changed();
        btDiscreteDynamicsWorld::removeRigidBody(body);
    }

    /// Bounds of the active bodies, in the world's object order. A static body is never active (Bullet
    /// puts it to sleep when it is added and Body never wakes one) and is refreshed by Body::SetPose.
    void updateAabbs() override {
        if (m_forceUpdateAllAabbs) {
            btDiscreteDynamicsWorld::updateAabbs();
            return;
        }
        for (btCollisionObject* o : m_moving.InOrder())
            if (o->isActive()) updateSingleAabb(o);
    }

    /// Awake dynamic bodies only: the stock pass also damps and integrates every sleeping one (a
    /// level's resting crates) each step, with the zero velocity sleep gave it, into a pose nothing
    /// reads (a woken body is integrated afresh, and a sleeping one is neither moved nor solved).
    void predictUnconstraintMotion(btScalar timeStep) override {
        for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
            btRigidBody* body = m_nonStaticRigidBodies[i];
            if (body->isStaticOrKinematicObject() || body->getActivationState() == ISLAND_SLEEPING) continue;
            body->applyDamping(timeStep);
            body->predictIntegratedTransform(timeStep, body->getInterpolationWorldTransform());
        }
    }

    /// Kinematic bodies only: the stock pass walks every object (for bodies switched to kinematic
    /// after they were added, which Body never does: a change of type takes the body out and back).
    /// A scenery trigger (a spinning pick-up) pushes nothing and nobody reads its speed: it keeps its
    /// pose without the velocity Bullet would derive from the move.
    void saveKinematicState(btScalar timeStep) override {
        for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
            btRigidBody* body = m_nonStaticRigidBodies[i];
            if (body->getActivationState() == ISLAND_SLEEPING || !body->isKinematicObject()) continue;
            const Body* b = BodyOf(body);
            if (b && b->isTrigger() && b->isScenery())
                body->setInterpolationWorldTransform(body->getWorldTransform());
            else
                body->saveKinematicState(timeStep);
        }
    }

  private:
    void Changed() {
        m_islands->fullPass = true;
        m_moving.stale = true;
    }
    Islands* m_islands = nullptr;
    MovingBodies m_moving;
};

struct QueryRay : btCollisionWorld::ClosestRayResultCallback {
    RayQuery query;
    int child = -1;
    QueryRay(const btVector3& from, const btVector3& to, const RayQuery& q)
        : ClosestRayResultCallback(from, to), query(q) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        auto* obj = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        Body* body = BodyOf(obj);
        if (query.ignore && body == query.ignore) return false;
        if (!query.hitTriggers && !obj->hasContactResponse()) return false;
        return true;
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorld) override {
        child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        return ClosestRayResultCallback::addSingleResult(r, normalInWorld);
    }
};

} // namespace

bool PhysicsWorld::Pair::operator<(const Pair& o) const {
    return std::tuple(a->id(), childA, b->id(), childB) <
           std::tuple(o.a->id(), o.childA, o.b->id(), o.childB);
}

bool PhysicsWorld::Pair::SameAs(const Pair& o) const {
    return a == o.a && b == o.b && childA == o.childA && childB == o.childB;
}

namespace {
/// The collision configuration holds the pools of contact manifolds and pair algorithms (a few MB,
/// set up at once). Worlds made one after another on a thread (a level loaded again) reuse one set
/// instead of building and clearing it each time; the pools are not thread safe, hence per thread.
std::shared_ptr<btDefaultCollisionConfiguration> ThreadConfig() {
    thread_local auto config = std::make_shared<btDefaultCollisionConfiguration>();
    return config;
}
} // namespace

PhysicsWorld::PhysicsWorld()
    : m_config(ThreadConfig()), m_dispatcher(std::make_unique<btCollisionDispatcher>(m_config.get())),
      m_broadphase(std::make_unique<Broadphase>()),
      m_solver(std::make_unique<btSequentialImpulseConstraintSolver>()),
      m_filter(std::make_unique<PairFilter>()) {
    m_broadphase->getOverlappingPairCache()->setOverlapFilterCallback(m_filter.get());
    m_world = std::make_unique<World>(m_dispatcher.get(), m_broadphase.get(), m_solver.get(), m_config.get());
    m_world->setGravity(ToBt(m_gravity));
    // Bounds are refreshed each step for moving bodies only: a static body (the road, rails, zones)
    // is moved by hand through Body::SetPose, which refreshes its bounds itself.
    m_world->setForceUpdateAllAabbs(false);
    // Room for the contacts of a busy step, so collecting them does not allocate mid-level.
    // Room for a busy level's contacts (resting obstacles keep theirs), so no step grows them.
    m_pairs.reserve(256);
    m_scratch.reserve(256);
    m_events.reserve(128);
}

PhysicsWorld::~PhysicsWorld() {
    for (auto& b : m_bodies)
        m_world->removeRigidBody(b->bt());
    m_bodies.clear();
}

Body& PhysicsWorld::CreateBody(const BodyDesc& desc) {
    std::unique_ptr<Body> body(new Body(*this, m_nextId++, desc));
    body->m_index = m_bodies.size();
    m_world->addRigidBody(body->bt());
    m_bodies.push_back(std::move(body));
    return *m_bodies.back();
}

void PhysicsWorld::DestroyBody(Body& body) {
    if (&body.world() != this || body.m_index >= m_bodies.size() || m_bodies[body.m_index].get() != &body)
        return;
    if (body.m_wheels) std::erase(m_wheelSets, body.m_wheels.get());
    body.SetInterpolate(false);
    std::erase_if(m_pairs, [&](const Pair& p) { return p.a == &body || p.b == &body; });
    std::erase_if(m_events, [&](const ContactEvent& e) { return e.a.body == &body || e.b.body == &body; });
    for (auto& other : m_bodies)
        if (other->m_wheels) other->m_wheels->ForgetGround(body);
    m_world->removeRigidBody(body.bt());
    size_t i = body.m_index;
    if (i + 1 != m_bodies.size()) {
        std::swap(m_bodies[i], m_bodies.back());
        m_bodies[i]->m_index = i;
    }
    m_bodies.pop_back();
}

void PhysicsWorld::SetGravity(const Vector3& g) {
    m_gravity = g;
    m_world->setGravity(ToBt(g));
    for (auto& b : m_bodies)
        if (b->type() == BodyType::Dynamic) b->UpdateMassProps();
}

void PhysicsWorld::Step(float dt) {
    if (dt <= 0) return;
    for (Body* b : m_interpolated)
        b->SavePreviousPose();
    for (WheelSet* w : m_wheelSets)
        w->Step(m_world.get(), dt);
    m_world->stepSimulation(dt, 0, dt);
    ++m_stepCount;
    CollectEvents();
}

ColliderRef PhysicsWorld::RefOf(const void* collisionObject, int bulletChildIndex) {
    Body* body = BodyOf(static_cast<const btCollisionObject*>(collisionObject));
    if (!body) return {};
    ColliderRef ref;
    ref.body = body;
    ref.child = body->MapChildIndex(bulletChildIndex);
    ref.collider = body->colliderUser(ref.child);
    ref.bodyUser = body->user();
    return ref;
}

bool PhysicsWorld::Raycast(const Vector3& origin, const Vector3& direction, float maxDistance, RayHit& hit,
                           const RayQuery& query) const {
    Vector3 dir = direction.normalized();
    if (dir.sqrMagnitude() == 0 || !(maxDistance > 0)) return false;
    btVector3 from = ToBt(origin), to = ToBt(origin + dir * maxDistance);
    QueryRay ray(from, to, query);
    RayTest(*m_world, from, to, ray);
    if (!ray.hasHit()) return false;
    hit.point = FromBt(ray.m_hitPointWorld);
    hit.normal = FromBt(ray.m_hitNormalWorld.normalized());
    hit.distance = ray.m_closestHitFraction * maxDistance;
    hit.collider = RefOf(ray.m_collisionObject, ray.child);
    return true;
}

void PhysicsWorld::CollectEvents() {
    m_events.clear();
    m_scratch.clear();
    struct Found {
        Pair pair;
        const btPersistentManifold* manifold;
        bool swapped; // the pair's a is the manifold's body 1
        int order;    // manifold order: the first manifold of a pair is the one kept
    };
    static thread_local std::vector<Found> found;
    found.clear();
    if (found.capacity() < m_pairs.capacity()) found.reserve(m_pairs.capacity());
    const int manifolds = m_dispatcher->getNumManifolds();
    for (int i = 0; i < manifolds; ++i) {
        const btPersistentManifold* m = m_dispatcher->getManifoldByIndexInternal(i);
        const int n = m->getNumContacts();
        if (n == 0) continue;
        Body* b0 = BodyOf(m->getBody0());
        Body* b1 = BodyOf(m->getBody1());
        if (!b0 || !b1 || b0 == b1) continue;
        const btManifoldPoint& first = m->getContactPoint(0);
        Pair p{b0, b0->MapChildIndex(first.m_index0), b1, b1->MapChildIndex(first.m_index1),
               b0->isTrigger() || b1->isTrigger()};
        bool swapped = b0->id() > b1->id();
        if (swapped) {
            std::swap(p.a, p.b);
            std::swap(p.childA, p.childB);
        }
        bool overlapping = false;
        for (int k = 0; k < n && !overlapping; ++k)
            overlapping = m->getContactPoint(k).getDistance() < 0;
        // A new pair needs a real overlap; a known one stays while Bullet keeps any point for it.
        if (!overlapping && !std::binary_search(m_pairs.begin(), m_pairs.end(), p)) continue;
        found.push_back({p, m, swapped, static_cast<int>(found.size())});
    }
    // Sorted in place (a stable sort would take a buffer from the heap every step).
    std::sort(found.begin(), found.end(), [](const Found& x, const Found& y) {
        if (x.pair < y.pair) return true;
        if (y.pair < x.pair) return false;
        return x.order < y.order;
    });
    found.erase(std::unique(found.begin(), found.end(),
                            [](const Found& x, const Found& y) { return x.pair.SameAs(y.pair); }),
                found.end());
    for (const Found& f : found)
        m_scratch.push_back(f.pair);

    auto ref = [](Body* body, int child) {
        ColliderRef r;
        r.body = body;
        r.child = child;
        r.collider = body->colliderUser(child);
        r.bodyUser = body->user();
        return r;
    };
    auto enter = [&](const Found& f) {
        ContactEvent e;
        e.type = ContactEvent::Type::Enter;
        e.trigger = f.pair.trigger;
        e.a = ref(f.pair.a, f.pair.childA);
        e.b = ref(f.pair.b, f.pair.childB);
        e.relativeVelocity = f.pair.a->velocity() - f.pair.b->velocity();
        if (!e.trigger) {
            const int n = std::min(f.manifold->getNumContacts(), static_cast<int>(e.points.size()));
            for (int k = 0; k < n; ++k) {
                const btManifoldPoint& pt = f.manifold->getContactPoint(k);
                ContactPoint& cp = e.points[e.pointCount++];
                // Bullet's normal points from body 1 toward body 0; ours from b toward a.
                cp.normal = FromBt(f.swapped ? -pt.m_normalWorldOnB : pt.m_normalWorldOnB);
                cp.point = FromBt(f.swapped ? pt.getPositionWorldOnA() : pt.getPositionWorldOnB());
                cp.separation = pt.getDistance();
                e.impulse += pt.getAppliedImpulse();
            }
        }
        m_events.push_back(e);
    };
    auto exit = [&](const Pair& p) {
        ContactEvent e;
        e.type = ContactEvent::Type::Exit;
        e.trigger = p.trigger;
        e.a = ref(p.a, p.childA);
        e.b = ref(p.b, p.childB);
        e.relativeVelocity = p.a->velocity() - p.b->velocity();
        m_events.push_back(e);
    };
    // Walk both sorted lists: new-only pairs enter, old-only pairs exit.
    size_t i = 0, j = 0;
    while (i < found.size() || j < m_pairs.size()) {
        if (j == m_pairs.size() || (i < found.size() && found[i].pair < m_pairs[j])) {
            enter(found[i++]);
        } else if (i == found.size() || m_pairs[j] < found[i].pair) {
            exit(m_pairs[j++]);
        } else {
            ++i;
            ++j;
        }
    }
    std::swap(m_pairs, m_scratch);
}

} // namespace eng::physics
