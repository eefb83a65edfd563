// The autopilot on a level scene with a built road and the test car: it finishes through the
// player's controls, stays on the deck, brakes for bends, boosts on straights, carries on after a
// lost life, and the app's driver reports the result and ends the run.
#include <gtest/gtest.h>

#include <cmath>

#include "autopilot/Autopilot.h"
#include "level/Road.h"
#include "platform/core/GameObject.h"
#include "platform/core/Runtime.h"
#include "platform/core/SceneManager.h"
#include "platform/core/Time.h"
#include "platform/physics/Rigidbody.h"
#include "platform/ui/Text.h"
#include "road/RoadFixture.h"
#include "state/Keys.h"
#include "vehicle/InputSystem.h"
#include "vehicle/VehicleController2017.h"

namespace {

using game::Autopilot;

// Drives a test car over a built road with the autopilot and judges the run by what the game
// itself shows: dialogs, texts, stored coins and the exit code. The first test adds the Autopilot
// component by hand and samples car and pilot before every frame; the others use AddAutopilot,
// which also reports a result line and can ask the runtime to quit. The fixture builds the road
// world, then the runtime, then registers the level and starts capturing the log. Scene texts,
// time scale and the log's quiet flag are global, so TearDown resets them for the next test.
class AutopilotTest : public ::testing::Test {
  protected:
    void SetUp() override {
        eng::Log::SetQuiet(std::getenv("CORE_TEST_LOG") == nullptr);
        world = std::make_unique<testing_road::RoadWorld>(
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        runtime = std::make_unique<eng::Runtime>();
        world->Register();
        log = std::make_unique<eng::LogCapture>();
    }
    void TearDown() override {
        // An exception in a component's callback is logged rather than thrown to the test, so the
        // captured lines are searched to make it a failure.
        for (const std::string& line : log->lines())
            EXPECT_EQ(line.find("Exception in"), std::string::npos) << line;
        // Taken down in the reverse order of SetUp: the runtime goes while the world it was
        // running still exists.
        log.reset();
        runtime.reset();
        eng::SceneManager::ClearSceneTexts();
        eng::Time::SetTimeScale(1);
        world.reset();
        eng::Log::SetQuiet(false);
    }
    /// Frames until `done` or `seconds` of virtual time.
    template <class F>
    int RunUntil(F done, float seconds) {
        int frames = 0;
        // Runs at most seconds * 60 frames, so 120 s allows 7200. The condition is called before
        // each frame, the first included, so a callback that takes measurements sees the state the
        // last frame left. A quit request also ends the loop.
        for (; frames < static_cast<int>(seconds * 60) && !done() && !runtime->quitRequested(); ++frames)
            runtime->Frame();
        return frames;
    }
    static bool Shown(const char* path) {
        // An object that does not exist counts as not shown, so a mistyped path would make an
        // EXPECT_FALSE pass.
        auto o = eng::GameObject::Find(path);
        return o && o->activeInHierarchy();
    }

    std::unique_ptr<testing_road::RoadWorld> world;
    std::unique_ptr<eng::Runtime> runtime;
    std::unique_ptr<eng::LogCapture> log;
};

TEST_F(AutopilotTest, FinishesTheWindingLevelOnTheDeckThroughTheControls) {
    // Stored before the level is entered, so the booster is there from the start; the check on
    // boosts used further down relies on it.
    eng::Prefs::SetInt(game::keys::BoosterNo, 1);
    world->Enter(*runtime, 0);
    auto& pilotObject = runtime->activeScene()->AddRoot(std::make_unique<eng::GameObject>("Pilot"));
    eng::Ref<Autopilot> pilot(&pilotObject.AddComponent<Autopilot>());

    // Each value starts at the wrong end, so the first sample replaces it. If the car never
    // reaches the bend, minSpeedInBend stays at 1e9 and the check for slowing fails.
    float maxSpeed = 0, minSpeedInBend = 1e9f, lowestY = 1e9f;
    bool sawCentreSteer = false;
    // Both the measuring and the stop condition of the run. It also stops when car or pilot is
    // gone, as nothing can be measured then.
    auto step = [&] {
        auto car = eng::GameObject::FindWithTag("Player");
        if (!car || !pilot) return true;
        const float v = car->GetComponent<eng::Rigidbody>()->velocity().magnitude();
        maxSpeed = std::max(maxSpeed, v);
        // Setting AUTOPILOT_TRACE prints a line every 30 frames, twice per virtual second.
        if (std::getenv("AUTOPILOT_TRACE") && eng::Time::frameCount() % 30 == 0 && pilot)
            std::printf("t %.1f s %.1f v %.1f target %.1f off %.2f y %.2f\n", eng::Time::time(),
                        pilot->progress(), v, pilot->targetSpeed(), pilot->offset(),
                        car->transform().position().y);
        lowestY = std::min(lowestY, car->transform().position().y);
        // The tight right-hander around 430 m.
        if (pilot->progress() > 420 && pilot->progress() < 450) minSpeedInBend = std::min(minSpeedInBend, v);
        if (auto in = eng::FindObjectOfType<game::InputSystem>())
            sawCentreSteer |= in->GetSteerInput() == 0.0f && pilot->started();
        return Shown("Canvas/LevelCompleteDialog") || Shown("Canvas/GameOverDialog");
    };
    const int frames = RunUntil(step, 120);

    EXPECT_TRUE(Shown("Canvas/LevelCompleteDialog"))
        << "after " << frames / 60.0f << " s, at " << pilot->progress() << " of " << pilot->routeLength()
        << " m";
    EXPECT_FALSE(Shown("Canvas/GameOverDialog"));
    EXPECT_LT(pilot->worstOffsetShare(), 0.85f) << "left the deck's middle";
    EXPECT_GT(lowestY, -2.0f);
    EXPECT_GT(maxSpeed, 25.0f);
    EXPECT_LT(minSpeedInBend, maxSpeed - 5.0f) << "no slowing for the bend";
    EXPECT_TRUE(sawCentreSteer);
    EXPECT_GT(pilot->boostsUsed(), 0) << "no boost on the straights";
    std::printf("fixture level 0: %.1f s driving, worst offset %.2f of the half width, top %.1f m/s\n",
                pilot->drivingSeconds(), pilot->worstOffsetShare(), maxSpeed);
}

TEST_F(AutopilotTest, AppDriverReportsTheFinishAndEndsTheRunWithZero) {
    world->Enter(*runtime, 1, "BeginnerLevels"); // the drop-down gap
    game::AddAutopilot(*runtime);
    // The condition is never true, so only the driver's own quit request ends this before 90 s, or
    // 5400 frames.
    RunUntil([] { return false; }, 90);
    ASSERT_TRUE(runtime->quitRequested());
    EXPECT_EQ(runtime->exitCode(), 0);
    const std::string& line = game::AutopilotResultLine();
    // rfind from position 0 can only match at the start of the line, so this is a prefix check.
    EXPECT_EQ(line.rfind("autopilot: finished BeginnerLevels level 1: clock 00:", 0), 0u) << line;
    const int coins = eng::Prefs::GetInt(game::keys::TotalCoins, 0);
    EXPECT_GT(coins, 0) << "the level's reward";
    // The clock and the dialog's run time are the level's own texts.
    const std::string clock = eng::GameObject::Find("TimeDownTXT")->GetComponent<eng::Text>()->text;
    const std::string runTime = eng::GameObject::Find("Canvas/LevelCompleteDialog/Panel/RunTime/Text")
                                    ->GetComponent<eng::Text>()
                                    ->text;
    EXPECT_NE(line.find("clock " + clock + ", run time " + runTime + ", driving "), std::string::npos)
        << line;
    EXPECT_NE(line.find("lives lost 0, coins " + std::to_string(coins)), std::string::npos) << line;
    // The end of the run must not overturn a finish that was already reported.
    EXPECT_EQ(game::AutopilotEndOfRun(), 0);
}

TEST_F(AutopilotTest, CarriesOnAfterALostLifeAndReportsAGameOverAsNotFinished) {
    // Steer it off the open edge by crippling its grip on bends: every life is lost in the same place.
    world->Enter(*runtime, 0);
    game::AddAutopilot(*runtime);
    int loads = 0;
    std::string lastScene;
    // Capped at 200 virtual seconds, 12000 frames, in case the game over never comes.
    for (int i = 0; i < 60 * 200 && !runtime->quitRequested(); ++i) {
        // The value 40 doubles as a mark: a pilot that has it was already changed, while one
        // created by a reload comes with its own value. Each new driver is therefore altered and
        // counted once.
        if (auto pilot = eng::FindObjectOfType<Autopilot>(); pilot && pilot->lateralGrip != 40.0f) {
            pilot->lateralGrip = 40.0f; // takes bends far too fast
            pilot->braking = 40.0f;
            ++loads;
        }
        runtime->Frame();
    }
    ASSERT_TRUE(runtime->quitRequested());
    // The first driver counts as one, so two means at least one reload brought a new one.
    EXPECT_GE(loads, 2) << "a new driver after the reload";
    EXPECT_EQ(runtime->exitCode(), game::kAutopilotNotFinished);
    const std::string& line = game::AutopilotResultLine();
    EXPECT_EQ(line.rfind("autopilot: not finished RoadLevel level 0 (game over)", 0), 0u) << line;
}

TEST_F(AutopilotTest, ARunEndedEarlyIsReportedAsNotFinished) {
    world->Enter(*runtime, 0);
    game::AddAutopilot(*runtime);
    RunUntil([] { return false; }, 5);
    EXPECT_FALSE(runtime->quitRequested());
    // After 5 s, 300 frames, the level is still undecided. Ending the run here is what makes it
    // count as not finished.
    EXPECT_EQ(game::AutopilotEndOfRun(), game::kAutopilotNotFinished);
    EXPECT_NE(game::AutopilotResultLine().find("(the run ended before the level did)"), std::string::npos);
}

} // namespace
