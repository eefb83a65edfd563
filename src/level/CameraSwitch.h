#pragma once
// Cycles through several camera objects by activating one and deactivating the others.
//
// What it expects of the scene: `cameras`, the camera objects (entry 0 is replaced at start by the
// object named "Main Camera"); buttons bound to NextCamera() or SelectCamera(id).
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"

namespace game {

class CameraSwitch : public eng::Behaviour {
    COMPONENT(CameraSwitch)
  public:
    // ---- set in the scene ----
    std::vector<eng::Ref<eng::GameObject>> cameras; ///< camera objects; entry 0 becomes "Main Camera"

    // ---- run-time state ----
    eng::Ref<eng::GameObject> mainCamera; ///< the object named "Main Camera"
    int currentCamera = 0;                ///< index of the active entry of `cameras`

    /// Moves on to the next camera, back to the first after the last (bound to a button).
    void NextCamera();
    /// Activates entry `id` of `cameras` only (bound to a button). A bad id or an empty entry changes
    /// nothing (logged by the guard).
    void SelectCamera(int id);

    void Fields(eng::FieldVisitor& v) override;
    static void Operations(eng::OperationTable<CameraSwitch>& ops);
    void Start() override;
};

} // namespace game
