// Physics step cost for one car on a ~20k-triangle track, 20,000 fixed steps at 50 Hz.
//   a: bare physics layer (Bullet world + the wheel model driven directly): the floor.
//   b: the whole engine running the car scene headless (components, coroutines, events).
// Prints µs per step for each, then `ratio <b/a>`.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "../tests/physics/TestCar.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/core/SceneManager.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsScene.h"
#include "platform/physics/Rigidbody.h"
#include "vehicle/TestDriver.h"
#include "vehicle/VehicleController2017.h"

using namespace eng;
using namespace eng::physics;

namespace {

constexpr int kSteps = 20000;
constexpr float kRadius = 600.0f;          // m, centre line of the ring road
constexpr float kHalfWidth = 15.0f;        // m
constexpr int kAround = 2000, kAcross = 5; // 2000 × 5 quads = 20,000 triangles

float RoadHeight(float angle) {
    return 2.0f * std::sin(angle * 7.0f);
} // gentle rises and dips

/// A ring road in the XZ plane around the origin, starting at (R, 0, 0) heading +Z.
void RingRoadMesh(std::vector<Vector3>& v, std::vector<int>& idx) {
    for (int i = 0; i <= kAround; ++i) {
        float a = 2 * kPi * i / kAround;
        for (int j = 0; j <= kAcross; ++j) {
            float r = kRadius - kHalfWidth + 2 * kHalfWidth * j / kAcross;
            v.push_back({r * std::cos(a), RoadHeight(a), r * std::sin(a)});
        }
    }
    for (int i = 0; i < kAround; ++i)
        for (int j = 0; j < kAcross; ++j) {
            int a = i * (kAcross + 1) + j, b = a + 1, c = a + kAcross + 1, d = c + 1;
            idx.insert(idx.end(), {a, c, b, b, c, d});
        }
}

std::shared_ptr<Shape> RingRoad() {
    std::vector<Vector3> v;
    std::vector<int> idx;
    RingRoadMesh(v, idx);
    return Shape::Mesh(std::move(v), std::move(idx));
}

struct Result {
    double usPerStep = 0;
    float endMph = 0, maxMph = 0, laps = 0, worstOffset = 0;
};

/// Pure pursuit toward a point 25 m ahead on the centre line; full throttle.
Result RunBare(int triggers) {
    PhysicsWorld world;
    BodyDesc road;
    road.type = BodyType::Static;
    road.shape = RingRoad();
    world.CreateBody(road);
    for (int i = 0; i < triggers; ++i) { // checkpoint-like gates across the road
        float a = 2 * kPi * (i + 0.5f) / triggers;
        BodyDesc g;
        g.type = BodyType::Static;
        g.isTrigger = true;
        g.shape = Shape::Box({kHalfWidth, 3, 1});
        g.position = {kRadius * std::cos(a), RoadHeight(a) + 2, kRadius * std::sin(a)};
        g.rotation = Quaternion::AngleAxis(-a * kRad2Deg, Vector3::up());
        world.CreateBody(g);
    }
    testcar::CarTuning tuning;
    tuning.drag = 0.1f;
    testcar::Car car = testcar::Car::Make(world, {kRadius, RoadHeight(0) + 0.62f, 0}, {}, tuning);
    for (int i = 0; i < 50; ++i)
        world.Step(); // settle on the springs

    Result res;
    float lastAngle = 0, travelled = 0;
    auto t0 = std::chrono::steady_clock::now();
    for (int step = 0; step < kSteps; ++step) {
        Vector3 p = car.body->position();
        float angle = std::atan2(p.z, p.x);
        Vector3 target{kRadius * std::cos(angle + 25 / kRadius), 0, kRadius * std::sin(angle + 25 / kRadius)};
        Vector3 local = Quaternion::Inverse(car.body->rotation()) * (target - p);
        float steerDeg = std::atan2(local.x, local.z) * kRad2Deg;
        float mph = car.speedMph();
        float limit = tuning.maxSteer / std::max(1.0f, mph / 18.0f);
        car.Drive(1, std::clamp(steerDeg, -limit, limit) / tuning.maxSteer);
        world.Step();
        float d = angle - lastAngle;
        if (d < -kPi) d += 2 * kPi;
        if (d > kPi) d -= 2 * kPi;
        travelled += d;
        lastAngle = angle;
        res.maxMph = std::max(res.maxMph, mph);
        res.worstOffset = std::max(res.worstOffset, std::fabs(std::hypot(p.x, p.z) - kRadius));
    }
    auto t1 = std::chrono::steady_clock::now();
    res.usPerStep = std::chrono::duration<double, std::micro>(t1 - t0).count() / kSteps;
    res.endMph = car.speedMph();
    res.laps = travelled / (2 * kPi);
    return res;
}

/// The whole engine: a car prefab (controller, wheels, lights, sound, gear routine; the roster's car
/// adds its model, set-up, skid marks and engine sound) on the same ring road as a MeshCollider,
/// driven by the stand-in driver through the headless frame loop.
Result RunEngine(const std::string& prefab) {
    Log::SetQuiet(true);
    Runtime rt;
    const char* scene = R"({"objects": [
      {"name": "Track", "tag": "Road", "components": [{"type": "MeshCollider"}]},
      {"prefab": "PREFAB", "name": "TestCar", "transform": {"position": [600, 0.62, 0]}},
      {"name": "TestDriver", "components": [{"type": "TestDriver", "logInterval": 0}]}]})";
    std::string text = scene;
    text.replace(text.find("PREFAB"), 6, prefab);
    SceneManager::RegisterSceneText("BenchRing", text);
    auto list = SceneManager::BuildList();
    list.push_back("BenchRing");
    SceneManager::SetBuildList(list);
    Scene& s = rt.LoadSceneNow("BenchRing", SceneManager::BuildIndexOf("BenchRing"));
    std::vector<Vector3> v;
    std::vector<int> idx;
    RingRoadMesh(v, idx);
    GameObject::Find("Track")->GetComponent<MeshCollider>()->SetTriangles(std::move(v), std::move(idx));
    GameObject& carObj = *GameObject::Find("TestCar");
    carObj.transform().SetPosition({kRadius, RoadHeight(0) + 0.62f, 0});
    auto& car = *carObj.GetComponent<game::VehicleController2017>();
    auto& body = *carObj.GetComponent<Rigidbody>();
    auto& driver = *GameObject::Find("TestDriver")->GetComponent<game::TestDriver>();
    auto& world = PhysicsScene::Of(s).world();
    for (int i = 0; i < 60; ++i)
        rt.Frame(); // settle on the springs

    Result res;
    float lastAngle = 0, travelled = 0;
    const uint64_t firstStep = world.stepCount();
    auto t0 = std::chrono::steady_clock::now();
    while (world.stepCount() - firstStep < static_cast<uint64_t>(kSteps)) {
        Vector3 p = carObj.transform().position();
        float angle = std::atan2(p.z, p.x);
        Vector3 target{kRadius * std::cos(angle + 25 / kRadius), 0, kRadius * std::sin(angle + 25 / kRadius)};
        Vector3 local = carObj.transform().InverseTransformPoint(target);
        float steerDeg = std::atan2(local.x, local.z) * kRad2Deg;
        driver.Throttle(1);
        driver.Steer(steerDeg / car.maxSteer);
        rt.Frame();
        float d = angle - lastAngle;
        if (d < -kPi) d += 2 * kPi;
        if (d > kPi) d -= 2 * kPi;
        travelled += d;
        lastAngle = angle;
        res.maxMph = std::max(res.maxMph, car.speedMph());
        res.worstOffset = std::max(res.worstOffset, std::fabs(std::hypot(p.x, p.z) - kRadius));
    }
    auto t1 = std::chrono::steady_clock::now();
    res.usPerStep = std::chrono::duration<double, std::micro>(t1 - t0).count() / kSteps;
    res.endMph = body.velocity().magnitude() * kMsToMph;
    res.laps = travelled / (2 * kPi);
    return res;
}

} // namespace

int main() {
    std::printf("bench_physics: one car, %d-triangle track, %d steps at 50 Hz\n", 2 * kAround * kAcross,
                kSteps);
    Result a = RunBare(0);
    std::printf(
        "a: %.2f us/step  (bare physics layer; end %.0f mph, max %.0f mph, %.2f laps, worst offset %.1f m)\n",
        a.usPerStep, a.endMph, a.maxMph, a.laps, a.worstOffset);
    Result t = RunBare(20);
    std::printf("a+20 triggers: %.2f us/step\n", t.usPerStep);

    Result b = RunEngine("prefabs/TestCar.json");
    std::printf("b: %.2f us/step  (whole engine, car scene headless; end %.0f mph, max %.0f mph, %.2f laps, "
                "worst offset %.1f m)\n",
                b.usPerStep, b.endMph, b.maxMph, b.laps, b.worstOffset);
    std::printf("ratio %.2f\n", b.usPerStep / a.usPerStep);
    Result c = RunEngine("prefabs/Car0.json");
    std::printf("c: %.2f us/step  (b with the garage's first car; end %.0f mph, max %.0f mph, %.2f laps, "
                "worst offset %.1f m)\n",
                c.usPerStep, c.endMph, c.maxMph, c.laps, c.worstOffset);
    return 0;
}
