/*
 * Shows the level object that the stored LevelID picks, starts the music and leads back to the
 * garage scene. Both ways out, the Escape key in Update and the BackToHome operation, pause the
 * music, show an interstitial and start the Exit coroutine. Exit sets loadFlag, which makes Update
 * turn the loading screen's spinners while the scene loads over several frames.
 */
#include "flow/LevelLoader.h"

#include <algorithm>

#include "ads/AdController.h"
#include "ads/InterstitialChoice.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Log.h"
#include "platform/core/SceneManager.h"
#include "platform/core/TypeRegistry.h"
#include "platform/input/Input.h"
#include "platform/store/Prefs.h"
#include "state/Keys.h"

namespace game {

REGISTER_COMPONENT(LevelLoader)

void LevelLoader::Fields(eng::FieldVisitor& v) {
    v(FIELD(Levels));
    v(FIELD(backgroundSound));
    v(FIELD(garageName));
    v(FIELD(LoadingCanvas));
    v(FIELD(failDialog));
    v(FIELD(successDialog));
}

void LevelLoader::Operations(eng::OperationTable<LevelLoader>& ops) {
    ops.Add("BackToHome", &LevelLoader::BackToHome);
}

void LevelLoader::Start() {
    // The whole list goes off first, so a level left active in the scene doesn't show beside the
    // chosen one. Empty entries are skipped.
    for (auto& level : Levels)
        if (level) level->SetActive(false);
    if (eng::Prefs::GetInt(keys::Music, 1) == 1) backgroundSound->Play();
    const int levelId = eng::Prefs::GetInt(keys::LevelID);
    eng::Log::Info("LevelID-----------" + std::to_string(levelId));
    Levels.at(static_cast<size_t>(levelId))->SetActive(true); // a LevelID beyond the list is a data error
    AdController::home = false;
}

void LevelLoader::Update() {
    if (!failDialog->activeInHierarchy() && !successDialog->activeInHierarchy() &&
        eng::Input::GetKeyDown(eng::KeyCode::Escape)) {
        PauseMusic();
        InterstitialChoice::Show();
        StartCoroutine(Exit(), "Exit");
    }
    if (loadFlag) TurnSpinners();
}

void LevelLoader::BackToHome() {
    PauseMusic();
    InterstitialChoice::Show();
    // The spinners turn by scaled time, so with a time scale of 0 they would stand still during
    // the load.
    eng::Time::SetTimeScale(1);
    StartCoroutine(Exit(), "Exit");
}

eng::Routine LevelLoader::Exit() {
    // Boosts granted by a video are lost when a "Stunt" level is left.
    if (eng::SceneManager::GetActiveScene().name == "Stunt") eng::Prefs::SetInt(keys::ExtraBoosterNo, 0);
    if (!Levels.empty()) {
        // A "LevelID" beyond the list takes the last entry.
        const int levelId = std::max(0, eng::Prefs::GetInt(keys::LevelID));
        // With 20 levels a LevelID of 25 gives index 19. The empty check above keeps size() - 1
        // from wrapping around.
        const size_t index = std::min(static_cast<size_t>(levelId), Levels.size() - 1);
        Levels[index]->SetActive(false);
    }
    loadFlag = true;
    LoadingCanvas->SetActive(true);
    auto load = eng::SceneManager::LoadSceneAsync(garageName);
    while (!load->isDone())
        co_await eng::NextFrame();
    // The new scene replaces this one; a failed load leaves the loading screen up.
}

void LevelLoader::PauseMusic() {
    if (eng::Prefs::GetInt(keys::Music, 1) == 1) backgroundSound->Pause();
}

void LevelLoader::TurnSpinners() {
    eng::GameObject& holder = LoadingCanvas->child(0).child(1);
    // At 60 frames per second this is about -6.7 degrees a frame.
    const float step = kSpinnerDegreesPerSecond * eng::Time::deltaTime();
    for (size_t i = 0; i < 2; ++i)
        holder.child(i).transform().Rotate({0, 0, step});
}

} // namespace game
