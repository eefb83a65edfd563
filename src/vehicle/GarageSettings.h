#pragma once
// Hides the car's own camera rig in the garage's showroom and shows it everywhere else.
#include <string>

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/TypeRegistry.h"

namespace game {

class GarageSettings : public eng::Behaviour {
    COMPONENT(GarageSettings)
  public:
    std::string garageSceneName = "Garage";
    eng::Ref<eng::GameObject> cameraParent; ///< the car's own camera rig

    void Fields(eng::FieldVisitor& v) override;
    void Start() override;
};

} // namespace game
