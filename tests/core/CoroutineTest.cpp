// Routines: waits in scaled and unscaled time, nesting, stopping by name and with the object.
#include "core/CoreFixture.h"

#include "platform/core/TypeRegistry.h"

using namespace eng;
using testing_core::CoreTest;

namespace {

// Runs routines on a component that appends a word to `events` at each step it reaches, so a test
// can read off how far each routine got. The tests build a bare object, add a Waiter, start
// routines under a name and step the virtual clock with Frames. That name is what StopCoroutine
// matches and what the log prints after a throw. runningRoutineCount shows whether a routine is
// still alive.
class Waiter : public Behaviour {
    COMPONENT(Waiter)
  public:
    std::vector<std::string> events;
    Routine Scaled(float s) {
        co_await WaitForSeconds(s);
        events.push_back("scaled");
    }
    Routine Realtime(float s) {
        co_await WaitForSecondsRealtime(s);
        events.push_back("realtime");
    }
    Routine Inner() {
        events.push_back("inner-start");
        co_await NextFrame();
        events.push_back("inner-end");
    }
    // Awaits the inner routine, so "outer-end" can only come after "inner-end"; both arrive in the
    // same frame.
    Routine Outer() {
        co_await Inner();
        events.push_back("outer-end");
    }
    // The flag is captured by pointer and read again at each check, so the caller's variable must
    // live as long as the routine waits.
    Routine Until(bool* flag) {
        co_await WaitUntil([flag] { return *flag; });
        events.push_back("until");
    }
    // Waits a frame first, so the throw comes from a later resume and not from inside
    // StartCoroutine.
    Routine Throws() {
        co_await NextFrame();
        throw std::runtime_error("bad step");
    }
};
REGISTER_COMPONENT(Waiter)

} // namespace

TEST_F(CoreTest, WaitForSecondsStandsStillAtTimeScaleZeroButRealtimeRuns) {
    auto& scene = runtime->NewScene("T");
    auto& go = scene.AddRoot(std::make_unique<GameObject>("W"));
    go.RefreshActivity();
    Waiter& w = go.AddComponent<Waiter>();
    w.StartCoroutine(w.Scaled(0.5f), "s");
    w.StartCoroutine(w.Realtime(0.5f), "r");
    Time::SetTimeScale(0);
    Frames(60); // one virtual second
    EXPECT_EQ(w.events, std::vector<std::string>{"realtime"});
    Time::SetTimeScale(1);
    // 29 frames make 0.483 s and the two after them 0.517 s, which steps over the 0.5 s mark
    // without resting on how frame 30 rounds.
    Frames(29); // 29/60 s < 0.5 s
    EXPECT_EQ(w.events.size(), 1u);
    Frames(2);
    EXPECT_EQ(w.events, (std::vector<std::string>{"realtime", "scaled"}));
}

TEST_F(CoreTest, NestedRoutinesUntilAndStopping) {
    auto& scene = runtime->NewScene("T");
    auto& go = scene.AddRoot(std::make_unique<GameObject>("W"));
    go.RefreshActivity();
    Waiter& w = go.AddComponent<Waiter>();
    bool flag = false;
    w.StartCoroutine(w.Outer(), "outer");
    w.StartCoroutine(w.Until(&flag), "until");
    // StartCoroutine runs a routine up to its first wait at once, so this entry is there before
    // any frame.
    EXPECT_EQ(w.events, std::vector<std::string>{"inner-start"});
    Frames(1);
    EXPECT_EQ(w.events, (std::vector<std::string>{"inner-start", "inner-end", "outer-end"}));
    w.StopCoroutine("until");
    // Set only after the stop: a routine still alive would add "until" within the next three
    // frames.
    flag = true;
    Frames(3);
    EXPECT_EQ(w.events.size(), 3u); // stopped by name: never ran on

    w.StartCoroutine(w.Scaled(0.1f), "s");
    go.SetActive(false); // deactivation stops routines
    go.SetActive(true);
    // 0.1 s is 6 frames, so 20 would show the entry if switching the object back on resumed the
    // routine.
    Frames(20);
    EXPECT_EQ(w.events.size(), 3u);
    EXPECT_EQ(runtime->runningRoutineCount(), 0u);
}

TEST_F(CoreTest, ARoutineThatThrowsIsLoggedAndEnds) {
    LogCapture log;
    auto& scene = runtime->NewScene("T");
    auto& go = scene.AddRoot(std::make_unique<GameObject>("W"));
    go.RefreshActivity();
    Waiter& w = go.AddComponent<Waiter>();
    w.StartCoroutine(w.Throws(), "Throws");
    Frames(3);
    EXPECT_EQ(log.Count("Exception in Waiter.Throws: bad step"), 1u);
    EXPECT_EQ(runtime->runningRoutineCount(), 0u);
}

TEST_F(CoreTest, RoutinesDieWithTheirObject) {
    auto& scene = runtime->NewScene("T");
    auto& go = scene.AddRoot(std::make_unique<GameObject>("W"));
    go.RefreshActivity();
    Waiter& w = go.AddComponent<Waiter>();
    bool never = false; // a routine that would wait forever on its own
    w.StartCoroutine(w.Until(&never), "s");
    Frames(2);
    ASSERT_EQ(runtime->runningRoutineCount(), 1u);
    // Destroy waits for the end of the frame, so one more frame has to run before the count drops.
    Destroy(go);
    Frames(1);
    EXPECT_EQ(runtime->runningRoutineCount(), 0u);
}
