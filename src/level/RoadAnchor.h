#pragma once
// RoadAnchor: places a track piece (a kicker, a booster, an obstacle, a reset volume, a hand-made
// game-over zone) on a Road by distance along its centre line, so pieces follow when the road's
// points change. When the object wakes, its position becomes the road's centre at `distance` moved
// `across` m toward the right edge and `height` m along the deck's normal; its rotation faces the
// direction of travel on the banked deck, then turns by `rotation` (Euler degrees, local).
//
//   {"name": "Kicker", "transform": {"scale": [6, 0.6, 8]}, "components": [
//     {"type": "RoadAnchor", "road": {"ref": 10}, "distance": 180, "height": 0.2, "rotation": [-12, 0, 0]},
//     {"type": "BoxCollider"}, {"type": "MeshRenderer", "mesh": "box", "color": [1, 0.6, 0.1]}]}
//
// A negative `distance` counts back from the end of the road. Without `road` the first Road found is used.
#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/TypeRegistry.h"

namespace game {

class Road;

class RoadAnchor : public eng::Behaviour {
    COMPONENT(RoadAnchor)
  public:
    // ---- set in the scene ----
    eng::Ref<Road> road;
    float distance = 0;    ///< m along the centre line (< 0: from the end)
    float across = 0;      ///< m toward the right edge (- toward the left)
    float height = 0;      ///< m along the deck's normal above its top
    eng::Vector3 rotation; ///< Euler degrees applied after the road's frame

    void Fields(eng::FieldVisitor& v) override;
    void Awake() override;
    /// Puts the object on the road now (after changing the fields in code).
    void Place();
};

} // namespace game
