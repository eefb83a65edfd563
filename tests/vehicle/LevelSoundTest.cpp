// What a player hears in a real level scene: one engine loop for the car, its pitch climbing with the
// revs, nothing from the car while the game stands still, the tyres screeching in a slide, and the
// ambience only when its switch is on.
#include "core/StoreFixture.h"

#include <algorithm>

#include "flow/LevelLoader.h"
#include "garage/UpgradeSystem.h"
#include "level/PauseMen.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/SceneManager.h"
#include "platform/core/Time.h"
#include "platform/physics/Rigidbody.h"
#include "platform/store/Prefs.h"
#include "state/Keys.h"
#include "vehicle/InputSystem.h"
#include "vehicle/SettingsLoader.h"
#include "vehicle/SkidMarks.h"
#include "vehicle/VehicleAudio2017.h"
#include "vehicle/VehicleController2017.h"

namespace {

namespace keys = game::keys;

class LevelSoundTest : public testing_core::StoreTest {
  protected:
    void Enter(bool ambience = false) {
        game::UpgradeSystem::lastPriceListLengths = {10, 10, 10};
        eng::Prefs::SetInt(keys::LevelID, 0);
        eng::Prefs::SetString(keys::From, keys::FromHome);
        eng::Prefs::SetInt(keys::AmbientSound, ambience ? keys::Owned : 0);
        runtime->LoadSceneNow("BeginnerLevels", eng::SceneManager::BuildIndexOf("BeginnerLevels"));
        Frames(3);
        car = eng::GameObject::FindWithTag("Player");
        ASSERT_TRUE(car);
        audio = car->GetComponent<game::VehicleAudio2017>();
        drive = car->GetComponent<game::VehicleController2017>();
        controls = eng::FindObjectOfType<game::InputSystem>();
        ASSERT_TRUE(audio && drive && controls);
    }
    /// Sources playing in a loop, leaving out the music and the ambience.
    std::vector<eng::AudioSource*> Loops() {
        std::vector<eng::AudioSource*> out;
        for (auto& s : eng::FindObjectsOfType<eng::AudioSource>())
            if (s && s->isPlaying() && s->loop && s.get() != Music() && s.get() != Ambience())
                out.push_back(s.get());
        return out;
    }
    eng::AudioSource* Music() {
        auto loader = eng::FindObjectOfType<game::LevelLoader>();
        return loader && loader->backgroundSound ? loader->backgroundSound.get() : nullptr;
    }
    eng::AudioSource* Ambience() {
        auto settings = eng::FindObjectOfType<game::SettingsLoader>();
        return settings && settings->AmbiantSound ? settings->AmbiantSound.get() : nullptr;
    }
    /// Sources of the car and of the driver controls that are playing.
    int CarSoundsPlaying() {
        int n = 0;
        for (auto* o : {&*car, &controls->gameObject()})
            for (auto& s : o->GetComponentsInChildren<eng::AudioSource>(true))
                n += s && s->isPlaying();
        return n;
    }

    eng::Ref<eng::GameObject> car;
    eng::Ref<game::VehicleAudio2017> audio;
    eng::Ref<game::VehicleController2017> drive;
    eng::Ref<game::InputSystem> controls;
};

} // namespace

TEST_F(LevelSoundTest, OneEngineLoopWhosePitchClimbsWithTheRevsAndWhichStopsWhileTheGameStandsStill) {
    Enter();
    controls->Throttle();
    Frames(30);
    auto loops = Loops();
    ASSERT_EQ(loops.size(), 1u);
    EXPECT_EQ(loops[0], audio->engineSource.get()) << "the car's own loop";
    EXPECT_EQ(controls->continueSound.get(), audio->engineSource.get());

    const float early = audio->engineSource->pitch;
    while (drive->gear() == 0 && drive->Revs < 0.9f && eng::Time::time() < 30)
        Frames(1);
    EXPECT_GT(audio->engineSource->pitch, early + 0.4f * (audio->PitchMax - audio->PitchMin));
    EXPECT_NEAR(audio->engineSource->pitch, audio->PitchFor(drive->Revs), 1e-4f);

    // The pause menu: the game stands still and so does every sound of the car and the controls.
    auto pause = eng::FindObjectOfType<game::PauseMen>();
    ASSERT_TRUE(pause);
    for (int i = 0; i < 600 && !pause->started; ++i)
        Frames(1); // the button works once the level fades in
    pause->Pause();
    Seconds(1);
    ASSERT_EQ(eng::Time::timeScale(), 0.0f);
    EXPECT_EQ(CarSoundsPlaying(), 0);
    EXPECT_TRUE(Loops().empty());
    // The menu's Resume button (it presses the pause button again): the engine runs again, one loop.
    pause->Pause();
    Frames(2);

    ASSERT_EQ(Loops().size(), 1u);
    EXPECT_TRUE(audio->engineSource->isPlaying());
}

TEST_F(LevelSoundTest, TheTyresScreechInASlide) {
    Enter();
    controls->Throttle();
    Seconds(1);
    auto skids = car->GetComponentsInChildren<game::SkidMarks>(true);
    ASSERT_EQ(skids.size(), 4u);
    auto screeching = [&] {
        return std::count_if(skids.begin(), skids.end(),
                             [](auto& s) { return s->skidSound && s->skidSound->isPlaying(); });
    };
    EXPECT_EQ(screeching(), 0);
    // Thrown sideways: every tyre slides.
    car->GetComponent<eng::Rigidbody>()->SetVelocity(car->transform().right() * 12.0f);
    Frames(3);
    EXPECT_GT(screeching(), 0);
}

TEST_F(LevelSoundTest, TheAmbiencePlaysOnlyWhenItsSwitchIsOn) {
    for (bool on : {false, true}) {
        Enter(on);
        ASSERT_NE(Ambience(), nullptr);
        EXPECT_EQ(Ambience()->isPlaying(), on);
    }
}
