/*
 * Runs the car in a fixed frame order: Update first applies the stored inputs to the wheels, then
 * measures speed and direction, so the drive, steering and light decisions use the previous
 * frame's measurements. Wheel meshes, boost and cockpit wheel follow. Beside this, the
 * GearChanging routine moves currentGear from the same speed, and that gear feeds back into the
 * torque factor and the revs. The volume dips of a shift are kept in a field that the engine sound
 * reads.
 */
#include "vehicle/VehicleController2017.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "platform/core/GameObject.h"

namespace game {

using namespace eng;

REGISTER_COMPONENT(VehicleController2017)

void VehicleController2017::Fields(FieldVisitor& v) {
    v("canControll", canControll);
    v("Wheel_Colliders", Wheel_Colliders);
    v("Wheel_Transforms", Wheel_Transforms);
    v("steeringWheel", steeringWheel);
    v("enginePower", enginePower);
    v("brakePower", brakePower);
    v("gearsPower", gearsPower);
    v("COM", COM);
    v("maxSteer", maxSteer);
    v("maxSpeed", maxSpeed);
    v("handBrake", handBrake);
    v("reversing", reversing);
    v("numberOfGears", numberOfGears);
    v("Revs", Revs);
    v("GearShiftDelay", GearShiftDelay);
    v("brakeLights", brakeLights);
    v("reverseLights", reverseLights);
    v("lightMaterial", lightMaterial);
    v("continueSound", continueSound);
    v("nextGearSpeed", nextGearSpeed);
}

void VehicleController2017::Start() {
    // The routine does not use rigid, so it can be started before the body is looked up.
    StartCoroutine(GearChanging(), "GearChanging");
    rigid = GetComponent<Rigidbody>();
    rigid->interpolation = RigidbodyInterpolation::Interpolate;
    rigid->centerOfMass = COM;
    reversing = false;
}

// Only stores the inputs; the wheels change when VehicleEngine next runs with canControll set.
void VehicleController2017::Move(float motor, float steer, bool hand) {
    throttleInput = motor;
    steerInput = steer;
    handBrake = hand;
}

void VehicleController2017::Booster(bool flg) {
    boostflg = flg;
}

WheelCollider& VehicleController2017::WheelAt(size_t i) const {
    if (i >= Wheel_Colliders.size())
        throw IndexOutOfRange("Wheel_Colliders has " + std::to_string(Wheel_Colliders.size()) +
                              " entries, wanted " + std::to_string(i));
    return *Wheel_Colliders[i];
}

// A gearsPower list shorter than numberOfGears goes unnoticed until the car shifts into the first
// gear without an entry, and then throws.
float VehicleController2017::GearPower() const {
    if (currentGear < 0 || static_cast<size_t>(currentGear) >= gearsPower.size())
        throw IndexOutOfRange("gearsPower has " + std::to_string(gearsPower.size()) + " entries, gear is " +
                              std::to_string(currentGear));
    return gearsPower[static_cast<size_t>(currentGear)];
}

void VehicleController2017::VehicleEngine() {
    // Comes before the control check, so the revs keep following the speed of a car that takes no
    // input.
    CalculateRevs();
    if (!canControll) return;

    // Drive: rear wheels; reverse never beyond half the power.
    float torque = std::clamp(enginePower * throttleInput * GearPower(), -0.5f * enginePower, enginePower);
    // Top speed: the forward drive fades out over the last few mph below maxSpeed.
    if (torque > 0 && !reversing && currentSpeed > maxSpeed - kMaxSpeedFade)
        torque *= std::clamp((maxSpeed - currentSpeed) / kMaxSpeedFade, 0.0f, 1.0f);
    WheelAt(2).motorTorque = torque;
    WheelAt(3).motorTorque = torque;

    // Steer: less lock the faster the car goes (no cut below 18 mph; none at all at a standstill).
    float limit =
        currentSpeed > 0 ? maxSteer / (currentSpeed / 18.0f) : std::numeric_limits<float>::infinity();
    // The limit cuts the angle and does not scale it: with maxSteer 43 at 36 mph it is 21.5
    // degrees, so a steer of 0.4 (17.2) passes unchanged and a full steer is held at 21.5.
    float angle = std::clamp(steerInput * maxSteer, -limit, limit);
    WheelAt(0).steerAngle = angle;
    WheelAt(1).steerAngle = angle;

    if (handBrake) {
        WheelAt(2).brakeTorque = brakePower;
        WheelAt(3).brakeTorque = brakePower;
        LightIntensity(0, 1);
        if (lightMaterial) lightMaterial->SetFloat("_Intensity", 0.1f);
        LightIntensity(1, 0);
        // Leaving here keeps the loop below from clearing the brake torque just set.
        return;
    }

    // Braking: throttle outside the dead band against the direction of travel. The slowing comes from
    // the reverse torque above; brake torque belongs to the handbrake alone.
    bool outside = throttleInput < -0.07f || throttleInput > 0.07f;
    bool braking = outside && ((throttleInput < 0 && !reversing) || (throttleInput > 0 && reversing));
    LightIntensity(0, braking ? 1.0f : 0.0f);
    if (lightMaterial) lightMaterial->SetFloat("_Intensity", braking ? 0.1f : 0.0f);
    // Reverse lights: lit while rolling backwards under reverse throttle.
    LightIntensity(1, reversing && throttleInput < -0.07f ? 1.0f : 0.0f);
    // Releases the torque that an earlier handbrake frame left on the rear wheels.
    for (size_t i = 0; i < 4; ++i)
        WheelAt(i).brakeTorque = 0;
}

void VehicleController2017::Update() {
    // 1.
    VehicleEngine();
    // 2., 3.
    Rigidbody& body = *rigid;
    velocity = body.velocity();
    // A magnitude has no sign and includes sideways and vertical motion; the direction is carried
    // by reversing alone. 20 m/s reads as about 44.7 mph.
    currentSpeed = velocity.magnitude() * kMsToMph;
    localVel = transform().InverseTransformDirection(velocity);
    reversing = localVel.z < 0;
    // 4. Wheel meshes follow the physics, placed from the wheel's pose on the body (the meshes hang
    // under the car, so no world pose needs forming and undoing).
    for (size_t i = 0; i < Wheel_Colliders.size(); ++i) {
        Vector3 p;
        Quaternion q;
        // A null space means the pose is applied as a world pose.
        const Transform* space = WheelAt(i).GetBodyPose(p, q);
        if (i >= Wheel_Transforms.size())
            throw IndexOutOfRange("Wheel_Transforms has " + std::to_string(Wheel_Transforms.size()) +
                                  " entries, wanted " + std::to_string(i));
        Transform& t = *Wheel_Transforms[i];
        if (space)
            t.SetPoseIn(*space, p, q);
        else
            t.SetPositionAndRotation(p, q);
    }
    // 5. Boost: 30 m/s² along the car's forward axis for this frame's time, whatever the mass.
    GameObject& effect = gameObject().child(0).child(3);
    if (boostflg) {
        effect.SetActive(true);
        // A 0.02 s frame adds 0.6 m/s.
        body.AddForce(transform().forward() * (kBoostAcceleration * Time::deltaTime()),
                      ForceMode::VelocityChange);
    } else {
        effect.SetActive(false);
    }
    // 6. Cockpit steering wheel.
    if (steeringWheel)
        steeringWheel->SetRotation(transform().rotation() * Quaternion::Euler(34, 0, -WheelAt(0).steerAngle));
}

void VehicleController2017::LightIntensity(int type, float value) {
    // Type 0 selects the brake lights, and any other value the reverse lights.
    auto& lights = type == 0 ? brakeLights : reverseLights;
    for (auto& l : lights)
        if (l) l->intensity = value;
}

// Rises fast at first and flattens towards 1: 0 stays 0, 0.5 becomes 0.75 and 1 stays 1.
float VehicleController2017::CurveFactor(float factor) {
    return 1 - (1 - factor) * (1 - factor);
}

float VehicleController2017::ULerp(float from, float to, float value) {
    return (1.0f - value) * from + value * to;
}

namespace {
// A zero divisor yields 0, so a nextGearSpeed of 0 reads as standing still and not as infinity.
float SafeDiv(float a, float b) {
    return b != 0 ? a / b : 0.0f;
}
} // namespace

void VehicleController2017::CalculateGearFactor() {
    const int gears = std::max(1, numberOfGears);
    float w = 1.0f / static_cast<float>(gears);
    float low = w * static_cast<float>(currentGear);
    float high = w * static_cast<float>(currentGear + 1);
    float p = std::fabs(SafeDiv(currentSpeed, nextGearSpeed));
    // With 10 gears and nextGearSpeed 300, gear 2 covers 0.2 to 0.3, or 60 to 90 mph; at 75 mph
    // the target is 0.5.
    float target = std::clamp((p - low) / (high - low), 0.0f, 1.0f);
    // Covers a tenth of the remaining gap in a 0.02 s frame. The cap at 1 stops frames longer than
    // 0.2 s from overshooting the target.
    GearFactor = GearFactor + (target - GearFactor) * std::min(1.0f, 5.0f * Time::deltaTime());
}

void VehicleController2017::CalculateRevs() {
    CalculateGearFactor();
    float g = static_cast<float>(currentGear) / static_cast<float>(std::max(1, numberOfGears));
    // Each higher gear starts from higher revs: gear 2 of 10 gives 1 - 0.8² = 0.36, and a
    // GearFactor of 0.5 then gives 0.68.
    float low = CurveFactor(g);
    Revs = ULerp(low, 1, GearFactor);
}

void VehicleController2017::SetEngineVolume(float v) {
    // Kept even without a source, because VehicleAudio2017 takes the dips from engineVolume().
    m_engineVolume = v;
    // A car without an engine sound (a showroom car) still changes gear.
    if (continueSound) continueSound->volume = v;
}

Routine VehicleController2017::GearChanging() {
    for (;;) {
        // Waiting at the top makes the `continue` below suspend too; otherwise a reversing car
        // would spin in this loop without giving the frame back.
        co_await WaitForSeconds(0.01f);
        if (reversing) {
            currentGear = 0;
            continue;
        }
        const int gears = std::max(1, numberOfGears);
        float f = std::fabs(SafeDiv(currentSpeed, nextGearSpeed));
        float up = static_cast<float>(currentGear + 1) / static_cast<float>(gears);
        float down = static_cast<float>(currentGear) / static_cast<float>(gears);
        // With 10 gears and nextGearSpeed 300, gear 2 drops below 60 mph and rises above 90. A
        // speed under `down` is also under `up`, so one pass makes at most one shift.
        if (currentGear >= 1 && f < down) {
            SetEngineVolume(0.6f);
            co_await NextFrame();
            SetEngineVolume(0.3f);
            --currentGear;
        }
        if (f > up && currentGear < gears - 1) {
            SetEngineVolume(0.3f);
            // The old gear, and with it the old torque factor, stays in force during the delay.
            co_await WaitForSeconds(GearShiftDelay);
            SetEngineVolume(0.6f);
            ++currentGear;
            // Counted once the new gear is in, so the shift clip follows the delay.
            ++m_upShifts;
        }
    }
}

} // namespace game
