#pragma once
// A reset volume: whatever enters it lifts the car by 1 m and sets it back on its wheels (roll 0,
// heading and pitch kept), and leaves the car's position pending on the VehicleLoader.
//
// What it expects of the scene: a trigger collider (isTrigger) on the same object, the car tagged
// "Player", a VehicleLoader in the scene. Any collider entering triggers it, not only the car's.
#include "platform/core/Component.h"
#include "platform/core/GameObject.h"

namespace game {

class ResetCar : public eng::Behaviour {
    COMPONENT(ResetCar)
  public:
    // ---- run-time state ----
    eng::Ref<eng::Transform> trans; ///< the car, as found at the last trigger

    /// How far the car is lifted, m.
    static constexpr float kLift = 1.0f;

    void Fields(eng::FieldVisitor& v) override;
    void OnTriggerEnter(eng::Collider& other) override;
};

} // namespace game
