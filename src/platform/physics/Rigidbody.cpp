/*
 * Exposes a simulated body as a component, forwarding motion, force and sleep calls to the
 * physics::Body that PhysicsScene provides. Calls fetch the body through body(), which has the
 * scene rebuild first if it is missing or out of date. Without a body, queries fall back to the
 * transform or to zero, and setters and forces throw through Need(). Setting fields take another
 * path: ApplySettings compares them with the values last applied and pushes the differences.
 */
#include "platform/physics/Rigidbody.h"

#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/physics/PhysicsScene.h"

namespace eng {

REGISTER_COMPONENT(Rigidbody)

void Rigidbody::Fields(FieldVisitor& v) {
    // Only the settings are visited; the body pointer and the applied copies are runtime state and
    // stay out.
    v(FIELD(mass));
    v(FIELD(drag));
    v(FIELD(angularDrag));
    v(FIELD(centerOfMass));
    v(FIELD(interpolation));
    v(FIELD(isKinematic));
    v(FIELD(useGravity));
    v(FIELD(continuous));
}

void Rigidbody::OnEnable() {
    if (Scene* s = gameObject().scene()) PhysicsScene::Of(*s).Add(*this);
}

void Rigidbody::OnDisable() {
    if (m_scene) m_scene->Remove(*this);
}

Rigidbody::~Rigidbody() {
    // Does the same removal as OnDisable, for a component destroyed while m_scene is still set.
    if (m_scene) m_scene->Remove(*this);
}

// Even a plain query such as velocity() can therefore trigger a rebuild. m_body is read after
// Rebuild, so the pointer returned is the current one.
physics::Body* Rigidbody::body() const {
    if (!m_scene) return nullptr;
    if (m_dirty || !m_body) m_scene->Rebuild();
    return m_body;
}

// For calls whose effect would otherwise be lost silently: they throw MissingReference when there
// is no body.
physics::Body& Rigidbody::Need() const {
    physics::Body* b = body();
    if (!b) throw MissingReference("Rigidbody on " + name() + " is not simulated (object inactive?)");
    return *b;
}

void Rigidbody::ApplySettings() {
    // Uses m_body directly instead of body(), so applying settings never starts a rebuild.
    if (!m_body) return;
    physics::Body& b = *m_body;
    if (isKinematic != m_appliedKinematic) {
        b.SetKinematic(isKinematic);
        m_appliedKinematic = isKinematic;
    }
    // The applied copy starts at -1, so the default mass is sent on the first call. It stores the
    // field as set, not the clamped value: a mass of 0 sends 0.001 once, then compares equal and
    // is not sent again.
    if (mass != m_appliedMass) {
        b.SetMass(mass > 0 ? mass : 1e-3f);
        m_appliedMass = mass;
    }
    if (drag != m_appliedDrag) {
        // Negative drag is sent as 0, since it would speed the body up; the field itself keeps its
        // value.
        b.SetDrag(drag < 0 ? 0 : drag);
        m_appliedDrag = drag;
    }
    if (angularDrag != m_appliedAngularDrag) {
        b.SetAngularDrag(angularDrag < 0 ? 0 : angularDrag);
        m_appliedAngularDrag = angularDrag;
    }
    if (!(centerOfMass == m_appliedCom)) {
        b.SetCenterOfMass(centerOfMass);
        m_appliedCom = centerOfMass;
    }
    if (useGravity != m_appliedGravity) {
        b.SetUseGravity(useGravity);
        m_appliedGravity = useGravity;
    }
    if (continuous != m_appliedContinuous) {
        b.SetContinuous(continuous);
        m_appliedContinuous = continuous;
    }
    bool interp = interpolation == RigidbodyInterpolation::Interpolate;
    if (interp != m_appliedInterp) {
        b.SetInterpolate(interp);
        m_appliedInterp = interp;
    }
}

Vector3 Rigidbody::velocity() const {
    auto* b = body();
    return b ? b->velocity() : Vector3{};
}
void Rigidbody::SetVelocity(const Vector3& v) {
    Need().SetVelocity(v);
}
Vector3 Rigidbody::angularVelocity() const {
    auto* b = body();
    return b ? b->angularVelocity() : Vector3{};
}
void Rigidbody::SetAngularVelocity(const Vector3& w) {
    Need().SetAngularVelocity(w);
}
Vector3 Rigidbody::position() const {
    auto* b = body();
    // Without a body the transform's pose is the answer, so callers get a usable position before
    // the simulation starts.
    return b ? b->position() : transform().position();
}
Quaternion Rigidbody::rotation() const {
    auto* b = body();
    return b ? b->rotation() : transform().rotation();
}
Vector3 Rigidbody::worldCenterOfMass() const {
    auto* b = body();
    // centerOfMass is object local, so the fallback takes it through the transform to reach world
    // space.
    return b ? b->worldCenterOfMass() : transform().TransformPoint(centerOfMass);
}
Vector3 Rigidbody::GetPointVelocity(const Vector3& worldPoint) const {
    auto* b = body();
    return b ? b->PointVelocity(worldPoint) : Vector3{};
}

void Rigidbody::AddForce(const Vector3& force, ForceMode mode) {
    Need().AddForce(force, mode);
}
void Rigidbody::AddRelativeForce(const Vector3& force, ForceMode mode) {
    Need().AddRelativeForce(force, mode);
}
void Rigidbody::AddForceAtPosition(const Vector3& force, const Vector3& worldPoint, ForceMode mode) {
    Need().AddForceAtPosition(force, worldPoint, mode);
}
void Rigidbody::AddTorque(const Vector3& torque, ForceMode mode) {
    Need().AddTorque(torque, mode);
}

bool Rigidbody::IsSleeping() const {
    auto* b = body();
    return b ? b->IsSleeping() : false;
}
void Rigidbody::WakeUp() {
    // Waking or sleeping without a body is a silent no-op, unlike the force calls above.
    if (auto* b = body()) b->WakeUp();
}
void Rigidbody::Sleep() {
    if (auto* b = body()) b->Sleep();
}

} // namespace eng
