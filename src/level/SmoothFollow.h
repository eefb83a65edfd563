#pragma once
// The main chase camera: stays `distance` behind the car, turns after the car's heading the faster
// the car drives, eases its height, and widens its field of view with speed.
//
// What it expects of the scene: a Camera on the same object (the level's "Main Camera"); the car
// tagged "Player" with its Rigidbody on the tagged object, present one frame after the scene starts
// (VehicleLoader creates it when the scene wakes).
#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Math.h"

namespace eng {
class Camera;
class Rigidbody;
} // namespace eng

namespace game {

class SmoothFollow : public eng::Behaviour {
    COMPONENT(SmoothFollow)
  public:
    // ---- set in the scene ----
    eng::Ref<eng::Camera> currentCamera;   ///< the camera whose field of view is driven (its own)
    eng::Ref<eng::Transform> target;       ///< what is followed (the "Player" object)
    eng::Ref<eng::Rigidbody> carRigidBody; ///< source of the speed (the target's)
    float distance = 10.0f;                ///< m behind the look point
    float height = 5.0f;                   ///< m above the look point
    float heightDamping = 2.0f;            ///< 1/s, rate of easing the height
    float rotationDamping = 3.0f; ///< 1/s, rate of turning after the heading; recomputed every frame (0..3)
    eng::Vector3 offset;          ///< m, look point relative to the car, turned with the car's heading
    float minFov = 60.0f;         ///< degrees, field of view standing still
    float maxFov = 74.0f;         ///< degrees, widest field of view
    float speedDamp = 30.0f;      ///< 1/s, rate of easing the field of view
    float brakeFov = 44.0f;       ///< degrees (unused)
    bool isBraking = false;       ///< (unused)

    // ---- run-time state ----
    float speed = 0.0f; ///< mph, the car's speed in the last frame

    /// The chase camera of the current scene (set when it wakes).
    static inline eng::Ref<SmoothFollow> Instance;

    /// Field of view aimed at for a speed in mph, before the clamp to [minFov, maxFov].
    float WantedFov(float mph) const;
    /// Turning rate (1/s) for a car speed in m/s: 3 × clamp01(v × 3 / 40).
    static float RotationDampingFor(float metresPerSecond);
    /// A short shake of the camera (a boost's kick): up to `metres` off its place, dying away over
    /// `seconds` (scaled time). The follow itself is computed from the unshaken place.
    void Kick(float metres, float seconds);
    /// How far the camera stands off its followed place now (m; zero when not shaking).
    eng::Vector3 shake() const { return m_shake; }

    void Fields(eng::FieldVisitor& v) override;
    void Awake() override;
    void Start() override;
    void LateUpdate() override;

  private:
    /// When the car is found: a camera more than this many times (distance + height) from it is
    /// placed straight behind it.
    static constexpr float kFarFactor = 3.0f;

    eng::Routine FindCar();
    void PlaceBehindWhenFar();

    eng::Vector3 m_shake; ///< m, added to the followed place this frame
    float m_kickLeft = 0, m_kickSeconds = 0, m_kickMetres = 0;
    float m_kickTime = 0; ///< s since the kick began (the shake's phase)
};

} // namespace game
