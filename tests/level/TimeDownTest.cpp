// The level clock: allowances, the Stunt and EndLess resumes, the last-seconds warning, time up and
// the lives it costs; the stopwatch text.
#include "level/LevelMenusFixture.h"

#include <algorithm>

#include "level/Timer.h"

using namespace eng;
using testing_level::LevelMenusTest;

namespace {

/// Level 0 of the fixture has 1:30, level 1 2:00, level 2 0:06, the others 1:00.
constexpr int kLevel130 = 0;
constexpr int kLevel200 = 1;
// Short enough to play to time up several times in one test, and long enough to show the whole
// warning.
constexpr int kLevelSix = 2;

} // namespace

// The tests read the clock as the player sees it, through its text, and as a state that goes from
// Waiting to Running and then to Over or Finished. Nothing counts until StartClock gives the first
// throttle press.
class CountdownTest : public LevelMenusTest {
  protected:
    /// The last-seconds warning (inactive objects are not found by name).
    GameObject& Counter() { return Obj("Canvas").child(9); }
};

TEST_F(CountdownTest, AllowanceOf130RunsThrough0100And0059AndEndsAfter89Seconds) {
    EnterLevel("BeginnerLevels", kLevel130);
    EXPECT_EQ(Clock(), "01:30");
    EXPECT_EQ(Prefs::GetString("From"), "Level");
    Frames(120);
    EXPECT_EQ(Clock(), "01:30") << "waits for the first throttle press";
    EXPECT_EQ(Countdown().state(), game::TimeDown::State::Waiting);

    StartClock();
    EXPECT_EQ(Countdown().state(), game::TimeDown::State::Running);
    const float started = Time::time();
    // Held because the reload replaces Instance; the loop must go on watching the clock it started
    // with.
    Ref<game::TimeDown> first = game::TimeDown::Instance;
    std::vector<std::string> shown{Clock()};
    // The limit of 100 seconds keeps a clock that never ends from hanging the test. The reference
    // is tested before it is used, since a reload would destroy the clock.
    for (int i = 0; i < 60 * 100 && first && first->state() != game::TimeDown::State::Over; ++i) {
        Frames(1);
        // Only changes are stored, so neighbours in the list are readings that followed each other
        // on screen.
        if (Clock() != shown.back()) shown.push_back(Clock());
    }
    ASSERT_TRUE(first) << "still the same scene at time up";
    EXPECT_NEAR(Time::time() - started, 89.0f, 0.05f);
    auto at = std::find(shown.begin(), shown.end(), "01:00");
    ASSERT_NE(at, shown.end());
    ASSERT_NE(at + 1, shown.end());
    EXPECT_EQ(*(at + 1), "00:59") << "minute 1 ends at 01:00, then 00:59";
    EXPECT_EQ(shown.back(), "00:00");
    EXPECT_EQ(Lives(), 1);
    // The reload comes one frame after time up, which is why the old scene could still be examined
    // above.
    Frames(1);
    EXPECT_FALSE(first) << "a life left: the scene reloads";
    EXPECT_EQ(Clock(), "01:30") << "the Beginner clock starts again from the allowance";
}

// Only a Stunt reload with a checkpoint behind it takes the stored time: 0:04 is under six seconds
// and becomes 00:34, while 1:04 has a minute left and stays. Without a checkpoint, or from "Home",
// Stunt uses the allowance. EndLess takes the stored time even from "Home" and with no checkpoint.
TEST_F(CountdownTest, AllowanceStartsAtItsResumePoint) {
    struct Case {
        const char* what;
        const char* scene;
        int level;
        const char* from;
        int checkpoints, storedMinute, storedSecond;
        const char* clock;
    } cases[] = {
        {"2:00 starts one second short of two minutes", "BeginnerLevels", kLevel200, "Home", 0, 0, 0,
         "01:59"},
        {"a Beginner reload ignores the checkpoint time", "BeginnerLevels", kLevel130, "Level", 2, 0, 4,
         "01:30"},
        {"Stunt reload under 6 s gets 30 s more", "Stunt", kLevel130, "Level", 2, 0, 4, "00:34"},
        {"Stunt reload with a minute left keeps it", "Stunt", kLevel130, "Level", 2, 1, 4, "01:04"},
        {"Stunt from the level menu ignores the checkpoint", "Stunt", kLevel130, "Home", 2, 0, 4, "01:30"},
        {"Stunt reload before any checkpoint", "Stunt", kLevel200, "Level", 0, 0, 4, "01:59"},
        {"EndLess shows the last save point's time", "EndLess", 0, "Home", 0, 3, 12, "03:12"},
    };
    for (const Case& c : cases) {
        Prefs::SetInt("CheckPointNo", c.checkpoints);
        Prefs::SetInt("GameOverMinute", c.storedMinute);
        Prefs::SetInt("GameOverSecond", c.storedSecond);
        EnterLevel(c.scene, c.level, c.from);
        EXPECT_EQ(Clock(), c.clock) << c.what;
        // Entering a level leaves "Level" behind whatever it was before, so each case has to give
        // its own value to EnterLevel.
        EXPECT_EQ(Prefs::GetString("From"), "Level") << c.what;
    }
}

// Starting from a stored 0:50, ten seconds of play must carry into the minutes and give 01:00.
TEST_F(CountdownTest, EndLessClockCountsUpAndNeverEndsTheRun) {
    Prefs::SetInt("GameOverMinute", 0);
    Prefs::SetInt("GameOverSecond", 50);
    EnterLevel("EndLess", 0);
    StartClock();
    Frames(60 * 10);
    EXPECT_EQ(Clock(), "01:00");
    EXPECT_EQ(Countdown().state(), game::TimeDown::State::Running);
    EXPECT_FALSE(Counter().activeSelf());
}

TEST_F(CountdownTest, WarningCountsFiveToZeroAndGoesAtTimeUp) {
    EnterLevel("BeginnerLevels", kLevelSix);
    EXPECT_EQ(Clock(), "00:06");
    StartClock();
    // This plain reference is valid only while the scene lives. The loop ends in the time-up
    // frame, before the reload, so it can still be read afterwards.
    GameObject& counter = Counter();
    std::vector<std::string> shown;
    Ref<game::TimeDown> countdown = game::TimeDown::Instance;
    while (countdown && countdown->state() == game::TimeDown::State::Running) {
        Frames(1);
        if (counter.activeSelf()) {
            const std::string n = counter.child(1).GetComponent<Text>()->text;
            // A number stays up for many frames; storing only the changes leaves one entry for
            // each.
            if (shown.empty() || shown.back() != n) shown.push_back(n);
        }
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"5", "4", "3", "2", "1", "0"}));
    EXPECT_FALSE(counter.activeSelf()) << "gone at time up";
    EXPECT_EQ(Clock(), "00:00");
}

// The finish is crossed with the warning already up, so it has to be taken down and the clock
// frozen at 00:03 rather than run on to time up.
TEST_F(CountdownTest, NoWarningAfterTheFinish) {
    EnterLevel("BeginnerLevels", kLevelSix);
    StartClock();
    ASSERT_TRUE(RunClockTo("00:03"));
    ASSERT_TRUE(Counter().activeSelf());
    DriveInto("FinishLine");
    Frames(10); // the stopped game still runs its frames
    EXPECT_FALSE(Counter().activeSelf());
    EXPECT_EQ(Countdown().state(), game::TimeDown::State::Finished);
    EXPECT_EQ(Clock(), "00:03");
}

// Plays the same level three times without entering it again, relying on the reload after each
// lost life. Lives go 2, 1, 0; the third time up finds none left, opens the dialog, stops time and
// refills them to 2.
TEST_F(CountdownTest, ThirdTimeUpShowsTimeOverWithTheCoins) {
    Prefs::SetInt("TotalCoins", 4321);
    Prefs::SetInt("Music", 1);
    EnterLevel("BeginnerLevels", kLevelSix);
    for (int timeUp = 1; timeUp <= 3; ++timeUp) {
        ASSERT_EQ(ActiveScene(), "BeginnerLevels");
        EXPECT_EQ(Clock(), "00:06") << "time-up " << timeUp;
        StartClock();
        EngineSound().Play();
        EXPECT_TRUE(FindObjectOfType<game::LevelLoader>()->backgroundSound->isPlaying());
        Ref<game::TimeDown> countdown = game::TimeDown::Instance;
        // Eight seconds are enough for the six-second clock and still end the loop if time up
        // never comes.
        for (int i = 0; i < 60 * 8 && countdown && countdown->state() != game::TimeDown::State::Over; ++i)
            Frames(1);
        ASSERT_TRUE(countdown);
        EXPECT_FALSE(FindObjectOfType<game::LevelLoader>()->backgroundSound->isPlaying()) << "music stopped";
        EXPECT_FALSE(EngineSound().isPlaying()) << "engine stopped";
        if (timeUp < 3) {
            EXPECT_EQ(Lives(kLevelSix), 2 - timeUp);
            Frames(1); // the reload
            EXPECT_FALSE(countdown);
        }
    }
    GameObject& dialog = Obj("Canvas").child(8);
    EXPECT_TRUE(dialog.activeSelf());
    EXPECT_EQ(dialog.child(0).child(3).GetComponent<Text>()->text, "Time Over");
    EXPECT_EQ(dialog.child(0).child(2).child(0).GetComponent<Text>()->text, "4321");
    EXPECT_EQ(Lives(kLevelSix), 2) << "refilled for the next try";
    EXPECT_EQ(Time::timeScale(), 0.0f);
    // A pending reload would happen within these frames even though time is stopped, and would
    // take the dialog with it.
    Frames(60);
    EXPECT_TRUE(dialog.activeSelf()) << "no reload on the last life";
}

// 75.5 seconds are one minute, 15 seconds and 50 hundredths. The last case sits just under the
// hour, where rounding up would carry into a sixtieth second or minute.
TEST(LevelTimerText, MinutesSecondsAndHundredths) {
    EXPECT_EQ(game::Timer::Format(0), "00 : 00 : 00");
    EXPECT_EQ(game::Timer::Format(75.5f), "01 : 15 : 50");
    EXPECT_EQ(game::Timer::Format(3599.99f), "59 : 59 : 99");
}
