#include "platform/core/Runtime.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <stdexcept>

#include "platform/core/Guard.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneLoader.h"
#include "platform/core/TypeRegistry.h"

namespace eng {

namespace {
/// Time a frame gives the copy of the running scene kept for its next load: the whole copy of a
/// level pack (about 3 ms) is ready well before the start lights go green.
constexpr int kSceneCopyMicrosPerFrame = 400;

std::multimap<SubsystemOrder, SubsystemFactory>& Factories() {
    static std::multimap<SubsystemOrder, SubsystemFactory> f;
    return f;
}
} // namespace

bool RegisterSubsystem(SubsystemOrder order, SubsystemFactory factory) {
    Factories().emplace(order, std::move(factory));
    return true;
}

void LogException(std::string_view className, std::string_view method, const std::exception_ptr& error) {
    std::string what = "unknown exception";
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        what = e.what();
    } catch (...) {
    }
    Log::Error("Exception in " + std::string(className) + "." + std::string(method) + ": " + what);
}

struct Runtime::RoutineState {
    Ref<Behaviour> owner;
    std::string ownerType;
    std::string name;
    std::vector<Routine::Handle> stack; ///< innermost last
    bool finished = false;
    ~RoutineState() {
        for (auto it = stack.rbegin(); it != stack.rend(); ++it)
            it->destroy();
    }
};

Runtime::Runtime(RuntimeOptions options) : m_options(std::move(options)) {
    if (s_current) throw std::logic_error("only one Runtime may exist at a time");
    TypeRegistry::Get().CheckAtStartUp();
    s_current = this;
    Time::Reset();
    m_persistent = std::make_unique<Scene>("DontDestroyOnLoad", -1);
    m_persistent->Wake();
    for (auto& [order, factory] : Factories())
        if (auto s = factory(*this)) m_subsystems.push_back(std::move(s));
}

Runtime::~Runtime() {
    // Unload while the subsystems still exist (components unregister from them), then drop them.
    if (m_active) {
        for (auto& s : m_subsystems)
            s->SceneUnloading(*m_active);
        m_active->Unload();
        m_active.reset();
    }
    for (auto& s : m_subsystems)
        s->SceneUnloading(*m_persistent);
    m_persistent->Unload();
    m_routines.clear();
    m_persistent.reset();
    // Last made, first gone: the renderer frees its GL objects while the window's context still
    // exists, and each subsystem can still reach the ones made before it.
    while (!m_subsystems.empty()) {
        std::unique_ptr<Subsystem> last = std::move(m_subsystems.back());
        m_subsystems.pop_back();
        last.reset();
    }
    SceneLoader::ForgetBuiltScenes(); // with them the assets they hold
    s_current = nullptr;
    Time::Reset();
}

Runtime& Runtime::Get() {
    if (!s_current) throw std::logic_error("no Runtime is running");
    return *s_current;
}

void Runtime::AddSubsystem(std::unique_ptr<Subsystem> s) {
    m_subsystems.push_back(std::move(s));
}

void Runtime::ForEachLoadedScene(const std::function<void(Scene&)>& fn) const {
    if (m_active) fn(*m_active);
    if (m_persistent) fn(*m_persistent);
}

Scene& Runtime::NewScene(const std::string& name) {
    if (m_active) {
        for (auto& s : m_subsystems)
            s->SceneUnloading(*m_active);
        m_active->Unload();
    }
    m_active = std::make_unique<Scene>(name, -1);
    m_active->Wake();
    for (auto& s : m_subsystems)
        s->SceneLoaded(*m_active);
    return *m_active;
}

void Runtime::RequestSceneSwitch(std::function<void()> doSwitch) {
    m_pendingSwitch = std::move(doSwitch);
}

// ---- the frame ----
//
// One frame, in order:
//  1. input events of the frame are collected (and finished web requests delivered);
//  2. the scene switch requested last frame happens (old scene destroyed, new one created, Awake for all);
//  3. Start for components that have not started;
//  4. fixed steps: as many 0.02 s steps as scaled time allows (none at time scale 0): FixedUpdate,
//     physics step, trigger and collision callbacks;
//  5. Update; then UI events (button clicks, pointer events) dispatched;
//  6. routines waiting for the next frame, for seconds, for a condition or for a finished async
//     operation resume;
//  7. animators advance; LateUpdate;
//  8. render (window runs only); a driver that draws on the processor presents the frame during the
//     next frame's render step instead (late present, Renderer.h);
//  9. routines waiting for the end of the frame resume;
// 10. destroyed objects are removed; a requested scene load is armed for the next frame.
void Runtime::Frame() {
    m_inFrame = true;
    if (headless()) WaitForExternalOperations();
    AdvanceClock();

    // 1.
    for (auto& s : m_subsystems)
        s->BeginFrame();

    // 2.
    if (m_armedSwitch) {
        auto doSwitch = std::move(m_armedSwitch);
        m_armedSwitch = nullptr;
        doSwitch();
    }

    // 3.
    RunStarts();

    // 4.
    if (Time::timeScale() > 0.0f) {
        m_fixedAccumulator += Time::s_deltaTime;
        const double step = Time::fixedDeltaTime();
        int steps = 0;
        while (m_fixedAccumulator >= step - 1e-9 && steps < 8) {
            m_fixedAccumulator -= step;
            ++steps;
            Time::s_inFixedStep = true;
            RunList<&Behaviour::FixedUpdate>(1, "FixedUpdate");
            for (auto& s : m_subsystems)
                s->FixedStep(static_cast<float>(step));
            Time::s_inFixedStep = false;
        }
        if (steps == 8 && m_fixedAccumulator > step) m_fixedAccumulator = 0; // drop what a hitch left
    }

    // 5.
    RunList<&Behaviour::Update>(0, "Update");
    for (auto& s : m_subsystems)
        s->AfterUpdate();

    // 6.
    ResumeRoutines(false);

    // 7.
    for (auto& s : m_subsystems)
        s->Animate(Time::deltaTime());
    RunList<&Behaviour::LateUpdate>(2, "LateUpdate");
    for (auto& s : m_subsystems)
        s->AfterLateUpdate();

    // 8.
    if (!headless())
        for (auto& s : m_subsystems)
            s->Render();

    // 9.
    ResumeRoutines(true);

    // 10.
    if (!m_delayedDestroy.empty()) {
        auto due = [](const std::pair<Handle, double>& d) { return Time::timeAsDouble() >= d.second; };
        for (auto& d : m_delayedDestroy)
            if (due(d))
                if (Object* o = HandleTable::Get(d.first)) QueueDestroy(*o);
        std::erase_if(m_delayedDestroy, due);
    }
    FlushDestroyQueue();
    if (m_pendingSwitch) {
        m_armedSwitch = std::move(m_pendingSwitch);
        m_pendingSwitch = nullptr;
    }
    for (auto& l : m_lists)
        if (l.nulls > 0) l.Compact(static_cast<int>(&l - m_lists));
    // A little of the copy of the running scene kept ready for its next load (a lost life).
    SceneLoader::PrepareCopies(std::chrono::microseconds(kSceneCopyMicrosPerFrame));
    m_inFrame = false;
}

int Runtime::Run(uint64_t maxFrames) {
    for (uint64_t i = 0; !m_quit && (maxFrames == 0 || i < maxFrames); ++i)
        Frame();
    return m_exitCode;
}

void Runtime::Quit(int exitCode) {
    if (!m_quit) m_exitCode = exitCode;
    m_quit = true;
}

void Runtime::AdvanceClock() {
    float unscaled = Time::kVirtualFrame;
    if (m_frameClock) unscaled = std::clamp(m_frameClock(), 0.0f, Time::maximumDeltaTime);
    ++Time::s_frameCount;
    Time::s_unscaledDeltaTime = unscaled;
    Time::s_deltaTime = unscaled * Time::s_timeScale;
    Time::s_time += Time::s_deltaTime;
    Time::s_realtime += unscaled;
}

// ---- frame lists ----

void Runtime::DispatchList::Add(Behaviour* b, int32_t& slot) {
    slot = static_cast<int32_t>(items.size());
    items.push_back(b);
}

void Runtime::DispatchList::Remove(int32_t& slot) {
    if (slot < 0 || static_cast<size_t>(slot) >= items.size()) return;
    items[static_cast<size_t>(slot)] = nullptr;
    ++nulls;
    slot = -1;
}

void Runtime::DispatchList::Compact(int listIndex) {
    size_t out = 0;
    for (size_t i = 0; i < items.size(); ++i) {
        if (!items[i]) continue;
        items[out] = items[i];
        items[out]->m_listSlot[listIndex] = static_cast<int32_t>(out);
        ++out;
    }
    items.resize(out);
    nulls = 0;
}

void Runtime::Enlist(Behaviour& b) {
    static constexpr uint32_t bits[3] = {kCallsUpdate, kCallsFixedUpdate, kCallsLateUpdate};
    for (int i = 0; i < 3; ++i)
        if ((b.m_callbacks & bits[i]) && b.m_listSlot[i] < 0) m_lists[i].Add(&b, b.m_listSlot[i]);
}

void Runtime::Delist(Behaviour& b) {
    for (int i = 0; i < 3; ++i)
        if (b.m_listSlot[i] >= 0) m_lists[i].Remove(b.m_listSlot[i]);
}

void Runtime::QueueStart(Behaviour& b) {
    b.m_pendingStart = true;
    m_startQueue.emplace_back(&b);
}

void Runtime::RunStarts() {
    // A Start may enable more components; they start in this pass too.
    for (size_t i = 0; i < m_startQueue.size(); ++i) {
        Behaviour* b = m_startQueue[i].get();
        if (!b) continue;
        b->m_pendingStart = false;
        if (b->m_started || !b->m_live || b->isBeingDestroyed()) continue;
        b->m_started = true;
        Guarded(b->typeName(), "Start", [&] { b->Start(); });
    }
    m_startQueue.clear();
}

template <void (Behaviour::*Fn)()>
void Runtime::RunList(int list, std::string_view method) {
    DispatchList& l = m_lists[list];
    const size_t n = l.items.size(); // components enlisted during the pass wait for the next one
    for (size_t i = 0; i < n; ++i) {
        Behaviour* b = l.items[i];
        // The next behaviour is read in while this one runs (a hint only: it may be gone by then).
        if (i + 1 < l.items.size()) __builtin_prefetch(l.items[i + 1]);
        if (!b || !b->m_started || b->isBeingDestroyed()) continue;
        Guarded([b] { return b->typeName(); }, method, [b] { (b->*Fn)(); });
    }
}

// ---- contact callbacks ----

namespace {
/// Calls `method` on each live behaviour of `target`; stops once the object is being destroyed (a
/// handler that destroys it ends its further callbacks this frame).
template <class Call>
void DispatchContact(GameObject& target, const char* method, Call call) {
    if (target.isBeingDestroyed()) return;
    Ref<GameObject> self(&target);
    target.ForEachLiveBehaviour([&](Behaviour& b) {
        if (!self || target.isBeingDestroyed()) return;
        Guarded(b.typeName(), method, [&] { call(b); });
    });
}
} // namespace

void Runtime::DispatchTrigger(GameObject& target, Collider& other, bool enter) {
    if (enter)
        DispatchContact(target, "OnTriggerEnter", [&](Behaviour& b) { b.OnTriggerEnter(other); });
    else
        DispatchContact(target, "OnTriggerExit", [&](Behaviour& b) { b.OnTriggerExit(other); });
}

void Runtime::DispatchCollision(GameObject& target, Collision& collision, bool enter) {
    if (enter)
        DispatchContact(target, "OnCollisionEnter", [&](Behaviour& b) { b.OnCollisionEnter(collision); });
    else
        DispatchContact(target, "OnCollisionExit", [&](Behaviour& b) { b.OnCollisionExit(collision); });
}

void Runtime::BroadcastApplicationPause(bool paused) {
    std::vector<Ref<Behaviour>> all;
    ForEachLoadedScene([&](Scene& s) {
        s.ForEachObject([&](GameObject& o) {
            o.ForEachLiveBehaviour([&](Behaviour& b) { all.emplace_back(&b); });
            return true;
        });
    });
    for (auto& r : all)
        if (Behaviour* b = r.get())
            Guarded(b->typeName(), "OnApplicationPause", [&] { b->OnApplicationPause(paused); });
}

// ---- routines ----

void Runtime::StartRoutine(Behaviour& owner, Routine routine, std::string name) {
    auto state = std::make_unique<RoutineState>();
    state->owner = Ref<Behaviour>(&owner);
    state->ownerType = std::string(owner.typeName());
    state->name = name.empty() ? std::string("Coroutine") : std::move(name);
    state->stack.push_back(routine.Release());
    RoutineState& r = *state;
    m_routines.push_back(std::move(state));
    Step(r); // runs until its first wait
}

void Runtime::StopRoutines(const Behaviour& owner, const std::string* name) {
    for (auto& r : m_routines) {
        if (r->finished || r->owner.get() != &owner) continue;
        if (name && r->name != *name) continue;
        r->finished = true; // freed after the next resume pass, never while it may be running
    }
}

size_t Runtime::runningRoutineCount() const {
    return static_cast<size_t>(
        std::count_if(m_routines.begin(), m_routines.end(), [](auto& r) { return !r->finished; }));
}

bool Runtime::Ready(RoutineState& r, bool endOfFrame) const {
    const Wait& w = r.stack.back().promise().wait;
    const uint64_t frame = Time::frameCount();
    if (endOfFrame) return w.kind == Wait::Kind::EndOfFrame;
    switch (w.kind) {
    case Wait::Kind::None:
        return true;
    case Wait::Kind::NextFrame:
        return w.frame < frame;
    case Wait::Kind::Seconds:
        return w.frame < frame && Time::timeAsDouble() >= w.until - 1e-9;
    case Wait::Kind::Realtime:
        return w.frame < frame && Time::realtimeAsDouble() >= w.until - 1e-9;
    case Wait::Kind::Until:
        return w.frame < frame && (!w.predicate || w.predicate());
    case Wait::Kind::Async:
        return !w.op || w.op->isDone();
    case Wait::Kind::EndOfFrame:
    case Wait::Kind::Child:
        return false;
    }
    return false;
}

void Runtime::Step(RoutineState& r) {
    while (!r.finished && !r.stack.empty()) {
        Behaviour* owner = r.owner.get();
        if (!owner || owner->isBeingDestroyed() || !owner->gameObject().activeInHierarchy()) {
            r.finished = true;
            return;
        }
        Routine::Handle top = r.stack.back();
        top.promise().wait = Wait{};
        bool ok = Guarded(r.ownerType, r.name, [&] {
            top.resume();
            if (top.promise().error) std::rethrow_exception(std::exchange(top.promise().error, nullptr));
        });
        if (!ok) {
            r.finished = true;
            return;
        }
        if (top.done()) {
            top.destroy();
            r.stack.pop_back();
            if (r.stack.empty()) r.finished = true;
            continue; // the parent goes on at once
        }
        Wait& w = top.promise().wait;
        if (w.kind == Wait::Kind::Child) {
            auto child = Routine::Handle::from_address(w.child.address());
            w = Wait{};
            w.kind = Wait::Kind::Child;
            r.stack.push_back(child);
            continue; // the child runs at once
        }
        if (w.kind == Wait::Kind::Async && (!w.op || w.op->isDone())) continue;
        return;
    }
}

void Runtime::ResumeRoutines(bool endOfFrame) {
    m_iteratingRoutines = true;
    // Routines started during this pass wait for the next one (their first part ran at start).
    const size_t n = m_routines.size();
    for (size_t i = 0; i < n; ++i) {
        RoutineState& r = *m_routines[i];
        if (r.finished || r.stack.empty()) continue;
        Behaviour* owner = r.owner.get();
        if (!owner || owner->isBeingDestroyed() || !owner->gameObject().activeInHierarchy()) {
            r.finished = true;
            continue;
        }
        if (!Ready(r, endOfFrame)) continue;
        Step(r);
    }
    m_iteratingRoutines = false;
    std::erase_if(m_routines, [](const std::unique_ptr<RoutineState>& r) { return r->finished; });
}

void Runtime::WaitForExternalOperations() {
    // Headless runs are far ahead of real time: a web request a routine awaits is waited for in real
    // time, so the run gives the same frames whatever the network's speed.
    for (size_t i = 0; i < m_routines.size(); ++i) {
        RoutineState& r = *m_routines[i];
        if (r.finished || r.stack.empty()) continue;
        const Wait& w = r.stack.back().promise().wait;
        if (w.kind == Wait::Kind::Async && w.op && !w.op->isDone()) w.op->WaitRealtime();
    }
}

// ---- destruction ----

void Runtime::QueueDestroy(Object& o) {
    if (o.isBeingDestroyed()) return;
    if (auto* t = dynamic_cast<Transform*>(&o)) {
        Log::Warning("Destroy: the transform of '" + t->gameObject().name() +
                     "' can't be removed on its own; destroy the object instead");
        return;
    }
    if (auto* go = dynamic_cast<GameObject*>(&o))
        go->MarkDestroyedRecursive();
    else
        o.m_beingDestroyed = true;
    m_destroyQueue.push_back(o.handle());
}

void Runtime::FlushDestroyQueue() {
    // OnDestroy handlers may destroy more; loop until the queue stays empty.
    while (!m_destroyQueue.empty()) {
        auto queue = std::move(m_destroyQueue);
        m_destroyQueue.clear();
        for (Handle h : queue) {
            Object* o = HandleTable::Get(h);
            if (!o) continue;
            if (auto* go = dynamic_cast<GameObject*>(o)) {
                go->RunDestroyCallbacks();
                if (!HandleTable::Get(h)) continue;
                std::unique_ptr<GameObject> owned;
                if (go->parent())
                    owned = go->parent()->DetachChild(*go);
                else if (go->scene())
                    owned = go->scene()->DetachRoot(*go);
                // A template (prefab root) is not destroyed this way; it stays owned by its asset.
            } else if (auto* c = dynamic_cast<Component*>(o)) {
                if (auto* b = dynamic_cast<Behaviour*>(c)) {
                    if (b->m_live) {
                        b->m_live = false;
                        Delist(*b);
                        Guarded(b->typeName(), "OnDisable", [&] { b->OnDisable(); });
                    }
                    StopRoutines(*b, nullptr);
                    if (b->m_awake) {
                        b->m_awake = false;
                        Guarded(b->typeName(), "OnDestroy", [&] { b->OnDestroy(); });
                    }
                }
                if (HandleTable::Get(h)) c->gameObject().RemoveComponent(*c);
            }
        }
    }
}

} // namespace eng
