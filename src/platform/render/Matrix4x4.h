#pragma once
// A 4×4 matrix, column-major (m[column * 4 + row]) as OpenGL takes it, for the left-handed frame of
// the engine: +X right, +Y up, +Z forward; the camera looks along its +Z.
#include <cmath>

#include "platform/core/Math.h"

namespace eng {

struct Matrix4x4 {
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    float& at(int row, int col) { return m[col * 4 + row]; }
    float at(int row, int col) const { return m[col * 4 + row]; }

    static Matrix4x4 identity() { return {}; }

    Matrix4x4 operator*(const Matrix4x4& b) const {
        Matrix4x4 r;
        for (int c = 0; c < 4; ++c)
            for (int rr = 0; rr < 4; ++rr) {
                float s = 0;
                for (int k = 0; k < 4; ++k)
                    s += at(rr, k) * b.at(k, c);
                r.at(rr, c) = s;
            }
        return r;
    }
    Vector3 MultiplyPoint(const Vector3& p) const {
        float x = at(0, 0) * p.x + at(0, 1) * p.y + at(0, 2) * p.z + at(0, 3);
        float y = at(1, 0) * p.x + at(1, 1) * p.y + at(1, 2) * p.z + at(1, 3);
        float z = at(2, 0) * p.x + at(2, 1) * p.y + at(2, 2) * p.z + at(2, 3);
        float w = at(3, 0) * p.x + at(3, 1) * p.y + at(3, 2) * p.z + at(3, 3);
        return std::fabs(w) > 1e-12f ? Vector3{x / w, y / w, z / w} : Vector3{x, y, z};
    }
    /// Homogeneous w of `p` after this matrix (the view depth for a projection × view matrix).
    float W(const Vector3& p) const { return at(3, 0) * p.x + at(3, 1) * p.y + at(3, 2) * p.z + at(3, 3); }

    /// Rotation part of a unit quaternion.
    static Matrix4x4 Rotate(const Quaternion& q) {
        Matrix4x4 r;
        const float x = q.x, y = q.y, z = q.z, w = q.w;
        r.at(0, 0) = 1 - 2 * (y * y + z * z);
        r.at(0, 1) = 2 * (x * y - z * w);
        r.at(0, 2) = 2 * (x * z + y * w);
        r.at(1, 0) = 2 * (x * y + z * w);
        r.at(1, 1) = 1 - 2 * (x * x + z * z);
        r.at(1, 2) = 2 * (y * z - x * w);
        r.at(2, 0) = 2 * (x * z - y * w);
        r.at(2, 1) = 2 * (y * z + x * w);
        r.at(2, 2) = 1 - 2 * (x * x + y * y);
        return r;
    }
    /// Translation × rotation × scale.
    static Matrix4x4 TRS(const Vector3& t, const Quaternion& q, const Vector3& s) {
        Matrix4x4 r = Rotate(q);
        for (int row = 0; row < 3; ++row) {
            r.at(row, 0) *= s.x;
            r.at(row, 1) *= s.y;
            r.at(row, 2) *= s.z;
        }
        r.at(0, 3) = t.x;
        r.at(1, 3) = t.y;
        r.at(2, 3) = t.z;
        return r;
    }
    /// World -> view for a camera at `position` with `rotation` (scale ignored).
    static Matrix4x4 View(const Vector3& position, const Quaternion& rotation) {
        Matrix4x4 r = Rotate(Quaternion::Inverse(rotation.normalized()));
        Vector3 t = -position;
        float tx = r.at(0, 0) * t.x + r.at(0, 1) * t.y + r.at(0, 2) * t.z;
        float ty = r.at(1, 0) * t.x + r.at(1, 1) * t.y + r.at(1, 2) * t.z;
        float tz = r.at(2, 0) * t.x + r.at(2, 1) * t.y + r.at(2, 2) * t.z;
        r.at(0, 3) = tx;
        r.at(1, 3) = ty;
        r.at(2, 3) = tz;
        return r;
    }
    /// Perspective projection: vertical field of view in degrees, view depth +Z into clip -1..1.
    static Matrix4x4 Perspective(float fovDegrees, float aspect, float nearZ, float farZ) {
        Matrix4x4 r;
        const float f = 1.0f / std::tan(fovDegrees * kDeg2Rad * 0.5f);
        r.at(0, 0) = f / aspect;
        r.at(1, 1) = f;
        r.at(2, 2) = (farZ + nearZ) / (farZ - nearZ);
        r.at(2, 3) = -2.0f * farZ * nearZ / (farZ - nearZ);
        r.at(3, 2) = 1.0f;
        r.at(3, 3) = 0.0f;
        return r;
    }
    /// Pixels (x right, y down, origin top-left) to clip space.
    static Matrix4x4 ScreenOrtho(float width, float height) {
        Matrix4x4 r;
        r.at(0, 0) = 2.0f / width;
        r.at(1, 1) = -2.0f / height;
        r.at(0, 3) = -1.0f;
        r.at(1, 3) = 1.0f;
        return r;
    }
};

} // namespace eng
