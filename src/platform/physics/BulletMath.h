#pragma once
// Copies between our maths types and Bullet's. The component values are the same on both sides: Bullet's
// formulas do not care about handedness, only our reading of the axes does (+X right, +Y up, +Z forward).
#include <btBulletDynamicsCommon.h>

#include "platform/core/Math.h"

namespace eng::physics {

inline btVector3 ToBt(const Vector3& v) {
    return {v.x, v.y, v.z};
}
inline btQuaternion ToBt(const Quaternion& q) {
    return {q.x, q.y, q.z, q.w};
}
inline Vector3 FromBt(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}
inline Quaternion FromBt(const btQuaternion& q) {
    return {q.x(), q.y(), q.z(), q.w()};
}
inline btTransform ToBt(const Vector3& position, const Quaternion& rotation) {
    return btTransform(ToBt(rotation), ToBt(position));
}

} // namespace eng::physics
