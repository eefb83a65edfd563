#pragma once
// Ray queries against a Bullet world with exact boxes.
//
// Bullet tests a ray against a convex shape with an iterative convex cast whose error grows with the
// shape's size: against a 240 × 1800 m ground box it reports hits up to about 0.2 m off the surface, and
// misses some rays that start just above a box altogether. A wheel reading that ground bounces the car.
// RayTest walks the broadphase like btCollisionWorld::rayTest but meets boxes (also inside compounds)
// with an exact slab test in double precision; every other shape goes through Bullet as before.
// A ray that starts inside a box does not hit it (as Bullet's convex test does).
#include <vector>

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
#include <btBulletCollisionCommon.h>

namespace eng::physics {

/// Closest-hit semantics are the callback's: it filters with needsCollision and keeps hits through
/// addSingleResult (normal in world space, compound children reported as m_triangleIndex, part -1).
void RayTest(const btCollisionWorld& world, const btVector3& from, const btVector3& to,
             btCollisionWorld::RayResultCallback& callback);

/// Bullet's dbvt broadphase that also answers box queries in aabbTest's order with less walking. Its
/// fixed set (proxies that have not moved for two steps: the road, rails, zones, resting crates) rarely
/// changes, so the fixed proxies near a query are kept for a box a few metres larger and later queries
/// inside that box filter the kept list instead of walking the tree again. A leaf's volume lies inside
/// its parents', so the kept leaves that meet the query box are exactly those the walk would report, in
/// its order. What reorders the fixed set (a proxy moved out of it, leaves moved into it or the set's
/// incremental optimisation at a step) drops the kept list; a proxy removed from it leaves the list.
class Broadphase : public btDbvtBroadphase {
  public:
    Broadphase() { m_fixedNear.reserve(64); }
    void destroyProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) override;
    void setAabb(btBroadphaseProxy* proxy, const btVector3& aabbMin, const btVector3& aabbMax,
                 btDispatcher* dispatcher) override;
    void calculateOverlappingPairs(btDispatcher* dispatcher) override;
    void resetPool(btDispatcher* dispatcher) override;

    /// The proxies aabbTest would report for the box, in its order, appended to `out`.
    void Gather(const btVector3& aabbMin, const btVector3& aabbMax, std::vector<btBroadphaseProxy*>& out);

    /// m: how much larger than the query the kept box is.
    static constexpr btScalar kKeptMargin = 12;

  private:
    struct Kept {
        btDbvtVolume volume; ///< the leaf's, as it was (unchanged while the list is kept)
        btBroadphaseProxy* proxy;
    };
    void FixedChanged() { m_fixedKept = false; }
    bool m_fixedKept = false;
    btDbvtVolume m_keptBox;
    btAlignedObjectArray<Kept> m_fixedNear;
};

/// The objects near a few short rays, gathered from the broadphase once so each ray meets only those
/// instead of walking the broadphase's trees again (a car's wheel rays, every step, in a level of a few
/// hundred static bodies). Gather with a box holding every ray, then RayTest each ray inside it: the
/// hits are RayTest's own, met in the broadphase's order. Valid until an object moves or is removed.
class NearbyObjects {
  public:
    NearbyObjects() { m_proxies.reserve(32); }
    void Gather(const btCollisionWorld& world, const btVector3& aabbMin, const btVector3& aabbMax);
    /// `from` and `to` must lie inside the gathered box.
    void RayTest(const btVector3& from, const btVector3& to,
                 btCollisionWorld::RayResultCallback& callback) const;

  private:
    std::vector<btBroadphaseProxy*> m_proxies;
};

/// The exact ray-box test on its own: `from`, `to` in the box's local frame, `half` its half extents
/// (margin included). On a hit sets `fraction` (0..1 along from → to) and the local outward `normal`.
bool RayBox(const btVector3& from, const btVector3& to, const btVector3& half, btScalar& fraction,
            btVector3& normal);

} // namespace eng::physics
