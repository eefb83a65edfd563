/*
 * Handles the three ways out of a finished level: going on, playing it again and leaving for the
 * garage. NextAfter works out the destination from the scene, the level id and the upgrade state
 * without writing to Prefs; Continue then stores the result and either loads the scene or stays on
 * the upgrade notice. What the next scene must know travels through Prefs, so each handler writes
 * its keys before LoadScene. Each also puts the time scale back to 1 before loading.
 */
#include "level/Success.h"

#include "ads/InterstitialChoice.h"
#include "garage/UpgradeSystem.h"
#include "level/LevelUi.h"
#include "platform/core/Log.h"
#include "platform/core/SceneManager.h"
#include "platform/core/Time.h"
#include "platform/store/Prefs.h"
#include "platform/ui/Text.h"
#include "state/Keys.h"
#include "state/Packs.h"

namespace game {

REGISTER_COMPONENT(Success)

namespace {

constexpr int kLastLevelOfPack = packs::kLevelsPerPack - 1;

void SetLevelID(int id) {
    eng::Prefs::SetInt(keys::LevelID, id);
}

} // namespace

void Success::Fields(eng::FieldVisitor& v) {
    v(FIELD(LoadingTXT));
    v(FIELD(garageName));
}

void Success::Operations(eng::OperationTable<Success>& ops) {
    ops.Add("Continue", &Success::Continue);
    ops.Add("Retry", &Success::Retry);
    ops.Add("Exit", &Success::Exit);
}

void Success::Start() {
    StartCoroutine(AfterFirstFrame(), "AfterFirstFrame");
}

eng::Routine Success::AfterFirstFrame() {
    co_await eng::EndOfFrame();
}

void Success::ShowLoading() {
    if (LoadingTXT) LoadingTXT->text = "Loading...";
}

// Ids start at 0 in each pack: below the last one the scene stays and the id rises by one, and at
// the last one the next pack begins at 0. An id past the last, or a scene that matches no branch,
// leaves the target scene empty, and Continue then loads nothing.
Success::NextLevel Success::NextAfter(const std::string& scene, int id, bool full) {
    NextLevel next;
    const bool last = id == kLastLevelOfPack;
    const bool within = id < kLastLevelOfPack;
    auto toNextPack = [&](const char* target, bool askUpgrade) {
        next.scene = target;
        next.levelId = 0;
        if (askUpgrade && !full) next.needUpgrade = 1;
    };
    auto toNextLevel = [&] {
        next.scene = scene;
        next.levelId = id + 1;
    };
    const packs::Pack* pack = packs::Find(scene);
    const std::string_view name = pack ? pack->scene : "";
    if (name == "BeginnerLevels" || name == "ExpertLevels") {
        if (within) {
            // For a fully upgraded car the value stays unset instead of 0, so Continue leaves the
            // stored needUpgrade as it was.
            if (!full) next.needUpgrade = 0;
            toNextLevel();
        } else if (last) {
            toNextPack(pack->next, true);
        }
    } else if (name == "IntermediateLevels") {
        if (within) {
            // The next level whether the car is fully upgraded or not.
            toNextLevel();
            next.needUpgrade = 0;
        } else if (last) {
            toNextPack(pack->next, true);
        }
    } else if (name == "AdvanceLevels") {
        if (within) {
            toNextLevel();
        } else if (last) {
            toNextPack(pack->next, false);
            // The target and id 0 are returned even when the notice is due, so Continue stores
            // LevelID 0 before it decides to stay.
            next.stuntNotice = !full;
        }
    } else if (name == "Stunt") {
        if (within)
            toNextLevel();
        else if (last)
            toNextPack(pack->next, false);
    }
    if (next.scene.empty()) next.levelId = id;
    return next;
}

void Success::Continue() {
    eng::Prefs::SetInt(keys::PlaySceneReload, 0);
    InterstitialChoice::Show();
    ShowLoading();

    // Read before SetLevelID below, so the game-over count is written for the level just finished,
    // not for the next one.
    const int id = eng::Prefs::GetInt(keys::LevelID);
    eng::Prefs::SetInt(keys::GameOverCount(id), 2);
    eng::Log::Info("BeginnerLevels-------" + std::to_string(id));

    const bool full = UpgradeSystem::IsSelectedCarFullyUpgraded();
    const NextLevel next = NextAfter(eng::SceneManager::GetActiveScene().name, id, full);
    if (next.needUpgrade) eng::Prefs::SetInt(keys::needUpgrade, *next.needUpgrade);
    if (!next.scene.empty()) SetLevelID(next.levelId);
    if (next.stuntNotice) {
        LevelUi::Get(LevelUi::LevelCompleteDialog).SetActive(false);
        eng::GameObject& notice = LevelUi::Get(LevelUi::UpgradeNotice);
        notice.SetActive(true);
        LevelUi::TextAt(notice, LevelUi::UpgradeNoticeText).text =
            "Fully Upgrade your car to start with Stunt";
    }

    eng::Time::SetTimeScale(1);
    const std::string levelId = std::to_string(eng::Prefs::GetInt(keys::LevelID));
    eng::Log::Info("levelName-------------" + next.scene + " " + levelId + " " + (full ? "False" : "True"));
    eng::Prefs::SetInt(keys::CheckPointNo, 0);
    eng::Prefs::SetInt(keys::EndLess_CheckPointNo, 0);

    // LevelID already holds the new value here, although no scene is loaded in this branch. The
    // time scale, set to 1 a few lines up, returns to 0 so the game stands still under the notice.
    if (next.scene == "Stunt" && eng::Prefs::GetInt(keys::LevelID) == 0 && !full) {
        // The player stays with the upgrade notice.
        eng::Log::Info("levelName111111-------------" + next.scene + " " + levelId);
        eng::Time::SetTimeScale(0);
    } else if (!next.scene.empty()) {
        eng::Log::Info("levelName22222-------------" + next.scene + " " + levelId);
        eng::Prefs::SetString(keys::From, keys::FromHome);
        eng::SceneManager::LoadScene(next.scene);
    }
}

void Success::Retry() {
    InterstitialChoice::Show();
    eng::Prefs::SetInt(keys::GameOverCount(eng::Prefs::GetInt(keys::LevelID)), 2);
    ShowLoading();
    eng::Prefs::SetInt(keys::PlaySceneReload, 1);
    // FromHome makes TimeDown take the full allowance even in "Stunt", and the zeroed counters
    // below make VehicleLoader resume at the first checkpoint instead of the last one saved.
    eng::Prefs::SetString(keys::From, keys::FromHome);
    eng::Prefs::SetInt(keys::EndLess_CheckPointNo, 0);
    eng::Prefs::SetInt(keys::CheckPointNo, 0);
    eng::Time::SetTimeScale(1);
    eng::SceneManager::LoadScene(eng::SceneManager::GetActiveScene().name);
}

void Success::Exit(int flag) {
    eng::Time::SetTimeScale(1);
    if (eng::SceneManager::GetActiveScene().name == "Stunt") eng::Prefs::SetInt(keys::ExtraBoosterNo, 0);
    ShowLoading();
    eng::Prefs::SetInt(keys::GameOverCount(eng::Prefs::GetInt(keys::LevelID)), 2);
    // Stored because the garage is a separate scene; with another flag value openUpgrade keeps
    // what it held.
    if (flag == 1) eng::Prefs::SetInt(keys::openUpgrade, 1);
    eng::SceneManager::LoadScene(garageName);
}

} // namespace game
