// The pause menu and the result dialogs' buttons: pause timing, the retries, Continue across packs,
// Exit to the garage.
#include "level/LevelMenusFixture.h"

#include "level/PauseMen.h"
#include "platform/physics/Rigidbody.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Button.h"

using namespace eng;
using testing_level::LevelMenusTest;

// Drives the pause button and the Retry, Continue and Exit handlers on small fixture scenes, then
// checks what they leave behind. Progress lives in Prefs, so a test writes lives, checkpoints and
// upgrade steps first, then calls EnterLevel, runs frames, and presses. Time scale and Prefs
// outlive a scene load, which is why the tests check both before and after it. A press only asks
// for a load, so frames must run before the new scene can be examined.
class PauseMenusTest : public LevelMenusTest {
  protected:
    game::PauseMen& Menu() { return *Obj("Controls").GetComponent<game::PauseMen>(); }
    // Taken by its place under Canvas because it is inactive during a pause, and inactive objects
    // are not found by name. Reordering the fixture's Canvas children breaks this.
    GameObject& MobileControls() { return Obj("Canvas").child(12); }
    Button& PauseButton() { return *Obj("Canvas/PauseButton").GetComponent<Button>(); }
    AudioSource& Music() { return *FindObjectOfType<game::LevelLoader>()->backgroundSound; }
    // Writes the same step count to all three upgrade lines of car 2. Whether that makes the car
    // full depends on the price list lengths: 10 is full and 9 is not in the Continue cases, while
    // 5 is enough after the short garage.
    void FullyUpgrade(int steps) {
        Prefs::SetInt("CarID", 2);
        Prefs::SetInt("Engine2", steps);
        Prefs::SetInt("Speed2", steps);
        Prefs::SetInt("Brake2", steps);
    }
};

// Follows one pause through Running, Opening, Paused and back to Running. At 60 frames a second
// the early click falls inside the first three seconds and must change nothing; the later one
// falls just past them.
TEST_F(PauseMenusTest, PauseWaitsThreeSecondsThenOpensStopsAndResumes) {
    Prefs::SetInt("Music", 1);
    EnterLevel("BeginnerLevels", 0);
    StartClock();
    EngineSound().Play();
    PauseButton().Click();
    EXPECT_EQ(Menu().state(), game::PauseMen::State::Running) << "nothing in the first 3 s";
    EXPECT_EQ(Time::timeScale(), 1.0f);

    // Three seconds are 180 frames; the extra one steps over the limit.
    Frames(60 * 3 + 1);
    PauseButton().Click();
    EXPECT_EQ(Menu().state(), game::PauseMen::State::Opening);
    EXPECT_EQ(Obj("Canvas/PauseButton").GetComponent<Animator>()->currentState(), "PauseExpandAnim");
    EXPECT_FALSE(PauseButton().enabled());
    EXPECT_FALSE(Music().isPlaying());
    EXPECT_TRUE(EngineSound().isPaused());
    EXPECT_FALSE(MobileControls().activeSelf());
    const std::string clockWhileOpening = Clock();
    // Brackets the opening time: after 29 frames the menu is still opening, and after 31, just
    // over half a second, it has paused. Stopping time any earlier would break the full-speed
    // animation.
    Frames(29);
    EXPECT_EQ(Time::timeScale(), 1.0f) << "the opening animation plays at full speed";
    Frames(2);
    EXPECT_EQ(Menu().state(), game::PauseMen::State::Paused);
    EXPECT_EQ(Time::timeScale(), 0.0f);
    EXPECT_TRUE(PauseButton().enabled());
    const std::string clockPaused = Clock();
    // Frames go on running at time scale 0, so this proves that the clock follows scaled time and
    // not the number of frames.
    Frames(120);
    EXPECT_EQ(Clock(), clockPaused) << "the clock stands still";

    PauseButton().Click();
    EXPECT_EQ(Menu().state(), game::PauseMen::State::Running);
    EXPECT_EQ(Time::timeScale(), 1.0f);
    EXPECT_TRUE(Music().isPlaying());
    EXPECT_TRUE(EngineSound().isPlaying());
    EXPECT_TRUE(MobileControls().activeSelf());
    EXPECT_EQ(Obj("Canvas/PauseButton").GetComponent<Animator>()->currentState(), "PauseExpandAnimRev");
    EXPECT_FLOAT_EQ(Obj("Car").GetComponent<Rigidbody>()->drag, 0.1f);
}

// Resuming shows the on-screen controls in the mobile scene, so a resume that switched them on
// without looking at the control type would pass there and fail here.
TEST_F(PauseMenusTest, KeyboardDrivingHidesTheOnScreenControlsThroughPauseAndResume) {
    std::string scene = testing_level::ReadFixture("LevelMenus.json");
    const std::string mobile = R"("controllType": "Mobile")";
    // If the fixture no longer holds this exact text, find gives npos and replace throws, so the
    // test cannot go on with the mobile scene by mistake.
    scene.replace(scene.find(mobile), mobile.size(), R"("controllType": "Keyboard")");
    Register("BeginnerLevels", scene);
    EnterLevel("BeginnerLevels", 0);
    EXPECT_FALSE(MobileControls().activeSelf());
    Frames(60 * 3 + 1);
    PauseButton().Click();
    Frames(31);
    ASSERT_EQ(Menu().state(), game::PauseMen::State::Paused);
    PauseButton().Click();
    EXPECT_EQ(Time::timeScale(), 1.0f);
    EXPECT_FALSE(MobileControls().activeSelf());
}

// A retry from the pause menu costs a life. With 2 lives and 3 checkpoints it leaves 1 and 3; with
// no life left it refills to 2 and drops the checkpoints to 0, which also decides the time the
// reloaded clock starts from.
TEST_F(PauseMenusTest, PauseMenuRetryCostsALifeAndKeepsTheCheckpoint) {
    struct Case {
        const char* what;
        int lives, checkpoints;
        int livesAfter, checkpointsAfter;
    } cases[] = {
        {"lives left", 2, 3, 1, 3},
        {"the last life: two lives, back to the first checkpoint", 0, 3, 2, 0},
    };
    for (const Case& c : cases) {
        // The number at the end of the key is the level, so it has to match the level entered
        // below and the one given to Lives.
        Prefs::SetInt("GameOverCount_L4", c.lives);
        Prefs::SetInt("CheckPointNo", c.checkpoints);
        Prefs::SetInt("EndLess_CheckPointNo", c.checkpoints);
        Prefs::SetInt("GameOverMinute", 0);
        Prefs::SetInt("GameOverSecond", 3);
        EnterLevel("Stunt", 4);
        StartClock();
        Frames(60 * 3 + 1);
        PauseButton().Click();
        Frames(31);
        ASSERT_EQ(Time::timeScale(), 0.0f) << c.what;
        // Keeps hold of the old scene's clock. Instance would already name the new clock after the
        // load, whereas this reference turns false when the old object is destroyed.
        Ref<game::TimeDown> countdown = game::TimeDown::Instance;
        Press("Controls", "PauseMen.Retry");
        EXPECT_EQ(Time::timeScale(), 1.0f) << c.what;
        EXPECT_EQ(Prefs::GetInt("PlaySceneReload"), 1) << c.what;
        EXPECT_EQ(Lives(4), c.livesAfter) << c.what;
        EXPECT_EQ(Prefs::GetInt("CheckPointNo"), c.checkpointsAfter) << c.what;
        EXPECT_EQ(Prefs::GetInt("EndLess_CheckPointNo"), c.checkpointsAfter) << c.what;
        Frames(2); // a load asked for between frames happens in the second
        EXPECT_FALSE(countdown) << c.what << ": reloaded";
        // "From" stays "Level": the checkpoint time (plus 30 s under 6 s), or the allowance without one.
        EXPECT_EQ(Clock(), c.checkpointsAfter > 0 ? "00:33" : "00:59") << c.what;
    }
}

// The retry comes 10 frames into an opening of about 30. The 40 frames after it pass the moment at
// which the old menu would have stopped time, so a pause left pending across the reload would show
// up as a time scale of 0.
TEST_F(PauseMenusTest, RetryWhileTheMenuOpensLeavesTheGameRunning) {
    EnterLevel("BeginnerLevels", 0);
    Frames(60 * 3 + 1);
    PauseButton().Click();
    Frames(10);
    Press("Controls", "PauseMen.Retry");
    Frames(40);
    EXPECT_EQ(Time::timeScale(), 1.0f);
    EXPECT_EQ(Menu().state(), game::PauseMen::State::Running);
}

// Level 9 is the last of a pack, so Continue moves on to level 0 of the next one; below that it
// adds one to the level. For example, BeginnerLevels 9 with a car that is not full loads
// IntermediateLevels 0 and sets needUpgrade to 1, while level 3 loads level 4 and sets it to 0.
TEST_F(PauseMenusTest, ContinueFollowsThePackOrder) {
    struct Case {
        const char* scene;
        int level;
        bool full;
        const char* loads; ///< "" stays
        int levelAfter;
        int needUpgrade; ///< -1: left alone
    } cases[] = {
        {"BeginnerLevels", 3, false, "BeginnerLevels", 4, 0},
        {"BeginnerLevels", 3, true, "BeginnerLevels", 4, -1},
        {"BeginnerLevels", 9, true, "IntermediateLevels", 0, -1},
        {"BeginnerLevels", 9, false, "IntermediateLevels", 0, 1},
        {"IntermediateLevels", 4, false, "IntermediateLevels", 5, 0},
        {"IntermediateLevels", 4, true, "IntermediateLevels", 5, 0}, // the next level for a full car too
        {"IntermediateLevels", 9, false, "ExpertLevels", 0, 1},
        {"ExpertLevels", 2, false, "ExpertLevels", 3, 0},
        {"ExpertLevels", 9, true, "AdvanceLevels", 0, -1},
        {"AdvanceLevels", 5, false, "AdvanceLevels", 6, -1},
        {"AdvanceLevels", 9, true, "Stunt", 0, -1},
        {"AdvanceLevels", 9, false, "", 0, -1}, // the upgrade notice
        {"Stunt", 3, false, "Stunt", 4, -1},
        {"Stunt", 9, false, "EndLess", 0, -1},
        {"EndLess", 0, true, "", 0, -1},
    };
    for (const Case& c : cases) {
        const std::string what =
            std::string(c.scene) + " " + std::to_string(c.level) + (c.full ? " full" : " not full");
        FullyUpgrade(c.full ? 10 : 9);
        // A value that Continue does not write in these cases, so "left alone" can be told from a
        // stored 0.
        Prefs::SetInt("needUpgrade", -1);
        Prefs::SetInt("GameOverCount_L" + std::to_string(c.level), 0);
        Prefs::SetInt("CheckPointNo", 2);
        EnterLevel(c.scene, c.level);
        Ref<game::TimeDown> countdown = game::TimeDown::Instance;
        // The result dialog is opened and time stopped by hand, as no run was finished here. The
        // notice case later checks that this dialog has been closed.
        Obj("Canvas").child(7).SetActive(true);
        Time::SetTimeScale(0);
        Prefs::SetString("From", "Level");

        Press("ResultButtons", "Success.Continue");
        EXPECT_EQ(Lives(c.level), 2) << what;
        EXPECT_EQ(Prefs::GetInt("LevelID"), c.levelAfter) << what;
        EXPECT_EQ(Prefs::GetInt("needUpgrade"), c.needUpgrade) << what;
        EXPECT_EQ(Prefs::GetInt("CheckPointNo"), 0) << what;
        EXPECT_EQ(TextAt("Canvas/LoadingTXT"), "Loading...") << what;
        // Two rows stay in their scene, but only this one shows the notice and keeps time stopped;
        // EndLess stays with time running.
        const bool notice = std::string(c.scene) == "AdvanceLevels" && c.level == 9 && !c.full;
        EXPECT_EQ(Obj("Canvas").child(10).activeSelf(), notice) << what;
        EXPECT_EQ(Time::timeScale(), notice ? 0.0f : 1.0f) << what;
        Frames(2);
        if (*c.loads) {
            // The scene name alone cannot prove a load when a level leads to the next one in the
            // same pack, so the destroyed clock is the proof.
            EXPECT_FALSE(countdown) << what << ": a scene was loaded";
            EXPECT_EQ(ActiveScene(), c.loads) << what;
            EXPECT_EQ(Prefs::GetString("From"), "Level") << what << ": entered afresh, then the clock set it";
        } else {
            EXPECT_TRUE(countdown) << what << ": stays";
        }
        if (notice) {
            EXPECT_FALSE(Obj("Canvas").child(7).activeSelf());
            EXPECT_EQ(Obj("Canvas").child(10).child(0).child(2).GetComponent<Text>()->text,
                      "Fully Upgrade your car to start with Stunt");
        }
        // The notice case ends with time stopped, and the time scale is shared with the cases
        // after it.
        Time::SetTimeScale(1);
    }
}

// Five steps would fall short of the ten used in the pack order test. They count as full here
// because the lengths of the last garage's price lists are remembered after that garage is gone.
TEST_F(PauseMenusTest, FullUpgradeUsesThePriceListsOfTheLastGarage) {
    // A garage whose lines have five steps each; the level scene that follows has no upgrade menu.
    Register("ShortGarage", R"({"objects": [{"name": "Upgrades", "components": [{"type": "UpgradeSystem",
        "enginePrice": [1, 2, 3, 4, 5], "speedPrice": [1, 2, 3, 4, 5], "brakePrice": [1, 2, 3, 4, 5]}]}]})");
    runtime->LoadSceneNow("ShortGarage", SceneManager::BuildIndexOf("ShortGarage"));
    Frames(1);
    FullyUpgrade(5);
    EnterLevel("BeginnerLevels", 9);
    // With no live garage to ask, the answer below can only come from the remembered lengths.
    ASSERT_FALSE(game::UpgradeSystem::Instance) << "the garage has ended";
    Press("ResultButtons", "Success.Continue");
    EXPECT_EQ(Prefs::GetInt("needUpgrade", -1), -1) << "left alone: the car counts as full";
    EXPECT_TRUE(log->Contains("levelName-------------IntermediateLevels 0 False"));
    EXPECT_TRUE(log->Contains("levelName22222-------------IntermediateLevels 0"));
}

// Unlike the pause menu's retry, this one starts the level over: it refills the lives, clears the
// checkpoint and sets "From" to "Home". Exit is then pressed in the reloaded scene.
TEST_F(PauseMenusTest, RetryAndExitFromTheResultDialog) {
    Prefs::SetInt("GameOverCount_L2", 0);
    Prefs::SetInt("CheckPointNo", 3);
    Prefs::SetInt("ExtraBoosterNo", 5);
    EnterLevel("Stunt", 2, "Level");
    Time::SetTimeScale(0);
    Press("ResultButtons", "Success.Retry");
    EXPECT_EQ(Time::timeScale(), 1.0f);
    EXPECT_EQ(Lives(2), 2);
    // The default of -1 tells a stored 0 from a missing key.
    EXPECT_EQ(Prefs::GetInt("CheckPointNo", -1), 0);
    EXPECT_EQ(Prefs::GetInt("PlaySceneReload"), 1);
    // This value makes the reloaded Stunt clock ignore any checkpoint time and take the allowance
    // of level 2, six seconds.
    EXPECT_EQ(Prefs::GetString("From"), "Home");
    Frames(2);
    EXPECT_EQ(ActiveScene(), "Stunt");
    EXPECT_EQ(Clock(), "00:06") << "the full allowance: no checkpoint time, no 30 s";

    Time::SetTimeScale(0);
    Press("ResultButtons", "Success.Exit", Int(1));
    EXPECT_EQ(Time::timeScale(), 1.0f);
    EXPECT_EQ(Prefs::GetInt("openUpgrade"), 1);
    EXPECT_EQ(Prefs::GetInt("ExtraBoosterNo"), 0) << "video boosts are lost when Stunt is left";
    EXPECT_EQ(TextAt("Canvas/LoadingTXT"), "Loading...");
    Frames(2);
    EXPECT_EQ(ActiveScene(), "LevelMenusGarage");
}
