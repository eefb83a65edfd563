#pragma once
// Creates the player's car when a level scene wakes, and keeps the run's checkpoint counter.
//
// What it expects of the scene:
// - one VehicleLoader per level scene; its own position and rotation are the start pad of the timed
//   packs (and of any scene other than "Stunt" and "EndLess");
// - `Vehicle`: one car prefab per garage car, indexed by "CarID"; each root is tagged "Player" and
//   holds the driving component, the set-up loaders and the car body (Rigidbody);
// - `CheckPoint` ("Stunt" and "EndLess"): the respawn transforms in the order the car passes them,
//   entry 0 the start; each entry's object is (or holds) that checkpoint's SavePoint trigger;
// - in "EndLess": a UI text object named "SavePointCoinTXT" with an Animator that has a state
//   "PoinsAnimation" (the reward popup).
#include <memory>
#include <vector>

#include "platform/core/Assets.h"
#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Math.h"

namespace eng {
class Text;
}

namespace game {

class VehicleLoader : public eng::Behaviour {
    COMPONENT(VehicleLoader)
  public:
    // ---- set in the scene ----
    std::vector<std::shared_ptr<eng::Prefab>> Vehicle; ///< car templates, by "CarID"
    std::vector<eng::Ref<eng::Transform>> CheckPoint;  ///< respawn points in track order; 0 = the start
    /// Coins paid by "EndLess" save point number `no` (0-based, in passing order).
    std::vector<int> coins{0, 500, 1000, 1500, 2000, 2500, 3000, 3500, 4000, 4500, 5000, 5500};

    // ---- run-time state ----
    int no = 0;                       ///< checkpoints passed = number of the next checkpoint to reward (>= 0)
    eng::Vector3 pos;                 ///< m, world: spawn position left pending by a reset volume
    bool flag = false;                ///< true while `pos` is pending
    eng::Ref<eng::Text> savepointTXT; ///< the "SavePointCoinTXT" popup ("EndLess" only)

    /// The loader of the current scene (set when it wakes).
    static inline eng::Ref<VehicleLoader> Instant;

    /// A checkpoint was passed outside "EndLess": counts it and stores the count.
    void SavePoint();
    /// A save point was passed in "EndLess": shows and pays its reward, counts it.
    void EndLessSavePoint();

    /// Scene names with checkpoint respawns.
    static constexpr const char* kStuntScene = "Stunt";
    static constexpr const char* kEndLessScene = "EndLess";

    void Fields(eng::FieldVisitor& v) override;
    void Awake() override;

  private:
    void Spawn();
};

} // namespace game
