#pragma once
// Dragging across the garage view orbits the camera around the car, while no dialog is in the way.
// The touch panel behind the garage's buttons calls touchPaneldown / touchPanelup.
#include "platform/core/Component.h"
#include "platform/core/TypeRegistry.h"

namespace game {

class MainUtility;

class RotateObject : public eng::Behaviour {
    COMPONENT(RotateObject)
  public:
    // ---- set in the scene ----
    float rotateSpeed = 1.5f; ///< degrees per unit of "Mouse X"
    /// While any of these is shown, a drag turns nothing.
    eng::Ref<eng::GameObject> customPanel, rewardDialog, exitDialog, outerTouchObject;
    eng::Ref<MainUtility> mainUtility;

    // ---- run-time state ----
    bool flag = false; ///< the touch panel is held

    void Fields(eng::FieldVisitor& v) override;
    static void Operations(eng::OperationTable<RotateObject>& ops);
    void Update() override;

    void touchPaneldown();
    void touchPanelup();
};

} // namespace game
