/*
 * Switches whole camera objects on and off, where a list entry may be empty. Start puts the object
 * it finds by name into entry 0, so the list has at least one entry afterwards. NextCamera steps
 * the index and passes it to SelectCamera, which changes the active states.
 */
#include "level/CameraSwitch.h"

#include <string>

#include "platform/core/TypeRegistry.h"

namespace game {

REGISTER_COMPONENT(CameraSwitch)

void CameraSwitch::Fields(eng::FieldVisitor& v) {
    v(FIELD(cameras));
    v(FIELD(mainCamera));
    v(FIELD(currentCamera));
}

void CameraSwitch::Operations(eng::OperationTable<CameraSwitch>& ops) {
    ops.Add("NextCamera", &CameraSwitch::NextCamera);
    ops.Add("SelectCamera", &CameraSwitch::SelectCamera);
}

void CameraSwitch::Start() {
    mainCamera = eng::GameObject::Find("Main Camera");
    if (cameras.empty())
        cameras.push_back(mainCamera); // an empty list becomes a list of the main camera
    else
        cameras[0] = mainCamera;
}

void CameraSwitch::NextCamera() {
    if (cameras.empty()) return;
    ++currentCamera;
    if (currentCamera >= static_cast<int>(cameras.size()) || currentCamera < 0) currentCamera = 0;
    SelectCamera(currentCamera);
}

void CameraSwitch::SelectCamera(int id) {
    if (id < 0 || static_cast<size_t>(id) >= cameras.size())
        throw eng::IndexOutOfRange("CameraSwitch: camera " + std::to_string(id) + " of " +
                                   std::to_string(cameras.size()));
    // Taken before the loop, so an empty entry stops the call while the current camera is still
    // active.
    eng::GameObject& chosen = *cameras[static_cast<size_t>(id)];
    for (auto& cam : cameras)
        if (cam) cam->SetActive(false);
    chosen.SetActive(true);
}

} // namespace game
