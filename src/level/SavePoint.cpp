#include "level/SavePoint.h"

#include "level/TimeDown.h"
#include "level/VehicleLoader.h"
#include "platform/core/SceneManager.h"
#include "platform/core/TypeRegistry.h"
#include "platform/physics/Collider.h"
#include "platform/store/Prefs.h"
#include "state/Keys.h"

namespace game {

REGISTER_COMPONENT(SavePoint)

void SavePoint::OnTriggerEnter(eng::Collider& other) {
    if (!other.CompareTag("Player")) return;
    // Several colliders of the car may enter in one step: the first pass counts, once per scene load.
    if (!gameObject().activeInHierarchy()) return;
    const TimeDown::Clock clock = TimeDown::Instance->shown;
    eng::Prefs::SetInt(keys::GameOverMinute, clock.minutes);
    eng::Prefs::SetInt(keys::GameOverSecond, clock.seconds);

    VehicleLoader& loader = *VehicleLoader::Instant;
    if (eng::SceneManager::GetActiveScene().name == VehicleLoader::kEndLessScene)
        loader.EndLessSavePoint();
    else
        loader.SavePoint();
    gameObject().SetActive(false);
}

} // namespace game
