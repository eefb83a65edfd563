#include "garage/LevelSelect.h"

#include "platform/core/Log.h"
#include "platform/core/SceneManager.h"
#include "platform/store/Prefs.h"
#include "state/Keys.h"

namespace game {

REGISTER_COMPONENT(LevelSelect)

void LevelSelect::Awake() {
    Instance = eng::Ref<LevelSelect>(this);
}

void LevelSelect::SelectLevel() {
    eng::Prefs::SetString(keys::From, keys::FromHome);
    eng::Prefs::SetInt(keys::GameOverCount(eng::Prefs::GetInt(keys::LevelID, 0)), 2);
    // The engine has no collector to ask for a full collection; scene switches free the old scene.
    StartCoroutine(SelectLevelNow(), "SelectLevelNow");
}

eng::Routine LevelSelect::SelectLevelNow() {
    eng::Log::Info("levelName---" + levelName);
    auto op = eng::SceneManager::LoadSceneAsync(levelName);
    co_await op;
}

} // namespace game
