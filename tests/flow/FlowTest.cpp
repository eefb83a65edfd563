// Start-up and scene flow: the splash picture, the lives of a run, the level set-up and the exit.
#include "core/StoreFixture.h"

#include "flow/LevelLoader.h"
#include "flow/SplashScreen.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Assets.h"
#include "platform/input/Input.h"
#include "platform/render/Screen.h"
#include "platform/store/Prefs.h"
#include "platform/ui/Image.h"

using namespace eng;

namespace {

using testing_core::ReadFile;

/// A run with a real store file in a temporary folder.
class FlowTest : public testing_core::StoreTest {
  protected:
    // The screen size is static state and would carry over into the next test, so the default is
    // put back once the scene is gone.
    void TearDown() override {
        StoreTest::TearDown();
        Screen::SetHeadless(Screen::kDefaultWidth, Screen::kDefaultHeight);
    }
    Scene& LoadLevel(const std::string& sceneName = "BeginnerLevels") {
        Register("FixtureGarage", R"({"objects": [{"name": "GarageRoot"}]})");
        return Load(sceneName, ReadFile(STUNTCAR_TEST_FIXTURES "/LevelFixture.json"));
    }
    game::LevelLoader& Loader() { return *FindObjectOfType<game::LevelLoader>(); }
    // The key is held for one whole frame so that the game sees it. The release is injected
    // without a further frame, so callers can check the state right after the press.
    void PressBack() {
        Input::InjectKey(KeyCode::Escape, true);
        Frames(1);
        Input::InjectKey(KeyCode::Escape, false);
    }
};

} // namespace

// The limit is 7.5 inches and must be exceeded: 720 by 960 has a diagonal of 1200 pixels, at 160
// dpi exactly 7.5, and stays with the small picture. The phone has about 4.6 inches, the tablet
// about 18.9.
TEST_F(FlowTest, SplashPicksThePictureByDiagonal) {
    struct Case {
        const char* what;
        int w, h;
        float dpi;
        bool large;
    } cases[] = {
        {"a phone", 1280, 720, 320, false},
        {"exactly 7.5 inches keeps the picture", 720, 960, 160, false},
        {"a tablet", 2560, 1600, 160, true},
        {"0 dpi is an infinite diagonal", 1280, 720, 0, true},
    };
    for (const Case& c : cases) {
        Screen::SetHeadless(c.w, c.h, c.dpi);
        Load("Splash", ReadFile(Assets::FullPath("scenes/Splash.json")));
        Frames(1);
        auto splash = FindObjectOfType<game::SplashScreen>();
        ASSERT_TRUE(splash) << c.what;
        auto image = splash->image;
        ASSERT_TRUE(image && image->sprite) << c.what;
        EXPECT_EQ(image->sprite == splash->MiTab, c.large)
            << c.what << ": diagonal " << splash->DeviceDiagonalSizeInInches();
        EXPECT_TRUE(image->preserveAspect) << c.what << ": the picture must keep its shape on any screen";
    }
}

// The counters start at 0 so that the reset to 2 shows. The default of -1 tells a missing key from
// a stored value.
TEST_F(FlowTest, SplashResetsLivesAndFrom) {
    Prefs::SetInt("GameOverCount_L4", 0);
    Prefs::SetInt("GameOverCount_L20", 0);
    Prefs::SetString("From", "Level");
    Load("Splash", ReadFile(Assets::FullPath("scenes/Splash.json")));
    Frames(1);
    EXPECT_EQ(Prefs::GetString("From"), "Splash");
    for (int n = 0; n < 20; ++n)
        EXPECT_EQ(Prefs::GetInt("GameOverCount_L" + std::to_string(n), -1), 2) << n;
    EXPECT_EQ(Prefs::GetInt("GameOverCount_L20", -1), 0) << "only levels 0 to 19";
}

TEST_F(FlowTest, LevelSetUpShowsOnlyTheCurrentLevelAndPlaysMusicBySetting) {
    for (int music : {1, 0}) {
        Prefs::SetInt("LevelID", 1);
        Prefs::SetInt("Music", music);
        // Capturing starts before the load, as the level line is logged during set-up.
        LogCapture log;
        LoadLevel();
        Frames(1);
        EXPECT_FALSE(Obj("Levels").child(0).activeSelf());
        EXPECT_TRUE(Obj("Levels").child(1).activeSelf());
        EXPECT_FALSE(Obj("Levels").child(2).activeSelf());
        EXPECT_EQ(Loader().backgroundSound->isPlaying(), music == 1);
        EXPECT_TRUE(log.Contains("LevelID-----------1"));
    }
}

TEST_F(FlowTest, BackKeyIsIgnoredWhileAResultDialogIsUp) {
    Prefs::SetInt("LevelID", 0);
    LoadLevel();
    Frames(1);
    Loader().successDialog->SetActive(true);
    PressBack();
    // Two more frames give a wrongly started exit time to show as a scene change.
    Frames(2);
    EXPECT_FALSE(Loader().loadFlag);
    EXPECT_EQ(SceneManager::GetActiveScene().name, "BeginnerLevels");
    Loader().successDialog->SetActive(false);
    PressBack();
    // Checked before the next frames run, because the loader goes away with its scene once the
    // switch to the garage is done.
    EXPECT_TRUE(Loader().loadFlag);
    EXPECT_FALSE(Loader().backgroundSound->isPlaying()) << "music paused on the way out";
    Frames(2);
    EXPECT_EQ(SceneManager::GetActiveScene().name, "FixtureGarage");
}

TEST_F(FlowTest, LeavingStuntClearsTheVideoBoostsOtherPacksKeepThem) {
    for (const char* pack : {"Stunt", "ExpertLevels"}) {
        Prefs::SetInt("LevelID", 2);
        Prefs::SetInt("ExtraBoosterNo", 5);
        LoadLevel(pack);
        Frames(1);
        Loader().BackToHome();
        // With -1 as the default, the key must hold a stored 0 after Stunt; a deleted key would
        // fail.
        EXPECT_EQ(Prefs::GetInt("ExtraBoosterNo", -1), std::string(pack) == "Stunt" ? 0 : 5) << pack;
    }
}

TEST_F(FlowTest, ExitWithALevelIdBeyondTheListHidesTheLastLevel) {
    // Starts on level 2, the last in the list, so that it is shown before the exit. The ID changes
    // to 7 after set-up, and the exit has to treat it as index 2.
    Prefs::SetInt("LevelID", 2);
    LoadLevel();
    Frames(1);
    Prefs::SetInt("LevelID", 7);
    Loader().BackToHome();
    EXPECT_FALSE(Obj("Levels").child(2).activeSelf());
    EXPECT_TRUE(Obj("LoadingCanvas").activeSelf());
}

TEST_F(FlowTest, SpinnersStandStillWhilePausedAndTurnOtherwise) {
    Prefs::SetInt("LevelID", 0);
    LoadLevel();
    Loader().garageName = "NoSuchScene"; // the load fails and the loading screen stays up
    Frames(1);
    Time::SetTimeScale(0);
    PressBack(); // the back key works with the pause menu up
    EXPECT_TRUE(Loader().loadFlag);
    Transform& spinner = Obj("LoadingCanvas/Panel/Spinners/SpinnerA").transform();
    Frames(30);
    // For a unit quaternion w is the cosine of half the angle, so 1 means no turn at all.
    EXPECT_NEAR(spinner.localRotation().w, 1.0f, 1e-6) << "still at time scale 0";
    Time::SetTimeScale(1);
    Frames(6); // 0.1 s: -40 degrees about z
    // The angle is read back as about 320; DeltaAngle takes the short way round from 0 and gives
    // -40.
    EXPECT_NEAR(mathf::DeltaAngle(0, spinner.localEulerAngles().z), -40.0f, 0.5f);
    EXPECT_NEAR(
        mathf::DeltaAngle(0, Obj("LoadingCanvas/Panel/Spinners/SpinnerB").transform().localEulerAngles().z),
        -40.0f, 0.5f);
}
