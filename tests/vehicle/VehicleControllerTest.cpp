/*
 * Drives the car fixture through frames and checks what the controller writes to wheels, lamps and
 * body. The tests share one pattern: set a body velocity or call Move or Booster, let frames run
 * so the controller reacts, then read the results. Wheels 0 and 1 steer and carry no motor torque
 * in the input cases, while 2 and 3 take motor and brake torque. Gear tests compare game time, so
 * they depend on the time scale.
 */
#include <cmath>
#include <vector>

#include "CarFixture.h"
#include "platform/render/Light.h"

using namespace eng;
using testing_vehicle::CarTest;

namespace {

struct InputCase {
    const char* name;
    float forwardMs; ///< m/s the car rolls at when the input arrives
    float throttle;
    bool hand;
    float rearTorque; ///< × enginePower × gearsPower[0]; after the clamp
    // Expected brake lamp intensity, "_Intensity" of the car's light material, and brake torque on
    // wheels 2 and 3.
    float brakeLight, intensity, rearBrake;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// InputCase; failures then show the case name instead of raw bytes.
void PrintTo(const InputCase& c, std::ostream* os) {
    *os << c.name;
}

} // namespace

class VehicleInputTest : public CarTest, public ::testing::WithParamInterface<InputCase> {
  protected:
    void SetUp() override { CarTest::SetUp(); }
    void TearDown() override { CarTest::TearDown(); }
};

TEST_P(VehicleInputTest, TorquesBrakesAndLights) {
    const InputCase& c = GetParam();
    body->SetVelocity(carObject->transform().forward() * c.forwardMs);
    Frames(1); // the speed and direction are measured
    ASSERT_EQ(car->gear(), 0);
    car->Move(c.throttle, 0, c.hand);
    Frames(1);
    const float power = car->enginePower * car->gearsPower.at(0);
    // The range is lopsided: reverse torque stops at half of enginePower, forward torque at all of
    // it.
    float want = std::clamp(c.rearTorque * power, -0.5f * car->enginePower, car->enginePower);
    for (size_t i : {2u, 3u}) {
        EXPECT_NEAR(wheel(i).motorTorque, want, 1e-3f) << c.name;
        EXPECT_FLOAT_EQ(wheel(i).brakeTorque, c.rearBrake) << c.name;
    }
    for (size_t i : {0u, 1u}) {
        EXPECT_FLOAT_EQ(wheel(i).motorTorque, 0) << c.name;
        EXPECT_FLOAT_EQ(wheel(i).brakeTorque, 0) << c.name;
    }
    for (auto& l : car->brakeLights)
        EXPECT_FLOAT_EQ(l->intensity, c.brakeLight) << c.name;
    // The fallback of -1 matches no expected value, so it can't pass for a real 0.
    EXPECT_FLOAT_EQ(car->lightMaterial->GetFloat("_Intensity", -1), c.intensity) << c.name;
    for (auto& l : car->reverseLights)
        EXPECT_FLOAT_EQ(l->intensity, 0) << c.name;
}

// The generator turns each case name into part of the test name, so names must be unique and use
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, VehicleInputTest,
    ::testing::Values(
        // Inside the dead band: no brake lights, a small reverse torque.
        InputCase{"deadBand", 8, -0.05f, false, -0.05f, 0, 0, 0},
        // Full reverse while rolling forward: clamped at half power, brake lights, no brake torque.
        InputCase{"brakeRolling", 8, -1, false, -1, 1, 0.1f, 0},
        // Handbrake with throttle: the rear wheels get both torques.
        InputCase{"handbrakeThrottle", 8, 1, true, 1, 1, 0.1f, 3000}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CarTest, ReverseFromStandstillLightsUntilRollingBack) {
    // Standing (creeping forward at 5 cm/s, so the noise of the springs at rest can't read as reversing).
    body->SetVelocity(carObject->transform().forward() * 0.05f);
    Frames(1);
    ASSERT_FALSE(car->reversing);
    car->Move(-1, 0, false);
    Frames(1);
    EXPECT_FLOAT_EQ(car->brakeLights.at(0)->intensity, 1);
    // Brake lamps are lit while reverse throttle meets a car not yet reversing; once the flag
    // flips they go out and the reverse lamps take over.
    RunWhile(5, [&] { return !car->reversing; });
    ASSERT_TRUE(car->reversing);
    Frames(30);
    EXPECT_FLOAT_EQ(car->brakeLights.at(0)->intensity, 0);
    EXPECT_FLOAT_EQ(car->lightMaterial->GetFloat("_Intensity", -1), 0);
    EXPECT_FLOAT_EQ(car->reverseLights.at(0)->intensity, 1); // rolling back under reverse throttle
    EXPECT_EQ(car->gear(), 0);
    EXPECT_LT(forwardSpeed(), -1);
}

TEST_F(CarTest, SteerLimitAt90Mph) {
    body->SetVelocity(carObject->transform().forward() * (90 / game::VehicleController2017::kMsToMph));
    Frames(1);
    car->Move(0, 1, false);
    Frames(1);
    EXPECT_NEAR(wheel(0).steerAngle, 8.6f, 0.05f);
    EXPECT_FLOAT_EQ(wheel(1).steerAngle, wheel(0).steerAngle);
    EXPECT_FLOAT_EQ(wheel(2).steerAngle, 0);
}

TEST_F(CarTest, ZeroTo100EndsInGear3AfterThreeTimedUpShifts) {
    car->Move(1, 0, false);
    std::vector<float> crossed, shifted; // game time of each threshold pass and of each up-shift
    int gear = car->gear();
    float start = Time::time();
    RunWhile(40, [&] {
        float mph = car->speedMph();
        // Thresholds are 30, 60 and 90 mph: with one pass stored, the next is 30 * (1 + 1) = 60.
        if (crossed.size() < 3 && mph > 30.0f * static_cast<float>(crossed.size() + 1))
            crossed.push_back(Time::time());
        if (car->gear() != gear) {
            // Catches a skipped gear as well as a down-shift.
            EXPECT_EQ(car->gear(), gear + 1);
            gear = car->gear();
            shifted.push_back(Time::time());
        }
        return mph <= 100;
    });
    ASSERT_GT(car->speedMph(), 100) << "after " << Time::time() - start << " s";
    EXPECT_EQ(car->gear(), 3);
    ASSERT_EQ(shifted.size(), 3u);
    ASSERT_EQ(crossed.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_GE(shifted[i] - crossed[i], 0.3f - 1e-3f) << i;
        // A shift may come up to one 60 Hz frame after its 0.3 s wait ends, so the delay lies
        // between 0.3 and about 0.317 s.
        EXPECT_LE(shifted[i] - crossed[i], 0.3f + 1.0f / 60 + 1e-3f) << i;
    }
    // Arcade tuning: quick to 60 mph.
    EXPECT_LT(crossed[1] - start, 6.0f);
}

TEST_F(CarTest, OneFrameBoostGivesOnePushAndShowsTheEffectThatFrame) {
    GameObject& effect = carObject->child(0).child(3);
    ASSERT_FALSE(effect.activeSelf());
    float before = forwardSpeed();
    car->Booster(true);
    Frames(1);
    EXPECT_TRUE(effect.activeSelf());
    // A push of 30 m/s² over one frame of 1/60 s adds 0.5 m/s; a second push would bring the gain
    // near 1.0 and break the last check.
    EXPECT_NEAR(forwardSpeed() - before, 30.0f / 60.0f, 0.02f);
    car->Booster(false);
    Frames(1);
    EXPECT_FALSE(effect.activeSelf());
    EXPECT_LT(forwardSpeed() - before, 30.0f / 60.0f + 0.02f); // no second push
}

TEST_F(CarTest, WithoutControlTorquesAndLightsStayButRevsAndPosesUpdate) {
    car->Move(1, 0.5f, false);
    Frames(30);
    const float torque = wheel(2).motorTorque, steer = wheel(0).steerAngle;
    car->canControll = false;
    // With control on, this would reverse the torque, steer the other way and apply the handbrake,
    // so unchanged values show the input was ignored.
    car->Move(-1, -1, true);
    float revs = car->Revs;
    Frames(30);
    EXPECT_FLOAT_EQ(wheel(2).motorTorque, torque);
    EXPECT_FLOAT_EQ(wheel(0).steerAngle, steer);
    EXPECT_FLOAT_EQ(wheel(2).brakeTorque, 0);
    EXPECT_FLOAT_EQ(car->brakeLights.at(0)->intensity, 0);
    EXPECT_NE(car->Revs, revs);
    Vector3 p;
    Quaternion q;
    wheel(0).GetWorldPose(p, q);
    EXPECT_LT(Vector3::Distance(car->Wheel_Transforms.at(0)->position(), p), 0.05f);
}

TEST_F(CarTest, GearChangerStandsStillAtTimeScaleZero) {
    Time::SetTimeScale(0);
    body->SetVelocity(carObject->transform().forward() * 50); // 112 mph, held: no physics steps
    Frames(120);
    EXPECT_GT(car->speedMph(), 100);
    EXPECT_EQ(car->gear(), 0);
    Time::SetTimeScale(1);
    // Half a second at 60 frames per second fits one 0.3 s wait but not two, hence gear 1 despite
    // a speed above every threshold.
    Frames(30);
    EXPECT_EQ(car->gear(), 1); // the waits run again
}
