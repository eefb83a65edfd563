/*
 * Casts rays through a Bullet world, meeting boxes by slab arithmetic and handing other shapes to
 * Bullet. A ray becomes an ExactRay, whose process() receives a broadphase proxy, applies the
 * callback's filter and passes the object's shape to Shape(), which descends into compounds and
 * reports hits to the callback. The callback's m_closestHitFraction is the shared state: it
 * shrinks as hits are kept and prunes later tests. NearbyObjects collects proxies once through
 * Gather and then runs the same ExactRay over that list. Broadphase speeds up that gathering with
 * a kept list, which its overrides drop or trim before the base class changes the fixed tree.
 */
#include "platform/physics/RayTest.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace eng::physics {

bool RayBox(const btVector3& from, const btVector3& to, const btVector3& half, btScalar& fraction,
            btVector3& normal) {
    // Slabs: the ray is inside the box between the last face it enters and the first it leaves.
    double enter = -HUGE_VAL, exit = HUGE_VAL, sign = 0;
    // Stays -1 when the ray has no length along any axis, which is then reported as no hit.
    int axis = -1;
    for (int i = 0; i < 3; ++i) {
        // Works in double: the subtraction and the divisions below would lose the small distances
        // that matter against a very large box in single precision.
        const double f = from[i], d = static_cast<double>(to[i]) - f, h = half[i];
        // Parallel to this pair of faces, so dividing by d is impossible: the ray either lies
        // between them along its whole length or misses. A start exactly on a face counts as
        // between.
        if (d == 0) {
            if (f < -h || f > h) return false;
            continue;
        }
        // Example with h = 1: from -3 to 1 gives d = 4, tNear = 0.5, tFar = 1, entering the
        // negative face. From 3 to -1, d = -4 gives 1 and 0.5, so they are swapped and the
        // positive face is the one entered.
        double tNear = (-h - f) / d, tFar = (h - f) / d, s = -1; // s: side of the face entered
        if (tNear > tFar) {
            std::swap(tNear, tFar);
            s = 1;
        }
        // The last face entered decides the hit and its normal. On an exact tie, at an edge or
        // corner, the lower axis keeps it because the comparison is strict.
        if (tNear > enter) {
            enter = tNear;
            axis = i;
            sign = s;
        }
        exit = std::min(exit, tFar);
    }
    // enter < 0: the ray starts inside the box (or the box is behind it).
    if (axis < 0 || enter > exit || enter < 0 || enter > 1) return false;
    // Both outputs are written on a hit alone; after a false return the caller must not read them.
    fraction = static_cast<btScalar>(enter);
    normal.setZero();
    normal[axis] = static_cast<btScalar>(sign);
    return true;
}

namespace {

/// Forwards a child's hit with the child index and the chosen shape info.
struct ChildForward : btCollisionWorld::RayResultCallback {
    btCollisionWorld::RayResultCallback& outer;
    int child;
    ChildForward(btCollisionWorld::RayResultCallback& o, int c) : outer(o), child(c) {
        // Starting from the outer callback's closest hit lets Bullet reject anything farther than
        // what earlier shapes gave; the flags carry over so Bullet's ray options still apply.
        m_closestHitFraction = o.m_closestHitFraction;
        m_flags = o.m_flags;
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorld) override {
        // This info lives on the stack, so the pointer handed on is good only during the outer
        // call.
        btCollisionWorld::LocalShapeInfo info{-1, child};
        btCollisionWorld::LocalRayResult fwd(r.m_collisionObject, child >= 0 ? &info : r.m_localShapeInfo,
                                             r.m_hitNormalLocal, r.m_hitFraction);
        // Copies back the fraction the outer callback returns, so the rest of this child's test is
        // cut off at the same distance.
        m_closestHitFraction = outer.addSingleResult(fwd, normalInWorld);
        return m_closestHitFraction;
    }
};

// Carries one ray in the forms its users need: transforms for Bullet's rayTestSingle, points for
// RayBox, and inverse direction, signs and length for the bounds tests.
struct ExactRay : btBroadphaseRayCallback {
    btTransform fromT, toT;
    btVector3 from, to;
    btCollisionWorld::RayResultCallback& cb;

    ExactRay(const btVector3& f, const btVector3& t, btCollisionWorld::RayResultCallback& c)
        : from(f), to(t), cb(c) {
        fromT.setIdentity();
        fromT.setOrigin(f);
        toT.setIdentity();
        toT.setOrigin(t);
        btVector3 dir = t - f;
        dir.normalize();
        for (int i = 0; i < 3; ++i) {
            // A zero component gets a huge inverse instead of a division by zero. For a ray
            // straight down by 4 m, y has inverse -1 and sign 1, which makes the upper bound the
            // near one, and m_lambda_max is 4.
            m_rayDirectionInverse[i] =
                dir[i] == btScalar(0) ? btScalar(BT_LARGE_FLOAT) : btScalar(1) / dir[i];
            m_signs[i] = m_rayDirectionInverse[i] < 0 ? 1u : 0u;
        }
        m_lambda_max = dir.dot(t - f);
    }

    // Tests one shape posed at xf. `child` is -1 for the object's own shape, otherwise the index
    // of the outermost compound's child, which is what the callback is told.
    void Shape(btCollisionObject* obj, const btCollisionShape* shape, const btTransform& xf, int child) {
        if (shape->getShapeType() == BOX_SHAPE_PROXYTYPE) {
            const auto* box = static_cast<const btBoxShape*>(shape);
            // Moving the end points into the box's frame leaves the fraction along the ray
            // unchanged, so it compares directly with the callback's. Only the normal has to be
            // turned back to world space, hence the `true` passed with it.
            const btTransform inv = xf.inverse();
            btScalar fraction;
            btVector3 normal;
            if (RayBox(inv * from, inv * to, box->getHalfExtentsWithMargin(), fraction, normal) &&
                fraction <= cb.m_closestHitFraction) {
                btCollisionWorld::LocalShapeInfo info{-1, child};
                btCollisionWorld::LocalRayResult r(obj, child >= 0 ? &info : nullptr, xf.getBasis() * normal,
                                                   fraction);
                cb.addSingleResult(r, true);
            }
            return;
        }
        if (shape->isCompound()) {
            const auto* compound = static_cast<const btCompoundShape*>(shape);
            for (int i = 0; i < compound->getNumChildShapes(); ++i) {
                // A hit at fraction 0 cannot be beaten, so the remaining children are skipped.
                if (cb.m_closestHitFraction == btScalar(0)) return;
                // Transforms accumulate down the nesting, but the index does not: a shape in child
                // 2 of the outer compound reports 2, however deep it sits.
                Shape(obj, compound->getChildShape(i), xf * compound->getChildTransform(i),
                      child >= 0 ? child : i);
            }
            return;
        }
        // Without a child index the callback goes to Bullet directly, so Bullet's own shape info,
        // such as a mesh's triangle, reaches it unchanged.
        if (child < 0) {
            btCollisionWorld::rayTestSingle(fromT, toT, obj, shape, xf, cb);
            return;
        }
        ChildForward fwd(cb, child);
        btCollisionWorld::rayTestSingle(fromT, toT, obj, shape, xf, fwd);
    }

    bool process(const btBroadphaseProxy* proxy) override {
        // False tells NearbyObjects::RayTest to stop its loop, as no later object can be nearer
        // than fraction 0.
        if (cb.m_closestHitFraction == btScalar(0)) return false;
        auto* obj = static_cast<btCollisionObject*>(proxy->m_clientObject);
        if (cb.needsCollision(obj->getBroadphaseHandle()))
            Shape(obj, obj->getCollisionShape(), obj->getWorldTransform(), -1);
        return true;
    }
};

struct Collect : btBroadphaseAabbCallback {
    std::vector<btBroadphaseProxy*>& out;
    explicit Collect(std::vector<btBroadphaseProxy*>& o) : out(o) {}
    bool process(const btBroadphaseProxy* proxy) override {
        out.push_back(const_cast<btBroadphaseProxy*>(proxy));
        return true;
    }
};

struct Append : btDbvt::ICollide {
    std::vector<btBroadphaseProxy*>& out;
    explicit Append(std::vector<btBroadphaseProxy*>& o) : out(o) {}
    void Process(const btDbvtNode* leaf) override {
        out.push_back(static_cast<btBroadphaseProxy*>(leaf->data));
    }
};

} // namespace

void Broadphase::destroyProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) {
    // Taking a leaf out of the fixed set puts its sibling in its parent's place: the other leaves keep
    // their order, so the kept list only loses the proxy.
    if (static_cast<btDbvtProxy*>(proxy)->stage == STAGECOUNT) {
        // Compacts the list in place, keeping the order of the rest: removing B from A, B, C
        // leaves A, C.
        int at = 0;
        for (int i = 0; i < m_fixedNear.size(); ++i)
            if (m_fixedNear[i].proxy != proxy) m_fixedNear[at++] = m_fixedNear[i];
        m_fixedNear.resize(at);
    }
    // Must come last: the base class frees the proxy, whose stage is read above.
    btDbvtBroadphase::destroyProxy(proxy, dispatcher);
}

void Broadphase::setAabb(btBroadphaseProxy* proxy, const btVector3& aabbMin, const btVector3& aabbMax,
                         btDispatcher* dispatcher) {
    // A proxy of the fixed set given new bounds goes back to the moving set.
    if (static_cast<btDbvtProxy*>(proxy)->stage == STAGECOUNT) FixedChanged();
    // The base call rewrites the proxy's stage, so the check has to come before it. Proxies of the
    // moving set need no check, because Gather walks that tree afresh.
    btDbvtBroadphase::setAabb(proxy, aabbMin, aabbMax, dispatcher);
}

void Broadphase::calculateOverlappingPairs(btDispatcher* dispatcher) {
    // The step optimises the fixed set while it has leaves left to optimise, and moves into it the
    // proxies of the stage it starts.
    if (m_fixedleft > 0 || m_stageRoots[(m_stageCurrent + 1) % STAGECOUNT]) FixedChanged();
    // The test above looks one stage ahead because this call advances m_stageCurrent before it
    // moves that stage's proxies.
    btDbvtBroadphase::calculateOverlappingPairs(dispatcher);
}

void Broadphase::resetPool(btDispatcher* dispatcher) {
    FixedChanged();
    btDbvtBroadphase::resetPool(dispatcher);
}

void Broadphase::Gather(const btVector3& aabbMin, const btVector3& aabbMax,
                        std::vector<btBroadphaseProxy*>& out) {
    const btDbvtVolume box = btDbvtVolume::FromMM(aabbMin, aabbMax);
    Append moving(out);
    // The moving set comes first, then the fixed set, which is the order aabbTest reports them in.
    m_sets[0].collideTV(m_sets[0].m_root, box, moving);
    // With the 12 m margin, a query spanning 0 to 4 on an axis keeps -12 to 16. A later query of
    // 10 to 14 reuses the list, while 13 to 17 reaches outside and walks the tree again.
    if (!m_fixedKept || !m_keptBox.Contain(box)) {
        const btVector3 margin(kKeptMargin, kKeptMargin, kKeptMargin);
        m_keptBox = btDbvtVolume::FromMM(aabbMin - margin, aabbMax + margin);
        m_fixedNear.resize(0);
        struct Keep : btDbvt::ICollide {
            btAlignedObjectArray<Kept>& out;
            explicit Keep(btAlignedObjectArray<Kept>& o) : out(o) {}
            void Process(const btDbvtNode* leaf) override {
                out.push_back(Kept{leaf->volume, static_cast<btBroadphaseProxy*>(leaf->data)});
            }
        } keep(m_fixedNear);
        m_sets[1].collideTV(m_sets[1].m_root, m_keptBox, keep);
        m_fixedKept = true;
    }
    // Filters by the leaf's volume, not the proxy's own bounds, since the leaf's volume is what a
    // tree walk would compare.
    for (int i = 0; i < m_fixedNear.size(); ++i)
        if (Intersect(m_fixedNear[i].volume, box)) out.push_back(m_fixedNear[i].proxy);
}

void RayTest(const btCollisionWorld& world, const btVector3& from, const btVector3& to,
             btCollisionWorld::RayResultCallback& callback) {
    ExactRay ray(from, to, callback);
    const_cast<btCollisionWorld&>(world).getBroadphase()->rayTest(from, to, ray);
}

void NearbyObjects::Gather(const btCollisionWorld& world, const btVector3& aabbMin,
                           const btVector3& aabbMax) {
    // A new gather replaces the previous one; Broadphase::Gather itself only appends.
    m_proxies.clear();
    btBroadphaseInterface* broadphase = const_cast<btCollisionWorld&>(world).getBroadphase();
    if (auto* ours = dynamic_cast<Broadphase*>(broadphase)) {
        ours->Gather(aabbMin, aabbMax, m_proxies);
        return;
    }
    Collect collect(m_proxies);
    broadphase->aabbTest(aabbMin, aabbMax, collect);
}

void NearbyObjects::RayTest(const btVector3& from, const btVector3& to,
                            btCollisionWorld::RayResultCallback& callback) const {
    ExactRay ray(from, to, callback);
    // The broadphase's own ray walk tests its (looser) tree bounds; a ray that misses an object's own
    // bounds cannot hit its shape, so testing those instead leaves the hits as they were.
    for (btBroadphaseProxy* proxy : m_proxies) {
        // These bounds are read from the proxy at the time of the ray, not stored by Gather.
        const btVector3 bounds[2] = {proxy->m_aabbMin, proxy->m_aabbMax};
        // lambdaMin and m_lambda_max limit the test to the ray's own length, from 0 at `from`;
        // tmin is an output that goes unused.
        btScalar tmin = 1, lambdaMin = 0;
        if (!btRayAabb2(from, ray.m_rayDirectionInverse, ray.m_signs, bounds, tmin, lambdaMin,
                        ray.m_lambda_max))
            continue;
        if (!ray.process(proxy)) return;
    }
}

} // namespace eng::physics
