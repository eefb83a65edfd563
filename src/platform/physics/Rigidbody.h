#pragma once
// Rigidbody: puts its object under the physics simulation. The colliders on the object and on its
// children (down to the next Rigidbody) form its shape; WheelColliders among them become its wheels.
//
// Settings are public fields (scene data, or set by code at any time); they reach the body at the next
// fixed step (or at once through the calls below). Moving the object by its transform moves the body
// (a teleport for a dynamic body, a kinematic move for a kinematic one): a reset volume or a respawn
// just sets the transform. After each step the simulation writes dynamic poses back to the transform.
//
// centerOfMass is in the object's local space (m); the default 0 is the object's origin.
#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/TypeRegistry.h"
#include "platform/physics/Body.h"

namespace eng {

using ForceMode = physics::ForceMode;

enum class RigidbodyInterpolation { None, Interpolate };
template <>
struct EnumNames<RigidbodyInterpolation> {
    static constexpr const char* names[] = {"None", "Interpolate"};
};

class PhysicsScene;

class Rigidbody : public Behaviour {
    COMPONENT(Rigidbody)
  public:
    // Scene-set.
    float mass = 1.0f;         ///< kg, > 0
    float drag = 0.0f;         ///< 1/s, linear: v *= 1 / (1 + drag·Δt) per step
    float angularDrag = 0.05f; ///< 1/s, the same for the spin
    Vector3 centerOfMass;      ///< m, object local
    RigidbodyInterpolation interpolation = RigidbodyInterpolation::None; ///< smooth the drawn pose
    bool isKinematic = false; ///< moved by its transform only; pushes others, is not pushed
    bool useGravity = true;
    bool continuous = false; ///< swept collision against tunnelling at speed (fast cars)

    void Fields(FieldVisitor& v) override;
    void OnEnable() override;
    void OnDisable() override;
    ~Rigidbody() override;

    // Motion, world space.
    Vector3 velocity() const;           ///< m/s
    void SetVelocity(const Vector3& v); ///< m/s
    Vector3 angularVelocity() const;    ///< rad/s
    void SetAngularVelocity(const Vector3& w);
    Vector3 position() const; ///< m, the body's pose (not interpolated)
    Quaternion rotation() const;
    Vector3 worldCenterOfMass() const;
    Vector3 GetPointVelocity(const Vector3& worldPoint) const;

    /// Force (N), acceleration (m/s², mass ignored), impulse (N·s) or velocity change (m/s, mass ignored).
    void AddForce(const Vector3& force, ForceMode mode = ForceMode::Force);
    /// The same with `force` in the object's local axes.
    void AddRelativeForce(const Vector3& force, ForceMode mode = ForceMode::Force);
    void AddForceAtPosition(const Vector3& force, const Vector3& worldPoint,
                            ForceMode mode = ForceMode::Force);
    /// N·m (Force), rad/s² (Acceleration), N·m·s (Impulse), rad/s (VelocityChange); world axes.
    void AddTorque(const Vector3& torque, ForceMode mode = ForceMode::Force);

    bool IsSleeping() const;
    void WakeUp();
    void Sleep();

    /// The simulation body (built on first use; null while the component is not live in a scene).
    physics::Body* body() const;

  private:
    friend class PhysicsScene;
    void ApplySettings(); ///< pushes changed fields into the body
    physics::Body& Need() const;

    PhysicsScene* m_scene = nullptr;
    physics::Body* m_body = nullptr;
    bool m_dirty = true;  ///< shape or wheels need rebuilding
    uint64_t m_stamp = 0; ///< transform chain stamp after the last pose written or read
    /// Its transform chain is watched (Transform::Watch) while the body rests asleep, so a step finds
    /// out without walking the chain that nothing moved it.
    bool m_watching = false;
    // Settings as last applied.
    float m_appliedMass = -1, m_appliedDrag = -1, m_appliedAngularDrag = -1;
    Vector3 m_appliedCom;
    bool m_appliedKinematic = false, m_appliedGravity = true, m_appliedContinuous = false;
    bool m_appliedInterp = false;
};

} // namespace eng
