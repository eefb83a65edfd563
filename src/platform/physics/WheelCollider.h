#pragma once
// WheelCollider: a raycast wheel of the Rigidbody above it (see WheelSet.h for the model). Its object's
// position (plus `center`) is the wheel centre at the top of suspension travel; the ray runs down the
// body's up axis. Settings and the driving inputs (motorTorque, brakeTorque, steerAngle) are public
// fields, read by the simulation at every fixed step.
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/TypeRegistry.h"
#include "platform/physics/Rigidbody.h"

namespace eng {

class Collider;
class PhysicsScene;
namespace physics {
class Wheel;
}

/// The suspension spring.
struct JointSpring {
    float spring = 35000.0f;     ///< N/m
    float damper = 4500.0f;      ///< N·s/m
    float targetPosition = 0.5f; ///< 0 extended .. 1 compressed: where the car rests
    void Fields(FieldVisitor& v);
};

/// Tyre friction curve (values are multiples of the wheel load, scaled by stiffness).
struct WheelFrictionCurve {
    float extremumSlip = 0.4f;
    float extremumValue = 1.0f;
    float asymptoteSlip = 0.8f;
    float asymptoteValue = 0.5f;
    float stiffness = 1.0f;
    void Fields(FieldVisitor& v);
};

/// A grounded wheel's contact.
struct WheelHit {
    Collider* collider = nullptr; ///< what the wheel stands on (valid during the frame it was read)
    Vector3 point;                ///< m, world
    Vector3 normal;               ///< unit, world
    Vector3 forwardDir;           ///< unit, world: the tyre's rolling direction
    Vector3 sidewaysDir;          ///< unit, world: the tyre's right
    float force = 0;              ///< N, suspension force
    float forwardSlip = 0;        ///< about −1..1: − wheel spins faster than the road, + slower
    float sidewaysSlip = 0;       ///< rad, + sliding right
    GameObject* gameObject() const;
    /// The ground's tag ("" in the air).
    const std::string& tag() const;
};

class WheelCollider : public Behaviour {
    COMPONENT(WheelCollider)
  public:
    // Scene-set.
    Vector3 center;                  ///< m, object local
    float radius = 0.5f;             ///< m
    float mass = 20.0f;              ///< kg
    float wheelDampingRate = 0.25f;  ///< N·m·s
    float suspensionDistance = 0.3f; ///< m of travel
    float forceAppPointDistance = 0; ///< m up from the wheel's base at rest
    JointSpring suspensionSpring;
    WheelFrictionCurve forwardFriction{0.4f, 1.0f, 0.8f, 0.5f, 1.0f};
    WheelFrictionCurve sidewaysFriction{0.2f, 1.0f, 0.5f, 0.75f, 1.0f};

    // Driving inputs.
    float motorTorque = 0; ///< N·m, + forward, − backward (not a brake)
    float brakeTorque = 0; ///< N·m, >= 0
    float steerAngle = 0;  ///< degrees about the body's up axis, + right

    void Fields(FieldVisitor& v) override;
    void OnEnable() override;
    void OnDisable() override;
    ~WheelCollider() override;

    /// Revolutions per minute, + rolling forward (0 when not attached).
    float rpm() const;
    bool isGrounded() const;
    /// Wheel centre (lowered by the suspension) and rotation (body · steer · spin), in step with the
    /// body's object as drawn. Without a body: the object's own pose.
    void GetWorldPose(Vector3& position, Quaternion& rotation) const;
    /// The same pose in the space of the body's object (body-space centre, steer · spin): returns that
    /// object's transform, for Transform::SetPoseIn. Without a body: null, and the world pose.
    const Transform* GetBodyPose(Vector3& position, Quaternion& rotation) const;
    /// False (and a cleared hit, slips 0) in the air.
    bool GetGroundHit(WheelHit& hit) const { return GetGroundHit(hit, true); }
    /// As above; without `tyreAxes` the hit's forwardDir and sidewaysDir stay zero, which spares the
    /// work for callers that read only the contact, the force and the slips.
    bool GetGroundHit(WheelHit& hit, bool tyreAxes) const;
    Rigidbody* attachedRigidbody() const;

  private:
    friend class PhysicsScene;
    void CopyInto(physics::Wheel& w) const;
    PhysicsScene* m_scene = nullptr;
    Ref<Rigidbody> m_attached;
    physics::Wheel* m_wheel = nullptr;
};

} // namespace eng
