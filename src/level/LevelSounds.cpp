#include "level/LevelSounds.h"

#include "flow/LevelLoader.h"
#include "level/TimeDown.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/SceneManager.h"
#include "platform/store/Prefs.h"
#include "state/Keys.h"
// The driver controls land with their own change; until then a level has no engine sound to reach.
#if __has_include("vehicle/InputSystem.h")
#include "vehicle/InputSystem.h"
#define LEVEL_HAS_INPUT_SYSTEM 1
#endif

namespace game {

eng::Ref<eng::AudioSource> LevelSounds::Music() {
    if (auto loader = eng::FindObjectOfType<LevelLoader>()) return loader->backgroundSound;
    return {};
}

eng::Ref<eng::AudioSource> LevelSounds::EngineSound() {
#ifdef LEVEL_HAS_INPUT_SYSTEM
    if (auto controls = eng::FindObjectOfType<InputSystem>()) return controls->continueSound;
#endif
    return {};
}

bool LevelSounds::KeyboardControls() {
#ifdef LEVEL_HAS_INPUT_SYSTEM
    auto controls = eng::FindObjectOfType<InputSystem>();
    return controls && controls->controllType == InputType::Keyboard;
#else
    return false;
#endif
}

void LevelSounds::StopForRunEnd() {
    if (auto countdown = TimeDown::Instance)
        if (auto counter = countdown->TimeDownCounter) counter->SetActive(false);
    if (eng::Prefs::GetInt(keys::Music, 1) == 1)
        if (auto music = Music()) music->Stop();
    if (auto engine = EngineSound()) engine->Stop();
}

} // namespace game
