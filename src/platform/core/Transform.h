#pragma once
// Position, rotation and scale of a game object, local to its parent.
//
// Conventions: left-handed, +X right, +Y up, +Z forward; degrees; Euler angles applied Z, X, then Y.
// World values are computed from the parent chain on demand (trees are shallow).
#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace eng {

enum class Space { Self, World };

class Transform : public Component {
    COMPONENT(Transform)
  public:
    void Fields(FieldVisitor& v) override;

    // Local frame.
    const Vector3& localPosition() const { return m_localPosition; }
    void SetLocalPosition(const Vector3& p);
    const Quaternion& localRotation() const { return m_localRotation; }
    void SetLocalRotation(const Quaternion& q);
    Vector3 localEulerAngles() const { return m_localRotation.eulerAngles(); }
    void SetLocalEulerAngles(const Vector3& e) { SetLocalRotation(Quaternion::Euler(e)); }
    const Vector3& localScale() const { return m_localScale; }
    void SetLocalScale(const Vector3& s);

    // World frame.
    Vector3 position() const;
    void SetPosition(const Vector3& p);
    Quaternion rotation() const;
    void SetRotation(const Quaternion& q);
    /// Both at once (the same values as SetPosition then SetRotation, one change counted).
    void SetPositionAndRotation(const Vector3& p, const Quaternion& q);
    Vector3 eulerAngles() const { return rotation().eulerAngles(); }
    void SetEulerAngles(const Vector3& e) { SetRotation(Quaternion::Euler(e)); }
    /// A pose given in the space of `space`, a transform above this one (a part that physics places
    /// relative to its body). With no scale on the way (`space`, this one's parent and every transform
    /// between at scale 1) no world pose is formed, so a part placed every frame costs one short walk;
    /// otherwise, or when `space` is not above this one, as SetPositionAndRotation with `space`'s world
    /// pose (position + rotation · p, rotation · q) composed in.
    void SetPoseIn(const Transform& space, const Vector3& p, const Quaternion& q);
    /// World scale, ignoring rotation in the chain (as lossyScale).
    Vector3 lossyScale() const;

    Vector3 forward() const { return rotation() * Vector3::forward(); }
    Vector3 right() const { return rotation() * Vector3::right(); }
    Vector3 up() const { return rotation() * Vector3::up(); }

    /// Local point -> world point.
    Vector3 TransformPoint(const Vector3& p) const;
    Vector3 InverseTransformPoint(const Vector3& p) const;
    /// Local direction -> world direction (rotation only).
    Vector3 TransformDirection(const Vector3& d) const { return rotation() * d; }
    Vector3 InverseTransformDirection(const Vector3& d) const { return Quaternion::Inverse(rotation()) * d; }

    /// Turns so +Z points at `target`, +Y as close to `worldUp` as possible.
    void LookAt(const Vector3& target, const Vector3& worldUp = Vector3::up());
    void LookAt(const Transform& target, const Vector3& worldUp = Vector3::up()) {
        LookAt(target.position(), worldUp);
    }
    /// Rotates by Euler angles (degrees), about local axes (Self) or world axes (World).
    void Rotate(const Vector3& eulers, Space space = Space::Self);
    void Rotate(const Vector3& axis, float degrees, Space space = Space::Self);
    /// Rotates about `axis` through world point `point` by `degrees`.
    void RotateAround(const Vector3& point, const Vector3& axis, float degrees);

    // Hierarchy (the game object owns the tree; these are conveniences).
    /// The parent object's transform (kept by the game object as the tree changes).
    Transform* parent() const { return m_parent; }
    /// Reparents; keepWorld keeps the world pose, otherwise the local values stay.
    void SetParent(Transform* parent, bool keepWorld = true);
    size_t childCount() const;
    Transform* Find(std::string_view path) const;
    Transform& root() const;

    /// Counts changes, so a physics body can tell that its object was moved by hand.
    uint64_t version() const { return m_version; }
    /// Called by physics when it writes the pose (keeps `version` for the body's own moves).
    void SetPoseFromPhysics(const Vector3& worldPos, const Quaternion& worldRot);

    /// Fixed bodies (static colliders) follow this transform and those below it: `delta` (+1 or -1)
    /// for this one and each parent. While no watched transform moves or changes parent,
    /// `watchedMoves` stays put, so physics need not look at each fixed body every step.
    void Watch(int delta);
    static uint64_t watchedMoves() { return s_watchedMoves; }

  protected:
    void Touch();

  private:
    friend class GameObject;
    Transform* m_parent = nullptr;
    Vector3 m_localPosition;
    Quaternion m_localRotation;
    Vector3 m_localScale = Vector3::one();
    uint64_t m_version = 0;
    uint32_t m_watchers = 0; ///< fixed bodies at this transform or below it
    static inline uint64_t s_watchedMoves = 0;
};

} // namespace eng
