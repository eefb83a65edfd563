/*
 * Wraps a Bullet rigid body so that callers work with the object's pose while Bullet works with
 * the centre-of-mass frame. Setters store the wanted settings in members, and RebuildShape,
 * UpdateMassProps and UpdateDamping derive Bullet's state from them. Changes that affect how
 * Bullet files a body, such as its shape or type, are made with the body out of the world, and it
 * is added again afterwards. Forces and velocities act on dynamic bodies only.
 */
#include "platform/physics/Body.h"

#include <cmath>
#include <stdexcept>

#include "platform/physics/BulletMath.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/WheelSet.h"

namespace eng::physics {

namespace {
// A pure shift from the object frame to the centre-of-mass frame: Bullet's transform is object *
// ComOffset(com), and multiplying by the inverse leads back to the object.
btTransform ComOffset(const Vector3& com) {
    return btTransform(btQuaternion::getIdentity(), ToBt(com));
}
} // namespace

// Builds the Bullet body with mass 0 and lets UpdateMassProps set the real values. The body is not
// added to the Bullet world here. m_body must exist before the three update calls, since each of
// them writes to it.
Body::Body(PhysicsWorld& world, uint64_t id, const BodyDesc& desc)
    : m_world(&world), m_id(id), m_type(desc.type), m_isTrigger(desc.isTrigger), m_scenery(desc.scenery),
      m_shape(desc.shape), m_mass(std::max(desc.mass, 1e-3f)), m_user(desc.user) {
    if (!m_shape) throw std::invalid_argument("body needs a shape");
    if (m_shape->kind() == Shape::Kind::Mesh && m_type != BodyType::Static)
        throw std::invalid_argument("a triangle mesh can only be static");
    btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, m_shape->bt());
    info.m_friction = desc.friction;
    info.m_restitution = desc.restitution;
    info.m_startWorldTransform = ToBt(desc.position, desc.rotation.normalized());
    m_body = std::make_unique<btRigidBody>(info);
    m_body->setUserPointer(this);
    // Starting both poses equal keeps a first blend from sweeping in from the origin.
    m_prevPosition = desc.position;
    m_prevRotation = desc.rotation.normalized();
    RebuildShape();
    UpdateMassProps();
    UpdateDamping();
}

// Defined here because the header only forward-declares the Bullet types and WheelSet, which the
// unique_ptr members need complete to delete them.
Body::~Body() = default;

// Gives the Bullet body m_shape itself, or a compound that holds it shifted by -m_com. The old
// compound is freed before the new shape is set, so a body in the world must be removed first, as
// SetShape and SetCenterOfMass do.
void Body::RebuildShape() {
    btTransform object = objectTransform();
    m_offsetShape.reset();
    m_offsetWrapsSingle = false;
    btCollisionShape* use = m_shape->bt();
    bool offset = m_com.sqrMagnitude() > 0 && m_shape->kind() != Shape::Kind::Mesh;
    if (offset) {
        auto compound = std::make_unique<btCompoundShape>(true);
        // With m_com (0, 0.5, 0) the body's origin moves up 0.5 and the child sits at y -0.5, so
        // the geometry stays where it was in the world.
        btTransform shift = ComOffset(m_com).inverse();
        if (m_shape->kind() == Shape::Kind::Compound) {
            // Children are added one by one, in order, rather than nested as one compound, so that
            // Bullet's child index equals ours; MapChildIndex relies on this.
            for (const ChildShape& c : m_shape->children())
                compound->addChildShape(shift * ToBt(c.position, c.rotation.normalized()), c.shape->bt());
        } else {
            compound->addChildShape(shift, m_shape->bt());
            m_offsetWrapsSingle = true;
        }
        use = compound.get();
        m_offsetShape = std::move(compound);
    }
    m_body->setCollisionShape(use);
    m_body->setWorldTransform(object * ComOffset(offset ? m_com : Vector3{}));
    m_body->setInterpolationWorldTransform(m_body->getWorldTransform());
}

// Brings mass, inertia, collision flags, activation and gravity in line with the members. Call it
// after changing the type, trigger flag, mass or gravity setting. It also wakes a sleeping dynamic
// body and clears the velocity of any other type.
void Body::UpdateMassProps() {
    int flags = m_body->getCollisionFlags() &
                ~(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_KINEMATIC_OBJECT |
                  btCollisionObject::CF_NO_CONTACT_RESPONSE);
    if (m_isTrigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    if (m_type == BodyType::Dynamic) {
        btVector3 inertia(0, 0, 0);
        // Uses m_shape rather than the offset compound, so the inertia does not change with m_com.
        m_shape->bt()->calculateLocalInertia(m_mass, inertia);
        m_body->setMassProps(m_mass, inertia);
        m_body->setCollisionFlags(flags);
    } else {
        m_body->setMassProps(0, btVector3(0, 0, 0));
        m_body->setLinearVelocity(btVector3(0, 0, 0));
        m_body->setAngularVelocity(btVector3(0, 0, 0));
        flags |= m_type == BodyType::Static ? btCollisionObject::CF_STATIC_OBJECT
                                            : btCollisionObject::CF_KINEMATIC_OBJECT;
        // Must come after setMassProps, which marks a body of mass 0 as static; a kinematic body
        // would otherwise carry both flags.
        m_body->setCollisionFlags(flags);
    }
    m_body->updateInertiaTensor();
    // Forced, because Bullet's setActivationState cannot leave DISABLE_DEACTIVATION, the state a
    // body keeps from being kinematic.
    if (m_type == BodyType::Kinematic || (m_type == BodyType::Dynamic && !m_sleepingAllowed))
        m_body->forceActivationState(DISABLE_DEACTIVATION);
    else if (m_type == BodyType::Dynamic)
        m_body->forceActivationState(ACTIVE_TAG);
    // Without this flag, Bullet would overwrite the zero gravity set below with the world's when
    // the body is added.
    int gflags = m_body->getFlags();
    m_body->setFlags(m_useGravity ? gflags & ~BT_DISABLE_WORLD_GRAVITY : gflags | BT_DISABLE_WORLD_GRAVITY);
    m_body->setGravity(m_useGravity && m_type == BodyType::Dynamic ? ToBt(m_world->gravity())
                                                                   : btVector3(0, 0, 0));
}

void Body::UpdateDamping() {
    // Bullet damps as v *= (1 - d)^Δt; pick d so one fixed step gives v *= 1 / (1 + drag * Δt).
    const float dt = PhysicsWorld::kFixedDeltaTime;
    // If a step were 0.02 s, a drag of 1 would give a factor of 1 / 1.02 = 0.980 per step, which
    // to the power of 50 is 0.371, so d = 0.629. Bullet's 0.371^0.02 then gives 0.980 again.
    auto toBullet = [dt](float drag) {
        if (drag <= 0) return 0.0f;
        return std::clamp(1.0f - std::pow(1.0f / (1.0f + drag * dt), 1.0f / dt), 0.0f, 1.0f);
    };
    m_body->setDamping(toBullet(m_drag), toBullet(m_angularDrag));
}

// Taking the body out and putting it back makes Bullet drop its cached pairs and file the body by
// its current flags.
void Body::ReAdd() {
    if (!m_body->isInWorld()) return;
    auto& w = m_world->bt();
    w.removeRigidBody(m_body.get());
    w.addRigidBody(m_body.get());
}

// Both checks run before anything changes, so a throw leaves the body as it was. Colliders set
// with SetColliderUser stay under their old child indices, so a caller that changes the children
// must set them again.
void Body::SetShape(std::shared_ptr<Shape> shape) {
    if (!shape) throw std::invalid_argument("body needs a shape");
    if (shape->kind() == Shape::Kind::Mesh && m_type != BodyType::Static)
        throw std::invalid_argument("a triangle mesh can only be static");
    btVector3 v = m_body->getLinearVelocity(), w = m_body->getAngularVelocity();
    m_shape = std::move(shape);
    m_world->bt().removeRigidBody(m_body.get());
    RebuildShape();
    UpdateMassProps();
    m_world->bt().addRigidBody(m_body.get());
    if (m_type == BodyType::Dynamic) {
        m_body->setLinearVelocity(v);
        m_body->setAngularVelocity(w);
    }
    // The sweep sizes come from the shape's bounds, so they are worked out again.
    if (m_continuous) SetContinuous(true);
}

void Body::SetTrigger(bool trigger) {
    if (trigger == m_isTrigger) return;
    m_isTrigger = trigger;
    UpdateMassProps();
    ReAdd();
}

btTransform Body::objectTransform() const {
    return m_body->getWorldTransform() * ComOffset(m_com).inverse();
}

Vector3 Body::position() const {
    return FromBt(objectTransform().getOrigin());
}
// ComOffset has no rotation, so both frames share this one.
Quaternion Body::rotation() const {
    return FromBt(m_body->getWorldTransform().getRotation());
}

// Writes the interpolation transform and the previous pose too, so neither Bullet nor
// InterpolatedPose sees the jump as motion. The bounding box is refreshed at once, so queries made
// before the next step find the body at its new place.
void Body::SetPose(const Vector3& position, const Quaternion& rotation) {
    btTransform t = ToBt(position, rotation.normalized()) * ComOffset(m_com);
    m_body->setWorldTransform(t);
    m_body->setInterpolationWorldTransform(t);
    m_prevPosition = position;
    m_prevRotation = rotation.normalized();
    if (m_body->isInWorld()) m_world->bt().updateSingleAabb(m_body.get());
    if (m_type != BodyType::Static) m_body->activate(true);
}

void Body::MoveKinematic(const Vector3& position, const Quaternion& rotation) {
    if (m_type != BodyType::Kinematic) {
        SetPose(position, rotation);
        return;
    }
    // Bullet derives the kinematic velocity from the interpolation transform to this one at the step.
    m_body->setWorldTransform(ToBt(position, rotation.normalized()) * ComOffset(m_com));
}

void Body::SetInterpolate(bool on) {
    if (on == m_interpolate) return;
    m_interpolate = on;
    auto& list = m_world->m_interpolated;
    if (on) {
        // Without a fresh pose, the first blend would start from wherever the body was when last
        // saved.
        SavePreviousPose();
        m_interpIndex = list.size();
        list.push_back(this);
    } else if (m_interpIndex < list.size()) {
        // The last body takes the freed slot and learns its new index. When this body is itself
        // the last, these lines write to itself, which is why m_interpIndex is reset only
        // afterwards.
        list[m_interpIndex] = list.back();
        list[m_interpIndex]->m_interpIndex = m_interpIndex;
        list.pop_back();
        m_interpIndex = SIZE_MAX;
    }
}

void Body::SavePreviousPose() {
    m_prevPosition = position();
    m_prevRotation = rotation();
}

void Body::InterpolatedPose(float alpha, Vector3& position, Quaternion& rotation) const {
    Vector3 p = this->position();
    Quaternion r = this->rotation();
    if (!m_interpolate) {
        position = p;
        rotation = r;
        return;
    }
    position = Vector3::Lerp(m_prevPosition, p, alpha);
    rotation = Quaternion::Slerp(m_prevRotation, r, mathf::Clamp01(alpha));
}

Vector3 Body::velocity() const {
    return FromBt(m_body->getLinearVelocity());
}
Vector3 Body::angularVelocity() const {
    return FromBt(m_body->getAngularVelocity());
}

void Body::SetVelocity(const Vector3& v) {
    if (m_type != BodyType::Dynamic) return;
    m_body->setLinearVelocity(ToBt(v));
    // A zero velocity leaves a sleeping body asleep.
    if (v.sqrMagnitude() > 0) m_body->activate();
}

void Body::SetAngularVelocity(const Vector3& w) {
    if (m_type != BodyType::Dynamic) return;
    m_body->setAngularVelocity(ToBt(w));
    if (w.sqrMagnitude() > 0) m_body->activate();
}

// Bullet takes the point as a world-axis offset from the centre of mass and adds ω × r to the
// linear velocity: ω (0, 2, 0) with r (1, 0, 0) adds (0, 0, -2).
Vector3 Body::PointVelocity(const Vector3& worldPoint) const {
    return FromBt(
        m_body->getVelocityInLocalPoint(ToBt(worldPoint) - m_body->getWorldTransform().getOrigin()));
}

void Body::AddForce(const Vector3& force, ForceMode mode) {
    if (m_type != BodyType::Dynamic) return;
    btVector3 f = ToBt(force);
    switch (mode) {
    case ForceMode::Force:
        m_body->applyCentralForce(f);
        break;
    case ForceMode::Acceleration:
        // Cancels Bullet's division by mass: 10 m/s² on 1200 kg becomes 12000 N, which accelerates
        // it by 10 m/s² again.
        m_body->applyCentralForce(f * m_mass);
        break;
    case ForceMode::Impulse:
        m_body->applyCentralImpulse(f);
        break;
    case ForceMode::VelocityChange:
        m_body->setLinearVelocity(m_body->getLinearVelocity() + f);
        break;
    }
    // Bullet does not move a sleeping body, so it is woken; unlike in SetVelocity, a zero vector
    // wakes it too.
    m_body->activate();
}

void Body::AddRelativeForce(const Vector3& force, ForceMode mode) {
    AddForce(rotation() * force, mode);
}

void Body::AddForceAtPosition(const Vector3& force, const Vector3& worldPoint, ForceMode mode) {
    if (m_type != BodyType::Dynamic) return;
    // The lever arm starts at the centre of mass, not at the object's origin, so a force through
    // the centre adds no spin.
    btVector3 rel = ToBt(worldPoint) - m_body->getWorldTransform().getOrigin();
    btVector3 f = ToBt(force);
    switch (mode) {
    case ForceMode::Force:
        m_body->applyForce(f, rel);
        break;
    case ForceMode::Acceleration:
        m_body->applyForce(f * m_mass, rel);
        break;
    case ForceMode::Impulse:
        m_body->applyImpulse(f, rel);
        break;
    case ForceMode::VelocityChange:
        // Scaling by mass makes the linear velocity change by f; the spin that comes with it still
        // depends on the inertia.
        m_body->applyImpulse(f * m_mass, rel);
        break;
    }
    m_body->activate();
}

void Body::AddTorque(const Vector3& torque, ForceMode mode) {
    if (m_type != BodyType::Dynamic) return;
    btVector3 t = ToBt(torque);
    // World-space inertia, needed to cancel Bullet's multiplication by the inverse in the
    // Acceleration case. Bodies that are not dynamic have returned above; their inverse inertia is
    // zero and could not be inverted.
    btMatrix3x3 inertia = m_body->getInvInertiaTensorWorld().inverse();
    switch (mode) {
    case ForceMode::Force:
        m_body->applyTorque(t);
        break;
    case ForceMode::Acceleration:
        m_body->applyTorque(inertia * t);
        break;
    case ForceMode::Impulse:
        m_body->applyTorqueImpulse(t);
        break;
    case ForceMode::VelocityChange:
        m_body->setAngularVelocity(m_body->getAngularVelocity() + t);
        break;
    }
    m_body->activate();
}

void Body::SetMass(float kg) {
    // Bullet reads mass 0 as static, so SetMass(0) gives 0.001 kg. Other body types keep the value
    // until SetKinematic(false) applies it.
    m_mass = std::max(kg, 1e-3f);
    if (m_type == BodyType::Dynamic) UpdateMassProps();
}

// Moves Bullet's frame within the object while the object's pose and both velocity vectors stay
// the same. Meshes are skipped because RebuildShape never offsets them.
void Body::SetCenterOfMass(const Vector3& local) {
    if (m_shape->kind() == Shape::Kind::Mesh) return;
    // Must be read before m_com changes, since objectTransform undoes the offset with the current
    // value.
    btTransform object = objectTransform();
    btVector3 v = m_body->getLinearVelocity(), w = m_body->getAngularVelocity();
    m_com = local;
    bool inWorld = m_body->isInWorld();
    if (inWorld) m_world->bt().removeRigidBody(m_body.get());
    // RebuildShape reads the object frame through the new offset, so set the frame to match first.
    m_body->setWorldTransform(object * ComOffset(m_com));
    RebuildShape();
    UpdateMassProps();
    if (inWorld) m_world->bt().addRigidBody(m_body.get());
    if (m_type == BodyType::Dynamic) {
        m_body->setLinearVelocity(v);
        m_body->setAngularVelocity(w);
    }
    if (m_continuous) SetContinuous(true);
}

Vector3 Body::worldCenterOfMass() const {
    return FromBt(m_body->getWorldTransform().getOrigin());
}

void Body::SetDrag(float drag) {
    m_drag = std::max(drag, 0.0f);
    UpdateDamping();
}

void Body::SetAngularDrag(float drag) {
    m_angularDrag = std::max(drag, 0.0f);
    UpdateDamping();
}

void Body::SetUseGravity(bool on) {
    m_useGravity = on;
    UpdateMassProps();
}

// The body leaves the world while its type changes, because Bullet chooses its collision group and
// its list of moving bodies when it is added.
void Body::SetKinematic(bool on) {
    if (m_type == BodyType::Static) return;
    BodyType want = on ? BodyType::Kinematic : BodyType::Dynamic;
    if (want == m_type) return;
    m_type = want;
    bool inWorld = m_body->isInWorld();
    if (inWorld) m_world->bt().removeRigidBody(m_body.get());
    UpdateMassProps();
    // The kinematic velocity comes from the motion since the last step: start from rest here.
    m_body->setInterpolationWorldTransform(m_body->getWorldTransform());
    if (inWorld) m_world->bt().addRigidBody(m_body.get());
}

// Bullet sweeps a sphere whenever a step moves the body further than the threshold. Bounds of 4 x
// 1 x 2 m give a smallest half extent of 0.5, so the threshold is 0.5 m and the radius 0.4 m,
// small enough to fit inside those bounds. The 0.01 floor matters because a threshold of 0 turns
// sweeping off.
void Body::SetContinuous(bool on) {
    m_continuous = on;
    if (!on) {
        m_body->setCcdMotionThreshold(0);
        m_body->setCcdSweptSphereRadius(0);
        return;
    }
    btVector3 lo, hi;
    m_shape->bt()->getAabb(btTransform::getIdentity(), lo, hi);
    btVector3 half = (hi - lo) * 0.5f;
    float smallest = std::max(std::min({half.x(), half.y(), half.z()}), 0.01f);
    m_body->setCcdMotionThreshold(smallest);
    m_body->setCcdSweptSphereRadius(smallest * 0.8f);
}

bool Body::IsSleeping() const {
    // The type is tested because Bullet also marks static bodies as sleeping.
    return m_type == BodyType::Dynamic && m_body->getActivationState() == ISLAND_SLEEPING;
}

void Body::WakeUp() {
    if (m_type != BodyType::Static) m_body->activate(true);
}

void Body::Sleep() {
    if (m_type == BodyType::Dynamic && m_sleepingAllowed) {
        m_body->setLinearVelocity(btVector3(0, 0, 0));
        m_body->setAngularVelocity(btVector3(0, 0, 0));
        m_body->setActivationState(ISLAND_SLEEPING);
    }
}

// The choice is stored for every type; UpdateMassProps applies it once the body becomes dynamic.
void Body::SetSleepingAllowed(bool allowed) {
    m_sleepingAllowed = allowed;
    if (m_type != BodyType::Dynamic) return;
    m_body->forceActivationState(allowed ? ACTIVE_TAG : DISABLE_DEACTIVATION);
}

void Body::SetColliderUser(int child, void* collider) {
    if (child < 0) {
        m_wholeColliderUser = collider;
        return;
    }
    if (static_cast<size_t>(child) >= m_shape->children().size())
        throw std::out_of_range("collider child " + std::to_string(child) + " of a shape with " +
                                std::to_string(m_shape->children().size()) + " children");
    // Setting child 2 in an empty table makes three entries; 0 and 1 stay null and use the
    // fallback in colliderUser.
    if (m_childUsers.size() <= static_cast<size_t>(child)) m_childUsers.resize(child + 1, nullptr);
    m_childUsers[child] = collider;
}

void* Body::colliderUser(int child) const {
    if (child >= 0 && static_cast<size_t>(child) < m_childUsers.size() && m_childUsers[child])
        return m_childUsers[child];
    return m_wholeColliderUser ? m_wholeColliderUser : m_user;
}

// A single shape wrapped for its centre of mass is reported by Bullet as child 0, but it has no
// children of ours, so it maps to -1.
int Body::MapChildIndex(int bulletIndex) const {
    if (m_shape->kind() != Shape::Kind::Compound) return -1;
    if (bulletIndex < 0 || static_cast<size_t>(bulletIndex) >= m_shape->children().size()) return -1;
    return bulletIndex;
}

// The body owns the set while the world's list holds a bare pointer to it. The type is checked
// only on creation, so a body made kinematic later still returns its wheels.
WheelSet& Body::wheels() {
    if (!m_wheels) {
        if (m_type != BodyType::Dynamic) throw std::logic_error("wheels need a dynamic body");
        m_wheels = std::make_unique<WheelSet>(*this);
        m_world->m_wheelSets.push_back(m_wheels.get());
    }
    return *m_wheels;
}

} // namespace eng::physics
