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

#include <btBulletCollisionCommon.h>

namespace eng::physics {

/// Closest-hit semantics are the callback's: it filters with needsCollision and keeps hits through
/// addSingleResult (normal in world space, compound children reported as m_triangleIndex, part -1).
void RayTest(const btCollisionWorld& world, const btVector3& from, const btVector3& to,
             btCollisionWorld::RayResultCallback& callback);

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
