// The end of a run at the finish line or in a game-over zone: rewards, unlocks, best times, the
// dialogs a player sees, and the lives a fall costs.
#include "level/LevelMenusFixture.h"

#include "level/LevelUi.h"
#include "platform/physics/Rigidbody.h"

using namespace eng;
using testing_level::LevelMenusTest;

namespace {

// Plays whole runs on the menu fixture and checks what a finish or a fall leaves behind: coins,
// lock flags, best times and lives in the store, and the texts and panels the player sees.
// FinishAt makes such a run by entering a level, starting the clock, stepping frames until it
// shows a given time and driving into the finish; Dialog then collects the dialog's texts in a
// Shown. Dialog parts are reached by child index, so the tests depend on the order of objects
// under the canvas. A finish leaves the time scale at 0, so it is set back to 1 before another
// run.
struct Shown {
    std::string reward, run, best, title;
};

} // namespace

class LevelResultTest : public LevelMenusTest {
  protected:
    // Child 7 of the canvas is the level-complete dialog and its child 0 the panel. In that panel,
    // child 4 is the result panel and child 5 the part shown in its place after an EndLess run.
    GameObject& Complete() { return Obj("Canvas").child(7); }
    Shown Dialog() {
        GameObject& p = Complete().child(0);
        auto t = [](GameObject& o) { return o.GetComponent<Text>()->text; };
        return {t(p.child(0).child(0)), t(p.child(1).child(0)), t(p.child(2).child(0)),
                t(p.child(4).child(6))};
    }
    /// Drives level `level` of `scene` until the clock shows `clock`, then crosses the finish.
    void FinishAt(const std::string& scene, int level, const std::string& clock) {
        EnterLevel(scene, level);
        StartClock();
        // A failed ASSERT leaves only this helper: the finish is not crossed, but the calling test
        // goes on to its own checks.
        ASSERT_TRUE(RunClockTo(clock)) << scene << " " << level << " never showed " << clock;
        DriveInto("FinishLine");
    }
};

TEST_F(LevelResultTest, FirstFinishPaysUnlocksAndShowsTheRunAsTheBestTime) {
    struct Case {
        const char* what;
        int level;
        const char* clock;
        const char* runTime;
    } cases[] = {
        // 1:30 with 00:50 left: 40 s of clock (not the field-wise 01:20).
        {"1:30 allowance, 00:50 left", 0, "00:50", "00:40"},
        // 2:00 starts at 01:59, so 01:10 left is 49 s.
        {"2:00 allowance, 01:10 left", 1, "01:10", "00:49"},
    };
    for (const Case& c : cases) {
        // Starting from 500 shows that the reward is added to the coins and does not replace them.
        Prefs::SetInt("TotalCoins", 500);
        Prefs::SetInt("LockLevelID" + std::to_string(c.level + 1), 1);
        FinishAt("BeginnerLevels", c.level, c.clock);
        EXPECT_EQ(Time::timeScale(), 0.0f) << c.what;
        EXPECT_TRUE(Complete().activeSelf()) << c.what;
        EXPECT_TRUE(Complete().child(0).child(4).activeSelf()) << c.what << ": result panel";
        EXPECT_FALSE(Complete().child(0).child(5).activeSelf()) << c.what;
        const Shown shown = Dialog();
        EXPECT_EQ(shown.run, c.runTime) << c.what;
        EXPECT_EQ(shown.best, c.runTime) << c.what << ": the first finish keeps the run time";
        EXPECT_EQ(shown.reward, std::to_string(100 * (c.level + 1))) << c.what;
        EXPECT_EQ(shown.title, "Beginner Level " + std::to_string(c.level + 1) + " Completed") << c.what;
        EXPECT_EQ(Prefs::GetInt("TotalCoins"), 500 + 100 * (c.level + 1)) << c.what;
        // The fallback of 1 means locked, so a key that was removed would fail here; the finish
        // has to store a 0.
        EXPECT_EQ(Prefs::GetInt("LockLevelID" + std::to_string(c.level + 1), 1), 0) << c.what;
        // The next case needs time running again for its clock to count down.
        Time::SetTimeScale(1);
    }
}

TEST_F(LevelResultTest, BestTimeIsReplacedOnlyByAFasterRun) {
    // extraSecond is what a replaced best time gains over the elapsed seconds. With about 38 s
    // counted, a stored 01:20 gives way to 39 s in BeginnerLevels, shown as "00:39"; Stunt stores
    // the 38 s unchanged. A stored 00:20 is faster and stays.
    struct Case {
        const char* what;
        const char* scene;
        const char* minutesKey;
        const char* secondsKey;
        float storedMinutes, storedSeconds;
        bool replaced;
        float extraSecond;
    } cases[] = {
        {"faster than 01:20", "BeginnerLevels", "BMinutes0", "BSeconds0", 1, 20, true, 1},
        {"slower than 00:20", "BeginnerLevels", "BMinutes0", "BSeconds0", 0, 20, false, 0},
        {"Stunt stores the elapsed seconds as they are", "Stunt", "SMinutes0", "SSeconds0", 1, 0, true, 0},
    };
    for (const Case& c : cases) {
        Prefs::SetFloat(c.minutesKey, c.storedMinutes);
        Prefs::SetFloat(c.secondsKey, c.storedSeconds);
        FinishAt(c.scene, 0, "00:50"); // 1:30 allowance: 38 s counted (its minutes have 59 s)
        // Read before the next load, which brings a new countdown. The stored value is compared
        // with this one because the exact fraction of a second is not written into the table.
        const float elapsed = Countdown().seconds1;
        ASSERT_NEAR(elapsed, 38.0f, 0.5f) << c.what;
        if (c.replaced) {
            EXPECT_FLOAT_EQ(Prefs::GetFloat(c.minutesKey), 0) << c.what;
            EXPECT_NEAR(Prefs::GetFloat(c.secondsKey), elapsed + c.extraSecond, 1e-4f) << c.what;
            EXPECT_EQ(Dialog().best, "00:" + std::to_string(static_cast<int>(elapsed + c.extraSecond)))
                << c.what;
        } else {
            EXPECT_FLOAT_EQ(Prefs::GetFloat(c.secondsKey), c.storedSeconds) << c.what;
            EXPECT_EQ(Dialog().best, "00:20") << c.what;
        }
        EXPECT_EQ(Dialog().run, "00:40") << c.what;
        Time::SetTimeScale(1);
    }

    // A run exactly as fast as the best keeps it (a replacement would add its second).
    Prefs::SetFloat("BMinutes0", 1);
    // This run only serves to learn the elapsed time to the last digit, so that exactly the same
    // value can be stored as the best.
    FinishAt("BeginnerLevels", 0, "00:50");
    const float elapsed = Countdown().seconds1;
    Time::SetTimeScale(1);
    // Both keys are written after the first run, because that run beat the stored time and put its
    // own there.
    Prefs::SetFloat("BMinutes0", 0);
    Prefs::SetFloat("BSeconds0", elapsed);
    FinishAt("BeginnerLevels", 0, "00:50");
    // The check below says something only if the second run took exactly as long as the first.
    ASSERT_FLOAT_EQ(Countdown().seconds1, elapsed) << "the same run";
    EXPECT_FLOAT_EQ(Prefs::GetFloat("BSeconds0"), elapsed);
    Time::SetTimeScale(1);
}

TEST_F(LevelResultTest, LastLevelsUnlockStuntAndEndLess) {
    // `unlocks` is a number that runs on through the packs, ten levels each: level 9 of
    // AdvanceLevels is 30 + 9, so it opens 40, the first of Stunt. Level 0 of IntermediateLevels
    // is 10 and opens 11.
    struct Case {
        const char* scene;
        int level, unlocks, reward;
        const char* title;
    } cases[] = {
        {"AdvanceLevels", 9, 40, 10000, "Advance Level 10 Completed"},
        {"Stunt", 9, 50, 14000, "Stunt Level 10 Completed"},
        {"IntermediateLevels", 0, 11, 1200, "Intermediate Level 1 Completed"},
        {"ExpertLevels", 4, 25, 4500, "Expert Level 5 Completed"},
    };
    for (const Case& c : cases) {
        Prefs::SetInt("TotalCoins", 0);
        FinishAt(c.scene, c.level, "00:45");
        EXPECT_EQ(Prefs::GetInt("LockLevelID" + std::to_string(c.unlocks), 1), 0) << c.scene;
        EXPECT_EQ(Prefs::GetInt("TotalCoins"), c.reward) << c.scene;
        EXPECT_EQ(Dialog().reward, std::to_string(c.reward)) << c.scene;
        EXPECT_EQ(Dialog().title, c.title) << c.scene;
        Time::SetTimeScale(1);
    }
}

TEST_F(LevelResultTest, EndLessFinishShowsTheDialogAndPaysNothing) {
    Prefs::SetInt("TotalCoins", 700);
    FinishAt("EndLess", 0, "00:05");
    EXPECT_TRUE(Complete().activeSelf());
    EXPECT_FALSE(Complete().child(0).child(4).activeSelf()) << "no result panel in EndLess";
    EXPECT_TRUE(Complete().child(0).child(5).activeSelf());
    EXPECT_EQ(Prefs::GetInt("TotalCoins"), 700);
    EXPECT_EQ(Dialog().reward, "");
    EXPECT_EQ(Time::timeScale(), 0.0f);
}

TEST_F(LevelResultTest, TheFinishPaysOnceWhenTheCarCrossesItTwice) {
    Prefs::SetInt("TotalCoins", 0);
    FinishAt("BeginnerLevels", 3, "00:30");
    DriveInto("FinishLine"); // a second collider of the car in the same volume
    // Level index 3 pays 400, so paying twice would give 800. DriveInto calls the trigger handler
    // directly, so stopped time alone would not prevent the second payment.
    EXPECT_EQ(Prefs::GetInt("TotalCoins"), 400);
}

TEST_F(LevelResultTest, GameOverZoneCostsALifeOrShowsGameOverOnTheLast) {
    Prefs::SetInt("TotalCoins", 1234);
    EnterLevel("BeginnerLevels", 0);
    StartClock();
    Frames(30);
    for (int lives = 2; lives > 0; --lives) {
        // The reference goes empty once its object is destroyed, which is how the reload is
        // noticed. It is taken again on each pass, because each reload brings a new countdown.
        Ref<game::TimeDown> countdown = game::TimeDown::Instance;
        DriveInto("FallZone");
        EXPECT_EQ(Lives(), lives - 1);
        Frames(2); // a load asked for between frames happens in the second
        EXPECT_FALSE(countdown) << "reloaded with " << lives - 1 << " left";
        EXPECT_EQ(Clock(), "01:30");
    }
    DriveInto("FallZone");
    GameObject& dialog = Obj("Canvas").child(8);
    EXPECT_TRUE(dialog.activeSelf());
    EXPECT_EQ(dialog.child(0).child(3).GetComponent<Text>()->text, "Game Over");
    EXPECT_EQ(dialog.child(0).child(2).child(0).GetComponent<Text>()->text, "1234");
    // The loop took the lives from 2 to 0. The fall after that shows the dialog, does not reload,
    // and leaves a full count of 2 for the next try.
    EXPECT_EQ(Lives(), 2);
    EXPECT_EQ(Time::timeScale(), 0.0f);
}

TEST_F(LevelResultTest, FallingCarMeetsTheGameOverZone) {
    EnterLevel("BeginnerLevels", 0);
    Ref<game::TimeDown> countdown = game::TimeDown::Instance;
    // Here physics has to bring the car into the zone and raise the trigger, which the other tests
    // do by calling the handler.
    Obj("Car").GetComponent<Rigidbody>()->useGravity = true;
    // Allows up to 120 frames but stops as soon as the reload empties the reference, so the car
    // has no time to fall again and lose a second life.
    for (int i = 0; i < 120 && countdown; ++i)
        Frames(1);
    EXPECT_FALSE(countdown) << "the fall reloaded the level";
    EXPECT_EQ(Lives(), 1);
}

TEST_F(LevelResultTest, ADialogLaidOutDifferentlyStopsTheFinishWithTheMissingSlotNamed) {
    EnterLevel("BeginnerLevels", 0);
    Destroy(game::LevelUi::Get(game::LevelUi::ResultTitle));
    // Gives the destruction a frame to take effect before the slot is looked up.
    Frames(1);
    // Caught by hand because the wording matters here: it has to tell which slot is absent and
    // where. The title was child 6, and with it gone the panel has children 0 to 5, hence "has 6
    // children".
    try {
        game::LevelUi::Get(game::LevelUi::ResultTitle);
        ADD_FAILURE() << "no error";
    } catch (const IndexOutOfRange& e) {
        EXPECT_STREQ(e.what(), "the level UI has no level-complete title at \"Canvas\" child 7, then 0/4/6: "
                               "'Canvas/LevelCompleteDialog/Panel/ResultPanel' has 6 children");
    }
    // Find answers an absent slot with an empty result where Get throws. The panel above the title
    // is still found, so only the last step of the path fails.
    EXPECT_FALSE(game::LevelUi::Find(game::LevelUi::ResultTitle));
    EXPECT_TRUE(game::LevelUi::Find(game::LevelUi::ResultPanel));

    StartClock();
    Frames(30);
    EXPECT_THROW(DriveInto("FinishLine"), IndexOutOfRange) << "the finish stops there";
    // The error comes before the dialog is switched on, so no half-filled dialog is shown.
    EXPECT_FALSE(Complete().activeSelf());
    // Puts time back to normal however far the finish got before it threw.
    Time::SetTimeScale(1);
}
