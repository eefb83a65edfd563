// Headless frame cost of a scene with 5,000 objects, 500 of them with an Update and 100 running a
// routine. Prints µs per frame (median and p99). Goal: under 200 µs.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/core/Scene.h"
#include "platform/core/TypeRegistry.h"

using namespace eng;

namespace {

// Builds one scene of object trees in a headless runtime, spreads three small behaviours over it,
// then times whole frames one by one. Main builds the trees first, adds the components in a second
// walk, runs untimed frames and only then samples. The printed figures come from the sorted
// samples.
class Spinner : public Behaviour {
    COMPONENT(Spinner)
  public:
    void Update() override { transform().Rotate({0, 90.0f * Time::deltaTime(), 0}); }
};
REGISTER_COMPONENT(Spinner)

class Blinker : public Behaviour {
    COMPONENT(Blinker)
  public:
    int ticks = 0;
    void Start() override { StartCoroutine(Blink(), "Blink"); }
    // The loop has no exit, so a started routine keeps running through the timed frames. Each
    // round waits 0.25 s, counts a tick, then yields one more frame.
    Routine Blink() {
        for (;;) {
            co_await WaitForSeconds(0.25f);
            ++ticks;
            co_await NextFrame();
        }
    }
};
REGISTER_COMPONENT(Blinker)

class Still : public Behaviour {
    // Overrides nothing, so it gives the remaining objects a component without an Update or a
    // routine.
    COMPONENT(Still)
};
REGISTER_COMPONENT(Still)

} // namespace

int main() {
    Log::SetQuiet(true);
    Runtime rt;
    Scene& scene = rt.NewScene("Bench");
    // 50 roots with 33 children of two leaves each: 50 x (1 + 33 x 3) = 5,000 objects.
    int made = 0;
    for (int r = 0; r < 50; ++r) {
        auto root = std::make_unique<GameObject>("Root" + std::to_string(r));
        for (int c = 0; c < 33; ++c) {
            auto child = std::make_unique<GameObject>("Child");
            child->AttachChild(std::make_unique<GameObject>("Leaf"));
            child->AttachChild(std::make_unique<GameObject>("Leaf"));
            root->AttachChild(std::move(child));
        }
        // The tree is complete before ownership passes to the scene; `root` is null afterwards, so
        // the call chains on the returned object.
        scene.AddRoot(std::move(root)).RefreshActivity();
    }
    int objects = 0;
    scene.ForEachObject([&](GameObject&) {
        ++objects;
        return true;
    });
    scene.ForEachObject([&](GameObject& o) {
        // `made` before the increment picks the type: 0-499 Spinner, 500-599 Blinker, 600-4999
        // Still.
        if (made < 500)
            o.AddComponent<Spinner>();
        else if (made < 600)
            o.AddComponent<Blinker>();
        else
            o.AddComponent<Still>();
        ++made;
        return made < 5000;
    });
    for (int i = 0; i < 60; ++i)
        rt.Frame(); // warm up

    const int frames = 5000;
    std::vector<double> us;
    // Reserved up front so that no push_back reallocates between timed frames.
    us.reserve(frames);
    for (int i = 0; i < frames; ++i) {
        auto t0 = std::chrono::steady_clock::now();
        rt.Frame();
        us.push_back(
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
    }
    std::sort(us.begin(), us.end());
    std::printf("objects %d (%d with a component), with Update 500, with a routine 100, frames %d\n", objects,
                made, frames);
    // Needs the sorted order: with 5,000 samples the median is index 2500 and p99 index 4950.
    std::printf("frame median %.1f us, p99 %.1f us (goal: under 200 us)\n", us[frames / 2],
                us[frames * 99 / 100]);
    return 0;
}
