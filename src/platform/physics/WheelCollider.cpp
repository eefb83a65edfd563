/*
 * Component side of a raycast wheel: it exposes the tunable fields, hands them to the simulated
 * physics::Wheel through CopyInto, and reads results back for callers. Enabling the component
 * offers it to its scene's PhysicsScene; m_scene, m_attached and m_wheel are never assigned here,
 * only read. The queries call Rebuild on m_scene before they look at the wheel or body, and that
 * order must be kept. With no wheel or body they fall back to zero, false or the object's own
 * pose.
 */
#include "platform/physics/WheelCollider.h"

#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsScene.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/WheelSet.h"

namespace eng {

REGISTER_COMPONENT(WheelCollider)

void JointSpring::Fields(FieldVisitor& v) {
    v(FIELD(spring));
    v(FIELD(damper));
    v(FIELD(targetPosition));
}

void WheelFrictionCurve::Fields(FieldVisitor& v) {
    v(FIELD(extremumSlip));
    v(FIELD(extremumValue));
    v(FIELD(asymptoteSlip));
    v(FIELD(asymptoteValue));
    v(FIELD(stiffness));
}

GameObject* WheelHit::gameObject() const {
    return collider ? &collider->gameObject() : nullptr;
}

// Returns a reference, so the no-collider case needs a string that outlives the call, hence the
// static.
const std::string& WheelHit::tag() const {
    static const std::string none;
    return collider ? collider->tag() : none;
}

void WheelCollider::Fields(FieldVisitor& v) {
    v(FIELD(center));
    v(FIELD(radius));
    v(FIELD(mass));
    v(FIELD(wheelDampingRate));
    v(FIELD(suspensionDistance));
    v(FIELD(forceAppPointDistance));
    v(FIELD(suspensionSpring));
    v(FIELD(forwardFriction));
    v(FIELD(sidewaysFriction));
    v(FIELD(motorTorque));
    v(FIELD(brakeTorque));
    v(FIELD(steerAngle));
}

void WheelCollider::OnEnable() {
    if (Scene* s = gameObject().scene()) PhysicsScene::Of(*s).Add(*this);
}

void WheelCollider::OnDisable() {
    if (m_scene) m_scene->Remove(*this);
}

WheelCollider::~WheelCollider() {
    if (m_scene) m_scene->Remove(*this);
}

Rigidbody* WheelCollider::attachedRigidbody() const {
    if (m_scene) m_scene->Rebuild();
    return m_attached.get();
}

namespace {
// Filled by position: the order must match FrictionCurve's members, and since all five are floats
// a swap would still compile.
physics::FrictionCurve Curve(const WheelFrictionCurve& c) {
    return {c.extremumSlip, c.extremumValue, c.asymptoteSlip, c.asymptoteValue, c.stiffness};
}
} // namespace

// Leaves the wheel's center, maxRimSpeed and maxSlipSpeed untouched.
void WheelCollider::CopyInto(physics::Wheel& w) const {
    physics::WheelSettings& s = w.settings;
    // Written so that zero, negative and NaN all fail the test and become 0.001; the wheel step
    // divides by radius and by an inertia built from both values.
    s.radius = radius > 1e-3f ? radius : 1e-3f;
    s.mass = mass > 1e-3f ? mass : 1e-3f;
    s.wheelDampingRate = wheelDampingRate < 0 ? 0 : wheelDampingRate;
    s.suspensionDistance = suspensionDistance < 0 ? 0 : suspensionDistance;
    s.forceAppPointDistance = forceAppPointDistance;
    s.spring = suspensionSpring.spring;
    s.damper = suspensionSpring.damper;
    s.targetPosition = suspensionSpring.targetPosition;
    s.forwardFriction = Curve(forwardFriction);
    s.sidewaysFriction = Curve(sidewaysFriction);
    w.motorTorque = motorTorque;
    w.brakeTorque = brakeTorque;
    w.steerAngle = steerAngle;
}

float WheelCollider::rpm() const {
    if (m_scene) m_scene->Rebuild();
    return m_wheel ? m_wheel->rpm() : 0.0f;
}

bool WheelCollider::isGrounded() const {
    if (m_scene) m_scene->Rebuild();
    return m_wheel && m_wheel->isGrounded();
}

void WheelCollider::GetWorldPose(Vector3& position, Quaternion& rotation) const {
    if (m_scene) m_scene->Rebuild();
    Rigidbody* rb = m_attached.get();
    if (!m_wheel || !rb) {
        // No suspension, steer or spin enters this fallback pose.
        position = transform().TransformPoint(center);
        rotation = transform().rotation();
        return;
    }
    // Composed with the body object's transform, so the wheel sits where the (maybe interpolated)
    // car is drawn.
    Vector3 lp;
    Quaternion lr;
    m_wheel->GetLocalPose(lp, lr);
    const Transform& t = rb->transform();
    Quaternion r = t.rotation();
    // Only the body object's rotation and position are applied, not its scale. Example: center y
    // 0.5, travel 0.3 and compression 0.15 give lp.y = 0.35.
    position = t.position() + r * lp;
    rotation = (r * lr).normalized();
}

const Transform* WheelCollider::GetBodyPose(Vector3& position, Quaternion& rotation) const {
    if (m_scene) m_scene->Rebuild();
    Rigidbody* rb = m_attached.get();
    if (!m_wheel || !rb) {
        GetWorldPose(position, rotation);
        return nullptr;
    }
    m_wheel->GetLocalPose(position, rotation);
    return &rb->transform();
}

bool WheelCollider::GetGroundHit(WheelHit& hit, bool tyreAxes) const {
    // Cleared first, so each early false return leaves no stale contact.
    hit = WheelHit{};
    if (m_scene) m_scene->Rebuild();
    if (!m_wheel) return false;
    const physics::WheelHit& h = m_wheel->groundHit();
    if (!h.valid) return false;
    hit.point = h.point;
    hit.normal = h.normal;
    hit.force = h.force;
    hit.forwardSlip = h.forwardSlip;
    hit.sidewaysSlip = h.sidewaysSlip;
    hit.collider = static_cast<Collider*>(h.collider.collider);
    // With no attached body the axes stay zero too, yet the result is still true.
    if (!tyreAxes) return true;
    // Tyre axes from the steer angle in the contact plane.
    if (Rigidbody* rb = m_attached.get()) {
        // Uses the steer angle last copied to the wheel, not this component's field, which may
        // have changed since.
        Quaternion r = rb->rotation() * Quaternion::AngleAxis(m_wheel->steerAngle, Vector3::up());
        Vector3 fwd = r * Vector3::forward();
        // Removes the part along the normal. On a slope with normal (0, 0.8, -0.6), forward (0, 0,
        // 1) becomes (0, 0.48, 0.64), normalized to (0, 0.6, 0.8).
        fwd = (fwd - h.normal * Vector3::Dot(fwd, h.normal)).normalized();
        hit.forwardDir = fwd;
        // Operand order sets the sign: up cross forward gives +x, the tyre's right.
        hit.sidewaysDir = Vector3::Cross(h.normal, fwd).normalized();
    }
    return true;
}

} // namespace eng
