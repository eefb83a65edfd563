#pragma once
// Applies the selected car's bought engine, speed and brake steps when the car starts in a level.
// Sits on the car root beside VehicleController2017. In a scene whose name holds "Garage" or "Menu"
// the showroom car keeps its template values; in "Stunt" every car drives with the stunt set-up.
//
// Tables (set on the template, one value per step 0..9; a stored step of 10 or more uses entry 9):
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/TypeRegistry.h"

namespace game {

class VehicleController2017;

class UpgradeLoader : public eng::Behaviour {
    COMPONENT(UpgradeLoader)
  public:
    // ---- set on the template ----
    std::vector<float> enginePower;  ///< N·m of motor torque, by engine step
    std::vector<float> maxSpeed;     ///< mph top speed, by speed step
    std::vector<float> brakeUpgrade; ///< N·m of handbrake torque, by brake step (a bonus by car is added)

    // ---- run-time state ----
    int i = 0; ///< engine step read
    int j = 0; ///< speed step read
    int k = 0; ///< brake step read

    /// Stunt set-up: the same for every car.
    static constexpr float kStuntEngine = 1500, kStuntMaxSpeed = 1000, kStuntBrake = 1400;
    static constexpr int kLastStep = 9;

    /// Handbrake bonus of car `carIndex` (N·m): 0, 100, 200, then 300 for every later car.
    static float BrakeBonus(int carIndex);

    void Fields(eng::FieldVisitor& v) override;
    void Start() override;

  private:
    eng::Ref<VehicleController2017> car;
};

} // namespace game
