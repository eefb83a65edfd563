// The frame order, the lifecycle callbacks and the exception guard.
#include "core/CoreFixture.h"

#include "platform/core/Guard.h"
#include "platform/core/TypeRegistry.h"

using namespace eng;
using testing_core::CoreTest;

namespace {

// Records the order in which lifecycle callbacks and routine steps run, and compares it with fixed
// lists. Every Tracer writes its label and the callback's name into this one shared list, so
// entries of different objects keep their true order. The list outlives a test, so each test
// clears it first, and again whenever only the entries after some step matter. Only() then picks
// out one object or one callback.
std::vector<std::string> g_trace;

class Tracer : public Behaviour {
    COMPONENT(Tracer)
  public:
    // Components made by AddComponent wake before the caller can set the label, so their first
    // entries carry this default.
    std::string label = "t";
    bool throwInUpdate = false;
    void Fields(FieldVisitor& v) override {
        v(FIELD(label));
        v(FIELD(throwInUpdate));
    }
    void Awake() override { g_trace.push_back(label + ".Awake"); }
    void OnEnable() override { g_trace.push_back(label + ".OnEnable"); }
    void Start() override {
        g_trace.push_back(label + ".Start");
        // The routine's first step runs inside this call, so "routine-start" follows "Start"
        // directly, ahead of the next object's Start.
        StartCoroutine(Steps(), "Steps");
    }
    void FixedUpdate() override { g_trace.push_back(label + ".FixedUpdate"); }
    void Update() override {
        // Recorded before the throw, so a failing Update still leaves its entry.
        g_trace.push_back(label + ".Update");
        if (throwInUpdate) throw std::runtime_error("boom");
    }
    void LateUpdate() override { g_trace.push_back(label + ".LateUpdate"); }
    void OnDisable() override { g_trace.push_back(label + ".OnDisable"); }
    void OnDestroy() override { g_trace.push_back(label + ".OnDestroy"); }

    // Two waits give two resume points: NextFrame comes back between Update and LateUpdate of the
    // following frame, EndOfFrame after that frame's LateUpdate.
    Routine Steps() {
        g_trace.push_back(label + ".routine-start");
        co_await NextFrame();
        g_trace.push_back(label + ".routine-next");
        co_await EndOfFrame();
        g_trace.push_back(label + ".routine-end");
    }
};
REGISTER_COMPONENT(Tracer)

const char* kTwo = R"({"objects": [
  {"name": "A", "components": [{"type": "Tracer", "label": "a"}]},
  {"name": "B", "components": [{"type": "Tracer", "label": "b"}]}
]})";

// Keeps the entries that contain `frag`, in trace order. The dot matters: "a.Update" doesn't match
// "a.FixedUpdate", while plain "Update" would match both as well as LateUpdate.
std::vector<std::string> Only(const std::string& frag) {
    std::vector<std::string> out;
    for (auto& t : g_trace)
        if (t.find(frag) != std::string::npos) out.push_back(t);
    return out;
}

} // namespace

TEST_F(CoreTest, AwakeForAllBeforeAnyStartThenFrameOrder) {
    g_trace.clear();
    Load("Two", kTwo);
    // Awake and OnEnable run inside the load, as a pair for each object in file order; Start waits
    // for the first frame.
    EXPECT_EQ(g_trace, (std::vector<std::string>{"a.Awake", "a.OnEnable", "b.Awake", "b.OnEnable"}));
    g_trace.clear();
    Frames(1); // 1/60 s: no fixed step yet (0.02 s)
    EXPECT_EQ(g_trace, (std::vector<std::string>{"a.Start", "a.routine-start", "b.Start", "b.routine-start",
                                                 "a.Update", "b.Update", "a.LateUpdate", "b.LateUpdate"}));
    g_trace.clear();
    Frames(1); // 2/60 s: one fixed step is due
    EXPECT_EQ(Only("a."), (std::vector<std::string>{"a.FixedUpdate", "a.Update", "a.routine-next",
                                                    "a.LateUpdate", "a.routine-end"}));
}

TEST_F(CoreTest, StartComesBeforeTheFirstFixedUpdateOfAFrameWithAFixedStep) {
    g_trace.clear();
    Load("Two", kTwo);
    Frames(1); // 1/60 s: the next frame has a fixed step due
    // Added between two frames, so its Start is still due when the next frame has a fixed step to
    // run.
    auto& c = runtime->activeScene()->AddRoot(std::make_unique<GameObject>("C"));
    c.RefreshActivity();
    c.AddComponent<Tracer>().label = "c";
    g_trace.clear(); // its Awake and OnEnable (labelled "t") ran in AddComponent
    Frames(1);
    const auto trace = Only("c.");
    ASSERT_GE(trace.size(), 3u);
    EXPECT_EQ(trace[0], "c.Start");
    EXPECT_EQ(trace[2], "c.FixedUpdate") << "after Start and its routine's first step";
}

TEST_F(CoreTest, NoFixedStepsAtTimeScaleZero) {
    g_trace.clear();
    Load("Two", kTwo);
    Time::SetTimeScale(0);
    Frames(30);
    EXPECT_TRUE(Only("FixedUpdate").empty());
    // Update goes on once a frame while the scaled clock stands still.
    EXPECT_EQ(Only("a.Update").size(), 30u);
    Time::SetTimeScale(1);
    Frames(60); // one virtual second: 50 fixed steps
    // 1 s / 0.02 s = 50. The 30 frames at scale zero must add nothing, and a step lost to rounding
    // would give 49.
    EXPECT_EQ(Only("a.FixedUpdate").size(), 50u);
}

TEST_F(CoreTest, ExceptionStopsTheCallNotTheFrame) {
    g_trace.clear();
    LogCapture log;
    Load("Two", R"({"objects": [
      {"name": "A", "components": [{"type": "Tracer", "label": "a", "throwInUpdate": true}]},
      {"name": "B", "components": [{"type": "Tracer", "label": "b"}]}]})");
    Frames(2);
    // One line for each of the two frames: a component that threw is called again in the next
    // frame.
    EXPECT_EQ(log.Count("Exception in Tracer.Update: boom"), 2u);
    EXPECT_EQ(Only("b.Update").size(), 2u);
    // The same object's LateUpdate still runs in the frames where its Update threw.
    EXPECT_EQ(Only("a.LateUpdate").size(), 2u);
}

TEST_F(CoreTest, ActivationCallbacksAndDisabledComponents) {
    g_trace.clear();
    Load("Two", R"({"objects": [
      {"name": "P", "active": false, "children": [
        {"name": "C", "components": [{"type": "Tracer", "label": "c"}]}]},
      {"name": "D", "components": [{"type": "Tracer", "label": "d", "enabled": false}]}]})");
    EXPECT_EQ(g_trace, (std::vector<std::string>{"d.Awake"})); // awake even when disabled
    EXPECT_FALSE(GameObject::Find("C"));                       // inactive objects are not found
    g_trace.clear();
    Ref<GameObject> p = GameObject::Find("D"); // found: active (the component is disabled)
    ASSERT_TRUE(p);
    // P is reached through the root list because Find passes over inactive objects. Switching it
    // on wakes C for the first time.
    runtime->activeScene()->roots()[0]->SetActive(true);
    EXPECT_EQ(g_trace, (std::vector<std::string>{"c.Awake", "c.OnEnable"}));
    EXPECT_TRUE(Obj("C").activeInHierarchy());
    g_trace.clear();
    runtime->activeScene()->roots()[0]->SetActive(false);
    EXPECT_EQ(g_trace, (std::vector<std::string>{"c.OnDisable"}));
    EXPECT_FALSE(runtime->activeScene()->roots()[0]->child(0).activeInHierarchy());
    // Switching off the parent leaves the child's own flag alone; only its state in the hierarchy
    // changes.
    EXPECT_TRUE(runtime->activeScene()->roots()[0]->child(0).activeSelf());
    // P has a single child, so index 3 is out of range and must throw.
    EXPECT_THROW(runtime->activeScene()->roots()[0]->child(3), IndexOutOfRange);
}
