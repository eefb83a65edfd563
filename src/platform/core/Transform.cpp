/*
 * Keeps a position, rotation and scale relative to the parent and derives world values by walking
 * up the parent chain on each request, with no cached result. World setters convert into the
 * parent's frame first and then store local values. The setters end in Touch, which raises the
 * version and, for watched transforms, a counter shared by all of them.
 */
#include "platform/core/Transform.h"

#include "platform/core/GameObject.h"
#include "platform/core/TypeRegistry.h"

namespace eng {

REGISTER_COMPONENT(Transform)

void Transform::Fields(FieldVisitor& v) {
    v("position", m_localPosition);
    v("rotation", m_localRotation);
    v("scale", m_localScale);
}

void Transform::Touch() {
    ++m_version;
    // Watch also counts on the ancestors, so moving a parent of a watched transform is noticed
    // here too.
    if (m_watchers) ++s_watchedMoves;
}

// A positive `delta` adds one watcher, anything else removes one, whatever its size. The count
// changes on this transform and on all its ancestors, and stops at zero.
void Transform::Watch(int delta) {
    for (Transform* t = this; t; t = t->m_parent)
        t->m_watchers = delta > 0 ? t->m_watchers + 1 : (t->m_watchers > 0 ? t->m_watchers - 1 : 0);
    // Starting or stopping a watch counts as a move, even though nothing has moved.
    ++s_watchedMoves;
}

void Transform::SetLocalPosition(const Vector3& p) {
    m_localPosition = p;
    Touch();
}
void Transform::SetLocalRotation(const Quaternion& q) {
    // Normalized on every store, so that repeated products do not drift away from unit length.
    m_localRotation = q.normalized();
    Touch();
}
void Transform::SetLocalScale(const Vector3& s) {
    m_localScale = s;
    Touch();
}

Vector3 Transform::position() const {
    const Transform* p = parent();
    return p ? p->TransformPoint(m_localPosition) : m_localPosition;
}

void Transform::SetPosition(const Vector3& pos) {
    const Transform* p = parent();
    SetLocalPosition(p ? p->InverseTransformPoint(pos) : pos);
}

Quaternion Transform::rotation() const {
    const Transform* p = parent();
    return p ? (p->rotation() * m_localRotation).normalized() : m_localRotation;
}

void Transform::SetRotation(const Quaternion& q) {
    const Transform* p = parent();
    // World rotation is parent times local, so the parent's inverse goes on the left.
    SetLocalRotation(p ? Quaternion::Inverse(p->rotation()) * q : q);
}

// Gives the same result as the two single setters but calls Touch once, so the version rises by
// one.
void Transform::SetPositionAndRotation(const Vector3& pos, const Quaternion& q) {
    const Transform* p = parent();
    m_localPosition = p ? p->InverseTransformPoint(pos) : pos;
    m_localRotation = (p ? Quaternion::Inverse(p->rotation()) * q : q).normalized();
    Touch();
}

// `pos` and `q` are given in the frame of `space`, whose scale is not applied to `pos`. When
// `space` is an ancestor and all scales from the parent up to it are one, the local pose is found
// without going through world space; otherwise the world setter does it.
void Transform::SetPoseIn(const Transform& space, const Vector3& pos, const Quaternion& q) {
    // The parent's pose in `space`, composed upwards from the parent's own (a holder at rest in its
    // parent, the usual case, adds nothing).
    bool plain = space.m_localScale == Vector3::one();
    bool held = false;
    Vector3 at{};
    Quaternion turn = Quaternion::identity();
    const Transform* t = parent();
    for (; plain && t && t != &space; t = t->parent()) {
        plain = t->m_localScale == Vector3::one();
        if (t->m_localPosition == Vector3{} && t->m_localRotation == Quaternion::identity()) continue;
        held = true;
        // `at` and `turn` hold the parent's pose in the frame reached so far, and each step
        // carries them one level up.
        at = t->m_localRotation * at + t->m_localPosition;
        turn = t->m_localRotation * turn;
    }
    if (plain && t == &space) {
        const Quaternion back = Quaternion::Inverse(turn);
        // With an unrotated parent at (0, 1, 0) in `space`, a `pos` of (0, 3, 0) gives the local
        // position (0, 2, 0).
        m_localPosition = held ? back * (pos - at) : pos;
        m_localRotation = (held ? back * q : q).normalized();
        Touch();
        return;
    }
    const Quaternion r = space.rotation();
    SetPositionAndRotation(space.position() + r * pos, (r * q).normalized());
}

// A product per axis that ignores rotation, so with uneven scales under rotated parents it only
// approximates what TransformPoint does.
Vector3 Transform::lossyScale() const {
    const Transform* p = parent();
    return p ? Vector3::Scale(p->lossyScale(), m_localScale) : m_localScale;
}

Vector3 Transform::TransformPoint(const Vector3& pt) const {
    // Scale, then rotation, then offset; InverseTransformPoint has to undo them in the reverse
    // order.
    Vector3 local = m_localRotation * Vector3::Scale(m_localScale, pt) + m_localPosition;
    const Transform* p = parent();
    return p ? p->TransformPoint(local) : local;
}

// Undoes the ancestors first, from the root down, then this transform. With position (1, 0, 0),
// scale 2 and no rotation, (5, 0, 0) becomes (2, 0, 0). An axis with scale 0 has no inverse and
// yields 0.
Vector3 Transform::InverseTransformPoint(const Vector3& pt) const {
    const Transform* p = parent();
    Vector3 inParent = p ? p->InverseTransformPoint(pt) : pt;
    Vector3 d = Quaternion::Inverse(m_localRotation) * (inParent - m_localPosition);
    // Unit scale, the usual case, divides by nothing (a / 1 is a, to the bit).
    auto safeDiv = [](float a, float b) { return b == 1.0f ? a : (b != 0.0f ? a / b : 0.0f); };
    return {safeDiv(d.x, m_localScale.x), safeDiv(d.y, m_localScale.y), safeDiv(d.z, m_localScale.z)};
}

void Transform::LookAt(const Vector3& target, const Vector3& worldUp) {
    Vector3 dir = target - position();
    // A target closer than about 1e-6 gives no usable direction, so the rotation stays as it is.
    if (dir.sqrMagnitude() < 1e-12f) return;
    SetRotation(Quaternion::LookRotation(dir, worldUp));
}

void Transform::Rotate(const Vector3& eulers, Space space) {
    Quaternion q = Quaternion::Euler(eulers);
    // Multiplying on the right turns about the transform's own axes, on the left about the
    // world's.
    if (space == Space::Self)
        SetLocalRotation(m_localRotation * q);
    else
        SetRotation(q * rotation());
}

void Transform::Rotate(const Vector3& axis, float degrees, Space space) {
    Quaternion q = Quaternion::AngleAxis(degrees, axis);
    if (space == Space::Self)
        SetLocalRotation(m_localRotation * q);
    else
        SetRotation(q * rotation());
}

// Swings the position around `point` and turns the transform by the same angle. Half a turn about
// the y axis through the origin takes (1, 0, 0) to (-1, 0, 0).
void Transform::RotateAround(const Vector3& point, const Vector3& axis, float degrees) {
    Quaternion q = Quaternion::AngleAxis(degrees, axis);
    SetPosition(point + q * (position() - point));
    SetRotation(q * rotation());
}

// The hierarchy is changed through the GameObject; a null `p` detaches to no parent.
void Transform::SetParent(Transform* p, bool keepWorld) {
    gameObject().SetParent(p ? &p->gameObject() : nullptr, keepWorld);
}

size_t Transform::childCount() const {
    return gameObject().childCount();
}
Transform* Transform::Find(std::string_view path) const {
    GameObject* g = gameObject().FindChild(path);
    return g ? &g->transform() : nullptr;
}
// A transform without a parent is its own root.
Transform& Transform::root() const {
    GameObject* g = &gameObject();
    while (g->parent())
        g = g->parent();
    return g->transform();
}

// Takes the ordinary world setter, so a physics move raises the version like any other.
void Transform::SetPoseFromPhysics(const Vector3& worldPos, const Quaternion& worldRot) {
    SetPositionAndRotation(worldPos, worldRot);
}

} // namespace eng
