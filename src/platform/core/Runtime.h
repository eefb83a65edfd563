#pragma once
// The engine's frame loop and the state of one run: loaded scenes, frame lists, routines, the
// destroy queue, subsystems (input, physics, UI, render, audio, net) and the clock.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Coroutine.h"
#include "platform/core/Object.h"

namespace eng {

class Runtime;
class Scene;
class GameObject;
class Behaviour;
class Collider;
class Collision;

/// A service the frame loop drives (input, physics, UI, animation, rendering, audio, network). Each
/// hook is called at its place in the frame order (see Runtime::Frame).
class Subsystem {
  public:
    virtual ~Subsystem() = default;
    virtual const char* name() const = 0;
    /// Step 1: collect the frame's input events; deliver finished network results.
    virtual void BeginFrame() {}
    /// Step 4: one physics step of `dt` seconds, after FixedUpdate; contact callbacks after it.
    virtual void FixedStep(float) {}
    /// Step 5: after Update (UI events: clicks, pointer events).
    virtual void AfterUpdate() {}
    /// Step 7: before LateUpdate (animators advance).
    virtual void Animate(float) {}
    /// Step 7: after LateUpdate (sound follows the final poses; physics interpolation).
    virtual void AfterLateUpdate() {}
    /// Step 8: render (window runs only).
    virtual void Render() {}
    /// A scene is about to be unloaded / was loaded and woken.
    virtual void SceneUnloading(Scene&) {}
    virtual void SceneLoaded(Scene&) {}
};

struct RuntimeOptions {
    bool headless = true; ///< no window, no audio device, virtual clock
    std::string assetDir; ///< root of scenes, prefabs, sprites, sounds (empty: built-in default)
    int windowWidth = 1280;
    int windowHeight = 720;
    std::string screenshotPath; ///< window runs: write a PNG of frame `screenshotFrame`, then quit
    long screenshotFrame = 1;
    /// Window runs: frames a second at most when the display does not pace them (FramePacer);
    /// 0: no cap, < 0: the display's refresh rate (60 when it does not say).
    double maxFps = 0;
};

/// The order in which subsystems are created and their hooks called within each frame step, for
/// all of them in one place. The gaps leave room for new ones.
enum class SubsystemOrder {
    Http = 10,        ///< finished requests are delivered first, so a routine sees them this frame
    Ads = 11,         ///< the test ad network ticks after the requests it may have answered
    Physics = 100,    ///< fixed steps and contact callbacks
    Ui = 500,         ///< pointer events and clicks after Update
    SaveNotice = 510, ///< the "progress can't be saved" label, after the frame's Gui hooks
    Audio = 800,      ///< sound follows the final poses of the frame
    Window = 900,     ///< polls the window's events (window runs only)
    Input = 910,      ///< starts the input frame after the window has handed over its events
    Renderer = 950,   ///< draws last (window runs only)
};

/// Creates the subsystems each run gets; modules register a factory from a static initialiser.
/// A factory may return nullptr (a renderer in a headless run).
using SubsystemFactory = std::function<std::unique_ptr<Subsystem>(Runtime&)>;
bool RegisterSubsystem(SubsystemOrder order, SubsystemFactory factory);

class Runtime {
  public:
    explicit Runtime(RuntimeOptions options = {});
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    /// The run in progress (one at a time). Throws if none.
    static Runtime& Get();
    static Runtime* Current() { return s_current; }

    const RuntimeOptions& options() const { return m_options; }
    bool headless() const { return m_options.headless; }

    /// Runs one frame, in the order documented in Runtime.cpp.
    void Frame();
    /// Runs frames until Quit() or `maxFrames` (0: no limit). Returns the exit code.
    int Run(uint64_t maxFrames = 0);
    void Quit(int exitCode = 0);
    bool quitRequested() const { return m_quit; }
    int exitCode() const { return m_exitCode; }

    // Scenes.
    Scene* activeScene() const { return m_active.get(); }
    Scene& persistentScene() { return *m_persistent; }
    /// Loads `name` now (tests, start-up). Throws SceneDataError on bad data, std::runtime_error
    /// when the scene file is missing.
    Scene& LoadSceneNow(const std::string& name, int buildIndex);
    /// Creates an empty active scene (tests).
    Scene& NewScene(const std::string& name);
    /// Called by SceneManager: switch at step 2 of the next frame.
    void RequestSceneSwitch(std::function<void()> doSwitch);
    /// True from the end of a frame that requested a scene switch until the switch (next frame's step 2).
    bool sceneSwitchArmed() const { return static_cast<bool>(m_armedSwitch); }
    void ForEachLoadedScene(const std::function<void(Scene&)>& fn) const;

    // Subsystems.
    template <class T>
    T* subsystem() const {
        for (auto& s : m_subsystems)
            if (auto* t = dynamic_cast<T*>(s.get())) return t;
        return nullptr;
    }
    void AddSubsystem(std::unique_ptr<Subsystem> s);

    // Clock: a hook replaces the frame time (window runs measure real time).
    void SetFrameClock(std::function<float()> clock) { m_frameClock = std::move(clock); }

    // Internal (GameObject, Behaviour, SceneManager).
    void Enlist(Behaviour& b);
    void Delist(Behaviour& b);
    void QueueStart(Behaviour& b);
    void QueueDestroy(Object& o);
    void DestroyLater(Handle h, double atGameTime) { m_delayedDestroy.emplace_back(h, atGameTime); }
    void StartRoutine(Behaviour& owner, Routine routine, std::string name);
    void StopRoutines(const Behaviour& owner, const std::string* name);
    /// Contact callbacks: called by physics after its step, guarded here.
    void DispatchTrigger(GameObject& target, Collider& other, bool enter);
    void DispatchCollision(GameObject& target, Collision& collision, bool enter);
    void BroadcastApplicationPause(bool paused);
    size_t runningRoutineCount() const;

  private:
    struct RoutineState;
    struct DispatchList {
        std::vector<Behaviour*> items;
        size_t nulls = 0;
        void Add(Behaviour* b, int32_t& slot);
        void Remove(int32_t& slot);
        void Compact(int listIndex);
    };

    void AdvanceClock();
    void RunStarts();
    /// Calls `Fn` on each started behaviour of frame list `list`. `method` is its name for the
    /// guard's log, measured once here rather than at every call.
    template <void (Behaviour::*Fn)()>
    void RunList(int list, std::string_view method);
    void ResumeRoutines(bool endOfFrame);
    bool Ready(RoutineState& r, bool endOfFrame) const;
    void Step(RoutineState& r);
    void FlushDestroyQueue();
    void WaitForExternalOperations();

    static inline Runtime* s_current = nullptr;
    RuntimeOptions m_options;
    std::unique_ptr<Scene> m_active;
    std::unique_ptr<Scene> m_persistent;
    std::vector<std::unique_ptr<Subsystem>> m_subsystems;
    DispatchList m_lists[3]; // Update, FixedUpdate, LateUpdate
    std::vector<Ref<Behaviour>> m_startQueue;
    std::vector<std::unique_ptr<RoutineState>> m_routines;
    std::vector<Handle> m_destroyQueue;
    std::vector<std::pair<Handle, double>> m_delayedDestroy;
    std::function<void()> m_pendingSwitch;
    std::function<void()> m_armedSwitch;
    std::function<float()> m_frameClock;
    double m_fixedAccumulator = 0;
    bool m_inFrame = false;
    bool m_iteratingRoutines = false;
    bool m_quit = false;
    int m_exitCode = 0;
};

} // namespace eng
