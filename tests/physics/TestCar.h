#pragma once
// A small test car and test grounds built straight on the physics layer.
#include <cmath>
#include <vector>

#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/WheelSet.h"

namespace testcar {

using namespace eng;
using namespace eng::physics;

/// Flat grid of triangles at height y, x in [-halfWidth, halfWidth], z in [z0, z1], one quad per `cell` m.
inline std::shared_ptr<Shape> FlatMesh(float halfWidth, float z0, float z1, float cell = 10.0f, float y = 0) {
    std::vector<Vector3> v;
    std::vector<int> idx;
    int nx = std::max(1, static_cast<int>(2 * halfWidth / cell)),
        nz = std::max(1, static_cast<int>((z1 - z0) / cell));
    for (int j = 0; j <= nz; ++j)
        for (int i = 0; i <= nx; ++i)
            v.push_back({-halfWidth + 2 * halfWidth * i / nx, y, z0 + (z1 - z0) * j / nz});
    for (int j = 0; j < nz; ++j)
        for (int i = 0; i < nx; ++i) {
            int a = j * (nx + 1) + i, b = a + 1, c = a + nx + 1, d = c + 1;
            idx.insert(idx.end(), {a, c, b, b, c, d});
        }
    return Shape::Mesh(std::move(v), std::move(idx));
}

/// The tuning of the test car: a light arcade car, quick to 60 mph, past 100 mph on a long straight.
struct CarTuning {
    float mass = 1200; // kg
    Vector3 halfExtents{0.85f, 0.3f, 2.0f};
    Vector3 com{0, -0.25f, 0.1f}; // m, object local
    float drag = 0.05f;
    float wheelX = 0.8f, wheelY = -0.1f, frontZ = 1.35f, rearZ = -1.3f;
    WheelSettings wheel = [] {
        WheelSettings w;
        w.radius = 0.34f;
        w.mass = 20;
        w.suspensionDistance = 0.25f;
        w.spring = 40000;
        w.damper = 4000;
        w.targetPosition = 0.5f;
        w.forceAppPointDistance = 0.1f;
        w.forwardFriction = {0.4f, 1.0f, 0.8f, 0.6f, 1.5f};
        w.sidewaysFriction = {0.2f, 1.0f, 0.5f, 0.75f, 1.5f};
        return w;
    }();
    float driveTorque = 1200; // N·m per rear wheel at full throttle
    float brakeTorque = 3000; // N·m per braked wheel
    float maxSteer = 30;      // degrees
};

struct Car {
    Body* body = nullptr;
    Wheel* wheels[4] = {}; // front left, front right, rear left, rear right
    CarTuning tuning;

    static Car Make(PhysicsWorld& world, const Vector3& position, const Quaternion& rotation = {},
                    const CarTuning& t = {}) {
        Car car;
        car.tuning = t;
        BodyDesc d;
        d.shape = Shape::Box(t.halfExtents);
        d.mass = t.mass;
        d.position = position;
        d.rotation = rotation;
        car.body = &world.CreateBody(d);
        car.body->SetCenterOfMass(t.com);
        car.body->SetDrag(t.drag);
        car.body->SetContinuous(true);
        const float xs[4] = {-t.wheelX, t.wheelX, -t.wheelX, t.wheelX};
        const float zs[4] = {t.frontZ, t.frontZ, t.rearZ, t.rearZ};
        for (int i = 0; i < 4; ++i) {
            WheelSettings w = t.wheel;
            w.center = {xs[i], t.wheelY, zs[i]};
            car.wheels[i] = &car.body->wheels().Add(w);
        }
        return car;
    }

    /// throttle -1..1 on the rear wheels, steer -1..1 on the front, brake 0..1 on all, handbrake on rear.
    void Drive(float throttle, float steer = 0, float brake = 0, bool handbrake = false) {
        for (int i = 0; i < 4; ++i) {
            wheels[i]->motorTorque = i >= 2 ? throttle * tuning.driveTorque : 0;
            wheels[i]->steerAngle = i < 2 ? steer * tuning.maxSteer : 0;
            wheels[i]->brakeTorque =
                brake * tuning.brakeTorque + (handbrake && i >= 2 ? tuning.brakeTorque : 0);
        }
    }

    float speedMph() const { return body->velocity().magnitude() * kMsToMph; }
    float forwardSpeed() const {
        return Vector3::Dot(body->velocity(), body->rotation() * Vector3::forward());
    }
    float uprightness() const { return Vector3::Dot(body->rotation() * Vector3::up(), Vector3::up()); }
};

inline void Simulate(PhysicsWorld& world, float seconds) {
    int steps = static_cast<int>(std::lround(seconds / PhysicsWorld::kFixedDeltaTime));
    for (int i = 0; i < steps; ++i)
        world.Step();
}

} // namespace testcar
