#pragma once
// Cycles through several cameras by enabling one camera component and disabling the others.
//
// What it expects of the scene: `camerasName`, the names of scene objects that each carry a Camera;
// buttons bound to NextCam() or ActivateCam(index).
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"

namespace eng {
class Camera;
}

namespace game {

class CameraManager : public eng::Behaviour {
    COMPONENT(CameraManager)
  public:
    // ---- set in the scene ----
    std::vector<std::string> camerasName; ///< scene object names, one per camera

    // ---- run-time state ----
    std::vector<eng::Ref<eng::Camera>> Cams; ///< found by name one frame after start (holes stay empty)
    bool canChangeCamera = false;            ///< set when the start routine begins
    int CameraID = 0;                        ///< index of the active camera in Cams

    /// Moves on to the next camera, back to the first after the last (bound to a button).
    void NextCam();
    /// Enables camera `index` of Cams only (bound to a button). A bad index or a camera that was not
    /// found changes nothing (logged by the guard).
    void ActivateCam(int index);

    void Fields(eng::FieldVisitor& v) override;
    static void Operations(eng::OperationTable<CameraManager>& ops);
    void Start() override;

  private:
    eng::Routine FindCameras();
};

} // namespace game
