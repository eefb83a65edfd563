#include "platform/physics/WheelSet.h"

#include <cmath>
#include <stdexcept>
#include <string>

#include "platform/physics/Body.h"
#include "platform/physics/BulletMath.h"
#include "platform/physics/RayTest.h"

namespace eng::physics {

namespace {

constexpr int kPasses = 4;           // sequential impulse passes over all wheels
constexpr int kBisections = 12;      // implicit friction-limit search
constexpr float kStickySpeed = 0.5f; // m/s: below this (and no motor torque) the tyres hold

/// Closest ground along a wheel ray, skipping the own body and triggers.
struct WheelRay : btCollisionWorld::ClosestRayResultCallback {
    const btCollisionObject* self;
    int child = -1;
    WheelRay(const btVector3& from, const btVector3& to, const btCollisionObject* s)
        : ClosestRayResultCallback(from, to), self(s) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        auto* obj = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (obj == self || obj->hasContactResponse() == false) return false;
        return ClosestRayResultCallback::needsCollision(proxy);
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorld) override {
        child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        return ClosestRayResultCallback::addSingleResult(r, normalInWorld);
    }
};

float ForwardSlip(float omegaR, float vx, bool torque) {
    float d = torque ? std::max(std::fabs(vx), std::fabs(omegaR)) + 0.1f
                     : std::max({4.0f, std::fabs(vx), std::fabs(omegaR)});
    return (omegaR - vx) / d;
}

float SideSlip(float vy, float vx) {
    return std::atan(vy / (std::fabs(vx) + 1.0f));
}

/// The tyre impulse limit j in [0, jMax] that is consistent with its own slip: mu(slip(j)) * load = j,
/// where slip(j) is the slip left after impulse j (falling from slip(0) to about 0 at jMax). Of several
/// such j the largest is taken (the tyre grabs): a wheel whose torque is below the peak grip gets back to
/// the peak in one step instead of staying on the sliding part of the curve.
template <class SlipOf>
float ImplicitLimit(float jMax, float load, const FrictionCurve& curve, SlipOf slipOf) {
    if (jMax <= 0 || load <= 0) return 0;
    auto g = [&](float j) { return curve.Evaluate(slipOf(j)) * load - j; };
    if (g(jMax) >= 0) return jMax;
    // Where the slip passes the curve's extremum: beyond it (toward jMax) g falls monotonically.
    float lo = 0, hi = jMax;
    const float es = curve.extremumSlip;
    if (std::fabs(slipOf(0)) > es) {
        float a = 0, b = jMax;
        for (int i = 0; i < kBisections; ++i) {
            float mid = 0.5f * (a + b);
            if (std::fabs(slipOf(mid)) > es)
                a = mid;
            else
                b = mid;
        }
        if (g(b) >= 0)
            lo = b;
        else
            hi = b;
    }
    for (int i = 0; i < kBisections; ++i) {
        float mid = 0.5f * (lo + hi);
        if (g(mid) >= 0)
            lo = mid;
        else
            hi = mid;
    }
    return lo;
}

} // namespace

float FrictionCurve::Evaluate(float slip) const {
    float s = std::fabs(slip);
    float es = std::max(extremumSlip, 1e-4f);
    float as = std::max(asymptoteSlip, es + 1e-4f);
    float v;
    if (s <= es) {
        float t = s / es;
        v = extremumValue * t * (2.0f - t);
    } else if (s < as) {
        float u = (s - es) / (as - es);
        v = extremumValue + (asymptoteValue - extremumValue) * u * u * (3.0f - 2.0f * u);
    } else {
        v = asymptoteValue;
    }
    return std::max(v, 0.0f) * std::max(stiffness, 0.0f);
}

float FrictionCurve::peak() const {
    return std::max({extremumValue, asymptoteValue, 0.0f}) * std::max(stiffness, 0.0f);
}

float Wheel::rpm() const {
    return m_omega * 60.0f / (2.0f * kPi);
}

bool Wheel::GetGroundHit(WheelHit& hit) const {
    hit = m_hit;
    return m_hit.valid;
}

void Wheel::GetLocalPose(Vector3& position, Quaternion& rotation) const {
    const WheelSettings& s = settings;
    position = s.center - Vector3::up() * (std::max(s.suspensionDistance, 0.0f) - m_x);
    rotation = m_steerTurn.About(steerAngle, Vector3::up()) * m_spinTurn.About(m_spinAngle, Vector3::right());
}

void Wheel::GetWorldPose(Vector3& position, Quaternion& rotation) const {
    Vector3 lp;
    Quaternion lr;
    GetLocalPose(lp, lr);
    if (!m_body) {
        position = lp;
        rotation = lr;
        return;
    }
    btTransform t = m_body->objectTransform();
    position = FromBt(t * ToBt(lp));
    rotation = (FromBt(t.getRotation()) * lr).normalized();
}

WheelSet::WheelSet(Body& body) : m_body(body) {
    // A car is always about to be driven; keep its body awake so the wheels keep stepping.
    body.SetSleepingAllowed(false);
}

WheelSet::~WheelSet() = default;

Wheel& WheelSet::Add(const WheelSettings& settings) {
    auto w = std::make_unique<Wheel>();
    w->settings = settings;
    w->m_body = &m_body;
    w->m_x = w->m_xPrev =
        std::clamp(settings.targetPosition, 0.0f, 1.0f) * std::max(settings.suspensionDistance, 0.0f);
    m_wheels.push_back(std::move(w));
    return *m_wheels.back();
}

void WheelSet::Remove(Wheel& wheel) {
    for (size_t i = 0; i < m_wheels.size(); ++i)
        if (m_wheels[i].get() == &wheel) {
            m_wheels.erase(m_wheels.begin() + static_cast<long>(i));
            return;
        }
}

Wheel& WheelSet::at(size_t i) {
    if (i >= m_wheels.size())
        throw std::out_of_range("wheel " + std::to_string(i) + " of " + std::to_string(m_wheels.size()));
    return *m_wheels[i];
}

void WheelSet::ForgetGround(const Body& ground) {
    for (auto& w : m_wheels)
        if (w->m_hit.collider.body == &ground) w->m_hit = WheelHit{};
}

void WheelSet::ComputeSprungMasses(float bodyMass) {
    // Shares m_i closest to equal that sum to the body mass and balance about the centre of mass in the
    // ground plane: m = M/n + Aᵀλ with A = [1; x; z], (A Aᵀ) λ = b − A·(M/n).
    const size_t n = m_wheels.size();
    if (n == 0) return;
    Vector3 com = m_body.centerOfMass();
    float base = bodyMass / static_cast<float>(n);
    double s[3][3] = {}, r[3] = {bodyMass, 0, 0};
    for (auto& w : m_wheels) {
        double a[3] = {1.0, w->settings.center.x - com.x, w->settings.center.z - com.z};
        for (int i = 0; i < 3; ++i) {
            r[i] -= a[i] * base;
            for (int j = 0; j < 3; ++j)
                s[i][j] += a[i] * a[j];
        }
    }
    // Solve the 3×3 by Cramer's rule; a singular system (wheels in a line) keeps equal shares.
    auto det3 = [](double m[3][3]) {
        return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
               m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
               m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    };
    double d = det3(s);
    double lambda[3] = {0, 0, 0};
    if (std::fabs(d) > 1e-9) {
        for (int k = 0; k < 3; ++k) {
            double m[3][3];
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j)
                    m[i][j] = j == k ? r[i] : s[i][j];
            lambda[k] = det3(m) / d;
        }
    }
    double total = 0;
    for (auto& w : m_wheels) {
        double share = base + lambda[0] + lambda[1] * (w->settings.center.x - com.x) +
                       lambda[2] * (w->settings.center.z - com.z);
        w->m_sprungMass = static_cast<float>(std::max(share, 0.0));
        total += w->m_sprungMass;
    }
    if (total > 0)
        for (auto& w : m_wheels)
            w->m_sprungMass *= static_cast<float>(bodyMass / total);
}

void WheelSet::Step(btCollisionWorld* world, float dt) {
    btRigidBody* rb = m_body.bt();
    if (m_wheels.empty() || m_body.type() != BodyType::Dynamic || dt <= 0) return;
    const btTransform obj = m_body.objectTransform();
    const btMatrix3x3& basis = obj.getBasis();
    const btVector3 up = basis.getColumn(1);
    const btVector3 com = rb->getCenterOfMassPosition();
    const btVector3 gravity = m_body.useGravity() ? ToBt(m_body.world().gravity()) : btVector3(0, 0, 0);
    const float g = gravity.length();
    ComputeSprungMasses(m_body.mass());

    // Every wheel's ray is known before any wheel pushes the body: the objects near them are gathered
    // from the broadphase once for the step.
    btVector3 lo(BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT), hi = -lo;
    for (auto& wp : m_wheels) {
        Wheel& w = *wp;
        const WheelSettings& s = w.settings;
        w.m_rayTop = obj * ToBt(s.center);
        w.m_rayEnd = w.m_rayTop - up * (std::max(s.suspensionDistance, 0.0f) + std::max(s.radius, 1e-3f));
        lo.setMin(w.m_rayTop);
        lo.setMin(w.m_rayEnd);
        hi.setMax(w.m_rayTop);
        hi.setMax(w.m_rayEnd);
    }
    m_nearby.Gather(*world, lo, hi);

    bool anyGrounded = false;
    for (auto& wp : m_wheels) {
        Wheel& w = *wp;
        const WheelSettings& s = w.settings;
        const float r = std::max(s.radius, 1e-3f);
        const float L = std::max(s.suspensionDistance, 0.0f);
        const float inertia = std::max(0.5f * std::max(s.mass, 1e-3f) * r * r, 1e-4f);
        w.m_invInertia = 1.0f / inertia;

        // 1. Spin from motor and brake. A brake that would reverse the wheel locks it instead.
        const float brake = std::max(w.brakeTorque, 0.0f);
        w.m_omega += w.motorTorque * dt * w.m_invInertia;
        w.m_locked = false;
        w.m_brakeLeft = 0;
        if (brake > 0 && brake * dt >= std::fabs(w.m_omega) * inertia) {
            w.m_brakeLeft = brake * dt - std::fabs(w.m_omega) * inertia;
            w.m_omega = 0;
            w.m_locked = true;
        } else if (brake > 0) {
            w.m_omega -= std::copysign(brake * dt * w.m_invInertia, w.m_omega);
        }
        w.m_omega /= 1.0f + std::max(s.wheelDampingRate, 0.0f) * dt * w.m_invInertia;

        // 2. Ground under the wheel.
        WheelRay ray(w.m_rayTop, w.m_rayEnd, rb);
        m_nearby.RayTest(w.m_rayTop, w.m_rayEnd, ray);
        w.m_xPrev = w.m_x;
        w.m_ground = nullptr;
        float penetration = 0;
        if (ray.hasHit()) {
            const float d = ray.m_closestHitFraction * (L + r);
            w.m_x = std::clamp(L - (d - r), 0.0f, L);
            penetration = std::max(r - d, 0.0f);
            w.m_normal = ray.m_hitNormalWorld.normalized();
            w.m_hit.valid = true;
            w.m_hit.point = FromBt(ray.m_hitPointWorld);
            w.m_hit.normal = FromBt(w.m_normal);
            w.m_hit.collider = PhysicsWorld::RefOf(ray.m_collisionObject, ray.child);
            const btRigidBody* gb = btRigidBody::upcast(ray.m_collisionObject);
            if (gb && !gb->isStaticObject()) {
                w.m_ground = const_cast<btRigidBody*>(gb);
                w.m_groundRel = ray.m_hitPointWorld - gb->getCenterOfMassPosition();
            }
            anyGrounded = true;
        } else {
            w.m_x = 0;
            w.m_hit = WheelHit{};
        }
        if (!w.m_hit.valid) continue;

        // 3. Suspension, acting at the force application point (fixed in the body).
        const float t = std::clamp(s.targetPosition, 0.0f, 1.0f);
        const btVector3 app =
            obj * ToBt(s.center - Vector3::up() * (L * (1.0f - t) + r - s.forceAppPointDistance));
        w.m_rel = app - com;
        const float kn = rb->computeImpulseDenominator(app, w.m_normal);
        // The damper reads how fast the body really closes on the ground along the ray, from velocities:
        // a compression difference between steps also jumps when the ray moves onto another surface (a
        // step, a box edge, a new contact), and a damper fed that made-up speed pumps energy into the car.
        // Near a wall-like hit the ray says nothing about closing speed: no damping there. The damper
        // never takes out more than the closing speed along the normal (it cannot push the car away).
        btVector3 vHit = rb->getVelocityInLocalPoint(ray.m_hitPointWorld - com);
        if (w.m_ground) vHit -= w.m_ground->getVelocityInLocalPoint(w.m_groundRel);
        const float vn = vHit.dot(w.m_normal); // m/s, < 0 closing
        const float facing = w.m_normal.dot(up);
        const float xdot = facing > 0.1f ? -vn / facing : 0.0f;
        const float cEff = kn > 0 ? std::min(std::max(s.damper, 0.0f), 1.0f / (kn * dt)) : 0.0f;
        const float dampMax = kn > 0 ? std::fabs(vn) / (kn * dt) : 0.0f;
        const float damping = std::clamp(cEff * xdot, -dampMax, dampMax);
        const float springForce = std::max(0.0f, w.m_sprungMass * g + s.spring * (w.m_x - t * L));
        float load = std::max(0.0f, springForce + damping);
        float jn = load * dt;
        // Bump stop: at full compression take out the approach speed (and part of any overlap).
        if ((w.m_x >= L || penetration > 0) && kn > 0) {
            const float vn = (rb->getVelocityInLocalPoint(w.m_rel) + gravity * dt).dot(w.m_normal) + jn * kn;
            const float stop = std::max(0.0f, -vn) / kn + 0.2f * penetration / (dt * kn);
            jn += stop;
        }
        w.m_load = load;
        w.m_hit.force = jn / dt;
        rb->applyImpulse(w.m_normal * jn, w.m_rel);
        if (w.m_ground) {
            w.m_ground->activate();
            w.m_ground->applyImpulse(-w.m_normal * jn, w.m_groundRel);
        }

        // 4. Tyre axes in the contact plane.
        const btQuaternion steer(btVector3(0, 1, 0), w.steerAngle * kDeg2Rad);
        btVector3 fwd = basis * quatRotate(steer, btVector3(0, 0, 1));
        btVector3 side = basis * quatRotate(steer, btVector3(1, 0, 0));
        fwd -= w.m_normal * fwd.dot(w.m_normal);
        if (fwd.length2() < 1e-8f) fwd = w.m_normal.cross(side); // ray on a wall face
        fwd.normalize();
        side -= w.m_normal * side.dot(w.m_normal) + fwd * side.dot(fwd);
        if (side.length2() < 1e-8f) side = fwd.cross(w.m_normal);
        side.normalize();
        w.m_fwd = fwd;
        w.m_side = side;
        w.m_kx = rb->computeImpulseDenominator(app, fwd);
        w.m_ky = rb->computeImpulseDenominator(app, side);
        if (w.m_ground) {
            w.m_kx += w.m_ground->computeImpulseDenominator(ray.m_hitPointWorld, fwd);
            w.m_ky += w.m_ground->computeImpulseDenominator(ray.m_hitPointWorld, side);
        }
        w.m_peakX = s.forwardFriction.peak();
        w.m_peakY = s.sidewaysFriction.peak();
        w.m_jx = w.m_jy = 0;
    }

    // 5. This step's gravity (Bullet adds it after us), so the tyres hold against it; taken off below.
    const btVector3 gStep = gravity * dt;
    if (anyGrounded) rb->setLinearVelocity(rb->getLinearVelocity() + gStep);

    // 6-7. Tyre impulses: sequential passes, limits from the first.
    auto contactVelocity = [&](const Wheel& w) {
        btVector3 v = rb->getVelocityInLocalPoint(w.m_rel);
        if (w.m_ground) v -= w.m_ground->getVelocityInLocalPoint(w.m_groundRel);
        return v;
    };
    for (int pass = 0; pass < kPasses; ++pass) {
        for (auto& wp : m_wheels) {
            Wheel& w = *wp;
            if (!w.m_hit.valid || w.m_load <= 0) continue;
            const float r = std::max(w.settings.radius, 1e-3f);
            const btVector3 vc = contactVelocity(w);
            const float vx = vc.dot(w.m_fwd), vy = vc.dot(w.m_side);
            const float wheelK = w.m_locked ? 0.0f : r * r * w.m_invInertia;
            const float denomX = std::max(w.m_kx + wheelK, 1e-9f);
            const float jxFull = w.m_jx + (w.m_omega * r - vx) / denomX;
            const float jyFull = w.m_jy - vy / std::max(w.m_ky, 1e-9f);
            const bool torque = w.motorTorque != 0 || w.brakeTorque > 0;
            if (pass == 0) {
                const float loadImpulse = w.m_load * dt;
                const float planeSpeed = std::sqrt(vx * vx + vy * vy);
                w.m_sticky = w.motorTorque == 0 && planeSpeed < kStickySpeed;
                if (w.m_sticky) {
                    w.m_limX = w.m_peakX * loadImpulse;
                    w.m_limY = w.m_peakY * loadImpulse;
                } else {
                    const float sx = jxFull >= 0 ? 1.0f : -1.0f;
                    const float omega = w.m_omega;
                    w.m_limX = ImplicitLimit(
                        std::fabs(jxFull), loadImpulse, w.settings.forwardFriction, [&](float j) {
                            const float J = sx * j;
                            const float vxA = vx + J * w.m_kx;
                            const float omA = omega - J * r * (w.m_locked ? 0.0f : w.m_invInertia);
                            return ForwardSlip(omA * r, vxA, torque);
                        });
                    const float sy = jyFull >= 0 ? 1.0f : -1.0f;
                    w.m_limY = ImplicitLimit(std::fabs(jyFull), loadImpulse, w.settings.sidewaysFriction,
                                             [&](float j) { return SideSlip(vy + sy * j * w.m_ky, vx); });
                }
            }
            float jx = std::clamp(jxFull, -w.m_limX, w.m_limX);
            float jy = std::clamp(jyFull, -w.m_limY, w.m_limY);
            // Friction ellipse against the peaks: drive or brake grip costs side grip.
            const float loadImpulse = w.m_load * dt;
            const float ex = w.m_peakX > 0 ? jx / (w.m_peakX * loadImpulse) : 0.0f;
            const float ey = w.m_peakY > 0 ? jy / (w.m_peakY * loadImpulse) : 0.0f;
            const float e = ex * ex + ey * ey;
            if (e > 1.0f) {
                const float k = 1.0f / std::sqrt(e);
                jx *= k;
                jy *= k;
            }
            const float dx = jx - w.m_jx, dy = jy - w.m_jy;
            w.m_jx = jx;
            w.m_jy = jy;
            const btVector3 impulse = w.m_fwd * dx + w.m_side * dy;
            rb->applyImpulse(impulse, w.m_rel);
            if (w.m_ground) w.m_ground->applyImpulse(-impulse, w.m_groundRel);
            if (!w.m_locked) w.m_omega -= dx * r * w.m_invInertia;
        }
    }

    // 8. Outputs from the solved state, then the rev limit.
    for (auto& wp : m_wheels) {
        Wheel& w = *wp;
        const WheelSettings& s = w.settings;
        const float r = std::max(s.radius, 1e-3f);
        if (w.m_locked && w.m_hit.valid) {
            // The ground turns a locked wheel once its torque beats the brake left over.
            const float tyre = -w.m_jx * r;
            if (std::fabs(tyre) > w.m_brakeLeft)
                w.m_omega = (tyre - std::copysign(w.m_brakeLeft, tyre)) * w.m_invInertia;
        }
        // Rev limit: the rim runs at most max(maxSlipSpeed, the speed of the curve's extremum slip) ahead of
        // the road (or, in the air, of the hub), so a wheel that spun up grips again instead of staying on
        // the sliding part of the curve when the motor out-pulls the sliding grip.
        float vx = 0, vy = 0;
        if (w.m_hit.valid) {
            const btVector3 vc = contactVelocity(w);
            vx = vc.dot(w.m_fwd);
            vy = vc.dot(w.m_side);
        } else {
            const btQuaternion steer(btVector3(0, 1, 0), w.steerAngle * kDeg2Rad);
            const btVector3 fwd = basis * quatRotate(steer, btVector3(0, 0, 1));
            vx = rb->getVelocityInLocalPoint(obj * ToBt(s.center) - com).dot(fwd);
        }
        const float es = std::clamp(s.forwardFriction.extremumSlip, 0.0f, 0.9f);
        const float lead = std::max(std::max(s.maxSlipSpeed, 0.0f), std::fabs(vx) * es / (1.0f - es));
        // Only the spinning side is capped: a wheel slower than the road (braked, locked) stays as it is.
        const float rim = w.m_omega * r;
        if (rim > 0)
            w.m_omega = std::min(rim, std::max(vx, 0.0f) + lead) / r;
        else if (rim < 0)
            w.m_omega = std::max(rim, std::min(vx, 0.0f) - lead) / r;
        if (w.m_hit.valid) {
            const bool torque = w.motorTorque != 0 || w.brakeTorque > 0;
            w.m_hit.forwardSlip = -ForwardSlip(w.m_omega * r, vx, torque);
            w.m_hit.sidewaysSlip = SideSlip(vy, vx);
        }
        const float maxOmega = std::max(s.maxRimSpeed, 0.0f) / r;
        w.m_omega = std::clamp(w.m_omega, -maxOmega, maxOmega);
        w.m_spinAngle = mathf::Repeat(w.m_spinAngle + w.m_omega * dt * kRad2Deg, 360.0f);
    }
    if (anyGrounded) rb->setLinearVelocity(rb->getLinearVelocity() - gStep);
}

} // namespace eng::physics
