/*
 * Holds the longer quaternion routines: blending two rotations, building one from a viewing
 * direction, and reading Euler angles back. The angle readers normalise first, then take matrix
 * entries straight from the quaternion through shared helpers, which is what keeps heading() equal
 * to eulerAngles().y. Each routine has a separate path for inputs where its main formula would
 * divide by almost zero or lose an angle.
 */
#include "platform/core/Math.h"

namespace eng {

Quaternion Quaternion::Slerp(Quaternion a, Quaternion b, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    float d = Dot(a, b);
    // q and -q are the same rotation, so flipping one takes the shorter way round.
    if (d < 0) {
        b = {-b.x, -b.y, -b.z, -b.w};
        d = -d;
    }
    // Here sin(theta) is close to 0 and the weights below would lose precision. A straight blend,
    // normalised again, is close enough: 0.9995 means rotations under about 4 degrees apart.
    if (d > 0.9995f) {
        Quaternion r{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t,
                     a.w + (b.w - a.w) * t};
        return r.normalized();
    }
    float theta = std::acos(d);
    float s = std::sin(theta);
    // For rotations 90 degrees apart theta is 45 degrees, and t = 0.5 gives both weights 0.3827 /
    // 0.7071 = 0.541.
    float wa = std::sin((1 - t) * theta) / s, wb = std::sin(t * theta) / s;
    return {a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb};
}

Quaternion Quaternion::LookRotation(const Vector3& forward, const Vector3& up) {
    Vector3 f = forward.normalized();
    if (f.sqrMagnitude() < 1e-12f) return identity();
    Vector3 r = Vector3::Cross(up, f);
    // `up` is zero or parallel to `f`, so it gives no right axis. World up stands in, or world
    // right when `f` itself is nearly vertical.
    if (r.sqrMagnitude() < 1e-10f)
        r = Vector3::Cross(std::fabs(f.y) < 0.9f ? Vector3::up() : Vector3::right(), f);
    r = r.normalized();
    Vector3 u = Vector3::Cross(f, r);
    // Columns r, u, f form the rotation matrix.
    float m00 = r.x, m01 = u.x, m02 = f.x;
    float m10 = r.y, m11 = u.y, m12 = f.y;
    float m20 = r.z, m21 = u.z, m22 = f.z;
    float trace = m00 + m11 + m22;
    Quaternion q;
    // Each branch solves first for a component known to be large, which keeps `s` well away from
    // 0. Looking along -Z gives a trace of -1 and m11 = 1, so the third branch has s = 4 and q =
    // (0, 1, 0, 0).
    if (trace > 0) {
        float s = std::sqrt(trace + 1.0f) * 2;
        q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
    } else if (m00 > m11 && m00 > m22) {
        float s = std::sqrt(1.0f + m00 - m11 - m22) * 2;
        q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
    } else if (m11 > m22) {
        float s = std::sqrt(1.0f + m11 - m00 - m22) * 2;
        q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
    } else {
        float s = std::sqrt(1.0f + m22 - m00 - m11) * 2;
        q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
    }
    return q.normalized();
}

namespace {

/// The y angle in radians of unit quaternion `q`, given the sine of its x angle: the branch for a
/// pitch near ±90° reads the matrix's other column.
float HeadingRadians(const Quaternion& q, float sx) {
    if (std::fabs(sx) < 0.9999f) {
        float m02 = 2 * (q.x * q.z + q.w * q.y);
        float m22 = 1 - 2 * (q.x * q.x + q.y * q.y);
        return std::atan2(m02, m22);
    }
    // With the z angle taken as 0, m20 is -sin(y) and m00 is cos(y), neither of which shrinks as
    // the pitch nears 90 degrees.
    float m20 = 2 * (q.x * q.z - q.w * q.y);
    float m00 = 1 - 2 * (q.y * q.y + q.z * q.z);
    return std::atan2(-m20, m00);
}

// Needs a unit quaternion. Rounding can push the sine just past 1, where asin would give NaN,
// hence the clamp.
float PitchSine(const Quaternion& q) {
    float m12 = 2 * (q.y * q.z - q.w * q.x); // row 1 col 2
    return std::clamp(-m12, -1.0f, 1.0f);
}

// Negative angles come out in the upper half: -90 degrees becomes 270.
float WrapDegrees(float radians) {
    return mathf::Repeat(radians * kRad2Deg, 360.0f);
}

} // namespace

Vector3 Quaternion::eulerAngles() const {
    // Inverse of q = qY * qX * qZ, from the rotation matrix.
    Quaternion q = normalized();
    float sx = PitchSine(q);
    float ex = std::asin(sx);
    float ey = HeadingRadians(q, sx);
    float ez = 0;
    // Near straight up or down, y and z turn about the same axis. The whole turn is given to y, z
    // stays 0, and the threshold must match the one in HeadingRadians.
    if (std::fabs(sx) < 0.9999f) {
        float m10 = 2 * (q.x * q.y + q.w * q.z);
        float m11 = 1 - 2 * (q.x * q.x + q.z * q.z);
        ez = std::atan2(m10, m11);
    }
    return {WrapDegrees(ex), WrapDegrees(ey), WrapDegrees(ez)};
}

float Quaternion::heading() const {
    Quaternion q = normalized();
    return WrapDegrees(HeadingRadians(q, PitchSine(q)));
}

} // namespace eng
