// The wheel model on a small test car: rest, slopes, speed, slip, landings.
#include <cstring>

#include <gtest/gtest.h>

#include "physics/TestCar.h"

using namespace eng;
using namespace eng::physics;
using namespace testcar;

namespace {

/// A long flat mesh road along +Z with a wall across its far end.
struct Track {
    PhysicsWorld world;
    Body* road = nullptr;
    int roadOwner = 0;
    Track() {
        BodyDesc d;
        d.type = BodyType::Static;
        d.shape = FlatMesh(40, -50, 2500, 10);
        d.user = &roadOwner;
        road = &world.CreateBody(d);
    }
};

/// A 6° slope rising toward +Z (a static box turned about X).
Body& Slope(PhysicsWorld& world, float degrees) {
    BodyDesc d;
    d.type = BodyType::Static;
    d.shape = Shape::Box({20, 0.5f, 60});
    d.rotation = Quaternion::AngleAxis(-degrees, Vector3::right()); // nose up
    d.position = {0, -0.5f, 0};
    return world.CreateBody(d);
}

bool Finite(const Vector3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

} // namespace

// Standing still: on the flat with nothing applied, and on a 6° slope with the brake on.
TEST(WheelModel, CarAtRestDoesNotCreep) {
    struct Case {
        const char* name;
        float slope;
        float brake;
        bool handbrake;
    };
    const Case cases[] = {{"flat, free", 0, 0, false},
                          {"6° slope, full brake", 6, 1, false},
                          {"6° slope, handbrake", 6, 0, true}};
    for (const Case& c : cases) {
        PhysicsWorld world;
        Slope(world, c.slope);
        Quaternion rot = Quaternion::AngleAxis(-c.slope, Vector3::right());
        Car car = Car::Make(world, rot * Vector3{0, 0.62f, 0}, rot);
        car.Drive(0, 0, c.brake, c.handbrake);
        Simulate(world, 3); // settle
        Vector3 start = car.body->position();
        float maxJitter = 0;
        for (int i = 0; i < 500; ++i) {
            world.Step();
            maxJitter = std::max(maxJitter, car.body->velocity().magnitude());
        }
        EXPECT_LT(Vector3::Distance(car.body->position(), start), 0.01f) << c.name;
        EXPECT_LT(maxJitter, 0.02f) << c.name;
        for (Wheel* w : car.wheels) {
            EXPECT_TRUE(w->isGrounded()) << c.name;
            EXPECT_NEAR(w->compression(), 0.5f * w->settings.suspensionDistance, 0.03f) << c.name;
        }
    }
}

TEST(WheelModel, FullThrottleIsQuickTo60AndPasses100Mph) {
    Track t;
    Car car = Car::Make(t.world, {0, 0.62f, 0});
    Simulate(t.world, 1);
    float time = 0, to60 = -1;
    while (time < 40 && car.speedMph() < 101) {
        car.Drive(1);
        t.world.Step();
        time += PhysicsWorld::kFixedDeltaTime;
        if (to60 < 0 && car.speedMph() >= 60) to60 = time;
        ASSERT_TRUE(Finite(car.body->position()));
    }
    EXPECT_GT(to60, 0);
    EXPECT_LT(to60, 6.5f) << "0-60 mph in " << to60 << " s";
    EXPECT_GT(car.speedMph(), 100) << "after " << time << " s";
    EXPECT_GT(car.uprightness(), 0.99f);
    EXPECT_LT(std::fabs(car.body->position().x), 1.0f) << "drifted off a straight line";
    // Driving straight: the tyres do not slide sideways, the driven ones slip a little forward.
    WheelHit hit;
    ASSERT_TRUE(car.wheels[2]->GetGroundHit(hit));
    EXPECT_LT(std::fabs(hit.sidewaysSlip), 0.01f);
    EXPECT_LT(hit.forwardSlip, 0.0f);
    EXPECT_EQ(hit.collider.collider, &t.roadOwner);
    EXPECT_GT(hit.force, 1000.0f);
    EXPECT_NEAR(car.wheels[2]->rpm(), car.forwardSpeed() / car.wheels[2]->settings.radius * 60 / (2 * kPi),
                0.2f * std::fabs(car.wheels[2]->rpm()));
}

TEST(WheelModel, HandbrakeTurnSlidesTheRear) {
    Track t;
    Car car = Car::Make(t.world, {0, 0.62f, 0});
    car.body->SetVelocity({0, 0, 22}); // about 50 mph
    Simulate(t.world, 0.5f);
    float straightSlip = 0;
    for (int i = 0; i < 50; ++i) {
        car.Drive(0.3f);
        t.world.Step();
        straightSlip = std::max(straightSlip, std::fabs(car.wheels[3]->groundHit().sidewaysSlip));
    }
    EXPECT_LT(straightSlip, 0.01f);
    float turnSlip = 0;
    for (int i = 0; i < 75; ++i) {
        car.Drive(0, 1, 0, true);
        t.world.Step();
        turnSlip = std::max(turnSlip, std::fabs(car.wheels[3]->groundHit().sidewaysSlip));
        ASSERT_TRUE(Finite(car.body->position()));
    }
    EXPECT_GT(turnSlip, 0.07f);
    EXPECT_GT(car.uprightness(), 0.9f) << "rolled over in the slide";
    // The handbrake locks the rear wheel: brake slip is positive and large.
    EXPECT_EQ(car.wheels[3]->rpm(), 0.0f);
    EXPECT_GT(car.wheels[3]->groundHit().forwardSlip, 0.5f);
}

TEST(WheelModel, WheelSpunUpInTheAirGripsAfterLanding) {
    Track t;
    Car car = Car::Make(t.world, {0, 3, 0});
    car.body->SetVelocity({0, 0, 15});
    // Full throttle all the way down: the rear wheels spin up in the air.
    float airRim = 0;
    while (!car.wheels[2]->isGrounded()) {
        car.Drive(1);
        t.world.Step();
        airRim = car.wheels[2]->angularVelocity() * car.wheels[2]->settings.radius;
    }
    EXPECT_LT(airRim, car.forwardSpeed() + 10.5f) << "rev limit in the air (10 m/s ahead at this speed)";
    float speedAtLanding = car.forwardSpeed();
    for (int i = 0; i < 50; ++i) {
        car.Drive(1);
        t.world.Step();
    }
    WheelHit hit;
    ASSERT_TRUE(car.wheels[2]->GetGroundHit(hit));
    EXPECT_GT(hit.forwardSlip, -0.5f) << "still spinning after landing";
    EXPECT_GT(car.forwardSpeed(), speedAtLanding + 3) << "no drive after landing";
}

// Rough moments: a drop, a jump at speed, a wall at speed, and 150 mph on the flat.
TEST(WheelModel, SurvivesDropsWallsAndTopSpeed) {
    struct Case {
        const char* name;
        Vector3 start;
        float speed;    // m/s forward at the start
        float throttle; // held
        bool wall;      // a wall across the road 40 m ahead
        float seconds;
    };
    const Case cases[] = {
        {"drop from 5 m", {0, 5, 0}, 0, 0, false, 3},
        {"jump at 30 m/s", {0, 4, 0}, 30, 1, false, 3},
        {"wall at 30 m/s", {0, 0.62f, 0}, 30, 1, true, 3},
        {"150 mph", {0, 0.62f, 0}, 67.1f, 1, false, 5},
    };
    for (const Case& c : cases) {
        Track t;
        if (c.wall) {
            BodyDesc d;
            d.type = BodyType::Static;
            d.shape = Shape::Box({20, 2, 0.5f});
            d.position = {0, 2, 40};
            t.world.CreateBody(d);
        }
        Car car = Car::Make(t.world, c.start);
        car.body->SetVelocity({0, 0, c.speed});
        float maxSpin = 0, maxSpeed = 0;
        int steps = static_cast<int>(c.seconds / PhysicsWorld::kFixedDeltaTime);
        for (int i = 0; i < steps; ++i) {
            car.Drive(c.throttle);
            t.world.Step();
            ASSERT_TRUE(Finite(car.body->position())) << c.name;
            maxSpin = std::max(maxSpin, car.body->angularVelocity().magnitude());
            maxSpeed = std::max(maxSpeed, car.body->velocity().magnitude());
        }
        EXPECT_GT(car.uprightness(), 0.95f) << c.name;
        EXPECT_LT(maxSpeed, std::max(c.speed, 10.0f) + 8) << c.name << ": gained speed from nowhere";
        EXPECT_LT(car.body->angularVelocity().magnitude(), 0.5f) << c.name;
        for (Wheel* w : car.wheels)
            EXPECT_TRUE(w->isGrounded()) << c.name;
        if (c.wall) {
            EXPECT_LT(car.body->position().z, 40.0f) << "went through the wall";
        }
        (void)maxSpin;
    }
}

// A wheel's local pose is the same to the bit whether it is asked for every step (its turns kept from
// one ask to the next) or now and then, while the car drives, steers, holds a steer and stops.
TEST(WheelModel, LocalPoseIsTheSameHoweverOftenItIsAsked) {
    Track a, b;
    Car often = Car::Make(a.world, {0, 0.62f, 0});
    Car seldom = Car::Make(b.world, {0, 0.62f, 0});
    int compared = 0;
    for (int step = 0; step < 600; ++step) {
        const float steer = step < 200 ? 0.0f : step < 400 ? 0.3f * std::sin(0.05f * step) : 0.25f;
        const float throttle = step < 450 ? 1.0f : 0.0f;
        const float brake = step < 450 ? 0.0f : 1.0f;
        often.Drive(throttle, steer, brake, false);
        seldom.Drive(throttle, steer, brake, false);
        a.world.Step();
        b.world.Step();
        for (int i = 0; i < 4; ++i) {
            Vector3 p, q;
            Quaternion r, s;
            often.wheels[i]->GetLocalPose(p, r);
            if (step % 7 != 3) continue;
            seldom.wheels[i]->GetLocalPose(q, s);
            ASSERT_EQ(std::memcmp(&r, &s, sizeof r), 0) << "step " << step << " wheel " << i;
            ASSERT_EQ(std::memcmp(&p, &q, sizeof p), 0) << "step " << step << " wheel " << i;
            ++compared;
        }
    }
    EXPECT_GT(compared, 300);
    EXPECT_GT(Quaternion::Angle(Quaternion::identity(),
                                [&] {
                                    Vector3 p;
                                    Quaternion r;
                                    often.wheels[0]->GetLocalPose(p, r);
                                    return r;
                                }()),
              1.0f);
}
