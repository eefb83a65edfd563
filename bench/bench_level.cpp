// Levels driven by the autopilot, headless: every component of the level scene runs (HUD, clock,
// controls, track objects, camera, the car on the road's mesh collider). For each level it prints µs per
// frame (median, p99, mean) from the first throttle to the level's end, with and without the driver's
// own time (the autopilot is not part of the game a player runs), the driver's share, and the physics
// floor measured in the same run: the same car (its body, mass, wheels) in a bare physics world with the
// level's own static colliders (road meshes, kickers, rails), put each step where the game's car was
// and given the same wheel torques and steering, so the floor does the same ground work as the game.
// The floor's frames follow the game's (a frame with no step costs nothing, one with two steps both),
// so `ratio` compares like with like: median game frame without the driver / median floor frame. The
// floor replays each stretch of 64 game frames as soon as it is driven, so a machine whose speed
// drifts over the run slows the game and its floor alike.
// What the game's world simulates beyond the floor is printed beside it: the other dynamic bodies awake
// a frame (crates and pushers on the road) and the static bodies, triggers included (coins, zones).
//
// Goals, checked on the heaviest level of each pack (the highest median frame): median <= 1.5 x the
// floor, p99 <= 100 us, no allocation in a steady driven frame (one that makes, removes, moves and
// switches on or off no object; the bench counts the main thread's allocations); and the frame that
// loads the first pack's first level again after a lost life under 5 ms.
//
//   bench_level                      every level of every level pack in the build list
//   bench_level SCENE[:LEVEL] ...    those scenes (every level) or single levels, e.g. EndLess Stunt:3
//   bench_level fixture              the road fixture of the tests
//   --repeat N                       runs of each level (default 3); the figures are the best run's
//                                    game frames and the best run's floor (a busy machine disturbs some)
//   --reloads N                      lost lives in a row in each run (default 1), for the reload's figures
//   STUNTCAR_BENCH_ALLOC_STACKS=1    (environment) prints the first call stacks of each steady frame
//                                    that allocates
//   STUNTCAR_BENCH_SLOW_US=U         (environment) prints every driven frame above U µs without the
//                                    driver: its steps, allocations and whether object trees changed
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <execinfo.h>
#include <filesystem>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include <btBulletDynamicsCommon.h>

#include "../tests/road/RoadFixture.h"
#include "autopilot/Autopilot.h"
#include "flow/LevelLoader.h"
#include "level/Road.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/core/SceneManager.h"
#include "platform/core/Time.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsScene.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/WheelSet.h"
#include "platform/store/Prefs.h"
#include "state/Keys.h"

using namespace eng;

// Every allocation of the main thread while counting is on: a steady frame should make none.
// With STUNTCAR_BENCH_ALLOC_STACKS set, the call stacks of a frame's first allocations are kept (in
// fixed buffers, so keeping them allocates nothing) and printed when the frame turns out steady.
namespace {
std::atomic<long> g_allocations{0};
thread_local bool t_counting = false;
bool g_keepStacks = false;
constexpr int kStacks = 4, kDepth = 24;
void* g_stacks[kStacks][kDepth];
int g_stackDepth[kStacks];
int g_stacksKept = 0;

void KeepStack() {
    if (g_stacksKept >= kStacks) return;
    t_counting = false; // backtrace itself must not count
    g_stackDepth[g_stacksKept] = backtrace(g_stacks[g_stacksKept], kDepth);
    ++g_stacksKept;
    t_counting = true;
}

void PrintStacks(size_t frame) {
    std::fprintf(stderr, "steady frame %zu allocates; first call stacks:\n", frame);
    for (int i = 0; i < g_stacksKept; ++i) {
        std::fprintf(stderr, " allocation %d:\n", i + 1);
        std::fflush(stderr);
        backtrace_symbols_fd(g_stacks[i], g_stackDepth[i], 2);
    }
}
} // namespace

// The replacements pair malloc with free themselves; the compiler can't see that through inlining.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
    if (t_counting) {
        g_allocations.fetch_add(1, std::memory_order_relaxed);
        if (g_keepStacks) KeepStack();
    }
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    return operator new(size);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

constexpr double kRatioGoal = 1.5;  ///< median game frame / median floor frame
constexpr double kP99Goal = 100;    ///< µs
constexpr double kReloadGoalMs = 5; ///< the frame that loads a level again after a lost life

struct Stats {
    double median = 0, p99 = 0, mean = 0;
};

Stats Of(std::vector<double> v) {
    Stats s;
    if (v.empty()) return s;
    for (double u : v)
        s.mean += u;
    s.mean /= static_cast<double>(v.size());
    std::sort(v.begin(), v.end());
    s.median = v[v.size() / 2];
    s.p99 = v[std::min(v.size() - 1, v.size() * 99 / 100)];
    return s;
}

/// The car after a step, and the wheel inputs it was driven with.
struct CarState {
    Vector3 position, velocity, angularVelocity;
    Quaternion rotation;
    std::vector<float> wheels; ///< motor, brake, steer per wheel
};

/// What the floor needs of the level: its static colliders and the car's body.
struct FloorScene {
    struct Static {
        std::shared_ptr<physics::Shape> shape;
        Vector3 position;
        Quaternion rotation;
    };
    std::vector<Static> statics;
    std::shared_ptr<physics::Shape> carShape;
    float mass = 1, drag = 0, angularDrag = 0.05f;
    Vector3 com;
    bool continuous = false, interpolate = false, gravity = true;
    std::vector<physics::WheelSettings> wheels;
    bool haveCar = false;
};

void CaptureStatics(FloorScene& f) {
    f.statics.clear();
    for (auto& c : FindObjectsOfType<Collider>()) {
        if (c->isTrigger || c->attachedRigidbody() || !c->enabled()) continue;
        const Transform& t = c->transform();
        f.statics.push_back({c->MakeShape(), t.TransformPoint(c->center), t.rotation()});
    }
}

void CaptureCar(FloorScene& f, const Rigidbody& rb, const physics::Body& b) {
    f.carShape = b.shape();
    f.mass = b.mass();
    f.drag = b.drag();
    f.angularDrag = b.angularDrag();
    f.com = b.centerOfMass();
    f.continuous = rb.continuous;
    f.interpolate = b.interpolate();
    f.gravity = b.useGravity();
    f.wheels.clear();
    if (b.hasWheels()) {
        auto& set = const_cast<physics::Body&>(b).wheels();
        for (size_t i = 0; i < set.size(); ++i)
            f.wheels.push_back(set.at(i).settings);
    }
    f.haveCar = true;
}

CarState Capture(physics::Body& b) {
    CarState s{b.position(), b.velocity(), b.angularVelocity(), b.rotation(), {}};
    if (b.hasWheels()) {
        auto& set = b.wheels();
        for (size_t i = 0; i < set.size(); ++i) {
            const physics::Wheel& w = set.at(i);
            s.wheels.insert(s.wheels.end(), {w.motorTorque, w.brakeTorque, w.steerAngle});
        }
    }
    return s;
}

struct LevelResult {
    std::string scene;
    int level = 0;
    size_t frames = 0;
    Stats all, game, driver, floor;
    double floorPerStep = 0;
    std::string line;
    bool ok = false;
    long allocations = 0, framesAllocating = 0, mostInAFrame = 0; ///< in driven frames
    long framesChangingTrees = 0; ///< driven frames that made, removed, moved or (de)activated objects
    long steadyFrames = 0, steadyFramesAllocating = 0; ///< driven frames that changed no object tree
    /// Physics the floor does not do: dynamic bodies besides the car awake (summed over driven frames),
    /// and the static bodies of the game's world (triggers included) beside the floor's.
    long awakeOthers = 0;
    size_t others = 0, kinematics = 0; ///< the most dynamic bodies besides the car, and kinematic ones
    size_t gameStatics = 0, floorStatics = 0;
};

struct ReloadResult {
    double ms = -1;       ///< the frame that loads the level again
    long allocations = 0; ///< in that frame
    double afterMs = 0;   ///< the slowest of the 30 frames after it
};

/// Drives `level` for three seconds, drops the car into the game-over zone and times the frame that
/// loads the level again (a lost life); `count` times in a row, each after three more seconds.
std::vector<ReloadResult> MeasureReloads(const std::string& scene, int level, int count) {
    std::vector<ReloadResult> out;
    testing_road::RoadWorld store("bench");
    Runtime rt;
    try {
        store.Enter(rt, level, scene);
    } catch (const std::exception&) {
        return out;
    }
    game::AddAutopilot(rt);
    for (int n = 0; n < count; ++n) {
        int driven = 0;
        for (long f = 0; f < 60L * 60 && driven < 180 && !rt.quitRequested(); ++f) {
            rt.Frame();
            auto pilot = FindObjectOfType<game::Autopilot>();
            if (pilot && pilot->started()) ++driven;
        }
        auto zone = GameObject::FindWithTag("GameOver");
        auto car = GameObject::FindWithTag("Player");
        if (!zone || !car) return out;
        Ref<GameObject> oldCar = car;
        Prefs::SetInt(game::keys::GameOverCount(level), 2); // a life to lose each time
        car->transform().SetPosition(zone->transform().position());
        ReloadResult r;
        for (long f = 0; f < 60L * 20 && !rt.quitRequested(); ++f) {
            const long allocations0 = g_allocations.load();
            t_counting = true;
            auto t0 = std::chrono::steady_clock::now();
            rt.Frame();
            auto t1 = std::chrono::steady_clock::now();
            t_counting = false;
            if (!oldCar) { // this frame put the new scene in place
                r.ms = std::chrono::duration<double, std::milli>(t1 - t0).count();
                r.allocations = g_allocations.load() - allocations0;
                // The copy kept for the next reload is made over the frames that follow: the
                // slowest of them is part of the figure.
                for (int k = 0; k < 30; ++k) {
                    const auto a = std::chrono::steady_clock::now();
                    rt.Frame();
                    const auto b = std::chrono::steady_clock::now();
                    r.afterMs = std::max(r.afterMs, std::chrono::duration<double, std::milli>(b - a).count());
                }
                break;
            }
        }
        if (r.ms < 0) return out;
        out.push_back(r);
    }
    return out;
}

/// The game's car states replayed in a bare world: µs per game frame.
class FloorWorld {
  public:
    FloorWorld(const FloorScene& f, const Vector3& start) {
        for (const auto& s : f.statics) {
            physics::BodyDesc d;
            d.type = physics::BodyType::Static;
            d.shape = s.shape;
            d.position = s.position;
            d.rotation = s.rotation;
            m_world.CreateBody(d);
        }
        physics::BodyDesc d;
        d.shape = f.carShape;
        d.mass = f.mass;
        d.position = start;
        m_car = &m_world.CreateBody(d);
        m_car->SetCenterOfMass(f.com);
        m_car->SetDrag(f.drag);
        m_car->SetAngularDrag(f.angularDrag);
        m_car->SetUseGravity(f.gravity);
        m_car->SetContinuous(f.continuous);
        m_car->SetInterpolate(f.interpolate);
        for (const auto& w : f.wheels)
            m_wheels.push_back(&m_car->wheels().Add(w));
    }

    /// One game frame: the car put where it was before the frame's steps, with the wheel inputs the
    /// game gave them, then `steps` steps timed.
    double Frame(const CarState& before, const CarState& inputs, int steps) {
        m_car->SetPose(before.position, before.rotation);
        m_car->SetVelocity(before.velocity);
        m_car->SetAngularVelocity(before.angularVelocity);
        for (size_t i = 0; i < m_wheels.size() && 3 * i + 2 < inputs.wheels.size(); ++i) {
            m_wheels[i]->motorTorque = inputs.wheels[3 * i];
            m_wheels[i]->brakeTorque = inputs.wheels[3 * i + 1];
            m_wheels[i]->steerAngle = inputs.wheels[3 * i + 2];
        }
        double us = 0;
        for (int k = 0; k < steps; ++k) {
            auto t0 = std::chrono::steady_clock::now();
            m_world.Step();
            auto t1 = std::chrono::steady_clock::now();
            us += std::chrono::duration<double, std::micro>(t1 - t0).count();
        }
        m_total += us;
        m_steps += steps;
        return us;
    }

    double perStep() const { return m_steps ? m_total / static_cast<double>(m_steps) : 0; }

  private:
    physics::PhysicsWorld m_world;
    physics::Body* m_car = nullptr;
    std::vector<physics::Wheel*> m_wheels;
    double m_total = 0;
    long m_steps = 0;
};

/// Game frames between two stretches of floor frames: short enough that a machine whose speed drifts
/// (another load, a clock change) slows both alike, long enough that each keeps its own caches warm.
constexpr size_t kFloorBlock = 64;

/// Drives one level to its end; false when it could not be entered.
bool RunLevel(const std::string& scene, int level, bool fixture, LevelResult& out) {
    testing_road::RoadWorld store("bench"); // a new player: nothing left over from the last level
    out.scene = scene;
    out.level = level;
    std::vector<double> us, driver, floorUs;
    std::vector<int> stepsPerFrame;
    std::vector<size_t> firstState; // index into `after` of the state after this frame's steps
    std::vector<CarState> after;
    FloorScene floor;
    std::unique_ptr<FloorWorld> floorWorld;
    size_t replayed = 0; // driven frames the floor has replayed
    auto replay = [&] {
        for (; replayed < stepsPerFrame.size(); ++replayed) {
            const size_t state = firstState[replayed];
            if (stepsPerFrame[replayed] == 0 || state == 0 || state >= after.size() || !floorWorld) continue;
            floorUs[replayed] = floorWorld->Frame(after[state - 1], after[state], stepsPerFrame[replayed]);
        }
    };
    {
        Runtime rt;
        if (fixture) store.Register();
        try {
            store.Enter(rt, level, scene);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "bench_level: %s level %d: %s\n", scene.c_str(), level, e.what());
            return false;
        }
        game::AddAutopilot(rt);
        game::Autopilot::MeasureCost(true);
        us.reserve(20000);
        driver.reserve(20000);
        const physics::PhysicsWorld* world = nullptr;
        uint64_t lastStep = 0;
        Ref<Rigidbody> carBody;
        Ref<game::Autopilot> pilot;
        const char* slowEnv = std::getenv("STUNTCAR_BENCH_SLOW_US"); // prints the frames above it
        const double slowUs = slowEnv ? std::atof(slowEnv) : 0;
        for (long frame = 0; frame < 60L * 600 && !rt.quitRequested(); ++frame) {
            const double cost0 = game::Autopilot::costSeconds();
            const long allocations0 = g_allocations.load();
            const uint64_t trees0 = GameObject::hierarchyVersion();
            g_stacksKept = 0;
            t_counting = true;
            auto t0 = std::chrono::steady_clock::now();
            rt.Frame();
            auto t1 = std::chrono::steady_clock::now();
            t_counting = false;
            const long allocated = g_allocations.load() - allocations0;
            const bool treesChanged = GameObject::hierarchyVersion() != trees0;
            const double cost = (game::Autopilot::costSeconds() - cost0) * 1e6;

            // Outside the timed part: where the car is, for the floor.
            Scene* active = rt.activeScene();
            if (!active) continue;
            physics::PhysicsWorld& w = PhysicsScene::Of(*active).world();
            if (&w != world) { // a new scene (a lost life reloads it)
                world = &w;
                lastStep = w.stepCount();
                carBody.Reset();
                pilot.Reset();
            }
            if (!pilot) pilot = FindObjectOfType<game::Autopilot>();
            if (!carBody)
                if (auto car = GameObject::FindWithTag("Player")) carBody = car->GetComponent<Rigidbody>();
            const int steps = static_cast<int>(w.stepCount() - lastStep);
            lastStep = w.stepCount();
            physics::Body* body = carBody ? carBody->body() : nullptr;
            if (body && !floor.haveCar && pilot && pilot->started()) {
                CaptureCar(floor, *carBody, *body);
                CaptureStatics(floor); // the level's pieces are live by now
                floorWorld = std::make_unique<FloorWorld>(floor, body->position());
            }
            if (body && steps > 0) after.push_back(Capture(*body));
            if (pilot && pilot->started() && Time::timeScale() > 0) {
                us.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
                driver.push_back(cost);
                if (treesChanged) {
                    ++out.framesChangingTrees;
                } else {
                    ++out.steadyFrames;
                    if (allocated > 0) {
                        ++out.steadyFramesAllocating;
                        if (g_keepStacks) PrintStacks(us.size() - 1);
                    }
                }
                if (allocated > 0) {
                    ++out.framesAllocating;
                    out.allocations += allocated;
                    out.mostInAFrame = std::max(out.mostInAFrame, allocated);
                }
                if (slowUs > 0 && us.back() - cost > slowUs)
                    std::fprintf(stderr,
                                 "slow frame %zu: %.1f us (driver %.1f), %d steps, %ld allocations%s\n",
                                 us.size() - 1, us.back() - cost, cost, steps, allocated,
                                 treesChanged ? ", object trees changed" : "");
                stepsPerFrame.push_back(body ? steps : 0);
                const auto& moving = w.bt().getNonStaticRigidBodies();
                size_t others = 0, kinematics = 0;
                for (int i = 0; i < moving.size(); ++i) {
                    if (moving[i]->isKinematicObject()) ++kinematics;
                    if (moving[i]->isStaticOrKinematicObject() || (body && moving[i] == body->bt())) continue;
                    ++others;
                    if (moving[i]->isActive()) ++out.awakeOthers;
                }
                out.others = std::max(out.others, others);
                out.kinematics = std::max(out.kinematics, kinematics);
                out.gameStatics = static_cast<size_t>(w.bt().getNumCollisionObjects() - moving.size());
                firstState.push_back(body && steps > 0 ? after.size() - 1 : 0);
                floorUs.push_back(0);
                if (stepsPerFrame.size() - replayed >= kFloorBlock) replay();
            }
        }
        replay();
        game::Autopilot::MeasureCost(false);
        game::AutopilotEndOfRun(); // prints the result line when no dialog has shown
        out.line = game::AutopilotResultLine();
    }
    if (us.empty() || !floor.haveCar) {
        std::printf("%s level %d: no frames driven\n", scene.c_str(), level);
        return false;
    }
    std::vector<double> game(us.size());
    for (size_t i = 0; i < us.size(); ++i)
        game[i] = us[i] - driver[i];
    out.frames = us.size();
    out.all = Of(us);
    out.game = Of(game);
    out.driver = Of(driver);
    out.floor = Of(floorUs);
    out.floorPerStep = floorWorld ? floorWorld->perStep() : 0;
    out.floorStatics = floor.statics.size();
    out.ok = true;
    return true;
}

int LevelCount(const std::string& scene) {
    testing_road::RoadWorld store("bench");
    Runtime rt;
    try {
        store.Enter(rt, 0, scene);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_level: %s: %s\n", scene.c_str(), e.what());
        return 0;
    }
    auto loader = FindObjectOfType<game::LevelLoader>();
    return loader ? static_cast<int>(loader->Levels.size()) : 0;
}

} // namespace

int main(int argc, char** argv) {
    Log::SetQuiet(true);
    if (std::getenv("STUNTCAR_BENCH_ALLOC_STACKS")) {
        g_keepStacks = true;
        void* warm[1];
        backtrace(warm, 1); // loads the unwinder now, not inside a counted frame
    }
    struct Job {
        std::string scene;
        int level; ///< -1: every level
    };
    std::vector<Job> jobs;
    bool fixture = false;
    int repeats = 3;
    int reloads = 1;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--reloads" && i + 1 < argc) {
            reloads = std::max(1, std::atoi(argv[++i]));
            continue;
        }
        if (a == "--repeat" && i + 1 < argc) {
            repeats = std::max(1, std::atoi(argv[++i]));
            continue;
        }
        if (a == "fixture") {
            fixture = true;
            jobs.push_back({"RoadLevel", 0});
            continue;
        }
        const auto colon = a.find(':');
        if (colon == std::string::npos)
            jobs.push_back({a, -1});
        else
            jobs.push_back({a.substr(0, colon), std::atoi(a.c_str() + colon + 1)});
    }
    if (jobs.empty()) {
        // The level packs: the build list after the splash and the garage, where a scene file exists.
        const auto list = SceneManager::BuildList();
        for (size_t i = 2; i < list.size(); ++i)
            if (std::filesystem::exists(std::string(STUNTCAR_ASSET_DIR) + "/scenes/" + list[i] + ".json"))
                jobs.push_back({list[i], -1});
    }

    std::map<std::string, LevelResult> heaviest; // per scene
    std::vector<std::string> order;
    for (const Job& job : jobs) {
        std::vector<int> levels;
        if (job.level >= 0)
            levels.push_back(job.level);
        else
            for (int l = 0, n = LevelCount(job.scene); l < n; ++l)
                levels.push_back(l);
        if (levels.empty()) continue; // not a level pack
        for (int level : levels) {
            // The least disturbed of a few runs (the same frames each time: the run is deterministic).
            LevelResult r;
            bool any = false;
            for (int rep = 0; rep < repeats; ++rep) {
                LevelResult one;
                if (!RunLevel(job.scene, level, fixture, one)) break;
                if (!any) {
                    r = one;
                } else {
                    if (one.game.median < r.game.median) {
                        r.all = one.all;
                        r.game = one.game;
                        r.driver = one.driver;
                    }
                    if (one.floor.median < r.floor.median) {
                        r.floor = one.floor;
                        r.floorPerStep = one.floorPerStep;
                    }
                }
                any = true;
            }
            if (!any) continue;
            std::printf("%s level %d: %zu frames; us/frame median %.1f p99 %.1f mean %.1f with the driver; "
                        "without it median %.1f p99 %.1f mean %.1f; driver mean %.2f (%.1f %%); floor median "
                        "%.1f mean %.1f (%.1f us/step); ratio %.2f\n",
                        r.scene.c_str(), r.level, r.frames, r.all.median, r.all.p99, r.all.mean,
                        r.game.median, r.game.p99, r.game.mean, r.driver.mean,
                        100.0 * r.driver.mean / r.all.mean, r.floor.median, r.floor.mean, r.floorPerStep,
                        r.game.median / r.floor.median);
            std::printf(
                "  frames that allocate %ld (%ld allocations, at most %ld in one), of them steady %ld; "
                "frames that change the object trees %ld\n",
                r.framesAllocating, r.allocations, r.mostInAFrame, r.steadyFramesAllocating,
                r.framesChangingTrees);
            std::printf("  physics the floor does not do: %zu other dynamic bodies (crates), %.1f of them "
                        "awake a frame; "
                        "%zu kinematic bodies (pushers, pick-ups); %zu static bodies with the triggers (the "
                        "floor's %zu)\n",
                        r.others,
                        static_cast<double>(r.awakeOthers) /
                            static_cast<double>(std::max<size_t>(r.frames, 1)),
                        r.kinematics, r.gameStatics, r.floorStatics);
            std::printf("  %s\n", r.line.c_str());
            std::fflush(stdout);
            auto it = heaviest.find(r.scene);
            if (it == heaviest.end()) {
                order.push_back(r.scene);
                heaviest[r.scene] = r;
            } else if (r.game.median > it->second.game.median) {
                it->second = r;
            }
        }
    }
    if (order.empty()) {
        std::printf("bench_level: no level driven\n");
        return 1;
    }
    std::printf(
        "\nheaviest level of each pack (goal: median <= %.1f x the same run's floor, p99 <= %.0f us):\n",
        kRatioGoal, kP99Goal);
    double worst = 0;
    bool missed = false;
    for (const std::string& scene : order) {
        const LevelResult& r = heaviest[scene];
        const double ratio = r.game.median / r.floor.median;
        const bool ratioMet = ratio <= kRatioGoal, p99Met = r.game.p99 <= kP99Goal;
        missed |= !(ratioMet && p99Met);
        worst = std::max(worst, ratio);
        std::printf("%s level %d: median %.1f us, floor %.1f us, ratio %.2f (%s), p99 %.1f us (%s): %s\n",
                    scene.c_str(), r.level, r.game.median, r.floor.median, ratio, ratioMet ? "met" : "missed",
                    r.game.p99, p99Met ? "met" : "missed", ratioMet && p99Met ? "met" : "missed");
    }
    // Steady: a driven frame that made, removed, moved and switched on or off no object. Frames
    // with an event (a save point, a respawning obstacle, a boost starting) are counted apart.
    long steady = 0, steadyAllocating = 0, allocating = 0, allocations = 0;
    for (const std::string& scene : order) {
        const LevelResult& r = heaviest[scene];
        steady += r.steadyFrames;
        steadyAllocating += r.steadyFramesAllocating;
        allocating += r.framesAllocating;
        allocations += r.allocations;
    }
    std::printf("steady frames that allocate, on those levels: %ld of %ld (goal 0): %s\n", steadyAllocating,
                steady, steadyAllocating ? "missed" : "met");
    std::printf("driven frames that allocate, events included, on those levels: %ld (%ld allocations)\n",
                allocating, allocations);
    if (!fixture) {
        // A lost life loads the level again: the frame that does it, on the first pack's first level.
        std::vector<ReloadResult> all;
        for (int rep = 0; rep < repeats; ++rep) {
            const auto some = MeasureReloads(order.front(), 0, reloads);
            all.insert(all.end(), some.begin(), some.end());
        }
        if (all.empty()) {
            std::printf("reload after a lost life: not seen\n");
        } else {
            std::sort(all.begin(), all.end(), [](auto& a, auto& b) { return a.ms < b.ms; });
            const ReloadResult& best = all.front();
            const ReloadResult& median = all[all.size() / 2];
            double after = 0;
            for (const ReloadResult& one : all)
                after = std::max(after, one.afterMs);
            std::printf("reload after a lost life (%s level 0), %zu reloads: best %.2f ms, median %.2f ms, "
                        "%ld allocations (goal < %.0f ms): %s; the slowest of the 30 frames after a reload "
                        "%.2f ms\n",
                        order.front().c_str(), all.size(), best.ms, median.ms, best.allocations,
                        kReloadGoalMs, best.ms < kReloadGoalMs ? "met" : "missed", after);
        }
    }
    std::printf("ratio %.2f (the worst of the heaviest levels); frame goals %s\n", worst,
                missed ? "missed" : "met");
    return 0;
}
