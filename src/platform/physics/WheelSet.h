#pragma once
// Raycast wheels of one dynamic body, stepped once per physics step by the world just before Bullet's
// step. Running before (not as a Bullet action after it) keeps the body's velocity as read after a step
// the one it moved with: the wheel impulses, gravity and contacts of that step all went into it.
//
// Model, per step: (1) wheel spin from motor and brake torque; (2) a ray from the top of suspension
// travel down suspensionDistance + radius finds the ground (skipping the own body and triggers);
// (3) a spring-damper suspension N = max(0, m_s·g + k·(x − t·L) + c·ẋ) pushes along the ground normal,
// with m_s the wheel's share of the body mass, so the body rests at targetPosition whatever the spring;
// (4) tyre impulses along the wheel's forward and side axes in the contact plane, their limits found
// implicitly from the friction curves at the slip they leave, solved in 4 sequential passes over all
// wheels and held inside the friction ellipse; below 0.5 m/s without motor torque the tyres stick (no
// creep on a braked slope). The step's gravity is added to the body for the tyre solve and taken off
// after it, so the tyres hold against the gravity about to act. (5) Outputs: slips, pose, ground hit.
//
// Stable at 50 Hz from rest to about 150 mph. Wheel rim speed is capped (maxRimSpeed), and kept within
// reach of the road speed (maxSlipSpeed, a rev limit), so a wheel spun up in the air or on a bounce grips
// again on landing even when the motor torque beats the sliding grip.
#include <memory>
#include <vector>

#include <btBulletDynamicsCommon.h>

#include "platform/core/Math.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/RayTest.h"

namespace eng::physics {

class Body;

/// Tyre friction curve: μ rises from (0, 0) to (extremumSlip, extremumValue) with zero slope there, then
/// moves to (asymptoteSlip, asymptoteValue), flat beyond. Values are friction coefficients (multiples of
/// the wheel load), all scaled by `stiffness`.
struct FrictionCurve {
    float extremumSlip = 0.4f;   ///< slip at the peak, > 0
    float extremumValue = 1.0f;  ///< μ at the peak
    float asymptoteSlip = 0.8f;  ///< slip where the curve goes flat, > extremumSlip
    float asymptoteValue = 0.5f; ///< μ when sliding
    float stiffness = 1.0f;      ///< multiplier of both values, >= 0

    /// μ at |slip|.
    float Evaluate(float slip) const;
    /// Largest μ of the curve.
    float peak() const;
};

struct WheelSettings {
    Vector3 center;                  ///< m, top of suspension travel in the body object's local space
    float radius = 0.5f;             ///< m, > 0
    float mass = 20.0f;              ///< kg, > 0 (spin inertia ½·m·r²)
    float wheelDampingRate = 0.25f;  ///< N·m·s, spin damping, >= 0
    float suspensionDistance = 0.3f; ///< m, travel L, >= 0
    float forceAppPointDistance = 0; ///< m up from the wheel's base at rest where forces act
    float spring = 35000.0f;         ///< N/m, k
    float damper = 4500.0f;          ///< N·s/m, c
    float targetPosition = 0.5f;     ///< 0 extended .. 1 compressed: rest point of the spring
    FrictionCurve forwardFriction{0.4f, 1.0f, 0.8f, 0.5f, 1.0f};
    FrictionCurve sidewaysFriction{0.2f, 1.0f, 0.5f, 0.75f, 1.0f};
    float maxRimSpeed = 100.0f; ///< m/s, rev limit of the rim speed |ω·r| (about 224 mph)
    /// m/s: the rim runs at most max(this, the extremum slip's speed) ahead of or behind the road (the hub
    /// in the air), a rev limit that keeps a spun-up wheel able to grip. Braking may still lock the wheel.
    float maxSlipSpeed = 5.0f;
};

/// Contact of a grounded wheel; `valid` false (and zeros) in the air.
struct WheelHit {
    bool valid = false;
    Vector3 point;          ///< m, world, where the ray met the ground
    Vector3 normal;         ///< unit, world, the ground's normal
    ColliderRef collider;   ///< what the wheel stands on
    float force = 0;        ///< N, suspension force along the normal
    float forwardSlip = 0;  ///< about −1..1: negative when the wheel spins faster than the road (driving),
                            ///< positive when slower (braking)
    float sidewaysSlip = 0; ///< rad, atan(v_side / (|v_forward| + 1 m/s)), (−π/2, π/2); + sliding right
};

class Wheel {
  public:
    WheelSettings settings;
    float motorTorque = 0; ///< N·m, + drives forward, − backward (not a brake)
    float brakeTorque = 0; ///< N·m, >= 0 (negative values count as 0)
    float steerAngle = 0;  ///< degrees about the body's up axis, + turns right

    /// Spin, revolutions per minute, + rolling forward.
    float rpm() const;
    float angularVelocity() const { return m_omega; } ///< rad/s
    bool isGrounded() const { return m_hit.valid; }
    /// false and a cleared hit in the air.
    bool GetGroundHit(WheelHit& hit) const;
    const WheelHit& groundHit() const { return m_hit; }
    /// Suspension compression x, m, 0 (extended) .. suspensionDistance.
    float compression() const { return m_x; }
    /// Wheel centre and rotation in the world at the last step (centre lowered by the extension, rotation
    /// = body · steer about up · spin about the axle).
    void GetWorldPose(Vector3& position, Quaternion& rotation) const;
    /// The same relative to the body object, to compose with an interpolated body pose.
    void GetLocalPose(Vector3& position, Quaternion& rotation) const;

  private:
    friend class WheelSet;
    float m_omega = 0;     ///< rad/s
    float m_spinAngle = 0; ///< degrees, 0..360
    float m_x = 0, m_xPrev = 0;
    bool m_locked = false;
    float m_brakeLeft = 0; ///< N·m·s of brake impulse not used up by stopping the wheel this step
    WheelHit m_hit;
    const Body* m_body = nullptr;
    /// GetLocalPose's two turns, kept for their angles: the steer stays put on the rear wheels and on
    /// straights, the spin between the steps of a frame.
    mutable KeptTurn m_steerTurn, m_spinTurn;
    // Per-step solver state.
    float m_sprungMass = 0;
    float m_invInertia = 0;
    btVector3 m_rel, m_normal, m_fwd, m_side;
    float m_load = 0;
    float m_kx = 0, m_ky = 0;
    float m_limX = 0, m_limY = 0, m_peakX = 0, m_peakY = 0;
    float m_jx = 0, m_jy = 0;
    bool m_sticky = false;
    btRigidBody* m_ground = nullptr;
    btVector3 m_groundRel;
    btVector3 m_rayTop, m_rayEnd; ///< this step's ground ray, world space
};

class WheelSet {
  public:
    explicit WheelSet(Body& body);
    ~WheelSet();
    WheelSet(const WheelSet&) = delete;
    WheelSet& operator=(const WheelSet&) = delete;

    /// The set owns the wheel; the reference stays valid until Remove.
    Wheel& Add(const WheelSettings& settings);
    void Remove(Wheel& wheel);
    size_t size() const { return m_wheels.size(); }
    /// Throws std::out_of_range on a bad index.
    Wheel& at(size_t i);
    Body& body() const { return m_body; }

    /// Forgets ground hits on `ground` (it is being destroyed).
    void ForgetGround(const Body& ground);

    /// One step of all wheels (the world calls this before each Bullet step).
    void Step(btCollisionWorld* world, float dt);

  private:
    void ComputeSprungMasses(float bodyMass);
    Body& m_body;
    std::vector<std::unique_ptr<Wheel>> m_wheels;
    NearbyObjects m_nearby; ///< what the wheel rays of the current step can meet
};

} // namespace eng::physics
