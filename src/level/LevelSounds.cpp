/*
 * Finds the level's sound sources by searching the scene for their owners on each call, so no
 * handle is kept between scenes. StopForRunEnd combines these lookups with the countdown's warning
 * object and skips whatever is absent.
 */
#include "level/LevelSounds.h"

#include "flow/LevelLoader.h"
#include "level/TimeDown.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/SceneManager.h"
#include "platform/store/Prefs.h"
#include "state/Keys.h"
#include "vehicle/InputSystem.h"

namespace game {

eng::Ref<eng::AudioSource> LevelSounds::Music() {
    if (auto loader = eng::FindObjectOfType<LevelLoader>()) return loader->backgroundSound;
    return {};
}

eng::Ref<eng::AudioSource> LevelSounds::EngineSound() {
    if (auto controls = eng::FindObjectOfType<InputSystem>()) return controls->continueSound;
    return {};
}

bool LevelSounds::KeyboardControls() {
    auto controls = eng::FindObjectOfType<InputSystem>();
    return controls && controls->controllType == InputType::Keyboard;
}

void LevelSounds::StopForRunEnd() {
    if (auto countdown = TimeDown::Instance)
        if (auto counter = countdown->TimeDownCounter) counter->SetActive(false);
    // An unsaved setting counts as 1; the engine sound below is stopped whatever this setting
    // says.
    if (eng::Prefs::GetInt(keys::Music, 1) == 1)
        if (auto music = Music()) music->Stop();
    if (auto engine = EngineSound()) engine->Stop();
}

} // namespace game
