#include "garage/MainUtility.h"

#include "platform/audio/AudioSource.h"
#include "platform/core/GameObject.h"
#include "platform/store/Prefs.h"
#include "state/Keys.h"

namespace game {

REGISTER_COMPONENT(MainUtility)

void MainUtility::Awake() {
    Instance = eng::Ref<MainUtility>(this);
}

void MainUtility::playClickSound() {
    if (eng::Prefs::GetInt(keys::Sound, 1) != 1) return;
    if (auto source = GetComponent<eng::AudioSource>()) source->Play();
}

} // namespace game
