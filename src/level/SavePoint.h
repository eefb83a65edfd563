#pragma once
// A checkpoint trigger along a track: stores the clock and moves the run's checkpoint counter on
// (in "EndLess" it also pays the save point's coin reward through VehicleLoader).
//
// What it expects of the scene:
// - a trigger collider (isTrigger) on the same object; the car's colliders sit on objects tagged
//   "Player" (only those count);
// - the clock: a UI text named "TimeDownTXT" showing mm:ss (or `timerTXT` set here);
// - a VehicleLoader in the scene (VehicleLoader::Instant).
// Once passed, the object is deactivated until the scene is loaded again.
#include "platform/core/Component.h"
#include "platform/core/GameObject.h"

namespace eng {
class Text;
}

namespace game {

class SavePoint : public eng::Behaviour {
    COMPONENT(SavePoint)
  public:
    // ---- set in the scene ----
    eng::Ref<eng::Text> timerTXT; ///< the clock; replaced on every pass by "TimeDownTXT" when it exists

    void Fields(eng::FieldVisitor& v) override;
    void OnTriggerEnter(eng::Collider& other) override;

    /// Splits a clock text "mm:ss" into minutes and seconds. Throws std::invalid_argument when the
    /// text is not two whole numbers joined by ':'.
    static void ParseClock(const std::string& text, int& minutes, int& seconds);
};

} // namespace game
