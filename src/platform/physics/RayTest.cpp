#include "platform/physics/RayTest.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace eng::physics {

bool RayBox(const btVector3& from, const btVector3& to, const btVector3& half, btScalar& fraction,
            btVector3& normal) {
    // Slabs: the ray is inside the box between the last face it enters and the first it leaves.
    double enter = -HUGE_VAL, exit = HUGE_VAL, sign = 0;
    int axis = -1;
    for (int i = 0; i < 3; ++i) {
        const double f = from[i], d = static_cast<double>(to[i]) - f, h = half[i];
        if (d == 0) {
            if (f < -h || f > h) return false;
            continue;
        }
        double tNear = (-h - f) / d, tFar = (h - f) / d, s = -1; // s: side of the face entered
        if (tNear > tFar) {
            std::swap(tNear, tFar);
            s = 1;
        }
        if (tNear > enter) {
            enter = tNear;
            axis = i;
            sign = s;
        }
        exit = std::min(exit, tFar);
    }
    // enter < 0: the ray starts inside the box (or the box is behind it).
    if (axis < 0 || enter > exit || enter < 0 || enter > 1) return false;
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
        m_closestHitFraction = o.m_closestHitFraction;
        m_flags = o.m_flags;
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorld) override {
        btCollisionWorld::LocalShapeInfo info{-1, child};
        btCollisionWorld::LocalRayResult fwd(r.m_collisionObject, child >= 0 ? &info : r.m_localShapeInfo,
                                             r.m_hitNormalLocal, r.m_hitFraction);
        m_closestHitFraction = outer.addSingleResult(fwd, normalInWorld);
        return m_closestHitFraction;
    }
};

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
            m_rayDirectionInverse[i] =
                dir[i] == btScalar(0) ? btScalar(BT_LARGE_FLOAT) : btScalar(1) / dir[i];
            m_signs[i] = m_rayDirectionInverse[i] < 0 ? 1u : 0u;
        }
        m_lambda_max = dir.dot(t - f);
    }

    void Shape(btCollisionObject* obj, const btCollisionShape* shape, const btTransform& xf, int child) {
        if (shape->getShapeType() == BOX_SHAPE_PROXYTYPE) {
            const auto* box = static_cast<const btBoxShape*>(shape);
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
                if (cb.m_closestHitFraction == btScalar(0)) return;
                Shape(obj, compound->getChildShape(i), xf * compound->getChildTransform(i),
                      child >= 0 ? child : i);
            }
            return;
        }
        if (child < 0) {
            btCollisionWorld::rayTestSingle(fromT, toT, obj, shape, xf, cb);
            return;
        }
        ChildForward fwd(cb, child);
        btCollisionWorld::rayTestSingle(fromT, toT, obj, shape, xf, fwd);
    }

    bool process(const btBroadphaseProxy* proxy) override {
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

} // namespace

void RayTest(const btCollisionWorld& world, const btVector3& from, const btVector3& to,
             btCollisionWorld::RayResultCallback& callback) {
    ExactRay ray(from, to, callback);
    const_cast<btCollisionWorld&>(world).getBroadphase()->rayTest(from, to, ray);
}

void NearbyObjects::Gather(const btCollisionWorld& world, const btVector3& aabbMin,
                           const btVector3& aabbMax) {
    m_proxies.clear();
    Collect collect(m_proxies);
    const_cast<btCollisionWorld&>(world).getBroadphase()->aabbTest(aabbMin, aabbMax, collect);
}

void NearbyObjects::RayTest(const btVector3& from, const btVector3& to,
                            btCollisionWorld::RayResultCallback& callback) const {
    ExactRay ray(from, to, callback);
    // The broadphase's own ray walk tests its (looser) tree bounds; a ray that misses an object's own
    // bounds cannot hit its shape, so testing those instead leaves the hits as they were.
    for (btBroadphaseProxy* proxy : m_proxies) {
        const btVector3 bounds[2] = {proxy->m_aabbMin, proxy->m_aabbMax};
        btScalar tmin = 1, lambdaMin = 0;
        if (!btRayAabb2(from, ray.m_rayDirectionInverse, ray.m_signs, bounds, tmin, lambdaMin,
                        ray.m_lambda_max))
            continue;
        if (!ray.process(proxy)) return;
    }
}

} // namespace eng::physics
