/*
 * Decides once, at start, from the active scene's name whether the car's camera object is active.
 */
#include "vehicle/GarageSettings.h"

#include "platform/core/SceneManager.h"

namespace game {

REGISTER_COMPONENT(GarageSettings)

void GarageSettings::Fields(eng::FieldVisitor& v) {
    v("garageSceneName", garageSceneName);
    v("cameraParent", cameraParent);
}

void GarageSettings::Start() {
    // A case-sensitive substring match: "Garage" also finds "Garage2", but not "garage".
    const bool inGarage = eng::SceneManager::GetActiveScene().name.find(garageSceneName) != std::string::npos;
    if (!cameraParent) throw eng::MissingReference("GarageSettings: cameraParent is not set");
    cameraParent->SetActive(!inGarage);
}

} // namespace game
