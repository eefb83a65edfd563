#pragma once
// The garage camera: glides between fixed viewpoints while the customisation menu is open, so each
// shop section frames the part it sells, and keeps looking at the car's spot (turned by `yawOffset`,
// so the car stands beside the shop's panels, not behind them).
//
// Expects of the garage scene: `target` (the car's spot) and at least one entry in `points` (entry
// 0 is the default view).
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/TypeRegistry.h"

namespace game {

class GarageCamera : public eng::Behaviour {
    COMPONENT(GarageCamera)
  public:
    // ---- set in the scene ----
    eng::Ref<eng::GameObject> target;              ///< the point looked at
    std::vector<eng::Ref<eng::GameObject>> points; ///< viewpoints; 0 the default
    float smoothTime = 2.0f;                       ///< share of the remaining way covered per second
    eng::Ref<eng::GameObject> custom_menu;         ///< the camera moves only while it is shown
    /// Degrees the view turns right of the looked-at point once aimed, so the car stands in the part
    /// of the screen the shop's panels leave free (they cover the right).
    float yawOffset = 0.0f;

    // ---- run-time state ----
    eng::Ref<eng::GameObject> currentTarget; ///< the viewpoint moved to

    void Fields(eng::FieldVisitor& v) override;
    static void Operations(eng::OperationTable<GarageCamera>& ops);
    void Awake() override;
    void Update() override;

    /// Glide to viewpoint `index` (the per-frame step does the moving).
    void SwitchTarget(int index);
    /// Jump to viewpoint `index` at once, looking at the target.
    void BackSwitchTarget(int index);
};

} // namespace game
