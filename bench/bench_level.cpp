// A level driven by the autopilot, headless: every component of the level scene runs (HUD, clock,
// controls, track objects, camera, the car on the road's mesh collider). Prints µs per frame (median,
// p99, mean) from the first throttle to the level-complete dialog, with and without the driver's own
// time (the autopilot is not part of the game a player runs), the driver's share, and the ratio of the
// game's frame to the physics-only floor: bench_physics part a, µs per 50 Hz step × 50/60 steps per 60 fps
// frame.
//
//   bench_level [LEVEL] [FLOOR_US_PER_STEP]   LEVEL of "BeginnerLevels" (default 0); floor default 14
//   bench_level fixture                       the road fixture of the tests instead
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "../tests/road/RoadFixture.h"
#include "autopilot/Autopilot.h"
#include "level/Road.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/core/SceneManager.h"
#include "platform/core/Time.h"
#include "platform/physics/Collider.h"

int main(int argc, char** argv) {
    const std::string which = argc > 1 ? argv[1] : "0";
    const bool fixture = which == "fixture";
    const int level = fixture ? 0 : std::atoi(which.c_str());
    const double floorPerStep = argc > 2 ? std::atof(argv[2]) : 14.0;
    const double floorPerFrame = floorPerStep * 50.0 / 60.0;

    eng::Log::SetQuiet(true);
    testing_road::RoadWorld world("bench");
    std::vector<double> us;     // whole frames, µs
    std::vector<double> driver; // the autopilot's part of each, µs
    std::string scene = fixture ? "RoadLevel" : "BeginnerLevels";
    size_t roadTriangles = 0;
    {
        eng::Runtime rt;
        if (fixture) world.Register();
        try {
            world.Enter(rt, level, scene);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "bench_level: %s\n", e.what());
            return 1;
        }
        for (auto& road : eng::FindObjectsOfType<game::Road>())
            roadTriangles += road->renderTriangles();
        game::AddAutopilot(rt);
        game::Autopilot::MeasureCost(true);
        us.reserve(20000);
        driver.reserve(20000);
        for (long frame = 0; frame < 60L * 300 && !rt.quitRequested(); ++frame) {
            const double cost0 = game::Autopilot::costSeconds();
            auto t0 = std::chrono::steady_clock::now();
            rt.Frame();
            auto t1 = std::chrono::steady_clock::now();
            const double cost = (game::Autopilot::costSeconds() - cost0) * 1e6;
            auto pilot = eng::FindObjectOfType<game::Autopilot>();
            if (pilot && pilot->started() && eng::Time::timeScale() > 0) {
                us.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
                driver.push_back(cost);
            }
        }
        game::Autopilot::MeasureCost(false);
        game::AutopilotEndOfRun(); // prints the result line when no dialog has shown
    }
    if (us.empty()) {
        std::printf("bench_level: no frames driven\n");
        return 1;
    }
    struct Stats {
        double median, p99, mean;
    };
    auto stats = [](std::vector<double> v) {
        double mean = 0;
        for (double u : v)
            mean += u;
        mean /= static_cast<double>(v.size());
        std::sort(v.begin(), v.end());
        return Stats{v[v.size() / 2], v[std::min(v.size() - 1, v.size() * 99 / 100)], mean};
    };
    std::vector<double> game(us.size());
    for (size_t i = 0; i < us.size(); ++i)
        game[i] = us[i] - driver[i];
    const Stats all = stats(us), without = stats(game), pilot = stats(driver);
    std::printf("bench_level: %s level %d, %zu frames driven, road %zu render triangles\n", scene.c_str(),
                level, us.size(), roadTriangles);
    std::printf("us/frame with the driver: median %.1f  p99 %.1f  mean %.1f\n", all.median, all.p99,
                all.mean);
    std::printf("us/frame without it:      median %.1f  p99 %.1f  mean %.1f  (goal p99 <= 100)\n",
                without.median, without.p99, without.mean);
    std::printf("driver: median %.2f  p99 %.2f  mean %.2f us/frame, %.1f %% of the frame\n", pilot.median,
                pilot.p99, pilot.mean, 100.0 * pilot.mean / all.mean);
    std::printf("physics floor %.1f us/frame (%.1f us/step x 50/60)\n", floorPerFrame, floorPerStep);
    std::printf("ratio %.2f (median without the driver / floor)\n", without.median / floorPerFrame);
    return 0;
}
