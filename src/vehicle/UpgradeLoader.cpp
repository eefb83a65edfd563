/*
 * Overwrites the engine, top speed and brake numbers of the controller on the same object, once,
 * at start. The scene name decides between leaving them alone, fixed stunt values and the stored
 * upgrade steps. The controller reads these numbers anew each frame, so it does not matter which
 * of the two components starts first.
 */
#include "vehicle/UpgradeLoader.h"

#include <algorithm>
#include <string>

#include "platform/core/Log.h"
#include "platform/core/Object.h"
#include "platform/core/SceneManager.h"
#include "platform/store/Prefs.h"
#include "state/Keys.h"
#include "vehicle/VehicleController2017.h"

namespace game {

REGISTER_COMPONENT(UpgradeLoader)

void UpgradeLoader::Fields(eng::FieldVisitor& v) {
    v("enginePower", enginePower);
    v("maxSpeed", maxSpeed);
    v("brakeUpgrade", brakeUpgrade);
    v("i", i);
    v("j", j);
    v("k", k);
}

float UpgradeLoader::BrakeBonus(int carIndex) {
    switch (carIndex) {
    case 0:
        return 0;
    case 1:
        return 100;
    case 2:
        return 200;
    default:
        return 300;
    }
}

namespace {
// A table shorter than the step needs is reported by name instead of being read past its end.
float Entry(const std::vector<float>& table, int step, const char* name) {
    if (step < 0 || static_cast<size_t>(step) >= table.size())
        throw eng::IndexOutOfRange(std::string("UpgradeLoader: ") + name + " has no entry " +
                                   std::to_string(step) + " (" + std::to_string(table.size()) + " entries)");
    return table[static_cast<size_t>(step)];
}
} // namespace

void UpgradeLoader::Start() {
    const std::string scene = eng::SceneManager::GetActiveScene().name;
    // Returns before the controller lookup, so a showroom object without one raises no error.
    if (scene.find("Garage") != std::string::npos || scene.find("Menu") != std::string::npos) return;
    car = GetComponent<VehicleController2017>();
    if (!car)
        throw eng::MissingReference("UpgradeLoader: no VehicleController2017 on " + gameObject().name());
    if (scene == "Stunt") {
        car->enginePower = kStuntEngine;
        car->maxSpeed = kStuntMaxSpeed;
        car->brakePower = kStuntBrake;
        return;
    }
    const int c = eng::Prefs::GetInt(keys::CarID, 0);
    // Only the upper end is capped: a stored 12 becomes 9, while -1 stays -1 and makes Entry
    // throw.
    i = std::min(eng::Prefs::GetInt(keys::Engine(c), 0), kLastStep);
    j = std::min(eng::Prefs::GetInt(keys::Speed(c), 0), kLastStep);
    k = std::min(eng::Prefs::GetInt(keys::Brake(c), 0), kLastStep);
    car->enginePower = Entry(enginePower, i, "enginePower");
    car->maxSpeed = Entry(maxSpeed, j, "maxSpeed");
    // For car 2, a table entry of 1000 gives 1000 + 200 = 1200.
    car->brakePower = Entry(brakeUpgrade, k, "brakeUpgrade") + BrakeBonus(eng::Prefs::GetInt(keys::CarID, 0));
}

} // namespace game
