#pragma once
// The driving component on the root of every drivable car: turns throttle, steer and handbrake into
// wheel torques and steer angles, measures the speed, picks an automatic gear, works out the engine revs
// for the sound, lights the brake lights, pushes the boost and keeps the wheel meshes and the cockpit
// steering wheel in line with the physics. Suspension, grip and mass are the physics' own.
//
// Scene expectations: a Rigidbody on the same object; its first child has at least four children, and
// that child's child 3 is the boost effect object (switched on while boosting).
#include <memory>
#include <vector>

#include "platform/audio/AudioSource.h"
#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/TypeRegistry.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/WheelCollider.h"
#include "platform/render/Light.h"
#include "platform/render/Material.h"

namespace game {

class VehicleController2017 : public eng::Behaviour {
    COMPONENT(VehicleController2017)
  public:
    /// While false the car takes no driving input: torques, steer angles, brakes and lights stay as set.
    bool canControll = false;
    /// 0, 1: the steered front pair; 2, 3: the driven, handbraked rear pair. At least four.
    std::vector<eng::Ref<eng::WheelCollider>> Wheel_Colliders;
    /// The visible wheel meshes, in the order of Wheel_Colliders (at least as many).
    std::vector<eng::Ref<eng::Transform>> Wheel_Transforms;
    eng::Ref<eng::Transform> steeringWheel; ///< cockpit steering wheel, may be empty

  private:
    float currentSpeed = 0; ///< mph, measured in the last frame

  public:
    float enginePower = 0;         ///< N·m, peak motor torque on each rear wheel
    float brakePower = 0;          ///< N·m, handbrake torque on each rear wheel
    std::vector<float> gearsPower; ///< torque factor per gear, numberOfGears entries
    eng::Vector3 COM;              ///< m, centre of mass in the car's local space
    float maxSteer = 43;           ///< degrees, full steer angle
    float maxSpeed = 74;           ///< mph, the drive fades out over the last kMaxSpeedFade mph below it

  private:
    float throttleInput = 0; ///< −1 .. 1
    float steerInput = 0;    ///< −1 .. 1

  public:
    bool handBrake = false;

  private:
    eng::Vector3 velocity; ///< m/s, world
    eng::Vector3 localVel; ///< m/s, car local

  public:
    bool reversing = false; ///< moving backwards (local forward velocity < 0)

  private:
    eng::Ref<eng::Rigidbody> rigid;

  public:
    int numberOfGears = 10;

  private:
    int currentGear = 0;  ///< 0 .. numberOfGears − 1
    float GearFactor = 0; ///< 0 .. 1, smoothed place of the speed inside the gear's band

  public:
    float Revs = 0;              ///< 0 .. 1, engine revs (read by the engine sound)
    float GearShiftDelay = 0.3f; ///< s, length of an up-shift
    std::vector<eng::Ref<eng::Light>> brakeLights;
    std::vector<eng::Ref<eng::Light>> reverseLights;
    std::shared_ptr<eng::Material> lightMaterial; ///< "_Intensity" follows the brake state
    eng::Ref<eng::AudioSource> continueSound;     ///< running engine sound; the gear changer dips it

  private:
    bool boostflg = false;

  public:
    float nextGearSpeed = 300; ///< mph at the top of the highest gear band

    static constexpr float kMsToMph = 2.2369363f;
    static constexpr float kBoostAcceleration = 30.0f; ///< m/s² forward while boosting
    static constexpr float kMaxSpeedFade = 4.0f;       ///< mph over which the drive fades below maxSpeed

    void Fields(eng::FieldVisitor& v) override;
    void Start() override;
    void Update() override;

    /// Driver input for the next frame: throttle −1 .. 1, steer −1 .. 1 (+ right), handbrake.
    void Move(float motor, float steer, bool hand);
    /// Boost this frame (the controls set it every frame).
    void Booster(bool flg);
    /// Applies the inputs to the wheels and the lights (step 1 of the frame).
    void VehicleEngine();

    // Read-outs for the controls, the sound and tests.
    float speedMph() const { return currentSpeed; }
    int gear() const { return currentGear; }
    float gearFactor() const { return GearFactor; }
    bool boosting() const { return boostflg; }
    float throttle() const { return throttleInput; }
    float steer() const { return steerInput; }
    /// Up-shifts done so far (the gear sound plays on each).
    int upShifts() const { return m_upShifts; }
    /// The running sound's volume as the gear changer last set it (0.6 between shifts).
    float engineVolume() const { return m_engineVolume; }

  private:
    void LightIntensity(int type, float value);
    static float CurveFactor(float factor);
    static float ULerp(float from, float to, float value);
    void CalculateGearFactor();
    void CalculateRevs();
    eng::Routine GearChanging();
    eng::WheelCollider& WheelAt(size_t i) const;
    float GearPower() const;
    void SetEngineVolume(float v);
    int m_upShifts = 0;
    float m_engineVolume = 0.6f;
};

} // namespace game
