#include "platform/physics/PhysicsScene.h"

#include <algorithm>
#include <cstring>

#include "platform/core/GameObject.h"
#include "platform/core/Guard.h"
#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/core/Time.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/WheelCollider.h"
#include "platform/physics/WheelSet.h"

namespace eng {

uint64_t ChainStamp(const Transform& t) {
    uint64_t s = 0;
    for (const Transform* p = &t; p; p = p->parent())
        s += p->version() + 1;
    return s;
}

namespace {

template <class T>
void EraseOne(std::vector<T*>& v, T* item) {
    auto it = std::find(v.begin(), v.end(), item);
    if (it != v.end()) v.erase(it);
}

bool IsAtOrBelow(const GameObject& go, const GameObject& top) {
    for (const GameObject* p = &go; p; p = p->parent())
        if (p == &top) return true;
    return false;
}

/// Pose of a collider's shape: its object's pose with the centre applied.
void ColliderPose(const Collider& c, Vector3& position, Quaternion& rotation) {
    const Transform& t = c.transform();
    position = t.TransformPoint(c.center);
    rotation = t.rotation();
}

} // namespace

// ---- set-up -----------------------------------------------------------------------------------------

PhysicsScene::PhysicsScene() {
    m_simTime = Time::timeAsDouble();
    // Room for a busy step's contacts, so the kept buffers don't grow during play.
    m_events.reserve(64);
    m_points.reserve(256);
    m_contactScratch.reserve(16);
}

PhysicsScene::~PhysicsScene() {
    // Components still registered (an object moved out of the scene) let go of this world.
    for (Rigidbody* rb : m_rigidbodies) {
        WatchResting(*rb, false);
        rb->m_scene = nullptr;
        rb->m_body = nullptr;
    }
    for (Collider* c : m_colliders) {
        c->m_scene = nullptr;
        c->m_ownBody = nullptr;
    }
    for (WheelCollider* w : m_wheels) {
        w->m_scene = nullptr;
        w->m_wheel = nullptr;
    }
}

PhysicsScene& PhysicsScene::Of(Scene& scene) {
    if (auto* p = scene.extension<PhysicsScene>()) return *p;
    return scene.AddExtension(std::make_unique<PhysicsScene>());
}

void PhysicsScene::Add(Rigidbody& rb) {
    if (rb.m_scene == this) return;
    rb.m_scene = this;
    rb.m_dirty = true;
    m_rigidbodies.push_back(&rb);
    // Only colliders on its object or below it may change hands (the rebuild finds out which); every
    // other body stays as it is, so a body made during play costs only itself.
    for (Collider* c : m_colliders)
        if (IsAtOrBelow(c->gameObject(), rb.gameObject())) c->m_dirty = true;
    m_dirty = true;
}

void PhysicsScene::Remove(Rigidbody& rb) {
    if (rb.m_scene != this) return;
    DropWheels(rb);
    for (Collider* c : m_colliders)
        if (c->m_attached.get() == &rb) {
            c->m_attached.Reset();
            c->m_dirty = true;
        }
    for (WheelCollider* w : m_wheels)
        if (w->m_attached.get() == &rb) w->m_attached.Reset();
    if (rb.m_body) m_world.DestroyBody(*rb.m_body);
    WatchResting(rb, false);
    rb.m_body = nullptr;
    rb.m_scene = nullptr;
    rb.m_appliedMass = rb.m_appliedDrag = rb.m_appliedAngularDrag = -1;
    rb.m_appliedCom = {};
    rb.m_appliedKinematic = rb.m_appliedContinuous = rb.m_appliedInterp = false;
    rb.m_appliedGravity = true;
    EraseOne(m_rigidbodies, &rb);
    m_dirty = true;
}

void PhysicsScene::Add(Collider& c) {
    if (c.m_scene == this) return;
    c.m_scene = this;
    c.m_dirty = true;
    m_colliders.push_back(&c);
    m_dirty = true;
}

void PhysicsScene::Remove(Collider& c) {
    if (c.m_scene != this) return;
    if (Rigidbody* rb = c.m_attached.get()) rb->m_dirty = true;
    c.m_attached.Reset();
    DestroyOwnBody(c);
    c.m_scene = nullptr;
    EraseOne(m_colliders, &c);
    m_dirty = true;
}

void PhysicsScene::Add(WheelCollider& w) {
    if (w.m_scene == this) return;
    w.m_scene = this;
    m_wheels.push_back(&w);
    m_dirty = true;
}

void PhysicsScene::Remove(WheelCollider& w) {
    if (w.m_scene != this) return;
    if (Rigidbody* rb = w.m_attached.get()) {
        if (w.m_wheel && rb->m_body && rb->m_body->hasWheels()) rb->m_body->wheels().Remove(*w.m_wheel);
        rb->m_dirty = true;
    }
    w.m_wheel = nullptr;
    w.m_attached.Reset();
    w.m_scene = nullptr;
    EraseOne(m_wheels, &w);
    m_dirty = true;
}

void PhysicsScene::DropWheels(Rigidbody& rb) {
    for (WheelCollider* w : m_wheels)
        if (w->m_attached.get() == &rb && w->m_wheel) {
            if (rb.m_body && rb.m_body->hasWheels()) rb.m_body->wheels().Remove(*w->m_wheel);
            w->m_wheel = nullptr;
        }
}

void PhysicsScene::DestroyOwnBody(Collider& c) {
    if (c.m_ownBody) {
        EraseOne(m_kinematicOwn, &c);
        m_world.DestroyBody(*c.m_ownBody);
    }
    c.m_ownBody = nullptr;
    WatchFixed(c, false);
}

void PhysicsScene::WatchFixed(Collider& c, bool on) {
    if (c.m_watching == on) return;
    c.m_watching = on;
    c.transform().Watch(on ? 1 : -1);
}

void PhysicsScene::WatchResting(Rigidbody& rb, bool on) {
    if (rb.m_watching == on) return;
    rb.m_watching = on;
    rb.transform().Watch(on ? 1 : -1);
}

/// ColliderPose of a collider whose own body is kinematic, the parent chain's part taken from the last
/// step when the chain is as it was then (a spinning pick-up turns itself, not the level it hangs in).
/// The same expressions as Transform's on the same values: the same pose to the bit. `parentStamp` is
/// ChainStamp of the parent (0 without one).
void PhysicsScene::KinematicColliderPose(Collider& c, uint64_t parentStamp, Vector3& position,
                                         Quaternion& rotation) {
    Collider::ParentPose& k = c.m_parentPose;
    const Transform& t = c.transform();
    const Transform* parent = t.parent();
    if (!parent) {
        ColliderPose(c, position, rotation);
        return;
    }
    const uint64_t tree = GameObject::treeVersion();
    if (!k.valid || k.tree != tree || k.parent != parent || k.stamp != parentStamp) {
        k.valid = true;
        k.hasPoint = false;
        k.tree = tree;
        k.parent = parent;
        k.stamp = parentStamp;
        k.rotation = parent->rotation();
    }
    // Transform::TransformPoint(center), one level at a time.
    const Vector3 local = t.localRotation() * Vector3::Scale(t.localScale(), c.center) + t.localPosition();
    if (!k.hasPoint || std::memcmp(&local, &k.local, sizeof local) != 0) {
        k.local = local;
        k.point = parent->TransformPoint(local);
        k.hasPoint = true;
    }
    position = k.point;
    rotation = (k.rotation * t.localRotation()).normalized(); // Transform::rotation()
}

// ---- building bodies ----------------------------------------------------------------------------------

void PhysicsScene::BuildOwnBody(Collider& c) {
    DestroyOwnBody(c);
    physics::BodyDesc d;
    // A trigger following a Rigidbody, or a static collider that has been moved, is kinematic.
    bool kinematic = c.m_movable || (c.m_attached && c.isTrigger);
    if (!c.CanBeDynamic()) kinematic = false;
    d.type = kinematic ? physics::BodyType::Kinematic : physics::BodyType::Static;
    d.shape = c.MakeShape();
    d.isTrigger = c.isTrigger;
    d.scenery = kinematic && !c.m_attached; // moved by hand, not carried by a Rigidbody
    d.user = nullptr;
    d.friction = c.friction;
    d.restitution = c.bounciness;
    ColliderPose(c, d.position, d.rotation);
    physics::Body& b = m_world.CreateBody(d);
    b.SetColliderUser(-1, &c);
    if (kinematic) b.SetUser(c.m_attached.get());
    c.m_ownBody = &b;
    if (kinematic) m_kinematicOwn.push_back(&c);
    c.m_stamp = ChainStamp(c.transform());
    c.m_parentPose.valid = false;
    WatchFixed(c, !kinematic);
}

void PhysicsScene::BuildRigidbody(Rigidbody& rb) {
    rb.m_dirty = false;
    DropWheels(rb);
    const Transform& rt = rb.transform();
    const Vector3 rootPos = rt.position();
    const Quaternion rootRot = rt.rotation();
    const Quaternion invRot = Quaternion::Inverse(rootRot);

    std::vector<Collider*> parts;
    for (Collider* c : m_colliders)
        if (c->m_attached.get() == &rb && !c->isTrigger && c->CanBeDynamic()) parts.push_back(c);

    std::shared_ptr<physics::Shape> shape;
    std::vector<Collider*> users;
    bool single = parts.size() == 1 && &parts[0]->gameObject() == &rb.gameObject() &&
                  parts[0]->center == Vector3{} && parts[0]->transform().localScale() == Vector3::one();
    if (single) {
        shape = parts[0]->MakeShape();
    } else if (parts.empty()) {
        shape = physics::Shape::Sphere(0.01f); // a body needs a shape: a speck
    } else {
        std::vector<physics::ChildShape> children;
        for (Collider* c : parts) {
            Vector3 p;
            Quaternion q;
            ColliderPose(*c, p, q);
            children.push_back({c->MakeShape(), invRot * (p - rootPos), (invRot * q).normalized()});
            users.push_back(c);
        }
        shape = physics::Shape::Compound(std::move(children));
    }

    if (!rb.m_body) {
        physics::BodyDesc d;
        d.type = rb.isKinematic ? physics::BodyType::Kinematic : physics::BodyType::Dynamic;
        d.shape = shape;
        d.mass = rb.mass > 0 ? rb.mass : 1e-3f;
        d.position = rootPos;
        d.rotation = rootRot;
        d.user = &rb;
        if (!parts.empty()) {
            d.friction = parts[0]->friction;
            d.restitution = parts[0]->bounciness;
        }
        rb.m_body = &m_world.CreateBody(d);
        rb.m_appliedKinematic = rb.isKinematic;
        rb.m_appliedMass = d.mass;
        rb.m_stamp = ChainStamp(rt);
    } else {
        rb.m_body->SetShape(shape);
    }
    physics::Body& body = *rb.m_body;
    if (single)
        body.SetColliderUser(-1, parts[0]);
    else
        for (size_t i = 0; i < users.size(); ++i)
            body.SetColliderUser(static_cast<int>(i), users[i]);
    rb.ApplySettings();

    // Wheels.
    for (WheelCollider* w : m_wheels) {
        if (w->m_attached.get() != &rb) continue;
        if (body.type() != physics::BodyType::Dynamic) continue; // wheels drive dynamic bodies only
        physics::WheelSettings s;
        s.center = invRot * (w->transform().TransformPoint(w->center) - rootPos);
        physics::Wheel& wheel = body.wheels().Add(s);
        w->CopyInto(wheel);
        w->m_wheel = &wheel;
    }
}

Rigidbody* PhysicsScene::OwningRigidbody(const GameObject& go) const {
    for (const GameObject* p = &go; p; p = p->parent()) {
        // Most objects up the chain hold no Rigidbody of this scene: the registered ones say so
        // without a cast of each component.
        bool holdsOne = false;
        for (const Rigidbody* rb : m_rigidbodies)
            if (&rb->gameObject() == p) {
                holdsOne = true;
                break;
            }
        if (!holdsOne) continue;
        for (auto& comp : p->components()) // the first in component order, as ever
            if (auto* rb = dynamic_cast<Rigidbody*>(comp.get()); rb && rb->m_scene == this) return rb;
    }
    return nullptr;
}

void PhysicsScene::Rebuild() {
    // Everything that makes a body, collider or wheel need building sets m_dirty (Add/Remove here,
    // Collider::MarkChanged), so a clear flag means there is nothing to look at.
    if (!m_dirty) return;
    m_dirty = false;
    // Who belongs to which Rigidbody.
    for (Collider* c : m_colliders) {
        Rigidbody* att = OwningRigidbody(c->gameObject());
        if (att != c->m_attached.get() || c->m_dirty) {
            if (Rigidbody* old = c->m_attached.get()) old->m_dirty = true;
            if (att) att->m_dirty = true;
            c->m_attached = Ref<Rigidbody>(att);
            bool own = !att || c->isTrigger || !c->CanBeDynamic();
            if (att && !c->CanBeDynamic())
                Log::Warning("MeshCollider on " + c->name() + " is under a Rigidbody: kept static");
            c->m_dirty = false;
            try {
                if (own)
                    BuildOwnBody(*c);
                else
                    DestroyOwnBody(*c);
            } catch (const std::exception& e) {
                Log::Error("Collider on " + c->name() + ": " + e.what());
            }
        }
    }
    for (WheelCollider* w : m_wheels) {
        Rigidbody* att = OwningRigidbody(w->gameObject());
        if (att != w->m_attached.get() || (att && !w->m_wheel)) {
            if (Rigidbody* old = w->m_attached.get()) {
                if (w->m_wheel && old->m_body && old->m_body->hasWheels())
                    old->m_body->wheels().Remove(*w->m_wheel);
                old->m_dirty = true;
            }
            w->m_wheel = nullptr;
            w->m_attached = Ref<Rigidbody>(att);
            if (att) att->m_dirty = true;
        }
    }
    for (Rigidbody* rb : m_rigidbodies)
        if (rb->m_dirty || !rb->m_body) {
            try {
                BuildRigidbody(*rb);
            } catch (const std::exception& e) {
                Log::Error("Rigidbody on " + rb->name() + ": " + e.what());
                rb->m_dirty = false;
            }
            // A body that could not be made is tried again at the next rebuild.
            if (!rb->m_body) m_dirty = true;
        }
}

// ---- the step ---------------------------------------------------------------------------------------

void PhysicsScene::SyncIn() {
    Rebuild();
    // While no watched transform has moved or changed parent since the last step, a body watched
    // since then (one resting asleep) has its transform chain as it was: its stamp is the same.
    const bool watchedMoved = Transform::watchedMoves() != m_watchedMoves;
    for (Rigidbody* rb : m_rigidbodies) {
        physics::Body* b = rb->m_body;
        if (!b) continue;
        rb->ApplySettings();
        if (rb->m_watching && !watchedMoved) continue;
        const Transform& t = rb->transform();
        uint64_t stamp = ChainStamp(t);
        if (stamp != rb->m_stamp) {
            rb->m_stamp = stamp;
            if (b->isKinematic())
                b->MoveKinematic(t.position(), t.rotation());
            else
                b->SetPose(t.position(), t.rotation());
        }
    }
    // A fixed body can only have moved if a watched transform did (most steps none does): then only
    // the kinematic ones need a look.
    const bool fixedMayHaveMoved = Transform::watchedMoves() != m_watchedMoves;
    for (Collider* c : fixedMayHaveMoved ? m_colliders : m_kinematicOwn) {
        physics::Body* b = c->m_ownBody;
        if (!b) continue;
        const Transform& t = c->transform();
        const uint64_t parentStamp = t.parent() ? ChainStamp(*t.parent()) : 0;
        const uint64_t stamp = t.version() + 1 + parentStamp; // ChainStamp(t)
        if (stamp == c->m_stamp) continue;
        if (b->type() == physics::BodyType::Static) {
            if (!c->CanBeDynamic()) { // a track mesh moved by hand: teleport it
                Vector3 p;
                Quaternion q;
                ColliderPose(*c, p, q);
                b->SetPose(p, q);
                c->m_stamp = stamp;
                continue;
            }
            c->m_movable = true;
            BuildOwnBody(*c); // now kinematic; placed where the transform is
            continue;
        }
        Vector3 p;
        Quaternion q;
        KinematicColliderPose(*c, parentStamp, p, q);
        b->MoveKinematic(p, q);
        c->m_stamp = stamp;
    }
    m_watchedMoves = Transform::watchedMoves(); // after any body the loop turned kinematic
    for (WheelCollider* w : m_wheels)
        if (w->m_wheel) w->CopyInto(*w->m_wheel);
}

void PhysicsScene::SyncOut() {
    for (Rigidbody* rb : m_rigidbodies) {
        physics::Body* b = rb->m_body;
        if (!b) continue;
        if (b->type() != physics::BodyType::Dynamic) {
            WatchResting(*rb, false); // a kinematic body is moved by its transform: no shortcut
            continue;
        }
        // A body resting asleep is watched (the next step need not walk its chain); one in motion is
        // not, so writing its pose each step leaves the fixed bodies' shortcut alone.
        const bool resting = b->IsSleeping();
        if (resting != rb->m_watching) WatchResting(*rb, resting);
        if (resting) continue;
        Transform& t = rb->transform();
        t.SetPoseFromPhysics(b->position(), b->rotation());
        rb->m_stamp = ChainStamp(t);
    }
}

namespace {
/// The objects that hear about a collider's contacts: its own, and its Rigidbody's when that differs.
void Targets(Collider& c, Rigidbody* rb, GameObject* out[2]) {
    out[0] = &c.gameObject();
    out[1] = rb && &rb->gameObject() != out[0] ? &rb->gameObject() : nullptr;
}
} // namespace

void PhysicsScene::Dispatch() {
    const auto& raw = m_world.events();
    if (raw.empty()) return;
    // Copy first: a handler may disable or destroy colliders, which changes the world's lists. The
    // copies live in kept buffers (cleared, capacity kept); a handler that steps physics again from
    // inside a callback gets fresh ones so the outer loop's are left alone.
    if (m_dispatching) {
        std::vector<DispatchEvent> events;
        std::vector<ContactPoint> points;
        CopyEvents(raw, events, points);
        Deliver(events, points);
        return;
    }
    m_dispatching = true;
    struct Done { // also on a throw; the handles are dropped, the capacity kept
        PhysicsScene& s;
        ~Done() {
            s.m_events.clear();
            s.m_dispatching = false;
        }
    } done{*this};
    CopyEvents(raw, m_events, m_points);
    Deliver(m_events, m_points);
}

void PhysicsScene::CopyEvents(const std::vector<physics::ContactEvent>& raw,
                              std::vector<DispatchEvent>& events, std::vector<ContactPoint>& points) {
    events.clear();
    points.clear();
    for (const physics::ContactEvent& e : raw) {
        auto* ca = static_cast<Collider*>(e.a.collider);
        auto* cb = static_cast<Collider*>(e.b.collider);
        if (!ca || !cb) continue;
        DispatchEvent ev{e.type == physics::ContactEvent::Type::Enter,
                         e.trigger,
                         ca,
                         cb,
                         ca->m_attached,
                         cb->m_attached,
                         points.size(),
                         0,
                         e.impulse,
                         e.relativeVelocity};
        for (int i = 0; i < e.pointCount; ++i)
            points.push_back({e.points[i].point, e.points[i].normal, e.points[i].separation});
        ev.pointCount = points.size() - ev.firstPoint;
        events.push_back(std::move(ev));
    }
}

void PhysicsScene::Deliver(std::vector<DispatchEvent>& events, const std::vector<ContactPoint>& points) {
    Runtime* rt = Runtime::Current();
    if (!rt) return;
    for (DispatchEvent& e : events) {
        for (int side = 0; side < 2; ++side) {
            Collider* self = side == 0 ? e.a.get() : e.b.get();
            Collider* other = side == 0 ? e.b.get() : e.a.get();
            if (!self || !other) break;
            Rigidbody* selfRb = side == 0 ? e.ra.get() : e.rb.get();
            Rigidbody* otherRb = side == 0 ? e.rb.get() : e.ra.get();
            GameObject* targets[2];
            Targets(*self, selfRb, targets);
            for (GameObject* target : targets) {
                // A handler may have destroyed either side: the pair's further callbacks stop.
                if (!target || !e.a || !e.b) continue;
                other = side == 0 ? e.b.get() : e.a.get();
                if (e.trigger) {
                    rt->DispatchTrigger(*target, *other, e.enter);
                } else {
                    Collision col(other, otherRb);
                    col.impulse = e.impulse;
                    col.relativeVelocity = side == 0 ? e.relativeVelocity : -e.relativeVelocity;
                    // The points go in a kept buffer, lent to the collision and taken back after.
                    col.contacts.swap(m_contactScratch);
                    col.contacts.assign(points.begin() + static_cast<std::ptrdiff_t>(e.firstPoint),
                                        points.begin() +
                                            static_cast<std::ptrdiff_t>(e.firstPoint + e.pointCount));
                    if (side == 1)
                        for (auto& p : col.contacts)
                            p.normal = -p.normal;
                    struct GiveBack { // also when a handler throws
                        std::vector<ContactPoint>& from;
                        std::vector<ContactPoint>& to;
                        ~GiveBack() { to.swap(from); }
                    } giveBack{col.contacts, m_contactScratch};
                    rt->DispatchCollision(*target, col, e.enter);
                }
            }
        }
    }
}

void PhysicsScene::Step(float dt) {
    SyncIn();
    m_world.Step(dt);
    m_simTime += dt;
    SyncOut();
    Dispatch();
}

void PhysicsScene::Interpolate() {
    const float dt = Time::fixedDeltaTime();
    double ahead = Time::timeAsDouble() - m_simTime;
    if (ahead > dt) { // steps were dropped (a hitch or the start): catch up the reference
        m_simTime = Time::timeAsDouble() - dt;
        ahead = dt;
    }
    float alpha = ahead > 0 ? static_cast<float>(ahead / dt) : 0.0f;
    for (Rigidbody* rb : m_rigidbodies) {
        physics::Body* b = rb->m_body;
        if (!b || !b->interpolate() || b->type() != physics::BodyType::Dynamic || b->IsSleeping()) continue;
        Vector3 p;
        Quaternion q;
        b->InterpolatedPose(alpha, p, q);
        Transform& t = rb->transform();
        if (ChainStamp(t) != rb->m_stamp) continue; // moved by hand since the step: the next step takes it
        t.SetPoseFromPhysics(p, q);
        rb->m_stamp = ChainStamp(t);
    }
}

bool PhysicsScene::Raycast(const Vector3& origin, const Vector3& direction, float maxDistance,
                           RaycastHit& hit, bool hitTriggers) const {
    hit = RaycastHit{};
    physics::RayHit h;
    physics::RayQuery q;
    q.hitTriggers = hitTriggers;
    if (!m_world.Raycast(origin, direction, maxDistance, h, q)) return false;
    hit.point = h.point;
    hit.normal = h.normal;
    hit.distance = h.distance;
    hit.collider = static_cast<Collider*>(h.collider.collider);
    hit.rigidbody = static_cast<Rigidbody*>(h.collider.bodyUser);
    return true;
}

bool Physics::Raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit, float maxDistance,
                      bool hitTriggers) {
    hit = RaycastHit{};
    Runtime* rt = Runtime::Current();
    if (!rt || !rt->activeScene()) return false;
    auto* ps = rt->activeScene()->extension<PhysicsScene>();
    if (!ps) return false;
    ps->Rebuild(); // returns at once unless something changed
    return ps->Raycast(origin, direction, maxDistance, hit, hitTriggers);
}

// ---- the subsystem ----------------------------------------------------------------------------------

namespace {

class PhysicsSubsystem : public Subsystem {
  public:
    explicit PhysicsSubsystem(Runtime& rt) : m_rt(rt) {}
    const char* name() const override { return "Physics"; }
    void FixedStep(float dt) override {
        m_rt.ForEachLoadedScene([&](Scene& s) {
            if (auto* p = s.extension<PhysicsScene>()) Guarded("Physics", "Step", [&] { p->Step(dt); });
        });
    }
    void AfterLateUpdate() override {
        m_rt.ForEachLoadedScene([&](Scene& s) {
            if (auto* p = s.extension<PhysicsScene>()) p->Interpolate();
        });
    }

  private:
    Runtime& m_rt;
};

[[maybe_unused]] const bool kRegistered = RegisterSubsystem(
    SubsystemOrder::Physics, [](Runtime& rt) { return std::make_unique<PhysicsSubsystem>(rt); });

} // namespace

} // namespace eng
