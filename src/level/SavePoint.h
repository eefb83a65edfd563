#pragma once
// A checkpoint trigger along a track: stores the clock and moves the run's checkpoint counter on
// (in "EndLess" it also pays the save point's coin reward through VehicleLoader).
//
// What it expects of the scene:
// - a trigger collider (isTrigger) on the same object; the car's colliders sit on objects tagged
//   "Player" (only those count);
// - the scene's TimeDown: the clock it shows (mm:ss) is what a pass stores;
// - a VehicleLoader in the scene (VehicleLoader::Instant).
// Once passed, the object is deactivated until the scene is loaded again.
#include "platform/core/Component.h"
#include "platform/core/GameObject.h"

namespace game {

class SavePoint : public eng::Behaviour {
    COMPONENT(SavePoint)
  public:
    void OnTriggerEnter(eng::Collider& other) override;
};

} // namespace game
