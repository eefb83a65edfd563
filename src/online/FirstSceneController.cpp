#include "online/FirstSceneController.h"

#include "ads/AdController.h"

namespace game {

REGISTER_COMPONENT(FirstSceneController)

void FirstSceneController::Start() {
    Instance = eng::Ref<FirstSceneController>(this);
    // While the wallet screen is up, an arriving native ad goes onto it.
    AdController::home = true;
}

} // namespace game
