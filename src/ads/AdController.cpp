/*
 * Registers the component and claims the single AdController instance when it awakes.
 */
#include "ads/AdController.h"

#include "platform/core/SingleInstance.h"
#include "platform/core/TypeRegistry.h"

namespace game {

REGISTER_COMPONENT(AdController)

void AdController::Awake() {
    eng::ClaimSingleInstance(Instance, *this);
}

} // namespace game
